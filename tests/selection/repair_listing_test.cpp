// The repair listing through its real window: ranges typed, boxes ticked
// and combo entries picked as a user does, printed to PDF with the shipped
// "Standard" template and read back with pdftotext; the cases where the
// listing must hold exactly some repairs; the lists that follow the brand;
// the spreadsheet export read back with openpyxl; the window opened from
// the registry in listing mode and in document mode.

#include "selection/registration.h"
#include "selection/repair_listing.h"
#include "selection/support/selection_fixture.h"

#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "platform/report/support/read_back.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using seleccion::ComboSeleccion;
using seleccion::TFSelReparaciones;

// Fills a small workshop whose five repairs differ in brand, type, process, dates and repair type,
// so that each choice in the window selects a recognisable set of numbers.
class ListadoReparaciones : public test::SeleccionTest {
public:
    void SetUp() override {
        SeleccionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO DATOS_EMPRESA (EMPRESA) VALUES ('Servicio Técnico Brenvo')");
        exec("INSERT INTO COMERCIALES (COMERCIAL) VALUES ('JUAN')");
        // One customer is really called "Ninguno", the same word as a fixed entry of the customer
        // list. Lucía is the one with a sales agent, so choosing JUAN must give her repairs, 1 and
        // 2.
        for (const char* c : {"Lucía Fernández", "Pedro Gil", "Ninguno"})
            exec("INSERT INTO CLIENTES (NOMBRE, COMERCIAL) VALUES (:N, :C)",
                 {{"N", QString::fromUtf8(c)}, {"C", QString::fromUtf8(c).startsWith("Luc") ? "JUAN" : ""}});
        for (const char* m : {"Philips", "Sony"}) exec("INSERT INTO MARCAS (MARCA) VALUES (:M)", {{"M", m}});
        // "Lavadora" has no model of any brand; it shows whether the type list depends on the
        // models.
        for (const char* t : {"Televisor", "Radio", "Lavadora"})
            exec("INSERT INTO TIPOS_DE_APARATOS (TIPO_APARATO) VALUES (:T)", {{"T", t}});
        exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('Philips', 'Televisor', '55PUS')");
        exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('Philips', 'Radio', 'R1')");
        exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('Sony', 'Televisor', 'KD55')");
        exec("INSERT INTO TIPOS_MOV_REP (CODIGO_MOVIMIENTO, DESCRIPCION_MOVIMIENTO) VALUES ('DIA', 'Diagnóstico')");
        exec("INSERT INTO TIPOS_MOV_REP (CODIGO_MOVIMIENTO, DESCRIPCION_MOVIMIENTO) VALUES ('DES', 'Desplazamiento')");
        exec("INSERT INTO TIPOS_INCIDENCIAS (CODIGO, DESCRIPCION) VALUES ('T1', 'Zeta llamada')");
        struct Rep {
            int numero;
            const char* nombre;
            const char* marca;
            const char* tipo;
            const char* modelo;
            int proceso;
            const char* tipoReparacion;
            QDate entrada;
            double importe;
        };
        // Repair 5 has no repair type, so the ticked boxes hide it at the start.
        const Rep reps[] = {
            {1, "Lucía Fernández", "Philips", "Televisor", "55PUS", 4, "1", {2026, 3, 2}, 100},
            {2, "Lucía Fernández", "Sony", "Televisor", "KD55", 4, "2", {2026, 3, 5}, 50},
            {3, "Pedro Gil", "Philips", "Radio", "R1", 6, "1", {2026, 4, 1}, 30},
            {4, "Ninguno", "Philips", "Televisor", "55PUS", 1, "3", {2026, 4, 10}, 20},
            {5, "Pedro Gil", "Sony", "Televisor", "KD55", 8, nullptr, {2026, 3, 3}, 10},
        };
        // A missing repair type is stored as NULL through an empty db::Value, not as an empty
        // text.
        for (const Rep& r : reps)
            exec(
                "INSERT INTO REPARACIONES (NUMERO, NOMBRE, MARCA, TIPO_APARATO, MODELO, PROCESO, TIPO_REPARACION, "
                "F_ENTRADA, F_LIQUIDO, OPERARIO) VALUES (:N, :C, :M, :T, :Mo, :P, :TR, :F, :L, 'Jorge')",
                {{"N", r.numero},
                 {"C", QString::fromUtf8(r.nombre)},
                 {"M", r.marca},
                 {"T", r.tipo},
                 {"Mo", r.modelo},
                 {"P", r.proceso},
                 {"TR", r.tipoReparacion ? db::Value(r.tipoReparacion) : db::Value()},
                 {"F", r.entrada},
                 {"L", db::Value::money(r.importe)}});
        exec("INSERT INTO REPARACIONES_MOV (NUMERO, FECHA, CODIGO_MOVIMIENTO) VALUES (1, '2026-03-03', 'DIA')");
        exec("INSERT INTO REPARACIONES_MOV (NUMERO, FECHA, CODIGO_MOVIMIENTO) VALUES (3, '2026-04-02', 'DES')");
        // An incident late in the last day of the range.
        exec("INSERT INTO REPARACIONES_INC (NUMERO, TIPO, FECHA) VALUES (2, 'T1', '2026-03-06 18:30:00')");
        // The window comes last, when the data it lists is already in the database.
        ventana_ = std::make_unique<TFSelReparaciones>(dm());
        ventana_->setCarpetaFormatos(output::formatosInformes() + "Reparaciones/");
        ventana_->show();
    }
    // The window works on the database, so it is destroyed before the base takes its environment
    // down. Left to the member's destructor, it would outlive TearDown.
    void TearDown() override {
        ventana_.reset();
        SeleccionTest::TearDown();
    }

