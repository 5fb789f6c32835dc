// Master-detail links, lookup and calculated fields, data sources.

#include "dataset_fixture.h"

#include "platform/db/data_source.h"
#include "platform/db/query_dataset.h"
#include "platform/db/table_dataset.h"
#include "platform/db/transaction.h"
#include "platform/db/query.h"
#include "platform/db/statement_count.h"
#include "support/statement_count.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

using db::DatasetEvent;
using db::DatasetState;
using db::FieldType;

class MasterDetailTest : public test::DatasetTest {
protected:
    void SetUp() override {
        test::DatasetTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        for (int n = 1; n <= 3; ++n)
            conn().execute("INSERT INTO CABECERAS (NUMERO, NOMBRE, ALMACEN) VALUES (:N, :NOM, :A)",
                           {{"N", n}, {"NOM", QString("DOC %1").arg(n)}, {"A", n == 3 ? "09" : "01"}});
        for (int n = 1; n <= 2; ++n)
            for (int k = 0; k < n; ++k)
                conn().execute(
                    "INSERT INTO LINEAS (ID, CABECERA, CODIGO) VALUES (NEXT VALUE FOR LINEAS_ID_GEN, :N, :C)",
                    {{"N", n}, {"C", QString("ART %1-%2").arg(n).arg(k)}});
        header = std::make_unique<db::TableDataset>(&conn(), "CABECERAS");
        source = std::make_unique<db::DataSource>(header.get());
        lines = std::make_unique<db::TableDataset>(&conn(), "LINEAS");
        lines->addField("ID", FieldType::Integer).setGenerator("LINEAS_ID_GEN");
        lines->setIndexName("IDX_LINEAS_CABECERA");
        lines->setMaster(source.get(), "NUMERO", "CABECERA");
    }
    QStringList codes() {
        QStringList out;
        for (int r = 0; r < lines->rowCount(); ++r)
            out << lines->valueAt(r, lines->fieldByName("CODIGO").index()).asString();
        return out;
    }
    std::unique_ptr<db::TableDataset> header;
    std::unique_ptr<db::DataSource> source;
    std::unique_ptr<db::TableDataset> lines;
};

