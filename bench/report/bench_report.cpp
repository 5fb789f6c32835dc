// A 1,000-page listing (50,000 rows) from an embedded database to PDF:
// prints the time of each step and the peak memory.
//   cmake --build build --target bench_report && build/bin/bench_report [rows]

#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/exports.h"
#include "platform/report/render.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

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

double seconds(QElapsedTimer& t)
{
    const double s = t.nsecsElapsed() / 1e9;
    t.restart();
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    db::prepareEnvironment(QString());
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 50000;
    QTemporaryDir dir;
    db::ConnectionParams p;
    p.database = dir.filePath("bench.fdb");
    p.user = "SYSDBA";
    db::Connection::createDatabase(p);
    db::Connection conn(p);
    conn.open();
    conn.execute("CREATE TABLE MOVIMIENTOS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE VARCHAR(50), FECHA DATE, "
                 "CONCEPTO VARCHAR(80), IMPORTE NUMERIC(18,4))");
    QElapsedTimer t;
    t.start();
    {
        db::Transaction tr(conn);
        tr.start();
        db::Query ins(conn, tr, "INSERT INTO MOVIMIENTOS VALUES (:ID, :C, :F, :K, :I)");
        for (int i = 1; i <= rows; ++i) {
            ins.setParams({{"ID", i}, {"C", QString("Cliente %1").arg(i % 40, 2, 10, QChar('0'))},
                           {"F", QDate(2026, 1, 1).addDays(i % 365)},
                           {"K", QString("Reparación de aparato, referencia %1").arg(i)},
                           {"I", db::Decimal{qint64(i % 997) * 1250, 4}}});
            ins.execute();
        }
        tr.commit();
    }
    std::printf("filas: %d (carga de la base %.2f s)\n", rows, seconds(t));

    report::Report r;
    r.setTemplate(report::Template::parse(kTemplate));
    r.setConnection(&conn);
    const report::PreparedReport prepared = r.prepare();
    std::printf("preparar: %.2f s, %d páginas\n", seconds(t), prepared.pageCount());
    const QString pdf = dir.filePath("bench.pdf");
    report::writePdf(prepared, pdf);
    std::printf("PDF: %.2f s, %.1f MB\n", seconds(t), QFileInfo(pdf).size() / 1e6);
    report::exportReport(prepared, report::ExportFormat::Xlsx, dir.filePath("bench.xlsx"));
    std::printf("XLSX: %.2f s\n", seconds(t));
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("memoria máxima: %.0f MB\n", u.ru_maxrss / 1024.0);
    return 0;
}
