/*
 * Derives a document header's tax rates, discounts, taxable base and payable amount from BRUTO,
 * splits that amount into five instalment slots, and decides which stored instalment rows to
 * write, delete or leave. totales writes into the record as it goes but only returns the
 * instalments. Its caller then stores them with ponVencimientosCabecera or applies the plan from
 * planVencimientos to the rows. Each amount is rounded before the next one is computed from it, so
 * later figures agree with the stored ones. Nothing is kept between calls.
 */
#include "datamodule/rules/document_totals.h"

#include "core/utils/money.h"

#include <QDate>

#include <cmath>

namespace dm::calc {

using utils::Redondea;

bool esCompra(ClaseDocumento c) {
    return c == ClaseDocumento::AlbaranProveedor || c == ClaseDocumento::FacturaProveedor;
}

bool vencimientosEnCabecera(ClaseDocumento c) {
    return c == ClaseDocumento::AlbaranVentas || c == ClaseDocumento::PresupuestoVentas;
}

namespace {

// Rounds to the nearest integer instead of truncating, so a stored 29.9999 still counts as 30.
int entero(const Registro& r, const QString& campo) { return int(std::lround(r.numero(campo))); }

// A rate function left unset counts as 0 %, so the tax amount comes out as 0.
double porcentaje(const std::function<double(const QString&)>& f, const QString& tipo) { return f ? f(tipo) : 0; }

}  // namespace

std::array<int, 5> plazos(const Registro& c) {
    std::array<int, 5> p{};
    for (int n = 0; n < 5; ++n) p[size_t(n)] = entero(c, QString("PLAZO%1").arg(n + 1));
    return p;
}

std::array<int, 3> diasPago(const Registro& c) {
    std::array<int, 3> d{};
    for (int n = 0; n < 3; ++n) d[size_t(n)] = entero(c, QString("DIA_PAGO%1").arg(n + 1));
    return d;
}

utils::Vencimientos totales(Registro& c, ClaseDocumento clase, const EntornoTotales& e) {
    const bool compra = esCompra(clase);
    const double iva = porcentaje(e.porcentajeIVA, c.texto("TIPO_IVA"));
    const double re = porcentaje(e.porcentajeRE, c.texto("TIPO_RE"));
    c.pon("IVA", db::Value(iva));
    c.pon("RE", db::Value(re));
    double irpf = 0;
    if (compra) {
        irpf = porcentaje(e.porcentajeIRPF, c.texto("TIPO_IRPF"));
        c.pon("IRPF", db::Value(irpf));
    }

    const double bruto = c.numero("BRUTO");
    double descuento = c.numero("IMPORTE_DESCUENTO");
    // A sale with line discounts keeps the amount already in IMPORTE_DESCUENTO; a purchase
    // recomputes it from the percentage whatever that setting says.
    if (compra || !e.descuentoALinea) {
        descuento = Redondea(bruto * c.numero("DESCUENTO") / 100);
        c.dinero("IMPORTE_DESCUENTO", descuento);
    }
    // The second percentage applies to what the first discount leaves: 1000 with 10 % and 2 %
    // gives 100, then 18 from 900, and a base of 882.
    const double dpp = Redondea((bruto - descuento) * c.numero("DPP") / 100);
    const double base = Redondea(bruto - descuento - dpp);
    const double cuotaIVA = Redondea(base * iva / 100);
    const double cuotaRE = Redondea(base * re / 100);
    c.dinero("IMPORTE_DPP", dpp);
    c.dinero("BASE_IMPONIBLE", base);
    c.dinero("CUOTA_IVA", cuotaIVA);
    c.dinero("CUOTA_RE", cuotaRE);

    double aPagar = 0;
    if (compra) {
        const double retencion = Redondea(base * irpf / 100);
        const double importe = Redondea(base + cuotaIVA - retencion + cuotaRE);
        // GASTOS joins after the taxes and the withholding, so it is part of TOTAL and of the
        // instalments but not of IMPORTE.
        aPagar = Redondea(importe + c.numero("GASTOS"));
        c.dinero("IMPORTE_IRPF", retencion);
        c.dinero("IMPORTE", importe);
        c.dinero("TOTAL", aPagar);
    } else {
        aPagar = Redondea(base + cuotaIVA + cuotaRE);
        c.dinero("LIQUIDO", aPagar);
    }

    const db::Value fecha = c.valor("FECHA");
    const QDate base0 = fecha.isNull() ? QDate() : fecha.asDate();
    if (base0.isValid()) return utils::CalculaVencimientos(aPagar, base0, plazos(c), diasPago(c));
    // Without a date the amounts still split; there is nothing to date them from.
    utils::Vencimientos v = utils::CalculaVencimientos(aPagar, QDate(2000, 1, 1), plazos(c), diasPago(c));
    v.fechas.fill(QDate());
    return v;
}

void ponVencimientosCabecera(Registro& c, const utils::Vencimientos& v) {
    for (int n = 0; n < 5; ++n) {
        c.dinero(QString("IMPORTE%1").arg(n + 1), v.importes[size_t(n)]);
        const QDate f = v.fechas[size_t(n)];
        // The null value clears a date left by an earlier calculation.
        c.pon(QString("VENCIMIENTO%1").arg(n + 1), f.isValid() ? db::Value(f) : db::Value());
    }
}

std::array<AccionVencimiento, 5> planVencimientos(const utils::Vencimientos& v,
                                                  const std::array<FilaVencimiento, 5>& filas,
                                                  const std::array<int, 5>& plazos, bool conPago) {
    // Value-initialised to Nada, which is the answer for a zero amount with no stored row.
    std::array<AccionVencimiento, 5> plan{};
    for (size_t n = 0; n < 5; ++n) {
        const FilaVencimiento& f = filas[n];
        const bool pagada = conPago && f.existe && f.pagada;
        if (v.importes[n] != 0) {
            // A paid instalment is what was paid: it keeps its amount and date.
            plan[n] = pagada ? AccionVencimiento::Nada : AccionVencimiento::Escribe;
        } else if (f.existe) {
            const bool sinPlazo = n > 0 && plazos[n] == 0;
            // With payment dates, a paid row 3 whose amount is now 0 stays while its term is 30
            // and goes once the term is 0.
            const bool borra = conPago ? (!pagada || sinPlazo) : (n == 0 || sinPlazo);
            plan[n] = borra ? AccionVencimiento::Borra : AccionVencimiento::Nada;
        }
    }
    return plan;
}

}  // namespace dm::calc
