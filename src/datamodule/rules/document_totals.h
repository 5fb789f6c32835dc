#pragma once
// The totals of a money document's header (discounts, taxable base, taxes,
// net amount, instalments) derived from its gross amount BRUTO, as plain
// functions over a record of named columns: the five document kinds share
// one algorithm and differ in the withholding tax, the discount rule and
// where the instalments are kept.

#include "datamodule/rules/line_calcs.h"

#include "core/utils/due_dates.h"

#include <array>
#include <functional>

namespace dm::calc {

enum class ClaseDocumento {
    FacturaVentas,      // instalments in FACTURAS_CLIENTES_VENCIMIENTOS
    AlbaranVentas,      // instalments in the header
    PresupuestoVentas,  // instalments in the header
    AlbaranProveedor,   // withholding; instalments in ALB_PROV_VENTOS
    FacturaProveedor,   // withholding; instalments in FACTURAS_PROVEEDORES_VTOS
};

// What the totals read besides the header.
struct EntornoTotales {
    bool descuentoALinea = false;  // sales documents keep their discount amount (the lines carry it)
    std::function<double(const QString& tipo)> porcentajeIVA;
    std::function<double(const QString& tipo)> porcentajeRE;
    std::function<double(const QString& tipo)> porcentajeIRPF;
};

bool esCompra(ClaseDocumento c);
bool vencimientosEnCabecera(ClaseDocumento c);

// Writes the header's percentages and derived amounts and answers the
// instalments of the amount to be paid (LIQUIDO, or TOTAL of a purchase).
// A header without a date gets the amounts of its instalments and no dates.
utils::Vencimientos totales(Registro& cabecera, ClaseDocumento clase, const EntornoTotales& e);

// IMPORTE1..5 and VENCIMIENTO1..5 of a header that keeps its instalments:
// every amount (0 included), a date only where there is one.
void ponVencimientosCabecera(Registro& cabecera, const utils::Vencimientos& v);

// A stored instalment row of the document, by instalment number.
struct FilaVencimiento {
    bool existe = false;
    bool pagada = false;  // its FECHA_PAGO is set
};

enum class AccionVencimiento { Nada, Escribe, Borra };

// What happens to each instalment row (1..5): a non-zero amount is written
// (inserted or updated) unless the row is paid, which keeps its amount and
// date; a zero amount deletes an unpaid row, and a paid one of instalment 2
// to 5 only when its term is now 0. Without payment dates (`conPago` false)
// a zero amount deletes row 1 always and rows 2 to 5 when their term is 0.
std::array<AccionVencimiento, 5> planVencimientos(const utils::Vencimientos& v,
                                                  const std::array<FilaVencimiento, 5>& filas,
                                                  const std::array<int, 5>& plazos, bool conPago);

// PLAZO1..5 and DIA_PAGO1..3 of the header.
std::array<int, 5> plazos(const Registro& cabecera);
std::array<int, 3> diasPago(const Registro& cabecera);

}  // namespace dm::calc
