#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/db/table_metadata.h"
#include "platform/db/transaction.h"
#include "support/database_fixture.h"

#include <QCoreApplication>
#include <QProcess>

#include <functional>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

class QueryTest : public test::DatabaseTest {
protected:
    QueryTest() : DatabaseTest("empty") {}
};

TEST_F(QueryTest, EveryTypeRoundTrips) {
    conn().execute(
        "CREATE TABLE TIPOS (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER, B BIGINT, "
        "M NUMERIC(18,4), N2 NUMERIC(15,2), DD DOUBLE PRECISION, F FLOAT, C CHAR(10), V VARCHAR(40), "
        "L BOOLEAN, D DATE, T TIME, TS TIMESTAMP, TX BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY, "
        "O CHAR(4) CHARACTER SET OCTETS)");
    struct Case {
        const char* column;
        db::Value in;
        db::Value out;
        db::Type type;
    };
    const QDateTime ts(QDate(2026, 12, 15), QTime(10, 20, 30, 450));
    const Case cases[] = {
        {"S", -32000, qint64(-32000), db::Type::Integer},
        {"I", 2147483647, qint64(2147483647), db::Type::Integer},
        {"B", qint64(9000000000000000000), qint64(9000000000000000000), db::Type::Integer},
        {"M", db::Decimal{123456789012345678, 4}, db::Decimal{123456789012345678, 4}, db::Type::Decimal},
        {"M", db::Value::money(0.1 + 0.2), db::Decimal{3000, 4}, db::Type::Decimal},
        {"M", 12, db::Decimal{120000, 4}, db::Type::Decimal},
        {"M", "7.5", db::Decimal{75000, 4}, db::Type::Decimal},
        {"N2", 1.125, db::Decimal{113, 2}, db::Type::Decimal},
        {"DD", 3.25, 3.25, db::Type::Float},
        {"F", 0.5, 0.5, db::Type::Float},
        {"C", "ab", "ab", db::Type::Text},
        {"C", QString("ñandú"), QString("ñandú"), db::Type::Text},
        {"V", QString("Línea con acentos: áéíóú"), QString("Línea con acentos: áéíóú"), db::Type::Text},
        {"V", "", "", db::Type::Text},
        {"L", true, true, db::Type::Boolean},
        {"L", false, false, db::Type::Boolean},
        {"L", 1, true, db::Type::Boolean},
        {"D", QDate(2026, 2, 28), QDate(2026, 2, 28), db::Type::Date},
        {"T", QTime(23, 59, 58, 120), QTime(23, 59, 58, 120), db::Type::Time},
        {"TS", ts, ts, db::Type::Timestamp},
        {"TX", QString(40000, QChar(u'é')), QString(40000, QChar(u'é')), db::Type::Text},
        {"BB", QByteArray("\x00\x01\xff", 3), QByteArray("\x00\x01\xff", 3), db::Type::Blob},
        {"O", QByteArray("ab\0c", 4), QByteArray("ab\0c", 4), db::Type::Blob},
    };
    int id = 0;
    for (const Case& c : cases) {
        for (const db::Value& in : {c.in, db::Value()}) {
            ++id;
            QString col = c.column;
            DB_ASSERT_NO_THROW(conn().execute(QString("INSERT INTO TIPOS (ID, %1) VALUES (:ID, :V)").arg(col),
                                              {{"ID", id}, {"V", in}}));
            db::Query q(conn(), QString("SELECT %1 FROM TIPOS WHERE ID = :ID").arg(col));
            q.setParam("ID", id);
            q.execute();
            ASSERT_TRUE(q.next()) << c.column;
            const db::Value& got = q.value(0);
            if (in.isNull()) {
                EXPECT_TRUE(got.isNull()) << c.column;
            } else {
                EXPECT_EQ(got.type(), c.type) << c.column;
                EXPECT_EQ(got, c.out) << c.column << ": " << got.asString().left(60).toStdString();
            }
            EXPECT_FALSE(q.next());
        }
    }
}

