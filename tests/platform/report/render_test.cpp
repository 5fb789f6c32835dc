/*
 * Runs XML report templates through parsing, preparation and output, and then reads the results
 * back with independent tools. The fixture fills a sales table with sixty rows whose amounts
 * follow from their IDs, so expected totals can be computed in the tests. A prepared report is
 * either inspected directly, through its pages, items and export rows, or written as PDF, CSV,
 * XLSX, DOCX or HTML and compared as text, cells or pixels. Other tests cover cancelling, a full
 * disk, queries that try to write, nulls in aggregates and the file names proposed for exports.
 */
#include "platform/report/barcode.h"
#include "platform/files/sheet_reader.h"
#include "platform/report/exports.h"
#include "platform/report/expression.h"
#include "platform/report/progress.h"
#include "platform/report/render.h"
#include "platform/report/report.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/support/read_back.h"
#include "support/database_fixture.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Sales of three customers: Ana 30, Benito 25, Carmen 5; sale i costs i * 1.25.
const char* kListing = R"(<report name="Ventas">
  <query name="qMain"><sql>SELECT V.ID, V.CLIENTE, V.FECHA, V.IMPORTE, V.NOTA
FROM
VENTAS V
ORDER BY V.CLIENTE, V.ID</sql></query>
  <dataset name="DatosEmpresa"/>
  <title height="12">
    <text left="0" top="0" width="190" height="7" size="14" bold="true">Listado de ventas</text>
    <text left="0" top="7" width="190" height="5">[DatosEmpresa.EMPRESA]</text>
  </title>
  <pageHeader height="6">
    <text left="0" top="0" width="20" height="5" bold="true">Venta</text>
    <text left="25" top="0" width="30" height="5" bold="true">Fecha</text>
    <text left="60" top="0" width="30" height="5" bold="true" align="right">Importe</text>
  </pageHeader>
  <group expression="[qMain.CLIENTE]">
    <header height="6"><text left="0" top="0" width="100" height="5" bold="true">Cliente: [qMain.CLIENTE]</text></header>
    <footer height="6"><text left="0" top="0" width="40" height="5">Total [qMain.CLIENTE]</text>
      <text left="60" top="0" width="30" height="5" align="right">[SUM(qMain.IMPORTE)]</text></footer>
  </group>
  <detail dataset="qMain" height="5">
    <text left="0" top="0" width="20" height="5">[qMain.ID]</text>
    <text left="25" top="0" width="30" height="5">[qMain.FECHA]</text>
    <text left="60" top="0" width="30" height="5" align="right">[qMain.IMPORTE]</text>
  </detail>
  <summary height="6"><text left="0" top="0" width="150" height="5">Total general: [SUM(qMain.IMPORTE)] en [COUNT()] ventas</text></summary>
  <pageFooter height="5"><text left="0" top="0" width="190" height="5" align="right">Página [PAGE] de [PAGES]</text></pageFooter>
</report>)";

// Gives each test a connection, the VENTAS table and a one-row company dataset. Tests may change
// VENTAS freely, since SetUp builds it again for the next one; that needs a database where the
// table does not exist yet.
class ReportRenderTest : public test::DatabaseTest {
protected:
    ReportRenderTest() : DatabaseTest("empty") {}

    void SetUp() override {
        DatabaseTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns here without stopping this method,
        // so it has to be checked before conn() is used.
        if (HasFatalFailure() || IsSkipped()) return;
        conn().execute(
            "CREATE TABLE VENTAS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE VARCHAR(50), "
            "FECHA DATE, IMPORTE NUMERIC(18,4), NOTA BLOB SUB_TYPE TEXT)");
        db::Transaction t(conn());
        t.start();
        const std::pair<const char*, int> customers[] = {{"Ana", 30}, {"Benito", 25}, {"Carmen", 5}};
        int id = 0;
        for (const auto& [name, count] : customers)
            for (int k = 0; k < count; ++k) {
                ++id;
                // Amounts are stored as ten-thousandths: sale 1 is 12500 units, or 1,25, and sale
                // 60 is 750000, or 75,00. Dates run one day per sale from 2 January 2026, which
                // puts sale 60 on 2 March. IDs grow with the customer names, so ordering by
                // customer and then ID is the same as ordering by ID.
                db::Query::exec(
                    conn(), "INSERT INTO VENTAS VALUES (:ID, :C, :F, :I, NULL)",
                    {{"ID", id}, {"C", name}, {"F", QDate(2026, 1, 1).addDays(id)}, {"I", db::Decimal{id * 12500, 4}}},
                    &t);
            }
        // The reports do not run inside this transaction, so the rows must be committed before
        // they can be read.
        t.commit();
        company_ = std::make_unique<report::RowsSource>(
            QStringList{"EMPRESA"}, std::vector<std::vector<db::Value>>{{QString("Talleres Brenvo S.L.")}});
    }

    // Sum of i * 1.25 for i in [from, to], as the report shows it.
    static QString total(int from, int to) {
        // Adds whole units, so no rounding creeps in before the text is made. total(1, 30) is 465
        // * 12500 = 5812500 units, shown as 581,25.
        qint64 units = 0;
        for (int i = from; i <= to; ++i) units += i * 12500;
        return report::displayText(db::Decimal{units, 4});
    }

    // Builds a new report for each call and returns its pages, which have to stay usable after the
    // local report is gone. The hook runs last before preparation, when the template, connection
    // and company data are in place, so it can change a query or add a source. The .fr3 path is
    // just the name the template goes by in error messages; no test writes that file.
    report::PreparedReport prepare(const char* xml, const std::function<void(report::Report&)>& adjust = {}) {
        report::Report r;
        r.setTemplate(report::Template::parse(xml, tempPath("ventas.fr3")));
        r.setConnection(&conn());
        r.setDataSource("DatosEmpresa", company_.get());
        if (adjust) adjust(r);
        return r.prepare();
    }

