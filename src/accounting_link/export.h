#pragma once
// The export of the sales and purchase invoices of the chosen ranges into
// the accounting program's journal and sub-account files.

#include "accounting_link/journal_entries.h"
#include "accounting_link/link_settings.h"

#include <QStringList>

#include <functional>
#include <set>
#include <vector>

namespace db {
class Connection;
}
namespace files {
class DbfTable;
}

namespace accounting_link {

// The sales and purchase invoices of the ranges of `p`: numbers between
// the first and last number and series between the first and last series,
// both inclusive and independent of each other. The VAT sub-account and,
// for purchases, the supplier's account are filled in.
std::vector<FacturaVentaEnlace> LeeFacturasVenta(db::Connection& c, const TipoParametrosEnlace& p);
std::vector<FacturaCompraEnlace> LeeFacturasCompra(db::Connection& c, const TipoParametrosEnlace& p);

// One line per invoice of the list whose entry would have a line without
// account ("Factura 01-5: falta la cuenta del cliente (Código Contable)").
QStringList FaltanCuentas(const std::vector<FacturaVentaEnlace>& facturas, const CuentasEspeciales& c);
QStringList FaltanCuentas(const std::vector<FacturaCompraEnlace>& facturas, const CuentasEspeciales& c);

class ExportacionContaPlus {
public:
    // (invoices done, invoices of the range), after each invoice.
    using Progreso = std::function<void(int, int)>;

    explicit ExportacionContaPlus(db::Connection& c) : c_(c) {}

    // Empties both files and writes the sales range. Nothing is touched
    // when a file cannot be used ("No se encuentra el fichero XDiario"
    // when the journal is missing); a missing sub-account file is created.
    void ExportaVentas(const TipoParametrosEnlace& p, const Progreso& progreso = {});
    // Appends the purchase range.
    void ExportaCompras(const TipoParametrosEnlace& p, const Progreso& progreso = {});
    // Both exports refuse, before writing anything, a range with an entry
    // line without account, naming each invoice (base::Error). This checks
    // both ranges at once, so neither file is touched.
    void CompruebaCuentas(const TipoParametrosEnlace& p);

    // The last entry number given; the numbering runs on for the whole run
    // of the program, sales and purchases alike.
    int asiento() const { return asiento_; }

private:
    struct Ficheros;
    Ficheros abre(const TipoParametrosEnlace& p, bool ventas);
    void subcuenta(Ficheros& f, const QString& tabla, const QString& nombre);

    db::Connection& c_;
    int asiento_ = 0;
};

}  // namespace accounting_link
