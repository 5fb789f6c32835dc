// Reads of one invoice find its rows by the invoice's index: with many rows
// of other invoices on file they fetch about the pages they fetch without
// them. Walking every row on file in the order of another index (the line
// IDs) made them slower each day a shop works.

#include "invoicing_fixture.h"

#include "invoicing/invoice_rules.h"
#include "support/page_fetches.h"

#include <gtest/gtest.h>

namespace {

class LecturasFactura : public test::InvoicingTest {};

TEST_F(LecturasFactura, TheGrossTotalReadsOnlyItsInvoicesLines) {
    db::Connection& c = conn();
    exec(
        "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, UNIDADES, IMPORTE) "
        "VALUES ('A', 1, 'A', 1, 10)");
    exec(
        "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, UNIDADES, IMPORTE) "
        "VALUES ('A', 1, 'B', 1, 2.5)");
    // The second of two totals: the first prepares what every later one uses.
    auto paginas = [&] {
        EXPECT_DOUBLE_EQ(invoicing::BrutoFactura(c, "A", 1), 12.5);
        return test::paginasDe(c, [&] { EXPECT_DOUBLE_EQ(invoicing::BrutoFactura(c, "A", 1), 12.5); });
    };
    const qint64 sola = paginas();
    exec(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 40000) DO BEGIN "
        "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, UNIDADES, IMPORTE) "
        "VALUES ('A', 2 + :I / 3, 'A', 1, 1); I = I + 1; END END");
    // A first pass over the new rows, as any day's work makes before the total.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LINEAS_FACTURAS").asInt(), 40002);
    const qint64 entreOtras = paginas();
    EXPECT_LT(entreOtras, 1.5 * sola) << sola << " page fetches alone, " << entreOtras << " among 40,000 other lines";
}

}  // namespace
