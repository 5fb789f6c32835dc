// From the order pad to the supplier's invoice: the proposal becomes an
// order, the order is received on a delivery note with the serials of its
// units, and the note is invoiced; stock, units on order, serials and
// totals are right at each step.

#include "purchasing_fixture.h"

#include "common/parameters.h"

namespace {

class FromPadToInvoiceTest : public test::PurchasingTest {};

TEST_F(FromPadToInvoiceTest, DelBlocDePedidosALaFactura) {
    exec("UPDATE ARTICULOS SET SERIES = TRUE WHERE CODIGO_ARTICULO = 'B'");
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('SERIE ARTICULO', 500)");
    for (const auto& [articulo, unidades] : {std::pair{"A", 4}, std::pair{"B", 2}})
        exec(
            "INSERT INTO BLOCK_PEDIDOS (ID, CODIGO_RECAMBIO, UNIDADES, COSTE) "
            "VALUES (GEN_ID(BLOCK_PEDIDOS_ID_GEN, 1), :C, :U, 3)",
            {{"C", QString(articulo)}, {"U", unidades}});
    DB_ASSERT_NO_THROW(compras().GeneraPedidos());
    const int pedido = int(scalar("SELECT NUMERO FROM CABECERA_PEDIDO_MATERIAL WHERE NOMBRE = 'PROV UNO'").asInt());
    ASSERT_GT(pedido, 0);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 4);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "B"), 2);
    // The user marks the serialised line as such in the order window.
    dm().TPedidos->open();
    ASSERT_TRUE(dm().TPedidos->findKey({pedido}));
    dm().TLineasPedidos->open();
    dm().TLineasPedidos->applyMasterChange();
    ASSERT_TRUE(dm().TLineasPedidos->locate("CODIGO_RECAMBIO", {QString("B")}));
    dm().TLineasPedidos->edit();
    (*dm().TLineasPedidos)["SERIES"].setAsBool(true);
    DB_ASSERT_NO_THROW(dm().TLineasPedidos->post());

    const int albaran = nuevoAlbaran();
    DB_ASSERT_NO_THROW(compras().CargaPedidoProveedorEnAlbaran(pedido));
    EXPECT_EQ(stock("A"), 14);
    EXPECT_EQ(stock("B"), 12);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 0);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "B"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS_MAT_SER WHERE NUMERO = :N", {{"N", pedido}}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = 'B' AND STOCK = 1"), 2);
    EXPECT_EQ(num("SELECT BRUTO FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N", {{"N", albaran}}), 18);
    // The units of A get their serials on the note itself.
    db::Dataset& LA = *dm().TLineasAlbProv;
    ASSERT_TRUE(LA.locate("CODIGO_RECAMBIO", {QString("A")}));
    LA.edit();
    LA["SERIES"].setAsBool(true);
    DB_ASSERT_NO_THROW(LA.post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENT_SER WHERE NUMERO = :N", {{"N", albaran}}), 4);
    EXPECT_EQ(stock("A"), 14);

    Parametros.TipoIVAFacturaCompra = "1";
    nuevaFactura(30);
    DB_ASSERT_NO_THROW(compras().CargaAlbaranProveedorEnFactura(albaran));
    EXPECT_EQ(num("SELECT BRUTO FROM FACTURAS_PROVEEDORES WHERE SERIE = 'A' AND NUMERO = 30"), 18);
    EXPECT_EQ(num("SELECT TOTAL FROM FACTURAS_PROVEEDORES WHERE SERIE = 'A' AND NUMERO = 30"), 21.78);
    EXPECT_TRUE(
        scalar("SELECT FACTURADO FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N", {{"N", albaran}}).asBool());
    EXPECT_EQ(stock("A"), 14);  // invoicing moves no stock
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = 'A' AND STOCK = 1 "
                    "AND SERIE_FACTURA = 'A' AND NUMERO_FACTURA = 30"),
              4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BLOCK_PEDIDOS"), 0);
    EXPECT_TRUE(sinTransaccion());
}

}  // namespace
