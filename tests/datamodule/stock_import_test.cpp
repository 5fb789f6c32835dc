// The stock file: reading it (bad lines named by number, nothing half
// read) and applying it to the warehouse stock rows.

#include "datamodule/support/dm_fixture.h"
#include "datamodule/areas/lines_stock.h"

#include <QFile>

using test::DMTest;

namespace {

// Every seeded stock row starts at 9 units, so a 9 read back means the import left that row alone,
// and any other figure was written by it.
class StockImportTest : public DMTest {
protected:
    void SetUp() override {
        DMTest::SetUp();
        // Two families; B1/B2 barcodes; stock rows in warehouses 01 and 02.
        const char* articulos[][3] = {
            {"TV1", "TELE", "B1"},    {"TV2", "TELE", "B2"},     {"TV3", "TELE", "B3"},
            {"RADIO", "AUDIO", "B4"}, {"SINFAM", nullptr, "B5"},
        };
        // A null family is bound as an empty Value, so SINFAM is stored with FAMILIA NULL rather
        // than an empty string.
        for (auto& a : articulos)
            exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, FAMILIA, CODIGO_BARRAS) VALUES (:C, :F, :B)",
                 {{"C", a[0]}, {"F", a[1] ? db::Value(a[1]) : db::Value()}, {"B", a[2]}});
        const char* filas[][2] = {{"01", "TV1"}, {"01", "TV2"}, {"01", "TV3"},   {"01", "RADIO"},
                                  {"02", "TV1"}, {"02", "TV3"}, {"01", "SINFAM"}};
        // Warehouse 02 has no row for TV2, which lets a test name a known article in a warehouse
        // that does not stock it.
        for (auto& f : filas)
            exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES (:A, :C, 9)",
                 {{"A", f[0]}, {"C", f[1]}});
    }
    // Each call overwrites the same path. The QFile closes when it goes out of scope, so the
    // contents are on disk before the caller reads them.
    QString fichero(const QByteArray& contenido) {
        const QString ruta = tempPath("stock.csv");
        QFile f(ruta);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(contenido);
        return ruta;
    }
    double stock(const char* alm, const char* cod) {
        return scalar("SELECT STOCK FROM ALMACENES WHERE ALMACEN = :A AND CODIGO_ARTICULO = :C",
                      {{"A", alm}, {"C", cod}})
            .asDouble();
    }
    int filasAlmacenes() { return int(scalar("SELECT COUNT(*) FROM ALMACENES").asInt()); }
};

}  // namespace

TEST_F(StockImportTest, ReadsRecordsWithOrWithoutColumnNames) {
    // Four physical lines give two records: the column names and the blank line are not counted,
    // CRLF and LF may mix, and " B1 " loses its spaces.
    EXPECT_EQ(dm().LineasStock().CargaFicheroStock(fichero("alm,codigo,stock\r\n01, B1 ,5\r\n\r\n02,B3,-2\n")), 2);
    db::MemoryDataset& m = *dm().MemTable1;
    ASSERT_EQ(m.recordCount(), 2);
    m.first();
    EXPECT_EQ(m["ALMACEN"].asString(), "01");
    EXPECT_EQ(m["CODIGO_BARRAS"].asString(), "B1");
    EXPECT_EQ(m["STOCK"].asInt(), 5);
    m.next();
    EXPECT_EQ(m["STOCK"].asInt(), -2);
    // A later read replaces the rows.
    EXPECT_EQ(dm().LineasStock().CargaFicheroStock(fichero("01,B2,1")), 1);
    EXPECT_EQ(m.recordCount(), 1);
}

TEST_F(StockImportTest, BadLineIsNamedAndNothingIsRead) {
    struct Caso {
        QByteArray contenido;
        QString error;
    } casos[] = {
        {"01,B1,5\n01,B2,cinco\n", "Línea 2 del fichero de stock"},
        {"01,B1,5\n\n01,B2\n", "Línea 3 del fichero de stock: tiene 2 campos y deben ser 3"},
        {"01,B1,5,7\n", "Línea 1 del fichero de stock: tiene 4 campos"},
        {"001,B1,5\n", "Línea 1 del fichero de stock: ALMACEN \"001\" tiene más de 2 caracteres"},
        {"01,1234567890123456789,5\n", "tiene más de 18 caracteres"},
        {"01,B1,\n", "Línea 1 del fichero de stock: falta STOCK"},
        {"01,B1,99999999999\n", "Línea 1 del fichero de stock"},
    };
    for (const Caso& c : casos) {
        dm().LineasStock().CargaFicheroStock(fichero("01,B1,1\n"));
        try {
            dm().LineasStock().CargaFicheroStock(fichero(c.contenido));
            ADD_FAILURE() << "sin error: " << c.contenido.toStdString();
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains(c.error)) << e.message().toStdString();
        }
        EXPECT_EQ(dm().MemTable1->recordCount(), 1) << "se conserva lo leído antes";
    }
    EXPECT_THROW(dm().LineasStock().CargaFicheroStock(tempPath("no-existe.csv")), db::Error);
}

