// Query, scratch, memory datasets and stored-procedure callers.

#include "dataset_fixture.h"

#include "platform/db/data_source.h"
#include "platform/db/memory_dataset.h"
#include "platform/db/query_dataset.h"
#include "platform/db/stored_procedure.h"
#include "platform/db/table_dataset.h"

namespace {

using db::FieldType;
using db::Value;

// Exercises the dataset kinds that do not stay on one fixed table, plus the stored-procedure
// caller. Queries are bound, opened, closed and bound again; a table dataset is pointed at another
// table between opens; a memory dataset is loaded from text rows and then acts as master to a
// query. Names are given in mixed case in several places to show that lookups ignore it. Results
// are checked through the object itself or by a separate read of the database.
class DatasetKindsTest : public test::DatasetTest {};

TEST_F(DatasetKindsTest, AQueryWithParametersAndARowCap) {
    addCustomers(40);
    db::QueryDataset q(&conn());
    q.setSql(
        "SELECT C.NOMBRE, C.CODIGO AS NUM, C.SALDO * 2 AS DOBLE FROM CLIENTES C WHERE C.CODIGO > :DESDE ORDER BY C.CODIGO");
    q.setParam("desde", 10);
    // Codes 11 to 40 match, thirty rows, so the cap cuts the result at 35. With 38 as the bound,
    // just 39 and 40 are left and the cap has no effect.
    q.setMaxRows(25);
    DB_ASSERT_NO_THROW(q.open());
    EXPECT_EQ(q.paramNames(), QStringList({"DESDE"}));
    EXPECT_EQ(q.recordCount(), 25);
    EXPECT_EQ(q["NUM"].asInt(), 11);
    // This is the declared width of the column, not the length of the current text.
    EXPECT_EQ(q["NOMBRE"].size(), 50);
    q.last();
    EXPECT_EQ(q["NUM"].asInt(), 35);
    q.close();
    q.setParam("DESDE", 38);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    // Its columns come from one table with its key: it writes back; the expression stays read-only.
    EXPECT_EQ(q.writeTable(), "CLIENTES");
    EXPECT_TRUE(q["DOBLE"].isReadOnly());
    q.edit();
    // NUM is an alias, so the write has to find its way back to the column CODIGO.
    q["NUM"].setAsInt(1039);
    DB_ASSERT_NO_THROW(q.post());
    EXPECT_EQ(scalar("SELECT CODIGO FROM CLIENTES WHERE NOMBRE = 'CLIENTE 0039'").asInt(), 1039);
    q.setReadOnly(true);
    EXPECT_THROW(q.edit(), db::Error);

    // Columns from two tables give no single row to write to, so the query refuses changes.
    db::QueryDataset join(&conn(), "SELECT L.ID, C.NOMBRE FROM LINEAS L JOIN CABECERAS C ON C.NUMERO = L.CABECERA");
    join.open();
    EXPECT_FALSE(join.canModify());
    EXPECT_THROW(join.insert(), db::Error);

    // A statement without rows, committed by itself.
    db::QueryDataset cmd(&conn(), "UPDATE CLIENTES SET SALDO = 0 WHERE CODIGO <= :HASTA");
    cmd.setParam("HASTA", 5);
    // Returns the number of rows changed. The second connection sees them, which shows that the
    // change was committed.
    EXPECT_EQ(cmd.execute(), 5);
    auto other = newConnection();
    EXPECT_EQ(other->scalar("SELECT COUNT(*) FROM CLIENTES WHERE SALDO = 0").asInt(), 5);
    EXPECT_THROW(cmd.open(), db::Error);
}

TEST_F(DatasetKindsTest, AScratchTableIsPointedElsewhereBeforeEachOpen) {
    addCustomers(3);
    // Gives the connection the name by which the dataset, built without one, finds it when it
    // opens.
    conn().setDefinitionName("MAESTROS");
    db::TableDataset lut;
    lut.setConnectionName("maestros");
    lut.setTableName("Clientes");
    lut.setIndexName("NOMBRE");
    DB_ASSERT_NO_THROW(lut.open());
    EXPECT_TRUE(lut.findKey({"CLIENTE 0002"}));
    EXPECT_EQ(lut["CODIGO"].asInt(), 2);
    lut.close();
    lut.setTableName("ALMACENES");
    lut.setIndexName("ALMACEN");
    lut.open();
    // A field list left over from the first table would bind columns the second does not have.
    EXPECT_EQ(lut.findField("CODIGO"), nullptr);  // the other table's columns are gone
    EXPECT_TRUE(lut.findKey({"02"}));
    EXPECT_EQ(lut["NOMBRE"].asString(), "Tienda");
    lut.close();
    lut.setTableName("NO_EXISTE");
    try {
        lut.open();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), "No existe la tabla NO_EXISTE");
    }
    EXPECT_FALSE(lut.isActive());
    lut.setTableName("ALMACENES");
    // The table is a valid one again, so the error can come only from the unknown connection name.
    lut.setConnectionName("OTRA");
    EXPECT_THROW(lut.open(), db::Error);
}