    // Reports receive a bare pointer to this, so the fixture keeps ownership and must outlive
    // their preparation.
    std::unique_ptr<report::RowsSource> company_;
};

TEST_F(ReportRenderTest, AListingToPdfShowsGroupsTotalsAndPageNumbers) {
    const report::PreparedReport rep = prepare(kListing);
    ASSERT_EQ(rep.pageCount(), 2);
    const QString pdf = tempPath("ventas.pdf");
    report::writePdf(rep, pdf, "Ventas");
    const QString text = test::pdfText(pdf);
    // The extracted text ends each page with a form feed, so index 0 is the first page.
    const QStringList pages = text.split('\f');
    EXPECT_TRUE(pages[0].contains("Listado de ventas"));
    EXPECT_TRUE(pages[0].contains("Talleres Brenvo S.L."));
    EXPECT_TRUE(pages[0].contains("Página 1 de 2"));
    EXPECT_TRUE(pages[1].contains("Página 2 de 2"));
    EXPECT_FALSE(pages[1].contains("Listado de ventas"));  // the title prints once
    EXPECT_TRUE(pages[1].contains("Importe"));             // the page header on every page
    // Benito's rows run onto page 2, which starts with his heading again.
    const QString page2 = pages[1].simplified();
    EXPECT_LT(page2.indexOf("Importe Cliente: Benito"), page2.indexOf(QRegularExpression("\\b\\d+ \\d\\d/\\d\\d/2026")))
        << page2.toStdString();
    // Once where the group starts and once repeated at the top of page 2.
    EXPECT_EQ(text.count("Cliente: Benito"), 2);
    EXPECT_TRUE(text.contains(QRegularExpression("Total Ana\\s+" + QRegularExpression::escape(total(1, 30)))));
    EXPECT_TRUE(text.contains(QRegularExpression("Total Benito\\s+" + QRegularExpression::escape(total(31, 55)))));
    EXPECT_TRUE(text.contains(QRegularExpression("Total Carmen\\s+" + QRegularExpression::escape(total(56, 60)))));
    EXPECT_TRUE(text.contains("Total general: " + total(1, 60) + " en 60 ventas"));
    // Pins the last sale down to its ID, date and amount, which shows that the rows run to the end
    // of the table.
    EXPECT_TRUE(text.contains(QRegularExpression("\\b60\\s+02/03/2026\\s+75,00")));
}

TEST_F(ReportRenderTest, TheRestrictedMainQueryPrintsOnlyItsRows) {
    const report::PreparedReport rep = prepare(kListing, [](report::Report& r) {
        // The object is held by value, yet the test relies on its changes reaching the report: it
        // works as a handle on the query and not as a detached copy.
        report::ReportQuery q = r.query("qMain");
        QStringList lines = q.sqlLines();
        // The SQL has four lines, with ORDER BY at index 3, so inserting there puts the condition
        // between the table and the ordering.
        lines.insert(3, "WHERE (V.CLIENTE <> :Excluido) AND (V.ID BETWEEN :Desde AND :Hasta)");
        q.setSqlLines(lines);
        const db::Value values[] = {QString("Benito"), 20, 58};
        // Parameters are set by position, in the order they appear in the new text: Excluido,
        // Desde, Hasta. The template's own SQL has none, so this has to follow setSqlLines.
        for (int i = 0; i < 3; ++i) q.setParam(i, values[i]);
    });
    const QString pdf = tempPath("restringido.pdf");
    report::writePdf(rep, pdf);
    const QString text = test::pdfText(pdf);
    EXPECT_EQ(rep.pageCount(), 1);
    EXPECT_FALSE(text.contains("Benito"));
    EXPECT_TRUE(text.contains("Total Ana"));
    // IDs 20 to 30 of Ana are 11 sales averaging 25, and 56 to 58 of Carmen are 3 averaging 57.
    // That is 275 + 171 = 446, times 1.25 = 557,50, over 14 sales.
    EXPECT_TRUE(text.contains("Total general: " + report::displayText(db::Decimal{(11 * 25 + 3 * 57) * 12500, 4}) +
                              " en 14 ventas"));
    EXPECT_TRUE(text.contains("Página 1 de 1"));
}

