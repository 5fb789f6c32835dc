/*
 * Turns the link's settings into connection parameters and opens the accounting link's database
 * with them, trying once more with a reserve password.
 */
#include "accounting_link/conexion_enlace.h"

#include "common/suite_settings.h"
#include "platform/db/error.h"

db::ConnectionParams ParametrosConexionEnlace(const TipoParametrosEnlace& p) {
    db::ConnectionParams c;
    c.server = p.Servidor.trimmed();
    // A plain server name gets port 3050; an empty one, or one with a slash such as host/3051,
    // gets 0.
    c.port = c.server.isEmpty() || c.server.contains('/') ? 0 : 3050;
    c.database = p.Database;
    c.user = "sysdba";
    c.password = p.SysdbaPassword;
    c.charset = "UTF8";
    return c;
}

std::unique_ptr<db::Connection> ConectaEnlace(const TipoParametrosEnlace& p) {
    auto c = std::make_unique<db::Connection>(ParametrosConexionEnlace(p));
    try {
        c->open();
    } catch (const db::Error&) {
        db::ConnectionParams reserva = ParametrosConexionEnlace(p);
        reserva.password = PasswordAdminReserva();
        // A failure of this second attempt reaches the caller.
        c->open(reserva);
    }
    return c;
}
