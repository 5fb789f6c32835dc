// Bills from an invoice's instalments, and remittance totals.

#include "sales_fixture.h"

#include "datamodule/areas/sales.h"

#include <gtest/gtest.h>

using test::SalesTest;

TEST_F(SalesTest, InstalmentsBecomeBillsAsThePaymentFormSays) {
    struct Caso {
        const char* formaPago;
        qint64 efectos;
        const char* estado;
    };
    const Caso casos[] = {{"CONTADO", 0, ""}, {"RECIBO", 3, "1"}, {"GIRO", 3, "2"}, {"NINGUNA", 0, ""}};
    int numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.formaPago);
        nuevaFactura(++numero, c.formaPago);
        linea(*dm().TLineasFactura, "A", 3, 10);
        EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE FACTURA = :N", {{"N", numero}}), c.efectos);
        EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE FACTURA = :N AND ESTADO = :E AND REMESAR IS NOT NULL",
                        {{"N", numero}, {"E", c.estado}}),
                  c.efectos);
    }
}

TEST_F(SalesTest, BillsFollowTheirInstalmentAndTheirRemittance) {
    exec("INSERT INTO REMESAS (REMESA, T_REMESA, GASTOS_REMESA, GASTOS_DEVOLUCION) VALUES ('R1', 0, 7, 0)");
    nuevaFactura(1);
    db::Dataset& F = *dm().TFacturas;
    F.edit();
    F["PLAZO2"].setAsInt(0);
    F["PLAZO3"].setAsInt(0);
    F.post();
    linea(*dm().TLineasFactura, "A", 10, 10);  // one instalment of 121.00
    ASSERT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 1);
    // The portfolio changes its state and remits it.
    exec("UPDATE EFECTOS SET ESTADO = '5', REMESA = 'R1', GASTOS_DEVOLUCION = 2");
    exec("UPDATE REMESAS SET T_REMESA = 121, GASTOS_DEVOLUCION = 2");
    dm().TRemesas->open();

    // The invoice goes down to 8 units: the bill follows, the remittance too.
    db::Dataset& l = *dm().TLineasFactura;
    l.edit();
    l["UNIDADES"].setAsDouble(8);
    DB_ASSERT_NO_THROW(l.post());
    EXPECT_DOUBLE_EQ(num("SELECT LIQUIDO FROM EFECTOS"), 96.8);
    EXPECT_EQ(scalar("SELECT ESTADO FROM EFECTOS").asString(), "5");
    EXPECT_DOUBLE_EQ(num("SELECT T_REMESA FROM REMESAS"), 96.8);
    EXPECT_DOUBLE_EQ(dm().TRemesas->fieldByName("T_REMESA").asDouble(), 96.8);

    // SumaRemesa sums the bills; the remittance's own expenses stay its own.
    exec("UPDATE REMESAS SET T_REMESA = 0, GASTOS_DEVOLUCION = 0");
    dm().Ventas().SumaRemesa();
    EXPECT_DOUBLE_EQ(num("SELECT T_REMESA FROM REMESAS"), 96.8);
    EXPECT_DOUBLE_EQ(num("SELECT GASTOS_DEVOLUCION FROM REMESAS"), 2);
    EXPECT_DOUBLE_EQ(num("SELECT GASTOS_REMESA FROM REMESAS"), 7);

    // Deleting the remittance frees its bills and keeps them.
    DB_ASSERT_NO_THROW(dm().TRemesas->deleteRecord());
    EXPECT_EQ(count("SELECT COUNT(*) FROM REMESAS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE REMESA IS NULL"), 1);
    EXPECT_TRUE(sinTransaccion());

    // A remittance without bills sums to 0.
    exec("INSERT INTO REMESAS (REMESA, T_REMESA, GASTOS_DEVOLUCION) VALUES ('R2', 50, 5)");
    dm().TRemesas->refresh();
    dm().Ventas().SumaRemesa();
    EXPECT_DOUBLE_EQ(num("SELECT T_REMESA FROM REMESAS"), 0);
    EXPECT_DOUBLE_EQ(num("SELECT GASTOS_DEVOLUCION FROM REMESAS"), 0);

    // An invoice down to 0 loses its unpaid instalment and the bill.
    DB_ASSERT_NO_THROW(l.deleteRecord());
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 0);
}
