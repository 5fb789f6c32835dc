// The main window TSAT after its whole start-up on a real database: what
// the user's rights take away from it, a process change through its
// buttons, and the windows it opens for the data module's rules.

#include "common/parameters.h"
#include "core/startup/support/startup_fixture.h"
#include "core/windows/lookup_window.h"
#include "datamodule/areas/articles.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/toggle_panel.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "workshop/startup_module.h"
#include "workshop/repair_panel.h"
#include "workshop/tsat.h"
#include "workshop/iris_parts_windows.h"
#include "workshop/editing/order_pages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <QToolBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>

namespace {

class TSATTest : public test::ArranqueTest {
protected:
    void SetUp() override {
        ArranqueTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        concedeTablasPlanificador();
    }
    void TearDown() override {
        sat_.reset();
        for (const char* c : {"TFMarcas", "TFModelos", "TFClientes", "TFProveedores", "TFPedidosClientes"})
            registry::FabricaVentanas::Quita(c);
        registry::entradas() = registry::Entradas{};
        ArranqueTest::TearDown();
    }

    // The whole start-up of the main window as `usuario_`.
    void arrancaSAT() {
        sat_ = std::make_unique<TSAT>();
        ASSERT_EQ(int(sat_->FormCreate(entorno({"Splash=N"}, usuario_, "secreta"))), int(ResultadoArranque::Completo))
            << msgs_->texts().join("|").toStdString() << " " << lineasLog().join("|").toStdString();
    }

    // Shows the window with every process filter down and waits until the
    // repair order follows the list to order `numero` (any order for 0).
    void muestraTodas(int numero) {
        sat_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sat_.get()));
        for (QToolButton* b : sat_->PanelFiltro->findChildren<QToolButton*>()) b->setChecked(true);
        sat_->SBFiltrosClick();
        db::Dataset& rep = *DM->TReparaciones;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return rep.isActive() && !rep.isEmpty() && (numero == 0 || rep["NUMERO"].asInt() == numero); },
            5000));
    }

    QAction* accion(const QString& nombre) const { return sat_->findChild<QAction*>(nombre); }
    QToolButton* botonProceso(const QString& nombre) const {
        for (QToolButton* b : sat_->panelProcesos->buttons())
            if (b->objectName() == nombre) return b;
        return nullptr;
    }

    std::unique_ptr<TSAT> sat_;
};

