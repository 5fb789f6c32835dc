#include "accounting_link/link_connection.h"

#include "common/admin_connection.h"

namespace accounting_link {

db::ConnectionParams ParametrosConexionEnlace(const TipoParametrosEnlace& p) {
    db::ConnectionParams c;
    c.server = p.Servidor.trimmed();
    c.port = c.server.isEmpty() || c.server.contains('/') ? 0 : 3050;
    c.database = p.Database;
    c.user = "sysdba";
    c.password = p.SysdbaPassword;
    c.charset = "UTF8";
    return c;
}

std::unique_ptr<db::Connection> ConectaEnlace(const TipoParametrosEnlace& p) {
    auto c = std::make_unique<db::Connection>(ParametrosConexionEnlace(p));
    AbreComoAdministrador(*c, ParametrosConexionEnlace(p));
    return c;
}

}  // namespace accounting_link
