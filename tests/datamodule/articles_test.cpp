// Article accumulators, cost and prices with VAT, stock moves and the
// stock total.

#include "datamodule/support/dm_fixture.h"

#include "datamodule/areas/articles.h"
#include "datamodule/stock_ops.h"

#include <QDate>

using test::DMTest;

namespace {

// Seeds two articles and reads the tables back with SQL, so the tests judge an operation by what
// it leaves in the database rather than by what it returns. ART is under stock control with prices
// and accumulators filled in; LIBRE is not under control and has only its received units set.
class ArticlesTest : public DMTest {
protected:
    void SetUp() override {
        DMTest::SetUp();
        // The seeded figures are the starting point of the sums expected below: a changed value
        // here changes the expected results of several tests. The four prices differ, so a VAT
        // column computed from the wrong price shows up.
        exec(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, CONTROL_STOCK, TIPO_IVA, VENTAS_UNIDADES, VENTAS_PESETAS, "
            "ACUMULADO_ENTRADAS, UNIDADES_EN_PEDIDO, UNIDADES_RESERVADAS, PRECIO, PRECIO_GARANTIA, PRECIO_CAMBIO, "
            "PRECIO_DISTRIBUIDOR, COSTE) VALUES ('ART', TRUE, '1', 10, 100, 5, 8, 2, 50, 40, 30, 20, 10)");
        exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, CONTROL_STOCK, ACUMULADO_ENTRADAS) VALUES ('LIBRE', FALSE, 5)");
    }
    // The column name is spliced into the text because SQL cannot bind an identifier; the code is
    // bound as a parameter. Pass only literal column names.
    double col(const QString& columna, const QString& codigo = "ART") {
        return scalar(QString("SELECT %1 FROM ARTICULOS WHERE CODIGO_ARTICULO = :C").arg(columna), {{"C", codigo}})
            .asDouble();
    }
};

}  // namespace

TEST_F(ArticlesTest, AccumulatorsMoveByTheSignedAmount) {
    // One row per call: the call, the column it should move and the value expected there. Orders
    // and reservations move by the part still outstanding. With 5 ordered and 2 received that is
    // 3, so sign -1 takes 8 to 11 and +1 takes it to 5; 7 received against 5 leaves nothing
    // outstanding and the 8 stays. A reservation of 4 with 1 delivered also counts 3: 2 becomes 5,
    // or -1 when undone, with no floor at zero.
    struct Caso {
        const char* que;
        // Takes the data module as an argument, so the table holds only the calls and each one
        // runs after its own reset.
        std::function<void(TDM&)> llamada;
        const char* columna;
        double esperado;
    } casos[] = {
        {"venta", [](TDM& d) { d.Stock().ActualizaVentas("ART", 3, 45.5, 1); }, "VENTAS_UNIDADES", 13},
        {"venta, importe", [](TDM& d) { d.Stock().ActualizaVentas("ART", 3, 45.5, 1); }, "VENTAS_PESETAS", 145.5},
        {"venta anulada", [](TDM& d) { d.Stock().ActualizaVentas("ART", 3, 45.5, -1); }, "VENTAS_UNIDADES", 7},
        {"compra", [](TDM& d) { d.Stock().ActualizaCompras("ART", 4, 99, 1); }, "ACUMULADO_ENTRADAS", 9},
        {"entrada con control", [](TDM& d) { d.Stock().ActualizaAcumuladoEtradas("ART", 4, -1); }, "ACUMULADO_ENTRADAS",
         1},
        {"pedido 5 recibidas 2, -1", [](TDM& d) { d.Stock().ActualizaEnPedido("ART", 5, 2, -1); }, "UNIDADES_EN_PEDIDO",
         11},
        {"pedido 5 recibidas 2, +1", [](TDM& d) { d.Stock().ActualizaEnPedido("ART", 5, 2, 1); }, "UNIDADES_EN_PEDIDO",
         5},
        {"pedido 5 recibidas 7", [](TDM& d) { d.Stock().ActualizaEnPedido("ART", 5, 7, -1); }, "UNIDADES_EN_PEDIDO", 8},
        {"reserva 4 entregada 1", [](TDM& d) { d.Stock().ActualizaReservadas("ART", 4, 1, 1); }, "UNIDADES_RESERVADAS",
         5},
        {"reserva anulada", [](TDM& d) { d.Stock().ActualizaReservadas("ART", 4, 1, -1); }, "UNIDADES_RESERVADAS", -1},
        {"total sin efecto", [](TDM& d) { d.Stock().ActualizaStocksTotal("ART", 4, 1); }, "STOCK", 0},
    };
    for (const Caso& c : casos) {
        // Put back before every case, because several cases move the same column and each expected
        // value counts from these figures, not from the previous result.
        exec(
            "UPDATE ARTICULOS SET VENTAS_UNIDADES = 10, VENTAS_PESETAS = 100, ACUMULADO_ENTRADAS = 5, "
            "UNIDADES_EN_PEDIDO = 8, UNIDADES_RESERVADAS = 2, STOCK = NULL WHERE CODIGO_ARTICULO = 'ART'");
        DB_ASSERT_NO_THROW(c.llamada(dm()));
        EXPECT_DOUBLE_EQ(col(c.columna), c.esperado) << c.que;
    }
    // Without stock control only the purchases move the received units; a
    // code that does not exist changes nothing; an empty total starts at 0.
    dm().Stock().ActualizaAcumuladoEtradas("LIBRE", 4, 1);
    EXPECT_DOUBLE_EQ(col("ACUMULADO_ENTRADAS", "LIBRE"), 5);
    dm().Stock().ActualizaCompras("LIBRE", 4, 0, 1);
    EXPECT_DOUBLE_EQ(col("ACUMULADO_ENTRADAS", "LIBRE"), 9);
    dm().Stock().ActualizaVentas("NO EXISTE", 1, 1, 1);
    dm().Stock().ActualizaVentas("LIBRE", 2, 7, 1);
    EXPECT_DOUBLE_EQ(col("VENTAS_UNIDADES", "LIBRE"), 2);
    EXPECT_DOUBLE_EQ(col("VENTAS_PESETAS", "LIBRE"), 7);
}