TEST_F(TSATTest, RightsTakeDeniedPartsAway) {
    // Two windows that exist; the user is denied one of them, a style change
    // and deleting. Technicians' panel and the archive button are taken away
    // in the user's row; the acceptance button was never granted.
    registry::FabricaVentanas::Registra("TFMarcas", [](QWidget*) {});
    registry::FabricaVentanas::Registra("TFModelos", [](QWidget*) {});
    for (const char* opcion : {"Marcas1", "SeleccionarEstilo1", "Borrar", "NoExiste1"})
        sql("INSERT INTO ACCESOS (USUARIO, OPCION) VALUES (:U, :O)", {{"U", usuario_}, {"O", QString(opcion)}});
    sql("UPDATE USUARIOS SET SBOPERARIOS = FALSE, BBARCHIVAR = FALSE WHERE USUARIO = :U", {{"U", usuario_}});
    sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, F_ENTRADA) VALUES (7, 1, 0, CURRENT_DATE)");
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());

    struct Caso {
        const char* accion;
        bool activa;
    };
    const Caso casos[] = {
        {"Marcas1", false},             // denied
        {"Modelos1", true},             // exists, not denied
        {"SeleccionarEstilo1", false},  // one of the window's own, denied
        {"Informacion1", true},
        {"Clientes1", false},  // no window yet
    };
    for (const Caso& c : casos) {
        QAction* a = accion(c.accion);
        ASSERT_TRUE(a) << c.accion;
        EXPECT_EQ(a->isEnabled(), c.activa) << c.accion;
    }
    // The technicians' panel is hidden and its page of the side bar closed.
    EXPECT_TRUE(sat_->scrbOperarios->isHidden());
    EXPECT_FALSE(sat_->AdvNavBar1->isItemEnabled(sat_->AdvNavBar1->indexOf(sat_->scrbOperarios)));

    // Process buttons built at the start-up get the rights of the user's row.
    ASSERT_EQ(sat_->panelProcesos->buttons().size(), 10);
    const std::pair<const char*, bool> botones[] = {
        {"bbResguardo", true}, {"bbPresupuestar", true}, {"bbAceptacion", false}, {"bbArchivar", false}};
    for (const auto& [nombre, activo] : botones) {
        QToolButton* b = botonProceso(nombre);
        ASSERT_TRUE(b) << nombre;
        EXPECT_EQ(b->isEnabled(), activo) << nombre;
    }

    // Deleting through the key map: asked, then refused, the order kept.
    EXPECT_EQ(sat_->moduloDatos()->TagReparaciones(), 0);
    ASSERT_NO_FATAL_FAILURE(muestraTodas(7));
    msgs_->clear();
    msgs_->expect(ui::MessageKind::Confirmation, QStringLiteral("Desea eliminar este dato?"), ui::Result::Yes);
    sat_->lista()->DBGrid1()->setFocus();
    QTest::keyClick(sat_->lista()->DBGrid1(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(msgs_->texts(),
              (QStringList{QStringLiteral("Desea eliminar este dato?"), QStringLiteral("No está autorizado")}));
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = 7").asInt(), 1);
}

// Style sheets of the window's own sit on small widgets: one over a
// container gives everything below it a style of its own, and each change
// of the application's style (the user's, at every start-up) then
// re-styles the whole container once per widget in it. The list's
// splitter keeps its red bar all the same.
TEST_F(TSATTest, OwnStyleSheetsSitOnSmallWidgetsAndTheListBarStaysRed) {
    arrancaSAT();
    if (HasFatalFailure()) return;
    for (QWidget* w : sat_->findChildren<QWidget*>()) {
        if (w->styleSheet().isEmpty()) continue;
        EXPECT_LT(w->findChildren<QWidget*>().size(), 40)
            << w->objectName().toStdString() << " " << w->metaObject()->className();
    }
    sat_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sat_.get()));
    QSplitterHandle* barra = sat_->Splitter1->handle(1);
    ASSERT_NE(barra, nullptr);
    const QImage imagen = barra->grab().toImage();
    ASSERT_FALSE(imagen.isNull());
    EXPECT_EQ(imagen.pixelColor(imagen.width() / 2, imagen.height() / 2), QColor(Qt::red));
}

TEST_F(TSATTest, ProcessButtonMovesTheOrderPickedInTheList) {
    for (const auto& [numero, nombre] : {std::pair{10, "CLIENTE DIEZ"}, std::pair{11, "CLIENTE ONCE"}}) {
        sql("INSERT INTO CLIENTES (NOMBRE) VALUES (:C)", {{"C", QString(nombre)}});
        sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, F_ENTRADA, NOMBRE) "
            "VALUES (:N, 5, 0, CURRENT_DATE, :C)",
            {{"N", numero}, {"C", QString(nombre)}});
    }
    sql("UPDATE USUARIOS SET BBREPARACION = TRUE WHERE USUARIO = :U", {{"U", usuario_}});
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    ASSERT_TRUE(botonProceso("bbReparacion")->isEnabled());
    ASSERT_NO_FATAL_FAILURE(muestraTodas(0));

    // A click on the other order's row: the order follows the list.
    db::Dataset& rep = *DM->TReparaciones;
    const int elegida = rep["NUMERO"].asInt() == 10 ? 11 : 10;
    const int otra = elegida == 10 ? 11 : 10;
    ui::DataGrid* grid = sat_->lista()->DBGrid1();
    const int colNumero = grid->datasetModel()->columnOf("NUMERO");
    ASSERT_GE(colNumero, 0);
    int fila = -1;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, colNumero).data().toInt() == elegida) fila = r;
    ASSERT_GE(fila, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(fila, colNumero)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rep["NUMERO"].asInt() == elegida; }, 5000));

    // Declined: nothing changes.
    msgs_->clear();
    msgs_->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Cambiar Estado?"), ui::Result::No);
    botonProceso("bbReparacion")->click();
    const QString proceso = "SELECT PROCESO FROM REPARACIONES WHERE NUMERO = :N";
    EXPECT_EQ(db::Query::scalar(conn(), proceso, {{"N", elegida}}).asInt(), 5);

    msgs_->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Cambiar Estado?"), ui::Result::Yes);
    botonProceso("bbReparacion")->click();
    EXPECT_EQ(msgs_->pending(), 0);
    EXPECT_EQ(db::Query::scalar(conn(), proceso, {{"N", elegida}}).asInt(), 4);
    EXPECT_EQ(db::Query::scalar(conn(), proceso, {{"N", otra}}).asInt(), 5);
    // The order's history: its entry, then the change.
    db::Query h(conn(), "SELECT PROCESO_INICIAL, PROCESO_FINAL FROM REPARACIONES_EST WHERE NUMERO = :N ORDER BY ID");
    h.setParam("N", elegida);
    h.execute();
    QList<std::pair<int, int>> historia;
    while (h.next()) {
        const std::pair fila{int(h.value(0).asInt()), int(h.value(1).asInt())};
        // The database's trigger and the order's save both write the change today.
        if (!historia.contains(fila)) historia << fila;
    }
    EXPECT_EQ(historia, (QList<std::pair<int, int>>{{-1, 5}, {5, 4}}));
    // The list was rebuilt and still stands on the order, now in its new process.
    ASSERT_TRUE(DM->QRep->isActive());
    EXPECT_EQ((*DM->QRep)["NUMERO"].asInt(), elegida);
    EXPECT_EQ((*DM->QRep)["PROCESO"].asInt(), 4);
    EXPECT_EQ(msgs_->texts(), (QStringList(2, QStringLiteral("¿Cambiar Estado?"))));
}