// The next transaction number, read in a transaction of its own.
qint64 nextTransaction(db::Connection& c) {
    db::Transaction t(c);
    t.start();
    db::Query q(c, t, "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
    q.execute();
    const qint64 n = q.next() ? q.value(0).asInt() : -1;
    t.commit();
    return n;
}

// A detail read again at each move of its master reads in the connection's
// shared read transaction: walking the master starts no transaction a move.
TEST_F(MasterDetailTest, FollowingTheMasterStartsNoTransactionPerMove) {
    header->open();
    lines->open();
    const qint64 antes = nextTransaction(conn());
    for (int vuelta = 0; vuelta < 4; ++vuelta) {
        header->first();
        EXPECT_EQ(codes(), QStringList({"ART 1-0"}));
        header->next();
        EXPECT_EQ(codes(), QStringList({"ART 2-0", "ART 2-1"}));
        header->next();
        EXPECT_TRUE(lines->isEmpty());
    }
    // The read one of them may start, and the one that reads the number.
    EXPECT_LE(nextTransaction(conn()) - antes, 2);
}

TEST_F(MasterDetailTest, TheDetailFollowsTheMastersCurrentRecord) {
    header->open();
    lines->open();
    EXPECT_EQ(codes(), QStringList({"ART 1-0"}));
    header->next();
    EXPECT_EQ(codes(), QStringList({"ART 2-0", "ART 2-1"}));
    header->next();
    EXPECT_TRUE(lines->isEmpty());

    // A new line belongs to the master's record.
    lines->append();
    EXPECT_EQ((*lines)["CABECERA"].asInt(), 3);
    (*lines)["CODIGO"].setAsString("NUEVA");
    DB_ASSERT_NO_THROW(lines->post());
    EXPECT_EQ(scalar("SELECT CABECERA FROM LINEAS WHERE CODIGO = 'NUEVA'").asInt(), 3);

    // A master being inserted has no details yet, and they can be inserted.
    header->append();
    EXPECT_TRUE(lines->isEmpty());
    EXPECT_EQ(lines->state(), DatasetState::Browse);
    (*header)["NUMERO"].setAsInt(4);
    lines->append();
    EXPECT_EQ((*lines)["CABECERA"].asInt(), 4);
    (*lines)["CODIGO"].setAsString("DE LA 4");
    lines->post();
    DB_ASSERT_NO_THROW(header->post());
    EXPECT_EQ(codes(), QStringList({"DE LA 4"}));
    header->first();
    EXPECT_EQ(codes(), QStringList({"ART 1-0"}));

    // The master can change at run time.
    db::QueryDataset other(&conn(), "SELECT 2 AS CAB FROM RDB$DATABASE");
    db::DataSource otherSource(&other);
    other.open();
    lines->setMaster(&otherSource, "CAB", "CABECERA");
    EXPECT_EQ(codes(), QStringList({"ART 2-0", "ART 2-1"}));
    lines->setMaster(nullptr, {});
    EXPECT_EQ(lines->recordCount(), 5);
}

// A detail in the order of its table's key reads its master's rows along
// the link's index and sorts them: walking the key's index instead read the
// index of every row of the table to find the few of one master.
TEST_F(MasterDetailTest, ADetailInKeyOrderIsReadAlongTheLinksIndex) {
    conn().execute("INSERT INTO LINEAS (ID, CABECERA, CODIGO) VALUES (NEXT VALUE FOR LINEAS_ID_GEN, 2, 'A ULTIMA')");
    db::TableDataset porClave(&conn(), "LINEAS");
    porClave.setMaster(source.get(), "NUMERO", "CABECERA");
    auto codigos = [&] {
        QStringList out;
        for (int r = 0; r < porClave.rowCount(); ++r)
            out << porClave.valueAt(r, porClave.fieldByName("CODIGO").index()).asString();
        return out;
    };
    header->open();
    const test::Planes planes = test::planesDe([&] {
        porClave.open();
        header->next();
        porClave.last();
        porClave.first();
    });
    EXPECT_FALSE(planes.sentencias.empty());
    EXPECT_EQ(planes.queRecorrenOtroIndice(), QStringList());
    EXPECT_EQ(codigos(), QStringList({"ART 2-0", "ART 2-1", "A ULTIMA"}));
}

// A master of more records than one batch read from the end (a window of
// documents opens on the last): opened there it reads its last batch alone,
// and a move to its first record or back to its last reads the detail once,
// for the record it lands on, not first for the one the old place names
// among the new rows.
TEST_F(MasterDetailTest, AMasterReadFromEitherEndReadsItsDetailOncePerMove) {
    conn().execute(
        "EXECUTE BLOCK AS DECLARE N INTEGER = 4; BEGIN WHILE (N <= 300) DO BEGIN "
        "INSERT INTO CABECERAS (NUMERO, NOMBRE) VALUES (:N, 'DOC'); "
        "INSERT INTO LINEAS (ID, CABECERA, CODIGO) VALUES (NEXT VALUE FOR LINEAS_ID_GEN, :N, 'ART ' || :N); "
        "N = N + 1; END END");
    header->setIndexName("NUMERO");
    // Opened once first: the first opening reads the tables' descriptions.
    header->open();
    lines->open();
    lines->close();
    header->close();
    auto sentencias = [](const std::function<void()>& trabajo) {
        const quint64 antes = db::statementsRun();
        trabajo();
        return db::statementsRun() - antes;
    };
    EXPECT_EQ(sentencias([&] { header->openAtLast(); }), 1u);
    EXPECT_EQ((*header)["NUMERO"].asInt(), 300);
    EXPECT_EQ(sentencias([&] { lines->open(); }), 1u);
    EXPECT_EQ(codes(), QStringList({"ART 300"}));
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        SCOPED_TRACE(vuelta);
        EXPECT_EQ(sentencias([&] { header->first(); }), 2u) << "the master's first rows and the detail";
        EXPECT_EQ(codes(), QStringList({"ART 1-0"}));
        EXPECT_EQ(sentencias([&] { header->last(); }), 2u) << "the master's last rows and the detail";
        EXPECT_EQ((*header)["NUMERO"].asInt(), 300);
        EXPECT_EQ(codes(), QStringList({"ART 300"}));
    }
    // Not open on a table read only from the start: all of it, on its last.
    header->close();
    db::QueryDataset todas(&conn(), "SELECT NUMERO FROM CABECERAS ORDER BY NUMERO");
    todas.openAtLast();
    EXPECT_EQ(todas["NUMERO"].asInt(), 300);
    EXPECT_TRUE(todas.eof());
}