TEST_F(StockImportTest, SetsStockByBarcodeOrCodeWithoutCreatingRows) {
    dm().LineasStock().CargaFicheroStock(fichero("01,B1,5\n02,B3,4\n02,B2,8\n01,B9,1\n"));
    // The last argument picks the match: 0 by barcode, 1 by article code. B9 belongs to no article
    // and is skipped without an error, like B2 in 02.
    dm().LineasStock().ActualizaAlmacenCSV(false, false, 0);
    EXPECT_DOUBLE_EQ(stock("01", "TV1"), 5);
    EXPECT_DOUBLE_EQ(stock("02", "TV3"), 4);
    EXPECT_DOUBLE_EQ(stock("01", "TV2"), 9);  // no row of TV2 in 02: skipped
    EXPECT_EQ(filasAlmacenes(), 7);

    // Matched by code, TV2 goes to 3. TV1 must keep the 5 of the first import, since the line that
    // would set 0 names it by barcode.
    dm().LineasStock().CargaFicheroStock(fichero("01,TV2,3\n01,B1,0\n"));
    dm().LineasStock().ActualizaAlmacenCSV(false, false, 1);
    EXPECT_DOUBLE_EQ(stock("01", "TV2"), 3);
    EXPECT_DOUBLE_EQ(stock("01", "TV1"), 5);  // "B1" is no article code
}

TEST_F(StockImportTest, ClearingTheFamilyTouchesOnlyTheFirstRowsWarehouse) {
    dm().LineasStock().CargaFicheroStock(fichero("01,B1,5\n02,B3,4\n"));
    // The first row, 01 and B1, fixes what is cleared: family TELE in warehouse 01. TV1, TV2 and
    // TV3 drop to 0 there, then TV1 takes its 5 from the file. Warehouse 02 appears only in the
    // second row, so just its TV3 changes.
    dm().LineasStock().ActualizaAlmacenCSV(true, false, 0);
    EXPECT_DOUBLE_EQ(stock("01", "TV1"), 5);
    EXPECT_DOUBLE_EQ(stock("01", "TV2"), 0);
    EXPECT_DOUBLE_EQ(stock("01", "TV3"), 0);
    EXPECT_DOUBLE_EQ(stock("01", "RADIO"), 9);  // another family
    EXPECT_DOUBLE_EQ(stock("02", "TV1"), 9);    // another warehouse
    EXPECT_DOUBLE_EQ(stock("02", "TV3"), 4);
    EXPECT_DOUBLE_EQ(stock("01", "SINFAM"), 9);
}

TEST_F(StockImportTest, FirstRowWithoutFamilyClearsNothing) {
    // With RADIO also lacking a family, a clearing that treated NULL as a family to match would
    // show up on it.
    exec("UPDATE ARTICULOS SET FAMILIA = NULL WHERE CODIGO_ARTICULO = 'RADIO'");
    // The first rows fail to give a family in two ways: NADA matches no barcode, and B5 is SINFAM,
    // whose family is NULL. The later B1 row does have a family, but TV2 staying at 9 shows it is
    // not used instead.
    for (const char* contenido : {"01,NADA,1\n01,B1,5\n", "01,B5,1\n01,B1,5\n"}) {
        dm().LineasStock().CargaFicheroStock(fichero(contenido));
        dm().LineasStock().ActualizaAlmacenCSV(true, false, 0);
        EXPECT_DOUBLE_EQ(stock("01", "TV2"), 9) << contenido;
        EXPECT_DOUBLE_EQ(stock("01", "RADIO"), 9) << contenido;
    }
}

TEST_F(StockImportTest, SharedBarcodeStopsTheImportAndChangesNothing) {
    exec("UPDATE ARTICULOS SET CODIGO_BARRAS = 'B1' WHERE CODIGO_ARTICULO = 'TV2'");
    // The valid B3 row comes before the ambiguous B1, so TV3 still at 9 proves that rows ahead of
    // the failure are not kept either.
    dm().LineasStock().CargaFicheroStock(fichero("01,B3,1\n01,B1,5\n"));
    EXPECT_THROW(dm().LineasStock().ActualizaAlmacenCSV(false, false, 0), db::Error);
    EXPECT_DOUBLE_EQ(stock("01", "TV3"), 9);
    EXPECT_FALSE(dm().FDTransaction1.isActive());
}

TEST_F(StockImportTest, RecalculatedTotalsFollowTheImport) {
    dm().LineasStock().CargaFicheroStock(fichero("01,B1,5\n"));
    // The second flag refreshes ARTICULOS.STOCK as the sum over warehouses: TV1 has 5 in 01 plus 9
    // in 02, 14. TV2 is not in the file and totals its single 9.
    dm().LineasStock().ActualizaAlmacenCSV(false, true, 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = 'TV1'").asDouble(), 14);
    EXPECT_DOUBLE_EQ(scalar("SELECT STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = 'TV2'").asDouble(), 9);
    EXPECT_FALSE(dm().FDTransaction1.isActive());
}