TEST_F(TSATTest, StartUpLoadsTheClaimModelsAndTheLineGridLayouts) {
    for (const char* m : {"32PFL", "28PW6006"})
        sql("INSERT INTO PHCLAIM_MODELS (CLAIM_MODEL) VALUES (:M)", {{"M", QString(m)}});
    sql("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('SONY', 'TV', 'KD55')");
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    workshop::TPaginasOrden* paginas = sat_->paginas();
    ASSERT_TRUE(paginas);
    EXPECT_EQ(paginas->ModelosPhilips, QStringList({"28PW6006", "32PFL"}));
    EXPECT_TRUE(paginas->ModelosCasio.isEmpty()) << "no Casio claim table in this database";

    auto modelos = [&](const QString& marca) {
        auto* cbMarca = qobject_cast<QComboBox*>(paginas->control("MARCA"));
        auto* cbTipo = qobject_cast<QComboBox*>(paginas->control("TIPO_APARATO"));
        cbMarca->setEditText(marca);
        cbTipo->setEditText("TV");
        paginas->CargaComboModelos();
        auto* cb = qobject_cast<QComboBox*>(paginas->control("MODELO"));
        QStringList items;
        for (int i = 0; i < cb->count(); ++i)
            if (!cb->itemText(i).isEmpty()) items << cb->itemText(i);
        return items;
    };
    Parametros.MarcaPhillips = "PHILIPS";
    EXPECT_EQ(modelos("PHILIPS"), QStringList({"28PW6006", "32PFL"}));
    EXPECT_EQ(modelos("SONY"), QStringList({"KD55"}));
    EXPECT_TRUE(modelos("CASIO").isEmpty());

    // The line grids got their layout files, and with them their pop-up.
    for (workshop::GridOrden g : {workshop::GridOrden::LineasPresupuesto, workshop::GridOrden::LineasReparacion})
        EXPECT_TRUE(paginas->grid(g)->layoutMenu()) << int(g);
}

