// The customer, bill, cash-box and economic-movement listings driven
// through their windows as a user drives them: ranges typed, boxes ticked,
// lookups picked, the shipped "Standard" templates printed to PDF and read
// back with pdftotext (rows, subtotals, totals, the heading's filter), a
// spreadsheet export read back with openpyxl, and hostile texts.

#include "selection/money_listings.h"
#include "selection/support/selection_fixture.h"

#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "platform/report/support/read_back.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using seleccion::TFSelCajas;
using seleccion::TFSelClientes;
using seleccion::TFSelEfectos;
using seleccion::TFSelMovimientos;

// Runs `paso` on the next window of class T that shows (10 ms apart, a few
// seconds at most).
template <class T>
void alAbrirMoney(std::function<void(T*)> paso, int quedan = 500) {
    // Polls from a timer because the window usually opens in a call that blocks until it closes.
    // So this has to be called before the action that opens the window, and paso runs inside that
    // window's event loop.
    QTimer::singleShot(10, [paso, quedan] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (T* t = qobject_cast<T*>(w); t && t->isVisible()) {
                // The timer is not set again after this, so paso runs once, on the first visible
                // match. Hidden windows of the same class are passed over.
                paso(t);
                return;
            }
        // With the default of 500 further tries at 10 ms, about five seconds go by before the
        // failure is recorded. The failure does not close whatever window is open instead.
        if (quedan > 0) alAbrirMoney<T>(paso, quedan - 1);
        else ADD_FAILURE() << "no se abrió la ventana esperada";
    });
}

// Picks, in the lookup window, the row whose first column is `clave`.
void eligeEnLocalizacion(const QString& clave) {
    // This merely queues the pick, so call it before clicking the lookup button.
    alAbrirMoney<TVLoc>([clave](TVLoc* l) {
        QAbstractItemModel* m = l->Grid()->model();
        // Values are trimmed before comparing, so padded codes match. If no row matches, the
        // current row stays as it was and is the one accepted, which shows up later as an
        // unexpected text in the edit.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString().trimmed() == clave) l->Grid()->setCurrentIndex(m->index(r, 0));
        l->accept();
    });
}

