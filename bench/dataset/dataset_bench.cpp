// Times the dataset layer beside the same work done straight on the OO API:
// opening and scrolling a large table, posting many edits one by one (each
// committing by itself, then all in one transaction) and keyed finds on a
// table not read to the end.
//
//   bench_dataset [--server HOST/PORT --password PW] [--rows N] [--edits N] [--finds N]

#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/db/transaction.h"

#include "../common/fb_reference.h"
#include "../common/report_error.h"
#include "../common/rounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

struct Options {
    QString server;
    QString password;
    int rows = 100000;
    int edits = 10000;
    int finds = 1000;
};

Options parse(const QStringList& args) {
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& k = args[i];
        const QString& v = args[i + 1];
        if (k == "--server") o.server = v;
        else if (k == "--password") o.password = v;
        else if (k == "--rows") o.rows = v.toInt();
        else if (k == "--edits") o.edits = v.toInt();
        else if (k == "--finds") o.finds = v.toInt();
    }
    return o;
}

QString code(int i) { return QString("ART%1").arg(i, 8, 10, QChar('0')); }

void createTable(db::Connection& c, int rows) {
    c.execute(
        "CREATE TABLE ARTICULOS (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(18) NOT NULL, "
        "DESCRIPCION VARCHAR(50), PRECIO NUMERIC(18,4), STOCK NUMERIC(18,3), FAMILIA VARCHAR(20), "
        "ALTA TIMESTAMP, NOTAS VARCHAR(100))");
    c.execute("CREATE INDEX IDX_ARTICULOS_CODIGO ON ARTICULOS (CODIGO)");
    db::Transaction t(c);
    t.start();
    db::Query q(c, t,
                "INSERT INTO ARTICULOS VALUES (:ID, :CODIGO, :DESCRIPCION, :PRECIO, :STOCK, :FAMILIA, :ALTA, :NOTAS)");
    const QDateTime when(QDate(2026, 1, 1), QTime(8, 0));
    for (int i = 1; i <= rows; ++i) {
        // Codes in another order than the key, so the index order is its own.
        int k = int((qint64(i) * 7919) % rows) + 1;
        q.setParams({{"ID", i},
                     {"CODIGO", code(k)},
                     {"DESCRIPCION", QString("Artículo de prueba número %1").arg(i)},
                     {"PRECIO", db::Decimal{qint64(i) * 125, 4}},
                     {"STOCK", db::Decimal{qint64(i % 50) * 1000, 3}},
                     {"FAMILIA", QString("FAMILIA %1").arg(i % 40)},
                     {"ALTA", when.addSecs(i)},
                     {"NOTAS", i % 3 == 0 ? db::Value() : db::Value("nota")}});
        q.execute();
    }
    t.commit();
}

// Best of three runs (or `runs`), in milliseconds.
double best(const std::function<void()>& work, int runs = 3) {
    double b = 1e18;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        work();
        b = std::min(b, double(t.nsecsElapsed()) / 1e6);
    }
    return b;
}