TEST_F(ReportRenderTest, ExportsReadBackWithTheirOwnReaders) {
    const report::PreparedReport rep = prepare(kListing);

    const QString csv = tempPath("ventas.csv");
    report::exportReport(rep, report::ExportFormat::Csv, csv);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Skips the three bytes of the UTF-8 mark checked above, which would otherwise stick to the
    // first field.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    EXPECT_EQ(lines[0], "Listado de ventas");
    EXPECT_EQ(lines[2], "Venta;Fecha;Importe");
    EXPECT_EQ(lines[3], "Cliente: Ana");
    EXPECT_EQ(lines[4], "1;02/01/2026;1,25");
    // The footer has texts at 0 and 60 mm but none at 25, where the date column stands, so the
    // middle field stays empty and the total falls under Importe.
    EXPECT_TRUE(lines.contains("Total Ana;;" + total(1, 30)));
    EXPECT_EQ(lines.count("Venta;Fecha;Importe"), 1);  // the page header once, no page footers
    EXPECT_FALSE(bytes.contains("Página"));

    const QString xlsx = tempPath("ventas.xlsx");
    report::exportReport(rep, report::ExportFormat::Xlsx, xlsx);
    const QStringList cells = test::xlsxCells(xlsx).split('\n');
    ASSERT_GT(cells.size(), 5) << cells.join('\n').toStdString();
    EXPECT_EQ(cells[0], "Listado de ventas");
    EXPECT_EQ(cells[2], "Venta|Fecha|Importe");
    EXPECT_EQ(cells[4], "1|2026-01-02 00:00:00|1.25");  // numbers and dates as such
    // Integer arithmetic gives 30 * 31 / 2 = 465, and times 1.25 that is 581.25. The cell holds a
    // plain number, so it has a decimal point and no Spanish formatting.
    EXPECT_TRUE(cells.contains("Total Ana||" + QString::number(30 * 31 / 2 * 1.25)));
    // The program's own sheet reader, in the same process as the writer: both
    // use a zip library, and each must keep its own.
    std::vector<files::HojaCalculo> libro;
    ASSERT_NO_THROW(libro = files::LeeLibro(xlsx));
    ASSERT_EQ(libro.size(), 1u);
    EXPECT_EQ(libro[0].celda(0, 0), "Listado de ventas");
    // Compares the first three cells alone, so a row padded with further cells still matches.
    EXPECT_TRUE(std::any_of(libro[0].filas.begin(), libro[0].filas.end(), [](const QStringList& f) {
        return f.mid(0, 3) == QStringList{"Venta", "Fecha", "Importe"};
    }));
    // Writes over the same file once the reader has been used, and expects identical cells.
    report::exportReport(rep, report::ExportFormat::Xlsx, xlsx);
    EXPECT_EQ(test::xlsxCells(xlsx).split('\n'), cells) << "written again after the reading";

    const QString docx = tempPath("ventas.docx");
    report::exportReport(rep, report::ExportFormat::Docx, docx);
    int rc = 0;
    // Prints one line per Word paragraph, with each tab shown as a bar, so a report row can be
    // checked as fields joined by bars. A missing content-types entry fails the assert and shows
    // up as a non-zero exit code.
    const QString words = test::runPython(
        "import sys, zipfile, xml.etree.ElementTree as ET\n"
        "z = zipfile.ZipFile(sys.argv[1]); assert '[Content_Types].xml' in z.namelist()\n"
        "W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'\n"
        "for p in ET.fromstring(z.read('word/document.xml')).iter(W + 'p'):\n"
        "    print(''.join((e.text or '') if e.tag == W + 't' else '|' for r in p.iter(W + 'r') for e in r if e.tag in (W + 't', W + 'tab')))\n",
        {docx}, &rc);
    ASSERT_EQ(rc, 0) << words.toStdString();
    EXPECT_TRUE(words.contains("Cliente: Ana"));
    EXPECT_TRUE(words.contains("1|02/01/2026|1,25"));

    const QString html = tempPath("ventas.html");
    report::exportReport(rep, report::ExportFormat::Html, html);
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(h.readAll());
    // Unlike the CSV, the HTML keeps the page structure, so the page footers with their numbers
    // are expected in it.
    EXPECT_EQ(page.count("class=\"page\""), 2);
    EXPECT_TRUE(page.contains("Página 2 de 2"));
    EXPECT_TRUE(page.contains(">Total Ana<"));
}

