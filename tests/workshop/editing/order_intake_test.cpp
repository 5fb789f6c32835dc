// Orders taken in, found, copied and deleted through the pages bound to the
// data module's own rules: customer and postcode lookups, device and model,
// lines loaded from articles by code, barcode and the lookup window, the
// quote copied to the repair, and the searches carried out on the list.

#include "editing_fixture.h"
#include "common/parameters.h"
#include "core/registry/openers.h"
#include "datamodule/areas/repairs.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/support/scripted_messages.h"
#include "workshop/editing/price_type.h"
#include "workshop/editing/list_search.h"
#include "workshop/editing/order_searches.h"
#include "workshop/editing/order_commands.h"
#include "workshop/editing/order_editing.h"
#include "workshop/editing/dm_operations.h"
#include "workshop/editing/order_pages.h"
#include "workshop/editing/master_table_window.h"
#include "workshop/repair_panel.h"
#include "platform/db/query.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QDate>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using workshop::GridOrden;
using workshop::TPaginasOrden;

// The scripted message must match this text exactly. Answering Ok creates a row in CLIENTES from
// the order, while Cancel saves the order without one.
const QString kFicha = QStringLiteral("¿Desea crear una ficha para este cliente?");

// Real list, pages and order editor in one shown window over a real data module; only the lookup
// windows are replaced. Their hooks write down what was asked in busquedas and answer with
// eleccion, so a test picks the answer before typing and checks the request afterwards.
class AltaOrdenTest : public test::EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        // Parametros and ParametrosUsuario are globals shared with the code under test, so they
        // start from known values here and are put back in TearDown; otherwise one test's settings
        // would reach the next.
        Parametros = TipoParametrosDefecto{};
        ParametrosUsuario.Almacen = "01";
        // The first new order therefore takes number 700 and leaves the counter at 701.
        exec("UPDATE OR INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('RESGUARDO', 700) MATCHING (DOCUMENTO)");
        // Typing this postcode is expected to fill in the city and province, just as typing the
        // model of the next row fills in brand and type.
        exec("INSERT INTO DISTRITOS_POSTALES (DISTRITO, CIUDAD, PROVINCIA) VALUES ('28001', 'MADRID', 'MADRID')");
        exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'TV', 'OLED55')");
        exec(
            "INSERT INTO CLIENTES (NOMBRE, CALLE, DISTRITO, CIUDAD, PROVINCIA, TELEFONO1) "
            "VALUES ('TALLERES PEREZ', 'C/ MAYOR 1', '28001', 'MADRID', 'MADRID', '912345678')");
        // A customer with a name and nothing else: being no distributor, ANA gets the retail price
        // on her lines.
        exec("INSERT INTO CLIENTES (NOMBRE) VALUES ('ANA')");
        exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN) VALUES ('01')");
        // REC1 under stock control with 5 units; LIBRE without stock control.
        exec(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CODIGO_BARRAS, PRECIO, PRECIO_GARANTIA, "
            "PRECIO_DISTRIBUIDOR, COSTE, SERIES, CONTROL_STOCK) VALUES "
            "('REC1', 'PANTALLA OLED', '8400000000011', 120, 90, 100, 60, FALSE, TRUE)");
        exec(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, PRECIO, COSTE, SERIES, CONTROL_STOCK) "
            "VALUES ('LIBRE', 'TORNILLO', 1, 0.5, FALSE, FALSE)");
        exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'REC1', 5)");
        dm().Reparaciones().NombreContadorResguardo = "RESGUARDO";
        // Captures this, not the values, so eleccion is read at each call and a test may change it
        // between cases. The key is overwritten even on a cancelled lookup, and the result says
        // whether it counts.
        auto localiza = [this](const QString& tabla, const QString& indice, const QString& valor, QString& clave) {
            busquedas << tabla + "|" + indice + "|" + valor;
            clave = eleccion;
            return !eleccion.isEmpty();
        };
        // This hook answers with a window result, 1 for accepted and 2 for cancelled, whereas the
        // article hook below returns a plain bool. Both keep their own copy of localiza, because
        // the local one is gone once SetUp returns.
        dm().Hooks.Localiza = [localiza](const QString& tabla, const QString& indice, const QString& valor,
                                         QString& clave) { return localiza(tabla, indice, valor, clave) ? 1 : 2; };
        dm().Hooks.LocalizaArticulo = [localiza](const QString& indice, const QString& valor,
                                                 TArticuloElegido& elegido) {
            return localiza("ARTICULOS", indice, valor, elegido.Codigo);
        };

        auto* capa = new QHBoxLayout(&ventana);
        filtro = new QWidget;
        auto* capaFiltro = new QHBoxLayout(filtro);
        // One button per process, found by its tag property. Just tag 1 starts pressed, so the
        // list opens on process 1: of orders with processes 1, 4 and 1, the first and third show.
        for (int tag = 0; tag <= 9; ++tag) {
            auto* b = new QToolButton;
            b->setCheckable(true);
            b->setChecked(tag == 1);
            b->setProperty("tag", tag);
            capaFiltro->addWidget(b);
        }
        capa->addWidget(filtro);
        bloqueo = new QLabel("bloqueado");
        capa->addWidget(bloqueo);
        bloqueo->hide();
        workshop::ControlesLista c;
        c.PanelFiltro = filtro;
        c.ImgBloqueado = bloqueo;
        lista = std::make_unique<workshop::PanelReparaciones>(dm(), c, &ventana);
        // NUMERO has to stay among these columns: numerosLista reads it, and the order dataset is
        // positioned from the list's current row.
        lista->sqlListado = "SELECT ESTADO, PROCESO, NUMERO, NOMBRE, F_PREVISTA FROM REPARACIONES";
        capa->addWidget(lista->DBGrid1());
        // Adding the pages to the layout makes the window their parent, but TearDown deletes them
        // by hand because they must go after edicion and before the data module is torn down.
        paginas = new TPaginasOrden(dm(), workshop::OperacionesOrdenDM(dm()), workshop::OperacionesLineasDM(dm()));
        // Asked through a callback, so a test switches barcode scanning on or off by setting the
        // member, with no need to rebuild the pages.
        paginas->usaCodigoBarras = [this] { return codigoBarras; };
        capa->addWidget(paginas, 1);
        edicion = std::make_unique<workshop::EdicionOrden>(dm(), *paginas);
        ventana.resize(1300, 760);
        ventana.show();
        // Later steps depend on focus moving between controls, which needs a window that is really
        // on screen. A fatal failure here makes the test body be skipped, though TearDown still
        // runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));

        // The list comes first because TReparaciones follows its current row: applyMasterChange
        // brings the order dataset to that row. The two line datasets are opened last, once there
        // is an order dataset for them to hang from.
        ASSERT_TRUE(lista->RefresoReparaciones());
        dm().TReparaciones->open();
        dm().TReparaciones->applyMasterChange();
        dm().TLineasReparacion->open();
        dm().TLineasPresupuesto->open();
    }
    void TearDown() override {
        // Reverse order of construction: edicion holds a reference to the pages, and the pages and
        // the list both work on the data module, which the base class takes down last.
        edicion.reset();
        delete paginas;
        lista.reset();
        Parametros = TipoParametrosDefecto{};
        ParametrosUsuario = TipoParametrosUsuario{};
        EditingTest::TearDown();
    }

    void teclea(const QString& campo, const QString& texto) { test::Teclea(*paginas, campo, texto); }

    // A new order with the customer's name, saved; its number.
    int guardaOrden(const QString& nombre) {
        // Leaves the order dataset in insert state with its number already assigned, so the name
        // typed next lands in the new row.
        edicion->NuevaOrden();
        teclea("NOMBRE", nombre);
        test::ScriptedMessages msgs;
        // The question about the customer's card may or may not come up during the post, depending
        // on the name. Two refusals are scripted and unused ones tolerated, so the helper works
        // for known and unknown customers and creates no card.
        msgs.allowUnused();
        msgs.expect(ui::MessageKind::Confirmation, kFicha, ui::Result::Cancel);
        msgs.expect(ui::MessageKind::Confirmation, kFicha, ui::Result::Cancel);
        dm().TReparaciones->post();
        return int((*dm().TReparaciones)["NUMERO"].asInt());
    }

    // A new line of `grid` with `campo` typed into its cell, then the cell left.
    db::Dataset& lineaConTexto(GridOrden grid, const QString& campo, const QString& texto) {
        ui::DataGrid* g = paginas->grid(grid);
        // setCurrentWidget needs the page itself, and the grid sits three parents below it. A
        // change in how the pages nest their layouts has to be followed here.
        paginas->setCurrentWidget(g->parentWidget()->parentWidget()->parentWidget());
        db::Dataset& ds = *g->datasetModel()->dataset();
        g->setFocus();
        ds.append();
        ui::DatasetModel* m = g->datasetModel();
        // The appended row is the last one of the model, so its index can be worked out only after
        // append.
        const int fila = m->rowCount() - 1;
        const QModelIndex celda = m->index(fila, m->columnOf(campo));
        {
            // The user clicks straight into the cell.
            const QSignalBlocker clic(g);
            // With the grid's signals blocked, arriving in the cell is not taken for leaving
            // another column, so no lookup runs before there is any text.
            g->setCurrentIndex(celda);
        }
        m->setData(celda, texto, Qt::EditRole);
        // Signals are live again, so this move counts as leaving the typed column and sets off the
        // lookup and the price. The line comes back still unposted: the caller has to post or
        // cancel it.
        g->setCurrentIndex(m->index(fila, m->columnOf("UNIDADES")));
        return ds;
    }

    void pulsa(const char* boton) {
        auto* b = paginas->findChild<QPushButton*>(boton);
        // A fatal assertion returns from this helper alone, not from the test that called it. It
        // keeps a missing button from being dereferenced, and the test goes on with a failure
        // noted.
        ASSERT_NE(b, nullptr) << boton;
        b->click();
    }

    QList<int> numerosLista() {
        QList<int> r;
        // Walks the list's own cursor and leaves it past the last row. A test that cares about the
        // current row must look at it before calling this, as the barcode search does.
        db::Dataset& q = *dm().QRep;
        for (q.first(); !q.eof(); q.next()) r << int(q["NUMERO"].asInt());
        return r;
    }

    QWidget ventana;
    QWidget* filtro = nullptr;
    QLabel* bloqueo = nullptr;
    std::unique_ptr<workshop::PanelReparaciones> lista;
    TPaginasOrden* paginas = nullptr;
    std::unique_ptr<workshop::EdicionOrden> edicion;
    QStringList busquedas;  // "TABLE|index|text" of each lookup window opened
    QString eleccion;       // the key the lookup window answers with (empty: cancelled)
    // Read by the pages through usaCodigoBarras each time they ask.
    bool codigoBarras = false;
};

