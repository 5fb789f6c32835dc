// A 1,000-page listing (50,000 rows) from an embedded database to PDF:
// prints the time of each step and the peak memory; beside it the same
// listing read with the OO API, laid out and painted by hand (fixed band
// heights, the same texts, fonts and borders), which is the floor any
// report engine stands on.
//   cmake --build build --target bench_report && build/bin/bench_report [rows]

#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/exports.h"
#include "platform/report/render.h"
#include "platform/report/report.h"

#include "../common/fb_reference.h"
#include "../common/reference_pdf.h"
#include "../common/rounds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Fills a temporary database with generated movements, then produces one listing twice, through
// the report engine from the template below and through referencePrepare and referencePdf. The
// reference keeps its pages as lists of positioned texts in millimetres, so layout and painting
// can be timed apart, as they are for the engine. Both sides run in main through one helper that
// shares a single timer and swaps the order each round. The page counts must agree before any
// ratio is printed. The template's positions and heights are repeated as numbers in
// referencePrepare, so a change to one has to be made in the other.
const char* kTemplate = R"(<report name="Banco de pruebas">
  <query name="qMain"><sql>SELECT ID, CLIENTE, FECHA, CONCEPTO, IMPORTE
FROM
MOVIMIENTOS M
ORDER BY CLIENTE, ID</sql></query>
  <title height="10"><text left="0" top="0" width="190" height="8" size="14" bold="true">Movimientos por cliente</text></title>
  <pageHeader height="6">
    <text left="0" top="0" width="20" height="5" bold="true" border="bottom">Número</text>
    <text left="20" top="0" width="25" height="5" bold="true" border="bottom">Fecha</text>
    <text left="45" top="0" width="115" height="5" bold="true" border="bottom">Concepto</text>
    <text left="160" top="0" width="30" height="5" bold="true" border="bottom" align="right">Importe</text>
  </pageHeader>
  <group expression="[qMain.CLIENTE]">
    <header height="5"><text left="0" top="0" width="190" height="5" bold="true">[qMain.CLIENTE]</text></header>
    <footer height="5"><text left="100" top="0" width="60" height="5" align="right">[COUNT()] movimientos</text>
      <text left="160" top="0" width="30" height="5" align="right" bold="true">[SUM(qMain.IMPORTE)]</text></footer>
  </group>
  <detail height="5.3">
    <text left="0" top="0" width="20" height="5">[qMain.ID]</text>
    <text left="20" top="0" width="25" height="5">[qMain.FECHA]</text>
    <text left="45" top="0" width="115" height="5">[qMain.CONCEPTO]</text>
    <text left="160" top="0" width="30" height="5" align="right">[qMain.IMPORTE]</text>
  </detail>
  <summary height="6"><text left="0" top="0" width="190" height="5" bold="true">Total: [SUM(qMain.IMPORTE)]</text></summary>
  <pageFooter height="5"><text left="0" top="0" width="190" height="5" align="right">Página [PAGE] de [PAGES]</text></pageFooter>
</report>)";

using bench::mediana;

// Reading also restarts the clock, so back-to-back calls time consecutive steps, and a call whose
// result is dropped just sets a new starting point. The timer must already be running.
double seconds(QElapsedTimer& t) {
    const double s = t.nsecsElapsed() / 1e9;
    t.restart();
    return s;
}

// ---- the reference: the same pages made by hand ------------------------------

struct RefItem {
    QRectF rect;  // mm
    QString text;
    // Used directly as an index into the fonts array of referencePdf, so the order there must
    // match.
    int font;  // 0 plain, 1 bold, 2 title
    // Qt alignment flags; 0 leaves drawText at its default, left and top.
    int align;
    bool bottomBorder;
};

struct RefRow {
    qint64 id;
    QString cliente, fecha, concepto;
    qint64 importe;  // units at scale 4
};

// Rounds to cents and writes a dot for thousands and a comma for decimals. For example 12345678
// units (1234.5678) plus 50, divided by 100, gives 123457 cents, shown as "1.234,57".
QString money(qint64 units4) {
    const bool neg = units4 < 0;
    qint64 cents = (neg ? -units4 : units4 + 50) / 100;
    QString ent = QString::number(cents / 100);
    // Goes from right to left, so a dot already inserted doesn't shift the positions still to be
    // visited; the i > 0 test keeps a dot from leading the number.
    for (int i = ent.size() - 3; i > 0; i -= 3) ent.insert(i, '.');
    return (neg ? "-" : "") + ent + ',' + QString::number(cents % 100).rightJustified(2, '0');
}

