#pragma once
// The link has no login: it attaches as the database administrator with
// the connection settings that the main program's login writes.

#include "accounting_link/link_settings.h"

#include "platform/db/connection.h"

#include <memory>

namespace accounting_link {

// Server and file of `p`, user "sysdba", its password, UTF8 (port 3050
// unless the server names its own, "host/port").
db::ConnectionParams ParametrosConexionEnlace(const TipoParametrosEnlace& p);

// Opens with the password of the settings file and, when that fails, with
// the fallback administrator password; the second failure is thrown.
std::unique_ptr<db::Connection> ConectaEnlace(const TipoParametrosEnlace& p);

}  // namespace accounting_link
