// Stock moves: the zero-stock warning, two workstations moving one article
// at once, and warehouse transfer notes.

#include "lines_fixture.h"

#include "common/parameters.h"
#include "datamodule/stock_ops.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDate>

using test::LinesTest;

namespace {

class StockMovesTest : public LinesTest {};

}  // namespace

// The last argument of ActualizaStock is the sign of the move: -1 takes units out, 1 brings them
// in. Warehouse 01 starts with 10 units, so taking 3 leaves 7 in silence, and taking 7 more
// reaches exactly 0, which already sounds the warning.
TEST_F(StockMovesTest, StockAtZeroOrBelowWarnsUnlessABatchIsRunning) {
    dm().Stock().IndicarStockCero = true;
    dm().Stock().ActualizaStock("01", "A", 3, -1);
    EXPECT_DOUBLE_EQ(stock("01", "A"), 7);
    EXPECT_EQ(pitidos, 0);
    dm().Stock().ActualizaStock("01", "A", 7, -1);
    EXPECT_DOUBLE_EQ(stock("01", "A"), 0);
    EXPECT_EQ(pitidos, 1);
    // Warehouse 03 has no row for A, so the move has to create one, starting from nothing and
    // ending at -2.
    dm().Stock().ActualizaStock("03", "A", 2, -1);  // a new row below zero
    EXPECT_DOUBLE_EQ(stock("03", "A"), -2);
    EXPECT_EQ(pitidos, 2);

    // The flag silences the warning but not the move: the stock still goes from 0 to -1. It is
    // cleared straight after the call so that the next check depends on IndicarStockCero alone.
    GenerandoLineas = true;
    dm().Stock().ActualizaStock("01", "A", 1, -1);
    GenerandoLineas = false;
    EXPECT_EQ(pitidos, 2);
    dm().Stock().IndicarStockCero = false;
    dm().Stock().ActualizaStock("01", "A", 1, -1);
    EXPECT_EQ(pitidos, 2);
    // Both silent moves counted, 0 - 1 - 1 = -2. The article's total is then -2 in 01, 10 in 02
    // and -2 in 03, which makes 6.
    EXPECT_DOUBLE_EQ(stock("01", "A"), -2);
    // The total follows the warehouse rows.
    EXPECT_DOUBLE_EQ(articulo("STOCK", "A"), 6);
}

TEST_F(StockMovesTest, AStockRowTwiceInTheTableMovesOnce) {
    // Adds a second row for B in 01 beside the fixture's row of 10. Since stock() sums both rows,
    // moving 4 units once gives 14, while moving them on each row would give 18.
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'B', 0)");
    dm().Stock().ActualizaStock("01", "B", 4, 1);
    EXPECT_DOUBLE_EQ(stock("01", "B"), 14);
}

// Another workstation sells 2 units of A and holds its transaction open;
// this one sells 3 meanwhile, waits for it, and both sales count.
TEST_F(StockMovesTest, TwoWorkstationsSellingTheSameArticleBothCount) {
    exec("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, ALMACEN, BRUTO) VALUES ('A', 1, '01', 0)");
    // The other workstation locks the article's row before it changes anything, and leaves its
    // changes uncommitted while this one posts its line. A post that worked from figures read
    // before that commit would lose the 2 units.
    test::PuestoQueRetiene otro(
        params(), dm().DatabaseMAESTROS.attachmentId(), [](db::Connection& c, db::Transaction& t) {
            db::Query::scalar(c, "SELECT STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A' WITH LOCK", {}, &t);
            db::Query::exec(c, "UPDATE ALMACENES SET STOCK = STOCK - 2 WHERE ALMACEN = '01' AND CODIGO_ARTICULO = 'A'",
                            {}, &t);
            db::Query::exec(c,
                            "UPDATE ARTICULOS SET VENTAS_UNIDADES = COALESCE(VENTAS_UNIDADES, 0) + 2 "
                            "WHERE CODIGO_ARTICULO = 'A'",
                            {}, &t);
        });
    dm().TFacturas->open();
    db::Dataset& l = *dm().TLineasFactura;
    l.open();
    l.append();
    l["CODIGO_RECAMBIO"].setAsString("A");
    l["UNIDADES"].setAsDouble(3);
    l["PRECIO"].setAsMoney(10);
    DB_ASSERT_NO_THROW(l.post());
    // The figures are read only once the other workstation has finished. Stock in 01 is 10 - 2 - 3
    // = 5, units sold are 2 + 3 = 5, and the total is 5 + 10 in warehouse 02 = 15.
    ASSERT_TRUE(otro.termina());
    EXPECT_DOUBLE_EQ(stock("01", "A"), 5);
    EXPECT_DOUBLE_EQ(articulo("VENTAS_UNIDADES", "A"), 5);
    EXPECT_DOUBLE_EQ(articulo("STOCK", "A"), 15);
}