TEST_F(AltaOrdenTest, NewOrderFromAnEmptyFormWithANewCustomer) {
    edicion->NuevaOrden();
    // A reference to the live dataset, so each check sees what the page has just written to the
    // row being inserted, before anything is saved.
    db::Dataset& orden = *dm().TReparaciones;
    ASSERT_EQ(orden.state(), db::DatasetState::Insert);
    EXPECT_EQ(orden["NUMERO"].asInt(), 700);
    teclea("NOMBRE", "ANA RUIZ");
    // Leaving the postcode field looks it up in DISTRITOS_POSTALES; neither city nor province is
    // typed.
    teclea("DISTRITO", "28001");
    EXPECT_EQ(orden["CIUDAD"].asString(), "MADRID");
    EXPECT_EQ(orden["PROVINCIA"].asString(), "MADRID");
    // The model alone is typed; brand and type come from its row in MODELOS.
    teclea("MODELO", "OLED55");
    EXPECT_EQ(orden["MARCA"].asString(), "LG");
    EXPECT_EQ(orden["TIPO_APARATO"].asString(), "TV");
    teclea("SERIE", "SN-7788");
    teclea("AVERIA", "NO ENCIENDE");
    EXPECT_EQ(orden["AVERIA"].asString(), "NO ENCIENDE");

    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Confirmation, kFicha, ui::Result::Ok);
    orden.post();
    // Nothing pending means the question was really asked. Without this check, a post that skipped
    // it would pass unnoticed up to the card check at the end.
    EXPECT_EQ(msgs.pending(), 0);
    // Reads the row back with a separate query, so the checks concern what was stored and not what
    // the dataset still holds in memory.
    db::Query q(dmConn(),
                "SELECT NOMBRE, CIUDAD, PROVINCIA, MARCA, MODELO, SERIE, AVERIA "
                "FROM REPARACIONES WHERE NUMERO = 700");
    q.execute();
    const auto filas = q.fetchAll();
    // Fatal on purpose: the next line indexes the first row, which must exist.
    ASSERT_EQ(filas.size(), 1u);
    const db::Row& guardada = filas[0];
    ASSERT_EQ(guardada.size(), 7u);
    EXPECT_EQ(guardada[0].asString(), "ANA RUIZ");
    EXPECT_EQ(guardada[1].asString(), "MADRID");
    EXPECT_EQ(guardada[2].asString(), "MADRID");
    EXPECT_EQ(guardada[3].asString(), "LG");
    EXPECT_EQ(guardada[4].asString(), "OLED55");
    EXPECT_EQ(guardada[5].asString(), "SN-7788");
    EXPECT_EQ(guardada[6].asString(), "NO ENCIENDE");
    // The new customer got a card; the counter moved on.
    EXPECT_EQ(scalar("SELECT CIUDAD FROM CLIENTES WHERE NOMBRE = 'ANA RUIZ'").asString(), "MADRID");
    EXPECT_EQ(scalar("SELECT SIGUIENTE FROM CONTADORES WHERE DOCUMENTO = 'RESGUARDO'").asInt(), 701);
}

