// Rules around the order: edit snapshot, repair lines split by stock, quote
// lines, copying an order, the warranty company's conditions, the quick
// warranty order, serial numbers of the lines, movements.

#include "repairs_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/stock_ops.h"
#include "support/statement_count.h"

#include <functional>

using test::RepairsTest;
using ui::MessageKind;
using ui::Result;

namespace {

// Adds two readers that query the tables directly, so the checks below compare what was stored and
// not what a dataset still holds in memory.
class RepairSideTest : public RepairsTest {
protected:
    // The stored lines of order n as "units descontar", most units first.
    QStringList lineas(int n) {
        db::Query q(conn(),
                    "SELECT UNIDADES, DESCONTAR FROM LINEAS_REPARACION WHERE NUMERO = :N "
                    "ORDER BY UNIDADES DESC");
        // Sorting by units gives the split pieces a fixed order: an order stored as 3 S and 2 R
        // reads back as {"3 S", "2 R"} whichever row was written first.
        q.setParam("N", n);
        q.execute();
        QStringList out;
        while (q.next()) out << QString("%1 %2").arg(q.value(0).asDouble()).arg(q.value(1).asString());
        return out;
    }
    // A null reservation reads as 0, so an article nothing was reserved for compares equal to one
    // whose reservation is zero.
    double reservadas(const QString& codigo) {
        return scalar("SELECT COALESCE(UNIDADES_RESERVADAS, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C",
                      {{"C", codigo}})
            .asDouble();
    }
};

}  // namespace

// The five values are written by SQL, the order is shown again and only then put in edit, so the
// snapshot can be compared with known figures.
TEST_F(RepairSideTest, EditTakesTheSnapshot) {
    const int n = ordenGuardada();
    exec(
        "UPDATE REPARACIONES SET RECHAZADO = 'S', TIPO_FACTURACION = 'A', FACTURA = 37, PROCESO = 5, ESTADO = 2 "
        "WHERE NUMERO = :N",
        {{"N", n}});
    // The UPDATE went past the dataset, so the row has to be read again before edit() takes its
    // snapshot of it.
    muestra(n);
    R().edit();
    const dm::TInstantaneaReparacion& s = dm().Reparaciones().InstantaneaReparacion;
    EXPECT_TRUE(s.Rechazado);
    EXPECT_EQ(s.TipoFacturacion, "A");
    EXPECT_EQ(s.Factura, 37);
    EXPECT_EQ(s.Proceso, 5);
    EXPECT_EQ(s.Estado, 2);
    // The answer has to be queued before cancel(), which asks its question during the call.
    msgs->yes();
    R().cancel();
}

// Each case posts one line and reads back how it was stored. With 3 in stock and 5 asked for, 3 go
// out as S and the remaining 2 become a second line marked R, which also raises the article's
// reserved units by 2. With nothing in stock there is no S piece at all, only the 2 R.
TEST_F(RepairSideTest, RepairLineIsSplitByTheStockOfTheWarehouse) {
    const struct {
        double stock, unidades;
        const char* serie;
        const char* descontar;  // typed; null: none
        bool negativo;
        QStringList guardadas;
        double reservadas;
    } casos[] = {
        {3, 5, "", nullptr, false, {"3 S", "2 R"}, 2},
        {0, 2, "", nullptr, false, {"2 R"}, 2},  // reserved by the stored line's own effect
        {10, 2, "", nullptr, false, {"2 S"}, 0},
        {3, 5, "SN1", nullptr, false, {"1 S"}, 0},  // a serialised part is one unit
        {3, 5, "", "N", false, {"5 N"}, 0},
        {3, 5, "", "S", true, {"5 S"}, 0},  // negative stock allowed: as typed
    };
    int i = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(i);
        // Set on every pass, because the parameter is global and would otherwise carry over from
        // the case before.
        Parametros.StockNegativo = c.negativo;
        // Every case has its own article, so stock and reservations left by one cannot alter the
        // next. The trace above is taken before the increment: trace 0 goes with PIEZA1.
        const QString pieza = QString("PIEZA%1").arg(++i);
        articulo(pieza, "01", c.stock);
        // A new order for each case keeps lineas(n) down to the lines of this one post.
        const int n = ordenGuardada();
        db::Dataset& L = *dm().TLineasReparacion;
        L.open();
        L.append();
        L["CODIGO_RECAMBIO"].setAsString(pieza);
        L["DESCRIPCION"].setAsString("Pieza de prueba");
        L["UNIDADES"].setAsDouble(c.unidades);
        L["NSERIE"].setAsString(c.serie);
        // With no typed value the field keeps the S that a new line starts with, and that is the
        // value the split works on. A typed N stores the 5 units whole and reserves none.
        if (c.descontar) L["DESCONTAR"].setAsString(c.descontar);
        DB_ASSERT_NO_THROW(L.post());
        EXPECT_EQ(lineas(n), c.guardadas);
        EXPECT_DOUBLE_EQ(reservadas(pieza), c.reservadas);
        // Closed here so that the open() of the next pass reads the lines of the next order.
        L.close();
    }
}

