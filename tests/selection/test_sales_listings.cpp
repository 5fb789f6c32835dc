// The sales listings through their windows as a user meets them: ranges
// typed, the template chosen, the PDF (or the spreadsheet) read back with an
// independent reader; the invoices a run closes; the annual summary started
// from the invoice listing; the entry points and the folders they open.

#include "selection/sales_listings.h"
#include "selection/support/selection_fixture.h"

#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "platform/report/support/read_back.h"
#include "platform/ui/bound_editors.h"
#include "selection/registration.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using seleccion::VentanaSeleccion;

// Drives the sales selection windows against a test database and compares what they print with
// literal rows. The fixture inserts customers, and its helpers type into controls found by object
// name, answer the template chooser and return the PDF's text, which is then cut down to the lines
// a pattern matches. Invoice tests add their own rows and read the CERRADA flags back after each
// run, since printing may change them. Tests of modal entry points queue their steps on a timer
// first, because the opening call blocks until the window is closed.
class ListadosVentas : public test::SeleccionTest {
protected:
    // The base SetUp may skip or fail, and its return leaves only that function. The test for both
    // here keeps the inserts from running on a database that was never made ready.
    void SetUp() override {
        SeleccionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO COMERCIALES (COMERCIAL, NOMBRE) VALUES ('JUAN', 'Juan Pérez')");
        // ANA has JUAN as sales representative and BERTA has none, so a range on JUAN can tell the
        // two customers apart.
        exec("INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, COMERCIAL) VALUES ('ANA', 'Ana SL', 'JUAN')");
        exec("INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL) VALUES ('BERTA', 'Berta SA')");
    }

    // "Imprimir" with the chooser answered; the text of the PDF when one was asked for.
    QString imprime(VentanaSeleccion& v, const QString& formato, TSalidasImpresion salidas = {tsiPDF},
                    int exportacion = tfeXLSX) {
        // The answer is arranged before the click, because the click itself brings up the chooser
        // and does not return until the run is over.
        respondeSelector(v.selector(), formato, salidas, exportacion);
        v.botonImprimir()->click();
        // An empty result means either that no PDF was asked for or that the run left no listing.
        // Tests that go on to compare rows of a PDF can assert on this first, so that a run that
        // never printed is told from one with wrong rows.
        if (!salidas.contiene(tsiPDF) || v.ultimoListado().isEmpty()) return {};
        return test::pdfText(pdf(v.ultimoListado()));
    }
    static QWidget* control(QWidget& v, const char* nombre) {
        QWidget* w = v.findChild<QWidget*>(nombre);
        // A function that returns a value cannot use ASSERT, so a missing control records a
        // failure and still returns null. Callers have to test the pointer before using it.
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }
    void escribe(QWidget& v, const char* nombre, const QString& texto) {
        if (QWidget* w = control(v, nombre)) teclea(w, texto);
    }
    // Clears the "Todas" box of a date range and types both dates.
    void fechas(QWidget& v, const char* caja, const char* desde, const char* hasta, const QDate& d1, const QDate& d2) {
        auto* c = qobject_cast<QCheckBox*>(control(v, caja));
        ASSERT_NE(c, nullptr);
        // A click toggles the box, so this relies on it still being checked. A second call for the
        // same box in the same window would check it again.
        c->click();
        // Dates go in as eight digits without separators: 10 March 2026 is typed as 10032026.
        escribe(v, desde, d1.toString("ddMMyyyy"));
        escribe(v, hasta, d2.toString("ddMMyyyy"));
    }
    static void elige(QWidget& v, const char* grupo, const QString& opcion) {
        QWidget* g = control(v, grupo);
        ASSERT_NE(g, nullptr);
        // The option is found by its exact visible text within the group, so a renamed caption
        // ends in the failure below instead of silently leaving the previous choice.
        for (QRadioButton* b : g->findChildren<QRadioButton*>())
            if (b->text() == opcion) return b->click();
        ADD_FAILURE() << grupo << " sin " << opcion.toStdString();
    }
    // The lines of a PDF's text that match `patron`, blanks squeezed, one per line.
    static std::string lineas(const QString& pdf, const QString& patron) {
        const QRegularExpression re(patron);
        QStringList out;
        for (QString l : pdf.split('\n')) {
            // Blanks are squeezed before matching, so patterns and expected rows can use single
            // spaces however wide the column gaps are. A row read as "2    05/03/2026" becomes "2
            // 05/03/2026" and then matches "^\d+ \d\d/".
            l = l.simplified();
            if (!l.isEmpty() && re.match(l).hasMatch()) out << l;
        }
        return out.join('\n').toStdString();
    }
    // Joins expected rows the same way as the found ones, so one comparison checks their number,
    // order and text, and a failure shows both blocks whole.
    static std::string lineas(const QStringList& esperadas) { return esperadas.join('\n').toStdString(); }
    QStringList cerradas() {
        QStringList out;
        // The fixed order makes the list comparable as it stands, with A/2 before B/1. Rows whose
        // CERRADA is NULL fail the condition just as false ones do.
        db::Query q(conn(), "SELECT SERIE_FACTURA, FACTURA FROM CABECERAS_FACTURAS WHERE CERRADA ORDER BY 1, 2");
        q.execute();
        while (q.next()) out << q.value(0).asString() + "/" + q.value(1).asString();
        return out;
    }
};