TEST_F(AltaOrdenTest, CustomerButtonLoadsTheCustomerFoundOrPicked) {
    struct Caso {
        const char* tecleado;
        const char* elegido;  // answer of the lookup window ("" cancels)
        const char *nombre, *calle;
        bool eligeEnVentana;  // the lookup window opened
    };
    // An exact name loads the address with no window. A partial one, PEREZ, opens the window and
    // takes the customer picked there. For NADIE the window is cancelled, so the typed name stays
    // and the address remains empty.
    const Caso casos[] = {
        {"TALLERES PEREZ", "", "TALLERES PEREZ", "C/ MAYOR 1", false},
        {"PEREZ", "TALLERES PEREZ", "TALLERES PEREZ", "C/ MAYOR 1", true},
        {"NADIE", "", "NADIE", "", true},
    };
    // With the customers' notes shown, a customer with notes opens the invoices window.
    exec("UPDATE CLIENTES SET NOTAS = 'PAGA AL CONTADO' WHERE NOMBRE = 'TALLERES PEREZ'");
    paginas->reglas().ajustes().mostrarNotasClientes = true;
    QStringList ventanas;
    paginas->abreVentana = [&](const QString& v) { ventanas << v; };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tecleado);
        busquedas.clear();
        eleccion = c.elegido;
        edicion->NuevaOrden();
        teclea("NOMBRE", c.tecleado);
        pulsa("sbBuscarCliente");
        db::Dataset& orden = *dm().TReparaciones;
        EXPECT_EQ(orden["NOMBRE"].asString(), c.nombre);
        EXPECT_EQ(orden["CALLE"].asString(), c.calle);
        // Expected in all three cases, including the one where no customer was loaded.
        EXPECT_EQ(orden["CODIGO_ENVIO"].asString(), "00");
        // The middle part is the index, left empty for a customer search, so a lookup for PEREZ is
        // recorded as "CLIENTES||PEREZ".
        EXPECT_EQ(busquedas, c.eligeEnVentana ? QStringList{QString("CLIENTES||") + c.tecleado} : QStringList{});
        // A street in the expected result means a customer was loaded, and the one customer loaded
        // here has notes, so the invoices window must have opened. The cancelled lookup must open
        // nothing.
        EXPECT_EQ(ventanas, c.calle[0] ? QStringList{"TDlgFacCliente"} : QStringList{});
        ventanas.clear();
        test::ScriptedMessages msgs;
        // Cancelling a changed order asks first. Yes drops the row, so the next case begins with
        // no insert in progress.
        msgs.expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::Yes);
        orden.cancel();
    }
}

