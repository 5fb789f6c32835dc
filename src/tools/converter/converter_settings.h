#pragma once
// The converter's own settings, "Loravan.INI" beside the program:
//   [DATABASE] SERVIDOR  the Firebird server, "host" or "host/port" (default
//                        "127.0.0.1"; empty: the embedded engine on the file)
//              USUARIO   the administrator account (default "sysdba")
//              ADMINP    its password, enciphered with Cripta (default: the
//                        suite's fallback administrator password)
//   [PARADOX]  PRIVADO   where the old version kept its per-user settings
//                        file (default: the old program's folder)

#include "common/program_files.h"
#include "platform/db/connection.h"

#include <QString>

namespace converter {

struct AjustesLoravan {
    QString servidor = QStringLiteral("127.0.0.1");
    QString usuario = QStringLiteral("sysdba");
    QString password;
    QString carpetaPrivada;

    static AjustesLoravan Carga(const QString& fichero = GetServerIni());
    // The connection to `fichero` as these settings say.
    db::ConnectionParams Conexion(const QString& fichero) const;
};

}  // namespace converter
