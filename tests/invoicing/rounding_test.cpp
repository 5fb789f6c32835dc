// One rounding rule for the amount of every document line:
// IMPORTE = Redondea(BRUTO x (100 - DESCUENTO) / 100), BRUTO = Redondea(UNIDADES x PRECIO),
// through the lines of invoices, delivery notes and quotes as they are saved,
// and through the line calculation every other document calls.

#include "invoicing_fixture.h"

#include "datamodule/stock_ops.h"
#include "platform/db/memory_dataset.h"
#include "platform/db/query.h"

#include <gtest/gtest.h>

namespace {

// Runs one table of unit, price and discount cases down two paths that must agree. The first
// appends lines to an invoice, a delivery note and a quote, posts them and reads the amounts back
// from their tables by SQL. The second fills a memory dataset and hands it straight to
// CalculosLinea. The three headers are posted before any line is appended. Expected amounts are
// text with four decimals, so a result that kept a fraction of a cent fails the comparison.
struct Redondeo {
    const char* nombre;
    double unidades, precio, descuento;
    const char* bruto;
    const char* importe;
};

// Where the other form (rounding before dividing by 100) would keep four decimals.
const Redondeo kCasos[] = {
    {"a tenth off 3.33", 1, 3.33, 10, "3.3300", "3.0000"},     {"half a cent up", 1, 10.05, 50, "10.0500", "5.0300"},
    {"a third off", 7, 1.99, 33, "13.9300", "9.3300"},         {"gross rounded first", 3, 0.333, 0, "1.0000", "1.0000"},
    {"fifteen per cent", 2, 12.345, 15, "24.6900", "20.9900"}, {"a return", -2, 10, 50, "-20.0000", "-10.0000"},
    {"one cent halved", 1, 0.01, 50, "0.0100", "0.0100"},
};

class RedondeoTest : public test::InvoicingTest {};

TEST_F(RedondeoTest, EveryDocumentLineRoundsItsAmountToTheCurrency) {
    db::Dataset& F = *dm().TFacturas;
    F.open();
    F.append();
    F["NOMBRE"].setAsString("BERTA");
    F["FACTURA"].setAsInt(1);
    F.post();
    db::Dataset& A = *dm().TAlbVentas;
    A.open();
    A.append();
    A["NOMBRE"].setAsString("BERTA");
    A.post();
    db::Dataset& P = *dm().TPresupuestos;
    P.open();
    P.append();
    P["NOMBRE"].setAsString("BERTA");
    P.post();
    struct Documento {
        const char* nombre;
        db::Dataset* lineas;
        const char* tabla;
    };
    const Documento documentos[] = {
        {"invoice", dm().TLineasFactura, "LINEAS_FACTURAS"},
        {"delivery note", dm().TLinAlbVentas, "LINEAS_ALBARANES"},
        {"quote", dm().TLineasPresupuestos, "LINEAS_PRESUPUESTOS"},
    };
    for (const Documento& d : documentos) {
        db::Dataset& L = *d.lineas;
        L.open();
        // Traced through the rule, 7 x 1.99 is 13.93, and 13.93 x 67 / 100 is 9.3331, kept as
        // 9.33. For 3 x 0.333 the gross 0.999 becomes 1.00 before any discount applies. Half of
        // 0.01 is 0.005 and goes up to 0.01.
        for (const Redondeo& c : kCasos) {
            SCOPED_TRACE(std::string(d.nombre) + ": " + c.nombre);
            L.append();
            L["CODIGO_RECAMBIO"].setAsString("A");
            L["UNIDADES"].setAsDouble(c.unidades);
            L["PRECIO"].setAsMoney(c.precio);
            L["DESCUENTO"].setAsDouble(c.descuento);
            DB_ASSERT_NO_THROW(L.post());
            // The saved row is read back by SQL, not from the dataset, so the check covers what
            // reached the table. The table name goes into the text because a parameter can only
            // stand for a value.
            db::Query q(conn(), QString("SELECT BRUTO, IMPORTE FROM %1 WHERE ID = :ID").arg(d.tabla));
            q.setParam("ID", L["ID"].value());
            q.execute();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).asDecimal(4).toString(), c.bruto);
            EXPECT_EQ(q.value(1).asDecimal(4).toString(), c.importe);
        }
    }

    // Orders and purchase documents compute their lines with the same call.
    db::MemoryDataset m;
    m.addField("CODIGO_RECAMBIO", db::FieldType::String, 18);
    m.addField("UNIDADES", db::FieldType::Decimal, 18, 3);
    m.addField("PRECIO", db::FieldType::Money);
    m.addField("DESCUENTO", db::FieldType::Decimal, 9, 2);
    m.addField("BRUTO", db::FieldType::Money);
    m.addField("IMPORTE", db::FieldType::Money);
    m.open();
    for (const Redondeo& c : kCasos) {
        SCOPED_TRACE(c.nombre);
        m.append();
        m["CODIGO_RECAMBIO"].setAsString("A");
        m["UNIDADES"].setAsDouble(c.unidades);
        m["PRECIO"].setAsMoney(c.precio);
        m["DESCUENTO"].setAsDouble(c.descuento);
        // The calculation works on the row while it is still being inserted, and the amounts are
        // read from that pending row before the post.
        dm().Stock().CalculosLinea(m);
        EXPECT_EQ(m["BRUTO"].value().asDecimal(4).toString(), c.bruto);
        EXPECT_EQ(m["IMPORTE"].value().asDecimal(4).toString(), c.importe);
        m.post();
    }
}

}  // namespace