// Reads all the rows first and lays them out afterwards, moving y down the current page. An empty
// table still gives one page, with the title, the column headings and a total of "0,00".
std::vector<std::vector<RefItem>> referencePrepare(ref::Db& rdb) {
    std::vector<RefRow> rows;
    ref::ITransaction* t = rdb.start(true);
    {
        // The inner block destroys the statement before its transaction is committed. The order by
        // customer is what keeps each group's rows together for the loop below.
        ref::Stmt q(rdb, t, "SELECT ID, CLIENTE, FECHA, CONCEPTO, IMPORTE FROM MOVIMIENTOS M ORDER BY CLIENTE, ID");
        q.open(t);
        ref::IUtil* u = ref::master()->getUtilInterface();
        while (q.fetch()) {
            unsigned y = 0, m = 0, dd = 0;
            u->decodeDate(q.dateAt(2), &y, &m, &dd);
            rows.push_back({q.intAt(0), q.textAt(1), QDate(int(y), int(m), int(dd)).toString("dd/MM/yyyy"), q.textAt(3),
                            q.intAt(4)});
        }
        q.close();
    }
    ref::Db::commit(t);

    // On a 297 mm page the body runs from 10 to 282 mm, and the 5 mm page footer starts exactly at
    // limit. A page that continues a group has its first row at 21 mm (10 + 6 + 5), so 49 rows of
    // 5.3 mm fit.
    const double top = 10, limit = 297 - 10 - 5, left = 10;
    // Starts with one page because everything below writes to pages.back().
    std::vector<std::vector<RefItem>> pages(1);
    double y = top;
    auto header = [&] {
        const double x[] = {0, 20, 45, 160}, w[] = {20, 25, 115, 30};
        const char* t[] = {"Número", "Fecha", "Concepto", "Importe"};
        for (int i = 0; i < 4; ++i)
            pages.back().push_back({QRectF(left + x[i], y, w[i], 5), t[i], 1, i == 3 ? int(Qt::AlignRight) : 0, true});
        y += 6;
    };
    // The customer whose group is open: a page that continues it starts
    // with its heading again, as the report's own pages do.
    QString abierto;
    // Call it before using y or pages.back() for a band of height h, since it may change both. A
    // band that ends exactly on the limit stays on the page; otherwise a new page is opened with
    // the column headings and, if a group is open, its heading.
    auto room = [&](double h) {
        if (y + h <= limit) return;
        pages.emplace_back();
        y = top;
        header();
        if (abierto.isEmpty()) return;
        pages.back().push_back({QRectF(left, y, 190, 5), abierto, 1, 0, false});
        y += 5;
    };
    pages.back().push_back({QRectF(left, y, 190, 8), "Movimientos por cliente", 2, 0, false});
    y += 10;
    header();
    qint64 total = 0;
    // No increment here: the inner loop advances i, and it takes at least one row because the row
    // at i is the one that gave cliente its value.
    for (size_t i = 0; i < rows.size();) {
        const QString cliente = rows[i].cliente;
        room(5);
        pages.back().push_back({QRectF(left, y, 190, 5), cliente, 1, 0, false});
        y += 5;
        // Set only once the heading is placed; set earlier, a page break in room would print the
        // heading twice. An empty customer name counts as no open group, so its heading isn't
        // repeated.
        abierto = cliente;
        qint64 suma = 0;
        int n = 0;
        for (; i < rows.size() && rows[i].cliente == cliente; ++i, ++n) {
            const RefRow& r = rows[i];
            room(5.3);
            // Taken after room, which may add a page: that would leave an earlier reference on the
            // previous page, or dangling if the vector reallocates.
            auto& pg = pages.back();
            pg.push_back({QRectF(left, y, 20, 5), QString::number(r.id), 0, 0, false});
            pg.push_back({QRectF(left + 20, y, 25, 5), r.fecha, 0, 0, false});
            pg.push_back({QRectF(left + 45, y, 115, 5), r.concepto, 0, 0, false});
            pg.push_back({QRectF(left + 160, y, 30, 5), money(r.importe), 0, int(Qt::AlignRight), false});
            // The row advances by the template's detail height, 5.3, although its boxes are 5
            // high.
            y += 5.3;
            suma += r.importe;
        }
        total += suma;
        // The group is still open here, so a footer pushed to a new page goes under the repeated
        // heading.
        room(5);
        pages.back().push_back(
            {QRectF(left + 100, y, 60, 5), QString("%1 movimientos").arg(n), 0, int(Qt::AlignRight), false});
        pages.back().push_back({QRectF(left + 160, y, 30, 5), money(suma), 1, int(Qt::AlignRight), false});
        y += 5;
        // Closed before the next room call, so that neither the next group nor the grand total
        // brings this heading back.
        abierto.clear();
    }
    room(6);
    pages.back().push_back({QRectF(left, y, 190, 5), "Total: " + money(total), 1, 0, false});
    // The page footers need the final page count, so they are added in a second pass.
    const int count = int(pages.size());
    for (int p = 0; p < count; ++p)
        pages[size_t(p)].push_back({QRectF(left, limit, 190, 5), QString("Página %1 de %2").arg(p + 1).arg(count), 0,
                                    int(Qt::AlignRight), false});
    return pages;
}