// Texts read from many rows, kept as values while the statement reads on,
// runs again and goes: each stays the text stored, whatever its length
// (one far longer than the others among them), and compares equal to the
// same text made in code, either way round, and unequal to its neighbour.
TEST_F(QueryTest, TextsReadStayWholeWhileKept) {
    conn().execute("CREATE TABLE TEXTOS (ID INTEGER NOT NULL PRIMARY KEY, C CHAR(6), V VARCHAR(3000))");
    auto text = [](int id) -> db::Value {
        if (id % 50 == 7) return db::Value();
        if (id == 120) return QString(2900, QChar(u'ñ'));  // twice the bytes of its characters
        if (id % 9 == 0) return QString("");
        return QString("%1 · línea %2").arg(QString(id % 13, QChar('x'))).arg(id);
    };
    auto code = [](int id) { return id % 3 == 0 ? QString("C%1").arg(id) : QString("Ñ%1 ").arg(id % 10); };
    const int rows = 400;
    db::Transaction t(conn());
    t.start();
    db::Query ins(conn(), t, "INSERT INTO TEXTOS VALUES (:ID, :C, :V)");
    for (int id = 1; id <= rows; ++id) {
        ins.setParams({{"ID", id}, {"C", code(id)}, {"V", text(id)}});
        ins.execute();
    }
    t.commit();

    std::vector<db::Row> kept;
    {
        db::Query q(conn(), "SELECT ID, C, V FROM TEXTOS ORDER BY ID");
        q.execute();
        while (q.next()) kept.push_back(q.row());
        q.execute();  // read again, and left half read
        for (int i = 0; i < rows / 2; ++i) ASSERT_TRUE(q.next());
    }
    ASSERT_EQ(kept.size(), size_t(rows));
    for (int id = 1; id <= rows; ++id) {
        SCOPED_TRACE(id);
        const db::Row& r = kept[size_t(id - 1)];
        EXPECT_EQ(r[1].asString(), code(id).trimmed());
        EXPECT_EQ(r[1], db::Value(code(id).trimmed()));
        const db::Value expected = text(id);
        if (expected.isNull()) {
            EXPECT_TRUE(r[2].isNull());
            continue;
        }
        EXPECT_EQ(r[2].type(), db::Type::Text);
        EXPECT_EQ(r[2].asString(), expected.asString());
        EXPECT_EQ(r[2], expected);
        EXPECT_EQ(expected, r[2]);
        if (id > 1) {
            EXPECT_NE(r[2], kept[size_t(id - 2)][2]);
        }
    }
    // A text read converts as one made in code does.
    conn().execute("INSERT INTO TEXTOS VALUES (1001, '42', '2026-12-15')");
    db::Query q(conn(), "SELECT C, V FROM TEXTOS WHERE ID = 1001");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).asInt(), 42);
    EXPECT_EQ(q.value(0).asDecimal(2), (db::Decimal{4200, 2}));
    EXPECT_EQ(q.value(1).asDate(), QDate(2026, 12, 15));
    EXPECT_EQ(q.value(1).toVariant(), QVariant(QString("2026-12-15")));
    EXPECT_EQ(q.value(1).asBytes(), QByteArray("2026-12-15"));
}

// The local zone for one test.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        had_ = std::getenv("TZ") != nullptr;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

// Timestamps carry no zone: they come back as stored and go back unchanged
// on both sides of a daylight-saving change (29 March 2026, 02:00 to 03:00
// in Madrid), in the hour it repeats (25 October, 03:00 back to 02:00) and
// in the hour it skips, which no local date-time names; the local date-time
// made of one knows the real distance across the change.
TEST_F(QueryTest, TimestampsKeepTheirWallClockAcrossDaylightSavingChanges) {
    ZoneGuard madrid("Europe/Madrid");
    conn().execute("CREATE TABLE MARCAS (ID INTEGER NOT NULL PRIMARY KEY, TS TIMESTAMP, COPIA TIMESTAMP)");
    const char* stored[] = {"2026-03-29 01:30:00.000", "2026-03-29 03:30:00.000", "2026-10-25 02:30:00.000",
                            "2026-10-25 03:30:00.250", "2026-07-01 23:59:59.999", "2026-03-29 02:15:00.000"};
    int id = 0;
    for (const char* text : stored)
        conn().execute("INSERT INTO MARCAS (ID, TS) VALUES (:ID, CAST(:T AS TIMESTAMP))", {{"ID", ++id}, {"T", text}});
    db::Query q(conn(), "SELECT ID, TS FROM MARCAS ORDER BY ID");
    q.execute();
    std::vector<db::Row> rows = q.fetchAll();
    ASSERT_EQ(rows.size(), std::size(stored));
    for (size_t i = 0; i < rows.size(); ++i) {
        const db::Value& v = rows[i][1];
        EXPECT_EQ(v.type(), db::Type::Timestamp) << stored[i];
        EXPECT_EQ(v.asString().toStdString(), stored[i]);
        EXPECT_EQ(v.asDate(), QDate::fromString(QString(stored[i]).left(10), Qt::ISODate)) << stored[i];
        conn().execute("UPDATE MARCAS SET COPIA = :V WHERE ID = :ID", {{"V", v}, {"ID", rows[i][0]}});
    }
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM MARCAS WHERE COPIA IS DISTINCT FROM TS").asInt(), 0);
    // One real hour lies between 01:30 and 03:30 on the day the clocks go forward.
    EXPECT_EQ(rows[0][1].asDateTime().secsTo(rows[1][1].asDateTime()), 3600);
    EXPECT_EQ(db::Value(rows[0][1].asDateTime()), rows[0][1]);
}

