#pragma once
// Programs without a login (the start-up's first attach, the accounting
// link) attach as the database administrator.

#include "platform/db/connection.h"
#include "platform/db/error.h"

// Opens `c` with `p` (the administrator password of the settings file)
// and, when that fails, once more with the fallback administrator password
// (ADMINRESERVA); the second failure is thrown. A settings file that names
// no database, or a database the engine cannot reach, is said in Spanish
// with the settings file to mend (CompruebaBaseConfigurada, TextoBaseInaccesible).
void AbreComoAdministrador(db::Connection& c, db::ConnectionParams p);

// Throws a db::Error that says the database is not set up and in which
// file when `fichero` (FICHERO of the settings file) is empty or a folder.
void CompruebaBaseConfigurada(const QString& fichero);

// Opens `c` with `p`; a database or server out of reach is thrown with
// the Spanish text of TextoBaseInaccesible.
void AbreBase(db::Connection& c, const db::ConnectionParams& p);

// The Spanish text for a database or server the engine could not open or
// reach (`e`), naming the settings file; empty for any other failure.
QString TextoBaseInaccesible(const db::Error& e, const db::ConnectionParams& p);
// The same for a program whose server is a key of its own settings file
// `ajustes` and whose database file the user chose in its window.
QString TextoBaseElegidaInaccesible(const db::Error& e, const db::ConnectionParams& p, const QString& ajustes);

// The administrator's attach parameters from a settings file's server
// ("" for the embedded engine, "host" on port 3050, "host/port"), file and
// password.
db::ConnectionParams ParametrosAdministrador(const QString& servidor, const QString& fichero, const QString& clave);