// A window an area registers once the main window is up enables its item
// the next time its menu is shown, unless the user's rights deny it; the
// options and keys of other areas' windows call their entry points with the
// current order's values once registered.
TEST_F(TSATTest, WindowsRegisteredLaterAreReachedFromMenusOptionsAndKeys) {
    sql("INSERT INTO ACCESOS (USUARIO, OPCION) VALUES (:U, 'Proveedores1')", {{"U", usuario_}});
    sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, F_ENTRADA, NOMBRE, RAZON_SOCIAL, SERIE_FACTURA, FACTURA, "
        "FACTURA_GARANTIA, F_LIQUIDO, FORMA_PAGO, F_FACTURA) VALUES (7, 1, 0, CURRENT_DATE, 'PEPE', 'Pepe SL', 'A', "
        "31, 32, 121.5, 'CONTADO', DATE '2026-03-01')");
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    auto muestra = [](QMenu* m) {
        m->popup(QPoint(0, 0));
        m->close();
    };

    QAction* clientes = accion("Clientes1");
    QAction* proveedores = accion("Proveedores1");
    ASSERT_TRUE(clientes && proveedores);
    EXPECT_FALSE(clientes->isEnabled());
    QWidget* propietario = nullptr;
    registry::FabricaVentanas::Registra("TFClientes", [&](QWidget* p) { propietario = p; });
    registry::FabricaVentanas::Registra("TFProveedores", [](QWidget*) {});
    muestra(sat_->menuBar()->findChild<QMenu*>("Auxiliares1"));
    EXPECT_TRUE(clientes->isEnabled());
    EXPECT_FALSE(proveedores->isEnabled()) << "denied to the user";
    clientes->trigger();
    EXPECT_EQ(propietario, sat_.get());

    ASSERT_NO_FATAL_FAILURE(muestraTodas(7));
    auto opcion = [&](const char* caption) -> QAction* {
        for (QAction* a : sat_->pmOpciones->actions())
            if (a->text().section('\t', 0, 0) == QString::fromUtf8(caption)) return a;
        return nullptr;
    };
    QAction* factura = opcion("Mostrar Factura");
    QAction* pedidos = opcion("Mostrar  Pedidos");
    ASSERT_TRUE(factura && pedidos);
    muestra(sat_->pmOpciones);
    EXPECT_FALSE(factura->isEnabled());
    EXPECT_TRUE(opcion("Buscar Reparación por Número")->isEnabled()) << "the window's own";

    QStringList llamadas;
    registry::Entradas& e = registry::entradas();
    e.TFFacturas.Muestra = [&](QWidget* p, const QString& serie, int numero) {
        llamadas << QString("factura %1/%2 %3").arg(serie).arg(numero).arg(p == sat_.get());
        return 1;
    };
    e.TFAlbaranesVentas.Muestra = [&](QWidget*, int numero) {
        llamadas << QString("albarán %1").arg(numero);
        return 1;
    };
    e.TFClientes.Muestra = [&](QWidget*, const QString& nombre) {
        llamadas << "cliente " + nombre;
        return 1;
    };
    e.TFCaja.Entrada = [&](QWidget*, const QString& serie, int documento, double importe, const QString& concepto,
                           const QString& forma) {
        llamadas << QString("caja %1 %2 %3 %4 %5").arg(serie).arg(documento).arg(importe).arg(concepto, forma);
        return 1;
    };
    e.TFMantenimientoMovimientos.Muestra = [&](QWidget*, const registry::MovimientoDocumento& m) {
        llamadas << QString("movimiento %1 %2 %3 %4 %5 %6 %7 %8")
                        .arg(m.cliente, m.serie, m.documento, m.descripcion)
                        .arg(m.orden)
                        .arg(m.fecha.toString(Qt::ISODate), m.tipo)
                        .arg(m.importe);
        return 1;
    };
    registry::FabricaVentanas::Registra("TFPedidosClientes", [&](QWidget*) { llamadas << "pedidos"; });
    muestra(sat_->pmOpciones);
    EXPECT_TRUE(factura->isEnabled());
    EXPECT_TRUE(pedidos->isEnabled());
    EXPECT_FALSE(opcion("Mostrar Efectos")->isEnabled()) << "its window is not there";
    factura->trigger();
    pedidos->trigger();

    QWidget* grid = sat_->lista()->DBGrid1();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(grid, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_F8, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_F8);
    QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier);  // not registered: nothing
    EXPECT_EQ(llamadas, (QStringList{"factura A/31 1", "pedidos", "albarán 32", "cliente PEPE",
                                     "caja A 31 121.5 N/Fra. Reparacion A/31 CONTADO",
                                     "movimiento Pepe SL A 31 N/Fra 31 /Rep.: 7 1 2026-03-01 V -121.5"}));
}