// On every page, the headings of the groups its first row belongs to stand
// above that row once, outermost first, whether the page broke inside a
// group, just before a new one, or before a footer; the exports hold each
// heading once and the totals stay those of the whole group.
TEST_F(ReportRenderTest, OpenGroupHeadingsRepeatAtTheTopOfEveryPage) {
    // Each band is 5 mm high, which makes page capacity a simple count. BLOQUE is an integer
    // division: sales 1 to 10 are block 0 and 51 to 60 are block 5. Block 5 therefore spans
    // Benito's last five sales and all of Carmen's, so the outer group changes while the inner
    // value stays the same.
    const char* xml = R"(<report name="Bloques">
      <page size="custom" width="100" height="%1" left="5" top="5" right="5" bottom="5"/>
      <query name="qMain"><sql>SELECT V.ID, V.CLIENTE, (V.ID - 1) / 10 AS BLOQUE, V.IMPORTE
FROM
VENTAS V
ORDER BY V.ID</sql></query>
      <pageHeader height="5"><text left="0" top="0" width="90" height="5">Cabecera</text></pageHeader>
      <group expression="[qMain.CLIENTE]">
        <header height="5"><text left="0" top="0" width="90" height="5">Cliente: [qMain.CLIENTE] ([COUNT()])</text></header>
        <footer height="5"><text left="0" top="0" width="90" height="5">Total [qMain.CLIENTE]: [SUM(qMain.IMPORTE)]</text></footer>
      </group>
      <group expression="[qMain.BLOQUE]">
        <header height="5"><text left="0" top="0" width="90" height="5">Bloque: [qMain.BLOQUE]</text></header>
      </group>
      <detail height="5"><text left="0" top="0" width="90" height="5">Venta [qMain.ID]</text></detail>
    </report>)";
    // Page heights of 8 to 14 bands move the breaks across every kind of band.
    for (int bands = 8; bands <= 14; ++bands) {
        SCOPED_TRACE(bands);
        // The height is the two 5 mm margins plus the bands: 8 bands give 50 mm, which is the page
        // header and seven more.
        const report::PreparedReport rep = prepare(QString::fromLatin1(xml).arg(10 + 5 * bands).toUtf8().constData());
        ASSERT_GT(rep.pageCount(), 5);
        std::vector<QString> seenHeadings;
        for (int p = 0; p < rep.pageCount(); ++p) {
            QStringList texts;
            for (const report::RenderItem& ri : rep.pages[p].items) texts << ri.text;
            ASSERT_EQ(texts.value(0), "Cabecera");
            // The first sale on the page divides what was printed above it from the rest. The
            // pattern needs the whole text to match, so headings and totals are passed over.
            const int first = int(texts.indexOf(QRegularExpression("^Venta \\d+$")));
            if (first < 0) {  // a page of footers alone, under the heading of their group
                EXPECT_TRUE(texts.value(1).startsWith("Cliente: ")) << texts.join(" | ").toStdString();
                continue;
            }
            if (texts.value(1).startsWith("Total ")) ADD_FAILURE() << "a footer without its heading on page " << p + 1;
            // Drops the six characters of "Venta " and leaves the ID, from which the expected
            // customer, count and block follow without asking the report.
            const int id = texts[first].mid(6).toInt();
            const QString cliente = id <= 30 ? "Ana" : id <= 55 ? "Benito" : "Carmen";
            const int count = cliente == "Ana" ? 30 : cliente == "Benito" ? 25 : 5;
            // What closes the groups of the page before may come first (a
            // footer under its repeated heading); the row's own headings
            // stand right above it, once.
            const QStringList above = texts.mid(1, first - 1);
            // Take a page that opens with the end of Ana's group: her repeated heading and total
            // come first, then "Cliente: Benito (25)" and "Bloque: 3" right above sale 31. Just
            // the last two texts are compared for that reason. The count in a repeated heading is
            // that of the whole group, not of the rows on the page.
            const QStringList expected{QString("Cliente: %1 (%2)").arg(cliente).arg(count),
                                       QString("Bloque: %1").arg((id - 1) / 10)};
            EXPECT_EQ(above.mid(above.size() - 2), expected)
                << "page " << p + 1 << ": " << texts.join(" | ").toStdString();
            // Catches a heading printed twice, once as a repeat and once as the start of its own
            // group.
            EXPECT_EQ(above.count(expected[0]), 1) << "page " << p + 1 << ": " << texts.join(" | ").toStdString();
        }
        int headings = 0;
        // The export rows must not contain the repeats made for page tops, so this sum is the same
        // for every page height. Ana has blocks 0 to 2, Benito 3 to 5 and Carmen 5, which makes 3
        // + 3 + 1 = 7 block headings besides the 3 customers.
        for (const report::ExportRow& row : rep.rows) headings += row.kind == report::BandKind::GroupHeader;
        EXPECT_EQ(headings, 3 + 7);  // Carmen's block 5 starts again under her
        const QString pdf = tempPath("bloques.pdf");
        report::writePdf(rep, pdf);
        const QString text = test::pdfText(pdf);
        EXPECT_TRUE(text.contains("Total Benito: " + total(31, 55)));
        EXPECT_TRUE(text.contains("Total Carmen: " + total(56, 60)));
    }
}

// A PDF written page by page as the pages are laid out, its rows past the
// memory bound kept in a temporary file, reads back as the one written from
// the prepared pages: the same pages, headings, totals, page totals, the
// page count on every page; stopped halfway, it leaves the file that was
// there before.
TEST_F(ReportRenderTest, AStreamedPdfReadsBackAsThePreparedOne) {
    {
        db::Transaction t(conn());
        t.start();
        db::Query ins(conn(), t, "INSERT INTO VENTAS VALUES (:ID, :C, :F, :I, :N)");
        // Brings the table to 2600 rows: 1840 for Dámaso (61 to 1900) and 700 for Eulalia. Every
        // seventh new amount is null, so the sums must skip some, and every 400th sale has a long
        // note that stretches its row.
        for (int id = 61; id <= 2600; ++id) {
            ins.setParams({{"ID", id},
                           {"C", id <= 1900 ? QStringLiteral("Dámaso") : QStringLiteral("Eulalia")},
                           {"F", QDate(2026, 1, 1).addDays(id % 300)},
                           {"I", id % 7 == 0 ? db::Value() : db::Value(db::Decimal{id * 12500, 4})},
                           {"N", id % 400 == 0 ? QString("nota larga ").repeated(30) : QString()}});
            ins.execute();
        }
        t.commit();
    }
    // Headings ask for counts and for first and last dates of groups whose rows have not been laid
    // out yet, and the page footer asks for the total number of pages. Those are the values that
    // are hard to have ready when pages are written as they are laid out. New pages per block and
    // stretched rows make the page breaks uneven.
    const char* xml = R"(<report name="Ventas por página">
  <query name="qMain"><sql>SELECT V.ID, V.CLIENTE, V.FECHA, V.IMPORTE, V.NOTA,
  CAST(V.FECHA AS TIMESTAMP) + V.ID / 1440.0 AS MOMENTO, (V.ID - 1) / 100 AS BLOQUE
FROM
VENTAS V
ORDER BY V.CLIENTE, V.ID</sql></query>
  <title height="8"><text left="0" top="0" width="190" height="7" size="14" bold="true">Ventas por página</text></title>
  <pageHeader height="6"><text left="0" top="0" width="190" height="5">Sigue [qMain.CLIENTE]</text></pageHeader>
  <group expression="[qMain.CLIENTE]">
    <header height="6"><text left="0" top="0" width="190" height="5">Cliente: [qMain.CLIENTE] ([COUNT()] ventas)</text></header>
    <footer height="6"><text left="0" top="0" width="190" height="5">Total [qMain.CLIENTE]: [SUM(qMain.IMPORTE)]</text></footer>
  </group>
  <group expression="[qMain.BLOQUE]" newPage="true">
    <header height="5"><text left="0" top="0" width="190" height="5">Bloque [qMain.BLOQUE]: [MIN(qMain.FECHA)] a [MAX(qMain.FECHA)]</text></header>
  </group>
  <detail dataset="qMain" height="5" stretch="true">
    <text left="0" top="0" width="15" height="5">[qMain.ID]</text>
    <text left="15" top="0" width="35" height="5">[FORMAT(qMain.MOMENTO, 'dd/mm/yyyy hh:nn')]</text>
    <text left="50" top="0" width="25" height="5" align="right">[qMain.IMPORTE]</text>
    <text left="80" top="0" width="110" height="5" wrap="true">[qMain.NOTA]</text>
  </detail>
  <summary height="6"><text left="0" top="0" width="190" height="5">Total general: [SUM(qMain.IMPORTE)] en [COUNT()] ventas</text></summary>
  <pageFooter height="5"><text left="0" top="0" width="190" height="5" align="right">En la página [SUM(qMain.IMPORTE)]. Página [PAGE] de [PAGES]</text></pageFooter>
</report>)";
    const report::PreparedReport rep = prepare(xml);
    const QString prepared = tempPath("preparado.pdf"), streamed = tempPath("por-paginas.pdf");
    report::writePdf(rep, prepared);
    {
        report::Report r;
        r.setTemplate(report::Template::parse(xml, tempPath("ventas.fr3")));
        r.setConnection(&conn());
        // So low a bound forces rows out of memory almost at once; with a roomy one the temporary
        // file might never be used.
        r.setMemoryValues(1);
        // Takes the report itself, not prepared pages: preparing and writing happen inside this
        // one call.
        report::writePdf(r, streamed);
    }
    const QString expected = test::pdfText(prepared), text = test::pdfText(streamed);
    ASSERT_GT(rep.pageCount(), 30);
    // One form feed per page, so this compares page counts even if the full text comparison below
    // fails.
    EXPECT_EQ(text.count('\f'), rep.pageCount());
    EXPECT_EQ(text, expected);
    // Both markers take the same argument, so the text looked for is the one on the last page.
    EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %1").arg(rep.pageCount())));
    EXPECT_TRUE(text.contains(QStringLiteral("Cliente: Dámaso (1840 ventas)")));
    EXPECT_TRUE(text.contains("nota larga nota larga"));

    // Stopped while writing: the file that was there stays as it was.
    {
        // Replaces the finished PDF with a short known text, so any later write to this path would
        // show. The block closes the file, and so flushes it, before the report runs.
        QFile f(streamed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anterior");
    }
    report::Report r;
    r.setTemplate(report::Template::parse(xml, tempPath("ventas.fr3")));
    r.setConnection(&conn());
    // Returning false asks for a stop. Earlier stages are let through, and the writing stage ends
    // once done reaches 1000, which is after output has begun and before the 2600 sales are
    // through.
    report::PrepareProgressScope stop([](report::PrepareStage stage, int done, int) {
        return stage != report::PrepareStage::Writing || done < 1000;
    });
    EXPECT_THROW(report::writePdf(r, streamed), report::Cancelled);
    QFile f(streamed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "anterior");
}