// Adds customers, a supplier, bills, cash-box and economic movements to the base fixture. The
// expected totals in the tests are sums over these rows, so a change to an amount, date or state
// here has to be carried into the tests that count it.
class Listados : public test::SeleccionTest {
protected:
    void SetUp() override {
        SeleccionTest::SetUp();
        // A failed or skipped base SetUp does not stop this override by itself, and the inserts
        // below need its database.
        if (IsSkipped() || HasFatalFailure()) return;
        // Registers the listing windows, which the tests that go through the registry and its
        // openers depend on.
        seleccion::RegistraListadosEconomicos();
        exec("INSERT INTO COMERCIALES (COMERCIAL, NOMBRE) VALUES ('JUAN', 'Juan Gil')");
        exec("INSERT INTO COMERCIALES (COMERCIAL, NOMBRE) VALUES ('LUIS', 'Luis Mas')");
        // Columns are name, business name, sub-account, sales rep and city. CARLA's empty rep is
        // stored as NULL through NULLIF, which gives the listing its "(sin comercial)" group.
        // DAVID's sub-account leaves a gap after 430000003, so ranges can end before it.
        const char* clientes[][5] = {{"ANA", "Ana Pérez SL", "430000001", "JUAN", "Huesca"},
                                     {"BETO", "Beto SA", "430000002", "JUAN", "Jaca"},
                                     {"CARLA", "Carla CB", "430000003", "", "Teruel"},
                                     {"DAVID", "David e Hijos", "430000010", "LUIS", "Zaragoza"}};
        for (const auto& c : clientes)
            exec(
                "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CODIGO_CONTABLE, COMERCIAL, CIUDAD) "
                "VALUES (:N, :R, :S, NULLIF(:C, ''), :T)",
                {{"N", c[0]}, {"R", QString::fromUtf8(c[1])}, {"S", c[2]}, {"C", c[3]}, {"T", c[4]}});
        // The business name is the one the supplier movement below carries, so the supplier lookup
        // can lead to that movement.
        exec("INSERT INTO PROVEEDORES (NOMBRE, RAZON_SOCIAL) VALUES ('PROV1', 'Recambios Uno SL')");

        // Bills: invoice series and number, instalment, invoice date, business name,
        // amount, due date, state, return date, return charges, remittance.
        struct Efecto {
            const char* serie;
            int factura, nefecto;
            QDate fecha;
            const char* nombre;
            double liquido;
            QDate vence;
            const char* estado;
            QDate devolucion;
            double gastos;
            const char* remesa;
        };
        // The state codes run from "1" to "4", and the window's state boxes are indexed from 0:
        // code "2" is estados[1]. The whole set sums to 100 + 50.50 + 200 + 30 + 70 = 450.50, with
        // 5 of return charges on A/2-1 alone.
        const Efecto efectos[] = {
            {"A", 1, 1, {2026, 1, 10}, "Ana Pérez SL", 100, {2026, 2, 10}, "2", {}, 0, ""},
            {"A", 1, 2, {2026, 1, 10}, "Ana Pérez SL", 50.5, {2026, 3, 10}, "1", {}, 0, "RB001"},
            {"A", 2, 1, {2026, 1, 20}, "Beto SA", 200, {2026, 2, 20}, "3", {2026, 2, 25}, 5, ""},
            {"A", 3, 1, {2026, 2, 1}, "Beto SA", 30, {2026, 3, 1}, "4", {}, 0, ""},
            {"B", 1, 1, {2026, 2, 5}, "Carla CB", 70, {2026, 3, 5}, "2", {}, 0, "RB001"},
        };
        // An invalid QDate becomes an empty db::Value and an empty remittance becomes NULL, so
        // bills that were not returned or remitted have no value there for a range to match.
        for (const Efecto& e : efectos)
            exec(
                "INSERT INTO EFECTOS (ID, SERIE_FACTURA, FACTURA, NEFECTO, F_FACTURA, NOMBRE, LIQUIDO, VENCIMIENTO, "
                "ESTADO, FECHA_DEVOLUCION, GASTOS_DEVOLUCION, REMESA) VALUES (GEN_ID(EFECTOS_ID_GEN, 1), :S, :F, :E, "
                ":FF, :N, :L, :V, :ES, :D, :G, NULLIF(:R, ''))",
                {{"S", e.serie},
                 {"F", e.factura},
                 {"E", e.nefecto},
                 {"FF", e.fecha},
                 {"N", QString::fromUtf8(e.nombre)},
                 {"L", db::Value::money(e.liquido)},
                 {"V", e.vence},
                 {"ES", e.estado},
                 {"D", e.devolucion.isValid() ? db::Value(e.devolucion) : db::Value()},
                 {"G", db::Value::money(e.gastos)},
                 {"R", e.remesa}});

        // Cash-box movements, with their time of day.
        const std::tuple<const char*, QDateTime, int, const char*, double> caja[] = {
            {"01", {{2026, 3, 1}, {9, 0}}, 11, "Venta mostrador", 10},
            {"01", {{2026, 3, 1}, {18, 30}}, 12, "Venta tarde", 25.5},
            {"01", {{2026, 3, 2}, {10, 0}}, 13, "Venta lunes", 7},
            {"02", {{2026, 3, 1}, {12, 0}}, 21, "Otra caja", 100},
        };
        // Box 01 takes 10 + 25.50 on 1 March and 7 on 2 March, 42.50 in all; box 02 takes 100 on 1
        // March. The 18:30 sale is there to show whether a range reaches the end of its last day.
        for (const auto& [c, f, d, concepto, importe] : caja)
            exec(
                "INSERT INTO MOVIMIENTOS_CAJAS (ID, CAJA, DOCUMENTO, CONCEPTO, IMPORTE, FECHA) "
                "VALUES (GEN_ID(MOVIMIENTOS_CAJAS_ID_GEN, 1), :C, :D, :K, :I, :F)",
                {{"C", c}, {"D", d}, {"K", concepto}, {"I", db::Value::money(importe)}, {"F", f}});

        // Economic movements: a customer's invoice and its collection, another
        // customer's invoice, a supplier's invoice.
        const std::tuple<const char*, QDate, const char*, const char*, const char*, const char*, double> movimientos[] =
            {
                {"Ana Pérez SL", {2026, 1, 10}, "V", "A", "1", "Factura A/1", 150.5},
                {"Ana Pérez SL", {2026, 1, 15}, "V", "A", "1", "Cobro Factura A/1", -100},
                {"Beto SA", {2026, 1, 20}, "V", "A", "2", "Factura A/2", 200},
                {"Recambios Uno SL", {2026, 1, 22}, "C", "", "F7", "Factura F7", -80},
            };
        // Signs matter: the collection of -100 offsets the invoice of 150.50, leaving Ana Pérez SL
        // at 50.50, and the purchase counts as -80. The four rows together give 170.50.
        for (const auto& [empresa, fecha, tipo, serie, documento, descripcion, importe] : movimientos)
            exec(
                "INSERT INTO MOVIMIENTOS (ID, EMPRESA, FECHA, TIPO, SERIE_FACTURA, DOCUMENTO, DESCRIPCION, IMPORTE, "
                "CAJA) VALUES (GEN_ID(MOVIMIENTOS_ID_GEN, 1), :E, :F, :T, :S, :D, :X, :I, '01')",
                {{"E", QString::fromUtf8(empresa)},
                 {"F", fecha},
                 {"T", tipo},
                 {"S", serie},
                 {"D", documento},
                 {"X", descripcion},
                 {"I", db::Value::money(importe)}});
    }