// A line of an article outside stock control, of one another article
// stands in for, or of a code not on file is taken whole: the first two
// count as sold, and none moves the stock of the warehouse.
TEST_F(RepairSideTest, ALineOutsideStockControlIsTakenWhole) {
    exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK) VALUES ('LIBRE', 'L', FALSE)");
    articulo("NUEVA", "01", 10);
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, SUSTITUTO) "
        "VALUES ('VIEJA', 'V', TRUE, 'NUEVA')");
    // Both articles get a warehouse row at exactly 10, which lets the check below find a movement
    // as a row that is no longer 10.
    for (const char* a : {"LIBRE", "VIEJA"})
        exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', :C, 10)", {{"C", a}});
    // The code not on file has no article row to add sales to, so its expected figure is 0 while
    // the other two count all 5 units.
    const struct {
        const char* codigo;
        double ventas;
    } casos[] = {{"LIBRE", 5}, {"VIEJA", 5}, {"NO EXISTE", 0}};
    db::Dataset& L = *dm().TLineasReparacion;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        const int n = ordenGuardada();
        L.open();
        L.append();
        L["CODIGO_RECAMBIO"].setAsString(c.codigo);
        L["DESCRIPCION"].setAsString("Pieza");
        L["UNIDADES"].setAsDouble(5);
        L["PRECIO"].setAsMoney(10.0);
        DB_ASSERT_NO_THROW(L.post());
        EXPECT_EQ(lineas(n), QStringList({"5 S"}));
        // The SUM returns a row even when no article matches, and COALESCE turns its null into 0,
        // so the same query serves the code not on file.
        EXPECT_DOUBLE_EQ(scalar("SELECT COALESCE(SUM(VENTAS_UNIDADES), 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C",
                                {{"C", c.codigo}})
                             .asDouble(),
                         c.ventas);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ALMACENES WHERE CODIGO_ARTICULO = :C AND STOCK <> 10", {{"C", c.codigo}}),
                  0);
        L.close();
    }
    // VIEJA names NUEVA as its substitute, so the substitute's stock is checked as well: selling
    // the old code must not take units from the new one.
    EXPECT_DOUBLE_EQ(stock("01", "NUEVA"), 10);
}