TEST_F(ArticlesTest, FirstReservationDatesTheArticleOnce) {
    exec("UPDATE ARTICULOS SET FECHA_ULTIMO_PEDIDO = NULL WHERE CODIGO_ARTICULO = 'ART'");
    dm().Stock().ActualizaReservadas("ART", 4, 1, 1);
    EXPECT_EQ(scalar("SELECT FECHA_ULTIMO_PEDIDO FROM ARTICULOS WHERE CODIGO_ARTICULO = 'ART'").asDate(),
              QDate::currentDate());
    // Yesterday rather than today, so that a date overwritten by the second reservation would be
    // noticed.
    const QDate ayer = QDate::currentDate().addDays(-1);
    exec("UPDATE ARTICULOS SET FECHA_ULTIMO_PEDIDO = :D WHERE CODIGO_ARTICULO = 'ART'", {{"D", ayer}});
    dm().Stock().ActualizaReservadas("ART", 1, 0, 1);
    EXPECT_EQ(scalar("SELECT FECHA_ULTIMO_PEDIDO FROM ARTICULOS WHERE CODIGO_ARTICULO = 'ART'").asDate(), ayer);
}

TEST_F(ArticlesTest, CostAloneRecomputesThePricesWithVat) {
    exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE, EMITIDO) VALUES (1, 'C', FALSE)");
    exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, PRECIO) VALUES (1, 'ART', 50)");
    // An amount of -1 leaves that figure as it is: only the cost changes here, yet the VAT prices
    // are filled in from the stored ones. At the 21 percent these results imply, 50 gives 60.5, 40
    // gives 48.4, 30 gives 36.3 and 20 gives 24.2.
    dm().Articulos().ActualizaCosteyPrecio("ART", 12.5, -1, -1, -1);
    EXPECT_DOUBLE_EQ(col("COSTE"), 12.5);
    EXPECT_DOUBLE_EQ(col("PRECIO"), 50);
    EXPECT_DOUBLE_EQ(col("PRECIO_CON_IVA"), 60.5);
    EXPECT_DOUBLE_EQ(col("PRECIO_GARANTIA_IVA"), 48.4);
    EXPECT_DOUBLE_EQ(col("PRECIO_CAMBIO_IVA"), 36.3);
    EXPECT_DOUBLE_EQ(col("PRECIO_DISTRIBUIDOR_IVA"), 24.2);
    EXPECT_DOUBLE_EQ(scalar("SELECT PRECIO FROM LINEAS_PEDIDOS WHERE PEDIDO = 1").asDouble(), 50);
    // The test never opened the articles dataset, and the update must not leave it open.
    EXPECT_FALSE(dm().TArticulos->isActive());
}