// The two modules alternate on one article, so a figure that either kept from its own last move
// would overwrite the other's. Each round takes 1 unit and brings 2, a net gain of 1, so five
// rounds turn 10 into 15; two sales of 1 unit a round make 10 sold.
TEST_F(StockMovesTest, TwoDataModulesMovingOneArticleInTurnKeepEveryMove) {
    auto otro = otroPuesto();
    for (int i = 0; i < 5; ++i) {
        dm().Stock().ActualizaStock("01", "A", 1, -1);
        otro->Stock().ActualizaStock("01", "A", 2, 1);
        otro->Stock().ActualizaVentas("A", 1, 10, 1);
        dm().Stock().ActualizaVentas("A", 1, 10, 1);
    }
    EXPECT_DOUBLE_EQ(stock("01", "A"), 15);
    EXPECT_DOUBLE_EQ(articulo("VENTAS_UNIDADES", "A"), 10);
}

// The number, date and destination are already filled in by append, before the note is stored. The
// user's warehouse becomes the destination, not the origin, and the second note must follow on
// from the first.
TEST_F(StockMovesTest, ANewTransferNoteIsNumberedForTheUsersWarehouse) {
    ParametrosUsuario.Almacen = "02";
    auto& notas = *dm().TAlbaranes;
    notas.open();
    notas.append();
    const int primero = int(notas["NUMERO"].asInt());
    EXPECT_GT(primero, 0);
    EXPECT_EQ(notas["FECHA"].asDate(), QDate::currentDate());
    EXPECT_EQ(notas["ALMACEN_DESTINO"].asString(), "02");
    notas.post();
    notas.append();
    EXPECT_EQ(notas["NUMERO"].asInt(), primero + 1);
    notas.post();
}

TEST_F(StockMovesTest, ATransferLineMovesBetweenWarehousesAndSetsTheArticlesPrices) {
    // With both an origin and a destination, the line takes its units from 01 and adds them to 02:
    // 4 units give 6 and 14.
    exec("INSERT INTO CABECERAS_ALBARANES_ALMACEN (NUMERO, ALMACEN_ORIGEN, ALMACEN_DESTINO) VALUES (1, '01', '02')");
    dm().TAlbaranes->open();
    auto& l = *dm().TLineasAlbaran;
    l.open();
    l.append();
    l["CODIGO_RECAMBIO"].setAsString("A");
    l["UNIDADES"].setAsDouble(4);
    l["COSTE"].setAsMoney(6);
    l["PRECIO"].setAsMoney(12);
    DB_ASSERT_NO_THROW(l.post());
    EXPECT_DOUBLE_EQ(stock("01", "A"), 6);
    EXPECT_DOUBLE_EQ(stock("02", "A"), 14);
    EXPECT_DOUBLE_EQ(articulo("COSTE", "A"), 6);
    EXPECT_DOUBLE_EQ(articulo("PRECIO", "A"), 12);
    // The price with tax is derived from the line's price: 12 x 1.21 = 14.52. Entries stay at 0
    // because units moved between two warehouses are not new to the article.
    EXPECT_DOUBLE_EQ(articulo("PRECIO_CON_IVA", "A"), 14.52);
    EXPECT_DOUBLE_EQ(articulo("ACUMULADO_ENTRADAS", "A"), 0);
    l.edit();
    // Editing must move only the difference from the stored line. Going from 4 to 6 units shifts 2
    // more, giving 4 and 16; applying the full 6 on top of the first move would give 0 and 20.
    l["UNIDADES"].setAsDouble(6);
    DB_ASSERT_NO_THROW(l.post());
    EXPECT_DOUBLE_EQ(stock("01", "A"), 4);
    EXPECT_DOUBLE_EQ(stock("02", "A"), 16);
    DB_ASSERT_NO_THROW(l.deleteRecord());
    EXPECT_DOUBLE_EQ(stock("01", "A"), 10);
    EXPECT_DOUBLE_EQ(stock("02", "A"), 10);
    EXPECT_DOUBLE_EQ(articulo("COSTE", "A"), 6);  // prices are not taken back
}

TEST_F(StockMovesTest, GoodsFromOutsideAreEntriesOfTheArticle) {
    // A note without an origin warehouse brings goods in from outside, so no warehouse loses stock
    // and the units count as entries of the article. Deleting the line must take back both the
    // stock and the entries.
    exec("INSERT INTO CABECERAS_ALBARANES_ALMACEN (NUMERO, ALMACEN_DESTINO) VALUES (1, '03')");
    dm().TAlbaranes->open();
    auto& l = *dm().TLineasAlbaran;
    l.open();
    l.append();
    l["CODIGO_RECAMBIO"].setAsString("B");
    l["UNIDADES"].setAsDouble(5);
    DB_ASSERT_NO_THROW(l.post());
    EXPECT_DOUBLE_EQ(stock("03", "B"), 5);
    EXPECT_DOUBLE_EQ(articulo("ACUMULADO_ENTRADAS", "B"), 5);
    DB_ASSERT_NO_THROW(l.deleteRecord());
    EXPECT_DOUBLE_EQ(stock("03", "B"), 0);
    EXPECT_DOUBLE_EQ(articulo("ACUMULADO_ENTRADAS", "B"), 0);
}

