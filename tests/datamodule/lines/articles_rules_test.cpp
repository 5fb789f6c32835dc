// Article rules: defaults, presets, deletions with their incidents, a new
// purchase cost with the prices of the margins, family discounts and a new
// price carried into open quotes.

#include "lines_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/articles.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/rules/line_families.h"

#include <cmath>

using test::LinesTest;

namespace {

class ArticlesRulesTest : public LinesTest {
protected:
    // Compares the whole text of the incident, so an expected count of 1 fails for a missing
    // incident, for a duplicate and for a changed wording alike.
    int incidencias(const QString& texto) {
        return int(scalar("SELECT COUNT(*) FROM INCIDENCIAS WHERE DOCUMENTO = 'FM' AND INCIDENCIA = :T", {{"T", texto}})
                       .asInt());
    }
};

}  // namespace

TEST_F(ArticlesRulesTest, ANewArticleTakesTheInvoiceVatTypeAndShowsItsFamilyPresets) {
    // Has to be set before append() further down, which gives the new record its VAT type; article
    // A, already stored, still shows its own type, General at 21 %.
    Parametros.TipoIVAFactura = "2";
    // Only the first and the last preset are filled, the two ends of the range that an article
    // shows.
    exec("INSERT INTO FAMILIAS (FAMILA, PREDEFINIDO1, PREDEFINIDO5) VALUES ('TV', 'Pantalla', 'Mando')");
    exec("UPDATE ARTICULOS SET FAMILIA = 'TV' WHERE CODIGO_ARTICULO = 'A'");
    auto& a = *dm().TArticulos;
    a.open();
    ASSERT_TRUE(a.findKey({QString("A")}));
    EXPECT_EQ(a["calPREDEFINIDO1"].asString(), "Pantalla");
    EXPECT_EQ(a["calPREDEFINIDO5"].asString(), "Mando");
    EXPECT_EQ(a["calNombreIVA"].asString(), "General");
    EXPECT_DOUBLE_EQ(a["calPorcentajeIVA"].asDouble(), 21);
    // B has been given no family, so moving to it must blank all five presets instead of leaving
    // those that A has just shown.
    ASSERT_TRUE(a.findKey({QString("B")}));
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(a[QString("calPREDEFINIDO%1").arg(i)].asString(), "");
    a.append();
    EXPECT_EQ(a["TIPO_IVA"].asString(), "2");
    a.cancel();
}

TEST_F(ArticlesRulesTest, DeletingAnArticleDeletesItsStockRowsAndRecordsEachDeletion) {
    auto& a = *dm().TArticulos;
    a.open();
    dm().TAlmacenes->open();
    ASSERT_TRUE(a.findKey({QString("A")}));
    DB_ASSERT_NO_THROW(a.deleteRecord());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A'").asInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ALMACENES WHERE CODIGO_ARTICULO = 'A'").asInt(), 0);
    // A has a stock row in each of two warehouses, which gives two incidents, and the article
    // itself gives the third. The total of 3 further down rules out any extra one.
    EXPECT_EQ(incidencias("BORRADO A DEL ALMACEN 01"), 1);
    EXPECT_EQ(incidencias("BORRADO A DEL ALMACEN 02"), 1);
    EXPECT_EQ(incidencias("BORRADO RECAMBIO A"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM INCIDENCIAS WHERE DOCUMENTO = 'FM'").asInt(), 3);
    EXPECT_TRUE(sinTransaccion());

    exec("INSERT INTO TIENDAS (NOMBRE) VALUES ('CENTRO')");
    dm().TTiendas->open();
    dm().TTiendas->deleteRecord();
    EXPECT_EQ(incidencias("BORRADA TIENDA CENTRO"), 1);
}

TEST_F(ArticlesRulesTest, ChangingAStockRowShowsTheArticlesNewTotal) {
    auto& a = *dm().TArticulos;
    a.open();
    ASSERT_TRUE(a.findKey({QString("B")}));
    EXPECT_DOUBLE_EQ(a["STOCK"].asDouble(), 20);
    auto& s = *dm().TAlmacenes;
    s.open();
    s.first();
    s.edit();
    s["STOCK"].setAsDouble(25);
    s.post();
    // The 25 of the edited row plus the 10 of the other warehouse. The article is neither reopened
    // nor moved in between, so saving the stock row is what has to bring its total up to date.
    EXPECT_DOUBLE_EQ(a["STOCK"].asDouble(), 35);
    EXPECT_EQ(s.state(), db::DatasetState::Browse);
}

TEST_F(ArticlesRulesTest, ANewCostGivesTheFourPricesFromTheMargins) {
    // With cost 10 and a retail margin of 50 %, the direct way adds the margin to the cost, 10 *
    // 1.5 = 15, while the inverse way makes it a share of the price, 10 / (1 - 0.5) = 20. The
    // warranty margin of 40 % gives 14 or 10 / 0.6 = 16.67, rounded to the cent. With the
    // calculation off the prices stay as they were.
    struct Caso {
        const char* que;
        bool calcula, inverso;
        double coste;
        double precios[4];  // retail, warranty, distributor, exchange
    } casos[] = {
        {"directo", true, false, 10, {15, 14, 12, 11}},
        {"inverso", true, true, 10, {20, 16.67, 12.5, 11.11}},
        {"sin cálculo", false, false, 7, {1, 1, 1, 1}},
    };
    const char* precios[] = {"PRECIO", "PRECIO_GARANTIA", "PRECIO_DISTRIBUIDOR", "PRECIO_CAMBIO"};
    // Runs parallel to precios: the same index gives the same price with VAT. For 16.67 that is
    // 16.67 * 1.21 = 20.1707, kept as 20.17.
    const char* conIva[] = {"PRECIO_CON_IVA", "PRECIO_GARANTIA_IVA", "PRECIO_DISTRIBUIDOR_IVA", "PRECIO_CAMBIO_IVA"};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Every case starts again from prices of 1. Without this the case that calculates nothing
        // would find the results of the one before it, and its expected 1s would prove nothing.
        exec(
            "UPDATE ARTICULOS SET BENEFICIO_PVP = 50, BENEFICIO_PVM = 40, BENEFICIO_PVD = 20, BENEFICIO_PC = 10, "
            "PRECIO = 1, PRECIO_GARANTIA = 1, PRECIO_DISTRIBUIDOR = 1, PRECIO_CAMBIO = 1 WHERE CODIGO_ARTICULO = 'A'");
        Parametros.CalculoBeneficio = c.calcula;
        Parametros.CalculoBeneficioInverso = c.inverso;
        DB_ASSERT_NO_THROW(dm().Articulos().CambiaCosteArticulo("A", "PROV", c.coste));
        EXPECT_DOUBLE_EQ(articulo("COSTE", "A"), c.coste);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(articulo(precios[i], "A"), c.precios[i]) << precios[i];
            // The article's trigger keeps each price with VAT (21 %) in step, to the cent.
            EXPECT_NEAR(articulo(conIva[i], "A"), std::round(c.precios[i] * 121) / 100, 0.00005) << conIva[i];
        }
        // The supplier's price is written whatever the prices do.
        EXPECT_DOUBLE_EQ(num("SELECT PRECIO FROM ARTICULOS_PROVEEDORES WHERE CODIGO = 'A' AND PROVEEDOR = 'PROV'"),
                         c.coste);
    }
    EXPECT_TRUE(sinTransaccion());
}

