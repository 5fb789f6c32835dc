/*
 * Reads ranges of sales and purchase invoices from the database and writes them as journal
 * entries, with the sub-accounts they need, to the accounting program's dBase files. Each export
 * opens the files, reads its invoices, refuses the whole run if an entry would lack an account,
 * and only then writes. Sales empty both files first and purchases add to what is there, so sales
 * must go before purchases when both are wanted. The entry counter asiento_ is shared, so
 * numbering runs on from one export to the next on the same object.
 */
#include "accounting_link/export.h"

#include "accounting_link/contaplus_files.h"
#include "platform/base/error.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/files/dbf_table.h"

#include <QFileInfo>

namespace accounting_link {

using files::DbfTable;
using files::FileError;

namespace {

double importe(db::Query& q, const char* columna) { return q.value(columna).asDouble(); }

// The rates are matched as two-decimal values, 21 as 21.00, not as binary doubles. An account that
// comes back empty is later reported by FaltanCuentas.
QString subcuentaIVA(db::Connection& c, const char* tipo, double iva, double re) {
    return db::Query::scalar(c,
                             "SELECT SUBCUENTA FROM SUBCUENTAS_IVA "
                             "WHERE TIPO = :TIPO AND IVA = :IVA AND RE = :RE",
                             {{"TIPO", QString(tipo)},
                              {"IVA", db::Decimal::fromDouble(iva, 2)},
                              {"RE", db::Decimal::fromDouble(re, 2)}})
        .asString();
}

// Both queries apply the number bounds and the series bounds separately and inclusively. From A/10
// to B/20 takes numbers 10 to 20 of both A and B, so A/25 is left out.
db::Params rango(const QString& pSerie, int pNumero, const QString& uSerie, int uNumero) {
    return {{"PNUMERO", pNumero}, {"UNUMERO", uNumero}, {"PSERIE", pSerie}, {"USERIE", uSerie}};
}

// The invoices of a range; the columns both kinds share are read here,
// the others by `propias`.
template <class F>
std::vector<F> leeRango(db::Connection& c, const QString& sql, const db::Params& params,
                        void (*propias)(db::Query&, F&)) {
    // `propias` is a plain function pointer, so the lambdas passed in cannot capture anything;
    // they get the open query at its current row and the invoice to complete.
    db::Query q(c, sql);
    q.setParams(params);
    q.execute();
    std::vector<F> facturas;
    while (q.next()) {
        F f;
        f.Fecha = q.value("FECHA").asDate();
        f.BaseImponible = importe(q, "BASE_IMPONIBLE");
        f.IVA = importe(q, "IVA");
        f.CuotaIVA = importe(q, "CUOTA_IVA");
        f.RE = importe(q, "RE");
        f.CuotaRE = importe(q, "CUOTA_RE");
        f.Nombre = q.value("NOMBRE").asString();
        f.Pagada = q.value("PAGADA").asBool();
        propias(q, f);
        facturas.push_back(f);
    }
    q.close();
    return facturas;
}

}  // namespace

std::vector<FacturaVentaEnlace> LeeFacturasVenta(db::Connection& c, const TipoParametrosEnlace& p) {
    auto facturas = leeRango<FacturaVentaEnlace>(
        c,
        "SELECT SERIE_FACTURA, FACTURA, FECHA, CODIGO_CONTABLE, GRUPO_DE_VENTAS, IMPORTE_DPP, "
        "BASE_IMPONIBLE, IVA, CUOTA_IVA, RE, CUOTA_RE, LIQUIDO, NOMBRE, PAGADA "
        "FROM CABECERAS_FACTURAS "
        "WHERE FACTURA BETWEEN :PNUMERO AND :UNUMERO AND SERIE_FACTURA BETWEEN :PSERIE AND :USERIE "
        "ORDER BY SERIE_FACTURA, FACTURA",
        rango(p.pSerFacturaVentas, p.pFacturaVentas, p.uSerFacturaVentas, p.uFacturaVentas),
        [](db::Query& q, FacturaVentaEnlace& f) {
            f.Serie = q.value("SERIE_FACTURA").asString();
            f.Factura = int(q.value("FACTURA").asInt());
            f.CodigoContable = q.value("CODIGO_CONTABLE").asString();
            f.GrupoDeVentas = q.value("GRUPO_DE_VENTAS").asString();
            f.ImporteDPP = importe(q, "IMPORTE_DPP");
            f.Liquido = importe(q, "LIQUIDO");
        });
    // The account is looked up only when there is a tax amount, the same condition under which
    // FaltanCuentas demands it. The lookups run after leeRango has closed its own query.
    for (auto& f : facturas)
        if (f.CuotaIVA != 0) f.SubcuentaIVA = subcuentaIVA(c, "V", f.IVA, f.RE);
    return facturas;
}

std::vector<FacturaCompraEnlace> LeeFacturasCompra(db::Connection& c, const TipoParametrosEnlace& p) {
    auto facturas = leeRango<FacturaCompraEnlace>(
        c,
        "SELECT SERIE, NUMERO, FECHA, GRUPO_GASTO, SU_REF, IMPORTE_DPP, BASE_IMPONIBLE, IVA, "
        "CUOTA_IVA, RE, CUOTA_RE, IMPORTE, NOMBRE, PAGADA "
        "FROM FACTURAS_PROVEEDORES "
        "WHERE NUMERO BETWEEN :PNUMERO AND :UNUMERO AND SERIE BETWEEN :PSERIE AND :USERIE "
        "ORDER BY SERIE, NUMERO",
        rango(p.pSerFacturaCompras, p.pFacturaCompras, p.uSerFacturaCOmpras, p.uFacturaCompras),
        [](db::Query& q, FacturaCompraEnlace& f) {
            f.Serie = q.value("SERIE").asString();
            f.Numero = int(q.value("NUMERO").asInt());
            f.GrupoGasto = q.value("GRUPO_GASTO").asString();
            f.SuRef = q.value("SU_REF").asString();
            f.Importe = importe(q, "IMPORTE");
        });
    for (auto& f : facturas) {
        if (f.CuotaIVA != 0) f.SubcuentaIVA = subcuentaIVA(c, "C", f.IVA, f.RE);
        // Sales invoices carry the customer's account in their own row; for purchases it is
        // fetched from the supplier's card, by name.
        f.CuentaProveedor = db::Query::scalar(c, "SELECT CODIGO_CONTABLE FROM PROVEEDORES WHERE NOMBRE = :NOMBRE",
                                              {{"NOMBRE", f.Nombre}})
                                .asString();
    }
    return facturas;
}

struct ExportacionContaPlus::Ficheros {
    DbfTable diario;
    DbfTable subcuentas;
    std::set<QString> codigos;  // COD already in the sub-account file
};

// The journal is opened and its fields checked before the sub-account file is touched, so a sales
// export with no journal stops without creating a sub-account file.
ExportacionContaPlus::Ficheros ExportacionContaPlus::abre(const TipoParametrosEnlace& p, bool ventas) {
    const QString rutaDiario = RutaFicheroEnlace(p.FicheroDiario);
    if (ventas && !QFileInfo(rutaDiario).isFile()) throw FileError("No se encuentra el fichero XDiario");
    DbfTable diario(rutaDiario, DbfTable::Mode::Write);
    diario.requireFields(CamposXDiario());

    const QString rutaCuentas = RutaFicheroEnlace(p.FicheroCuentas);
    if (!QFileInfo::exists(rutaCuentas)) DbfTable::create(rutaCuentas, CamposXSubcta());
    DbfTable subcuentas(rutaCuentas, DbfTable::Mode::Write);
    subcuentas.requireFields(CamposXSubcta());

    // The tables have been moved into `f`; from here on they may be used only through it.
    Ficheros f{std::move(diario), std::move(subcuentas), {}};
    const int cod = f.subcuentas.fieldIndex("COD");
    // Records marked as deleted do not count, so their codes can be added again.
    for (int i = 0; i < f.subcuentas.recordCount(); ++i)
        if (!f.subcuentas.isDeleted(i)) f.codigos.insert(f.subcuentas.text(i, cod));
    return f;
}

// `tabla` becomes part of the statement's text, so it must be a fixed table name; the callers pass
// CLIENTES or PROVEEDORES. A name with no card adds nothing and is not an error.
void ExportacionContaPlus::subcuenta(Ficheros& f, const QString& tabla, const QString& nombre) {
    // A card with only a name is titled by it: an account with no title says nothing in the accounts.
    db::Query q(c_,
                "SELECT CODIGO_CONTABLE, COALESCE(NULLIF(TRIM(RAZON_SOCIAL), ''), NOMBRE), NIF, CALLE, CIUDAD, "
                "DISTRITO FROM " +
                    tabla + " WHERE NOMBRE = :NOMBRE");
    q.setParam("NOMBRE", nombre);
    q.execute();
    if (!q.next()) return;
    SubcuentaEnlace s{q.value(0).asString(), q.value(1).asString(), q.value(2).asString(),
                      q.value(3).asString(), q.value(4).asString(), q.value(5).asString()};
    q.close();
    // A card without an account has nothing to give the accounting program.
    if (s.Cod.trimmed().isEmpty() || f.codigos.count(s.Cod.trimmed())) return;
    f.subcuentas.append(RegistroSubcuenta(s));
    // Remembering the code keeps a second invoice of the same customer or supplier from adding the
    // sub-account twice.
    f.codigos.insert(s.Cod.trimmed());
}

namespace {

CuentasEspeciales cuentas(const TipoParametrosEnlace& p) {
    return {p.CuentaDPP, p.CuentaCaja, p.CuentaREVentas, p.CuentaRECompras};
}

// The accounts an invoice's entry uses, each with what it is, and the
// invoice's line when one is empty.
struct Uso {
    // The account is a reference to a string of the invoice or of the special accounts, so a Uso
    // is good only during the call to anota. The name is held by value because some are put
    // together on the spot.
    const QString& cuenta;
    bool usada;
    QString nombre;
};

// An invoice gives at most one line, naming all it lacks: with the sales and cash accounts empty,
// it ends in "falta la cuenta de ventas, la cuenta de caja". An account of blanks counts as empty,
// and one the entry does not use is not asked for.
void anota(QStringList& faltan, const QString& documento, std::initializer_list<Uso> usos) {
    QStringList nombres;
    for (const Uso& u : usos)
        if (u.usada && u.cuenta.trimmed().isEmpty()) nombres << u.nombre;
    if (!nombres.isEmpty()) faltan << QString("Factura %1: falta %2").arg(documento, nombres.join(", "));
}

QString subcuentaDeIVA(double iva, double re) {
    return re != 0 ? QString("la subcuenta de IVA del %1 % con recargo del %2 %").arg(iva).arg(re)
                   : QString("la subcuenta de IVA del %1 %").arg(iva);
}

// All the missing accounts go into a single error, so the user can complete them in one go.
void rehusaSinCuentas(const QStringList& faltan) {
    if (faltan.isEmpty()) return;
    throw base::Error(QStringLiteral("No se ha exportado nada: hay asientos sin cuenta.\n") + faltan.join("\n"));
}

}  // namespace

// The sales and customer accounts are always required; the others depend on the invoice. One with
// no surcharge and not paid, for example, passes with REVentas and Caja empty.
QStringList FaltanCuentas(const std::vector<FacturaVentaEnlace>& facturas, const CuentasEspeciales& c) {
    QStringList faltan;
    for (const auto& f : facturas)
        anota(faltan, DocumentoFactura(f.Serie, f.Factura),
              {{f.GrupoDeVentas, true, "la cuenta de ventas"},
               {f.CodigoContable, true, QStringLiteral("la cuenta del cliente (Código Contable)")},
               {f.SubcuentaIVA, f.CuotaIVA != 0, subcuentaDeIVA(f.IVA, f.RE)},
               {c.REVentas, f.CuotaRE != 0, "la cuenta del recargo de equivalencia de ventas"},
               {c.DPP, f.ImporteDPP != 0, "la cuenta del descuento por pronto pago"},
               {c.Caja, f.Pagada, "la cuenta de caja"}});
    return faltan;
}

QStringList FaltanCuentas(const std::vector<FacturaCompraEnlace>& facturas, const CuentasEspeciales& c) {
    QStringList faltan;
    for (const auto& f : facturas)
        anota(faltan, DocumentoFactura(f.Serie, f.Numero),
              {{f.GrupoGasto, true, "la cuenta de compras"},
               {f.CuentaProveedor, true, QStringLiteral("la cuenta del proveedor (Código Contable)")},
               {f.SubcuentaIVA, f.CuotaIVA != 0, subcuentaDeIVA(f.IVA, f.RE)},
               {c.RECompras, f.CuotaRE != 0, "la cuenta del recargo de equivalencia de compras"},
               {c.Caja, f.Pagada, "la cuenta de caja"}});
    return faltan;
}

// Checks both ranges without opening the files, and reports sales and purchases together.
// ExportaVentas looks only at its own range, so calling this first is what reveals a purchase
// without an account before the sales are written.
void ExportacionContaPlus::CompruebaCuentas(const TipoParametrosEnlace& p) {
    const CuentasEspeciales c = cuentas(p);
    rehusaSinCuentas(FaltanCuentas(LeeFacturasVenta(c_, p), c) + FaltanCuentas(LeeFacturasCompra(c_, p), c));
}

void ExportacionContaPlus::ExportaVentas(const TipoParametrosEnlace& p, const Progreso& progreso) {
    Ficheros f = abre(p, true);
    // Read before emptying, so a database error leaves both files as they were.
    const auto facturas = LeeFacturasVenta(c_, p);
    const CuentasEspeciales c = cuentas(p);
    rehusaSinCuentas(FaltanCuentas(facturas, c));
    // The set of codes must be emptied along with the file; otherwise subcuenta would skip
    // accounts that are no longer in it.
    f.diario.clear();
    f.subcuentas.clear();
    f.codigos.clear();
    int hechas = 0;
    // `progreso` may be empty. It is told 0 before the first invoice and then the count after each
    // one: three invoices give 0, 1, 2 and 3 of 3.
    if (progreso) progreso(0, int(facturas.size()));
    for (const auto& factura : facturas) {
        // The counter rises once per invoice, not per line, so all the lines of an entry share a
        // number: with asiento_ at 7, the first invoice is entry 8.
        for (const LineaDiario& l : AsientoVenta(factura, ++asiento_, c)) f.diario.append(RegistroDiario(l));
        subcuenta(f, "CLIENTES", factura.Nombre);
        if (progreso) progreso(++hechas, int(facturas.size()));
    }
}

// Nothing is cleared here: entries go after those already in the journal, and the codes read by
// abre keep existing sub-accounts from being repeated. The accounts are checked before the first
// append, so a refused export adds no entries and leaves asiento_ unchanged.
void ExportacionContaPlus::ExportaCompras(const TipoParametrosEnlace& p, const Progreso& progreso) {
    Ficheros f = abre(p, false);
    const auto facturas = LeeFacturasCompra(c_, p);
    const CuentasEspeciales c = cuentas(p);
    rehusaSinCuentas(FaltanCuentas(facturas, c));
    int hechas = 0;
    if (progreso) progreso(0, int(facturas.size()));
    for (const auto& factura : facturas) {
        for (const LineaDiario& l : AsientoCompra(factura, ++asiento_, c)) f.diario.append(RegistroDiario(l));
        subcuenta(f, "PROVEEDORES", factura.Nombre);
        if (progreso) progreso(++hechas, int(facturas.size()));
    }
}

}  // namespace accounting_link
