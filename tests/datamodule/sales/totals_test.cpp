// Document totals: the five kinds on the numbers of one table, the plan of
// the instalment rows, and the rows and bills of a real invoice as its
// lines and terms change.

#include "sales_fixture.h"

#include "common/parameters.h"
#include "core/utils/regional.h"
#include "datamodule/areas/purchasing.h"
#include "datamodule/areas/sales.h"
#include "datamodule/rules/document_totals.h"

#include <gtest/gtest.h>

using namespace dm::calc;
using test::SalesTest;

namespace {

// Tests of the calculation alone, on records held in memory: it derives from the plain gtest
// class, so no data module is set up.
class DocumentTotals : public ::testing::Test {
protected:
    // The expected figures are rounded to the cent (18.522 is expected as 18.52), so the currency
    // decimals are fixed at 2 before each test instead of relying on whatever format was set
    // earlier.
    void SetUp() override {
        utils::FormatoRegional f;
        f.decimalesMoneda = 2;
        utils::setFormatoRegional(f);
    }
};

// Stands in for the stored tax tables: type "1" gives 21 % VAT, 5.2 % RE and 15 % IRPF, and
// another type gives 0. With `descuentoALinea` true the discount is taken as already applied in
// the lines.
EntornoTotales tipos(bool descuentoALinea = false) {
    EntornoTotales e;
    e.descuentoALinea = descuentoALinea;
    e.porcentajeIVA = [](const QString& t) { return t == "1" ? 21.0 : 0.0; };
    e.porcentajeRE = [](const QString& t) { return t == "1" ? 5.2 : 0.0; };
    e.porcentajeIRPF = [](const QString& t) { return t == "1" ? 15.0 : 0.0; };
    return e;
}

// The stored IMPORTE_DESCUENTO of 7 differs from the 10 % of a gross of 100, so a result shows
// whether the discount was computed or kept. Only PLAZO1 is set, which makes a single instalment;
// a test that needs two adds PLAZO2 itself.
RegistroMemoria cabecera(double bruto, const QString& irpf = "1") {
    return RegistroMemoria({{"BRUTO", db::Value::money(bruto)},
                            {"DESCUENTO", 10.0},
                            {"DPP", 2.0},
                            {"TIPO_IVA", "1"},
                            {"TIPO_RE", "1"},
                            {"TIPO_IRPF", irpf},
                            {"GASTOS", db::Value::money(5)},
                            {"IMPORTE_DESCUENTO", db::Value::money(7)},
                            {"FECHA", QDate(2026, 3, 10)},
                            {"PLAZO1", 30}});
}

// For a gross of 100: the 10 % discount leaves 90, the 2 % DPP on that is 1.80 and the base is
// 88.20. VAT is 18.52 and RE 4.59, so a sale comes to 111.31. GASTOS does not enter a sale. A
// purchase takes off 15 % of the base, 13.23, giving an IMPORTE of 98.08, and adds the 5.00 of
// GASTOS for a TOTAL of 103.08.
TEST_F(DocumentTotals, EveryKindOnOneTable) {
    struct Caso {
        const char* nombre;
        ClaseDocumento clase;
        bool descuentoALinea;
        QString irpf;
        // IMPORTE_DESCUENTO, IMPORTE_DPP, BASE_IMPONIBLE, CUOTA_IVA, CUOTA_RE, and the amount to pay
        std::array<double, 6> esperado;
        // Left empty for the sales kinds, so the loop over it checks nothing there.
        QHash<QString, double> compra = {};  // IMPORTE_IRPF, IMPORTE
    };
    // With the discount per line, a sale keeps the stored 7.00: 2 % of 93 is 1.86, the base is
    // 91.14, and VAT of 19.14 and RE of 4.74 bring it to 115.02. The supplier invoice with the
    // same flag still computes its 10.00.
    const Caso casos[] = {
        {"sales invoice", ClaseDocumento::FacturaVentas, false, "1", {10, 1.8, 88.2, 18.52, 4.59, 111.31}},
        {"delivery note", ClaseDocumento::AlbaranVentas, false, "1", {10, 1.8, 88.2, 18.52, 4.59, 111.31}},
        {"quote", ClaseDocumento::PresupuestoVentas, false, "1", {10, 1.8, 88.2, 18.52, 4.59, 111.31}},
        // The lines carry the discount: the stored 7.00 stays.
        {"sales, discount per line", ClaseDocumento::FacturaVentas, true, "1", {7, 1.86, 91.14, 19.14, 4.74, 115.02}},
        {"purchase note with withholding",
         ClaseDocumento::AlbaranProveedor,
         false,
         "1",
         {10, 1.8, 88.2, 18.52, 4.59, 103.08},
         {{"IMPORTE_IRPF", 13.23}, {"IMPORTE", 98.08}}},
        {"supplier invoice, discount per line still computed",
         ClaseDocumento::FacturaProveedor,
         true,
         "1",
         {10, 1.8, 88.2, 18.52, 4.59, 103.08},
         {{"IMPORTE_IRPF", 13.23}, {"IMPORTE", 98.08}}},
        {"supplier invoice without withholding",
         ClaseDocumento::FacturaProveedor,
         false,
         "0",
         {10, 1.8, 88.2, 18.52, 4.59, 116.31},
         {{"IMPORTE_IRPF", 0}, {"IMPORTE", 111.31}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh record for each case, because `totales` writes its results into it and a column
        // left from an earlier case would hide a missing one.
        RegistroMemoria r = cabecera(100, c.irpf);
        const utils::Vencimientos v = totales(r, c.clase, tipos(c.descuentoALinea));
        const char* columnas[] = {"IMPORTE_DESCUENTO", "IMPORTE_DPP", "BASE_IMPONIBLE", "CUOTA_IVA", "CUOTA_RE"};
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.numero(columnas[i]), c.esperado[size_t(i)], 1e-9) << columnas[i];
        EXPECT_DOUBLE_EQ(r.numero("IVA"), 21);
        EXPECT_DOUBLE_EQ(r.numero("RE"), 5.2);
        EXPECT_NEAR(r.numero(esCompra(c.clase) ? "TOTAL" : "LIQUIDO"), c.esperado[5], 1e-9);
        for (auto it = c.compra.cbegin(); it != c.compra.cend(); ++it)
            EXPECT_NEAR(r.numero(it.key()), *it, 1e-9) << qPrintable(it.key());
        // The amount to pay goes into one column only, TOTAL for purchases and LIQUIDO for sales;
        // the other must stay null, not 0.
        EXPECT_TRUE(r.valor(esCompra(c.clase) ? "LIQUIDO" : "TOTAL").isNull());
        EXPECT_NEAR(v.importes[0], c.esperado[5], 1e-9);
        // 30 days after 10 March 2026 is 9 April, as March has 31 days.
        EXPECT_EQ(v.fechas[0], QDate(2026, 4, 9));
        EXPECT_EQ(v.numero, 1);
    }
}

TEST_F(DocumentTotals, InstalmentsKeptInTheHeader) {
    // A total of 0 still gets its due dates; instalments not called for are 0 and undated.
    RegistroMemoria r = cabecera(0);
    r.pon("PLAZO2", 60);
    const utils::Vencimientos v = totales(r, ClaseDocumento::AlbaranVentas, tipos());
    // `totales` returns the instalments; this separate step writes them into the header's IMPORTEn
    // and VENCIMIENTOn columns.
    ponVencimientosCabecera(r, v);
    EXPECT_DOUBLE_EQ(r.numero("LIQUIDO"), 0);
    EXPECT_EQ(r.valor("VENCIMIENTO1").asDate(), QDate(2026, 4, 9));
    EXPECT_EQ(r.valor("VENCIMIENTO2").asDate(), QDate(2026, 5, 9));
    for (int n = 1; n <= 5; ++n) {
        // A missing value could also read as 0, so the null check comes before the comparison with
        // 0.
        EXPECT_FALSE(r.valor(QString("IMPORTE%1").arg(n)).isNull()) << n;
        EXPECT_DOUBLE_EQ(r.numero(QString("IMPORTE%1").arg(n)), 0) << n;
    }
    for (int n = 3; n <= 5; ++n) EXPECT_TRUE(r.valor(QString("VENCIMIENTO%1").arg(n)).isNull()) << n;

    // Without a document date the amounts split and nothing is dated.
    RegistroMemoria sinFecha = cabecera(100);
    sinFecha.pon("FECHA", db::Value());
    sinFecha.pon("PLAZO2", 60);
    const utils::Vencimientos w = totales(sinFecha, ClaseDocumento::PresupuestoVentas, tipos());
    // Only the sum is compared: 111.31 does not halve into whole cents, and this check leaves open
    // which instalment takes the odd one.
    EXPECT_NEAR(w.importes[0] + w.importes[1], 111.31, 1e-9);
    EXPECT_FALSE(w.fechas[0].isValid());
}

// With payment dates, an instalment with an amount is written unless its row is paid. One without
// an amount loses its unpaid row, while a paid row 2 stays only if its term is not 0. Without
// payment dates the paid flag is ignored: an amount is always written, and at 0 row 1 goes while a
// later row goes only if its term is 0. Where there is no row and no amount, nothing is done.
TEST_F(DocumentTotals, PlanOfTheInstalmentRows) {
    using A = AccionVencimiento;
    // The first flag says that the row exists, the second that it is paid.
    const FilaVencimiento no{}, libre{true, false}, pagada{true, true};
    struct Caso {
        const char* nombre;
        std::array<double, 5> importes;
        std::array<FilaVencimiento, 5> filas;
        std::array<int, 5> plazos;
        bool conPago;
        std::array<A, 5> plan;
    };
    const Caso casos[] = {
        {"three new instalments",
         {40, 40, 31.31, 0, 0},
         {no, no, no, no, no},
         {30, 60, 90, 0, 0},
         true,
         {A::Escribe, A::Escribe, A::Escribe, A::Nada, A::Nada}},
        {"3 -> 1: unpaid rows go",
         {111.31, 0, 0, 0, 0},
         {libre, libre, libre, no, no},
         {30, 0, 0, 0, 0},
         true,
         {A::Escribe, A::Borra, A::Borra, A::Nada, A::Nada}},
        {"3 -> 1: a paid row 2 goes when its term is 0",
         {111.31, 0, 0, 0, 0},
         {libre, pagada, libre, no, no},
         {30, 0, 0, 0, 0},
         true,
         {A::Escribe, A::Borra, A::Borra, A::Nada, A::Nada}},
        {"total 0: a paid row 2 with its term stays",
         {0, 0, 0, 0, 0},
         {libre, pagada, no, no, no},
         {30, 60, 0, 0, 0},
         true,
         {A::Borra, A::Nada, A::Nada, A::Nada, A::Nada}},
        {"a paid instalment keeps its amount",
         {55.66, 55.65, 0, 0, 0},
         {pagada, libre, no, no, no},
         {30, 60, 0, 0, 0},
         true,
         {A::Nada, A::Escribe, A::Nada, A::Nada, A::Nada}},
        {"total 0: unpaid row 1 goes",
         {0, 0, 0, 0, 0},
         {libre, no, no, no, no},
         {30, 0, 0, 0, 0},
         true,
         {A::Borra, A::Nada, A::Nada, A::Nada, A::Nada}},
        {"total 0: paid row 1 stays",
         {0, 0, 0, 0, 0},
         {pagada, no, no, no, no},
         {30, 0, 0, 0, 0},
         true,
         {A::Nada, A::Nada, A::Nada, A::Nada, A::Nada}},
        {"no payment dates, total 0: row 1 always, others by term",
         {0, 0, 0, 0, 0},
         {libre, libre, libre, no, no},
         {30, 60, 0, 0, 0},
         false,
         {A::Borra, A::Nada, A::Borra, A::Nada, A::Nada}},
        {"no payment dates: a row is rewritten whatever its state",
         {50, 0, 0, 0, 0},
         {pagada, no, no, no, no},
         {0, 0, 0, 0, 0},
         false,
         {A::Escribe, A::Nada, A::Nada, A::Nada, A::Nada}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        utils::Vencimientos v;
        // Only the amounts are filled in; the dates and the count keep their defaults, since these
        // cases turn on amounts, rows and terms.
        v.importes = c.importes;
        EXPECT_EQ(planVencimientos(v, c.filas, c.plazos, c.conPago), c.plan);
    }
}

}  // namespace

// The invoice's rows follow its lines and terms through the due-date
// dataset, so their bills follow too.
TEST_F(SalesTest, InvoiceInstalmentsFollowTheLinesAndTheTerms) {
    nuevaFactura(1);
    db::Dataset& F = *dm().TFacturas;
    // `nuevaFactura` sets no date, series or warehouse, so these three values were filled in by
    // the module.
    EXPECT_EQ(F["FECHA"].asDate(), QDate::currentDate());
    EXPECT_EQ(F["SERIE_FACTURA"].asString(), "A");
    EXPECT_EQ(F["ALMACEN"].asString(), "01");
    linea(*dm().TLineasFactura, "A", 10, 10);  // 100.00 + 21 % = 121.00
    EXPECT_TRUE(sinTransaccion());
    EXPECT_DOUBLE_EQ(deFactura("BRUTO"), 100);
    EXPECT_DOUBLE_EQ(deFactura("CUOTA_IVA"), 21);
    EXPECT_DOUBLE_EQ(deFactura("LIQUIDO"), 121);
    ASSERT_EQ(vencimientos(), 3);
    // 121 does not divide by three into whole cents, so the sum shows that no cent is lost or
    // added by the rounding.
    EXPECT_DOUBLE_EQ(num("SELECT SUM(IMPORTE) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 121);
    EXPECT_EQ(scalar("SELECT VENCIMIENTO FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE NEFECTO = 3").asDate(),
              QDate::currentDate().addDays(90));
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS WHERE ESTADO = '1' AND NOMBRE = 'Cliente SL'"), 3);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(LIQUIDO) FROM EFECTOS"), 121);

    // Instalment 2 is paid; the terms go down to one.
    exec("UPDATE FACTURAS_CLIENTES_VENCIMIENTOS SET FECHA_PAGO = CURRENT_DATE WHERE NEFECTO = 2");
    dm().TFacCliVen->open();
    // The payment date was stored by plain SQL, behind the dataset's back, so the rows are read
    // again before the calculation looks at them.
    dm().TFacCliVen->refresh();
    F.edit();
    F["PLAZO2"].setAsInt(0);
    F["PLAZO3"].setAsInt(0);
    // Called between edit and post: the header must be in edit to take the new totals, and the
    // post then stores them.
    dm().Ventas().CalculosFacturayVencimientos(F, *dm().TFacCliVen);
    F.post();
    EXPECT_TRUE(dm().TFacCliVen->isActive());
    // Row 2 goes although it is paid, because its term is now 0. Row 1 takes the whole 121, and
    // the bills shrink with the rows from three to one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 1);
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE NEFECTO = 1"), 121);
    EXPECT_EQ(count("SELECT COUNT(*) FROM EFECTOS"), 1);
    EXPECT_DOUBLE_EQ(num("SELECT LIQUIDO FROM EFECTOS WHERE NEFECTO = 1"), 121);

    // Paid, instalment 1 keeps what was paid when the invoice changes.
    exec("UPDATE FACTURAS_CLIENTES_VENCIMIENTOS SET FECHA_PAGO = CURRENT_DATE WHERE NEFECTO = 1");
    dm().TFacCliVen->refresh();
    // Closed on purpose before the line is saved: the save must still update the instalments and
    // leave the dataset closed, just as the recalculation above left it open.
    dm().TFacCliVen->close();
    linea(*dm().TLineasFactura, "A", 1, 10);
    // The gross is now 110, and with 21 % VAT that makes 133.10. The paid row stays at 121, so the
    // instalments no longer add up to the invoice.
    EXPECT_DOUBLE_EQ(deFactura("LIQUIDO"), 133.1);
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE NEFECTO = 1"), 121);
    EXPECT_FALSE(dm().TFacCliVen->isActive());
    // The whole invoice deleted to 0: the paid row stays as it was.
    dm().TLineasFactura->first();
    // The invoice has two lines, so it takes two deletions, each after moving to the first line
    // left.
    dm().TLineasFactura->deleteRecord();
    dm().TLineasFactura->first();
    dm().TLineasFactura->deleteRecord();
    EXPECT_DOUBLE_EQ(deFactura("LIQUIDO"), 0);
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE NEFECTO = 1"), 121);
}

// The lines of one invoice read its VAT percentage once; the totals asked
// for by name (the recalculation, a condition left) read it as stored now,
// and so does another invoice.
TEST_F(SalesTest, TheVatPercentageIsReadOncePerInvoiceAndAgainWhenAskedFor) {
    nuevaFactura(1);
    db::Dataset& F = *dm().TFacturas;
    linea(*dm().TLineasFactura, "A", 1, 100);
    EXPECT_DOUBLE_EQ(deFactura("CUOTA_IVA"), 21);
    exec("UPDATE TIPOS_DE_IVA SET IVA = 10 WHERE TIPO = '1'");
    // The percentage changed outside the module, and the invoice still holds 21 until the
    // recalculation is called by name.
    F.edit();
    dm().Ventas().CalculosFacturayVencimientos(F, *dm().TFacCliVen);
    F.post();
    EXPECT_DOUBLE_EQ(deFactura("IVA"), 10);
    EXPECT_DOUBLE_EQ(deFactura("CUOTA_IVA"), 10);
    linea(*dm().TLineasFactura, "A", 1, 100);
    // Both lines are taxed at the new rate: 10 % of 200 is 20, and the instalments add up to 220.
    EXPECT_DOUBLE_EQ(deFactura("CUOTA_IVA"), 20);
    EXPECT_DOUBLE_EQ(num("SELECT SUM(IMPORTE) FROM FACTURAS_CLIENTES_VENCIMIENTOS"), 220);

    exec("UPDATE TIPOS_DE_IVA SET IVA = 4 WHERE TIPO = '1'");
    // A second invoice must not inherit the 10 % used for the first; its line of 100 gives 4.
    nuevaFactura(2);
    linea(*dm().TLineasFactura, "A", 1, 100);
    EXPECT_DOUBLE_EQ(deFactura("CUOTA_IVA", 2), 4);
}

// Quotes and delivery notes keep their instalments in the header; purchase
// documents have withholding and expenses.
TEST_F(SalesTest, EveryDocumentsLinesEndInItsTotals) {
    // Each table gets a single header, so the queries below need no WHERE. The gross starts at 0,
    // so the totals checked come from the one line added later.
    exec(
        "INSERT INTO CABECERAS_ALBARANES (ALBARAN, ALMACEN, FECHA, TIPO_IVA, BRUTO, PLAZO1, PLAZO2) "
        "VALUES (1, '01', CURRENT_DATE, '1', 0, 30, 60)");
    exec(
        "INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO, NOMBRE, FECHA, TIPO_IVA, BRUTO) VALUES (1, 'C', CURRENT_DATE, '1', 0)");
    exec(
        "INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO, FECHA, TIPO_IVA, TIPO_IRPF, BRUTO, GASTOS, PLAZO1, PLAZO2) "
        "VALUES ('A', 1, CURRENT_DATE, '1', '1', 0, 0, 30, 60)");
    exec(
        "INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO, ALMACEN, NOMBRE, FECHA, TIPO_IVA, TIPO_IRPF, BRUTO, GASTOS, "
        "PLAZO1) VALUES (1, '01', 'PROV', CURRENT_DATE, '1', '1', 0, 0, 30)");
    struct Caso {
        const char* nombre;
        db::Dataset* cabecera;
        db::Dataset* lineas;
        QString sql;  // the amount to pay, then instalment amounts
        std::vector<double> esperado;
    };
    TDM& d = dm();
    // Each line is worth 100 plus 21 VAT. The delivery note splits 121 over its two terms; the
    // quote has no terms, so the first instalment takes it all. Purchases withhold 15, leaving
    // 106, which the supplier invoice spreads over two rows.
    const Caso casos[] = {
        {"delivery note",
         d.TAlbVentas,
         d.TLinAlbVentas,
         "SELECT LIQUIDO, IMPORTE1, IMPORTE2, IMPORTE3 FROM CABECERAS_ALBARANES",
         {121, 60.5, 60.5, 0}},
        {"quote",
         d.TPresupuestos,
         d.TLineasPresupuestos,
         "SELECT LIQUIDO, IMPORTE1, IMPORTE2 FROM CABECERAS_PRESUPUESTOS",
         {121, 121, 0}},
        {"supplier invoice",
         d.TFacProv,
         d.TLineasFacProv,
         "SELECT TOTAL, IMPORTE_IRPF, (SELECT SUM(IMPORTE) FROM FACTURAS_PROVEEDORES_VTOS), "
         "(SELECT COUNT(*) FROM FACTURAS_PROVEEDORES_VTOS) FROM FACTURAS_PROVEEDORES",
         {106, 15, 106, 2}},
        {"purchase delivery note",
         d.TAlbProv,
         d.TLineasAlbProv,
         "SELECT TOTAL, IMPORTE_IRPF, (SELECT SUM(IMPORTE) FROM ALB_PROV_VENTOS) FROM CABECERAS_ALBARANES_ENTRADA",
         {106, 15, 106}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The header is opened first, so that the new line has a current document to belong to.
        c.cabecera->open();
        c.lineas->open();
        c.lineas->append();
        (*c.lineas)["CODIGO_RECAMBIO"].setAsString("A");
        (*c.lineas)["UNIDADES"].setAsDouble(10);
        (*c.lineas)["PRECIO"].setAsMoney(10);
        // Set only where the line dataset has this field, so that one loop serves all four
        // documents.
        if (c.lineas->findField("TIPO_IVA")) (*c.lineas)["TIPO_IVA"].setAsString("1");
        // No calculation is called here: saving the line must by itself bring the header's totals
        // and the instalments up to date, and leave no transaction open.
        DB_ASSERT_NO_THROW(c.lineas->post());
        EXPECT_TRUE(sinTransaccion());
        db::Query q(conn(), c.sql);
        q.execute();
        ASSERT_TRUE(q.next());
        // The expected values follow the order of the columns in the case's SELECT.
        for (size_t i = 0; i < c.esperado.size(); ++i)
            EXPECT_NEAR(q.value(int(i)).asDouble(), c.esperado[i], 1e-9) << i;
    }
}