// ---- delivery notes ------------------------------------------------------------

TEST_F(ListadosVentas, DeliveryNotesByRangeGroupedByCustomerWithTotals) {
    struct Nota {
        int numero;
        const char* nombre;
        int dia;
        bool facturada;
        const char* agencia;
        const char* almacen;
        double base, iva;
    };
    // The first run, numbers 1 to 3 not invoiced, must leave notes 2 and 3: note 1 is invoiced and
    // note 4 is out of range. Invoiced notes get series A and their own number as invoice number,
    // which is why note 4 later shows A/4.
    for (const Nota& n :
         {Nota{1, "ANA", 1, true, "SEUR", "01", 100, 21}, Nota{2, "ANA", 5, false, "MRW", "01", 200, 42},
          Nota{3, "BERTA", 9, false, "SEUR", "02", 50, 10.5}, Nota{4, "BERTA", 12, true, "SEUR", "01", 10, 2.1}})
        exec(
            "INSERT INTO CABECERAS_ALBARANES (ALBARAN, FECHA, NOMBRE, FACTURADA, SERIE_FACTURA, FACTURA, AGENCIA, "
            "ALMACEN, BASE_IMPONIBLE, CUOTA_IVA, LIQUIDO) VALUES (:N, :F, :C, :FA, IIF(:FA, 'A', NULL), "
            "IIF(:FA, :N, NULL), :AG, :AL, :B, :I, :B + :I)",
            {{"N", n.numero},
             {"F", QDate(2026, 3, n.dia)},
             {"C", n.nombre},
             {"FA", n.facturada},
             {"AG", n.agencia},
             {"AL", n.almacen},
             {"B", db::Value::money(n.base)},
             {"I", db::Value::money(n.iva)}});
    seleccion::TFSelAlbaranes v(dm());
    // Several folders hold a template called "Standard", so the folder set here decides which one
    // the run uses.
    v.setCarpetaFormatos(programa() + "Formatos Impresión/Informes/Albaranes de Venta/");
    escribe(v, "pNum", "1");
    escribe(v, "uNum", "3");
    elige(v, "rgFacturado", "No");
    const QString texto = imprime(v, "Standard");
    ASSERT_FALSE(texto.isEmpty()) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(lineas(texto, "^Selección:"), "Selección: Número Albarán: 1 - 3; Facturados: No");
    EXPECT_EQ(lineas(texto, "^\\d+ \\d\\d/"), lineas(QStringList({"2 05/03/2026 No MRW 01 200,00 42,00 242,00",
                                                                  "3 09/03/2026 No SEUR 02 50,00 10,50 60,50"})));
    // Each customer keeps one note after the filter. The general total adds the two groups: 200 +
    // 50 = 250 base, 42 + 10,50 = 52,50 tax, 302,50 in all.
    EXPECT_EQ(lineas(texto, "^Total "), lineas(QStringList({"Total ANA (albaranes: 1) 200,00 42,00 242,00",
                                                            "Total BERTA (albaranes: 1) 50,00 10,50 60,50",
                                                            "Total general (albaranes: 2) 250,00 52,50 302,50"})));
    EXPECT_EQ(lineas(texto, "Página"), lineas(QStringList({"Albaranes de venta Página 1 de 1"})));

    // Invoiced ones of a carrier and a date range, with the invoice they went into.
    escribe(v, "pNum", "");
    // The same window is used again and uNum still holds 3 from the first run, yet note 4 is
    // expected below: the last number left behind must not limit this listing.
    elige(v, "rgFacturado", "Si");
    escribe(v, "pAge", "SEUR");
    escribe(v, "uAge", "SEUR");
    // Notes 1 and 4 are both invoiced and both went by SEUR, so the dates decide: 1 March is
    // outside the range and 12 March is inside.
    fechas(v, "cbTodasFechas", "pFec", "uFec", QDate(2026, 3, 10), QDate(2026, 3, 31));
    EXPECT_EQ(lineas(imprime(v, "Standard"), "^\\d+ \\d\\d/"),
              lineas(QStringList({"4 12/03/2026 A/4 SEUR 01 10,00 2,10 12,10"})));
}