// One statement run again and again with values of other types and
// lengths: each run sends its own values, whatever the one before sent.
TEST_F(QueryTest, OneStatementTakesValuesOfAnyTypeAndLengthInTurn) {
    conn().execute(
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(12), M NUMERIC(18,4), B BOOLEAN, "
        "N INTEGER)");
    struct Case {
        db::Value v, m, b, n;
        const char* storedV;
        db::Decimal storedM;
        int storedB;  // -1: null
        int storedN;  // -1: null
    };
    const Case cases[] = {
        {"a", 1, true, 5, "a", {10000, 4}, 1, 5},
        {QString(12, QChar(u'ñ')), db::Decimal{25, 1}, 0, true, "ññññññññññññ", {25000, 4}, 0, 1},
        {db::Value(), "3.5", db::Value(), db::Decimal{70, 1}, nullptr, {35000, 4}, -1, 7},
        {42, 2.25, 1, false, "42", {22500, 4}, 1, 0},
        {"", db::Value(), false, db::Value(), "", {0, 4}, 0, -1},
        {"b", -1, db::Value(), "12", "b", {-10000, 4}, -1, 12},
    };
    db::Query ins(conn(), "INSERT INTO T (ID, V, M, B, N) VALUES (:ID, :V, :M, :B, :N)");
    int id = 0;
    for (const Case& c : cases) {
        ins.setParams({{"ID", ++id}, {"V", c.v}, {"M", c.m}, {"B", c.b}, {"N", c.n}});
        DB_ASSERT_NO_THROW(ins.execute());
        const db::Value v = conn().scalar("SELECT V FROM T WHERE ID = :ID", {{"ID", id}});
        if (c.storedV) EXPECT_EQ(v.asString(), QString(c.storedV)) << id;
        else EXPECT_TRUE(v.isNull()) << id;
        const db::Value m = conn().scalar("SELECT M FROM T WHERE ID = :ID", {{"ID", id}});
        if (c.m.isNull()) EXPECT_TRUE(m.isNull()) << id;
        else EXPECT_EQ(m, db::Value(c.storedM)) << id;
        const db::Value b = conn().scalar("SELECT B FROM T WHERE ID = :ID", {{"ID", id}});
        if (c.storedB < 0) EXPECT_TRUE(b.isNull()) << id;
        else EXPECT_EQ(b, db::Value(c.storedB == 1)) << id;
        const db::Value n = conn().scalar("SELECT N FROM T WHERE ID = :ID", {{"ID", id}});
        if (c.storedN < 0) EXPECT_TRUE(n.isNull()) << id;
        else EXPECT_EQ(n, db::Value(qint64(c.storedN))) << id;
    }
    // Too long for the column is the engine's error, and the next run is whole again.
    ins.setParams({{"ID", ++id}, {"V", QString(13, 'x')}, {"M", 1}, {"B", true}, {"N", 1}});
    EXPECT_THROW(ins.execute(), db::Error);
    ins.setParams({{"ID", id}, {"V", "corto"}, {"M", 1}, {"B", true}, {"N", 1}});
    DB_ASSERT_NO_THROW(ins.execute());
    EXPECT_EQ(conn().scalar("SELECT V FROM T WHERE ID = :ID", {{"ID", id}}).asString(), "corto");
}

// A value asked for: the first column of the first row, null without a
// row; a select of several rows gives its first, every time it is asked.
TEST_F(QueryTest, ScalarGivesTheFirstValueOfTheFirstRow) {
    conn().execute("CREATE TABLE S (ID INTEGER NOT NULL PRIMARY KEY, G INTEGER, V VARCHAR(10))");
    conn().execute("INSERT INTO S VALUES (1, 1, 'uno')");
    conn().execute("INSERT INTO S VALUES (2, 1, NULL)");
    conn().execute("INSERT INTO S VALUES (3, 2, 'tres')");
    struct Case {
        const char* sql;
        db::Params params;
        const char* value;  // null: no value
    };
    const Case cases[] = {
        {"SELECT V FROM S WHERE ID = :ID", {{"ID", 1}}, "uno"},
        {"SELECT V FROM S WHERE ID = :ID", {{"ID", 9}}, nullptr},
        {"SELECT V FROM S WHERE ID = :ID", {{"ID", 2}}, nullptr},
        {"SELECT V FROM S WHERE ID = :ID", {{"ID", 3}}, "tres"},
        {"SELECT V FROM S WHERE G = :G ORDER BY ID DESC", {{"G", 1}}, nullptr},
        {"SELECT V FROM S WHERE G = :G ORDER BY ID", {{"G", 1}}, "uno"},
        {"SELECT V FROM S WHERE G = :G ORDER BY ID", {{"G", 1}}, "uno"},
        {"SELECT V FROM S WHERE G = :G ORDER BY ID", {{"G", 2}}, "tres"},
        {"SELECT V FROM S WHERE G = :G ORDER BY ID", {{"G", 3}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        db::Value v;
        DB_ASSERT_NO_THROW(v = db::Query::scalar(conn(), c.sql, c.params));
        if (c.value) EXPECT_EQ(v.asString(), QString(c.value));
        else EXPECT_TRUE(v.isNull()) << qPrintable(v.asString());
    }
    // The engine's errors still come out, and the next read is whole.
    EXPECT_THROW(db::Query::scalar(conn(), "SELECT 1 / (G - 1) FROM S WHERE ID = :ID", {{"ID", 1}}), db::Error);
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT 1 / (G - 1) FROM S WHERE ID = :ID", {{"ID", 3}}).asInt(), 1);
    // In a transaction: what it wrote and has not committed.
    db::Transaction t(conn());
    t.start();
    db::Query::exec(conn(), "UPDATE S SET V = 'nuevo' WHERE ID = 1", {}, &t);
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT V FROM S WHERE ID = :ID", {{"ID", 1}}, &t).asString(), "nuevo");
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT V FROM S WHERE G = :G ORDER BY ID", {{"G", 1}}, &t).asString(),
              "nuevo");
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT V FROM S WHERE ID = :ID WITH LOCK", {{"ID", 3}}, &t).asString(),
              "tres");
    EXPECT_TRUE(db::Query::scalar(conn(), "SELECT V FROM S WHERE ID = :ID WITH LOCK", {{"ID", 4}}, &t).isNull());
    t.rollback();
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT V FROM S WHERE ID = :ID", {{"ID", 1}}).asString(), "uno");
}