// A master record being inserted is not stored yet: a detail linked by its
// whole key reads nothing (rows left under that number are no details of
// it), while a detail linked by another field still shows its rows.
// Linked again to the same source by another field, a detail follows that
// field and no longer the one it left.
TEST_F(MasterDetailTest, ADetailLinkedAgainFollowsTheFieldItNowLinksBy) {
    db::TableDataset byLink(&conn(), "CABECERAS");
    byLink.setMaster(source.get(), "ALMACEN", "ALMACEN");
    header->open();
    byLink.open();
    EXPECT_EQ(byLink.recordCount(), 2);
    byLink.setMaster(source.get(), "NOMBRE", "NOMBRE");
    EXPECT_EQ(byLink.recordCount(), 1);
    header->edit();
    (*header)["NOMBRE"].setAsString("DOC 3");
    ASSERT_EQ(byLink.recordCount(), 1);
    EXPECT_EQ(byLink["NUMERO"].asInt(), 3);
    const int reads = byLink.rowCount();
    (*header)["ALMACEN"].setAsString("09");
    EXPECT_EQ(byLink.rowCount(), reads);
    EXPECT_EQ(byLink["NUMERO"].asInt(), 3);
    header->cancel();
    EXPECT_EQ(byLink["NUMERO"].asInt(), 1);
}

TEST_F(MasterDetailTest, AMasterBeingInsertedHasNoDetailsByItsKeyButKeepsThoseByOtherFields) {
    conn().execute("INSERT INTO LINEAS (ID, CABECERA, CODIGO) VALUES (NEXT VALUE FOR LINEAS_ID_GEN, 7, 'SUELTA')");
    db::TableDataset sameWarehouse(&conn(), "CABECERAS");
    sameWarehouse.setMaster(source.get(), "ALMACEN", "ALMACEN");
    header->open();
    lines->open();
    sameWarehouse.open();
    header->append();
    (*header)["NUMERO"].setAsInt(7);
    (*header)["ALMACEN"].setAsString("01");
    EXPECT_TRUE(lines->isEmpty());
    EXPECT_EQ(sameWarehouse.recordCount(), 2);
    header->cancel();
    // Once stored, the record is read like any other.
    header->append();
    (*header)["NUMERO"].setAsInt(7);
    DB_ASSERT_NO_THROW(header->post());
    header->refresh();
    ASSERT_TRUE(header->locate("NUMERO", {db::Value(7)}));
    EXPECT_EQ(codes(), QStringList({"SUELTA"}));
}

TEST_F(MasterDetailTest, ADelayedDetailReadsOnceTheMasterStopsMoving) {
    db::QueryDataset list(&conn(), "SELECT NUMERO FROM CABECERAS ORDER BY NUMERO");
    list.setReadOnly(true);
    db::DataSource listSource(&list);
    header->setMaster(&listSource, "NUMERO");
    header->setMasterDelay(500);
    list.open();
    header->open();
    EXPECT_EQ((*header)["NOMBRE"].asString(), "DOC 1");
    QElapsedTimer clock;
    clock.start();
    list.next();
    list.next();
    EXPECT_EQ((*header)["NOMBRE"].asString(), "DOC 1");  // not yet
    EXPECT_TRUE(header->masterChangePending());
    EXPECT_TRUE(QTest::qWaitFor([&] { return (*header)["NOMBRE"].asString() == "DOC 3"; }, 3000));
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_FALSE(header->masterChangePending());

    // Working on the detail does not wait: it reads what the master shows now.
    list.first();
    EXPECT_TRUE(header->masterChangePending());
    header->edit();
    EXPECT_EQ((*header)["NOMBRE"].asString(), "DOC 1");
    header->cancel();
}

TEST_F(MasterDetailTest, LookupFieldsShowEmptyForAMissingKeyAndNeverBlockAPost) {
    db::TableDataset stores(&conn(), "ALMACENES");
    stores.setReadOnly(true);
    header->addLookupField("LKALMACEN", FieldType::String, 30, "ALMACEN", stores, "ALMACEN", "NOMBRE");
    header->open();
    EXPECT_FALSE(stores.isActive());  // opened on first need
    EXPECT_EQ((*header)["LKALMACEN"].asString(), "Central");
    EXPECT_TRUE(stores.isActive());
    header->last();
    EXPECT_TRUE((*header)["LKALMACEN"].isNull());  // "09" is no store
    header->edit();
    (*header)["NOMBRE"].setAsString("cambiado");
    DB_ASSERT_NO_THROW(header->post());
    header->edit();
    (*header)["ALMACEN"].setAsString("02");
    EXPECT_EQ((*header)["LKALMACEN"].asString(), "Tienda");  // follows the key while editing
    header->post();
    EXPECT_EQ(scalar("SELECT ALMACEN FROM CABECERAS WHERE NUMERO = 3").asString(), "02");
    header->close();
    EXPECT_TRUE(stores.isActive());  // kept
}

