/*
 * Reads the converter's INI file into AjustesLoravan and turns those settings into the parameters
 * of a database connection.
 */
#include "tools/converter/converter_settings.h"

#include "common/cripta.h"
#include "common/suite_settings.h"
#include "platform/files/ini_file.h"

namespace converter {

AjustesLoravan AjustesLoravan::Carga(const QString& fichero) {
    files::IniFile ini(fichero);
    AjustesLoravan a;
    a.servidor = ini.value("DATABASE", "SERVIDOR", a.servidor).trimmed();
    a.usuario = ini.value("DATABASE", "USUARIO", a.usuario).trimmed();
    if (ini.hasKey("DATABASE", "ADMINP")) {
        try {
            a.password = Cripta(ini.value("DATABASE", "ADMINP"), false);
        } catch (const CriptaError&) {
            // A password that cannot be deciphered becomes empty; the fallback is used only when
            // the key is absent.
            a.password.clear();
        }
    } else {
        a.password = PasswordAdminReserva();
    }
    a.carpetaPrivada = ini.value("PARADOX", "PRIVADO").trimmed();
    return a;
}

db::ConnectionParams AjustesLoravan::Conexion(const QString& fichero) const {
    db::ConnectionParams p;
    // "host/port" as Firebird writes it.
    const int barra = servidor.indexOf('/');
    // "servidor/3051" gives server "servidor" and port 3051; without a slash, or with text that is
    // no number after it, the port is 0.
    p.server = barra < 0 ? servidor : servidor.left(barra);
    p.port = barra < 0 ? 0 : servidor.mid(barra + 1).toInt();
    p.database = fichero;
    p.user = usuario;
    p.password = password;
    p.charset = "UTF8";
    return p;
}

}  // namespace converter