// The settings "number read-only" and "notes visible" reach the order's
// number edit and notes memo of the real pages.
TEST_F(TSATTest, StartUpAppliesTheNumberAndNotesSettingsToThePages) {
    struct Caso {
        bool resguardoEditable;
        bool notasVisibles;
    };
    sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, F_ENTRADA) VALUES (7, 1, 0, CURRENT_DATE)");
    for (const Caso& c : {Caso{false, false}, Caso{true, true}, Caso{false, true}}) {
        SCOPED_TRACE(testing::Message() << "editable " << c.resguardoEditable << " notas " << c.notasVisibles);
        sql("UPDATE PARAMETROS SET RESGUARDOEDITABLE = :R WHERE ID = 0", {{"R", c.resguardoEditable}});
        sql("UPDATE OR INSERT INTO PARAMETROS_USUARIO (USUARIO, NOTASVISIBLES) VALUES (:U, :N) MATCHING (USUARIO)",
            {{"U", usuario_}, {"N", c.notasVisibles}});
        ASSERT_NO_FATAL_FAILURE(arrancaSAT());
        auto* numero = qobject_cast<QLineEdit*>(sat_->paginas()->control("NUMERO"));
        QWidget* notas = sat_->paginas()->control("NOTAS");
        ASSERT_TRUE(numero && notas);
        // While the order is edited (in browse every edit is read-only).
        DB_ASSERT_NO_THROW(DM->TReparaciones->edit());
        EXPECT_EQ(numero->isReadOnly(), !c.resguardoEditable);
        msgs_->expect(ui::MessageKind::Confirmation, QStringLiteral("Anular los cambios efectuados?"), ui::Result::Yes);
        DB_ASSERT_NO_THROW(DM->TReparaciones->cancel());
        // And so for the orders read after the start-up.
        DB_ASSERT_NO_THROW(DM->TReparaciones->refresh());
        DB_ASSERT_NO_THROW(DM->TReparaciones->edit());
        EXPECT_EQ(numero->isReadOnly(), !c.resguardoEditable);
        msgs_->expect(ui::MessageKind::Confirmation, QStringLiteral("Anular los cambios efectuados?"), ui::Result::Yes);
        DB_ASSERT_NO_THROW(DM->TReparaciones->cancel());
        EXPECT_EQ(notas->isHidden(), !c.notasVisibles);
        EXPECT_EQ(sat_->eNumeroReparaciones->text(), QString::number(Parametros.Max_Records));
        sat_.reset();
    }
}

TEST_F(TSATTest, RulesAskTheirQuestionsThroughTheWindowsOfTheMainWindow) {
    sql("INSERT INTO CLIENTES (NOMBRE) VALUES ('ROSA NUÑEZ')");
    for (const char* serie : {"SN-2", "SN-1"})
        sql("INSERT INTO CLIENTES_APARATOS (SERIE, CLIENTE, MARCA, MODELO, TIPO_APARATO) "
            "VALUES (:S, 'ROSA NUÑEZ', 'SONY', 'KD55', 'TELEVISOR')",
            {{"S", QString(serie)}});
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    TDMHooks& h = DM->Hooks;

    // Answers the next modal window with OK, after picking row `fila`, and
    // remembers its caption.
    QString titulo;
    auto aceptaFila = [&](int fila) {
        QTimer::singleShot(0, [&titulo, fila] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            titulo = d->windowTitle();
            if (auto* t = d->findChild<QTableWidget*>()) t->selectRow(fila);
            if (auto* l = d->findChild<QListWidget*>()) l->setCurrentRow(fila);
            d->accept();
        });
    };

    QString serie = "viejo";
    EXPECT_EQ(h.SeleccionaAparatoCliente("NADIE", serie), 2);  // no customer: no window
    EXPECT_TRUE(serie.isEmpty());
    aceptaFila(1);
    EXPECT_EQ(h.SeleccionaAparatoCliente(QStringLiteral("ROSA NUÑEZ"), serie), 1);
    EXPECT_EQ(titulo, QStringLiteral("Selección Aparatos Clientes"));
    EXPECT_EQ(serie, "SN-2");  // rows by serial number

    QString poblacion;
    aceptaFila(1);
    EXPECT_EQ(h.SeleccionaPoblacion({"ALCALA", "ALMERIA"}, poblacion), 1);
    EXPECT_EQ(titulo, QStringLiteral("Seleccione Población"));
    EXPECT_EQ(poblacion, "ALMERIA");
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(h.SeleccionaPoblacion({"ALCALA"}, poblacion), 2);
    EXPECT_EQ(poblacion, "ALMERIA");

    h.ClaveReparacion(77);
    EXPECT_EQ(sat_->Clave, 77);
}

}  // namespace