TEST_F(QueryTest, ColumnsAreDescribed) {
    conn().execute("CREATE TABLE CLI (CODIGO INTEGER NOT NULL, NOMBRE VARCHAR(50), SALDO NUMERIC(18,4))");
    db::Query q(conn(), "SELECT CODIGO, NOMBRE AS NOM, SALDO FROM CLI");
    ASSERT_EQ(q.columnCount(), 3);
    EXPECT_EQ(q.column(1).name, "NOM");
    EXPECT_EQ(q.column(1).field, "NOMBRE");
    EXPECT_EQ(q.column(1).relation, "CLI");
    EXPECT_EQ(q.column(1).charLength, 50);
    EXPECT_EQ(q.column(2).scale, 4);
    EXPECT_EQ(q.column(2).type, db::Type::Decimal);
    EXPECT_FALSE(q.column(0).nullable);
    EXPECT_EQ(q.columnIndex("nom"), 1);
    EXPECT_EQ(q.columnIndex("NADA"), -1);
}

TEST_F(QueryTest, ReturningProceduresAndAffectedRows) {
    conn().execute("CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, N VARCHAR(10))");
    conn().execute("CREATE PROCEDURE DOBLE (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = :X * 2; END");
    conn().execute(
        "CREATE PROCEDURE SERIE (N INTEGER) RETURNS (I INTEGER) AS BEGIN I = 1; "
        "WHILE (I <= N) DO BEGIN SUSPEND; I = I + 1; END END");

    db::Query ins(conn(), "INSERT INTO T (N) VALUES (:N) RETURNING ID");
    ins.setParam("N", "uno");
    ins.execute();
    EXPECT_EQ(ins.value("ID").asInt(), 1);
    ins.setParam("N", "dos");
    ins.execute();
    ASSERT_TRUE(ins.next());
    EXPECT_EQ(ins.value(0).asInt(), 2);
    EXPECT_FALSE(ins.next());

    EXPECT_EQ(conn().scalar("EXECUTE PROCEDURE DOBLE(:X)", {{"X", 21}}).asInt(), 42);

    db::Query sel(conn(), "SELECT I FROM SERIE(:N)");
    sel.setParam("N", 4);
    sel.execute();
    EXPECT_EQ(sel.fetchAll().size(), 4u);

    EXPECT_EQ(conn().execute("UPDATE T SET N = 'x'"), 2);
    EXPECT_EQ(conn().execute("DELETE FROM T WHERE ID = :ID", {{"ID", 99}}), 0);

    // The count is of the statement's own last run, whenever it is asked:
    // after other statements, after its transaction ended, after DDL let go
    // of the kept statements.
    db::Query upd(conn(), "UPDATE T SET N = :N WHERE ID <= :ID");
    const struct {
        int upTo;
        std::function<void()> between;
        qint64 rows;
    } cases[] = {
        {2, [] {}, 2},
        {1, [&] { conn().execute("UPDATE T SET N = 'y'"); }, 1},
        {0, [&] { conn().scalar("SELECT COUNT(*) FROM T"); }, 0},
        {2, [&] { conn().execute("CREATE TABLE OTRA (X INTEGER)"); }, 2},
    };
    for (const auto& c : cases) {
        upd.setParams({{"N", "z"}, {"ID", c.upTo}});
        DB_ASSERT_NO_THROW(upd.execute());
        c.between();
        EXPECT_EQ(upd.rowsAffected(), c.rows) << c.upTo;
    }
    db::Transaction t(conn());
    t.start();
    db::Query inT(conn(), t, "DELETE FROM T WHERE ID = :ID");
    inT.setParam("ID", 1);
    inT.execute();
    t.commit();
    EXPECT_EQ(inT.rowsAffected(), 1);
}

TEST_F(QueryTest, UnknownParameterAndMissingFieldAreErrors) {
    db::Query q(conn(), "SELECT 1 AS UNO FROM RDB$DATABASE WHERE 1 = :A");
    EXPECT_EQ(q.paramNames(), QStringList{"A"});
    EXPECT_THROW(q.setParam("B", 1), db::Error);
    q.setParam("A", 1);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_THROW(q.value("DOS"), db::Error);
}