TEST_F(ArticlesRulesTest, TheLastSupplierBoughtFromIsTheDefaultOne) {
    // Two purchases of one article from different suppliers leave two supplier rows, and the
    // second purchase must also take the default mark away from the first.
    dm().Articulos().CambiaCosteArticulo("A", "UNO", 5);
    dm().Articulos().CambiaCosteArticulo("A", "DOS", 6);
    auto defecto = [this](const char* proveedor) {
        return scalar("SELECT DEFECTO FROM ARTICULOS_PROVEEDORES WHERE CODIGO = 'A' AND PROVEEDOR = :P",
                      {{"P", proveedor}})
            .asBool();
    };
    EXPECT_FALSE(defecto("UNO"));
    EXPECT_TRUE(defecto("DOS"));
    // With no purchase order behind the purchase, the supplier's reference falls back to the
    // article's own code.
    EXPECT_EQ(scalar("SELECT REF_PROVEEDOR FROM ARTICULOS_PROVEEDORES WHERE PROVEEDOR = 'DOS'").asString(), "A");

    // Received from a purchase order: the order line's reference.
    exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, ALMACEN) VALUES (1, '01')");
    exec("INSERT INTO LINEAS_PEDIDOS_MAT (NUMERO, CODIGO_RECAMBIO, REFERENCIA, UNIDADES) VALUES (1, 'A', 'REF-77', 1)");
    // CambiaCosteArticulo is given no order number; the order and its lines are open on the data
    // module when it runs.
    dm().TPedidos->open();
    dm().TLineasPedidos->open();
    dm().Articulos().CambiaCosteArticulo("A", "UNO", 4);
    // The row for UNO already existed from the first purchase, so this call updates its reference
    // and moves the default mark back from DOS.
    EXPECT_EQ(scalar("SELECT REF_PROVEEDOR FROM ARTICULOS_PROVEEDORES WHERE PROVEEDOR = 'UNO'").asString(), "REF-77");
    EXPECT_TRUE(defecto("UNO"));
    EXPECT_FALSE(defecto("DOS"));

    // No supplier: no default left, the cost still set.
    dm().Articulos().CambiaCosteArticulo("A", "", 3);
    // An empty supplier is a valid argument: it clears the mark that UNO held, and the new cost of
    // 3 is still stored.
    EXPECT_FALSE(defecto("UNO"));
    EXPECT_DOUBLE_EQ(articulo("COSTE", "A"), 3);
    // An article that does not exist still gets its supplier row.
    dm().Articulos().CambiaCosteArticulo("NO EXISTE", "UNO", 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ARTICULOS_PROVEEDORES WHERE CODIGO = 'NO EXISTE'").asInt(), 1);
}

