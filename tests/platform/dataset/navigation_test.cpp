// Moving through the records, searching by index and by any column, and
// bookmarks, on a table larger than what a dataset reads at first.

#include "dataset_fixture.h"

#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/db/transaction.h"

#include <QSet>

#include <set>

namespace {

using db::Value;

QString customer(int i) { return QString("CLIENTE %1").arg(i, 4, 10, QChar('0')); }

class DatasetNavigationTest : public test::DatasetTest {
protected:
    static constexpr int kCustomers = 300;
    void SetUp() override {
        test::DatasetTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        addCustomers(kCustomers);
        ds = std::make_unique<db::TableDataset>(&conn(), "CLIENTES");
    }
    QString current() { return (*ds)["NOMBRE"].asString(); }
    std::unique_ptr<db::TableDataset> ds;
};

TEST_F(DatasetNavigationTest, WalksForwardAndBackOverEveryRecord) {
    DB_ASSERT_NO_THROW(ds->open());
    EXPECT_TRUE(ds->bof());
    EXPECT_LT(ds->rowCount(), kCustomers);  // read as needed
    // Every record shows its own texts on the way there and back, read
    // from the database or kept since.
    auto city = [](int i) { return i % 10 == 0 ? QString() : QString("CIUDAD %1").arg(i % 7); };
    auto showsCustomer = [&](int i) {
        return current() == customer(i) && (*ds)["CIUDAD"].asString() == city(i) &&
               (*ds)["CIUDAD"].isNull() == (i % 10 == 0);
    };
    int seen = 0;
    for (; !ds->eof(); ds->next()) EXPECT_TRUE(showsCustomer(++seen)) << seen;
    EXPECT_EQ(seen, kCustomers);
    EXPECT_EQ(current(), customer(kCustomers));
    for (seen = 0; !ds->bof(); ds->prior()) EXPECT_TRUE(showsCustomer(kCustomers - seen++)) << seen;
    EXPECT_EQ(seen, kCustomers);
    EXPECT_EQ(current(), customer(1));
    ds->last();
    EXPECT_TRUE(ds->eof());
    EXPECT_EQ(ds->recNo(), kCustomers);
    EXPECT_EQ(ds->moveBy(-10), -10);
    EXPECT_EQ(current(), customer(kCustomers - 10));
    EXPECT_FALSE(ds->isEmpty());
}

TEST_F(DatasetNavigationTest, KeySearchesFollowTheCurrentIndex) {
    struct Case {
        const char* index;
        std::vector<Value> key;
        bool nearest;
        db::SearchOptions options;
        bool found;
        int expected;  // customer now current
    };
    const Case cases[] = {
        {"", {customer(123)}, false, {}, true, 123},
        {"", {"CLIENTE 0100A"}, true, {}, true, 101},
        {"", {"ZZZ"}, true, {}, false, kCustomers},  // nothing after: the last record
        {"", {"CLIENTE 9999"}, false, {}, false, 1},
        {"IDX_CLIENTES_CIUDAD", {"CIUDAD 3", "46002"}, false, {}, true, 17},
        {"IDX_CLIENTES_CIUDAD", {"CIUDAD 3", "46003"}, true, {}, true, 3},
        {"IDX_CLIENTES_CIUDAD", {"CIUDAD 3", "46005"}, true, {}, true, 25},
        {"IDX_CLIENTES_CIUDAD", {"CIUDAD 4"}, false, {}, true, 25},
        // An empty value finds a customer without a city only when asked to.
        {"IDX_CLIENTES_CIUDAD", {""}, false, {}, false, 10},
        {"IDX_CLIENTES_CIUDAD", {""}, false, {false, false, true}, true, 10},
        {"IDX_CLIENTES_CIUDAD", {Value()}, true, {}, true, 10},  // nulls come first
        {"IDX_CLIENTES_CODIGO", {77}, false, {}, true, 77},      // descending index
        {"IDX_CLIENTES_CODIGO", {150}, true, {}, true, 150},
        {"IDX_CLIENTES_CODIGO", {0}, true, {}, false, 1},
        {"CIUDAD:D;NOMBRE", {"CIUDAD 6"}, false, {}, true, 6},
        {"CODIGO", {"42"}, false, {}, true, 42},  // text for a number, as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + (c.nearest ? " nearest " : " key ") + c.key[0].asString().toStdString());
        ds->close();
        ds->setIndexName(c.index);
        DB_ASSERT_NO_THROW(ds->open());
        bool found = false;
        DB_ASSERT_NO_THROW(found = c.nearest ? ds->findNearest(c.key) : ds->findKey(c.key, c.options));
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(current(), customer(c.expected));
    }
    EXPECT_THROW(ds->findKey({1, 2, 3}), db::Error);
}

TEST_F(DatasetNavigationTest, ASearchOnALargeTableReadsOnlyAroundTheRecord) {
    ds->open();
    int before = ds->rowCount();
    ASSERT_TRUE(ds->findKey({customer(250)}));
    EXPECT_LE(ds->rowCount(), before);  // a keyed SELECT, not a full read
    EXPECT_EQ(ds->recNo(), -1);         // position unknown inside a window
    EXPECT_EQ(ds->recordCount(), kCustomers);
    ds->prior();
    EXPECT_EQ(current(), customer(249));
    EXPECT_EQ(ds->moveBy(-100), -100);
    EXPECT_EQ(current(), customer(149));
    EXPECT_EQ(ds->moveBy(120), 120);
    EXPECT_EQ(current(), customer(269));
    ds->first();
    EXPECT_EQ(current(), customer(1));
    EXPECT_EQ(ds->recNo(), 1);

    // Locate on any columns, with the search options.
    EXPECT_TRUE(ds->locate("CODIGO", {200}));
    EXPECT_EQ(current(), customer(200));
    EXPECT_TRUE(ds->locate("NOMBRE", {"cliente 0007"}, {true, false, false}));
    EXPECT_EQ(current(), customer(7));
    EXPECT_TRUE(ds->locate("NOMBRE;DISTRITO", {"CLIENTE 029", "46001"}, {false, true, false}));
    EXPECT_EQ(current(), customer(291));
    EXPECT_FALSE(ds->locate("CODIGO", {5000}));
    EXPECT_EQ(current(), customer(291));
    EXPECT_EQ(ds->lookup("CODIGO", {33}, "SALDO").asDecimal(4), (db::Decimal{33 * 12345, 4}));
    EXPECT_EQ(current(), customer(291));  // lookup does not move
}

// A key found on an index with many records per value: walking on from
// it meets the same records, in the same order, as a walk from the start;
// walking back meets the values before it in order, each record once (the
// records of one value have no order of their own).
TEST_F(DatasetNavigationTest, WalkingFromAKeyFoundOnAnIndexMeetsTheRecordsInOrder) {
    ds->setIndexName("IDX_CLIENTES_CIUDAD");
    DB_ASSERT_NO_THROW(ds->open());
    QStringList todos, valores;
    auto valor = [this] { return (*ds)["CIUDAD"].asString() + "/" + (*ds)["DISTRITO"].asString(); };
    for (ds->first(); !ds->eof(); ds->next()) {
        todos << current();
        valores << valor();
    }
    ASSERT_EQ(todos.size(), kCustomers);
    for (const char* ciudad : {"CIUDAD 4", "CIUDAD 6"}) {
        SCOPED_TRACE(ciudad);
        ds->close();
        DB_ASSERT_NO_THROW(ds->open());
        ASSERT_TRUE(ds->findKey({ciudad}));
        const int desde = int(todos.indexOf(current()));
        ASSERT_GE(desde, 0);
        EXPECT_EQ((*ds)["CIUDAD"].asString(), ciudad);
        int i = desde;
        for (int paso = 0; paso < 80 && !ds->eof(); ++paso, ds->next()) EXPECT_EQ(current(), todos.value(i++));
        ASSERT_TRUE(ds->findKey({ciudad}));
        QSet<QString> vistos;
        i = desde;
        for (int paso = 0; paso < 40 && !ds->bof(); ++paso, ds->prior()) {
            EXPECT_EQ(valor(), valores.value(i--));
            EXPECT_FALSE(vistos.contains(current())) << current().toStdString();
            vistos.insert(current());
        }
    }
}

// The last record of a table not read to the end: one batch read from the
// end, not the table; walking back from it meets every record once, in
// order, also on an index with many records per value; first() returns to
// the start.
TEST_F(DatasetNavigationTest, TheLastRecordIsReadFromTheEnd) {
    struct Case {
        const char* index;
        const char* field;
    };
    const Case cases[] = {{"", "NOMBRE"}, {"IDX_CLIENTES_CIUDAD", "CIUDAD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        db::TableDataset t(&conn(), "CLIENTES");
        t.setIndexName(c.index);
        t.open();
        t.last();
        EXPECT_TRUE(t.eof());
        EXPECT_LT(t.rowCount(), kCustomers) << "a batch, not the whole table";
        EXPECT_EQ(t.recordCount(), kCustomers);
        std::set<QString> seen;
        QString previous;
        bool first = true;
        for (; !t.bof(); t.prior()) {
            const QString name = t["NOMBRE"].asString();
            EXPECT_TRUE(seen.insert(name).second) << name.toStdString();
            const QString key = t[c.field].isNull() ? QString() : t[c.field].asString();
            if (!first) {
                EXPECT_LE(key, previous) << name.toStdString();
            }
            previous = key;
            first = false;
        }
        EXPECT_EQ(int(seen.size()), kCustomers);
        t.first();
        EXPECT_EQ(t.recNo(), 1);
    }
    ds->open();
    ds->last();
    EXPECT_EQ(current(), customer(kCustomers));
    EXPECT_EQ(ds->moveBy(-10), -10);
    EXPECT_EQ(current(), customer(kCustomers - 10));
    ds->last();
    EXPECT_EQ(current(), customer(kCustomers));
}

// A new record on a table not read to the end: the last batch is read, not
// every record from the start, wherever the dataset stood (opened at the
// start, on the last record, on a search in the middle); the new record is
// current and, walked back from the end afterwards, every record shows
// once, the new one too, even one whose key sorts before the window.
TEST_F(DatasetNavigationTest, AppendingReadsTheLastBatchNotTheTable) {
    struct Case {
        const char* where;
        const char* name;  // of the new customer
    };
    const Case cases[] = {{"abierto", "CLIENTE 9001"},
                          {"al final", "CLIENTE 9002"},
                          {"en medio", "CLIENTE 9003"},
                          {"clave antes de la ventana", "AAA PRIMERO"}};
    int total = kCustomers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        db::TableDataset t(&conn(), "CLIENTES");
        t.open();
        if (QString(c.where) == "al final" || QString(c.where).startsWith("clave")) t.last();
        if (QString(c.where) == "en medio") {
            ASSERT_TRUE(t.findKey({customer(150)}));
        }
        DB_ASSERT_NO_THROW(t.append());
        EXPECT_LT(t.rowCount(), kCustomers) << "a batch, not the whole table";
        t["NOMBRE"].setAsString(c.name);
        t["CODIGO"].setAsInt(0);
        DB_ASSERT_NO_THROW(t.post());
        ++total;
        EXPECT_EQ(t["NOMBRE"].asString(), c.name);
        EXPECT_LT(t.rowCount(), kCustomers);
        std::set<QString> seen;
        for (t.last(); !t.bof(); t.prior()) EXPECT_TRUE(seen.insert(t["NOMBRE"].asString()).second);
        EXPECT_EQ(int(seen.size()), total);
        EXPECT_TRUE(seen.count(c.name));
    }
    // Cancelled, the new record goes and the last one is current again.
    db::TableDataset t(&conn(), "CLIENTES");
    t.open();
    t.append();
    t.cancel();
    EXPECT_EQ(t["NOMBRE"].asString(), "CLIENTE 9003");
}

// An index with many records per value: walking back from a search meets
// every record once, also where one value has more records than a read brings.
TEST_F(DatasetNavigationTest, WalkingBackFromASearchMeetsEveryRecordOnce) {
    db::Transaction t(conn());
    t.start();
    db::Query ins(conn(), t, "INSERT INTO LINEAS (ID, CABECERA) VALUES (NEXT VALUE FOR LINEAS_ID_GEN, :C)");
    for (auto [header, count] : {std::pair{2, 150}, {1, 150}, {3, 10}, {4, 5}})
        for (int i = 0; i < count; ++i) {
            ins.setParam("C", header);
            ins.execute();
        }
    t.commit();
    db::TableDataset lines(&conn(), "LINEAS");
    lines.setIndexName("IDX_LINEAS_CABECERA");
    lines.open();
    ASSERT_TRUE(lines.findKey({3}));
    std::set<qint64> ids;
    int headerOrder = 99;
    for (; !lines.bof(); lines.prior()) {
        EXPECT_TRUE(ids.insert(lines["ID"].asInt()).second);
        EXPECT_LE(lines["CABECERA"].asInt(), headerOrder);
        headerOrder = int(lines["CABECERA"].asInt());
    }
    EXPECT_EQ(ids.size(), 301u);  // the first of value 3 and all of 1 and 2
    EXPECT_EQ(lines["CABECERA"].asInt(), 1);
    EXPECT_EQ(lines.recordCount(), 315);
}

// Nulls sort first: walking back from a search on an index whose first
// column has nulls reaches the records without a city too.
TEST_F(DatasetNavigationTest, WalkingBackFromASearchReachesTheNullsFirst) {
    ds->setIndexName("IDX_CLIENTES_CIUDAD");
    ds->open();
    ASSERT_TRUE(ds->findKey({"CIUDAD 6"}));
    std::set<QString> seen;
    for (; !ds->bof(); ds->prior()) EXPECT_TRUE(seen.insert(current()).second) << current().toStdString();
    int before = 1;  // the record found
    for (int i = 1; i <= kCustomers; ++i)
        if (i % 10 == 0 || i % 7 != 6) ++before;
    EXPECT_EQ(int(seen.size()), before);
    EXPECT_TRUE((*ds)["CIUDAD"].isNull());
}

// A dataset that has not read to the end keeps its cursor in a transaction
// of its own: the connection's other reads (the monitoring tables among
// them) still see the present.
TEST_F(DatasetNavigationTest, AHalfReadDatasetDoesNotHoldTheConnectionsReads) {
    ds->open();
    ASSERT_TRUE(ds->canFetchMore());
    int before = conn().otherAttachmentCount();
    auto other = newConnection();
    EXPECT_EQ(conn().otherAttachmentCount(), before + 1);
    other->execute("INSERT INTO CLIENTES (NOMBRE) VALUES ('ZZ NUEVO')");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTES").asInt(), kCustomers + 1);
    ds->refresh();
    EXPECT_EQ(ds->recordCount(), kCustomers + 1);
}

TEST_F(DatasetNavigationTest, BookmarksReturnToTheirRecord) {
    ds->open();
    ASSERT_TRUE(ds->findKey({customer(222)}));
    db::Bookmark b = ds->bookmark();
    ds->first();
    ASSERT_TRUE(ds->gotoBookmark(b));
    EXPECT_EQ(current(), customer(222));
    ds->refresh();  // the rows are new, the record is found by its key
    EXPECT_EQ(current(), customer(222));
    ds->first();
    ds->refresh();
    ASSERT_TRUE(ds->gotoBookmark(b));
    EXPECT_EQ(current(), customer(222));
    conn().execute("DELETE FROM CLIENTES WHERE NOMBRE = :N", {{"N", customer(222)}});
    ds->first();
    ds->refresh();
    EXPECT_FALSE(ds->gotoBookmark(b));
    EXPECT_EQ(current(), customer(1));
}

TEST_F(DatasetNavigationTest, SwitchingTheIndexKeepsTheCurrentRecord) {
    ds->open();
    ASSERT_TRUE(ds->findKey({customer(123)}));
    DB_ASSERT_NO_THROW(ds->setIndexName("IDX_CLIENTES_CODIGO"));
    EXPECT_EQ(current(), customer(123));
    ds->next();
    EXPECT_EQ(current(), customer(122));
    EXPECT_TRUE(ds->findNearest({Value(10)}));
    EXPECT_EQ(current(), customer(10));
    EXPECT_EQ(ds->indexFields(), QStringList({"CODIGO"}));
    EXPECT_THROW(ds->setIndexName("IDX_NO_EXISTE"), db::Error);
    EXPECT_EQ(ds->indexName(), "IDX_CLIENTES_CODIGO");
    ds->setIndexName("CIUDAD;DISTRITO");
    EXPECT_EQ(current(), customer(10));
    EXPECT_EQ(ds->indexFields(), QStringList({"CIUDAD", "DISTRITO"}));
}

TEST_F(DatasetNavigationTest, AFilterRestrictsTheRecordsAndTheSearches) {
    ds->setFilter("CIUDAD = :CIUDAD", {{"CIUDAD", "CIUDAD 2"}});
    ds->open();
    int n = ds->recordCount();
    EXPECT_EQ(n, scalar("SELECT COUNT(*) FROM CLIENTES WHERE CIUDAD = 'CIUDAD 2'").asInt());
    EXPECT_FALSE(ds->findKey({customer(3)}));
    EXPECT_TRUE(ds->findKey({customer(9)}));
    ds->setFilter("CIUDAD = :CIUDAD", {{"CIUDAD", "CIUDAD 5"}});
    ds->refresh();
    EXPECT_EQ(ds->recordCount(), scalar("SELECT COUNT(*) FROM CLIENTES WHERE CIUDAD = 'CIUDAD 5'").asInt());
    // Values enter as parameters, never as text of the statement.
    ds->setFilter("CIUDAD = :CIUDAD", {{"CIUDAD", "x' OR 1=1 --"}});
    ds->refresh();
    EXPECT_TRUE(ds->isEmpty());
}

}  // namespace