// A name set once fills every place it stands, whatever its case; the
// names known are those of the text set last.
TEST_F(QueryTest, AParameterSetByNameFillsEveryPlaceItStands) {
    db::Query q(conn(),
                "SELECT CAST(:A AS INTEGER) + CAST(:b AS INTEGER) + CAST(:A AS INTEGER) AS S FROM RDB$DATABASE");
    EXPECT_EQ(q.paramNames(), QStringList({"A", "B"}));
    const struct {
        const char* name;
        int value, sum;
    } cases[] = {{"A", 1, 12}, {"a", 2, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        q.setParam(c.name, c.value);
        q.setParam("B", 10);
        EXPECT_EQ(q.param("A").asInt(), c.value);
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value("S").asInt(), c.sum);
        q.close();
    }
    q.setSql("SELECT CAST(:C AS INTEGER) AS S FROM RDB$DATABASE");
    EXPECT_FALSE(q.hasParam("A"));
    EXPECT_TRUE(q.hasParam("c"));
    EXPECT_THROW(q.setParam("A", 1), db::Error);
}

TEST_F(QueryTest, ErrorsAreClassified) {
    conn().execute("CREATE TABLE U (ID INTEGER NOT NULL PRIMARY KEY, N VARCHAR(5))");
    conn().execute("CREATE EXCEPTION SIN_ARTICULO 'No existe el artículo'");
    conn().execute("CREATE PROCEDURE FALLA AS BEGIN EXCEPTION SIN_ARTICULO; END");
    conn().execute("INSERT INTO U VALUES (1, 'a')");

    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<bool(const db::Error&)> check;
    };
    auto other = newConnection();
    const Case cases[] = {
        {"duplicate key", [&] { conn().execute("INSERT INTO U VALUES (1, 'b')"); },
         [](const db::Error& e) { return e.isUniqueViolation() && !e.isLockConflict(); }},
        {"missing table", [&] { conn().execute("SELECT * FROM NO_EXISTE"); },
         [](const db::Error& e) { return e.isMissingObject() && e.sqlCode() == -204; }},
        {"user exception", [&] { conn().execute("EXECUTE PROCEDURE FALLA"); },
         [](const db::Error& e) {
             return e.isUserException() && e.exceptionName() == "SIN_ARTICULO" &&
                    e.message().contains("No existe el artículo");
         }},
        {"string too long",
         [&] {
             conn().execute("INSERT INTO U VALUES (2, :N)", {{"N", "demasiado"}});
         },
         [](const db::Error& e) { return !e.isUniqueViolation() && e.gdsCode() != 0; }},
        {"lock conflict",
         [&] {
             db::TransactionOptions o;
             o.wait = false;
             db::Transaction t1(conn(), o), t2(*other, o);
             t1.start();
             t2.start();
             db::Query::exec(conn(), "UPDATE U SET N = 'x' WHERE ID = 1", {}, &t1);
             db::Query::exec(*other, "UPDATE U SET N = 'y' WHERE ID = 1", {}, &t2);
         },
         // Said in the user's words; Firebird's own text kept for the log.
         [](const db::Error& e) {
             return e.isLockConflict() && e.message().startsWith("Otro usuario estaba guardando") &&
                    e.engineMessage().contains("conflict");
         }},
        // Waiting for a row that the holder then deletes and commits.
        {"row erased while waited for",
         [&] {
             conn().execute("INSERT INTO U VALUES (3, 'c')");
             db::TransactionOptions o;
             o.lockTimeout = 30;
             db::Transaction t1(conn(), o), t2(*other, o);
             t1.start();
             t2.start();
             db::Query::exec(conn(), "DELETE FROM U WHERE ID = 3", {}, &t1);
             const db::Value waiter = other->scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
             auto watcher = newConnection();
             // The holder commits once the other's update is running, that is
             // waiting for the row, however long it took to get there (each
             // look in a transaction of its own: the monitoring tables are a
             // snapshot per transaction).
             auto waiting = [&] {
                 db::Transaction look(*watcher, db::TransactionOptions{db::Isolation::ReadCommitted, true});
                 look.start();
                 const bool running = db::Query::scalar(*watcher,
                                                        "SELECT COUNT(*) FROM MON$STATEMENTS WHERE "
                                                        "MON$ATTACHMENT_ID = :A AND MON$STATE = 1",
                                                        {{"A", waiter}}, &look)
                                          .asInt() > 0;
                 look.commit();
                 return running;
             };
             std::thread holder([&] {
                 for (int i = 0; i < 6000 && !waiting(); ++i)
                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 t1.commit();
             });
             try {
                 db::Query::exec(*other, "UPDATE U SET N = 'y' WHERE ID = 3", {}, &t2);
             } catch (...) {
                 holder.join();
                 throw;
             }
             holder.join();
         },
         [](const db::Error& e) { return e.isLockConflict(); }},
        {"write in a read-only transaction",
         [&] {
             db::TransactionOptions o;
             o.readOnly = true;
             db::Transaction t(conn(), o);
             t.start();
             db::Query::exec(conn(), "UPDATE U SET N = 'z' WHERE ID = 1", {}, &t);
         },
         [](const db::Error& e) { return e.isReadOnlyTransaction() && !e.isLockConflict(); }},
        {"end of a backup never begun", [&] { conn().execute("ALTER DATABASE END BACKUP"); },
         [](const db::Error& e) { return e.isNotInBackupMode(); }},
        {"database file missing",
         [&] {
             db::ConnectionParams p = conn().params();
             p.database += ".no-existe";
             db::Connection c;
             c.open(p);
         },
         [](const db::Error& e) { return e.isDatabaseUnopenable() && !e.isNoServer(); }},
        {"no server at the address",
         [&] {
             db::ConnectionParams p = conn().params();
             p.server = "127.0.0.1";
             p.port = 1;
             db::Connection c;
             c.open(p);
         },
         [](const db::Error& e) { return e.isNoServer() && !e.isDatabaseUnopenable(); }},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const db::Error& e) {
            EXPECT_TRUE(c.check(e)) << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST_F(QueryTest, AutoCommitAndExplicitTransactions) {
    conn().execute("CREATE TABLE A (ID INTEGER)");
    auto other = newConnection();
    auto count = [&] { return other->scalar("SELECT COUNT(*) FROM A").asInt(); };

    conn().execute("INSERT INTO A VALUES (1)");
    EXPECT_EQ(count(), 1) << "auto-commit makes the row visible at once";

    db::Transaction t(conn());
    t.start();
    db::Query::exec(conn(), "INSERT INTO A VALUES (2)", {}, &t);
    EXPECT_EQ(count(), 1);
    t.commitRetaining();
    EXPECT_EQ(count(), 2);
    db::Query::exec(conn(), "INSERT INTO A VALUES (3)", {}, &t);
    t.rollback();
    EXPECT_EQ(count(), 2);

    {
        db::TransactionGuard g(conn().defaultTransaction());
        conn().execute("INSERT INTO A VALUES (4)");
        conn().execute("INSERT INTO A VALUES (5)");
        EXPECT_EQ(count(), 2) << "a started default transaction gathers statements";
    }
    EXPECT_EQ(count(), 2) << "the guard rolls back when not committed";
    {
        db::TransactionGuard g(conn().defaultTransaction());
        conn().execute("INSERT INTO A VALUES (6)");
        g.commit();
    }
    EXPECT_EQ(count(), 3);

    // A failed auto-commit statement leaves nothing behind and nothing open.
    EXPECT_THROW(conn().execute("INSERT INTO A VALUES ('x')"), db::Error);
    EXPECT_FALSE(conn().defaultTransaction().isActive());
}

// A read-committed unit of work reaches the engine with its first
// statement: one that ran none costs no transaction (a start and a commit
// written to disk), and its rollback still undoes the program's side.
// Snapshots start when asked, since that moment is what they see.
TEST_F(QueryTest, AUnitOfWorkWithNoStatementNeverReachesTheEngine) {
    conn().execute("CREATE TABLE W (ID INTEGER)");
    auto other = newConnection();
    const qint64 yo = conn().scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").asInt();
    // The writing transactions this connection holds on the engine, seen
    // from the other one (a fresh monitoring snapshot each time).
    auto enElMotor = [&] {
        db::Transaction sonda(*other);
        db::TransactionGuard g(sonda);
        const qint64 n = db::Query::scalar(*other,
                                           "SELECT COUNT(*) FROM MON$TRANSACTIONS "
                                           "WHERE MON$ATTACHMENT_ID = :A AND MON$READ_ONLY = 0",
                                           {{"A", yo}}, &sonda)
                             .asInt();
        g.commit();
        return n;
    };
    db::Transaction t(conn());
    t.start();
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(enElMotor(), 0) << "started, yet nothing ran on it";
    t.commit();
    EXPECT_FALSE(t.isActive());

    bool leidaOtraVez = false;
    {
        db::TransactionGuard g(t);
        t.onRollback(&leidaOtraVez, [&] { leidaOtraVez = true; });
    }
    EXPECT_TRUE(leidaOtraVez) << "the rollback of an empty unit still runs its undo steps";

    {
        db::TransactionGuard g(t);
        db::Query::exec(conn(), "INSERT INTO W VALUES (1)", {}, &t);
        EXPECT_EQ(enElMotor(), 1);
        EXPECT_THROW(t.start(), db::Error) << "already running";
        g.commit();
    }
    EXPECT_EQ(enElMotor(), 0);
    EXPECT_EQ(other->scalar("SELECT COUNT(*) FROM W").asInt(), 1);

    db::Transaction foto(conn(), {.isolation = db::Isolation::Snapshot});
    foto.start();
    other->execute("INSERT INTO W VALUES (2)");
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM W", {}, &foto).asInt(), 1)
        << "a snapshot sees the database as it was when it started";
    foto.commit();
}

TEST_F(QueryTest, CountsOtherAttachments) {
    EXPECT_EQ(conn().otherAttachmentCount(), 0);
    auto other = newConnection();
    EXPECT_EQ(conn().otherAttachmentCount(), 1);
    other->close();
    EXPECT_EQ(conn().otherAttachmentCount(), 0);
}

// The helpers keep statements prepared by their text: a kept statement
// never holds back DDL on what it uses, comes back prepared anew after it,
// and carries no parameter of one use into the next.
TEST_F(QueryTest, KeptStatementsGiveWayToDdlAndForgetTheirParameters) {
    conn().execute("CREATE TABLE K (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(10))");
    conn().execute("INSERT INTO K VALUES (1, 'uno')");
    conn().execute("INSERT INTO K VALUES (2, 'dos')");
    const QString sql = "SELECT A FROM K WHERE ID = :ID";
    for (int id : {1, 2, 1}) EXPECT_EQ(conn().scalar(sql, {{"ID", id}}).asString(), id == 1 ? "uno" : "dos");
    EXPECT_TRUE(conn().scalar(sql).isNull()) << "the last use's parameter stays behind";
    DB_ASSERT_NO_THROW(conn().execute("ALTER TABLE K ADD B INTEGER"));
    DB_ASSERT_NO_THROW(conn().execute("DROP TABLE K"));
    conn().execute("CREATE TABLE K (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER)");
    conn().execute("INSERT INTO K VALUES (1, 5)");
    const db::Value v = conn().scalar(sql, {{"ID", 1}});
    EXPECT_EQ(v.type(), db::Type::Integer);
    EXPECT_EQ(v.asInt(), 5);
    // The same in an explicit transaction, which sees its own DDL.
    db::Transaction t(conn());
    t.start();
    DB_ASSERT_NO_THROW(db::Query::exec(conn(), "UPDATE K SET A = 6 WHERE ID = 1", {}, &t));
    EXPECT_EQ(db::Query::scalar(conn(), sql, {{"ID", 1}}, &t).asInt(), 6);
    t.rollback();
    EXPECT_EQ(conn().scalar(sql, {{"ID", 1}}).asInt(), 5);
}

// Reads outside a transaction share one long-lived read-committed
// transaction: they still see what others commit after them.
TEST_F(QueryTest, ReadsOutsideATransactionSeeLaterCommits) {
    conn().execute("CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY)");
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM V").asInt(), 0);
    db::Query cursor(conn(), "SELECT ID FROM V");
    cursor.execute();  // left open across the other's commit
    auto other = newConnection();
    other->execute("INSERT INTO V VALUES (1)");
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM V").asInt(), 1);
    EXPECT_EQ(conn().otherAttachmentCount(), 1);
    other->close();
    EXPECT_EQ(conn().otherAttachmentCount(), 0);
    cursor.close();
}

// Held, the shared read transaction outlasts the turns of the event loop:
// reads with events between them run in one transaction, across a reopen
// too, still seeing later commits, and DDL still finds the tables free. Let
// go, it ends with the next turn.
TEST_F(QueryTest, HeldReadsShareOneTransactionThroughTheEventLoop) {
    conn().execute("CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY)");
    auto transaccion = [&] {
        const qint64 n = conn().scalar("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE").asInt();
        QCoreApplication::processEvents();
        return n;
    };
    const qint64 suelta = transaccion();
    EXPECT_NE(transaccion(), suelta) << "unheld, each turn of the loop ends it";
    {
        db::ReadsHeld lecturas(conn());
        const qint64 una = transaccion();
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM V").asInt(), 0);
        EXPECT_EQ(transaccion(), una);
        auto other = newConnection();
        other->execute("INSERT INTO V VALUES (1)");
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM V").asInt(), 1);
        EXPECT_EQ(transaccion(), una);
        other->close();
        DB_ASSERT_NO_THROW(conn().execute("DROP TABLE V"));
        conn().reopen(params());
        const qint64 otra = transaccion();
        EXPECT_EQ(transaccion(), otra);
    }
    EXPECT_TRUE(conn().readTransaction().isActive());
    QCoreApplication::processEvents();
    EXPECT_FALSE(conn().readTransaction().isActive());
}

// Closed and opened again, or reopened in one call: the new user's rights
// through the role, and no more.
TEST_F(QueryTest, ReopensAsAnotherUserWithRole) {
    conn().execute("CREATE TABLE SECRETO (X INTEGER)");
    conn().execute("CREATE ROLE TECNICO");
    conn().execute("GRANT SELECT ON SECRETO TO ROLE TECNICO");
    conn().execute("GRANT TECNICO TO PEPE");
    db::ConnectionParams p = params();
    p.user = "PEPE";
    p.role = "TECNICO";
    if (test::useServer()) {
        // The test server has a security database of its own.
        conn().execute("CREATE OR ALTER USER PEPE PASSWORD 'pepe1234'");
        p.password = "pepe1234";
    }
    for (bool enUnaLlamada : {false, true}) {
        SCOPED_TRACE(enUnaLlamada ? "reopen" : "close, open");
        if (enUnaLlamada) {
            conn().reopen(p);
        } else {
            conn().close();
            conn().open(p);
        }
        EXPECT_EQ(conn().currentUser(), "PEPE");
        EXPECT_EQ(conn().currentRole(), "TECNICO");
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM SECRETO").asInt(), 0);
        EXPECT_THROW(conn().execute("INSERT INTO SECRETO VALUES (1)"), db::Error);
        conn().reopen(params());
        EXPECT_EQ(conn().currentUser(), "SYSDBA");
    }
}

// A reopen lets the old attachment go as a close does: its open work rolled
// back, its statements prepared anew on the new one, the old one no longer
// counted among the others. An attach that fails leaves the old one working.
TEST_F(QueryTest, ReopenLetsTheOldAttachmentGo) {
    conn().execute("CREATE TABLE R (ID INTEGER)");
    db::Transaction t(conn());
    t.start();
    db::Query::exec(conn(), "INSERT INTO R VALUES (1)", {}, &t);
    db::Query cuenta(conn(), "SELECT COUNT(*) FROM R");
    cuenta.setTransaction(&t);
    cuenta.execute();
    const qint64 antes = conn().attachmentId();

    db::ConnectionParams malos = params();
    malos.database = tempPath("no-existe.fdb");
    EXPECT_THROW(conn().reopen(malos), db::Error);
    EXPECT_EQ(conn().attachmentId(), antes);
    ASSERT_TRUE(t.isActive());
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM R", {}, &t).asInt(), 1);

    conn().reopen(params());
    EXPECT_NE(conn().attachmentId(), antes);
    EXPECT_EQ(conn().params().database, params().database);
    EXPECT_FALSE(t.isActive());
    cuenta.setTransaction(nullptr);
    cuenta.execute();
    ASSERT_TRUE(cuenta.next());
    EXPECT_EQ(cuenta.value(0).asInt(), 0) << "the old attachment's insert was rolled back";
    EXPECT_EQ(conn().otherAttachmentCount(), 0);
}

// What was read of the catalogue stands across a reattach to the same
// database, and one that fails; a plain reopen (a reconnection), a close or
// a reattach elsewhere read it again, seeing what changed meanwhile.
TEST_F(QueryTest, CatalogueKeptAcrossAReattachToTheSameDatabaseOnly) {
    conn().execute("CREATE TABLE K (ID INTEGER)");
    const auto leida = db::tableInfo(conn(), "K");
    db::keepMetadataAcross(conn(), [&] { conn().reopen(params()); });
    EXPECT_EQ(db::tableInfo(conn(), "K"), leida);

    db::ConnectionParams malos = params();
    malos.database = tempPath("no-existe.fdb");
    EXPECT_THROW(db::keepMetadataAcross(conn(), [&] { conn().reopen(malos); }), db::Error);
    EXPECT_EQ(db::tableInfo(conn(), "K"), leida);

    conn().execute("ALTER TABLE K ADD NOMBRE VARCHAR(10)");
    conn().reopen(params());
    EXPECT_EQ(db::tableInfo(conn(), "K")->columns.size(), 2u);

    conn().execute("ALTER TABLE K ADD OTRO INTEGER");
    conn().close();
    conn().open();
    EXPECT_EQ(db::tableInfo(conn(), "K")->columns.size(), 3u);

    const QString otra = tempPath("otra.fdb");
    db::ConnectionParams p = params();
    p.database = otra;
    db::Connection::createDatabase(p);
    conn().execute("CREATE TABLE L (ID INTEGER)");
    ASSERT_NE(db::findTableInfo(conn(), "L"), nullptr);
    db::keepMetadataAcross(conn(), [&] { conn().reopen(p); });
    EXPECT_EQ(db::findTableInfo(conn(), "L"), nullptr) << "the other database has no such table";
    conn().reopen(params());
    db::Connection::dropDatabase(p);
}

TEST_F(QueryTest, QueriesSurviveReconnection) {
    db::Query q(conn(), "SELECT 1 FROM RDB$DATABASE");
    q.execute();
    conn().close();
    conn().open();
    q.setSql("SELECT 2 FROM RDB$DATABASE");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).asInt(), 2);
}