void referencePdf(const std::vector<std::vector<RefItem>>& pages, const QString& file) {
    QPdfWriter pdf(file);
    ref::setUpPdf(pdf, "Banco de pruebas");
    QPainter p(&pdf);
    QFont fonts[3] = {QFont("DejaVu Sans"), QFont("DejaVu Sans"), QFont("DejaVu Sans")};
    fonts[0].setPointSizeF(9);
    fonts[1].setPointSizeF(9);
    fonts[1].setBold(true);
    fonts[2].setPointSizeF(14);
    fonts[2].setBold(true);
    // Device units per millimetre at 1200 dots per inch, about 47.24, so a 5 mm box is about 236
    // units high. It holds only while the writer works at that resolution.
    const double k = 1200 / 25.4;
    for (size_t i = 0; i < pages.size(); ++i) {
        // The writer already has its first page when painting begins; a newPage before it would
        // leave a blank one.
        if (i > 0) pdf.newPage();
        for (const RefItem& it : pages[i]) {
            const QRectF box(it.rect.left() * k, it.rect.top() * k, it.rect.width() * k, it.rect.height() * k);
            p.setFont(fonts[it.font]);
            p.setPen(Qt::black);
            // The text is inset 0.4 mm on each side, while the border below spans the whole box.
            p.drawText(box.adjusted(0.4 * k, 0, -0.4 * k, 0), it.align | Qt::TextSingleLine, it.text);
            if (it.bottomBorder) p.drawLine(box.bottomLeft(), box.bottomRight());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    db::prepareEnvironment(QString());
    QApplication app(argc, argv);
    // An argument that isn't a number gives 0, and the listing is then made over an empty table.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 50000;
    // Declared before the connections so that it's destroyed after them, taking the database and
    // the exported files with it.
    QTemporaryDir dir;
    db::ConnectionParams p;
    p.database = dir.filePath("bench.fdb");
    p.user = "SYSDBA";
    db::Connection::createDatabase(p);
    db::Connection conn(p);
    conn.open();
    conn.execute(
        "CREATE TABLE MOVIMIENTOS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE VARCHAR(50), FECHA DATE, "
        "CONCEPTO VARCHAR(80), IMPORTE NUMERIC(18,4))");
    QElapsedTimer t;
    t.start();
    {
        db::Transaction tr(conn);
        tr.start();
        db::Query ins(conn, tr, "INSERT INTO MOVIMIENTOS VALUES (:ID, :C, :F, :K, :I)");
        for (int i = 1; i <= rows; ++i) {
            // The values depend only on i, so each run loads the same data. The two-digit padding
            // makes text order match number order, and 50,000 rows give each of the 40 customers
            // 1,250. Amounts repeat every 997 rows: i = 10 gives 12500 units, or 1.25.
            ins.setParams({{"ID", i},
                           {"C", QString("Cliente %1").arg(i % 40, 2, 10, QChar('0'))},
                           {"F", QDate(2026, 1, 1).addDays(i % 365)},
                           {"K", QString("Reparación de aparato, referencia %1").arg(i)},
                           {"I", db::Decimal{qint64(i % 997) * 1250, 4}}});
            ins.execute();
        }
        // The reference reads through its own connection, so the rows must be committed before it
        // can see them.
        tr.commit();
    }
    std::printf("filas: %d (carga de la base %.2f s)\n", rows, seconds(t));

    report::Report r;
    r.setTemplate(report::Template::parse(kTemplate));
    r.setConnection(&conn);
    ref::Db rdb(p.connectionString(), p.user, p.password);
    // Each side once first, not counted (the table read from disk, the
    // fonts loaded); then rounds with the side going first taking turns:
    // the median of each side, and the median of the rounds' ratios (the
    // two sides of a round ran next to each other, so the ratio leaves out
    // how the machine's load drifts).
    struct Medianas {
        double nuestro, suyo, proporcion;
    };
    auto alternas = [&](int rondas, const std::function<void()>& nuestro, const std::function<void()>& suyo) {
        std::vector<double> a, b, q;
        for (int ronda = 0; ronda < rondas; ++ronda) {
            for (int k = 0; k < 2; ++k) {
                // Round 0 runs ours and then the reference, round 1 the reference and then ours,
                // and so on.
                const bool elNuestro = (ronda + k) % 2 == 0;
                // Drops the time spent since the last reading, so only the call itself is
                // measured.
                seconds(t);
                elNuestro ? nuestro() : suyo();
                (elNuestro ? a : b).push_back(seconds(t));
            }
            // Each side has added one time in this round, whichever went first, so the two last
            // entries belong together.
            q.push_back(a.back() / b.back());
        }
        return Medianas{mediana(a), mediana(b), mediana(q)};
    };
    // These uncounted results also set up the variables that the timed rounds overwrite; the PDF
    // step then uses what the last round left.
    report::PreparedReport prepared = r.prepare();
    std::vector<std::vector<RefItem>> pages = referencePrepare(rdb);
    const Medianas preparar = alternas(
        9, [&] { prepared = r.prepare(); }, [&] { pages = referencePrepare(rdb); });
    const double ourPrepare = preparar.nuestro, refPrepare = preparar.suyo;
    std::printf("preparar: %.2f s, %d páginas\n", ourPrepare, prepared.pageCount());
    const QString pdf = dir.filePath("bench.pdf"), refFile = dir.filePath("reference.pdf");
    report::writePdf(prepared, pdf);
    referencePdf(pages, refFile);
    const Medianas escribir = alternas(
        5, [&] { report::writePdf(prepared, pdf); }, [&] { referencePdf(pages, refFile); });
    const double ourPdf = escribir.nuestro, refPdf = escribir.suyo;
    const qint64 ourSize = QFileInfo(pdf).size();
    std::printf("PDF: %.2f s, %.1f MB\n", ourPdf, ourSize / 1e6);
    // Restarts the clock so that the PDF rounds and the printing don't count towards the XLSX
    // time, which is a single run with no reference.
    seconds(t);
    report::exportReport(prepared, report::ExportFormat::Xlsx, dir.filePath("bench.xlsx"));
    std::printf("XLSX: %.2f s\n", seconds(t));

    const qint64 refSize = QFileInfo(refFile).size();
    std::printf("a mano sobre la OO API: preparar %.2f s (%zu páginas), PDF %.2f s, %.1f MB\n", refPrepare,
                pages.size(), refPdf, refSize / 1e6);
    // Other pages would be other work: then the rows fail, and so does the bench.
    if (int(pages.size()) != prepared.pageCount()) {
        std::fprintf(stderr, "las páginas no coinciden: el informe %d, a mano %zu\n", prepared.pageCount(),
                     pages.size());
        // The same names as the printRatio calls below, so each measure has its row on failure
        // too.
        for (const char* fila : {"report-prepare", "report-pdf", "report-size"})
            std::printf("ratio %s fallo goal -\n", fila);
        return 1;
    }
    // The two time ratios were already taken round by round, so they go in against 1; the file
    // sizes go in as a pair.
    ref::printRatio("report-prepare", preparar.proporcion, 1, 2);
    ref::printRatio("report-pdf", escribir.proporcion, 1, 1.2);
    ref::printRatio("report-size", double(ourSize), double(refSize), 1.3);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in kilobytes. The peak covers the whole process, including the load,
    // the reference's pages and the XLSX export, not the report engine alone.
    std::printf("memoria máxima: %.0f MB\n", u.ru_maxrss / 1024.0);
    return 0;
}