namespace {

// Articles, serials and IRIS codes of two code sets; the second one's name
// holds a quote, as a model's IRIS group may.
class RuleWindowsTest : public TSATTest {
protected:
    static constexpr const char* kOtro = "Philips_O'X";

    void SetUp() override {
        TSATTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const auto& [codigo, descripcion, series, notas] :
             {std::tuple{"REC-100", "MANDO TV", false, ""}, std::tuple{"REC-200", "FUENTE", true, "Frágil"},
              std::tuple{"REC-300", "ALTAVOZ", false, ""}})
            sql("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, SERIES, CONTROL_STOCK, PRECIO, NOTAS) "
                "VALUES (:C, :D, :S, FALSE, 12, :N)",
                {{"C", QString(codigo)}, {"D", QString(descripcion)}, {"S", series}, {"N", QString::fromUtf8(notas)}});
        for (const auto& [serie, stock] : {std::pair{"S1", 0}, std::pair{"S2", 1}})
            sql("INSERT INTO ARTICULOS_SERIES (CODIGO_ARTICULO, SERIE, STOCK) VALUES ('REC-200', :S, :K)",
                {{"S", QString(serie)}, {"K", stock}});
        for (const char* tabla : {"DEFECTO", "SECCION", "REPARACION", "CONDICION"})
            for (const auto& [objeto, codigo] : {std::pair{"STANDARD", "A01"}, std::pair{"STANDARD", "A02"},
                                                 std::pair{kOtro, "X01"}, std::pair{kOtro, "X02"}})
                sql(QString("INSERT INTO %1 (OBJETO, CODIGO, DESCRIPCION) VALUES (:O, :C, 'd')").arg(tabla),
                    {{"O", QString(objeto)}, {"C", QString(codigo)}});
        for (const auto& [tabla, codigos] :
             {std::pair{"SINTOMA1", QStringList{"1", "2"}}, std::pair{"SINTOMA2", QStringList{"A", "B"}},
              std::pair{"SINTOMA", QStringList{"1A", "2A", "2B", "2D"}}})
            for (const QString& c : codigos)
                sql(QString("INSERT INTO %1 (OBJETO, CODIGO, DESCRIPCION) VALUES ('STANDARD', :C, 'd')").arg(tabla),
                    {{"C", c}});
        sql("INSERT INTO SINTOMA (OBJETO, CODIGO, DESCRIPCION) VALUES (:O, '2C', 'd')", {{"O", QString(kOtro)}});
    }

    // Answers the modal windows that open from now on, one answer each, in
    // order; the window of each is remembered by its caption.
    void responde(std::vector<std::function<void(QDialog&)>> respuestas) {
        pendientes_.assign(respuestas.begin(), respuestas.end());
        titulos_.clear();
        vigilante_ = std::make_unique<QTimer>();
        vigilante_->setInterval(10);
        QObject::connect(vigilante_.get(), &QTimer::timeout, [this] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || d == ultima_.data() || pendientes_.empty()) return;
            ultima_ = d;
            titulos_ << d->windowTitle();
            auto r = std::move(pendientes_.front());
            pendientes_.pop_front();
            r(*d);
            if (d->isVisible()) d->reject();  // an answer that failed leaves no window waiting
        });
        vigilante_->start();
    }
    void TearDown() override {
        vigilante_.reset();
        EXPECT_TRUE(pendientes_.empty()) << "windows that never opened: " << pendientes_.size();
        TSATTest::TearDown();
    }

    // The texts of column `col` of the rows a lookup window shows.
    static QStringList filas(QDialog& d, int col) {
        auto* v = qobject_cast<TVLoc*>(&d);
        if (!v) return {"not a lookup window"};
        QStringList r;
        const windows::ModeloPaginado* m = v->modeloVisible();
        for (int i = 0; i < m->rowCount(); ++i) r << m->fila(i)[size_t(col)].asString();
        return r;
    }
    // Picks the row whose column `col` is `texto` and closes with OK.
    static std::function<void(QDialog&)> elige(int col, const QString& texto, QStringList* vistas = nullptr) {
        return [=](QDialog& d) {
            const QStringList f = filas(d, col);
            if (vistas) *vistas = f;
            auto* v = qobject_cast<TVLoc*>(&d);
            if (v && f.contains(texto)) v->Grid()->setCurrentIndex(v->Grid()->model()->index(int(f.indexOf(texto)), 0));
            d.accept();
        };
    }
    static void cierra(QDialog& d) { d.reject(); }

    std::deque<std::function<void(QDialog&)>> pendientes_;
    QStringList titulos_;
    QPointer<QDialog> ultima_;
    std::unique_ptr<QTimer> vigilante_;
};

