/*
 * Computes the amounts of a document line and of a repair order, over records of named columns.
 * presupuesto fills the P_ columns of a quote, and reparacion the F_ columns of the customer and
 * the G_ columns of the warranty. Both look up the tax rates, work out labour, let each payer code
 * admit or cancel its cost, add up a gross amount and hand it to totales. Results pass through the
 * record itself, so a later step reads what an earlier one wrote and the order of the statements
 * matters.
 */
#include "datamodule/rules/line_calcs.h"

#include "core/utils/money.h"
#include "platform/db/dataset.h"

namespace dm::calc {

using utils::Redondea;

db::Value RegistroDataset::valor(const QString& campo) const { return ds_.fieldByName(campo).value(); }

// Only sets the field: putting the dataset into edit state and posting it stay with the caller.
void RegistroDataset::pon(const QString& campo, const db::Value& v) { ds_.fieldByName(campo).setValue(v); }

db::Value RegistroDataset::valor(const char* campo) const { return ds_.fieldByName(campo).value(); }

void RegistroDataset::pon(const char* campo, const db::Value& v) { ds_.fieldByName(campo).setValue(v); }

// An empty result means there is nothing to compute, which is different from an amount of 0; the
// caller decides what the line then holds.
std::optional<ImporteLinea> importeLinea(const QString&, double unidades, double precio, double descuento) {
    // A line without an article (typed text with units and a price) is
    // charged like any other: left at 0 it would make a document of 0,00.
    if (unidades == 0 || precio == 0) return std::nullopt;
    ImporteLinea l;
    // The discount is taken from the rounded gross: 4 units at 12.50 give 50, and 10 % off leaves
    // 45. Negative units carry their sign through to both amounts.
    l.bruto = Redondea(unidades * precio);
    l.importe = Redondea(l.bruto * (100 - descuento) / 100);
    return l;
}

// A payer code is "1" for the customer or "2" for the warranty. With any other value both factors
// are 0, so the cost is charged to neither side.
int factorCliente(const QString& pagador) { return pagador == QLatin1String("1") ? 1 : 0; }
int factorGarantia(const QString& pagador) { return pagador == QLatin1String("2") ? 1 : 0; }

// Type "1" charges time, so 1 hour 30 minutes at 40 gives 60. Type "2" takes the same price column
// as a fixed amount, and "3" takes the management price. Any other type gives no result rather
// than 0.
std::optional<double> baseManoObra(const QString& tipoPrecio, double horas, double minutos, double precioManoObra,
                                   double precioGestion) {
    if (tipoPrecio == QLatin1String("1")) return Redondea((horas + minutos / 60) * precioManoObra);
    if (tipoPrecio == QLatin1String("2")) return precioManoObra;
    if (tipoPrecio == QLatin1String("3")) return precioGestion;
    return std::nullopt;
}

double desplazamiento(const Registro& o) {
    if (o.texto("A_DOMICILIO") != QLatin1String("S")) return 0;
    // The kilometre part counts each trip twice and only the distance beyond the free kilometres.
    // With 2 trips at 0.50, 30 km of distance and 10 free, it is 2 * 2 * 0.50 * 20 = 40; a fixed
    // charge of 15 then makes 55.
    return Redondea(2 * o.numero("NUM_VIAJES") * o.numero("C_PRECIOKM") *
                        (o.numero("DISTANCIA") - o.numero("C_KMGRATIS")) +
                    o.numero("C_PRECIO_DESPLAZAMIENTOS"));
}

namespace {

int fc(const Registro& o, const char* campo) { return factorCliente(o.texto(QLatin1String(campo))); }
int fg(const Registro& o, const char* campo) { return factorGarantia(o.texto(QLatin1String(campo))); }

// With an unknown price type nothing is written, so the labour column keeps its previous value and
// the callers go on to use it.
void manoObra(Registro& o, const char* base, const char* horas, const char* minutos) {
    if (auto b = baseManoObra(o.texto("C_TIPO_PRECIO"), o.numero(horas), o.numero(minutos),
                              o.numero("C_PRECIO_MANO_OBRA"), o.numero("C_PRECIO_GESTION")))
        o.dinero(base, *b);
}

// From a side's gross amount to its net amount, with its discount and
// prompt-payment percentages and its tax percentages.
void totales(Registro& o, const QString& p, double bruto, double descuento, double dpp, double iva, double re,
             const Entorno& e) {
    o.dinero(p + "BRUTO", bruto);
    // The prefixed DESCUENTO column holds an amount, while the percentage arrives as a parameter.
    // With line discounts the stored amount is left alone, and the read below picks up whichever
    // applies.
    if (!e.descuentoALinea) o.dinero(p + "DESCUENTO", Redondea(bruto * descuento / 100));
    const double importeDescuento = o.numero(p + "DESCUENTO");
    // Taken from what the first discount leaves: 200 with 10 % and 5 % gives 20, then 9 from 180,
    // and a base of 171.
    const double importeDpp = Redondea((bruto - importeDescuento) * dpp / 100);
    o.dinero(p + "DPP", importeDpp);
    const double base = Redondea(bruto - importeDescuento - importeDpp);
    o.dinero(p + "BASE_IMPONIBLE", base);
    const double cuotaIva = Redondea(base * iva / 100);
    const double cuotaRe = Redondea(base * re / 100);
    o.dinero(p + "CUOTA_IVA", cuotaIva);
    o.dinero(p + "CUOTA_RE", cuotaRe);
    o.dinero(p + "LIQUIDO", Redondea(base + cuotaIva + cuotaRe));
}

double porcentaje(const std::function<double(const QString&)>& f, const QString& tipo) { return f ? f(tipo) : 0; }

}  // namespace

void presupuesto(Registro& o, const Entorno& e) {
    const double iva = porcentaje(e.porcentajeIVA, o.texto("TIPO_IVA"));
    const double re = porcentaje(e.porcentajeRE, o.texto("TIPO_RE"));
    o.pon("IVA", db::Value(iva));
    o.pon("RE", db::Value(re));
    o.dinero("P_MATERIALES", Redondea(fc(o, "C_TIPO_RECAMBIOS") * o.numero("TP_MATERIALES")));
    // The full labour is stored in TP_MANO_OBRA first, because the next line reads it back to
    // charge the customer's share.
    manoObra(o, "TP_MANO_OBRA", "P_HORAS", "P_MINUTOS");
    o.dinero("P_MANO_OBRA", fc(o, "C_TIPO_TRABAJOS") * o.numero("TP_MANO_OBRA"));
    o.dinero("P_DESPLAZAMIENTOS", fc(o, "C_TIPO_DESPLAZAMIENTOS") * desplazamiento(o));
    o.dinero("P_PORTES_ENTRADA", fc(o, "C_TIPO_PORTES_ENTRADA") * o.numero("T_PORTES_ENTRADA"));
    o.dinero("P_PORTES_SALIDA", fc(o, "C_TIPO_PORTES_SALIDA") * o.numero("T_PORTES_SALIDA"));
    // P_OTROS_GASTOS is only read here: it enters the gross amount as stored, with no payer code
    // to cancel it.
    const double bruto =
        Redondea(o.numero("P_MANO_OBRA") + o.numero("P_PORTES_ENTRADA") + o.numero("P_PORTES_SALIDA") +
                 o.numero("P_OTROS_GASTOS") + o.numero("P_DESPLAZAMIENTOS") + o.numero("P_MATERIALES"));
    totales(o, "P_", bruto, o.numero("DESCUENTO"), o.numero("DPP"), iva, re, e);
}

void reparacion(Registro& o, const Entorno& e) {
    const double iva = porcentaje(e.porcentajeIVA, o.texto("TIPO_IVA"));
    const double re = porcentaje(e.porcentajeRE, o.texto("TIPO_RE"));
    // The warranty has its own tax types, so the two sides of one repair can carry different
    // rates.
    const double ivaG = porcentaje(e.porcentajeIVA, o.texto("TIPO_IVA_GARANTIA"));
    const double reG = porcentaje(e.porcentajeRE, o.texto("TIPO_RE_GARANTIA"));
    o.pon("IVA", db::Value(iva));
    o.pon("RE", db::Value(re));
    o.pon("IVA_GARANTIA", db::Value(ivaG));
    o.pon("RE_GARANTIA", db::Value(reG));
    // Has to run before T_MANO_OBRA is read below, or both sides would be charged the labour of
    // the previous calculation.
    manoObra(o, "T_MANO_OBRA", "F_HORAS", "F_MINUTOS");
    const double materiales = o.numero("T_MATERIALES");
    const double labor = o.numero("T_MANO_OBRA");
    const double viaje = desplazamiento(o);
    const double entrada = o.numero("T_PORTES_ENTRADA");
    const double salida = o.numero("T_PORTES_SALIDA");

    // The customer's side; a rejected quote charges its fee instead of the labour.
    o.dinero("F_MATERIALES", fc(o, "C_TIPO_RECAMBIOS") * materiales);
    o.dinero("F_MANO_OBRA", fc(o, "C_TIPO_TRABAJOS") * labor);
    o.dinero("F_DESPLAZAMIENTOS", fc(o, "C_TIPO_DESPLAZAMIENTOS") * viaje);
    o.dinero("F_PORTES_ENTRADA", fc(o, "C_TIPO_PORTES_ENTRADA") * entrada);
    o.dinero("F_PORTES_SALIDA", fc(o, "C_TIPO_PORTES_SALIDA") * salida);
    if (o.texto("RECHAZADO") == QLatin1String("S")) {
        o.dinero("F_FIJO_PRESUPUESTO", o.numero("C_PRECIO_PRESUPUESTO"));
        // Overrides the labour written above, so it must stay after that line and before the sum,
        // which reads the column back. The warranty side still uses the full labour.
        o.dinero("F_MANO_OBRA", 0);
    } else {
        // Clears the fee left in the record if the quote was rejected before and no longer is.
        o.dinero("F_FIJO_PRESUPUESTO", 0);
    }
    const double brutoF =
        Redondea(o.numero("F_MANO_OBRA") + o.numero("F_PORTES_ENTRADA") + o.numero("F_PORTES_SALIDA") +
                 o.numero("F_OTROS_GASTOS") + o.numero("F_DESPLAZAMIENTOS") + o.numero("F_FIJO_PRESUPUESTO") +
                 o.numero("F_MATERIALES"));
    totales(o, "F_", brutoF, o.numero("DESCUENTO"), o.numero("DPP"), iva, re, e);

    // The warranty company's side: no other costs and no quote fee.
    double manoG = Redondea(fg(o, "C_TIPO_TRABAJOS") * labor);
    // This extra labour is added whatever the payer code of the work, so it counts even when the
    // factor made the labour 0.
    if (e.esSATPhilips) manoG += o.numero("ADDITIONAL_LABOUR");
    o.dinero("G_MANO_OBRA", manoG);
    o.dinero("G_MATERIALES", Redondea(fg(o, "C_TIPO_RECAMBIOS") * materiales));
    o.dinero("G_DESPLAZAMIENTOS", fg(o, "C_TIPO_DESPLAZAMIENTOS") * viaje);
    o.dinero("G_PORTES_ENTRADA", Redondea(fg(o, "C_TIPO_PORTES_ENTRADA") * entrada));
    o.dinero("G_PORTES_SALIDA", Redondea(fg(o, "C_TIPO_PORTES_SALIDA") * salida));
    // Summed from the stored columns, so each amount of this side must be written before this
    // point.
    const double brutoG =
        Redondea(o.numero("G_MANO_OBRA") + o.numero("G_PORTES_ENTRADA") + o.numero("G_PORTES_SALIDA") +
                 o.numero("G_DESPLAZAMIENTOS") + o.numero("G_MATERIALES"));
    // The warranty VAT with its whole percentage, as the customer's side.
    totales(o, "G_", brutoG, o.numero("DESCUENTO_GARANTIA"), o.numero("DPP_GARANTIA"), ivaG, reG, e);
}

}  // namespace dm::calc