// ---- invoices and their closing ----------------------------------------------

class FacturasVentas : public ListadosVentas {
protected:
    void SetUp() override {
        ListadosVentas::SetUp();
        // Checked again because the parent's early return does not stop this function.
        if (IsSkipped() || HasFatalFailure()) return;
        struct Factura {
            const char* serie;
            int numero;
            const char* nombre;
            QDate fecha;
            double base;
        };
        // All four invoices start open. Tax and total follow from the base: 200 gives 42 and 242.
        // Number 1 exists in both series, so a number alone does not identify an invoice.
        for (const Factura& f :
             {Factura{"A", 1, "ANA", QDate(2026, 1, 10), 100}, Factura{"A", 2, "BERTA", QDate(2026, 2, 10), 200},
              Factura{"A", 3, "ANA", QDate(2026, 3, 10), 300}, Factura{"B", 1, "BERTA", QDate(2026, 2, 15), 1000}})
            exec(
                "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FECHA, NOMBRE, NIF, PAGADA, CERRADA, "
                "BASE_IMPONIBLE, CUOTA_IVA, CUOTA_RE, LIQUIDO) VALUES (:S, :N, :F, :C, 'B1', FALSE, FALSE, :B, "
                ":B * 0.21, 0, :B * 1.21)",
                {{"S", f.serie}, {"N", f.numero}, {"C", f.nombre}, {"F", f.fecha}, {"B", db::Value::money(f.base)}});
        // The due amounts equal the invoice totals. A/2 falls due on 12 March and A/3 on 10 April,
        // while A/1 and B/1 have no due date, so a range over March reaches A/2 alone.
        exec(
            "INSERT INTO FACTURAS_CLIENTES_VENCIMIENTOS (ID, SERIE, NUMERO, NEFECTO, VENCIMIENTO, IMPORTE) "
            "VALUES (1, 'A', 2, 1, '2026-03-12', 242)");
        exec(
            "INSERT INTO FACTURAS_CLIENTES_VENCIMIENTOS (ID, SERIE, NUMERO, NEFECTO, VENCIMIENTO, IMPORTE) "
            "VALUES (2, 'A', 3, 1, '2026-04-10', 363)");
    }
    // Points the window at the listing templates. A test that needs the templates of the invoices
    // themselves sets another folder instead.
    void abre(seleccion::TFSelFacturas& v) {
        v.setCarpetaFormatos(programa() + "Formatos Impresión/Informes/Facturas de Venta/");
    }
};

TEST_F(FacturasVentas, InvoicesBySeriesAndNumberWithTotals) {
    seleccion::TFSelFacturas v(dm());
    abre(v);
    // Both ranges are needed to single out series A, since B/1 also has a number between 1 and 3.
    escribe(v, "pSer", "A");
    escribe(v, "uSer", "A");
    escribe(v, "pNum", "1");
    escribe(v, "uNum", "3");
    const QString texto = imprime(v, "Standard");
    ASSERT_FALSE(texto.isEmpty()) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(lineas(texto, "^[AB]/"), lineas(QStringList({"A/1 10/01/2026 ANA B1 No 100,00 21,00 0,00 121,00",
                                                           "A/2 10/02/2026 BERTA B1 No 200,00 42,00 0,00 242,00",
                                                           "A/3 10/03/2026 ANA B1 No 300,00 63,00 0,00 363,00"})));
    EXPECT_EQ(lineas(texto, "^Total "), lineas(QStringList({"Total serie A (facturas: 3) 600,00 126,00 0,00 726,00",
                                                            "Total general (facturas: 3) 600,00 126,00 0,00 726,00"})));
    EXPECT_EQ(lineas(texto, "^Selección:"), "Selección: Serie Factura: A - A; Número Factura: 1 - 3");
}