TEST_F(MasterDetailTest, CalculatedFieldsAreComputedForEveryRowShown) {
    int calls = 0;
    lines->setMaster(nullptr, {});
    lines->addCalculatedField("calCodigo", FieldType::String, 40);
    lines->addHandler(DatasetEvent::CalcFields, [&](db::Dataset& d) {
        ++calls;
        d["calCodigo"].setAsString(d["CODIGO"].asString().toLower());
    });
    lines->open();
    int calc = lines->fieldByName("calCodigo").index();
    EXPECT_EQ(lines->valueAt(2, calc).asString(), "art 2-1");
    EXPECT_EQ((*lines)["calCodigo"].asString(), "art 1-0");
    int before = calls;
    (*lines)["calCodigo"].asString();
    EXPECT_EQ(calls, before);  // once per record read
    // A record being filled is calculated when it is read, once.
    lines->edit();
    before = calls;
    (*lines)["CODIGO"].setAsString("X");
    (*lines)["DESCRIPCION"].setAsString("Y");
    (*lines)["CODIGO"].setAsString("OTRO");
    EXPECT_EQ(calls, before);
    EXPECT_EQ((*lines)["calCodigo"].asString(), "otro");
    (*lines)["calCodigo"].asString();
    EXPECT_EQ(calls, before + 1);
    lines->cancel();
    EXPECT_EQ((*lines)["calCodigo"].asString(), "art 1-0");
}

TEST_F(MasterDetailTest, DataSourcesTellWindowsWhatChanged) {
    header->open();
    db::DataSource ds(header.get());
    QSignalSpy data(&ds, &db::DataSource::dataChanged);
    QSignalSpy state(&ds, &db::DataSource::stateChanged);
    QSignalSpy record(&ds, &db::DataSource::recordChanged);
    QSignalSpy scrolled(&ds, &db::DataSource::scrolled);
    QSignalSpy update(&ds, &db::DataSource::updateRecord);

    header->next();
    EXPECT_EQ(scrolled.count(), 1);
    // Typing into a bound control puts the dataset into edit.
    ASSERT_TRUE(ds.edit());
    EXPECT_EQ(header->state(), DatasetState::Edit);
    EXPECT_EQ(state.count(), 1);
    record.clear();
    (*header)["NOMBRE"].setAsString("x");
    ASSERT_EQ(record.count(), 1);
    EXPECT_EQ(record.at(0).at(0).value<db::Field*>(), &(*header)["NOMBRE"]);
    header->post();
    EXPECT_EQ(update.count(), 1);
    EXPECT_EQ(state.count(), 2);
    EXPECT_GE(data.count(), 1);

    ds.setAutoEdit(false);
    EXPECT_FALSE(ds.edit());
    EXPECT_EQ(header->state(), DatasetState::Browse);

    // Quiet while controls are disabled; details do not follow meanwhile.
    lines->open();
    scrolled.clear();
    {
        db::ControlsDisabled quiet(*header);
        header->first();
        EXPECT_EQ(scrolled.count(), 0);
        EXPECT_EQ(codes(), QStringList({"ART 2-0", "ART 2-1"}));
    }
    EXPECT_EQ(scrolled.count(), 1);
    EXPECT_EQ(codes(), QStringList({"ART 1-0"}));
}

TEST_F(MasterDetailTest, AQueryDetailTakesItsParametersFromTheMaster) {
    db::QueryDataset q(&conn(), "SELECT ID, CODIGO FROM LINEAS WHERE CABECERA = :NUMERO ORDER BY ID");
    q.setMaster(source.get(), "NUMERO");
    header->open();
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    header->next();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q["CODIGO"].asString(), "ART 2-0");
    header->close();
    EXPECT_TRUE(q.isEmpty());
}

}  // namespace