TEST_F(RuleWindowsTest, ArticleLookupHandsBackTheArticleAndTheSerialPicked) {
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    TDMHooks& h = DM->Hooks;
    const QString lookup = QStringLiteral("Ventana de Localización");
    const QString series = QStringLiteral("Números de serie de REC-200");
    auto elegido = [](const TArticuloElegido& e) {
        return QString("%1|%2|%3").arg(e.Codigo, e.Serie).arg(e.StockSerie);
    };

    // By description, started at "FU": the rows from there in description
    // order; a serialised article asks for its serial among its own.
    TArticuloElegido e;
    QStringList articulos, serie;
    responde({elige(0, "REC-200", &articulos), elige(1, "S2", &serie)});
    EXPECT_TRUE(h.LocalizaArticulo("IDX_ARTICULOS_DESCRIPCION", "FU", e));
    EXPECT_EQ(titulos_, (QStringList{lookup, series}));
    EXPECT_EQ(articulos, (QStringList{"REC-200", "REC-100"}));
    EXPECT_EQ(serie, (QStringList{"S1", "S2"}));
    EXPECT_EQ(elegido(e), "REC-200|S2|1");

    // The serial list closed: the article stands, its serial is left to the rule.
    e = {};
    responde({elige(0, "REC-200"), cierra});
    EXPECT_TRUE(h.LocalizaArticulo("", "REC-2", e));
    EXPECT_EQ(elegido(e), "REC-200||0");

    // An article without serials: one window.
    e = {};
    responde({elige(0, "REC-100")});
    EXPECT_TRUE(h.LocalizaArticulo("", "REC", e));
    EXPECT_EQ(titulos_, QStringList{lookup});
    EXPECT_EQ(elegido(e), "REC-100||0");

    e = {};
    responde({cierra});
    EXPECT_FALSE(h.LocalizaArticulo("", "REC-1", e));
    EXPECT_EQ(elegido(e), "||0");

    // The notes, read only.
    QString notas;
    bool soloLectura = false;
    responde({[&](QDialog& d) {
        auto* t = d.findChild<QPlainTextEdit*>();
        ASSERT_TRUE(t);
        notas = d.findChild<QLabel*>("Articulo")->text() + ":" + t->toPlainText();
        soloLectura = t->isReadOnly();
        d.reject();
    }});
    h.MuestraNotasArticulo("REC-200", QStringLiteral("Frágil\nNo apilar"));
    EXPECT_EQ(titulos_, QStringList{QStringLiteral("Notas Artículo")});
    EXPECT_EQ(notas, QStringLiteral("Artículo: REC-200:Frágil\nNo apilar"));
    EXPECT_TRUE(soloLectura);
}

