// The statements a sales invoice's save runs (its header, then five lines,
// each post its own change, with totals, due dates and bills), and a
// delivery note of five lines made into an invoice.

#include "sales_fixture.h"

#include "datamodule/areas/sales.h"
#include "support/statement_count.h"

#include <gtest/gtest.h>

namespace test {
namespace {

TEST_F(SalesTest, StatementsOfAnInvoiceSaveAndOfANoteInvoiced) {
    exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA VENTAS', 'A', 100)");
    exec("UPDATE ALMACENES SET STOCK = 1000");
    auto factura = [&](int numero) {
        nuevaFactura(numero);
        for (int i = 0; i < 5; ++i) linea(*dm().TLineasFactura, "A", 1, 10);
    };
    DB_ASSERT_NO_THROW(factura(1));
    quint64 n = 0;
    DB_ASSERT_NO_THROW(n = sentenciasDe([&] { factura(2); }));
    EXPECT_LE(n, 7u) << "an invoice with five lines ran " << n << " statements";
    EXPECT_DOUBLE_EQ(deFactura("BRUTO", 2), 50);
    EXPECT_EQ(vencimientos(2), 3);

    for (int albaran : {1, 2}) {
        exec(
            "INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA, ALMACEN, NOMBRE, BRUTO, FORMA_PAGO) "
            "VALUES (:N, 'A', '01', 'C', 50, 'RECIBO')",
            {{"N", albaran}});
        for (int i = 0; i < 5; ++i)
            exec(
                "INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO, BRUTO, "
                "IMPORTE) VALUES (:N, 'A', 'Línea A', 1, 10, 10, 10)",
                {{"N", albaran}});
    }
    db::Dataset& A = *dm().TAlbVentas;
    A.open();
    auto facturaAlbaran = [&](int albaran) {
        ASSERT_TRUE(A.locate("ALBARAN", {albaran}));
        ASSERT_TRUE(dm().Ventas().GeneraFacturaAlbaran());
    };
    DB_ASSERT_NO_THROW(facturaAlbaran(1));
    DB_ASSERT_NO_THROW(n = sentenciasDe([&] { facturaAlbaran(2); }));
    EXPECT_LE(n, 2u) << "a note of five lines made into an invoice ran " << n << " statements";
    EXPECT_DOUBLE_EQ(deFactura("BRUTO", 101), 50);
    // The invoice's lines, open on the module, show what was stored
    // without being read again.
    db::Dataset& L = *dm().TLineasFactura;
    ASSERT_TRUE(L.isActive());
    int lineas = 0;
    for (L.first(); !L.eof(); L.next()) {
        ++lineas;
        EXPECT_EQ(L["FACTURA"].asInt(), 101);
        EXPECT_EQ(L["CODIGO_RECAMBIO"].asString().trimmed(), "A");
        EXPECT_DOUBLE_EQ(L["IMPORTE"].asDouble(), 10);
        EXPECT_FALSE(L["ID"].isNull());
    }
    EXPECT_EQ(lineas, 5);
}

}  // namespace
}  // namespace test