// A disk that fills while a PDF or an export is written: the failure says
// so and names the folder, and nothing half-written is left; a file of that
// name from before stays as it was.
TEST_F(ReportRenderTest, AFullDiskLeavesNoBrokenFileAndSaysSo) {
    // Prepared before any limit is set, so the cases that use it need no database work while the
    // limit holds.
    const report::PreparedReport rep = prepare(kListing);
    const QString carpeta = tempPath("salida");
    ASSERT_TRUE(QDir().mkpath(carpeta));
    struct Case {
        const char* what;
        const char* file;
        std::function<void(const QString&)> write;
    };
    const Case cases[] = {
        {"prepared PDF", "ventas.pdf", [&](const QString& f) { report::writePdf(rep, f, "Ventas"); }},
        {"streamed PDF", "listado.pdf",
         [&](const QString& f) {
             // Of data in memory: the limit would stop the engine's own writes too.
             report::Report r;
             r.setTemplate(report::Template::parse(
                 R"(<report name="Empresa"><dataset name="DatosEmpresa"/><title height="12">
                    <text left="0" top="0" width="190" height="7">[DatosEmpresa.EMPRESA]</text></title></report>)",
                 tempPath("empresa.fr3")));
             r.setDataSource("DatosEmpresa", company_.get());
             report::writePdf(r, f);
         }},
        {"XLSX", "ventas.xlsx", [&](const QString& f) { report::exportReport(rep, report::ExportFormat::Xlsx, f); }},
        {"CSV", "ventas.csv", [&](const QString& f) { report::exportReport(rep, report::ExportFormat::Csv, f); }},
        {"DOCX", "ventas.docx", [&](const QString& f) { report::exportReport(rep, report::ExportFormat::Docx, f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = carpeta + "/" + c.file;
        {
            // Eight bytes, well under the limit, and written before it applies, so the old file is
            // whole when the attempt starts.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("anterior");
        }
        {
            // Stands in for a full disk: a file cannot grow past 512 bytes while this object
            // lives. The block ends its life before the file is checked and written again.
            test::FileSizeLimit lleno(512);
            if (!lleno.active()) GTEST_SKIP() << "the file-size limit cannot be set here";
            try {
                c.write(file);
                // Records the failure without throwing, so the handler below does not swallow it.
                // An exception of another type is not caught and fails the test too.
                ADD_FAILURE() << "written on a full disk";
            } catch (const report::Error& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains("No queda espacio en el disco (" + carpeta + ")"))
                    << e.what();
            }
        }
        // Hidden files are listed as well, so a leftover temporary file with a leading dot would
        // be noticed.
        EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden), QStringList{c.file});
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "anterior");
        f.close();
        // With room, the same call writes the file whole.
        c.write(file);
        // More than 512 bytes proves that the limit really stood in the way of this output.
        EXPECT_GT(QFileInfo(file).size(), 512);
        // The next case expects to find its own file alone in the folder.
        QFile::remove(file);
    }
}

