#include "common/admin_connection.h"

#include "common/suite_settings.h"
#include "platform/db/error.h"

void AbreComoAdministrador(db::Connection& c, db::ConnectionParams p) {
    try {
        c.open(p);
    } catch (const db::Error&) {
        p.password = PasswordAdminReserva();
        c.open(p);
    }
}

db::ConnectionParams ParametrosAdministrador(const QString& servidor, const QString& fichero, const QString& clave) {
    db::ConnectionParams c;
    c.server = servidor.trimmed();
    c.port = c.server.isEmpty() || c.server.contains('/') ? 0 : 3050;
    c.database = fichero;
    c.user = "sysdba";
    c.password = clave;
    c.charset = "UTF8";
    return c;
}
