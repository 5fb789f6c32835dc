/*
 * Builds the journal lines of one invoice in memory: first the invoice itself and then, when it is
 * paid, the cash movement. Debits and credits are kept in euros and in whole pesetas, the pesetas
 * rounded line by line. The customer or supplier line comes from running totals of the lines
 * before it, so both sides agree in both currencies. The order in which lines are added therefore
 * matters.
 */
#include "accounting_link/journal_entries.h"

#include <cmath>

namespace accounting_link {

// The small addition pushes a half over the edge: 2.5 becomes 2.5000001 and gives 3. It is added
// to negative values too, so -2.5 gives -2, not -3.
qint64 RedondeoEntero(double x) {
    // nearbyint rounds ties to even in the default rounding mode.
    return qint64(std::nearbyint(x + 0.0000001));
}

QString DocumentoFactura(const QString& serie, int numero) { return serie + "-" + QString::number(numero); }

namespace {

qint64 pesetas(double euros) { return RedondeoEntero(euros * kPesetasPorEuro); }
qint64 centimos(double euros) { return RedondeoEntero(euros * 100); }

// Optional amounts that neither this nor the caller sets stay empty and are not written.
LineaDiario comun(int asiento, const QDate& fecha, int numero, const QString& documento) {
    LineaDiario l;
    l.Asien = asiento;
    l.Fecha = fecha;
    l.Factura = numero;
    l.Documento = documento;
    return l;
}

// The euro amount is stored as it comes and the peseta amount rounded. The other side gets an
// explicit zero, so it is written instead of left blank.
void debe(LineaDiario& l, double euros) {
    l.EuroDebe = euros;
    l.PtaDebe = double(pesetas(euros));
    l.EuroHaber = 0;
    l.PtaHaber = 0;
}

void haber(LineaDiario& l, double euros) {
    l.EuroHaber = euros;
    l.PtaHaber = double(pesetas(euros));
    l.EuroDebe = 0;
    l.PtaDebe = 0;
}

}  // namespace

// Converting the final total on its own could leave the entry a peseta out. A base of 10.00 and
// VAT of 0.40 give 1664 + 67 = 1731 pesetas, while 10.40 converts to 1730; the customer line takes
// 1731.
std::vector<LineaDiario> AsientoVenta(const FacturaVentaEnlace& f, int asiento, const CuentasEspeciales& c) {
    const QString documento = DocumentoFactura(f.Serie, f.Factura);
    const QString kIngresos = "N/FACTURA DE INGRESOS";
    const double baseImpo = double(pesetas(f.BaseImponible));
    std::vector<LineaDiario> lineas;
    // The reference points into the vector and the next push_back may invalidate it, so a line
    // must be complete before another is requested.
    const auto nueva = [&](const QString& subcta, const QString& contra) -> LineaDiario& {
        LineaDiario l = comun(asiento, f.Fecha, f.Factura, documento);
        l.Subcta = subcta;
        l.Contra = contra;
        l.IVA = f.IVA;
        l.RecEquiv = f.RE;
        l.Concepto = kIngresos;
        lineas.push_back(l);
        return lineas.back();
    };
    qint64 totalCentimos = 0, totalPesetas = 0;

    {  // sales: the discount is credited here and debited on its own line
        LineaDiario& l = nueva(f.GrupoDeVentas, {});
        haber(l, f.BaseImponible + f.ImporteDPP);
        // With a base of 98 and a discount of 2 the credit is 100, while the base fields keep 98.
        l.BaseEuro = f.BaseImponible;
        l.BaseImpo = f.BaseImponible * kPesetasPorEuro;  // not rounded
        // From here on the totals hold credits minus debits, in cents and in pesetas.
        totalCentimos = centimos(*l.EuroHaber);
        totalPesetas = qint64(*l.PtaHaber);
    }
    const auto impuesto = [&](const QString& subcta, double cuota) {
        LineaDiario& l = nueva(subcta, f.CodigoContable);
        haber(l, cuota);
        l.BaseEuro = f.BaseImponible;
        l.BaseImpo = baseImpo;
        totalCentimos += centimos(cuota);
        totalPesetas += qint64(*l.PtaHaber);
    };
    // The test is for non-zero, not positive, so the negative quotas of a credit invoice are
    // booked too.
    if (f.CuotaIVA != 0) impuesto(f.SubcuentaIVA, f.CuotaIVA);
    if (f.CuotaRE != 0) impuesto(c.REVentas, f.CuotaRE);
    if (f.ImporteDPP != 0) {
        LineaDiario& l = nueva(c.DPP, {});
        debe(l, f.ImporteDPP);
        l.BaseEuro = f.BaseImponible;
        totalCentimos -= centimos(f.ImporteDPP);
        totalPesetas -= qint64(*l.PtaDebe);
    }
    {  // customer; a credit invoice goes to the credit side with positive amounts
        LineaDiario& l = nueva(f.CodigoContable, {});
        if (f.Liquido >= 0) {
            l.EuroDebe = double(totalCentimos) / 100;
            l.PtaDebe = double(totalPesetas);
            l.EuroHaber = 0;
            l.PtaHaber = 0;
            l.BaseEuro = f.BaseImponible;
            l.BaseImpo = baseImpo;
        } else {
            l.EuroDebe = 0;
            l.PtaDebe = 0;
            // Credits of -100 and -21 leave a total of -12100 cents; crediting the customer with
            // 121 brings the entry back to zero.
            l.EuroHaber = double(-totalCentimos) / 100;
            l.PtaHaber = double(-totalPesetas);
            l.Concepto = "N/FACTURA DE ABONO";
            l.BaseEuro = -f.BaseImponible;
            l.BaseImpo = double(pesetas(-f.BaseImponible));
        }
    }
    if (f.Pagada) {
        const QString cobro = "COBRO N/F " + documento;
        // Clears the tax and base values that nueva copied from the invoice.
        const auto recibo = [&](const QString& subcta) -> LineaDiario& {
            LineaDiario& l = nueva(subcta, {});
            l.IVA = 0;
            l.RecEquiv = 0;
            l.BaseEuro = 0;
            l.BaseImpo = 0;
            l.Concepto = cobro;
            return l;
        };
        debe(recibo(c.Caja), f.Liquido);
        haber(recibo(f.CodigoContable), f.Liquido);
    }
    return lineas;
}

// A negative invoice keeps its sides here and carries negative amounts; just the text changes.
std::vector<LineaDiario> AsientoCompra(const FacturaCompraEnlace& f, int asiento, const CuentasEspeciales& c) {
    const QString documento = DocumentoFactura(f.Serie, f.Numero);
    const QString concepto = (f.Importe < 0 ? "ABONOS/FRA: " : "S/FRA: ") + f.SuRef;
    const QString& proveedor = f.CuentaProveedor;
    std::vector<LineaDiario> lineas;
    const auto nueva = [&](const QString& subcta, const QString& contra) -> LineaDiario& {
        LineaDiario l = comun(asiento, f.Fecha, f.Numero, documento);
        l.Subcta = subcta;
        l.Contra = contra;
        l.Concepto = concepto;
        l.IVA = 0;
        l.RecEquiv = 0;
        l.BaseEuro = 0;
        l.BaseImpo = 0;
        l.CamposCompra = true;
        lineas.push_back(l);
        return lineas.back();
    };
    qint64 debeCentimos = 0, debePesetas = 0;
    // Reads the debit fields, so debe must have filled the line first; until then those optionals
    // are empty.
    const auto suma = [&](const LineaDiario& l) {
        debeCentimos += qint64(std::nearbyint(*l.EuroDebe * 100));
        debePesetas += qint64(*l.PtaDebe);
    };

    debe(nueva(f.GrupoGasto, proveedor), f.BaseImponible);
    suma(lineas.back());
    if (f.CuotaIVA != 0) {
        LineaDiario& l = nueva(f.SubcuentaIVA, proveedor);
        l.IVA = f.IVA;
        l.RecEquiv = f.RE;
        debe(l, f.CuotaIVA);
        l.BaseEuro = f.BaseImponible;
        l.BaseImpo = double(pesetas(f.BaseImponible));
        suma(l);
    }
    if (f.CuotaRE != 0) {
        LineaDiario& l = nueva(c.RECompras, proveedor);
        l.IVA = f.IVA;
        debe(l, f.CuotaRE);
        suma(l);
    }
    {
        LineaDiario& l = nueva(proveedor, f.GrupoGasto);
        l.EuroDebe = 0;
        l.PtaDebe = 0;
        // An expense of 100 and VAT of 21 give a credit of 121 here, whatever Importe says.
        l.EuroHaber = double(debeCentimos) / 100;
        l.PtaHaber = double(debePesetas);
    }
    if (f.Pagada) {
        const auto pago = [&](const QString& subcta) -> LineaDiario& {
            LineaDiario& l = nueva(subcta, {});
            l.Concepto = "PAGO S/F " + f.SuRef;
            l.CamposCompra = false;
            return l;
        };
        // Both payment lines use Importe, so they balance each other independently of the lines
        // above.
        debe(pago(proveedor), f.Importe);
        haber(pago(c.Caja), f.Importe);
    }
    return lineas;
}

}  // namespace accounting_link