TEST_F(AltaOrdenTest, LinesLoadTheirArticleByCodeBarcodeOrTheLookup) {
    // Makes this customer pay the distributor's price, 100, where ANA pays 120 for the same
    // article.
    exec("UPDATE CLIENTES SET DISTRIBUIDOR = TRUE WHERE NOMBRE = 'TALLERES PEREZ'");
    struct Caso {
        const char* nombre;
        GridOrden grid;
        const char *tipoReparacion, *cliente;
        bool barras;
        const char *columna, *texto, *elegido;
        const char *codigo, *descripcion;
        double precio;
        const char* busqueda;  // the lookup window opened, "" for none
    };
    // Price follows order type first and customer second: on a type 2 order REC1 costs 90 even for
    // the distributor. Exact codes and barcodes open no window. A cancelled lookup keeps the typed
    // code, with no description and price 0.
    const Caso casos[] = {
        {"exact code, retail price", GridOrden::LineasReparacion, "1", "ANA", false, "CODIGO_RECAMBIO", "REC1", "",
         "REC1", "PANTALLA OLED", 120, ""},
        {"distributor's price", GridOrden::LineasReparacion, "1", "TALLERES PEREZ", false, "CODIGO_RECAMBIO", "REC1",
         "", "REC1", "PANTALLA OLED", 100, ""},
        {"warranty order", GridOrden::LineasPresupuesto, "2", "TALLERES PEREZ", false, "CODIGO_RECAMBIO", "REC1", "",
         "REC1", "PANTALLA OLED", 90, ""},
        {"partial code picked in the lookup", GridOrden::LineasReparacion, "1", "ANA", false, "CODIGO_RECAMBIO", "RE",
         "REC1", "REC1", "PANTALLA OLED", 120, "ARTICULOS||RE"},
        {"scanned barcode", GridOrden::LineasPresupuesto, "1", "ANA", true, "CODIGO_RECAMBIO", "8400000000011", "",
         "REC1", "PANTALLA OLED", 120, ""},
        {"description through the lookup", GridOrden::LineasReparacion, "1", "ANA", false, "DESCRIPCION", "TORN",
         "LIBRE", "LIBRE", "TORNILLO", 1, "ARTICULOS|IDX_ARTICULOS_DESCRIPCION|TORN"},
        {"unknown code, lookup cancelled", GridOrden::LineasReparacion, "1", "ANA", false, "CODIGO_RECAMBIO", "XX", "",
         "XX", "", 0, "ARTICULOS||XX"},
    };
    // One saved order serves all the cases; each of them changes its type and customer.
    guardaOrden("ANA");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        db::Dataset& orden = *dm().TReparaciones;
        // Type and customer decide the price when the article is loaded, so they have to be in the
        // order before the line is added.
        orden.edit();
        orden["TIPO_REPARACION"].setAsString(c.tipoReparacion);
        orden["NOMBRE"].setAsString(c.cliente);
        orden.post();
        busquedas.clear();
        eleccion = c.elegido;
        codigoBarras = c.barras;
        db::Dataset& l = lineaConTexto(c.grid, c.columna, c.texto);
        EXPECT_EQ(l["CODIGO_RECAMBIO"].asString(), c.codigo);
        EXPECT_EQ(l["DESCRIPCION"].asString(), c.descripcion);
        EXPECT_DOUBLE_EQ(l["PRECIO"].asDouble(), c.precio);
        EXPECT_EQ(busquedas, *c.busqueda ? QStringList{c.busqueda} : QStringList{});
        // Dropping the line keeps the cases apart: a row left in edit would be carried into the
        // next case, whose first step is to edit and post the order.
        l.cancel();
        ASSERT_EQ(l.state(), db::DatasetState::Browse);
    }
}