TEST_F(ArticlesTest, NewPriceReachesUnsentOrdersAndOpenQuotesOnly) {
    exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE, EMITIDO) VALUES (1, 'C', FALSE)");
    exec("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, NOMBRE, EMITIDO) VALUES (2, 'C', TRUE)");
    exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, PRECIO) VALUES (1, 'ART', 50)");
    exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, PRECIO) VALUES (2, 'ART', 50)");
    // Same unsent order but another article: its line must keep its 50.
    exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, PRECIO) VALUES (1, 'LIBRE', 50)");
    exec(
        "INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, FACTURADO, ACEPTADO, EMITIDO) "
        "VALUES (1, 'C', FALSE, FALSE, FALSE)");
    // Differs from the first quote only in being accepted, which is enough to keep its price
    // fixed.
    exec(
        "INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, FACTURADO, ACEPTADO, EMITIDO) "
        "VALUES (2, 'C', FALSE, TRUE, FALSE)");
    exec("INSERT INTO LINEAS_PRESUPUESTOS (NUMERO, CODIGO_RECAMBIO, PRECIO) VALUES (1, 'ART', 50)");
    exec("INSERT INTO LINEAS_PRESUPUESTOS (NUMERO, CODIGO_RECAMBIO, PRECIO) VALUES (2, 'ART', 50)");
    dm().TArticulos->open();  // a window has the articles open: they stay so
    // Here the cost is the -1 and stays at 10, while the new price of 100 gives 121 with VAT.
    dm().Articulos().ActualizaCosteyPrecio("ART", -1, 100, -1, -1);
    EXPECT_TRUE(dm().TArticulos->isActive());
    EXPECT_DOUBLE_EQ(col("PRECIO"), 100);
    EXPECT_DOUBLE_EQ(col("PRECIO_CON_IVA"), 121);
    EXPECT_DOUBLE_EQ(col("COSTE"), 10);
    auto precio = [this](const char* tabla, const char* clave, int n, const char* codigo) {
        return scalar(QString("SELECT PRECIO FROM %1 WHERE %2 = :N AND CODIGO_RECAMBIO = :C").arg(tabla, clave),
                      {{"N", n}, {"C", codigo}})
            .asDouble();
    };
    EXPECT_DOUBLE_EQ(precio("LINEAS_PEDIDOS", "PEDIDO", 1, "ART"), 100);
    EXPECT_DOUBLE_EQ(precio("LINEAS_PEDIDOS", "PEDIDO", 2, "ART"), 50);
    EXPECT_DOUBLE_EQ(precio("LINEAS_PEDIDOS", "PEDIDO", 1, "LIBRE"), 50);
    EXPECT_DOUBLE_EQ(precio("LINEAS_PRESUPUESTOS", "NUMERO", 1, "ART"), 100);
    EXPECT_DOUBLE_EQ(precio("LINEAS_PRESUPUESTOS", "NUMERO", 2, "ART"), 50);

    // An article that does not exist still hands its price on.
    exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, PRECIO) VALUES (1, 'FANTASMA', 1)");
    dm().Articulos().ActualizaCosteyPrecio("FANTASMA", 5, 7, -1, -1);
    EXPECT_DOUBLE_EQ(precio("LINEAS_PEDIDOS", "PEDIDO", 1, "FANTASMA"), 7);
    // The order line took the 7, but no article row was created for the unknown code.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'FANTASMA'").asInt(), 0);
}

// The stock moves as the till makes them: on a connection of its own, without a data module.
TEST_F(ArticlesTest, StockMovesOnlyArticlesUnderControlAndCreatesTheRow) {
    auto stock = [this](const char* alm, const char* cod) {
        return scalar("SELECT STOCK FROM ALMACENES WHERE ALMACEN = :A AND CODIGO_ARTICULO = :C",
                      {{"A", alm}, {"C", cod}});
    };
    dm::OperacionesStock ops(conn());
    QStringList sonidos;
    ops.IndicarStockCero = true;
    ops.Sonido = [&](const QString& s) { sonidos << s; };
    // No warehouse row exists yet, so this move creates it with 3; a positive stock makes no
    // sound.
    ops.ActualizaStock("01", "ART", 3, 1);
    EXPECT_DOUBLE_EQ(stock("01", "ART").asDouble(), 3);
    EXPECT_TRUE(sonidos.isEmpty());
    // 3 less 5 leaves -2: the stock may go below zero, and the sound is given once.
    ops.ActualizaStockSerie("01", "ART", 5, -1, "SN-1");
    EXPECT_DOUBLE_EQ(stock("01", "ART").asDouble(), -2);
    EXPECT_EQ(sonidos, QStringList{"EXCLAMACION"});
    // None of the next moves may add a row: no warehouse, an article without control, an unknown
    // code and, further down, an article that has a substitute.
    ops.ActualizaStock("", "ART", 3, 1);
    ops.ActualizaStock("01", "LIBRE", 3, 1);
    ops.ActualizaStock("01", "NO EXISTE", 3, 1);
    exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, CONTROL_STOCK, SUSTITUTO) VALUES ('VIEJO', TRUE, 'ART')");
    ops.ActualizaStock("01", "VIEJO", 3, 1);
    // Still the single row of the first move. The units of VIEJO are not passed on to its
    // substitute either, or the total below would not be 5.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ALMACENES").asInt(), 1);
    EXPECT_EQ(ops.Sustituto("VIEJO"), "ART");
    EXPECT_EQ(ops.Sustituto("ART"), "");

    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('02', 'ART', 7)");
    // A wrong total in every article, so that the recalculation has to replace it, also where
    // there are no warehouse rows.
    exec("UPDATE ARTICULOS SET STOCK = 99");
    dm().Stock().RecalculaStockTotal();
    // Sum over both warehouses: -2 in 01 and 7 in 02.
    EXPECT_DOUBLE_EQ(col("STOCK"), 5);
    // No warehouse rows: no stock, 0 rather than empty.
    EXPECT_DOUBLE_EQ(scalar("SELECT STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = 'LIBRE'").asDouble(), 0);
    EXPECT_FALSE(scalar("SELECT STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = 'LIBRE'").isNull());
}
