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