TEST_F(AltaOrdenTest, DescriptionLookupTakesStockOnlyForQuoteLines) {
    guardaOrden("ANA");
    // A repair line looked up by description may not take more than the stock.
    eleccion = "REC1";
    ui::DataGrid* g = paginas->grid(GridOrden::LineasReparacion);
    db::Dataset& sin = *g->datasetModel()->dataset();
    g->setFocus();
    sin.append();
    // One more than the 5 units in stock. The units are set before the column is left, because
    // that is when the lookup weighs them against the stock.
    sin["UNIDADES"].setAsDouble(6);
    sin["DESCRIPCION"].setAsString("PANT");
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Information, QStringLiteral("No hay stock de este artículo."), ui::Result::Ok);
    // Calls the rule directly instead of moving through the grid. The last argument says that
    // codes are not being scanned.
    paginas->reglasLineas().SalidaColumna(GridOrden::LineasReparacion, sin, "DESCRIPCION", false);
    // The refused article leaves the line as it was: no code, and the description still as typed.
    EXPECT_TRUE(sin["CODIGO_RECAMBIO"].isNull());
    EXPECT_EQ(sin["DESCRIPCION"].asString(), "PANT");
    sin.cancel();

    // A quote line allows it (its stock is taken only when blocked).
    db::Dataset& p = *dm().TLineasPresupuesto;
    p.append();
    // The same 6 units against the same stock of 5, this time accepted, so the difference comes
    // from the grid and not from the amounts.
    p["UNIDADES"].setAsDouble(6);
    p["DESCRIPCION"].setAsString("PANT");
    paginas->reglasLineas().SalidaColumna(GridOrden::LineasPresupuesto, p, "DESCRIPCION", false);
    EXPECT_EQ(p["CODIGO_RECAMBIO"].asString(), "REC1");
    p.cancel();

    // No customer has this name, and the price kind falls back to 1 instead of failing.
    EXPECT_EQ(workshop::BuscaTipoPrecio(dmConn(), "NADIE"), 1);
}

TEST_F(AltaOrdenTest, SparePartLineIsSavedWithItsStockAndTheQuoteCopiedToTheRepair) {
    const int numero = guardaOrden("ANA");
    db::Dataset& l = lineaConTexto(GridOrden::LineasReparacion, "CODIGO_RECAMBIO", "REC1");
    l["UNIDADES"].setAsDouble(2);
    paginas->control("RMA")->setFocus();  // leaving the grid posts the line
    ASSERT_EQ(l.state(), db::DatasetState::Browse);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM LINEAS_REPARACION WHERE NUMERO = :N AND CODIGO_RECAMBIO = 'REC1'", {{"N", numero}})
            .asInt(),
        1);
    // Posting the line takes its units out of the warehouse: 5 - 2 = 3.
    EXPECT_DOUBLE_EQ(scalar("SELECT STOCK FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = 'REC1'").asDouble(),
                     3);

    // The quote: one line, then "Cargar datos del presupuesto" replaces the repair's lines with it.
    db::Dataset& p = lineaConTexto(GridOrden::LineasPresupuesto, "CODIGO_RECAMBIO", "LIBRE");
    p["UNIDADES"].setAsDouble(4);
    paginas->control("RMA")->setFocus();
    ASSERT_EQ(p.state(), db::DatasetState::Browse);
    test::ScriptedMessages msgs;
    msgs.allowUnused().acknowledgeNotices();
    // Yes deletes the repair's present lines before the quote is copied in.
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Borrar recambios actuales?"), ui::Result::Yes);
    pulsa("sbCargarPresupuesto");
    dm().TReparaciones->post();
    // LIST joins all the lines of the order into one text, so a REC1 line left behind or a second
    // copy of the quote would show up beside "LIBRE:4". Further down the stock is back at 3 + 2 =
    // 5.
    EXPECT_EQ(scalar("SELECT LIST(CODIGO_RECAMBIO || ':' || CAST(UNIDADES AS INTEGER)) FROM LINEAS_REPARACION "
                     "WHERE NUMERO = :N",
                     {{"N", numero}})
                  .asString(),
              "LIBRE:4");
    // The deleted repair line gave its units back.
    EXPECT_DOUBLE_EQ(scalar("SELECT STOCK FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = 'REC1'").asDouble(),
                     5);
}