// The invoices a run lists are closed once its outputs went out, and only
// those, when the template calls the invoices "C" and the run filters on
// them alone; any other run marks none.
TEST_F(FacturasVentas, ARunClosesTheInvoicesItSelected) {
    // This template and the next differ in the table alias alone, F against C. Both select the
    // same rows, so any difference in what gets closed comes from the alias.
    escribeFormato("Facturas de Venta", "Otro alias",
                   "SELECT F.SERIE_FACTURA, F.FACTURA\nFROM\nCABECERAS_FACTURAS F\nWHERE\nF.SERIE_FACTURA = 'A'",
                   {"SERIE_FACTURA", "FACTURA"});
    escribeFormato("Facturas de Venta", "Serie A",
                   "SELECT C.SERIE_FACTURA, C.FACTURA\nFROM\nCABECERAS_FACTURAS C\nWHERE\nC.SERIE_FACTURA = 'A'",
                   {"SERIE_FACTURA", "FACTURA"});
    // The folder has a default, so a case names one only when it does not use the listing
    // templates. The field cerradas holds the full list of closed invoices expected after the run.
    struct Caso {
        const char* que;
        std::function<void(QWidget&)> rangos;
        QString formato;
        QStringList cerradas;
        const char* carpeta = "Informes/Facturas de Venta/";
    };
    const Caso casos[] = {
        {"date range",
         [this](QWidget& v) {
             // February holds A/2, dated the 10th, and B/1, dated the 15th, so the range crosses
             // both series.
             fechas(v, "cbTodasFechasFactura", "pFec", "uFec", QDate(2026, 2, 1), QDate(2026, 2, 28));
         },
         "Standard",
         {"A/2", "B/1"}},
        // Conditions on another table: the due dates, the customer's sales representative.
        {"due-date range",
         [this](QWidget& v) {
             // The run does find A/2 through its due date of 12 March, so the empty expectation
             // means a listed invoice stays open, not that nothing was listed.
             fechas(v, "cbTodosVencimientos", "pVen", "uVen", QDate(2026, 3, 1), QDate(2026, 3, 31));
         },
         "Standard",
         {}},
        {"due-date and invoice-date ranges",
         [this](QWidget& v) {
             // The invoice dates alone would close A/2 and B/1, as in the first case. Adding one
             // condition on another table is enough to keep both open.
             fechas(v, "cbTodosVencimientos", "pVen", "uVen", QDate(2026, 3, 1), QDate(2026, 3, 31));
             fechas(v, "cbTodasFechasFactura", "pFec", "uFec", QDate(2026, 2, 1), QDate(2026, 2, 28));
         },
         "Standard",
         {}},
        {"the customer's sales representative",
         [this](QWidget& v) {
             // JUAN is the representative of ANA, who has A/1 and A/3. Both match the range and
             // both must stay open.
             escribe(v, "pCom", "JUAN");
             escribe(v, "uCom", "JUAN");
         },
         "Standard",
         {}},
        // A WHERE of the template's own stays in the statement.
        {"a template of its own",
         [this](QWidget& v) {
             // The customer range takes in BERTA and therefore B/1, so only the template's own
             // condition on series A keeps that invoice from being closed.
             escribe(v, "pCli", "ANA");
             escribe(v, "uCli", "BERTA");
         },
         "Serie A",
         {"A/1", "A/2", "A/3"}},
        {"another alias",
         [this](QWidget& v) {
             escribe(v, "pCli", "ANA");
             escribe(v, "uCli", "BERTA");
         },
         "Otro alias",
         {}},
        // The invoices' own template, many at once, with its due dates joined in a query of their own.
        {"documents mode",
         [this](QWidget& v) {
             escribe(v, "pNum", "1");
             escribe(v, "uNum", "2");
             escribe(v, "pSer", "A");
             escribe(v, "uSer", "A");
         },
         "Standard",
         {"A/1", "A/2"},
         "Documentos/Ventas/Facturas/"},
        {"no condition", [](QWidget&) {}, "Standard", {}},
        {"the chooser closed",
         [this](QWidget& v) {
             // The range covers all four invoices, so closing them before the chooser is answered
             // would show up here.
             escribe(v, "pSer", "A");
             escribe(v, "uSer", "B");
         },
         "",
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // The cases share one database, so the flags left by the previous one are cleared first.
        // The window is new each time, so that no range carries over either.
        exec("UPDATE CABECERAS_FACTURAS SET CERRADA = FALSE");
        seleccion::TFSelFacturas v(dm());
        v.setCarpetaFormatos(programa() + "Formatos Impresión/" + c.carpeta);
        c.rangos(v);
        imprime(v, c.formato);
        // Without this check, a run that stopped with an error would pass as a case that rightly
        // closes nothing.
        EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
        EXPECT_EQ(cerradas(), c.cerradas);
    }
}

TEST_F(FacturasVentas, AnOutputThatFailsClosesNothing) {
    seleccion::TFSelFacturas v(dm());
    abre(v);
    escribe(v, "pSer", "A");
    escribe(v, "uSer", "B");
    alPreparar = [] { throw std::runtime_error("la vista previa no se puede abrir"); };
    msgs.acknowledgeNotices();
    imprime(v, "Standard", {tsiPantalla});
    // One preview was attempted, so the run did reach its output. That ties the empty list below
    // to the failed output and not to a run that ended earlier.
    EXPECT_EQ(vistas, 1);
    EXPECT_EQ(cerradas(), QStringList());
    // With the hook removed, the same window and ranges close all four invoices, so the failure
    // left nothing behind that blocks a new attempt.
    alPreparar = nullptr;
    imprime(v, "Standard", {tsiPantalla});
    EXPECT_EQ(cerradas(), QStringList({"A/1", "A/2", "A/3", "B/1"}));
}

TEST_F(FacturasVentas, HostileTextsMatchLiterallyAndNumbersThatAreNoneAreRefused) {
    seleccion::TFSelFacturas v(dm());
    abre(v);
    // Pasted into the statement, the quote would end the literal and the OR would match every
    // invoice. Taken as a plain value it is the name of no customer, so the listing has no rows.
    escribe(v, "pCli", "ANA' OR 'X'='X");
    escribe(v, "uCli", "ANA' OR 'X'='X");
    const QString texto = imprime(v, "Standard");
    EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(lineas(texto, "^[AB]/"), "");
    // A listing without rows still prints its general total, with a count of 0 and zero amounts.
    EXPECT_EQ(lineas(texto, "Total general"), lineas(QStringList({"Total general (facturas: 0) 0,00 0,00 0,00 0,00"})));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 4);

    escribe(v, "pCli", "");
    escribe(v, "pNum", "1 OR 1=1");
    escribe(v, "uNum", "3");
    msgs.acknowledgeNotices();
    bool abierto = false;
    // A zero timer fires once an event loop runs, so it is queued before the call and would find
    // the chooser open in the middle of it. If none opens, the flag stays false.
    QTimer::singleShot(0, &v, [&] { abierto = v.selector().isVisible(); });
    v.Lista();
    EXPECT_FALSE(abierto);
    // This has to be an ASSERT, because first() on an empty list is not allowed.
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.texts().first().contains(QStringLiteral("Número Factura"))) << msgs.texts().first().toStdString();
}