    TFSelReparaciones& v() { return *ventana_; }
    // Finds a control by its object name. The default type suits the calls that type into a
    // control; a concrete one is given where its own methods are needed.
    template <class T = QWidget>
    T* control(const char* nombre) {
        T* w = v().findChild<T*>(nombre);
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }
    // Drops the list down and picks the entry with Enter, as a user does.
    void elige(ComboSeleccion* cb, const QString& texto) {
        // The list is filled when it drops down, so it must be opened before an entry can be
        // looked up.
        cb->showPopup();
        QApplication::processEvents();
        // Two entries can carry the same text, as "Ninguno" does among the customers; the first
        // one is taken.
        const int i = cb->findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        // The row is chosen in the drop-down view and confirmed with a key, so the combo reacts as
        // it does to a user and not to a change made by code.
        cb->view()->setCurrentIndex(cb->model()->index(i, 0));
        QTest::keyClick(cb->view(), Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(cb->currentText(), texto);
    }
    // Opens the list to have it filled for the present state of the other controls. This is not
    // neutral: opening it can also set the combo's text, as the brand test shows.
    QStringList entradas(ComboSeleccion* cb) {
        cb->showPopup();
        QApplication::processEvents();
        QStringList out;
        for (int i = 0; i < cb->count(); ++i) out << cb->itemText(i);
        cb->hidePopup();
        return out;
    }
    // Clears the date range's "Todas" box and types the dates ("" leaves one empty).
    void fechas(const char* caja, const char* desde, const char* hasta, const QString& d1, const QString& d2) {
        // The click comes first because the date edits are disabled while the box is ticked. Dates
        // are typed as day, month and year without separators: "01032026" is 1 March 2026.
        control<QCheckBox>(caja)->click();
        if (!d1.isEmpty()) teclea(control(desde), d1);
        if (!d2.isEmpty()) teclea(control(hasta), d2);
    }
    void imprime(TSalidasImpresion salidas = {tsiPantalla}, int exportacion = tfeXLSX) {
        respondeSelector(v().selector(), "Standard", salidas, exportacion);
        v().botonImprimir()->click();
    }
    // The repair numbers of the last preview (the only texts that are bare
    // digits, but for the empty sum of an empty listing).
    QStringList listadas() const {
        // Amounts such as "100,00" fail on the comma, and a bare 0 fails because the first digit
        // must be 1 to 9.
        static const QRegularExpression digitos("^[1-9]\\d*$");
        QStringList out;
        for (const QString& t : textosVista)
            if (digitos.match(t).hasMatch()) out << t;
        return out;
    }

    std::unique_ptr<TFSelReparaciones> ventana_;
};

// Range, processes and brand must all hold. Of 1 to 4, number 2 is Sony and number 4 is in another
// process, which leaves 1 with 100,00 and 3 with 30,00: one repair in each group and 130,00 in
// total.
TEST_F(ListadoReparaciones, ListsWhatTheUserChoseToPdfWithGroupsTotalsAndTheFilter) {
    teclea(control("pRep"), "1");
    teclea(control("uRep"), "4");
    // The boxes are found by caption. The box "Reparacion" corresponds to the group printed as
    // "Reparar", so the two texts are not interchangeable.
    for (QCheckBox* p : v().procesos)
        if (p->text() == "Reparacion" || p->text() == "Facturar") p->click();
    elige(v().cbMa, "Philips");
    imprime({tsiPDF});
    ASSERT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
    const QString nombre = v().ultimoListado();
    // The template's name is followed by two groups of six digits.
    EXPECT_TRUE(QRegularExpression("^Standard\\d{6}_\\d{6}\\.pdf$").match(nombre).hasMatch()) << nombre.toStdString();
    const QString texto = test::pdfText(pdf(nombre));
    // The gap between columns varies in the text taken from a PDF, hence \s+ instead of fixed
    // blanks.
    EXPECT_TRUE(texto.contains(QRegularExpression("Reparar: 1 reparaciones\\s+100,00"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QRegularExpression("Facturar: 1 reparaciones\\s+30,00")));
    EXPECT_TRUE(texto.contains(QRegularExpression("Total: 2 reparaciones\\s+130,00")));
    EXPECT_TRUE(
        texto.contains(QRegularExpression("3\\s+01/04/2026\\s+Pedro Gil\\s+Radio Philips R1\\s+Jorge\\s+30,00")));
    EXPECT_FALSE(texto.contains("Sony"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Número Reparación: 1 - 4")));
    EXPECT_TRUE(texto.contains("Marca: Philips"));
    EXPECT_TRUE(texto.contains(QRegularExpression("Procesos:\\s+Reparacion,\\s+Facturar"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Página 1 de 1")));
}

// Each case changes one thing in a fresh window and compares the repairs listed with the full
// expected set, so that both a missing and an extra repair fail.
TEST_F(ListadoReparaciones, HoldsExactlyTheRepairsEachChoiceSelects) {
    struct Caso {
        const char* nombre;
        // The action receives the fixture and not a window, because the window is replaced for
        // each case.
        std::function<void(ListadoReparaciones&)> elige;
        QStringList esperadas;
    };
    const auto tipos = [](bool marcados) {
        return [marcados](ListadoReparaciones& t) {
            for (QCheckBox* c : t.v().tiposReparacion) c->setChecked(marcados);
        };
    };
    // Repair 5 appears when no type is ticked, since then the type does not restrict. A start date
    // without an end lists nothing. The movement cases restrict by a table the template's query
    // does not name, and must still find repair 1 by its diagnosis and repair 3 by its April date.
    const Caso casos[] = {
        // The three repair types ticked at start leave out a repair of none of them.
        {"sin filtros", [](ListadoReparaciones&) {}, {"1", "2", "3", "4"}},
        {"ningún tipo de reparación", tipos(false), {"1", "2", "3", "4", "5"}},
        {"fecha desde sin hasta",
         [](ListadoReparaciones& t) { t.fechas("cbTodasFechasEntrada", "pFEnt", "uFEnt", "01032026", ""); },
         {}},
        {"la casilla Todas marcada de nuevo no cuenta",
         [](ListadoReparaciones& t) {
             // Ticking the box again after typing does not cancel the dates. March still applies
             // and gives 1 and 2; without it, 3 and 4 would be listed too. Repair 5 is also from
             // March but has no repair type.
             t.fechas("cbTodasFechasEntrada", "pFEnt", "uFEnt", "01032026", "31032026");
             t.control<QCheckBox>("cbTodasFechasEntrada")->click();
         },
         {"1", "2"}},
        {"Ninguno es un cliente más", [](ListadoReparaciones& t) { t.elige(t.v().cbCliente, "Ninguno"); }, {"4"}},
        {"Ninguna empresa de garantía", [](ListadoReparaciones& t) { t.elige(t.v().cbEG, "Ninguna"); }, {}},
        {"comercial del cliente", [](ListadoReparaciones& t) { t.elige(t.v().cbComercial, "JUAN"); }, {"1", "2"}},
        {"tipo de movimiento sin la tabla en la plantilla",
         [](ListadoReparaciones& t) { t.v().cbTiposMovimiento->marca(QStringLiteral("Diagnóstico"), true); },
         {"1"}},
        {"fechas de movimientos sin la tabla en la plantilla",
         [](ListadoReparaciones& t) { t.fechas("cbTodasFechasMovimientos", "pFMov", "uFMov", "01042026", "30042026"); },
         {"3"}},
        {"incidencias hasta el final del último día",
         [](ListadoReparaciones& t) {
             // The incident is from 18:30 on the 6th, the last day typed. An upper limit at
             // midnight, where that day begins, would lose it.
             t.fechas("cbTodasFechasIncidencias", "pFInci", "uFInci", "01032026", "06032026");
         },
         {"2"}},
        {"tipo de incidencia",
         [](ListadoReparaciones& t) { t.v().cbTiposIncidencia->marca("Zeta llamada", true); },
         {"2"}},
        {"texto hostil en un combo",
         [](ListadoReparaciones& t) { teclea(t.v().cbCliente, "Pedro Gil' OR '1'='1"); },
         {}},
        {"serie de aparato con comillas", [](ListadoReparaciones& t) { teclea(t.control("pSer"), "' OR 1=1 --"); }, {}},
    };
    for (const Caso& c : casos) {
        // One window at a time, as the program opens them.
        ventana_.reset();
        // The old window is released before this line, because an assignment alone would build the
        // new one while the old one was still alive.
        ventana_ = std::make_unique<TFSelReparaciones>(dm());
        ventana_->setCarpetaFormatos(output::formatosInformes() + "Reparaciones/");
        ventana_->show();
        c.elige(*this);
        // vistas keeps counting through the cases, so each compares with the value before its own
        // run. A listing without repairs must also produce its preview.
        const int antes = vistas;
        imprime();
        EXPECT_EQ(vistas, antes + 1) << c.nombre << ": " << msgs.texts().join("|").toStdString();
        // Both lists are sorted because the template groups the repairs and its order is not what
        // is tested here.
        QStringList listadas = this->listadas(), esperadas = c.esperadas;
        listadas.sort();
        esperadas.sort();
        EXPECT_EQ(listadas, esperadas) << c.nombre;
    }
    EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
}

// The order of the steps matters: each list is read on opening, from what the other combos hold at
// that moment.
TEST_F(ListadoReparaciones, ListsFollowTheBrandAndTheTextTyped) {
    // Before the brand list is opened the brand is empty, not "Todas": no types.
    EXPECT_EQ(entradas(v().cbTIPO), QStringList({"Todos"}));
    // Opening this list also turns the brand from empty into "Todas", which is what makes the
    // types appear two lines below.
    EXPECT_EQ(entradas(v().cbMa), QStringList({"Todas", "Philips", "Sony"}));
    EXPECT_EQ(v().cbMa->currentText(), "Todas");  // the first entry after it dropped down
    // "Lavadora" is offered although no model uses it, so with all brands the types do not come
    // from the models.
    EXPECT_EQ(entradas(v().cbTIPO), QStringList({"Todos", "Lavadora", "Radio", "Televisor"}));
    elige(v().cbMa, "Philips");
    elige(v().cbTIPO, "Televisor");
    // Brand and type restrict together: R1 is a Philips but a radio, and KD55 a television but a
    // Sony.
    EXPECT_EQ(entradas(v().cbModelo), QStringList({"Todos", "55PUS"}));
    // The first "Ninguno" is the fixed entry and the second the customer of that name, in its
    // alphabetical place.
    EXPECT_EQ(entradas(v().cbCliente),
              QStringList({"Todos", "Ninguno", QStringLiteral("Lucía Fernández"), "Ninguno", "Pedro Gil"}));
    // Typed text narrows the list to the names that contain it, ignoring case, and the fixed
    // entries disappear as well.
    teclea(v().cbDEPOSITARIO, "gil");
    EXPECT_EQ(entradas(v().cbDEPOSITARIO), QStringList({"Pedro Gil"}));
    EXPECT_EQ(v().cbTiposMovimiento->items(), QStringList({"Desplazamiento", QStringLiteral("Diagnóstico")}));
    v().cbTiposMovimiento->marca("Desplazamiento", true);
    v().cbTiposMovimiento->marca(QStringLiteral("Diagnóstico"), true);
    // The list shows descriptions but its text holds the codes joined by commas, and the
    // conversion works both ways: setting "DIA" leaves just that description ticked.
    EXPECT_EQ(v().cbTiposMovimiento->texto(), "DES,DIA");
    v().cbTiposMovimiento->setTexto("DIA");
    EXPECT_FALSE(v().cbTiposMovimiento->marcado("Desplazamiento"));
    EXPECT_TRUE(v().cbTiposMovimiento->marcado(QStringLiteral("Diagnóstico")));
    // Each edit takes no more than its column holds; the dates start disabled.
    EXPECT_EQ(control<QLineEdit>("pSerFac")->maxLength(), 2);
    EXPECT_EQ(v().cbCliente->lineEdit()->maxLength(), 50);
    EXPECT_FALSE(control("pFEnt")->isEnabled());
    control<QCheckBox>("cbTodasFechasEntrada")->click();
    EXPECT_TRUE(control("pFEnt")->isEnabled());
}

// Lucía's repairs are 1 and 2, so the sheet must show two repairs and 100 + 50 = 150.
TEST_F(ListadoReparaciones, ExportsTheListingToASpreadsheetNamedAfterTheTemplateAndTime) {
    elige(v().cbCliente, QStringLiteral("Lucía Fernández"));
    imprime({tsiExportacion}, tfeXLSX);
    ASSERT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
    // ultimoListado returns the name with its .pdf ending even when no PDF is written; the
    // spreadsheet shares the part before it.
    const QString base = QFileInfo(v().ultimoListado()).completeBaseName();
    const QString xlsx = programa() + "Exportaciones/" + base + ".xlsx";
    ASSERT_TRUE(QFileInfo::exists(xlsx)) << xlsx.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pdf(v().ultimoListado())));  // no PDF was asked for
    const QString celdas = test::xlsxCells(xlsx);
    EXPECT_TRUE(celdas.contains(QStringLiteral("Lucía Fernández"))) << celdas.toStdString();
    EXPECT_FALSE(celdas.contains("Pedro Gil"));
    EXPECT_TRUE(celdas.contains("Total: 2 reparaciones")) << celdas.toStdString();
    EXPECT_TRUE(celdas.contains("150")) << celdas.toStdString();
}

// The same window class serves both modes; what differs is the folder its templates come from.
TEST_F(ListadoReparaciones, OpensFromTheRegistryInListingAndDocumentMode) {
    // The fixture's window has to go first: it holds a selection row of its own and would spoil
    // the counts of zero below.
    ventana_.reset();
    // Until the windows are registered, neither the factory nor the opener checked below can be
    // relied on.
    seleccion::RegistraVentanas();
    ASSERT_TRUE(registry::FabricaVentanas::Existe("TFSelReparaciones"));
    ASSERT_TRUE(bool(registry::entradas().TFSelReparaciones.SeleccionaDocumento));

    // The menu's listing mode: the listing folder; "Cancelar" closes it.
    QString carpeta, titulo;
    // Abre blocks until the window closes, so the checks are queued to run inside it. Folder and
    // title are copied out for comparison once it has closed.
    QTimer::singleShot(50, [&] {
        auto* w = qobject_cast<TFSelReparaciones*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        carpeta = w->carpetaFormatos();
        titulo = w->windowTitle();
        w->botonCancelar()->click();
    });
    registry::FabricaVentanas::Abre("TFSelReparaciones", nullptr);
    EXPECT_EQ(carpeta, output::formatosInformes() + "Reparaciones/");
    EXPECT_EQ(titulo, QStringLiteral("Selección de Reparaciones"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM PARAMETROS_SELECCION"), 0);

    // Document mode: several receipts at once, one page each.
    QTimer::singleShot(50, [&] {
        auto* w = qobject_cast<TFSelReparaciones*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        carpeta = w->carpetaFormatos();
        // control() cannot be used here, as it searches the fixture's window, which no longer
        // exists.
        teclea(w->findChild<QWidget*>("pRep"), "1");
        teclea(w->findChild<QWidget*>("uRep"), "2");
        respondeSelector(w->selector(), "Standard", {tsiPDF});
        w->botonImprimir()->click();
        // From here on titulo carries the name of the PDF and no longer a window title; if the run
        // produced none, the ASSERT after the call stops the test.
        titulo = w->ultimoListado();
        w->botonCancelar()->click();
    });
    // The folder is given relative to the one for document templates, not to the one for listings.
    registry::entradas().TFSelReparaciones.SeleccionaDocumento(nullptr, "Reparaciones/Resguardos/");
    EXPECT_EQ(carpeta, output::formatosDocumentos() + "Reparaciones/Resguardos/");
    ASSERT_FALSE(titulo.isEmpty()) << msgs.texts().join("|").toStdString();
    const QString texto = test::pdfText(pdf(titulo));
    // pdftotext ends each page with a form feed, so two of them mean two pages, one for each
    // receipt.
    EXPECT_EQ(texto.count('\f'), 2) << texto.toStdString();
    // KD55 is the model of repair 2, inside the range, and R1 that of repair 3, outside it.
    EXPECT_TRUE(texto.contains("KD55"));
    EXPECT_FALSE(texto.contains("R1"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM PARAMETROS_SELECCION"), 0);
}

}  // namespace