TEST_F(ReportRenderTest, BandsStretchToLongTextsAndGroupsCanStartPages) {
    // Sixty words need several lines in a 60 mm box. Sales 1 and 3 keep their null notes and so
    // their normal height.
    conn().execute("UPDATE VENTAS SET NOTA = :N WHERE ID = 2", {{"N", QString("palabra ").repeated(60).trimmed()}});
    const char* xml = R"(<report name="Notas">
      <query name="qMain"><sql>SELECT ID, CLIENTE, NOTA FROM VENTAS WHERE ID &lt;= 3 OR ID = 31 ORDER BY ID</sql></query>
      <group expression="qMain.CLIENTE" newPage="true"><header height="5"><text left="0" top="0" width="50" height="5">[qMain.CLIENTE]</text></header></group>
      <detail height="5" stretch="true">
        <text left="0" top="0" width="10" height="5">[qMain.ID]</text>
        <text left="10" top="0" width="60" height="5" wrap="true">[qMain.NOTA]</text>
      </detail>
    </report>)";
    const report::PreparedReport rep = prepare(xml);
    // The first group also asks for a new page, and must not leave an empty one in front of it.
    ASSERT_EQ(rep.pageCount(), 2);  // Ana, then Benito on a page of its own
    std::vector<double> tops;
    for (const report::RenderItem& ri : rep.pages[0].items)
        if (ri.item->rect.left() == 0 && ri.text.size() <= 2 && ri.text != "") tops.push_back(ri.rect.top());
    ASSERT_EQ(tops.size(), 3u);  // ids 1, 2, 3 (the header's text is longer)
    EXPECT_DOUBLE_EQ(tops[1] - tops[0], 5);
    EXPECT_GT(tops[2] - tops[1], 15);  // the long note pushed id 3 down
    const QString pdf = tempPath("notas.pdf");
    report::writePdf(rep, pdf);
    const QString text = test::pdfText(pdf);
    // Every word of the note is there exactly once, so wrapping neither drops nor repeats text.
    EXPECT_EQ(text.count("palabra"), 60);
    EXPECT_TRUE(text.split('\f')[1].contains("Benito"));
}

// A text wider than its box, or taller when it wraps, is cut at the box:
// nothing of it prints beside or below it.
TEST_F(ReportRenderTest, TextsThatDoNotFitAreCutAtTheirBox) {
    const char* xml = R"(<report name="Cortes">
      <title height="40">
        <text left="0" top="0" width="20" height="5">Un concepto mucho más largo que su casilla</text>
        <text left="0" top="15" width="20" height="8" wrap="true">palabra palabra palabra palabra palabra palabra</text>
      </title>
    </report>)";
    const report::PreparedReport rep = prepare(xml);
    ASSERT_EQ(rep.pages.at(0).items.size(), 2u);
    const QString pdf = tempPath("cortes.pdf");
    report::writePdf(rep, pdf);
    constexpr int dpi = 100;
    const QImage page = test::pdfPage(pdf, 1, dpi);
    ASSERT_FALSE(page.isNull());
    // At 100 dots per inch, 25.4 mm are 100 pixels; 20 mm come to 78 after cutting the fraction.
    auto px = [](double mm) { return int(mm * dpi / 25.4); };
    // Whether anything dark lies in the rectangle, in millimetres.
    auto ink = [&](const QRectF& mm) {
        // The rectangle is clamped to the image, because the areas tested beside and below a box
        // may reach past the page edge.
        for (int y = std::max(0, px(mm.top())); y < std::min(page.height(), px(mm.bottom())); ++y)
            for (int x = std::max(0, px(mm.left())); x < std::min(page.width(), px(mm.right())); ++x)
                if (qGray(page.pixel(x, y)) < 160) return true;
        return false;
    };
    const QRectF line = rep.pages[0].items[0].rect, wrapped = rep.pages[0].items[1].rect;
    // The checks for ink inside the boxes come first because a blank page would pass the two that
    // look for none outside.
    EXPECT_TRUE(ink(line));
    // Starts half a millimetre out, about two pixels, so that softened glyph edges at the cut do
    // not count as overflow.
    EXPECT_FALSE(ink(QRectF(line.right() + 0.5, line.top(), 60, line.height())));
    EXPECT_TRUE(ink(wrapped));
    EXPECT_FALSE(ink(QRectF(wrapped.left(), wrapped.bottom() + 0.5, wrapped.width(), 20)));
}

TEST_F(ReportRenderTest, TemplateFaultsAtPreparationNameTheFileAndMissingProgramDataReadsEmpty) {
    const char* unknownField = R"(<report><query name="qMain"><sql>SELECT ID FROM VENTAS</sql></query>
      <detail height="5"><text>[qMain.NO_EXISTE]</text></detail></report>)";
    try {
        prepare(unknownField);
        ADD_FAILURE() << "preparado con un campo que no existe";
    } catch (const report::Error& e) {
        EXPECT_TRUE(e.message().contains(tempPath("ventas.fr3"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("el campo \"qMain.NO_EXISTE\" no existe")) << e.message().toStdString();
    }
    const char* badSql = R"(<report><query name="qMain"><sql>SELECT NADA FROM NINGUNA</sql></query></report>)";
    // A statement the database cannot compile surfaces as db::Error, unlike the unknown field
    // above, which is a report::Error naming the template.
    EXPECT_THROW(prepare(badSql), db::Error);

    // The template declares the Cliente dataset but the test supplies no source for it. Its fields
    // then read as empty, where an unknown column of a real query is an error.
    const char* supplied = R"(<report><dataset name="Cliente"/><title height="5">
      <text left="0" top="0" width="50" height="5">Cliente: [Cliente.NOMBRE]</text>
      <barcode left="60" top="0" width="40" height="10" type="ean13">123</barcode>
      <barcode left="110" top="0" width="20" height="20" type="qr">OT 1523</barcode></title></report>)";
    const report::PreparedReport rep = prepare(supplied);
    ASSERT_EQ(rep.pageCount(), 1);
    const auto& items = rep.pages[0].items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Cliente: ");
    EXPECT_TRUE(items[1].barcode != nullptr);  // zint pads a short EAN-13
    ASSERT_TRUE(items[2].barcode != nullptr);
    EXPECT_TRUE(items[2].barcode->square);
    EXPECT_FALSE(items[2].barcode->bars.empty());
}