// The summary from the invoice window, printed with its template to a
// spreadsheet and read back: what it declares it sums.
TEST_F(FacturasVentas, TheAnnualSummaryIsComputedAndPrintedFromTheWindow) {
    // B8 reaches 3500 only when 2000 from series A and 1500 from series R are added, and its
    // dates, 31 March and 1 April, fall on either side of a quarter's end. B9 has 3005,06 in one
    // invoice and must not appear in the summary.
    for (const auto& [n, fecha, liquido] :
         {std::tuple{10, QDate(2025, 3, 31), 2000.0}, std::tuple{11, QDate(2025, 4, 1), 1500.0},
          std::tuple{12, QDate(2025, 4, 2), 3005.06}}) {
        const char* nif = n == 12 ? "B9" : "B8";
        exec(
            "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FECHA, NOMBRE, RAZON_SOCIAL, NIF, "
            "BASE_IMPONIBLE, CUOTA_IVA, LIQUIDO) VALUES (IIF(:N = 11, 'R', 'A'), :N, :F, :C, :C, :NIF, :L, 0, :L)",
            {{"N", n},
             {"F", fecha},
             {"C", n == 12 ? "JUSTO" : "CARLOS"},
             {"NIF", nif},
             {"L", db::Value::money(liquido)}});
    }
    seleccion::TFSelFacturas v(dm());
    abre(v);
    // The window proposes the year before the current one. The test then types 2025, so its result
    // does not depend on the day it runs, and the fixture's 2026 invoices stay out.
    EXPECT_EQ(v.anyo()->text(), QString::number(QDate::currentDate().year() - 1));
    teclea(v.anyo(), "2025");
    escribe(v, "pSer", "A");
    escribe(v, "uSer", "A");
    // The second series is given in its own field. Without it the 1500 of invoice 11 would be
    // missing and B8 would stay at 2000.
    teclea(v.serieAbonos(), "R");
    // The expected message is registered before the click, since it is shown and answered while
    // the click is being handled.
    msgs.expect(ui::MessageKind::Information, "Seleccione el informe de 3005 € y pulse imprimir.", ui::Result::Ok);
    v.botonCalcular3000()->click();
    EXPECT_EQ(msgs.count(), 1);
    // The series range is cleared so that it does not filter the summary's template.
    EXPECT_EQ(qobject_cast<QLineEdit*>(control(v, "pSer"))->text(), "");
    EXPECT_EQ(qobject_cast<QLineEdit*>(control(v, "uSer"))->text(), "");

    // No PDF is asked for, so the helper returns an empty text and the result is read from the
    // exported file instead.
    imprime(v, QStringLiteral("Resumen 3005 €"), {tsiExportacion}, tfeXLSX);
    // The spreadsheet has the listing's name with .pdf replaced by .xlsx. The replacement works on
    // a copy, because replace() changes the string it is called on.
    const QString xlsx =
        programa() + "Exportaciones/" + QString(v.ultimoListado()).replace(QRegularExpression("\\.pdf$"), ".xlsx");
    // After the headings: one group per tax number, its quarters, its year and the declared total.
    const QString celdas = test::xlsxCells(xlsx);
    const qsizetype cabecera = celdas.indexOf("NIF|");
    ASSERT_GE(cabecera, 0) << celdas.toStdString();
    // Comparison starts on the line after the column headings, so whatever is printed above them
    // does not matter. Neighbouring bars are empty cells.
    EXPECT_EQ(celdas.mid(celdas.indexOf('\n', cabecera) + 1).trimmed(),
              QStringLiteral("B8|CARLOS||CARLOS\n"
                             "||1||2000|0||2000\n"
                             "||2||1500|0||1500\n"
                             "|Total del año B8|||3500|0||3500\n"
                             "Total declarado||||3500|0||3500"));
    // The summary is printed from the invoice window too, but it must not close any invoice.
    EXPECT_EQ(cerradas(), QStringList());
}