// Five units at 10 against a stock of 3 must give 3 x 10 = 30 and 2 x 10 = 20. If the second piece
// kept the amount of the line as typed, the order would total more than 50.
TEST_F(RepairSideTest, SplitLinesGetTheirOwnAmounts) {
    articulo("PIEZA", "01", 3);
    const int n = ordenGuardada();
    db::Dataset& L = *dm().TLineasReparacion;
    L.open();
    L.append();
    L["CODIGO_RECAMBIO"].setAsString("PIEZA");
    L["DESCRIPCION"].setAsString("Pieza");
    L["UNIDADES"].setAsDouble(5);
    L["PRECIO"].setAsMoney(10.0);
    DB_ASSERT_NO_THROW(L.post());
    db::Query q(conn(),
                "SELECT UNIDADES, IMPORTE, DESCRIPCION, PRECIO FROM LINEAS_REPARACION WHERE NUMERO = :N "
                "ORDER BY UNIDADES DESC");
    q.setParam("N", n);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).asDouble(), 3);
    EXPECT_DOUBLE_EQ(q.value(1).asDouble(), 30);
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).asDouble(), 2);
    EXPECT_DOUBLE_EQ(q.value(1).asDouble(), 20);
    // The second piece is a row the post created by itself, so it is checked for the description
    // and price of the line it was cut from.
    EXPECT_EQ(q.value(2).asString(), "Pieza");
    EXPECT_DOUBLE_EQ(q.value(3).asDouble(), 10);
}

// Both kinds of line go through the same refusal: a notice, db::Abort out of post(), and the
// dataset still in insert state so that the user can fill in the description and post again.
TEST_F(RepairSideTest, LinesNeedADescription) {
    muestra(ordenGuardada());  // a refused line reads its order again
    // The casts bring both datasets to one pointer type, which the braced list needs to deduce its
    // element type.
    for (db::Dataset* L :
         {static_cast<db::Dataset*>(dm().TLineasReparacion), static_cast<db::Dataset*>(dm().TLineasPresupuesto)}) {
        SCOPED_TRACE(L->name().toStdString());
        L->open();
        L->append();
        L->fieldByName("UNIDADES").setAsDouble(1);
        // Queued once per pass and before the post, as each refused line shows its own notice.
        msgs->expect(MessageKind::Notice, "La descripción no puede estar en blanco", Result::Ok);
        EXPECT_THROW(L->post(), db::Abort);
        EXPECT_EQ(L->state(), db::DatasetState::Insert);
        L->cancel();
    }
    // A quote line with its description is stored with its amount worked out.
    db::Dataset& P = *dm().TLineasPresupuesto;
    // No open() is needed: the loop left the quote lines open, and its cancel() dropped the
    // refused line.
    P.append();
    P["DESCRIPCION"].setAsString("Mano de obra");
    P["CODIGO_RECAMBIO"].setAsString("MO");
    P["UNIDADES"].setAsDouble(2);
    P["PRECIO"].setAsMoney(7.5);
    DB_ASSERT_NO_THROW(P.post());
    // IMPORTE was not typed, so the 15 can only come from the post: 2 units at 7.5.
    EXPECT_DOUBLE_EQ(scalar("SELECT IMPORTE FROM LINEAS_PRES_REP WHERE DESCRIPCION = 'Mano de obra'").asDouble(), 15);
}

// A controlled article gives its stock in the warehouse asked for, and 0 where it has no row. The
// figure 999999 is expected in the other three cases: an article outside stock control, a code not
// on file, and negative stock allowed, where the real 4 no longer counts.
TEST_F(RepairSideTest, SpareStockOfAnArticle) {
    articulo("CONTROLADO", "01", 4);
    exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, CONTROL_STOCK) VALUES ('LIBRE', FALSE)");
    const struct {
        const char* codigo;
        const char* almacen;
        bool negativo;
        double stock;
    } casos[] = {
        {"CONTROLADO", "01", false, 4},     {"CONTROLADO", "02", false, 0},     {"LIBRE", "01", false, 999999},
        {"NO EXISTE", "01", false, 999999}, {"CONTROLADO", "01", true, 999999},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QString("%1 %2").arg(c.codigo, c.almacen).toStdString());
        Parametros.StockNegativo = c.negativo;
        EXPECT_DOUBLE_EQ(dm().Reparaciones().HayStockRecambio(c.almacen, c.codigo), c.stock);
    }
}

