/*
 * Fills and saves the link's settings, which come from two places. The connection fields are read
 * from the settings file and must be there before a connection can be made; the remaining fields
 * need that open connection, since they live in a database table. One list of columns drives the
 * insert of defaults, the load and the update, so the three cannot drift apart.
 */
#include "accounting_link/link_settings.h"

#include "common/parameters.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"

#include <QDir>
#include <QFileInfo>

namespace accounting_link {

TipoParametrosEnlace ParametrosEnlace;

namespace {

using E = TipoParametrosEnlace;

const QString kTabla = QStringLiteral("PARAMETROSECPLUS");

// Each entry ties a table column to a member and to its default, written as text whatever the
// member's type. A new setting needs an entry here, a member and a column in the table.
const std::vector<ColumnaParametro<E>> kColumnas = {
    {.campo = "FicheroDiario", .columna = "FICHERODIARIO", .miembro = &E::FicheroDiario, .defecto = "XDiario.dbf"},
    {.campo = "FicheroCuentas", .columna = "FICHEROCUENTAS", .miembro = &E::FicheroCuentas, .defecto = "XSubcta.dbf"},
    {.campo = "CuentaDPP", .columna = "CUENTADPP", .miembro = &E::CuentaDPP, .defecto = "6650000"},
    {.campo = "CuentaCaja", .columna = "CUENTACAJA", .miembro = &E::CuentaCaja, .defecto = "5700000"},
    {.campo = "CuentaREVentas", .columna = "CUENTAREVENTAS", .miembro = &E::CuentaREVentas, .defecto = "4750001"},
    {.campo = "CuentaRECompras", .columna = "CUENTARECOMPRAS", .miembro = &E::CuentaRECompras, .defecto = ""},
    {.campo = "pSerFacturaVentas", .columna = "PSERFACTURAVENTAS", .miembro = &E::pSerFacturaVentas, .defecto = "00"},
    {.campo = "pFacturaVentas", .columna = "PFACTURAVENTAS", .miembro = &E::pFacturaVentas, .defecto = "0"},
    {.campo = "pSerFacturaCompras",
     .columna = "PSERFACTURACOMPRAS",
     .miembro = &E::pSerFacturaCompras,
     .defecto = "00"},
    {.campo = "pFacturaCompras", .columna = "PFACTURACOMPRAS", .miembro = &E::pFacturaCompras, .defecto = "0"},
    {.campo = "uSerFacturaVentas", .columna = "USERFACTURAVENTAS", .miembro = &E::uSerFacturaVentas, .defecto = "00"},
    {.campo = "uFacturaVentas", .columna = "UFACTURAVENTAS", .miembro = &E::uFacturaVentas, .defecto = "0"},
    {.campo = "uSerFacturaCOmpras",
     .columna = "USERFACTURACOMPRAS",
     .miembro = &E::uSerFacturaCOmpras,
     .defecto = "00"},
    {.campo = "uFacturaCompras", .columna = "UFACTURACOMPRAS", .miembro = &E::uFacturaCompras, .defecto = "0"},
};

}  // namespace

const std::vector<ColumnaParametro<E>>& TipoParametrosEnlace::Columnas() { return kColumnas; }

void TipoParametrosEnlace::CargaDatosDatabase() {
    // Reads into a temporary record and copies four fields, so the settings that belong to the
    // table are left as they were.
    TipoParametrosDefecto conexion;
    OpcionesConexion o;
    o.fichero = FicheroConexion();
    conexion.CargaDatosDatabase(o);
    Servidor = conexion.Servidor;
    Database = conexion.Database;
    Protocolo = conexion.Protocolo;
    SysdbaPassword = conexion.SysdbaPassword;
}

void TipoParametrosEnlace::Carga(db::Connection& c) {
    if (db::Query::scalar(c, "SELECT COUNT(*) FROM " + kTabla).asInt() == 0) {
        QStringList columnas, marcas;
        db::Params params;
        for (const auto& col : kColumnas) {
            const QString nombre = QString::fromLatin1(col.columna);
            const QString defecto = QString::fromUtf8(col.defecto);
            columnas << nombre;
            marcas << ":" + nombre;
            // The member's type decides how the default is bound: "0" for an invoice number goes
            // in as the integer 0, while "00" for a series stays text and keeps its leading zero.
            if (std::holds_alternative<int E::*>(col.miembro)) params.emplace_back(nombre, defecto.toInt());
            else params.emplace_back(nombre, defecto);
        }
        db::Query::exec(
            c, "INSERT INTO " + kTabla + " (" + columnas.join(", ") + ") VALUES (" + marcas.join(", ") + ")", params);
    }
    db::Query q(c, "SELECT FIRST 1 * FROM " + kTabla);
    q.execute();
    if (!q.next()) throw db::Error("No se encuentra la fila de " + kTabla);
    parametros_detalle::cargaFila(*this, q, kTabla, kColumnas);
    q.close();
}

// The connection fields are not in kColumnas, so the password and server are not written to the
// table.
void TipoParametrosEnlace::Guarda(db::Connection& c) const {
    // The table has no key: the one row is every row.
    auto [sql, params] = parametros_detalle::update(*this, kTabla, kColumnas, "1 = 1", {});
    db::Query::exec(c, sql, params);
}

QString RutaFicheroEnlace(const QString& fichero) {
    // An empty name is returned as it is; joined to the program folder it would become the path of
    // the folder itself.
    if (fichero.isEmpty() || QFileInfo(fichero).isAbsolute()) return fichero;
    return QDir(GetDirectorioPrograma()).absoluteFilePath(fichero);
}

}  // namespace accounting_link