// ---- quotes ----------------------------------------------------------------------

TEST_F(ListadosVentas, QuotesAcceptedNotInvoiced) {
    struct Presupuesto {
        int numero;
        db::Value aceptado, facturado;
    };
    // The four quotes cover accepted but not invoiced, both, neither, and one with neither value
    // set. Amounts are ten times the number, so each set of quotes can be recognised by its total.
    for (const Presupuesto& p : {Presupuesto{1, true, false}, Presupuesto{2, true, true}, Presupuesto{3, false, false},
                                 Presupuesto{4, {}, {}}})
        exec(
            "INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, FECHA, VALIDEZ, NOMBRE, ACEPTADO, FACTURADO, BASE_IMPONIBLE, "
            "CUOTA_IVA, LIQUIDO) VALUES (:N, '2026-05-02', '2026-06-01', 'ANA', :A, :F, 10 * :N, 0, 10 * :N)",
            {{"N", p.numero}, {"A", p.aceptado}, {"F", p.facturado}});
    seleccion::TFSelPresupuestos v(dm());
    v.setCarpetaFormatos(programa() + "Formatos Impresión/Informes/Presupuestos de Venta/");
    elige(v, "rgAceptados", "Si");
    elige(v, "rgfacturados", "No");
    EXPECT_EQ(lineas(imprime(v, "Standard"), "^\\d+ \\d\\d/"),
              lineas(QStringList({"1 02/05/2026 01/06/2026 Sí No 10,00 0,00 10,00"})));
    elige(v, "rgAceptados", "Todos");
    elige(v, "rgfacturados", "Todos");
    const QString todos = imprime(v, "Standard");
    EXPECT_TRUE(v.ultimasCondiciones().vacia());
    EXPECT_EQ(lineas(todos, "Total general"),
              lineas(QStringList({"Total general (presupuestos: 4) 100,00 0,00 100,00"})));
}

// ---- customer orders -----------------------------------------------------------

