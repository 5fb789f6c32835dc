#pragma once
// Programs without a login (the start-up's first attach, the accounting
// link) attach as the database administrator.

#include "platform/db/connection.h"

// Opens `c` with `p` (the administrator password of the settings file)
// and, when that fails, once more with the fallback administrator password
// (ADMINRESERVA); the second failure is thrown.
void AbreComoAdministrador(db::Connection& c, db::ConnectionParams p);

// The administrator's attach parameters from a settings file's server
// ("" for the embedded engine, "host" on port 3050, "host/port"), file and
// password.
db::ConnectionParams ParametrosAdministrador(const QString& servidor, const QString& fichero, const QString& clave);