TEST_F(AltaOrdenTest, FindByNumberAndBarcodeOnTheList) {
    exec("INSERT INTO REPARACIONES (NUMERO, PROCESO, NOMBRE) VALUES (11, 1, 'UNO')");
    // Process 4 has no pressed button, so this order stays hidden until a search steps round the
    // process filters or presses them all.
    exec("INSERT INTO REPARACIONES (NUMERO, PROCESO, NOMBRE) VALUES (12, 4, 'DOS')");
    exec("INSERT INTO REPARACIONES (NUMERO, PROCESO, NOMBRE) VALUES (13, 1, 'TRES')");
    workshop::BusquedasOrden b;
    bool todosPulsados = false;
    // What a search acts on: the list, a callback that presses every process button, one member
    // left empty, and the lock image to show or hide.
    workshop::ListaBusquedas destino{*lista,
                                     [&] {
                                         todosPulsados = true;
                                         for (auto* t : filtro->findChildren<QToolButton*>()) t->setChecked(true);
                                     },
                                     {},
                                     bloqueo};
    // The searches in b only work out the next step; AplicaPasoLista carries it out on the list.
    // That is why each search here is a pair of calls.
    ASSERT_TRUE(workshop::AplicaPasoLista(dm(), destino, b, b.RestauraFiltros()));
    EXPECT_EQ(numerosLista(), (QList<int>{11, 13}));

    // By number: that order alone, whatever the process filters, with the lock image.
    ASSERT_TRUE(workshop::AplicaPasoLista(dm(), destino, b, b.PorNumero(QString(" 12 "))));
    // The blanks typed around the number are ignored.
    EXPECT_EQ(numerosLista(), QList<int>{12});
    EXPECT_TRUE(bloqueo->isVisible());
    ASSERT_TRUE(workshop::AplicaPasoLista(dm(), destino, b, b.PorNumero(QString("99"))));
    // A number that does not exist gives an empty list, not an error: the step itself still
    // succeeds.
    EXPECT_TRUE(numerosLista().isEmpty());
    ASSERT_TRUE(workshop::AplicaPasoLista(dm(), destino, b, b.RestauraFiltros()));
    EXPECT_FALSE(bloqueo->isVisible());
    EXPECT_EQ(numerosLista(), (QList<int>{11, 13}));

    // By barcode: every process pressed, the full list positioned on the order.
    ASSERT_TRUE(workshop::AplicaPasoLista(dm(), destino, b, b.PorCodigoBarras(QString("12"))));
    EXPECT_TRUE(todosPulsados);
    // Read before numerosLista is called, since that would move the cursor off the order found.
    EXPECT_EQ((*dm().QRep)["NUMERO"].asInt(), 12);
    dm().TReparaciones->applyMasterChange();
    EXPECT_EQ((*dm().TReparaciones)["NOMBRE"].asString(), "DOS");
    // The pressed buttons now let process 4 in, so 11, 12 and 13 are all listed. They stay pressed
    // for the rest of the test.
    EXPECT_EQ(numerosLista().size(), 3);
    // An unknown barcode leaves the list on its first row; a text that is no number does nothing.
    ASSERT_TRUE(workshop::AplicaPasoLista(dm(), destino, b, b.PorCodigoBarras(QString("77"))));
    EXPECT_EQ((*dm().QRep)["NUMERO"].asInt(), 11);
    EXPECT_EQ(b.PorCodigoBarras(QString("ABC")).accion, workshop::PasoLista::Accion::Nada);

    // A field search keeps its condition without the ORDER BY it carried.
    ASSERT_TRUE(
        workshop::AplicaPasoLista(dm(), destino, b, b.CondicionElegida("NOMBRE = 'TRES' ORDER BY NUMERO DESC")));
    // All processes are pressed by now, so it is the condition that narrows the list to 13.
    EXPECT_EQ(numerosLista(), QList<int>{13});
    EXPECT_EQ(lista->filtroExtra(), "NOMBRE = 'TRES'");
}