TEST_F(ListadosVentas, OrdersByArticleWithOrWithoutTheirLinesInTheTemplate) {
    struct Linea {
        int id, pedido;
        const char* codigo;
        double unidades;
    };
    for (int p : {1, 2, 3})
        exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, FECHA, NOMBRE) VALUES (:P, '2026-06-01', :C)",
             {{"P", p}, {"C", p == 2 ? "BERTA" : "ANA"}});
    // Article B is in orders 1 and 2, and order 1 also has a line of A that must not be printed.
    // The two B lines come to 10 and 50, hence the total of 60,00.
    for (const Linea& l : {Linea{1, 1, "A", 2}, Linea{2, 1, "B", 1}, Linea{3, 2, "B", 5}, Linea{4, 3, "C", 1}})
        exec(
            "INSERT INTO LINEAS_PEDIDOS (ID, PEDIDO, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO, IMPORTE) "
            "VALUES (:I, :P, :C, 'Pieza ' || :C, :U, 10, 10 * :U)",
            {{"I", l.id}, {"P", l.pedido}, {"C", l.codigo}, {"U", l.unidades}});
    // This template does not read the lines table, so an article range can only pick whole orders.
    escribeFormato("Pedidos de Venta", "Cabeceras", "SELECT P.PEDIDO, P.NOMBRE\nFROM\nCABECERAS_PEDIDOS P\nORDER BY 1",
                   {"PEDIDO", "NOMBRE"});
    seleccion::TFSelLisPedVentas v(dm());
    v.setCarpetaFormatos(programa() + "Formatos Impresión/Informes/Pedidos de Venta/");
    escribe(v, "pCod", "B");
    escribe(v, "uCod", "B");
    // The Standard joins the lines: only the lines of that article.
    const QString texto = imprime(v, "Standard", {tsiPDF, tsiExportacion});
    EXPECT_EQ(lineas(texto, "Pieza"), lineas(QStringList({"B Pieza B 1 10,00 10,00", "B Pieza B 5 10,00 50,00"})));
    EXPECT_EQ(lineas(texto, "Total general"), lineas(QStringList({"Total general 60,00"})));
    // No export step: no file besides the PDF.
    EXPECT_TRUE(QDir(programa() + "Exportaciones").entryList(QDir::Files).isEmpty());
    // A template of the headers alone: the orders that have such a line.
    EXPECT_EQ(lineas(imprime(v, "Cabeceras"), "^\\d+ "), lineas(QStringList({"1 ANA", "2 BERTA"})))
        << msgs.texts().join("|").toStdString();
    escribe(v, "pCod", "");
    // uCod still holds B from before, yet order 3, whose only line is of article C, must be
    // counted in the total of 2.
    escribe(v, "pNum", "2");
    escribe(v, "uNum", "3");
    EXPECT_EQ(lineas(imprime(v, "Cabeceras"), "Total"), lineas(QStringList({"Total: 2"})));
}

// ---- carrier notes, the entry points and their folders --------------------------

// Runs `paso` on the selection window that opens modally next, then closes it.
template <class T>
void enVentana(std::function<void(T&)> paso, int intentos = 300) {
    // Must be called before the code that opens the window, as that call blocks. It looks every 10
    // ms, up to 300 more times, so it waits roughly three seconds. The lambda copies its arguments
    // because this function has returned by the time it runs.
    QTimer::singleShot(10, [paso, intentos] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w && w->isVisible()) {
            // The window is given as the timer's context, so the step is dropped if the window is
            // destroyed first.
            QTimer::singleShot(0, w, [paso, w] {
                paso(*w);
                // Closing the window lets the blocked call return, so a step must copy out
                // whatever the test needs before it ends.
                w->reject();
            });
        } else if (intentos > 0) {
            enVentana<T>(paso, intentos - 1);
        } else if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // If some other dialog is open when the attempts run out, it is rejected so that the
            // test fails on its expectations instead of hanging.
            d->reject();
        }
    });
}

TEST_F(ListadosVentas, EntryPointsOpenTheirWindowOnTheirFolder) {
    // Registration comes before the factory or the openers are used, since both are reached below
    // through the registry and not through the window classes.
    seleccion::RegistraVentanas();
    const registry::Entradas& e = registry::entradas();
    struct Caso {
        const char* clase;
        std::function<void()> abre;
        const char* carpeta;
    };
    const auto menu = [](const char* clase) { return [clase] { registry::FabricaVentanas::Abre(clase, nullptr); }; };
    // The same class appears with different folders: from the menu it opens on the listing
    // templates, and through its opener on those of the documents. The labels opener has a folder
    // of its own as well.
    const Caso casos[] = {
        {"TFSelAlbaranes", menu("TFSelAlbaranes"), "Informes/Albaranes de Venta/"},
        {"TFSelFacturas", menu("TFSelFacturas"), "Informes/Facturas de Venta/"},
        {"TFSelPresupuestos", menu("TFSelPresupuestos"), "Informes/Presupuestos de Venta/"},
        {"TFSelLisPedVentas", menu("TFSelLisPedVentas"), "Informes/Pedidos de Venta/"},
        {"TFSelAlbaranes", [&e] { e.TFSelAlbaranes.SeleccionaDocumento(nullptr); }, "Documentos/Ventas/Albaranes/"},
        {"TFSelFacturas", [&e] { e.TFSelFacturas.SeleccionaDocumento(nullptr); }, "Documentos/Ventas/Facturas/"},
        {"TFSelPresupuestos", [&e] { e.TFSelPresupuestos.SeleccionaDocumento(nullptr); },
         "Documentos/Ventas/Presupuestos/"},
        {"TFImpAlbaranesAgencias", [&e] { e.TFImpAlbaranesAgencias.SeleccionaDocumento(nullptr); },
         "Documentos/Ventas/Albaranes Agencia/"},
        {"TFImpAlbaranesAgencias", [&e] { e.TFImpAlbaranesAgencias.SeleccionaEtiqueta(nullptr, 7); },
         "Documentos/Albaranes Agencia/"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.carpeta);
        // Declared inside the loop, so a window that never opens leaves both empty and fails,
        // instead of passing on the values of the previous case.
        QString clase, carpeta;
        enVentana<VentanaSeleccion>([&](VentanaSeleccion& v) {
            clase = v.objectName();
            carpeta = v.carpetaFormatos();
        });
        c.abre();
        EXPECT_EQ(clase, c.clase);
        EXPECT_EQ(carpeta, programa() + "Formatos Impresión/" + c.carpeta);
    }
    // Opening a window and leaving it without printing must not store any row here.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PARAMETROS_SELECCION"), 0);
}

