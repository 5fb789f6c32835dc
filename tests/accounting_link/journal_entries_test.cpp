// The journal entries of single invoices, as plain functions.

#include "accounting_link/journal_entries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace accounting_link;

namespace {

// The order is discount, cash, surcharge on sales, surcharge on purchases. The expected tables
// below rely on it: 6650000 takes the discount line, 5700000 the payment, and 4750001 and 4750002
// the surcharge of a sale and of a purchase.
const CuentasEspeciales kCuentas{"6650000", "5700000", "4750001", "4750002"};
constexpr double kNada = std::numeric_limits<double>::quiet_NaN();  // field left blank

// One expected line: the amounts in the order debit, credit (euros then
// pesetas), VAT and surcharge percentages, base in euros and pesetas.
struct Esperada {
    const char* subcta;
    const char* contra;
    // The tables below fill these by position, so a change of order here has to be made in them
    // too. A 0 demands a stored zero and kNada demands a blank column; the two are not
    // interchangeable.
    double euroDebe, ptaDebe, euroHaber, ptaHaber, iva, recEquiv, baseEuro, baseImpo;
    const char* concepto;
};

// Compares the lines in order, then the totals of the whole entry. With compra set, CamposCompra
// is expected where the concept holds "FRA: ", which matches "S/FRA: F-1" and "ABONOS/FRA: AB-77"
// but not the payment's "PAGO S/F AB-77". Without it, the flag must be off.
void comprueba(const std::vector<LineaDiario>& lineas, const std::vector<Esperada>& esperadas, int asiento,
               const QString& documento, bool compra = false) {
    // Has to stop here on a mismatch, because the loop below indexes both vectors with the same i.
    ASSERT_EQ(lineas.size(), esperadas.size());
    const auto igual = [](const std::optional<double>& v, double e, const char* campo, size_t i) {
        // NaN is unequal even to itself, so the blank marker must be recognised with isnan before
        // any comparison. In the other branch ASSERT_TRUE returns from this lambda alone, which
        // keeps *v from being read when it is empty while the remaining columns are still checked.
        if (std::isnan(e)) EXPECT_FALSE(v.has_value()) << campo << " of line " << i + 1 << " should stay blank";
        else {
            ASSERT_TRUE(v.has_value()) << campo << " of line " << i + 1;
            EXPECT_NEAR(*v, e, 1e-6) << campo << " of line " << i + 1;
        }
    };
    for (size_t i = 0; i < lineas.size(); ++i) {
        const LineaDiario& l = lineas[i];
        const Esperada& e = esperadas[i];
        EXPECT_EQ(l.Asien, asiento);
        EXPECT_EQ(l.Documento, documento);
        EXPECT_EQ(l.Subcta, e.subcta) << "line " << i + 1;
        EXPECT_EQ(l.Contra, e.contra) << "line " << i + 1;
        EXPECT_EQ(l.Concepto, e.concepto) << "line " << i + 1;
        igual(l.EuroDebe, e.euroDebe, "EURODEBE", i);
        igual(l.PtaDebe, e.ptaDebe, "PTADEBE", i);
        igual(l.EuroHaber, e.euroHaber, "EUROHABER", i);
        igual(l.PtaHaber, e.ptaHaber, "PTAHABER", i);
        igual(l.IVA, e.iva, "IVA", i);
        igual(l.RecEquiv, e.recEquiv, "RECEQUIV", i);
        igual(l.BaseEuro, e.baseEuro, "BASEEURO", i);
        igual(l.BaseImpo, e.baseImpo, "BASEIMPO", i);
        // The purchase's own lines, not its payment, carry the other columns.
        EXPECT_EQ(l.CamposCompra, compra && QString(e.concepto).contains("FRA: ")) << "line " << i + 1;
    }
    // Every entry balances in both currencies.
    double debe = 0, haber = 0, ptaDebe = 0, ptaHaber = 0;
    // A blank amount counts as zero and signs are kept. That is how a credit invoice balances with
    // nothing on the debit side: -50 - 10.5 - 2.6 + 63.1 = 0.
    for (const auto& l : lineas) {
        debe += l.EuroDebe.value_or(0);
        haber += l.EuroHaber.value_or(0);
        ptaDebe += l.PtaDebe.value_or(0);
        ptaHaber += l.PtaHaber.value_or(0);
    }
    EXPECT_NEAR(debe, haber, 1e-9);
    EXPECT_NEAR(ptaDebe, ptaHaber, 1e-9);
}

FacturaVentaEnlace venta() {
    // Sets what the sales tests share and leaves amounts, surcharge and Pagada at the struct's
    // defaults, which the expected lines take to be zero and unpaid. Series 01 and number 7 give
    // the document "01-7".
    FacturaVentaEnlace f;
    f.Serie = "01";
    f.Factura = 7;
    f.Fecha = QDate(2024, 3, 5);
    f.CodigoContable = "4300001";
    f.GrupoDeVentas = "7000000";
    f.IVA = 21;
    f.SubcuentaIVA = "4770021";
    return f;
}

TEST(RedondeoEntero, NearestPesetaWithHalvesUp) {
    // Halves go towards positive infinity: 2.5 gives 3 but -2.5 gives -2, and -0.5 gives 0.
    // Rounding away from zero would give -3 for -2.5, and rounding to even would give 2 for 2.5,
    // so neither can stand in for it.
    const std::pair<double, qint64> casos[] = {
        {16638.6, 16639},
        {3494.106, 3494},
        {20132.706, 20133},
        {0.0, 0},
        {0.5, 1},
        {1.5, 2},
        {2.5, 3},
        {-0.5, 0},
        {-2.5, -2},
        {-8319.3, -8319},
        {-1747.053, -1747},
        {66.5544, 67},
        {1e9 + 0.4, 1000000000},
    };
    for (const auto& [x, esperado] : casos) EXPECT_EQ(RedondeoEntero(x), esperado) << x;
}

TEST(AsientoVenta, PaidInvoiceOfBase100At21) {
    FacturaVentaEnlace f = venta();
    // At 166.386 pesetas per euro, 100 is 16638.6 and is booked as 16639, the VAT of 21 becomes
    // 3494 and the total of 121 becomes 20133, so the rounded amounts still add up. The sales line
    // keeps its peseta base unrounded, while the VAT and customer lines carry 16639.
    f.BaseImponible = 100;
    f.CuotaIVA = 21;
    f.Liquido = 121;
    f.Pagada = true;
    const auto lineas = AsientoVenta(f, 12, kCuentas);
    comprueba(lineas,
              {
                  {"7000000", "", 0, 0, 100, 16639, 21, 0, 100, 16638.6, "N/FACTURA DE INGRESOS"},
                  {"4770021", "4300001", 0, 0, 21, 3494, 21, 0, 100, 16639, "N/FACTURA DE INGRESOS"},
                  {"4300001", "", 121, 20133, 0, 0, 21, 0, 100, 16639, "N/FACTURA DE INGRESOS"},
                  {"5700000", "", 121, 20133, 0, 0, 0, 0, 0, 0, "COBRO N/F 01-7"},
                  {"4300001", "", 0, 0, 121, 20133, 0, 0, 0, 0, "COBRO N/F 01-7"},
              },
              12, "01-7");
    // The date and the invoice number are not among the things comprueba looks at, and the payment
    // lines must carry them as well.
    for (const auto& l : lineas) {
        EXPECT_EQ(l.Fecha, QDate(2024, 3, 5));
        EXPECT_EQ(l.Factura, 7);
    }
}

TEST(AsientoVenta, PromptPaymentDiscountIsCreditedWithTheSalesAndDebitedApart) {
    FacturaVentaEnlace f = venta();
    // Sales are credited with the base before the discount, 99.60 + 0.40 = 100, and the 0.40 is
    // debited on its own line. In pesetas the debits 67 + 20053 and the credits 16639 + 3481 both
    // make 20120. The discount line leaves its peseta base blank.
    f.ImporteDPP = 0.40;
    f.BaseImponible = 99.60;
    f.CuotaIVA = 20.92;
    f.Liquido = 120.52;
    comprueba(AsientoVenta(f, 3, kCuentas),
              {
                  {"7000000", "", 0, 0, 100, 16639, 21, 0, 99.6, 16572.0456, "N/FACTURA DE INGRESOS"},
                  {"4770021", "4300001", 0, 0, 20.92, 3481, 21, 0, 99.6, 16572, "N/FACTURA DE INGRESOS"},
                  {"6650000", "", 0.40, 67, 0, 0, 21, 0, 99.6, kNada, "N/FACTURA DE INGRESOS"},
                  {"4300001", "", 120.52, 20053, 0, 0, 21, 0, 99.6, 16572, "N/FACTURA DE INGRESOS"},
              },
              3, "01-7");
}

TEST(AsientoVenta, CreditInvoiceWithSurchargePutsTheCustomerOnTheCreditSide) {
    FacturaVentaEnlace f = venta();
    // Sales, VAT and surcharge stay on the credit side with negative amounts. The customer's total
    // and base change sign instead, so -63.1 becomes a credit of 63.1 over a base of 50.
    f.BaseImponible = -50;
    f.CuotaIVA = -10.5;
    f.RE = 5.2;
    f.CuotaRE = -2.6;
    f.Liquido = -63.1;
    f.SubcuentaIVA = "4770521";
    comprueba(AsientoVenta(f, 4, kCuentas),
              {
                  {"7000000", "", 0, 0, -50, -8319, 21, 5.2, -50, -8319.3, "N/FACTURA DE INGRESOS"},
                  {"4770521", "4300001", 0, 0, -10.5, -1747, 21, 5.2, -50, -8319, "N/FACTURA DE INGRESOS"},
                  {"4750001", "4300001", 0, 0, -2.6, -433, 21, 5.2, -50, -8319, "N/FACTURA DE INGRESOS"},
                  {"4300001", "", 0, 0, 63.1, 10499, 21, 5.2, 50, 8319, "N/FACTURA DE ABONO"},
              },
              4, "01-7");
}

// A zero-amount invoice is booked as an invoice, not as a credit note: the
// customer on the debit side under the invoices' concept.
TEST(AsientoVenta, AZeroInvoiceIsNoCreditNote) {
    FacturaVentaEnlace f = venta();
    f.BaseImponible = 0;
    f.Liquido = 0;
    comprueba(AsientoVenta(f, 2, kCuentas),
              {
                  {"7000000", "", 0, 0, 0, 0, 21, 0, 0, 0, "N/FACTURA DE INGRESOS"},
                  {"4300001", "", 0, 0, 0, 0, 21, 0, 0, 0, "N/FACTURA DE INGRESOS"},
              },
              2, "01-7");
}

TEST(AsientoVenta, InvoiceWithoutVatHasNoVatLine) {
    FacturaVentaEnlace f = venta();
    f.IVA = 0;
    f.SubcuentaIVA.clear();
    f.BaseImponible = 10;
    f.Liquido = 10;
    comprueba(AsientoVenta(f, 1, kCuentas),
              {
                  {"7000000", "", 0, 0, 10, 1664, 0, 0, 10, 1663.86, "N/FACTURA DE INGRESOS"},
                  {"4300001", "", 10, 1664, 0, 0, 0, 0, 10, 1664, "N/FACTURA DE INGRESOS"},
              },
              1, "01-7");
}

FacturaCompraEnlace compra() {
    // The entry's document is built from Serie and Numero, giving "01-3", while the supplier's own
    // reference, SuRef, goes into the concepts. Amounts and Pagada are left to each test.
    FacturaCompraEnlace f;
    f.Serie = "01";
    f.Numero = 3;
    f.Fecha = QDate(2024, 4, 1);
    f.GrupoGasto = "6000000";
    f.IVA = 21;
    f.SubcuentaIVA = "4720021";
    f.CuentaProveedor = "4000003";
    return f;
}

TEST(AsientoCompra, PaidCreditNoteOfTheSupplier) {
    FacturaCompraEnlace f = compra();
    // Unlike a sale's credit invoice, this one keeps the sides of a normal purchase and lets the
    // negative amounts stand, in the payment too. The pesetas agree: -33277 - 6988 = -40265.
    f.SuRef = "AB-77";
    f.BaseImponible = -200;
    f.CuotaIVA = -42;
    f.Importe = -242;
    f.Pagada = true;
    comprueba(AsientoCompra(f, 9, kCuentas),
              {
                  {"6000000", "4000003", -200, -33277, 0, 0, 0, 0, 0, 0, "ABONOS/FRA: AB-77"},
                  {"4720021", "4000003", -42, -6988, 0, 0, 21, 0, -200, -33277, "ABONOS/FRA: AB-77"},
                  {"4000003", "6000000", 0, 0, -242, -40265, 0, 0, 0, 0, "ABONOS/FRA: AB-77"},
                  {"4000003", "", -242, -40265, 0, 0, 0, 0, 0, 0, "PAGO S/F AB-77"},
                  {"5700000", "", 0, 0, -242, -40265, 0, 0, 0, 0, "PAGO S/F AB-77"},
              },
              9, "01-3", true);
}

TEST(AsientoCompra, SurchargeOfAnUnknownSupplier) {
    FacturaCompraEnlace f = compra();
    f.SuRef = "F-1";
    // Without a supplier account the entry is still produced, with that account left empty both as
    // the supplier line's own and as the counterpart of the others. The surcharge has a line
    // apart, and 16639 + 3494 + 865 makes the 20998 credited.
    f.CuentaProveedor.clear();
    f.BaseImponible = 100;
    f.CuotaIVA = 21;
    f.RE = 5.2;
    f.CuotaRE = 5.2;
    f.Importe = 126.2;
    f.SubcuentaIVA = "4720521";
    comprueba(AsientoCompra(f, 10, kCuentas),
              {
                  {"6000000", "", 100, 16639, 0, 0, 0, 0, 0, 0, "S/FRA: F-1"},
                  {"4720521", "", 21, 3494, 0, 0, 21, 5.2, 100, 16639, "S/FRA: F-1"},
                  {"4750002", "", 5.2, 865, 0, 0, 21, 0, 0, 0, "S/FRA: F-1"},
                  {"", "6000000", 0, 0, 126.2, 20998, 0, 0, 0, 0, "S/FRA: F-1"},
              },
              10, "01-3", true);
}

}  // namespace