void report(const char* what, double dataset, double plain, int count) {
    std::printf("%-42s %10.1f ms %10.1f ms %8.2fx   (%.2f / %.2f us each)\n", what, dataset, plain,
                plain > 0 ? dataset / plain : 0.0, dataset * 1000 / count, plain * 1000 / count);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    db::prepareEnvironment(QCoreApplication::applicationDirPath());
    Options o = parse(app.arguments());
    if (o.edits * 8 > o.rows) o.edits = o.rows / 8;
    QTemporaryDir dir;
    db::ConnectionParams p;
    p.database = dir.filePath("bench.fdb");
    if (!o.server.isEmpty()) {
        p.server = o.server.section('/', 0, 0);
        p.port = o.server.section('/', 1, 1).toInt();
        p.password = o.password;
    }
    try {
        db::Connection::createDatabase(p);
        db::Connection c(p);
        c.open();
        QElapsedTimer load;
        load.start();
        createTable(c, o.rows);
        std::printf("%s, %d rows loaded in %.0f ms\n\n", o.server.isEmpty() ? "embedded" : "server", o.rows,
                    double(load.elapsed()));
        std::printf("%-42s %13s %13s %9s\n", "", "dataset", "OO API", "ratio");
        const QString target = p.connectionString();
        auto rdbHolder = std::make_unique<ref::Db>(target, p.user, p.password);
        ref::Db& rdb = *rdbHolder;

        // Open and scroll every row, reading two fields of each; the
        // reference fetches as a plain client would, every row into one
        // message buffer, the two fields decoded from it.
        qint64 sink = 0;
        auto dsScrollRun = [&] {
            db::TableDataset ds(&c, "ARTICULOS");
            ds.open();
            db::Field& codeField = ds["CODIGO"];
            db::Field& price = ds["PRECIO"];
            for (; !ds.eof(); ds.next()) sink += codeField.asString().size() + price.asMoney().units;
        };
        auto refScrollRun = [&] {
            ref::ITransaction* t = rdb.start(true);
            {
                ref::Stmt q(
                    rdb, t,
                    "SELECT ID, CODIGO, DESCRIPCION, PRECIO, STOCK, FAMILIA, ALTA, NOTAS FROM ARTICULOS ORDER BY ID");
                q.open(t);
                while (q.fetch()) sink += q.textAt(1).size() + q.intAt(3);
                q.close();
            }
            ref::Db::commit(t);
        };
        const bench::Alternadas scroll = bench::alternadas(dsScrollRun, refScrollRun, 5);
        const double refScroll = scroll.referencia;
        report("open and scroll all rows (one buffer)", scroll.nuestro, refScroll, o.rows);

        double dsByName = best([&] {
            db::TableDataset ds(&c, "ARTICULOS");
            ds.open();
            for (; !ds.eof(); ds.next()) sink += ds["CODIGO"].asString().size() + ds["PRECIO"].asMoney().units;
        });
        report("  same, fields found by name on each row", dsByName, refScroll, o.rows);

        // Edits posted one by one, each committing by itself; every run on rows
        // not edited before, so record versions weigh the same on both sides.
        // Both sides read the rows they change and no others: a dataset open
        // in a started transaction reads all its rows at once (its cursor
        // would end with the commit), so it is opened on those rows.
        int range = 0;
        auto datasetEdits = [&](bool oneTransaction) {
            int first = range++ * o.edits + 1;
            db::TableDataset ds(&c, "ARTICULOS");
            ds.setFilter("ID >= :PRIMERO AND ID < :FIN", {{"PRIMERO", first}, {"FIN", first + o.edits}});
            if (oneTransaction) c.defaultTransaction().start();
            ds.open();
            for (int i = 0; i < o.edits; ++i, ds.next()) {
                ds.edit();
                ds["PRECIO"].setAsMoney(db::Decimal{qint64(i) * 10 + 1, 4});
                ds.post();
            }
            if (oneTransaction) c.defaultTransaction().commit();
        };
        auto referenceEdits = [&](bool oneTransaction) {
            int first = range++ * o.edits + 1;
            ref::ITransaction* rt = rdb.start(true);
            ref::ITransaction* wt = oneTransaction ? rdb.start(false) : nullptr;
            {
                ref::Stmt sel(rdb, rt,
                              "SELECT ID, CODIGO, DESCRIPCION, PRECIO, STOCK, FAMILIA, ALTA, NOTAS FROM ARTICULOS "
                              "WHERE ID >= ? AND ID < ? ORDER BY ID");
                ref::Stmt upd(rdb, rt, "UPDATE ARTICULOS SET PRECIO = ? WHERE ID = ?");
                sel.setInt(0, first);
                sel.setInt(1, first + o.edits);
                sel.open(rt);
                for (int i = 0; i < o.edits && sel.fetch(); ++i) {
                    upd.setInt(0, qint64(i) * 10 + 1);
                    upd.setInt(1, sel.intAt(0));
                    ref::ITransaction* t = wt ? wt : rdb.start(false);
                    upd.execute(t);
                    if (!wt) ref::Db::commit(t);
                }
                sel.close();
            }
            if (wt) ref::Db::commit(wt);
            ref::Db::commit(rt);
        };
        // Each committing by itself costs the disk's synchronous writes on both
        // sides alike; a tenth of the edits shows it.
        const int all = o.edits;
        o.edits = std::max(1, all / 10);
        double dsEdits = best([&] { datasetEdits(false); }, 2);
        double refEdits = best([&] { referenceEdits(false); }, 2);
        report("post edits (auto-commit each)", dsEdits, refEdits, o.edits);
        o.edits = all;
        double dsEditsOne = best([&] { datasetEdits(true); }, 2);
        double refEditsOne = best([&] { referenceEdits(true); }, 2);
        report("post edits in one transaction", dsEditsOne, refEditsOne, o.edits);

        // Keyed finds on the code index of a table not read to the end.
        QRandomGenerator rnd(42);
        std::vector<int> keys;
        for (int i = 0; i < o.finds; ++i) keys.push_back(int(rnd.bounded(o.rows)) + 1);
        auto dsFindsRun = [&] {
            db::TableDataset ds(&c, "ARTICULOS");
            ds.setIndexName("IDX_ARTICULOS_CODIGO");
            ds.open();
            for (int k : keys)
                if (ds.findKey({code(k)})) sink += ds["ID"].asInt();
        };
        auto refFindsRun = [&] {
            ref::ITransaction* t = rdb.start(true);
            {
                ref::Stmt q(rdb, t,
                            "SELECT FIRST 1 ID, CODIGO, DESCRIPCION, PRECIO, STOCK, FAMILIA, ALTA, NOTAS "
                            "FROM ARTICULOS WHERE CODIGO = ? ORDER BY CODIGO");
                for (int k : keys) {
                    q.setText(0, code(k));
                    q.open(t);
                    if (q.fetch()) sink += q.intAt(0);
                    q.close();
                }
            }
            ref::Db::commit(t);
        };
        // A thousand finds take a few milliseconds: rounds enough that one
        // the machine slows does not decide the figure.
        const bench::Alternadas finds = bench::alternadas(dsFindsRun, refFindsRun, 9);
        report("find by index key", finds.nuestro, finds.referencia, o.finds);
        std::printf("\n");
        std::printf("(scroll and find: median of the ratios of rounds taken in turns)\n");
        ref::printRatio("dataset-scroll", scroll.proporcion, 1, 1.2);
        ref::printRatio("dataset-edits", dsEditsOne, refEditsOne, 1.5);
        ref::printRatio("keyed-find", finds.proporcion, 1, 1.5);
        std::printf("(checksum %lld)\n", static_cast<long long>(sink));
        rdbHolder.reset();
        c.close();
        db::Connection::dropDatabase(p);
    } catch (...) {
        return bench::informaError();
    }
    return 0;
}