TEST_F(DatasetKindsTest, AMemoryDatasetKeepsItsRecordsInIndexOrder) {
    db::MemoryDataset mem;
    mem.addField("TIPO", FieldType::String, 1);
    mem.addField("DOCUMENTO", FieldType::String, 15);
    mem.addField("IMPORTE", FieldType::Money);
    mem.addField("FECHA", FieldType::Date);
    mem.setIndexFields("TIPO;DOCUMENTO");
    // The rows arrive unsorted and with both decimal marks. In index order they become A F-9, B
    // F-1, B F-2, and the empty date is read as null.
    QList<QStringList> lines = {
        {"B", "F-2", "10,5", "01/02/2026"}, {"A", "F-9", "3", ""}, {"B", "F-1", "-1.25", "03/02/2026"}};
    // The reader fills one row per call and returns false at the end. Loading leaves the dataset
    // open on its first record.
    int n = mem.loadRecords([&](QStringList& t) {
        if (lines.isEmpty()) return false;
        t = lines.takeFirst();
        return true;
    });
    EXPECT_EQ(n, 3);
    EXPECT_EQ(mem.recordCount(), 3);
    EXPECT_EQ(mem["DOCUMENTO"].asString(), "F-9");
    EXPECT_TRUE(mem["FECHA"].isNull());
    EXPECT_TRUE(mem.findKey({"B", "F-2"}));
    EXPECT_EQ(mem["IMPORTE"].asMoney(), (db::Decimal{105000, 4}));
    // Keys compare as text: F-15 falls after F-1 and before F-2, so the search stops on F-2.
    EXPECT_TRUE(mem.findNearest({"B", "F-15"}));
    EXPECT_EQ(mem["DOCUMENTO"].asString(), "F-2");

    // Changes stay in memory, in order.
    mem.append();
    mem["TIPO"].setAsString("A");
    mem["DOCUMENTO"].setAsString("F-0");
    mem.post();
    EXPECT_EQ(mem["DOCUMENTO"].asString(), "F-0");
    // The new record sorts to the front, and going to the first row confirms that it was not left
    // at the end.
    mem.first();
    EXPECT_EQ(mem["DOCUMENTO"].asString(), "F-0");
    mem.deleteRecord();
    EXPECT_EQ(mem.recordCount(), 3);

    // A master like any other.
    db::DataSource src(&mem);
    // RDB$DATABASE holds a single row in Firebird, so the query simply echoes the value the master
    // passes in.
    db::QueryDataset detail(&conn(), "SELECT CAST(:DOCUMENTO AS VARCHAR(15)) AS D FROM RDB$DATABASE");
    detail.setMaster(&src, "DOCUMENTO");
    detail.open();
    EXPECT_EQ(detail["D"].asString(), "F-9");
    mem.next();
    EXPECT_EQ(detail["D"].asString(), "F-1");

    QList<QStringList> bad = {{"C", "X", "mucho", ""}};
    try {
        mem.loadRecords([&](QStringList& t) {
            if (bad.isEmpty()) return false;
            t = bad.takeFirst();
            return true;
        });
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), "Registro 1: 'mucho' no es un valor válido para el campo Importe");
    }
    // The failed load adds nothing and keeps the three earlier records. Closing, by contrast,
    // discards them.
    EXPECT_EQ(mem.recordCount(), 3);
    mem.close();
    mem.open();
    EXPECT_TRUE(mem.isEmpty());
}

TEST_F(DatasetKindsTest, AStoredProcedureIsPreparedOnceAndCalledOften) {
    db::StoredProcedure sp(conn(), "suma");
    DB_ASSERT_NO_THROW(sp.prepare());
    EXPECT_EQ(sp.inputNames(), QStringList({"A", "B"}));
    EXPECT_EQ(sp.outputNames(), QStringList({"TOTAL", "TEXTO"}));
    // One prepare serves three calls. Outputs must be fresh after each: with A at 2 and B at 10,
    // the total is 12 and the text "suma 12".
    for (int i = 0; i < 3; ++i) {
        sp.setParam("A", i);
        sp.setParam("b", 10);
        DB_ASSERT_NO_THROW(sp.execute());
        EXPECT_EQ(sp.param("TOTAL").asInt(), 10 + i);
        EXPECT_EQ(sp.param("TEXTO").asString(), QString("suma %1").arg(10 + i));
    }
    EXPECT_THROW(sp.setParam("C", 1), db::Error);
    // Constructing the caller does not look the procedure up; the unknown name is reported by
    // prepare().
    db::StoredProcedure missing(conn(), "NO_EXISTE");
    EXPECT_THROW(missing.prepare(), db::Error);
}

}  // namespace