    // "Imprimir" with the chooser answered; the run's PDF as pdftotext reads it
    // (empty when the run wrote none).
    QString imprime(seleccion::VentanaSeleccion& v, const QString& formato = "Standard",
                    TSalidasImpresion salidas = {tsiPDF}) {
        // Remembers the name of the previous run, since the window keeps it. A name that is empty
        // or unchanged after the click means that this run produced nothing.
        const QString antes = v.ultimoListado();
        // The answer has to be queued before the click, because the click runs the printing
        // handler before it returns.
        respondeSelector(v.selector(), formato, salidas);
        v.botonImprimir()->click();
        if (v.ultimoListado().isEmpty() || v.ultimoListado() == antes) return {};
        // The name is looked up in the PDF folder whatever salidas holds, so the returned text
        // means something only when tsiPDF was among the outputs.
        return test::pdfText(pdf(v.ultimoListado()));
    }
    // Opens the window as its menu entry does and runs `paso` in it, then closes it.
    static int enVentana(seleccion::VentanaSeleccion& v, const std::function<void()>& paso) {
        // The zero timer fires once SeleccionaInforme runs its event loop, so paso works on the
        // open window. An ASSERT that fails inside paso returns from paso alone, so reject() still
        // runs and the window does not stay open.
        QTimer::singleShot(0, &v, [&v, paso] {
            paso();
            v.reject();
        });
        return v.SeleccionaInforme();
    }
    static void quitaTodas(const seleccion::RangoFechas& r) {
        // Uses click() rather than setChecked() so that the box's click handling runs as for a
        // user. The date pickers start disabled, so this comes before typing a date.
        if (r.todas->isChecked()) r.todas->click();
    }
};

// Whether a line of a PDF's text holds `texto`, blanks collapsed and
// ligatures ("ﬁ") written out.
bool tieneLinea(const QString& pdfTexto, const QString& texto) {
    // Compatibility normalisation writes out ligatures and turns no-break spaces into plain ones;
    // simplified() then reduces runs of blanks to one. The searched text is not treated this way,
    // so expected strings are written with single spaces. It is a substring match: "A/1-1" would
    // also be found in "A/1-10".
    for (const QString& l : pdfTexto.split('\n'))
        if (l.normalized(QString::NormalizationForm_KC).simplified().contains(texto)) return true;
    return false;
}

// A click on the box itself, as a user ticks it.
void marcaCaja(QCheckBox* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }

// ---- customers -------------------------------------------------------------------