TEST_F(RuleWindowsTest, IrisLookupsShowOnlyTheCodeSetInUseAndHandBackTheCode) {
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    TDMHooks& h = DM->Hooks;
    struct Caso {
        const char* campo;
        const char* tabla;
        const char* objeto;
        const char* elegido;  // nullptr: closed without a pick
        const char* titulo;
    };
    const Caso casos[] = {
        {"IRIS_DEFECTO", "DEFECTO", "STANDARD", "A02", "Búsqueda IRIS - Defecto"},
        {"IRIS_SECCION", "SECCION", kOtro, "X01", "Búsqueda IRIS - Sección"},
        {"IRIS_REPARACION", "REPARACION", kOtro, "X02", "Ventana de Localización"},
        {"IRIS_CONDICION", "CONDICION", "STANDARD", "A01", "Ventana de Localización"},
        {"IRIS_CONDICION", "CONDICION", "STANDARD", nullptr, "Ventana de Localización"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.campo) + (c.elegido ? " picked" : " closed"));
        QStringList vistas;
        responde({c.elegido ? elige(1, c.elegido, &vistas) : [&vistas](QDialog& d) {
            vistas = filas(d, 1);
            d.reject();
        }});
        QString codigo = "ZZZ";
        EXPECT_EQ(h.BuscaCodigoIRIS(c.campo, c.tabla, c.objeto, "X", codigo), c.elegido != nullptr);
        EXPECT_EQ(titulos_, QStringList{QString::fromUtf8(c.titulo)});
        EXPECT_EQ(vistas, QString(c.objeto) == "STANDARD" ? (QStringList{"A01", "A02"}) : (QStringList{"X01", "X02"}));
        EXPECT_EQ(codigo, c.elegido ? QString(c.elegido) : QString("ZZZ"));
    }

    // Symptoms: the code list follows the group and the detail to the
    // nearest code (2 + A is 2A, 1 + B is 2A too: no 1B); it starts near the typed value.
    QStringList seguidos;
    responde({[&](QDialog& d) {
        auto* s = qobject_cast<workshop::TVLocSintomas*>(&d);
        ASSERT_TRUE(s);
        QStringList codigos;
        for (int i = 0; i < s->Sintomas->rowCount(); ++i) codigos << s->Sintomas->item(i, 0)->text();
        seguidos << codigos.join(",") << s->codigo();
        for (const auto& [grupo, detalle] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
            s->Grupos->selectRow(grupo);
            s->Detalles->selectRow(detalle);
            seguidos << s->codigo();
        }
        d.accept();
    }});
    QString codigo;
    EXPECT_TRUE(h.BuscaCodigoIRIS("IRIS_SINTOMA", "SINTOMA", "STANDARD", "2C", codigo));
    EXPECT_EQ(titulos_, QStringList{QStringLiteral("Búsqueda IRIS - Síntomas")});
    EXPECT_EQ(seguidos, (QStringList{"1A,2A,2B,2D", "2D", "2A", "2A", "2B"}));
    EXPECT_EQ(codigo, "2B");

    responde({cierra});
    codigo = "ZZZ";
    EXPECT_FALSE(h.BuscaCodigoIRIS("IRIS_SINTOMA", "SINTOMA", "STANDARD", "", codigo));
    EXPECT_EQ(codigo, "ZZZ");
}

// A repair line with a code that is no article: the rule opens the lookup,
// the article and serial picked there are loaded and its notes are shown.
TEST_F(RuleWindowsTest, SparePartSearchLoadsTheArticlePickedInTheWindow) {
    sql("INSERT INTO CLIENTES (NOMBRE) VALUES ('CLIENTE')");
    sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, F_ENTRADA, NOMBRE, ALMACEN) "
        "VALUES (20, 5, 0, CURRENT_DATE, 'CLIENTE', '01')");
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    ASSERT_NO_FATAL_FAILURE(muestraTodas(20));
    Parametros.MostrarNotasArticulos = true;
    db::Dataset& L = *DM->TLineasReparacion;
    if (!L.isActive()) L.open();
    L.append();
    L["CODIGO_RECAMBIO"].setAsString("REC-2");
    L["UNIDADES"].setAsDouble(1);

    QStringList vistas;
    QString notas;
    responde({elige(0, "REC-200", &vistas), elige(1, "S2"), [&](QDialog& d) {
                  if (auto* t = d.findChild<QPlainTextEdit*>()) notas = t->toPlainText();
                  d.reject();
              }});
    EXPECT_TRUE(DM->Articulos().BuscaRecambios("01", L, 1, false, false));
    EXPECT_EQ(vistas, (QStringList{"REC-200", "REC-300"}));  // by code, from the typed one
    EXPECT_EQ(L["CODIGO_RECAMBIO"].asString(), "REC-200");
    EXPECT_EQ(L["DESCRIPCION"].asString(), "FUENTE");
    EXPECT_EQ(L["NSERIE"].asString(), "S2");  // not the first serial: the one picked
    EXPECT_EQ(notas, QStringLiteral("Frágil"));

    // Closed without a pick: the line keeps what was typed.
    L["CODIGO_RECAMBIO"].setAsString("NO-EXISTE");
    responde({cierra});
    EXPECT_TRUE(DM->Articulos().BuscaRecambios("01", L, 1, false, false));
    EXPECT_EQ(L["CODIGO_RECAMBIO"].asString(), "NO-EXISTE");
    EXPECT_EQ(L["DESCRIPCION"].asString(), "FUENTE");
    L.cancel();
}

}  // namespace
