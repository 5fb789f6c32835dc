// Times the dataset layer beside the same work done with plain statements:
// opening and scrolling a large table, posting many edits one by one (each
// committing by itself) and keyed finds on a table not read to the end.
//
//   bench_dataset [--server HOST/PORT --password PW] [--rows N] [--edits N] [--finds N]

#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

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
    c.execute("CREATE TABLE ARTICULOS (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(18) NOT NULL, "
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

// Best of three runs, in milliseconds.
double best(const std::function<void()>& work) {
    double b = 1e18;
    for (int run = 0; run < 3; ++run) {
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
    if (o.edits * 6 > o.rows) o.edits = o.rows / 6;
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
        std::printf("%-42s %13s %13s %9s\n", "", "dataset", "statements", "ratio");

        // Open and scroll every row, reading two fields of each.
        qint64 sink = 0;
        double dsScroll = best([&] {
            db::TableDataset ds(&c, "ARTICULOS");
            ds.open();
            db::Field& codeField = ds["CODIGO"];
            db::Field& price = ds["PRECIO"];
            for (; !ds.eof(); ds.next()) sink += codeField.asString().size() + price.asMoney().units;
        });
        double plainScroll = best([&] {
            db::Query q(c, "SELECT ID, CODIGO, DESCRIPCION, PRECIO, STOCK, FAMILIA, ALTA, NOTAS FROM ARTICULOS ORDER BY ID");
            q.execute();
            while (q.next()) sink += q.value(1).asString().size() + q.value(3).asDecimal(4).units;
        });
        report("open and scroll all rows", dsScroll, plainScroll, o.rows);

        double dsByName = best([&] {
            db::TableDataset ds(&c, "ARTICULOS");
            ds.open();
            for (; !ds.eof(); ds.next()) sink += ds["CODIGO"].asString().size() + ds["PRECIO"].asMoney().units;
        });
        report("  same, fields found by name on each row", dsByName, plainScroll, o.rows);

        // Edits posted one by one, each committing by itself; every run on rows
        // not edited before, so record versions weigh the same on both sides.
        int range = 0;
        double dsEdits = best([&] {
            int first = range++ * o.edits + 1;
            db::TableDataset ds(&c, "ARTICULOS");
            ds.open();
            ds.findKey({first});
            for (int i = 0; i < o.edits; ++i, ds.next()) {
                ds.edit();
                ds["PRECIO"].setAsMoney(db::Decimal{qint64(i) * 10 + 1, 4});
                ds.post();
            }
        });
        double plainEdits = best([&] {
            int first = range++ * o.edits + 1;
            db::Query q(c, "UPDATE ARTICULOS SET PRECIO = :PRECIO WHERE ID = :ID");
            for (int i = 0; i < o.edits; ++i) {
                q.setParam("PRECIO", db::Decimal{qint64(i) * 10 + 1, 4});
                q.setParam("ID", first + i);
                q.execute();
            }
        });
        report("post edits (auto-commit each)", dsEdits, plainEdits, o.edits);

        // Keyed finds on the code index of a table not read to the end.
        QRandomGenerator rnd(42);
        std::vector<int> keys;
        for (int i = 0; i < o.finds; ++i) keys.push_back(int(rnd.bounded(o.rows)) + 1);
        double dsFinds = best([&] {
            db::TableDataset ds(&c, "ARTICULOS");
            ds.setIndexName("IDX_ARTICULOS_CODIGO");
            ds.open();
            for (int k : keys)
                if (ds.findKey({code(k)})) sink += ds["ID"].asInt();
        });
        double plainFinds = best([&] {
            db::Query q(c, "SELECT FIRST 1 ID, CODIGO, DESCRIPCION, PRECIO, STOCK, FAMILIA, ALTA, NOTAS "
                           "FROM ARTICULOS WHERE CODIGO = :CODIGO ORDER BY CODIGO, ID");
            for (int k : keys) {
                q.setParam("CODIGO", code(k));
                q.execute();
                if (q.next()) sink += q.value(0).asInt();
                q.close();
            }
        });
        report("find by index key", dsFinds, plainFinds, o.finds);
        // What a find that goes on reading from the record costs with a plain cursor.
        double plainFindsRead = best([&] {
            db::Query q(c, "SELECT ID, CODIGO, DESCRIPCION, PRECIO, STOCK, FAMILIA, ALTA, NOTAS "
                           "FROM ARTICULOS WHERE CODIGO >= :CODIGO ORDER BY CODIGO");
            for (int k : keys) {
                q.setParam("CODIGO", code(k));
                q.execute();
                for (int i = 0; i < 16 && q.next(); ++i) sink += q.value(0).asInt();
                q.close();
            }
        });
        report("  statements reading 16 rows on from it", dsFinds, plainFindsRead, o.finds);
        std::printf("\n(checksum %lld)\n", static_cast<long long>(sink));
        c.close();
        db::Connection::dropDatabase(p);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n  in: %s\n", qPrintable(e.message()), qPrintable(e.statement()));
        return 1;
    }
    return 0;
}