// A printed template never changes data: its queries run read-only and only
// SELECT is accepted, with a message that names the template and the query;
// nor does it move a generator, which no transaction holds back.
TEST_F(ReportRenderTest, TemplateQueriesOnlyRead) {
    // SUSPEND makes these procedures selectable, so a plain SELECT can run code that writes. The
    // text of such a query gives no hint of it: SUBE changes rows, QUEMA moves a generator and
    // CUENTA just reads.
    conn().execute(
        "CREATE PROCEDURE SUBE RETURNS (N INTEGER) AS BEGIN "
        "UPDATE VENTAS SET IMPORTE = IMPORTE + 1; N = 1; SUSPEND; END");
    conn().execute("CREATE SEQUENCE G_PRUEBA");
    conn().execute("CREATE PROCEDURE QUEMA RETURNS (N BIGINT) AS BEGIN N = GEN_ID(G_PRUEBA, 1000); SUSPEND; END");
    conn().execute(
        "CREATE PROCEDURE CUENTA RETURNS (N INTEGER) AS BEGIN "
        "SELECT COUNT(*) FROM VENTAS INTO :N; SUSPEND; END");
    const QString before = db::Query::scalar(conn(), "SELECT SUM(IMPORTE) FROM VENTAS").asString();
    struct Case {
        const char* sql;
        const char* why;  // empty: it prints
    };
    // Four kinds in order: statements that are not SELECT, selects that change or lock rows,
    // selects that reach a generator, and selects that must print. The last kind has GEN_ID inside
    // a string and as a quoted column name, and comments ahead of WITH, so neither a bare text
    // search nor a look at the first word would do.
    const Case cases[] = {
        {"UPDATE VENTAS SET IMPORTE = 0", "no es una consulta SELECT"},
        {"DELETE FROM VENTAS", "no es una consulta SELECT"},
        {"INSERT INTO VENTAS (ID) VALUES (999)", "no es una consulta SELECT"},
        {"UPDATE VENTAS SET IMPORTE = 0 RETURNING ID", "no es una consulta SELECT"},
        {"EXECUTE PROCEDURE SUBE", "no es una consulta SELECT"},
        {"EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN UPDATE VENTAS SET IMPORTE = 0; N = 1; SUSPEND; END",
         "no es una consulta SELECT"},
        {"SELECT N FROM SUBE", "intenta modificar datos"},
        {"SELECT ID FROM VENTAS WITH LOCK", "intenta modificar datos"},
        {"SELECT GEN_ID(G_PRUEBA, 1000) FROM RDB$DATABASE", "llama a un generador"},
        {"select gen_id /* sube */ (\"G_PRUEBA\", 1) AS N FROM RDB$DATABASE", "llama a un generador"},
        {"SELECT NEXT VALUE FOR G_PRUEBA FROM RDB$DATABASE", "llama a un generador"},
        {"SELECT N FROM QUEMA", "llama a un generador"},
        {"SELECT ID FROM VENTAS WHERE ID = (SELECT GEN_ID(G_PRUEBA, 1) FROM RDB$DATABASE)", "llama a un generador"},
        {"SELECT 'GEN_ID(G_PRUEBA, 1)' AS T, \"GEN_ID\" FROM (SELECT 1 AS \"GEN_ID\" FROM RDB$DATABASE)", ""},
        {"SELECT N FROM CUENTA", ""},
        {"  /* resumen */ -- de ventas\nWITH T AS (SELECT ID FROM VENTAS) SELECT COUNT(*) AS N FROM T", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Escaping keeps the quotes and angle brackets of the SQL from breaking the XML around it.
        const QString xml = QString(
                                "<report><query name=\"qMain\"><sql>%1</sql></query>"
                                "<detail height=\"5\"><text>x</text></detail></report>")
                                .arg(QString(c.sql).toHtmlEscaped());
        try {
            prepare(xml.toUtf8().constData());
            // An empty why means the query should print. Getting here with a reason set fails, and
            // so does reaching the handler below without one.
            EXPECT_STREQ(c.why, "") << "printed";
        } catch (const report::Error& e) {
            EXPECT_TRUE(e.message().contains(tempPath("ventas.fr3"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("la consulta \"qMain\" " + QString(c.why))) << e.message().toStdString();
            EXPECT_STRNE(c.why, "") << e.message().toStdString();
        } catch (const db::Error& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        // Checked after every case, so a change is blamed on the query that made it. SUBE alone
        // would raise the sum by 60.
        EXPECT_EQ(db::Query::scalar(conn(), "SELECT SUM(IMPORTE) FROM VENTAS").asString(), before);
        EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM VENTAS").asInt(), 60);
        // A step of 0 reads the generator without moving it.
        EXPECT_EQ(db::Query::scalar(conn(), "SELECT GEN_ID(G_PRUEBA, 0) FROM RDB$DATABASE").asInt(), 0);
    }
}

// Sums, averages and counts of a field skip its nulls; COUNT() counts rows.
TEST_F(ReportRenderTest, AggregatesOverAColumnHoldingANull) {
    conn().execute("UPDATE VENTAS SET IMPORTE = NULL WHERE ID = 2");
    const char* xml = R"(<report><query name="qMain"><sql>SELECT ID, IMPORTE FROM VENTAS WHERE ID &lt;= 3</sql></query>
      <detail height="5"><text>[qMain.ID]</text></detail>
      <summary height="5"><text>[SUM(qMain.IMPORTE)]|[COUNT(qMain.IMPORTE)]|[COUNT()]|[AVG(qMain.IMPORTE)]|[MIN(qMain.IMPORTE)]|[MAX(qMain.IMPORTE)]</text></summary>
    </report>)";
    const report::PreparedReport rep = prepare(xml);
    QString summary;
    for (const report::RenderItem& ri : rep.pages.back().items)
        if (ri.text.contains('|')) summary = ri.text;
    // The amounts are 1.25, null and 3.75. The average is 5 / 2 = 2,5, where dividing by all three
    // rows would give 1,67. The sum keeps the two decimals of money and the average does not.
    EXPECT_EQ(summary, "5,00|2|3|2,5|1,25|3,75");
}

// A CSV field a spreadsheet would run as a formula is written as text; the
// file read back with Python's csv module.
TEST_F(ReportRenderTest, CsvFieldsThatLookLikeFormulasStayText) {
    struct Case {
        const char* value;
        const char* read;
    };
    // A leading =, +, - or @, also after a tab, gets an apostrophe in front unless the whole field
    // is a number. An equals sign further in is left alone, and separators and quotes must survive
    // the CSV quoting.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x.example\";\"ver\")", "'=HYPERLINK(\"http://x.example\";\"ver\")"},
        {"+34 600 111 222", "'+34 600 111 222"},
        {"-2+3", "'-2+3"},
        {"@SUMA(A1)", "'@SUMA(A1)"},
        {"\t=1+1", "'\t=1+1"},
        {"-5,00", "-5,00"},  // a negative amount stays a number
        {"-1.234,57", "-1.234,57"},
        {"a=b", "a=b"},
        {"Ana; \"la del =\"", "Ana; \"la del =\""},
    };
    std::vector<std::vector<db::Value>> rows;
    for (const Case& c : cases) rows.push_back({QString::fromUtf8(c.value)});
    // The report holds a pointer to these rows, so they are declared outside the hook and last
    // through the preparation.
    report::RowsSource datos(QStringList{"V"}, rows);
    const char* xml = R"(<report><dataset name="Datos"/>
      <detail dataset="Datos" height="5"><text left="0" top="0" width="100" height="5">[Datos.V]</text></detail></report>)";
    const report::PreparedReport rep = prepare(xml, [&](report::Report& r) { r.setDataSource("Datos", &datos); });
    const QString csv = tempPath("formulas.csv");
    report::exportReport(rep, report::ExportFormat::Csv, csv);
    int rc = 0;
    // Each first field is printed as JSON, which escapes tabs and quotes and so keeps one record
    // on one line. The utf-8-sig codec removes the byte order mark, which would otherwise become
    // part of the first value.
    const QString read = test::runPython(
        "import csv, sys, json\n"
        "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
        "    for row in csv.reader(f, delimiter=';'):\n"
        "        print(json.dumps(row[0] if row else ''))\n",
        {csv}, &rc);
    ASSERT_EQ(rc, 0) << read.toStdString();
    const QStringList lines = read.trimmed().split('\n');
    ASSERT_EQ(lines.size(), int(std::size(cases))) << read.toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        // A JSON document here needs an array or object at the top, so the text is wrapped in an
        // array and the two brackets are cut off again. This matches Python's output as long as
        // the cases are plain ASCII, since Python escapes other characters and Qt writes them as
        // they are.
        const QString expected =
            QString::fromUtf8(
                QJsonDocument(QJsonArray{QString::fromUtf8(cases[i].read)}).toJson(QJsonDocument::Compact))
                .mid(1)
                .chopped(1);
        EXPECT_EQ(lines[i], expected) << cases[i].value;
    }
}

}  // namespace