TEST_F(ListadosVentas, CarrierNotesAndTheLabelsOfOneNote) {
    // Two notes with different carriers and shipment codes, so either code in the printed text
    // tells which note it came from.
    for (int n : {1, 2}) {
        exec(
            "INSERT INTO ALBARANES_SALIDA (NUMERO, FECHA, AGENCIA, BULTOS, KILOS, EXPEDICION, CERRADO) "
            "VALUES (:N, '2026-07-01', :A, 2, 3, :E, 'N')",
            {{"N", n}, {"A", n == 1 ? "SEUR" : "MRW"}, {"E", QString("EXP-%1").arg(n)}});
        exec(
            "INSERT INTO LINEAS_ALBARANES_SAL (ID, NUMERO, NOMBRE, BULTOS, KILOS, DOCUMENTO) "
            "VALUES (:N, :N, :C, 2, 3, :D)",
            {{"N", n}, {"C", n == 1 ? "ANA" : "BERTA"}, {"D", QString("A/%1").arg(n)}});
        // Each note gets two labels. The ID is the note's number times ten plus the package,
        // giving 11, 12, 21 and 22 without clashes.
        for (int b : {1, 2})
            exec(
                "INSERT INTO ETIQUETAS (ID, NUMERO, NOMBRE, RAZON_SOCIAL, BULTO, TOTALBULTOS, EXPEDICION) "
                "VALUES (:I, :N, :C, :C, :B, 2, :E)",
                {{"I", n * 10 + b},
                 {"N", n},
                 {"C", n == 1 ? "ANA" : "BERTA"},
                 {"B", b},
                 {"E", QString("EXP-%1").arg(n)}});
    }
    seleccion::RegistraVentanas();
    const registry::Entradas& e = registry::entradas();

    // The notes of a carrier range.
    QString notas;
    enVentana<seleccion::TFImpAlbaranesAgencias>([&](seleccion::TFImpAlbaranesAgencias& v) {
        escribe(v, "pAgen", "MRW");
        escribe(v, "uAgen", "MRW");
        // Printing has to happen inside the step, while the modal window is still open. An export
        // is asked for as well, and the check below expects no file from it.
        notas = imprime(v, "Standard", {tsiPDF, tsiExportacion});
    });
    e.TFImpAlbaranesAgencias.SeleccionaDocumento(nullptr);
    EXPECT_TRUE(notas.contains("EXP-2")) << notas.toStdString();
    EXPECT_FALSE(notas.contains("EXP-1")) << notas.toStdString();
    EXPECT_TRUE(QDir(programa() + "Exportaciones").entryList(QDir::Files).isEmpty());

    // The labels: the window opens on the note, so the first run prints that note only.
    QString etiquetas, desde, hasta;
    enVentana<seleccion::TFImpAlbaranesAgencias>([&](seleccion::TFImpAlbaranesAgencias& v) {
        // The range is read before anything is typed, so it shows what the opener itself filled in
        // for note 1.
        desde = qobject_cast<QLineEdit*>(control(v, "pNum"))->text();
        hasta = qobject_cast<QLineEdit*>(control(v, "uNum"))->text();
        etiquetas = imprime(v, "Standard");
    });
    e.TFImpAlbaranesAgencias.SeleccionaEtiqueta(nullptr, 1);
    EXPECT_EQ(desde, "1");
    EXPECT_EQ(hasta, "1");
    // Note 1 has two labels and each carries the shipment code, so it must be found exactly twice.
    EXPECT_EQ(etiquetas.count("EXP-1"), 2) << etiquetas.toStdString();
    EXPECT_FALSE(etiquetas.contains("EXP-2")) << etiquetas.toStdString();
}

}  // namespace