TEST_F(StockMovesTest, DeletingATransferNoteAsksAndGivesBackEveryLine) {
    exec("INSERT INTO CABECERAS_ALBARANES_ALMACEN (NUMERO, ALMACEN_ORIGEN, ALMACEN_DESTINO) VALUES (1, '01', '02')");
    dm().TAlbaranes->open();
    auto& l = *dm().TLineasAlbaran;
    l.open();
    for (const char* a : {"A", "B"}) {
        l.append();
        l["CODIGO_RECAMBIO"].setAsString(a);
        l["UNIDADES"].setAsDouble(3);
        l.post();
    }
    EXPECT_DOUBLE_EQ(stock("02", "B"), 13);
    // The answer is scripted before the call because the question is asked inside deleteRecord. A
    // No surfaces as db::Abort and leaves both lines in place.
    msgs->expect(ui::MessageKind::Confirmation, "¿Desea eliminar este albarán?", ui::Result::No);
    EXPECT_THROW(dm().TAlbaranes->deleteRecord(), db::Abort);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LINEAS_ALBARANES_ALM").asInt(), 2);
    msgs->expect(ui::MessageKind::Confirmation, "¿Desea eliminar este albarán?", ui::Result::Yes);
    DB_ASSERT_NO_THROW(dm().TAlbaranes->deleteRecord());
    EXPECT_TRUE(sinTransaccion());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CABECERAS_ALBARANES_ALMACEN").asInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LINEAS_ALBARANES_ALM").asInt(), 0);
    // Each line had moved 3 units from 01 to 02, leaving 7 and 13, so removing the note must
    // restore 10 in both warehouses for both articles.
    for (const char* a : {"A", "B"}) {
        EXPECT_DOUBLE_EQ(stock("01", a), 10);
        EXPECT_DOUBLE_EQ(stock("02", a), 10);
    }
}

// A sale counts on the article and moves its stock in the warehouse given:
// only an article under stock control and without a substitute moves, a
// warehouse without a row of the article gets one, a sale given back
// brings the units and the amount back.
TEST_F(StockMovesTest, ASaleCountsOnTheArticleAndMovesOnlyTheStockItShould) {
    exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK) VALUES ('LIBRE', 'L', FALSE)");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, SUSTITUTO) "
        "VALUES ('VIEJO', 'V', TRUE, 'A')");
    for (const char* a : {"LIBRE", "VIEJO"})
        exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', :C, 10)", {{"C", a}});
    // One call and the figures expected after it: stock in 01 and 03, units and amount sold, and
    // warnings sounded.
    struct Caso {
        const char* nombre;
        const char* almacen;
        const char* articulo;
        int signo;
        double stock01, stock03, ventas, importe;
        int pitidos;
    };
    // Every case sells 3 units for 30. With sign 1, stock in 01 goes from 10 to 7; with -1 it
    // rises to 13 and the sales drop to -3 and -30. Articles that must not move stock still count
    // the sale, and the code that is not on file reads 0 throughout because it has no rows.
    const Caso casos[] = {
        {"con control de stock", "01", "A", 1, 7, 0, 3, 30, 0},
        {"devuelta", "01", "A", -1, 13, 0, -3, -30, 0},
        {"almacén sin fila del artículo", "03", "A", 1, 10, -3, 3, 30, 1},
        {"sin almacén", "", "A", 1, 10, 0, 3, 30, 0},
        {"sin control de stock", "01", "LIBRE", 1, 10, 0, 3, 30, 0},
        {"con sustituto", "01", "VIEJO", 1, 10, 0, 3, 30, 0},
        {"artículo que no existe", "01", "NADA", 1, 0, 0, 0, 0, 0},
    };
    dm().Stock().IndicarStockCero = true;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case starts from the same figures, so their order does not matter. The row in 03 is
        // deleted rather than set to 0, because one case needs the warehouse to have no row for
        // the article.
        exec("UPDATE ARTICULOS SET VENTAS_UNIDADES = 0, VENTAS_PESETAS = 0");
        exec("UPDATE ALMACENES SET STOCK = 10 WHERE ALMACEN = '01'");
        exec("DELETE FROM ALMACENES WHERE ALMACEN = '03'");
        pitidos = 0;
        // The sign here is that of the sale, the reverse of ActualizaStock: 1 takes units out of
        // the warehouse and -1 returns them.
        dm().Stock().ActualizaVentaStock(c.almacen, c.articulo, 3, 30, c.signo);
        EXPECT_DOUBLE_EQ(stock("01", c.articulo), c.stock01);
        EXPECT_DOUBLE_EQ(stock("03", c.articulo), c.stock03);
        EXPECT_DOUBLE_EQ(articulo("VENTAS_UNIDADES", c.articulo), c.ventas);
        EXPECT_DOUBLE_EQ(articulo("VENTAS_PESETAS", c.articulo), c.importe);
        EXPECT_EQ(pitidos, c.pitidos);
    }
}