// The copy is asked for with the order still in edit, which shows the order of the steps: the
// pending changes are stored first, and only then does the dataset move on to a new record.
TEST_F(RepairSideTest, CopyOfAnOrderSavesItFirstAndCarriesCustomerAndDevice) {
    const int n = ordenGuardada();
    muestra(n);
    R().edit();
    R()["SU_REFERENCIA"].setAsString("REF-9");
    R()["MARCA"].setAsString("SONY");
    R()["MODELO"].setAsString("KDL40");
    R()["F_PREVISTA"].setAsDate(QDate(2031, 5, 6));
    R()["OBSERVACIONES"].setAsString("no se copia");
    dm().Reparaciones().CopiaDato();
    // Read from the table under the old number, since the new record carries the same reference
    // and could not show that the old one was saved.
    EXPECT_EQ(scalar("SELECT SU_REFERENCIA FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asString(), "REF-9");
    // The copy is left in insert state under a number of its own, not yet stored.
    EXPECT_EQ(R().state(), db::DatasetState::Insert);
    EXPECT_NE(R()["NUMERO"].asInt(), n);
    EXPECT_EQ(R()["SU_REFERENCIA"].asString(), "REF-9");
    EXPECT_EQ(R()["NOMBRE"].asString(), kCliente);
    EXPECT_EQ(R()["MODELO"].asString(), "KDL40");
    EXPECT_EQ(R()["F_PREVISTA"].asDate(), QDate(2031, 5, 6));
    EXPECT_EQ(R()["C_DESCRIPCION"].asString(), "Condición normal");
    // The source had a text here when it was saved, so a null shows that the copy leaves this
    // field out.
    EXPECT_TRUE(R()["OBSERVACIONES"].isNull());
}

TEST_F(RepairSideTest, WarrantyCompanyConditionsGoToTheWarrantySide) {
    exec(
        "INSERT INTO CLIENTES (NOMBRE, TIPO_FACTURACION, DESCUENTO, DPP, TIPO_IVA, TIPO_RE) "
        "VALUES ('ASEGURADORA', 'A', 10, 1, '2', '1')");
    nuevaOrden();
    // A company not on file raises no error, and the warranty side has F, the billing type the
    // fixture sets in the parameters.
    dm().Reparaciones().CargaCondicionesEmpresaGarantia("NADIE");
    EXPECT_EQ(R()["TIPO_FACTURACION_GARANTIA"].asString(), "F");
    dm().Reparaciones().CargaCondicionesEmpresaGarantia("ASEGURADORA");
    EXPECT_EQ(R()["TIPO_FACTURACION_GARANTIA"].asString(), "A");
    EXPECT_DOUBLE_EQ(R()["DESCUENTO_GARANTIA"].asDouble(), 10);
    EXPECT_DOUBLE_EQ(R()["DPP_GARANTIA"].asDouble(), 1);
    EXPECT_EQ(R()["TIPO_IVA_GARANTIA"].asString(), "2");
    EXPECT_EQ(R()["TIPO_RE_GARANTIA"].asString(), "1");
    // ASEGURADORA bills as A, so if the conditions were written to the wrong side this field would
    // no longer be F.
    EXPECT_EQ(R()["TIPO_FACTURACION"].asString(), "F");  // the customer's side stays
}

// The order is built in one call from a customer, a device type and two counters, then read back
// from the table. Each source row holds a distinct value, so a field filled from the wrong place
// shows up.
TEST_F(RepairSideTest, QuickWarrantyOrderIsStoredReadyForRepair) {
    Parametros.TipoReparacionAutomatico = true;
    exec("UPDATE CLIENTES SET TIPO_IVA = '1' WHERE NOMBRE = :C", {{"C", kCliente}});
    exec("INSERT INTO TIPOS_DE_APARATOS (TIPO_APARATO, PLAZO) VALUES ('TV', 10)");
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('SERIE', 300)");
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('GARANTIA', 40)");
    dm().Reparaciones().GeneraReparacion(kCliente, "SONY", "SU-1", "KDL40", "TV");
    // Browse state means the call has already posted the order, and the caller has nothing left to
    // save.
    EXPECT_EQ(R().state(), db::DatasetState::Browse);
    const int n = int(R()["NUMERO"].asInt());
    db::Query q(conn(),
                "SELECT PROCESO, TIPO_REPARACION, F_PREVISTA, SERIE, NUMERO_GARANTIA, SU_REFERENCIA, "
                "CALLE, IVA, MARCA, MODELO, TIPO_APARATO FROM REPARACIONES WHERE NUMERO = :N");
    q.setParam("N", n);
    q.execute();
    ASSERT_TRUE(q.next());
    // The fixture's default process is 1, so this order must have been given its process by the
    // call itself.
    EXPECT_EQ(q.value(0).asInt(), 4);
    EXPECT_EQ(q.value(1).asString(), "2");
    // The promised date is today plus the PLAZO of the device type, 10 days for TV.
    EXPECT_EQ(q.value(2).asDate(), QDate::currentDate().addDays(10));
    // The serial and the warranty number take the SIGUIENTE of their counters as it stands, 300
    // and 40, not the value after it.
    EXPECT_EQ(q.value(3).asString(), "300");
    EXPECT_EQ(q.value(4).asString(), "40");
    EXPECT_EQ(q.value(5).asString(), "SU-1");
    EXPECT_EQ(q.value(6).asString(), "Calle Mayor 1");
    EXPECT_DOUBLE_EQ(q.value(7).asDouble(), 21);
    EXPECT_EQ(q.value(8).asString() + q.value(9).asString() + q.value(10).asString(), "SONYKDL40TV");
}

// A value not on file answers false, while a table that does not exist raises db::Error, so a
// mistyped table name cannot pass for a missing record.
TEST_F(RepairSideTest, RecordExistsByKeyOrIndex) {
    exec("INSERT INTO TIENDAS (NOMBRE) VALUES ('MEDIAMARKT')");
    EXPECT_TRUE(dm().Reparaciones().ExisteRegistro("TIENDAS", "", "MEDIAMARKT"));
    EXPECT_FALSE(dm().Reparaciones().ExisteRegistro("TIENDAS", "", "OTRA"));
    EXPECT_THROW(dm().Reparaciones().ExisteRegistro("NO_EXISTE", "", "X"), db::Error);
}

// Two serials of the same article are on file but only SN1 is on a line of the order. Losing SN2
// too would mean the delete went by article and not by serial.
TEST_F(RepairSideTest, SerialsOfTheOrdersLinesAreReleased) {
    const int n = ordenGuardada();
    for (const char* s : {"SN1", "SN2"})
        exec("INSERT INTO ARTICULOS_SERIES (CODIGO_ARTICULO, SERIE) VALUES ('PIEZA', :S)", {{"S", s}});
    // Written by SQL, so none of the work done when a line is posted through the dataset runs
    // here.
    exec(
        "INSERT INTO LINEAS_REPARACION (ID, NUMERO, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, NSERIE) "
        "VALUES (GEN_ID(LINEAS_REPARACION_ID_GEN, 1), :N, 'PIEZA', 'Pieza', 1, 'SN1')",
        {{"N", n}});
    // The call takes no order number: it works on the current order, the one ordenGuardada() has
    // just stored.
    dm().Reparaciones().BorraSeries();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_SERIES WHERE SERIE = 'SN1'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_SERIES WHERE SERIE = 'SN2'"), 1);
}

TEST_F(RepairSideTest, NewMovementIsDatedToday) {
    // The number is not needed; the call is there to leave a stored order current for the
    // movements to hang from.
    ordenGuardada();
    db::Dataset& M = *dm().TReparacionesMovimientos;
    M.open();
    EXPECT_FALSE(M["FECHA"].editMask().isEmpty());
    M.append();
    EXPECT_EQ(M["FECHA"].asDate(), QDate::currentDate());
    M.cancel();
}

// With a discount of 10 on the order, a new line starts with 10 when discounts go by line and with
// 0 when they do not, and quote lines follow the same rule. The second half follows the read-only
// state of the order's warehouse as lines come and go.
TEST_F(RepairSideTest, NewLinesTakeTheirDefaultsAndTheWarehouseFollowsTheLines) {
    const int n = ordenGuardada();
    exec("UPDATE REPARACIONES SET DESCUENTO = 10 WHERE NUMERO = :N", {{"N", n}});
    muestra(n);
    db::Dataset& L = *dm().TLineasReparacion;
    db::Dataset& P = *dm().TLineasPresupuesto;
    L.open();
    P.open();
    EXPECT_FALSE(R()["ALMACEN"].isReadOnly());
    for (bool porLinea : {true, false}) {
        SCOPED_TRACE(porLinea);
        Parametros.DescuentoALinea = porLinea;
        L.append();
        EXPECT_EQ(L["DESCONTAR"].asString(), "S");
        EXPECT_EQ(L["MOSTRAR"].asString(), "S");
        EXPECT_DOUBLE_EQ(L["DESCUENTO"].asDouble(), porLinea ? 10 : 0);
        P.append();
        EXPECT_DOUBLE_EQ(P["DESCUENTO"].asDouble(), porLinea ? 10 : 0);
        // Both lines are dropped before the next pass, so no line is stored and the warehouse is
        // still free when the second half begins.
        L.cancel();
        P.cancel();
    }
    Parametros.DescuentoALinea = false;

    // Opened with a line the warehouse is fixed; its last line deleted, free again.
    exec(
        "INSERT INTO LINEAS_REPARACION (ID, NUMERO, DESCRIPCION, UNIDADES, DESCONTAR) "
        "VALUES (GEN_ID(LINEAS_REPARACION_ID_GEN, 1), :N, 'Pieza', 1, 'N')",
        {{"N", n}});
    // The line was inserted past the dataset, so only a fresh open finds it and fixes the
    // warehouse.
    L.close();
    L.open();
    EXPECT_TRUE(R()["ALMACEN"].isReadOnly());
    DB_ASSERT_NO_THROW(L.deleteRecord());
    EXPECT_FALSE(R()["ALMACEN"].isReadOnly());
}

// The stock of an article is found and moved along the warehouse and article
// index: ordered by ID alone, the engine walked the table's whole key index
// (every article of every warehouse) to reach the article's first row, a
// millisecond per 100,000 rows on every line saved.
TEST_F(RepairSideTest, TheStockOfAnArticleIsReadAlongItsOwnIndex) {
    articulo("PIEZA", "01", 10);
    const int n = ordenGuardada();
    db::Dataset& L = *dm().TLineasReparacion;
    L.open();
    const struct {
        const char* nombre;
        // Each piece of work is kept as a function so that planesDe() can run it itself and look
        // at just the statements it causes.
        std::function<void()> trabajo;
    } casos[] = {
        {"stock disponible", [&] { dm().Reparaciones().HayStockRecambio("01", "PIEZA"); }},
        {"movimiento", [&] { dm().Stock().ActualizaStock("01", "PIEZA", 1, -1); }},
        {"venta", [&] { dm().Stock().ActualizaVentaStock("01", "PIEZA", 1, 10, 1); }},
        {"línea de la orden",
         [&] {
             L.append();
             L["CODIGO_RECAMBIO"].setAsString("PIEZA");
             L["DESCRIPCION"].setAsString("Pieza");
             L["UNIDADES"].setAsDouble(1);
             DB_ASSERT_NO_THROW(L.post());
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const test::Planes planes = test::planesDe(c.trabajo);
        // Without this check, work that ran no statement would pass the next one with an empty
        // list.
        EXPECT_FALSE(planes.sentencias.empty());
        EXPECT_EQ(planes.queRecorrenOtroIndice(), QStringList());
    }
    // Shows that the last case really stored its line, so its plans were those of a full save.
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_REPARACION WHERE NUMERO = :N", {{"N", n}}), 1);
    // Three of the four cases take one unit each: the movement, the sale and the order line.
    // Asking for the available stock takes none, so 10 ends at 7.
    EXPECT_DOUBLE_EQ(stock("01", "PIEZA"), 10 - 3);
}