TEST_F(AltaOrdenTest, CopyAnOrderAndDeleteIt) {
    const int original = guardaOrden("TALLERES PEREZ");
    db::Dataset& orden = *dm().TReparaciones;
    orden.edit();
    orden["MODELO"].setAsString("OLED55");
    orden["MARCA"].setAsString("LG");
    orden.post();

    // The copy is an unsaved insert with a number of its own; nothing is stored until the post
    // further down.
    edicion->CopiaReparacion();
    ASSERT_EQ(orden.state(), db::DatasetState::Insert);
    EXPECT_EQ(paginas->currentIndex(), int(TPaginasOrden::Resguardo));
    const int copia = int(orden["NUMERO"].asInt());
    EXPECT_NE(copia, original);
    EXPECT_EQ(orden["NOMBRE"].asString(), "TALLERES PEREZ");
    EXPECT_EQ(orden["MODELO"].asString(), "OLED55");
    orden.post();
    EXPECT_EQ(scalar("SELECT MODELO FROM REPARACIONES WHERE NUMERO = :N", {{"N", copia}}).asString(), "OLED55");

    // Deleting the copy through the navigator leaves the original.
    paginas->control("RMA")->setFocus();
    test::ScriptedMessages msgs;
    msgs.allowUnused().acknowledgeNotices();
    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaEliminar, ui::Result::Yes);
    // Works on the current order, which is the copy just posted. The last check makes sure that
    // the original row survived.
    EXPECT_TRUE(edicion->EliminaActual());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = :N", {{"N", copia}}).asInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = :N", {{"N", original}}).asInt(), 1);
}

// The pages reach the master tables through their area's entry points (the
// windows themselves are the listings' tests): each choice lands in the order.
TEST_F(AltaOrdenTest, PagesWindowsHandTheirChoiceToTheOrder) {
    // The buttons of every page, shown or not.
    paginas->construyeTodas();
    exec("INSERT INTO CONDICIONES (CONDICION) VALUES ('TALLER')");
    registry::Entradas& e = registry::entradas();
    // The registry is global and the entries set below capture locals of this test, so the old
    // ones are kept to be put back.
    const registry::Entradas antes = e;
    QStringList abiertas;
    auto selector = [&abiertas](const char* nombre, QStringList elegidas) {
        return [&abiertas, nombre, elegidas](QWidget*, registry::Entradas::Anade anade) {
            abiertas << nombre;
            for (const QString& d : elegidas) anade(d);
            return 1;
        };
    };
    e.TFCondiciones.Seleccionada = [&](QWidget*) {
        abiertas << "TFCondiciones";
        return QString("TALLER");
    };
    // The same job chosen twice on purpose: both must reach the order, as choices are not merged.
    e.TFTrabajosStandard.Selecciona = selector("TFTrabajosStandard", {"CAMBIO DE FUENTE", "CAMBIO DE FUENTE"});
    e.TFTrabajosStandard.SeleccionaPresupuesto = selector("TFTrabajosStandard presupuesto", {"REVISION"});
    e.TFTiposAveria.Selecciona = selector("TFTiposAveria", {"NO ENCIENDE"});
    e.TFTiposSituacion.Selecciona = selector("TFTiposSituacion", {"PLACA"});
    // The name goes both ways: it arrives with the shop already in the order, which is written
    // down, and leaves with the one chosen.
    e.TFTiendas.AltaCliente = [&](QWidget*, QString& nombre) {
        abiertas << "TFTiendas " + nombre;
        nombre = "MEDIAMARKT";
        return 1;
    };
    workshop::EnlazaVentanasPaginas(*paginas, dmConn(), *dm().TReparaciones);
    guardaOrden("ANA");
    dm().TReparaciones->edit();
    (*dm().TReparaciones)["LUGAR_COMPRA"].setAsString("ALCAMPO");
    pulsa("sbCondiciones");
    (*dm().TReparaciones)["REPARACION"].setAsString("REVISADO");
    // REPARACION already holds a text, so the chosen jobs have to be added below it, each on its
    // own line, without replacing it.
    pulsa("sbTrabajosReparacion");
    pulsa("sbTrabajosPresupuesto");
    pulsa("sbTiposAveria");
    pulsa("sbTiposSituacion");
    pulsa("sbTiendas");
    // Put back before the fatal assertion below, which could otherwise end the test with the
    // registry still pointing at its locals.
    e = antes;
    EXPECT_EQ(abiertas, (QStringList{"TFCondiciones", "TFTrabajosStandard", "TFTrabajosStandard presupuesto",
                                     "TFTiposAveria", "TFTiposSituacion", "TFTiendas ALCAMPO"}));
    const db::Dataset& orden = *dm().TReparaciones;
    EXPECT_EQ(orden["CONDICION"].asString(), "TALLER");
    EXPECT_EQ(orden["REPARACION"].asString(), "REVISADO\nCAMBIO DE FUENTE\nCAMBIO DE FUENTE");
    EXPECT_EQ(orden["PRESUPUESTO"].asString(), "REVISION");
    // Two windows write to this field in turn, fault type and then situation, so their order
    // follows the order of the clicks.
    EXPECT_TRUE(orden["AVERIA"].asString().endsWith("NO ENCIENDE\nPLACA"));
    EXPECT_EQ(orden["LUGAR_COMPRA"].asString(), "MEDIAMARKT");
    auto* memo = qobject_cast<QPlainTextEdit*>(paginas->control("REPARACION"));
    ASSERT_NE(memo, nullptr);
    // The control must show the same text as the field, so choices written to the dataset also
    // reach the screen.
    EXPECT_EQ(memo->toPlainText(), "REVISADO\nCAMBIO DE FUENTE\nCAMBIO DE FUENTE");
    // The first line gets no break before it, and a text that already ends in one does not get a
    // second.
    EXPECT_EQ(workshop::AnadeLinea("", "X"), "X");
    EXPECT_EQ(workshop::AnadeLinea("A\n", "X"), "A\nX");
}

