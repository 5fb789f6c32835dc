#pragma once
// The annual summary of third parties above 3005.06: for one calendar
// year, the customers (or suppliers) whose invoices of a series range and
// of the credit-note series total more than 3005.06, with their amounts per
// quarter, written into the scratch table RES3000 that a template of the
// invoice listing prints. The same summary serves the sales invoice
// listing and the purchase invoice listing; only the source differs.

#include <QString>

namespace db {
class Connection;
}

namespace seleccion {

// Where a side of the summary reads its invoices.
struct OrigenResumen3000 {
    QString tabla;  // "CABECERAS_FACTURAS"
    QString serie;  // its series column
    QString total;  // its invoice total, compared with the threshold and summed into LIQUIDO
    // Invoices without tax number count too, each company name on its own
    // (suppliers); otherwise they never count (customers).
    bool sinNif = false;
};

// Sales invoices: CABECERAS_FACTURAS by SERIE_FACTURA, total LIQUIDO.
const OrigenResumen3000& OrigenClientes3000();
// Supplier invoices: FACTURAS_PROVEEDORES by SERIE, total TOTAL.
const OrigenResumen3000& OrigenProveedores3000();

enum class ResultadoResumen3000 {
    Calculado,      // RES3000 holds the summary
    FaltaSerie,     // a series edit was empty: nothing touched
    AnyoNoValido,   // the year is no year: nothing touched
    SinDatos,       // nobody above the threshold: RES3000 left empty
    ClaveRepetida,  // two rows of one company name and quarter: RES3000 left empty
};

// Runs the summary and tells the user how it went (information boxes);
// the caller then clears the selection's series range when Calculado, so
// that the next listing run is not filtered by series. The table is
// emptied and refilled in one transaction: another workstation sees the
// previous summary or this one, never half of it. Database errors pass as
// db::Error, nothing changed.
ResultadoResumen3000 CalculaResumen3000(db::Connection& conexion, int anyo, const QString& primeraSerie,
                                        const QString& ultimaSerie, const QString& serieAbonos,
                                        const OrigenResumen3000& origen);

}  // namespace seleccion