TEST_F(Listados, CustomersByTheirRangesGroupedBySalesRep) {
    // One case is a way of filling the ranges plus what the printed text must and must not show.
    // rangos runs while the window is open.
    struct Caso {
        const char* nombre;
        std::function<void(TFSelClientes&)> rangos;
        QStringList estan, noEstan;
        QStringList lineas;  // subtotals, totals and the heading's filter
    };
    const Caso casos[] = {
        {"nombres",
         [](TFSelClientes& v) {
             // Both ends are included: ANA and BETO are the limits themselves and both appear,
             // under their common rep JUAN.
             teclea(v.nombres.desde, "ANA");
             teclea(v.nombres.hasta, "BETO");
         },
         {"ANA", "BETO"},
         {"CARLA", "DAVID"},
         {"Selección: Nombres: ANA - BETO", "Comercial: JUAN", "Clientes de JUAN: 2", "Total clientes: 2"}},
        {"subcuentas",
         [](TFSelClientes& v) {
             // The range cuts through JUAN's customers: BETO is in and ANA is out, so his subtotal
             // falls to 1 while the total, with CARLA, is 2.
             teclea(v.subcuentas.desde, "430000002");
             teclea(v.subcuentas.hasta, "430000003");
         },
         {"BETO", "CARLA"},
         {"ANA", "DAVID"},
         {"Clientes de JUAN: 1", "Comercial: (sin comercial)", "Total clientes: 2"}},
        {"comerciales",
         [](TFSelClientes& v) {
             teclea(v.comerciales.desde, "LUIS");
             teclea(v.comerciales.hasta, "LUIS");
         },
         {"DAVID"},
         {"ANA", "BETO", "CARLA"},
         {"Comercial: LUIS", "Total clientes: 1"}},
        {"texto hostil: se compara tal cual",
         [](TFSelClientes& v) {
             // The quotes have to reach the query as part of the value. If they were read as SQL,
             // the OR would be true for the whole table and the total would be 4 instead of 0.
             teclea(v.nombres.desde, "A' OR '1'='1");
             teclea(v.nombres.hasta, "A' OR '1'='1");
         },
         {},
         {"ANA", "BETO", "CARLA", "DAVID"},
         {"Total clientes: 0"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new window for each case, so ranges typed in the previous one do not narrow this one.
        TFSelClientes v(dm());
        QString texto;
        enVentana(v, [&] {
            c.rangos(v);
            texto = imprime(v);
        });
        // An empty text would make the "not there" checks below pass for the wrong reason, so the
        // test ends here; the messages collected help to tell why nothing was printed.
        ASSERT_FALSE(texto.isEmpty()) << msgs.texts().join("|").toStdString();
        for (const QString& n : c.estan)
            EXPECT_TRUE(tieneLinea(texto, n)) << n.toStdString() << "\n" << texto.toStdString();
        // Absent customers are searched for at the start of a line, where their row would begin,
        // because a plain search could hit the same letters elsewhere in the listing. The name
        // goes into the pattern unescaped, so it must hold no regular expression signs.
        for (const QString& n : c.noEstan)
            EXPECT_FALSE(
                QRegularExpression("^\\s*" + n + "\\s", QRegularExpression::MultilineOption).match(texto).hasMatch())
                << n.toStdString() << "\n"
                << texto.toStdString();
        for (const QString& l : c.lineas)
            EXPECT_TRUE(tieneLinea(texto, l)) << l.toStdString() << "\n" << texto.toStdString();
        EXPECT_TRUE(tieneLinea(texto, "Página 1 de 1"));
    }
    // The hostile text must not have changed the table either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES"), 4);
    EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
}

// Each lookup writes what its range compares: the sub-account, the name, the
// sales rep's code.
TEST_F(Listados, TheCustomerLookupsWriteWhatTheirRangeCompares) {
    // rango is a pointer to member, so the same steps can run on whichever range the button under
    // test fills.
    struct Caso {
        const char* boton;
        seleccion::RangoEdits TFSelClientes::*rango;
        const char* clave;
        const char* escrito;
    };
    // For sub-accounts the written text differs from the key picked: choosing the row BETO writes
    // 430000002. For names and reps both are the same.
    for (const Caso& c : {Caso{"sbSubcuentas", &TFSelClientes::subcuentas, "BETO", "430000002"},
                          Caso{"sbNombres", &TFSelClientes::nombres, "CARLA", "CARLA"},
                          Caso{"sbComerciales", &TFSelClientes::comerciales, "LUIS", "LUIS"}}) {
        SCOPED_TRACE(c.boton);
        TFSelClientes v(dm());
        QString escrito;
        enVentana(v, [&] {
            auto* b = v.findChild<QToolButton*>(c.boton);
            ASSERT_TRUE(b);
            // The lookup button depends on focus: it is disabled until an edit of its range has
            // it, since that edit is where the result goes.
            EXPECT_FALSE(b->isEnabled());
            (v.*c.rango).hasta->setFocus();
            // Lets pending focus events run before the button's state is read.
            QApplication::processEvents();
            EXPECT_TRUE(b->isEnabled());
            // Queued ahead of the click, which opens the lookup and does not come back until it is
            // closed.
            eligeEnLocalizacion(c.clave);
            b->click();
            escrito = (v.*c.rango).hasta->text();
        });
        // Checked after the window has closed; escrito was copied while it was open.
        EXPECT_EQ(escrito, c.escrito);
    }
}

// The customer card's button: the name range preset to the card's customer.
TEST_F(Listados, TheCustomerCardListsItsCustomer) {
    QString texto, desde, hasta;
    // Armed before the opener is called, as the opener creates the window itself and the test gets
    // hold of it only through this step. The strings are captured by reference, which holds
    // because they outlive the call below.
    alAbrirMoney<TFSelClientes>([&](TFSelClientes* v) {
        desde = v->nombres.desde->text();
        hasta = v->nombres.hasta->text();
        texto = imprime(*v);
        // The opener is still running at this point, so the step has to close the window for the
        // test to go on.
        v->reject();
    });
    registry::entradas().TFSelClientes.SeleccionaInforme(nullptr, "CARLA", "CARLA");
    EXPECT_EQ(desde, "CARLA");
    EXPECT_EQ(hasta, "CARLA");
    // The listing must show CARLA and count one customer, so the preset range is proved to filter
    // and not just to fill the edits.
    EXPECT_TRUE(tieneLinea(texto, "CARLA")) << texto.toStdString();
    EXPECT_TRUE(tieneLinea(texto, "Total clientes: 1")) << texto.toStdString();
}

// A customer template without "qMain" prints its own query whole, whatever
// was typed, and says nothing.
TEST_F(Listados, ACustomerTemplateWithoutMainQueryPrintsUnfiltered) {
    QFile f(programa() + "Formatos Impresión/Informes/Clientes/Etiquetas.fr3");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "<report name=\"Etiquetas\" version=\"1\"><query name=\"qTodos\"><sql>SELECT NOMBRE FROM CLIENTES "
        "ORDER BY NOMBRE</sql></query><detail dataset=\"qTodos\" height=\"5\"><text left=\"0\" top=\"0\" "
        "width=\"60\" height=\"5\">[qTodos.NOMBRE]</text></detail></report>");
    // Closing flushes the template to disk before the chooser lists it and the run reads it.
    f.close();
    TFSelClientes v(dm());
    QString texto;
    enVentana(v, [&] {
        // A range that would leave ANA alone if it were applied; the four names expected below
        // show that it was not.
        teclea(v.nombres.desde, "ANA");
        teclea(v.nombres.hasta, "ANA");
        texto = imprime(v, "Etiquetas");
    });
    EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
    for (const char* n : {"ANA", "BETO", "CARLA", "DAVID"}) EXPECT_TRUE(tieneLinea(texto, n)) << n;
}

// Every menu entry opens its window on its own folder.
TEST_F(Listados, EachMenuEntryOpensItsWindowOnItsFolder) {
    // Ties the class name used in the registry to the title and template folder its window must
    // open with.
    struct Caso {
        const char* clase;
        const char* titulo;
        const char* carpeta;
    };
    for (const Caso& c : {Caso{"TFSelClientes", "Selección de Clientes", "Informes/Clientes/"},
                          Caso{"TFSelEfectos", "Selección de Efectos", "Informes/Efectos/"},
                          Caso{"TFSelCajas", "Selección de Cajas", "Informes/Movimientos Cajas/"},
                          Caso{"TFSelMovimientos", "Selección de Movimientos Económicos", "Informes/Movimientos/"}}) {
        SCOPED_TRACE(c.clase);
        QString titulo, carpeta;
        QStringList formatos;
        // Looks for the base class, so one step serves the four windows. It copies what it needs
        // and closes the window, because the window may be gone by the time the checks run.
        alAbrirMoney<seleccion::VentanaSeleccion>([&](seleccion::VentanaSeleccion* v) {
            titulo = v->windowTitle();
            carpeta = v->carpetaFormatos();
            formatos = output::listaFormatos(carpeta);
            v->reject();
        });
        // The step queued above runs during this call, so titulo, carpeta and formatos are filled
        // when it returns.
        ASSERT_TRUE(registry::FabricaVentanas::Abre(c.clase, nullptr));
        EXPECT_EQ(titulo, QString::fromUtf8(c.titulo));
        EXPECT_TRUE(carpeta.endsWith(QString::fromUtf8(c.carpeta))) << carpeta.toStdString();
        EXPECT_TRUE(formatos.contains("Standard")) << formatos.join(",").toStdString();
    }
    // Opening the windows and closing them without printing must leave no stored selection behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PARAMETROS_SELECCION"), 0);
}

// ---- bills -------------------------------------------------------------------------

TEST_F(Listados, BillsByRangesAndStatesWithSubtotalsPerCustomer) {
    // efectos lists the bills expected in the listing; the rest of the five are expected to be
    // missing. total holds the count, the return charges and the amount, in that order.
    struct Caso {
        const char* nombre;
        std::function<void(TFSelEfectos&)> rangos;
        QStringList efectos;  // as printed: series/invoice-instalment
        QString total;        // "Total: n efectos ... amount"
    };
    // Takes the index of the box, which is the state code less one: 1 ticks state "2" and 2 ticks
    // state "3".
    auto marca = [](TFSelEfectos& v, int i) { marcaCaja(v.estados[i]); };
    const Caso casos[] = {
        {"sin filtros",
         [](TFSelEfectos&) {},
         {"A/1-1", "A/1-2", "A/2-1", "A/3-1", "B/1-1"},
         "Total efectos: 5 5,00 450,50"},
        {"pendientes y devueltas",
         [&](TFSelEfectos& v) {
             // Two ticked states add up rather than exclude each other: 100 + 70 pending and 200
             // returned make 370.
             marca(v, 1);
             marca(v, 2);
         },
         {"A/1-1", "A/2-1", "B/1-1"},
         "Total efectos: 3 5,00 370,00"},
        {"serie y números de factura",
         [](TFSelEfectos& v) {
             // Series and number narrow together: A/3-1 falls outside the numbers and B/1-1
             // outside the series, leaving 100 + 50.50 + 200 = 350.50.
             teclea(v.series.desde, "A");
             teclea(v.series.hasta, "A");
             teclea(v.numeros.desde, "1");
             teclea(v.numeros.hasta, "2");
         },
         {"A/1-1", "A/1-2", "A/2-1"},
         "Total efectos: 3 5,00 350,50"},
        {"número de efecto",
         [](TFSelEfectos& v) {
             // Filters on the instalment, not on the invoice; A/1 is the one invoice here with a
             // second instalment.
             teclea(v.efectos.desde, "2");
             teclea(v.efectos.hasta, "2");
         },
         {"A/1-2"},
         "Total efectos: 1 0,00 50,50"},
        {"vencimientos de febrero",
         [](TFSelEfectos& v) {
             // Dates are typed as eight digits, day, month and year, without separators: 01022026
             // is 1 February 2026. Due dates of 10 and 20 February qualify, while 1, 5 and 10
             // March do not.
             quitaTodas(v.vencimientos);
             teclea(v.vencimientos.desde, "01022026");
             teclea(v.vencimientos.hasta, "28022026");
         },
         {"A/1-1", "A/2-1"},
         "Total efectos: 2 5,00 300,00"},
        {"devoluciones",
         [](TFSelEfectos& v) {
             // Bills without a return date must drop out once this range is active, which leaves
             // A/2-1, returned on 25 February.
             quitaTodas(v.devoluciones);
             teclea(v.devoluciones.desde, "01022026");
             teclea(v.devoluciones.hasta, "28022026");
         },
         {"A/2-1"},
         "Total efectos: 1 5,00 200,00"},
        {"cliente",
         [](TFSelEfectos& v) { teclea(v.cliente, "Beto SA"); },
         {"A/2-1", "A/3-1"},
         "Total efectos: 2 5,00 230,00"},
        {"remesa",
         [](TFSelEfectos& v) {
             // The two bills of remittance RB001 belong to different customers and series: 50.50 +
             // 70 = 120.50.
             teclea(v.remesas.desde, "RB001");
             teclea(v.remesas.hasta, "RB001");
         },
         {"A/1-2", "B/1-1"},
         "Total efectos: 2 0,00 120,50"},
        {"texto hostil", [](TFSelEfectos& v) { teclea(v.cliente, "x' OR '1'='1"); }, {}, "Total efectos: 0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TFSelEfectos v(dm());
        QString texto;
        enVentana(v, [&] {
            c.rangos(v);
            texto = imprime(v);
        });
        ASSERT_FALSE(texto.isEmpty()) << msgs.texts().join("|").toStdString();
        // Goes over the whole set in both directions: a bill must be printed exactly when the case
        // lists it, so an extra row fails as surely as a missing one.
        for (const char* e : {"A/1-1", "A/1-2", "A/2-1", "A/3-1", "B/1-1"})
            EXPECT_EQ(tieneLinea(texto, e), c.efectos.contains(e)) << e << "\n" << texto.toStdString();
        EXPECT_TRUE(tieneLinea(texto, c.total)) << texto.toStdString();
    }
    // Shows that the hostile customer text removed no bill.
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 5);
    EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
}

// Checks the headings, group subtotals and filter line that the range cases leave out, with one
// state ticked.
TEST_F(Listados, BillsPrintTheirStatesCustomerSubtotalsAndFilter) {
    TFSelEfectos v(dm());
    QString texto;
    enVentana(v, [&] {
        marcaCaja(v.estados[1]);
        texto = imprime(v);
    });
    EXPECT_TRUE(tieneLinea(texto, "Listado de efectos"));
    EXPECT_TRUE(tieneLinea(texto, "Selección: Estados: Pendientes")) << texto.toStdString();
    // Ana's second instalment has state "1" and must stay out of her subtotal, so it reads 1 bill
    // and 100,00, not 2 and 150,50.
    EXPECT_TRUE(tieneLinea(texto, "Efectos de Ana Pérez SL: 1 0,00 100,00")) << texto.toStdString();
    EXPECT_TRUE(tieneLinea(texto, "Efectos de Carla CB: 1 0,00 70,00")) << texto.toStdString();
    EXPECT_TRUE(tieneLinea(texto, "Pendientes")) << texto.toStdString();
}

// At opening: the pickers at today's date and disabled, the state boxes
// clear and painted in their states' colours.
TEST_F(Listados, BillsWindowStartValues) {
    // The low byte is the red one in this order, so 255 has to come out as "#ff0000" in the style
    // sheet; read the other way round it would be blue.
    exec("UPDATE TIPOS_ESTADOS_EFECTOS SET COLOR = 255 WHERE TIPO = '2'");  // red, in Windows order
    // Taken before the window is built, so that the last check can tell whether building it opened
    // or closed the shared lookup.
    const bool abierta = dm().lkTiposEstadosEfectos->isActive();
    TFSelEfectos v(dm());
    // The ranges are copied into the list, but their members are pointers, so the checks read the
    // window's own widgets.
    for (const seleccion::RangoFechas& r : {v.fechas, v.vencimientos, v.devoluciones}) {
        EXPECT_TRUE(r.todas->isChecked());
        EXPECT_FALSE(r.desde->isEnabled());
        EXPECT_EQ(r.desde->date(), QDate::currentDate());
        EXPECT_EQ(r.hasta->date(), QDate::currentDate());
    }
    // An ASSERT, because estados[1] is read further down and must exist.
    ASSERT_EQ(v.estados.size(), 4);
    for (QCheckBox* b : v.estados) EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
    EXPECT_TRUE(v.estados[1]->styleSheet().contains("#ff0000")) << v.estados[1]->styleSheet().toStdString();
    EXPECT_EQ(dm().lkTiposEstadosEfectos->isActive(), abierta) << "left as it was";
}

TEST_F(Listados, ABillNumberThatIsNoneStopsTheRun) {
    msgs.acknowledgeNotices();
    TFSelEfectos v(dm());
    bool abierto = false;
    enVentana(v, [&] {
        // "1x" starts with a digit on purpose: a lenient conversion would take it as 1 and let the
        // run go on.
        teclea(v.numeros.desde, "1x");
        teclea(v.numeros.hasta, "2");
        // A probe for the chooser: if the click opens it, its event loop runs this timer and
        // abierto turns true. No answer is queued, as none should be needed.
        QTimer::singleShot(0, &v, [&] { abierto = v.selector().isVisible(); });
        v.botonImprimir()->click();
    });
    EXPECT_FALSE(abierto);
    EXPECT_TRUE(v.ultimoListado().isEmpty());
    ASSERT_GE(msgs.count(), 1);
    // The message has to name the field, so that the user knows which of the ranges to correct.
    EXPECT_TRUE(msgs.texts().last().contains(QStringLiteral("Número Factura"))) << msgs.texts().join("|").toStdString();
}

// The customer lookup of the bills writes the business name the bills carry.
TEST_F(Listados, TheBillsCustomerLookupWritesTheBusinessName) {
    TFSelEfectos v(dm());
    QString escrito, texto;
    enVentana(v, [&] {
        // Focus on the customer edit is what enables its lookup button, so it comes first.
        v.cliente->setFocus();
        QApplication::processEvents();
        auto* b = v.findChild<QToolButton*>("sbClientes");
        ASSERT_TRUE(b);
        EXPECT_TRUE(b->isEnabled());
        // The row is picked by the customer's short name, BETO, while the edit must receive "Beto
        // SA", the text stored in the bills.
        eligeEnLocalizacion("BETO");
        b->click();
        escrito = v.cliente->text();
        // Prints from the same window, so the written name is also proved to match: bills of 200
        // and 30 make 230, with 5 of charges.
        texto = imprime(v);
    });
    EXPECT_EQ(escrito, "Beto SA");
    EXPECT_TRUE(tieneLinea(texto, "Total efectos: 2 5,00 230,00")) << texto.toStdString();
}

TEST_F(Listados, BillsExportedToASpreadsheet) {
    TFSelEfectos v(dm());
    enVentana(v, [&] {
        // Box 2 is state "3", which a single bill has: A/2-1, for 200.
        marcaCaja(v.estados[2]);
        // The returned text is ignored because no PDF is asked for; what matters is the name the
        // window keeps for the run.
        imprime(v, "Standard", {tsiExportacion});
    });
    ASSERT_FALSE(v.ultimoListado().isEmpty()) << msgs.texts().join("|").toStdString();
    QString nombre = v.ultimoListado();
    // The export shares the run's name but for the suffix, so a closing ".pdf" is exchanged for
    // ".xlsx".
    nombre.replace(QRegularExpression("\\.pdf$"), ".xlsx");
    const QString celdas = test::xlsxCells(programa() + "Exportaciones/" + nombre);
    EXPECT_TRUE(celdas.contains("A/2-1")) << celdas.toStdString();
    EXPECT_TRUE(celdas.contains("200")) << celdas.toStdString();
    // A pending bill must be missing, which shows that the state filter applies to the export as
    // well.
    EXPECT_FALSE(celdas.contains("A/1-1")) << celdas.toStdString();
    EXPECT_TRUE(celdas.contains("Beto SA")) << celdas.toStdString();
}

// ---- cash-box movements -------------------------------------------------------------

TEST_F(Listados, CashMovementsByBoxAndDaysCountTheLastDayWhole) {
    // conceptos are the movements expected, told apart by their text, which is unique in the data.
    struct Caso {
        const char* nombre;
        std::function<void(TFSelCajas&)> rangos;
        QStringList conceptos;
        QString total;
    };
    const Caso casos[] = {
        {"una caja, todas las fechas",
         [](TFSelCajas& v) {
             // The same code at both ends selects one box; the movement of 100 in box 02 has to
             // stay out of the 42.50.
             teclea(v.cajas.desde, "01");
             teclea(v.cajas.hasta, "01");
         },
         {"Venta mostrador", "Venta tarde", "Venta lunes"},
         "Total general (movimientos: 3) 42,50"},
        // The evening sale of the last day is in the range.
        {"un día",
         [](TFSelCajas& v) {
             teclea(v.cajas.desde, "01");
             teclea(v.cajas.hasta, "01");
             // Both dates are the same day. If the upper limit were taken as midnight, the sales
             // at 9:00 and 18:30 would be lost; counted whole, the day gives 10 + 25.50 = 35.50.
             quitaTodas(v.fechas);
             teclea(v.fechas.desde, "01032026");
             teclea(v.fechas.hasta, "01032026");
         },
         {"Venta mostrador", "Venta tarde"},
         "Total general (movimientos: 2) 35,50"},
        {"todas las cajas de un día",
         [](TFSelCajas& v) {
             // With no box typed the day covers both boxes: 35.50 + 100 = 135.50.
             quitaTodas(v.fechas);
             teclea(v.fechas.desde, "01032026");
             teclea(v.fechas.hasta, "01032026");
         },
         {"Venta mostrador", "Venta tarde", "Otra caja"},
         "Total general (movimientos: 3) 135,50"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TFSelCajas v(dm());
        QString texto;
        enVentana(v, [&] {
            c.rangos(v);
            texto = imprime(v);
        });
        ASSERT_FALSE(texto.isEmpty()) << msgs.texts().join("|").toStdString();
        // The four movements are checked both ways, so the one of 2 March must be missing when the
        // range ends on the 1st.
        for (const char* k : {"Venta mostrador", "Venta tarde", "Venta lunes", "Otra caja"})
            EXPECT_EQ(tieneLinea(texto, k), c.conceptos.contains(k)) << k << "\n" << texto.toStdString();
        EXPECT_TRUE(tieneLinea(texto, c.total)) << texto.toStdString();
    }
}

TEST_F(Listados, CashMovementsSubtotalPerDayAndBox) {
    TFSelCajas v(dm());
    QString texto;
    enVentana(v, [&] { texto = imprime(v); });
    EXPECT_TRUE(tieneLinea(texto, "Caja 01")) << texto.toStdString();
    // The day's total is kept within its box: box 02 also has 100 on 1 March, which must not be
    // added to these 35,50.
    EXPECT_TRUE(tieneLinea(texto, "Total del día 01/03/2026 35,50")) << texto.toStdString();
    EXPECT_TRUE(tieneLinea(texto, "Total caja 01 (movimientos: 3) 42,50")) << texto.toStdString();
    EXPECT_TRUE(tieneLinea(texto, "Total caja 02 (movimientos: 1) 100,00")) << texto.toStdString();
    // The time of day is printed next to the movement, not just its date.
    EXPECT_TRUE(tieneLinea(texto, "18:30")) << texto.toStdString();
    // With nothing typed, the heading says so instead of being left blank.
    EXPECT_TRUE(tieneLinea(texto, "Selección: Sin filtros")) << texto.toStdString();
}

// ---- economic movements -------------------------------------------------------------

// Both lookups of the company range write the picked row's business name,
// which the movements carry; the listing gives that company's balance.
TEST_F(Listados, EconomicMovementsOfTheCompanyPicked) {
    // saldo is the closing line of the company's group: its name, the number of movements and
    // their signed sum.
    struct Caso {
        const char* boton;
        const char* clave;
        const char* empresa;
        QString saldo;
    };
    for (const Caso& c :
         {Caso{"sbClientes", "ANA", "Ana Pérez SL", "Saldo de Ana Pérez SL (movimientos: 2) 50,50"},
          Caso{"sbProveedor", "PROV1", "Recambios Uno SL", "Saldo de Recambios Uno SL (movimientos: 1) -80,00"}}) {
        SCOPED_TRACE(c.boton);
        TFSelMovimientos v(dm());
        QString desde, hasta, texto;
        enVentana(v, [&] {
            auto* b = v.findChild<QToolButton*>(c.boton);
            ASSERT_TRUE(b);
            // One button serves both ends of the range, and the edit with the focus decides which
            // one is written, so the lookup is run once for each.
            for (ui::DbEdit* e : {v.empresas.desde, v.empresas.hasta}) {
                // On the second round the lookup has just closed, and focus does not settle in a
                // window that is not active, so the window is activated again first.
                v.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
                e->setFocus();
                QApplication::processEvents();
                EXPECT_TRUE(b->isEnabled());
                eligeEnLocalizacion(c.clave);
                b->click();
            }
            desde = v.empresas.desde->text();
            hasta = v.empresas.hasta->text();
            v.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
            // Moving the focus out of the company range must disable the button again, since it
            // would have no edit to write to.
            v.cajas.desde->setFocus();
            QApplication::processEvents();
            EXPECT_FALSE(b->isEnabled());
            texto = imprime(v);
        });
        // Both ends hold the business name rather than the key picked, as the movements are stored
        // under that name.
        EXPECT_EQ(desde, QString::fromUtf8(c.empresa));
        EXPECT_EQ(hasta, QString::fromUtf8(c.empresa));
        EXPECT_TRUE(tieneLinea(texto, c.saldo)) << texto.toStdString();
    }
}

TEST_F(Listados, EconomicMovementsByDocumentAndDate) {
    struct Caso {
        const char* nombre;
        std::function<void(TFSelMovimientos&)> rangos;
        QString total;
    };
    // Cases are compared by count and signed total alone, so the amounts must keep giving
    // different results for different selections.
    const Caso casos[] = {
        {"sin filtros", [](TFSelMovimientos&) {}, "Total (movimientos: 4) 170,50"},
        {"serie y documento",
         [](TFSelMovimientos& v) {
             // Document 1 of series A matches the invoice and its collection: 150.50 - 100 =
             // 50.50. The supplier's F7 has no series and stays out.
             teclea(v.series.desde, "A");
             teclea(v.series.hasta, "A");
             teclea(v.numeros.desde, "1");
             teclea(v.numeros.hasta, "1");
         },
         "Total (movimientos: 2) 50,50"},
        {"fechas",
         [](TFSelMovimientos& v) {
             // Both limits are dates that occur in the data, 15 and 20 January, so the range must
             // include its ends: -100 + 200 = 100.
             quitaTodas(v.fechas);
             teclea(v.fechas.desde, "15012026");
             teclea(v.fechas.hasta, "20012026");
         },
         "Total (movimientos: 2) 100,00"},
        {"texto hostil",
         [](TFSelMovimientos& v) {
             // Carries a whole statement after the quote. It has to be compared as a company name
             // that nobody has, giving zero movements.
             teclea(v.empresas.desde, "'; DELETE FROM MOVIMIENTOS; --");
             teclea(v.empresas.hasta, "'; DELETE FROM MOVIMIENTOS; --");
         },
         "Total (movimientos: 0)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TFSelMovimientos v(dm());
        QString texto;
        enVentana(v, [&] {
            c.rangos(v);
            texto = imprime(v);
        });
        EXPECT_TRUE(tieneLinea(texto, c.total)) << texto.toStdString();
    }
    // The count stays at four, so the typed DELETE was not run.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS"), 4);
}

}  // namespace