TEST_F(QueryTest, ConnectsEmbeddedOrThroughTheServer) {
    db::Value protocol =
        conn().scalar("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    if (test::useServer()) EXPECT_EQ(protocol.asString().trimmed(), "TCPv4");
    else EXPECT_TRUE(protocol.isNull());
}

TEST_F(QueryTest, ConnectionsFoundByDefinitionName) {
    conn().setDefinitionName("MAESTROS");
    EXPECT_EQ(db::Connection::find("maestros"), &conn());
    EXPECT_EQ(db::Connection::find("OTRA"), nullptr);
}

// Two programs on one machine share one embedded file (SuperClassic root).
TEST_F(QueryTest, TwoProcessesShareTheEmbeddedFile) {
    if (test::useServer()) GTEST_SKIP() << "embedded only";
    conn().execute("CREATE TABLE P (X INTEGER)");
    QProcess isql;
    isql.start("isql-fb", {"-q", "-u", "SYSDBA", databaseFile()});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("INSERT INTO P VALUES (7); COMMIT; SELECT COUNT(*) FROM P; QUIT;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(30000));
    QString out = QString::fromUtf8(isql.readAllStandardOutput() + isql.readAllStandardError());
    EXPECT_FALSE(out.contains("incompatible")) << out.toStdString();
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM P").asInt(), 1) << out.toStdString();
}

}  // namespace