TEST_F(ArticlesRulesTest, FamilyDiscountsOfACustomer) {
    exec("UPDATE ARTICULOS SET FAMILIA = 'TV' WHERE CODIGO_ARTICULO = 'A'");
    // The discount belongs to a customer name and a family together, so a lookup with either of
    // them different finds nothing and gives 0.
    exec("INSERT INTO DESCUENTOS_FAMILIA (NOMBRE, FAMILIA, DESCUENTO) VALUES ('C', 'TV', 7.5)");
    EXPECT_EQ(dm().Articulos().GetFamilia("A"), "TV");
    EXPECT_EQ(dm().Articulos().GetFamilia("NO EXISTE"), "");
    EXPECT_DOUBLE_EQ(dm().Articulos().GetDescuentoFamilia("C", "TV"), 7.5);
    EXPECT_DOUBLE_EQ(dm().Articulos().GetDescuentoFamilia("OTRO", "TV"), 0);
    // Goes from the article to its family and from there to the discount: A is in TV, where C has
    // 7.5. B has no such family and ends in 0, not in an error.
    EXPECT_DOUBLE_EQ(dm().Articulos().GetDescuentoFamiliaArticulo("C", "A"), 7.5);
    EXPECT_DOUBLE_EQ(dm().Articulos().GetDescuentoFamiliaArticulo("C", "B"), 0);
}

TEST_F(ArticlesRulesTest, ANewPriceReachesOpenQuotesWithTwoDecimalsAndTheirTotals) {
    exec(
        "INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, BRUTO, FACTURADO, ACEPTADO, EMITIDO) "
        "VALUES (1, 'C', 0, FALSE, FALSE, FALSE)");
    // Differs from quote 1 only in being accepted, so whatever separates the two results below
    // comes from that flag.
    exec(
        "INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, BRUTO, FACTURADO, ACEPTADO, EMITIDO) "
        "VALUES (2, 'C', 0, FALSE, TRUE, FALSE)");
    dm().TPresupuestos->open();
    auto& l = *dm().TLineasPresupuestos;
    // The lines are entered through the dataset rather than by SQL, so that saving them builds up
    // the gross total and the reservations. Each quote gets two lines of 2 units at 10, which
    // makes 40.
    for (int numero : {1, 2}) {
        dm().TPresupuestos->locate("NUMERO", {numero});
        l.open();
        for (int i = 0; i < 2; ++i) {
            l.append();
            l["CODIGO_RECAMBIO"].setAsString("A");
            l["UNIDADES"].setAsDouble(2);
            l["PRECIO"].setAsMoney(10);
            l.post();
        }
    }
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_PRESUPUESTOS WHERE NUMERO = 1"), 40);
    // Leaves the screen on the accepted quote, so the update must reach quote 1 without its being
    // the current record. The check on NUMERO below makes sure the position is also given back.
    dm().TPresupuestos->locate("NUMERO", {2});
    dm().LineasStock().ActualizaPreciosPedidosPresupuestosNoEmitidos("A", 12.347);
    EXPECT_TRUE(sinTransaccion());
    EXPECT_DOUBLE_EQ(num("SELECT MIN(PRECIO) FROM LINEAS_PRESUPUESTOS WHERE NUMERO = 1"), 12.35);
    EXPECT_DOUBLE_EQ(num("SELECT MAX(IMPORTE) FROM LINEAS_PRESUPUESTOS WHERE NUMERO = 1"), 24.7);
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_PRESUPUESTOS WHERE NUMERO = 1"), 49.4);
    // The accepted quote keeps its price; the reservations did not move.
    EXPECT_DOUBLE_EQ(num("SELECT MAX(PRECIO) FROM LINEAS_PRESUPUESTOS WHERE NUMERO = 2"), 10);
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_PRESUPUESTOS WHERE NUMERO = 2"), 40);
    // Two quotes with two lines of 2 units each: changing a price must not reserve the units
    // again.
    EXPECT_DOUBLE_EQ(articulo("UNIDADES_RESERVADAS", "A"), 8);
    EXPECT_EQ(dm().TPresupuestos->fieldByName("NUMERO").asInt(), 2);

    // Saving the article with a new price hands it on; without one, nothing.
    auto& a = *dm().TArticulos;
    a.open();
    a.findKey({QString("A")});
    a.edit();
    a["DESCRIPCION_ARTICULO"].setAsString("Otra");
    a.post();
    // The quotes hold a price that was passed in directly, not taken from the article, so a save
    // that handed on the article's price regardless would show up here.
    EXPECT_DOUBLE_EQ(num("SELECT MIN(PRECIO) FROM LINEAS_PRESUPUESTOS WHERE NUMERO = 1"), 12.35);
    a.edit();
    a["PRECIO"].setAsMoney(11);
    a.post();
    EXPECT_DOUBLE_EQ(num("SELECT MIN(PRECIO) FROM LINEAS_PRESUPUESTOS WHERE NUMERO = 1"), 11);
    // Four units at 11: the header total has to follow the lines on this path as well.
    EXPECT_DOUBLE_EQ(num("SELECT BRUTO FROM CABECERAS_PRESUPUESTOS WHERE NUMERO = 1"), 44);
}