namespace {

// What an export proposes: the document's name once, whatever extension
// its title already has, in the program folder's "Documentos PDF" (made
// when missing), never a folder of the title's.
TEST(ExportProposal, TheDocumentsNameInTheProgramsPdfFolder) {
    const QString carpeta = qEnvironmentVariable("BRENVO_HOME") + "/Documentos PDF/";
    const struct {
        const char* titulo;
        const char* extension;
        const char* fichero;
    } casos[] = {
        {"Pedido Proveedor 1", ".pdf", "Pedido Proveedor 1.pdf"},
        {"OT_FAC_1.PDF", ".pdf", "OT_FAC_1.pdf"},
        {"Ventas260101_120000.pdf", ".xlsx", "Ventas260101_120000.xlsx"},
        {"Factura01.fr3", ".pdf", "Factura01.pdf"},
        {"../a/b:c", ".pdf", ".._a_b_c.pdf"},
        {"Versión 2.1", ".csv", "Versión 2.1.csv"},
        {"", ".pdf", "Documento.pdf"},
    };
    for (const auto& c : casos) {
        const QString propuesta = report::exportProposal(QString::fromUtf8(c.titulo), c.extension);
        // Both paths are normalised, so a doubled slash does not count as a difference.
        EXPECT_EQ(QDir::cleanPath(propuesta), QDir::cleanPath(carpeta + QString::fromUtf8(c.fichero))) << c.titulo;
    }
    // Nothing in this test creates the folder; asking for a proposal has to do it.
    EXPECT_TRUE(QFileInfo(carpeta).isDir());
}

}  // namespace
