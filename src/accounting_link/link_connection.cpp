/*
 * Turns the link's settings into administrator connection parameters and returns an open
 * connection, owned by the caller.
 */
#include "accounting_link/link_connection.h"

#include "common/admin_connection.h"

namespace accounting_link {

db::ConnectionParams ParametrosConexionEnlace(const TipoParametrosEnlace& p) {
    return ParametrosAdministrador(p.Servidor, p.Database, p.SysdbaPassword);
}

std::unique_ptr<db::Connection> ConectaEnlace(const TipoParametrosEnlace& p) {
    auto c = std::make_unique<db::Connection>(ParametrosConexionEnlace(p));
    // If this throws, the unique_ptr frees the connection.
    AbreComoAdministrador(*c, ParametrosConexionEnlace(p));
    return c;
}

}  // namespace accounting_link
