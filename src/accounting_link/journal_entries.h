#pragma once
// The journal entries of one invoice, as the accounting program imports
// them: plain functions over small records, without files or database.

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace accounting_link {

// Pesetas per euro, the fixed conversion rate.
inline constexpr double kPesetasPorEuro = 166.386;

// The whole number nearest to x + 0.0000001, an exact half going to the
// even neighbour (so amounts of exactly half a peseta go up).
qint64 RedondeoEntero(double x);

// The accounts the user sets in the link's window.
struct CuentasEspeciales {
    QString DPP;
    QString Caja;
    QString REVentas;
    QString RECompras;
};

// What the export reads of a sales invoice (CABECERAS_FACTURAS).
struct FacturaVentaEnlace {
    QString Serie;
    int Factura = 0;
    QDate Fecha;
    QString CodigoContable;  // customer account
    QString GrupoDeVentas;   // sales account
    double ImporteDPP = 0;
    double BaseImponible = 0;
    double IVA = 0;
    double CuotaIVA = 0;
    double RE = 0;
    double CuotaRE = 0;
    double Liquido = 0;
    QString Nombre;
    bool Pagada = false;
    QString SubcuentaIVA;  // of SUBCUENTAS_IVA for its VAT and surcharge; empty when none
};

// What the export reads of a purchase invoice (FACTURAS_PROVEEDORES).
struct FacturaCompraEnlace {
    QString Serie;
    int Numero = 0;
    QDate Fecha;
    QString GrupoGasto;  // expense account
    QString SuRef;       // the supplier's own reference
    double BaseImponible = 0;
    double IVA = 0;
    double CuotaIVA = 0;
    double RE = 0;
    double CuotaRE = 0;
    double Importe = 0;  // total
    QString Nombre;
    bool Pagada = false;
    QString SubcuentaIVA;
    QString CuentaProveedor;  // the supplier card's account; empty when the supplier is missing
};

// One journal line. Amounts left empty are not written, so they keep the
// table's blank.
struct LineaDiario {
    int Asien = 0;
    QDate Fecha;
    QString Subcta;
    QString Contra;
    std::optional<double> PtaDebe, PtaHaber, EuroDebe, EuroHaber;
    QString Concepto;
    int Factura = 0;
    QString Documento;
    std::optional<double> IVA, RecEquiv, BaseImpo, BaseEuro;
    // Lines of a purchase that also write the accounting program's other
    // columns, empty texts and zero numbers.
    bool CamposCompra = false;
};

QString DocumentoFactura(const QString& serie, int numero);  // "01-25"

// Sales line, VAT, surcharge, prompt-payment discount, customer and, when
// paid, the receipt; every line of the entry number `asiento`.
std::vector<LineaDiario> AsientoVenta(const FacturaVentaEnlace& f, int asiento, const CuentasEspeciales& c);

// Expense, VAT, surcharge, supplier and, when paid, the payment. Withholding
// and expenses of the invoice are not booked, as the accounting program's
// import expects, so the payment of such an invoice differs from the
// supplier line.
std::vector<LineaDiario> AsientoCompra(const FacturaCompraEnlace& f, int asiento, const CuentasEspeciales& c);

}  // namespace accounting_link
