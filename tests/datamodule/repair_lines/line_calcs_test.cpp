// The line amounts and the three sides of a repair order, case by case.

#include "datamodule/rules/line_calcs.h"

#include "core/utils/regional.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dm::calc;

namespace {

using Columnas = QHash<QString, db::Value>;

// Amounts are rounded by the global regional format, so it is set to two currency decimals before
// each test. With another setting, expected values such as 12.97 would not hold.
class LineCalcs : public ::testing::Test {
protected:
    void SetUp() override {
        utils::FormatoRegional f;
        f.decimalesMoneda = 2;
        utils::setFormatoRegional(f);
    }
};

// The gross is rounded first and the discounted amount after it: 3 x 0.333 = 0.999 becomes 1.00,
// and 3.33 less 10 % = 2.997 becomes 3.00. Zero units or a zero price give no result at all, which
// is different from an amount of 0. Negative units keep their sign through the discount: -2 x
// 10.00 = -20.00, less 50 % is -10.00.
TEST_F(LineCalcs, LineAmounts) {
    struct Caso {
        const char* nombre;
        const char* articulo;
        double unidades, precio, descuento;
        std::optional<ImporteLinea> esperado;
    };
    const Caso casos[] = {
        {"3 x 10.00 with 15 %", "A1", 3, 10, 15, ImporteLinea{30, 25.5}},
        {"the amount rounded to the currency", "A1", 1, 3.33, 10, ImporteLinea{3.33, 3.0}},
        {"gross rounded to the currency", "A1", 3, 0.333, 0, ImporteLinea{1.0, 1.0}},
        {"no units", "A1", 0, 10, 0, std::nullopt},
        {"no price", "A1", 2, 0, 0, std::nullopt},
        {"typed text without an article is charged too", "  ", 2, 10, 0, ImporteLinea{20, 20}},
        {"negative units (a return)", "A1", -2, 10, 50, ImporteLinea{-20, -10}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto r = importeLinea(c.articulo, c.unidades, c.precio, c.descuento);
        // This must be an ASSERT: the lines below read both optionals, so a mismatch has to end
        // the test here. When both are empty there is nothing left to compare.
        ASSERT_EQ(r.has_value(), c.esperado.has_value());
        if (!r) continue;
        EXPECT_DOUBLE_EQ(r->bruto, c.esperado->bruto);
        EXPECT_NEAR(r->importe, c.esperado->importe, 1e-9);
    }
}

// Code "1" charges the customer and "2" the warranty company. Other text charges neither side;
// codes are not trimmed or matched by their first character, as " 1" and "12" show.
TEST_F(LineCalcs, PayerFactorsAreExact) {
    EXPECT_EQ(factorCliente("1"), 1);
    EXPECT_EQ(factorGarantia("1"), 0);
    EXPECT_EQ(factorCliente("2"), 0);
    EXPECT_EQ(factorGarantia("2"), 1);
    for (const char* otro : {"", " 1", "3", "12"}) {
        EXPECT_EQ(factorCliente(otro), 0) << otro;
        EXPECT_EQ(factorGarantia(otro), 0) << otro;
    }
}

// An order of a workshop: labour by time at 30.00 per hour, customer pays
// everything, VAT 21 % and surcharge 5.2 % by type code.
Columnas ordenBase() {
    // Cases state only what differs from these columns. Both the repair (F_) and the quote (P_)
    // start with 1 h 30 min, so 45.00 of labour is the starting point of most expected totals.
    // Kind "1" charges time; the 12.00 in C_PRECIO_GESTION counts only when a case changes the
    // kind to "3". TIPO_RE "N" means no surcharge until a case sets "R".
    return {
        {"C_TIPO_PRECIO", QString("1")},
        {"C_PRECIO_MANO_OBRA", db::Value::money(30)},
        {"C_PRECIO_GESTION", db::Value::money(12)},
        {"C_TIPO_RECAMBIOS", QString("1")},
        {"C_TIPO_TRABAJOS", QString("1")},
        {"C_TIPO_DESPLAZAMIENTOS", QString("1")},
        {"C_TIPO_PORTES_ENTRADA", QString("1")},
        {"C_TIPO_PORTES_SALIDA", QString("1")},
        {"TIPO_IVA", QString("G")},
        {"TIPO_RE", QString("N")},
        {"TIPO_IVA_GARANTIA", QString("G")},
        {"TIPO_RE_GARANTIA", QString("N")},
        {"F_HORAS", qint64(1)},
        {"F_MINUTOS", qint64(30)},
        {"P_HORAS", qint64(1)},
        {"P_MINUTOS", qint64(30)},
    };
}

// Stands in for the tax tables: "G" is 21 %, "M" is 10.5 %, "R" is a 5.2 % surcharge, and an
// unknown code gives 0. The two switches for line discounts and the Philips agent are set per case
// by ejecuta.
Entorno entorno() {
    Entorno e;
    e.porcentajeIVA = [](const QString& t) { return t == "G" ? 21.0 : t == "M" ? 10.5 : 0.0; };
    e.porcentajeRE = [](const QString& t) { return t == "R" ? 5.2 : 0.0; };
    return e;
}

enum class Lado { Presupuesto, Reparacion };

// Cases are filled by position, so the order of the fields matters. The two switches come last
// with defaults, and a case that needs only philips must still write false for descuentoALinea
// before it.
struct CasoOrden {
    const char* nombre;
    Lado lado;
    Columnas cambios;  // over ordenBase()
    Columnas esperado;
    bool descuentoALinea = false;
    bool philips = false;
};

// Runs each case on a fresh record and compares only the columns listed in esperado, so a column
// that a case leaves out is not checked.
void ejecuta(const std::vector<CasoOrden>& casos) {
    for (const CasoOrden& c : casos) {
        SCOPED_TRACE(c.nombre);
        Columnas cols = ordenBase();
        // insert() replaces the value of a key already there, which is how a case overrides the
        // base order.
        for (auto it = c.cambios.begin(); it != c.cambios.end(); ++it) cols.insert(it.key(), it.value());
        // The calculation writes its results into this same record, and the loop at the end reads
        // them back from it.
        RegistroMemoria o(cols);
        Entorno e = entorno();
        e.descuentoALinea = c.descuentoALinea;
        e.esSATPhilips = c.philips;
        if (c.lado == Lado::Presupuesto) presupuesto(o, e);
        else reparacion(o, e);
        for (auto it = c.esperado.begin(); it != c.esperado.end(); ++it)
            EXPECT_NEAR(o.numero(it.key()), it.value().asDouble(), 1e-9) << it.key().toStdString();
    }
}

// Labour is first worked out as a total (T_ for the repair, TP_ for the quote) and then given to
// whoever pays. For the repair that is F_ for the customer or G_ for the warranty company.
TEST_F(LineCalcs, LabourKindsAndPayerSplit) {
    // An unknown labour kind does not clear the total: the stored 17.00 stays and is still
    // charged. In the split case the customer pays 45.00 labour + 6.00 inbound carriage = 51.00,
    // and the warranty company 20.00 parts + 8.00 outbound = 28.00. Additional labour is added to
    // the warranty labour, 45.00 + 9.00 = 54.00, only when the Philips switch is on.
    const std::vector<CasoOrden> casos = {
        {"by time: 1 h 30 min at 30.00",
         Lado::Reparacion,
         {},
         {{"T_MANO_OBRA", 45.0}, {"F_MANO_OBRA", 45.0}, {"G_MANO_OBRA", 0.0}}},
        {"handling fee whatever the time",
         Lado::Reparacion,
         {{"C_TIPO_PRECIO", QString("3")}, {"F_HORAS", qint64(7)}},
         {{"T_MANO_OBRA", 12.0}, {"F_MANO_OBRA", 12.0}}},
        {"fixed labour price", Lado::Reparacion, {{"C_TIPO_PRECIO", QString("2")}}, {{"T_MANO_OBRA", 30.0}}},
        {"another kind keeps the base",
         Lado::Reparacion,
         {{"C_TIPO_PRECIO", QString("")}, {"T_MANO_OBRA", db::Value::money(17)}},
         {{"T_MANO_OBRA", 17.0}, {"F_MANO_OBRA", 17.0}}},
        {"labour to the warranty company",
         Lado::Reparacion,
         {{"C_TIPO_TRABAJOS", QString("2")}},
         {{"F_MANO_OBRA", 0.0}, {"G_MANO_OBRA", 45.0}, {"G_BRUTO", 45.0}, {"F_BRUTO", 0.0}}},
        {"empty payer charges nobody",
         Lado::Reparacion,
         {{"C_TIPO_TRABAJOS", QString("")}, {"C_TIPO_RECAMBIOS", QString("")}, {"T_MATERIALES", db::Value::money(20)}},
         {{"F_MANO_OBRA", 0.0}, {"G_MANO_OBRA", 0.0}, {"F_MATERIALES", 0.0}, {"G_MATERIALES", 0.0}}},
        {"parts to the warranty company, carriage split",
         Lado::Reparacion,
         {{"C_TIPO_RECAMBIOS", QString("2")},
          {"T_MATERIALES", db::Value::money(20)},
          {"C_TIPO_PORTES_SALIDA", QString("2")},
          {"T_PORTES_ENTRADA", db::Value::money(6)},
          {"T_PORTES_SALIDA", db::Value::money(8)}},
         {{"F_MATERIALES", 0.0},
          {"G_MATERIALES", 20.0},
          {"F_PORTES_ENTRADA", 6.0},
          {"G_PORTES_SALIDA", 8.0},
          {"F_PORTES_SALIDA", 0.0},
          {"G_BRUTO", 28.0},
          {"F_BRUTO", 51.0}}},
        {"Philips agent adds the additional labour",
         Lado::Reparacion,
         {{"C_TIPO_TRABAJOS", QString("2")}, {"ADDITIONAL_LABOUR", db::Value::money(9)}},
         {{"G_MANO_OBRA", 54.0}},
         false,
         true},
        {"additional labour only for a Philips agent",
         Lado::Reparacion,
         {{"C_TIPO_TRABAJOS", QString("2")}, {"ADDITIONAL_LABOUR", db::Value::money(9)}},
         {{"G_MANO_OBRA", 45.0}}},
        {"the quote's labour from its own time",
         Lado::Presupuesto,
         {{"P_HORAS", qint64(2)}, {"P_MINUTOS", qint64(0)}},
         {{"TP_MANO_OBRA", 60.0}, {"P_MANO_OBRA", 60.0}}},
    };
    ejecuta(casos);
}

// The fixed price is charged once and the kilometres for both ways of each trip: 15.00 + 2 trips x
// 2 ways x (30 - 10) km x 0.30 = 39.00. The free kilometres are not cut off at zero, so 5 km gives
// 15.00 + 4 x (5 - 10) x 0.30 = 9.00.
TEST_F(LineCalcs, TravelWithFreeKilometres) {
    const Columnas casa = {{"A_DOMICILIO", QString("S")},
                           {"NUM_VIAJES", qint64(2)},
                           {"DISTANCIA", 30.0},
                           {"C_KMGRATIS", qint64(10)},
                           {"C_PRECIOKM", db::Value::money(0.30)},
                           {"C_PRECIO_DESPLAZAMIENTOS", db::Value::money(15)}};
    // Works on a copy of casa, so changes made for one case do not reach the others.
    auto con = [&](Columnas extra) {
        Columnas c = casa;
        for (auto it = extra.begin(); it != extra.end(); ++it) c.insert(it.key(), it.value());
        return c;
    };
    const std::vector<CasoOrden> casos = {
        {"30 km, 10 free", Lado::Reparacion, casa, {{"F_DESPLAZAMIENTOS", 39.0}, {"G_DESPLAZAMIENTOS", 0.0}}},
        {"below the free km lowers the fixed price",
         Lado::Reparacion,
         con({{"DISTANCIA", 5.0}}),
         {{"F_DESPLAZAMIENTOS", 9.0}}},
        {"not at home", Lado::Reparacion, con({{"A_DOMICILIO", QString("N")}}), {{"F_DESPLAZAMIENTOS", 0.0}}},
        {"to the warranty company",
         Lado::Reparacion,
         con({{"C_TIPO_DESPLAZAMIENTOS", QString("2")}}),
         {{"F_DESPLAZAMIENTOS", 0.0}, {"G_DESPLAZAMIENTOS", 39.0}}},
        {"in the quote", Lado::Presupuesto, casa, {{"P_DESPLAZAMIENTOS", 39.0}}},
    };
    ejecuta(casos);
    // Called directly on a record without a payer code: the function gives the whole travel
    // amount, and splitting it between the sides comes later.
    EXPECT_DOUBLE_EQ(desplazamiento(RegistroMemoria(casa)), 39.0);
}

// Discounts are taken one after another: the 2 % for prompt payment applies to the 63.00 left
// after the 10 %, not to the 70.00. VAT and surcharge are then rounded separately before being
// added.
TEST_F(LineCalcs, TotalsRejectedQuoteAndWarrantyVat) {
    // A rejected quote replaces labour with its fee, 18.00 x 1.21 = 21.78, although the order
    // still has its time. If it was not rejected, a fee left in the column is reset to 0. With
    // discounts per line, the percentages of the header are ignored and the stored amounts are
    // subtracted: 45.00 - 5.00 = 40.00 for the warranty company, 45.00 - 1.00 = 44.00 in the
    // quote.
    const std::vector<CasoOrden> casos = {
        // 45 labour + 20 parts + 5 other = 70; 10 % off = 7; 2 % prompt = 1.26; base 61.74; VAT 12.97; RE 3.21
        {"customer side in full",
         Lado::Reparacion,
         {{"T_MATERIALES", db::Value::money(20)},
          {"F_OTROS_GASTOS", db::Value::money(5)},
          {"DESCUENTO", 10.0},
          {"DPP", 2.0},
          {"TIPO_RE", QString("R")}},
         {{"F_BRUTO", 70.0},
          {"F_DESCUENTO", 7.0},
          {"F_DPP", 1.26},
          {"F_BASE_IMPONIBLE", 61.74},
          {"IVA", 21.0},
          {"RE", 5.2},
          {"F_CUOTA_IVA", 12.97},
          {"F_CUOTA_RE", 3.21},
          {"F_LIQUIDO", 77.92}}},
        {"rejected quote: the fee instead of the labour",
         Lado::Reparacion,
         {{"RECHAZADO", QString("S")}, {"C_PRECIO_PRESUPUESTO", db::Value::money(18)}},
         {{"F_FIJO_PRESUPUESTO", 18.0}, {"F_MANO_OBRA", 0.0}, {"F_BRUTO", 18.0}, {"F_LIQUIDO", 21.78}}},
        {"a quote not rejected has no fee",
         Lado::Reparacion,
         {{"C_PRECIO_PRESUPUESTO", db::Value::money(18)}, {"F_FIJO_PRESUPUESTO", db::Value::money(18)}},
         {{"F_FIJO_PRESUPUESTO", 0.0}, {"F_BRUTO", 45.0}}},
        {"discount per line keeps the header discounts",
         Lado::Reparacion,
         {{"DESCUENTO", 10.0},
          {"F_DESCUENTO", db::Value::money(2)},
          {"C_TIPO_TRABAJOS", QString("2")},
          {"DESCUENTO_GARANTIA", 50.0},
          {"G_DESCUENTO", db::Value::money(5)}},
         {{"F_DESCUENTO", 2.0}, {"G_DESCUENTO", 5.0}, {"G_BASE_IMPONIBLE", 40.0}},
         true},
        {"quote discount per line kept",
         Lado::Presupuesto,
         {{"DESCUENTO", 10.0}, {"P_DESCUENTO", db::Value::money(1)}},
         {{"P_DESCUENTO", 1.0}, {"P_BASE_IMPONIBLE", 44.0}},
         true},
        // 45 at 10.5 % is 4.725, rounded 4.73: the warranty side uses the whole percentage.
        {"warranty VAT of 10.5 %",
         Lado::Reparacion,
         {{"C_TIPO_TRABAJOS", QString("2")}, {"TIPO_IVA_GARANTIA", QString("M")}},
         {{"IVA_GARANTIA", 10.5}, {"G_CUOTA_IVA", 4.73}, {"G_LIQUIDO", 49.73}}},
        {"quote side in full",
         Lado::Presupuesto,
         {{"TP_MATERIALES", db::Value::money(20)},
          {"P_OTROS_GASTOS", db::Value::money(5)},
          {"DESCUENTO", 10.0},
          {"DPP", 2.0}},
         {{"P_MATERIALES", 20.0},
          {"P_BRUTO", 70.0},
          {"P_DESCUENTO", 7.0},
          {"P_DPP", 1.26},
          {"P_BASE_IMPONIBLE", 61.74},
          {"P_CUOTA_IVA", 12.97},
          {"P_LIQUIDO", 74.71}}},
        {"quote parts for the warranty company are not quoted",
         Lado::Presupuesto,
         {{"TP_MATERIALES", db::Value::money(20)}, {"C_TIPO_RECAMBIOS", QString("2")}},
         {{"P_MATERIALES", 0.0}, {"P_BRUTO", 45.0}}},
    };
    ejecuta(casos);
}

}  // namespace
