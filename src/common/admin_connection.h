#pragma once
// Programs without a login (the start-up's first attach, the accounting
// link) attach as the database administrator.

#include "platform/db/connection.h"

// Opens `c` with `p` (the administrator password of the settings file)
// and, when that fails, once more with the fallback administrator password
// (ADMINRESERVA); the second failure is thrown.
void AbreComoAdministrador(db::Connection& c, db::ConnectionParams p);