// A double click on the order's e-mail or fax field opens the message window
// on the order's customer with that text; a message that left is noted in
// the order's notes (its text too when the window's box was ticked), one
// that did not leave is not.
TEST_F(AltaOrdenTest, MailAndFaxFromTheOrderAreNotedOnlyWhenSent) {
    test::ScriptedMessages msgs;
    msgs.acknowledgeNotices().allowUnused();
    registry::Entradas& e = registry::entradas();
    const registry::Entradas antes = e;
    QStringList llamadas;
    int resultado = 1;
    // The flag is captured by value because the parameter dies when envia returns; the rest is by
    // reference, so each case can change resultado and the window answers with the new value.
    auto envia = [&](bool fax) {
        return [&, fax](QWidget*, const QString& destinatario, const QString& direccion, int documento,
                        registry::Entradas::MensajeEnviado& m) {
            llamadas << QString("%1 %2 %3 %4").arg(fax ? "fax" : "mail", destinatario, direccion).arg(documento);
            m.asunto = "Presupuesto";
            m.texto = "Linea 1\nLinea 2";
            // Ticks the box for faxes only, which is why the message body appears in the fax note
            // and not in the e-mail ones.
            m.notas = fax;
            return resultado;
        };
    };
    e.TFMail.EnviaMail = envia(false);
    e.TFMail.EnviaFax = envia(true);
    const int numero = guardaOrden("TALLERES PEREZ");
    exec(
        "UPDATE REPARACIONES SET EMAIL = 'pepe@ejemplo.es', FAX = '968000000', NOTAS = 'Llamar por la tarde' "
        "WHERE NUMERO = :N",
        {{"N", numero}});
    db::Dataset& r = *dm().TReparaciones;
    // The update went straight to the database, so the dataset has to read its row again or the
    // double click would use the old e-mail and fax.
    r.refreshRecord();
    ASSERT_EQ(r["NUMERO"].asInt(), numero);
    const QString hoy = QDate::currentDate().toString("dd/MM/yyyy");
    struct Caso {
        const char* campo;
        int resultado;
        const char* llamada;
        QString notas;
    };
    // The cases build on each other and cannot be reordered: the unsent mail leaves the notes
    // alone, the sent one adds a line, and the fax adds its own after it.
    const Caso casos[] = {
        {"EMAIL", 2, "mail TALLERES PEREZ pepe@ejemplo.es 0", "Llamar por la tarde"},
        {"EMAIL", 1, "mail TALLERES PEREZ pepe@ejemplo.es 0",
         "Llamar por la tarde\nE-Mail: " + hoy + " Presupuesto\n "},
        {"FAX", 1, "fax TALLERES PEREZ 968000000 0",
         "Llamar por la tarde\nE-Mail: " + hoy + " Presupuesto\n \nFax: " + hoy + " Presupuesto\nLinea 1\nLinea 2\n "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        resultado = c.resultado;
        llamadas.clear();
        QWidget* w = paginas->control(c.campo);
        ASSERT_TRUE(w);
        QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
        EXPECT_EQ(llamadas, QStringList{c.llamada});
        EXPECT_EQ(r["NOTAS"].asString(), c.notas);
        EXPECT_EQ(r.isEditing(), c.resultado == 1) << "a noted message puts the order into edit";
        // Saves the note, so the next case starts from a browsing order and the check on isEditing
        // means something.
        if (r.isEditing()) r.post();
    }
    e = antes;
}

}  // namespace
