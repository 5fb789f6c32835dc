/*
 * Loads and stores the backup program's settings, which come from two places. Lee takes the server
 * and the programs' database from the shared connection file, then reads FBBackup.INI, so the
 * connection has to be loaded first to supply the default for FICHERO. Guarda writes only to
 * FBBackup.INI and leaves servidor and ficheroProgramas out.
 */
#include "tools/backup/backup_settings.h"

#include "common/parameters.h"
#include "common/program_files.h"
#include "platform/files/ini_file.h"

#include <QDir>
#include <QFileInfo>

namespace backup {

namespace {
const QString kSeccion = QStringLiteral("BACKUP");
}

QString FicheroConfiguracionBackup() { return GetDirectorioPrograma() + "FBBackup.INI"; }

QTime LeeHora(const QString& text) {
    // The longer format goes first: "7:05" fails it, matches the second and gives 07:05:00.
    for (const char* f : {"H:mm:ss", "H:mm"}) {
        QTime t = QTime::fromString(text.trimmed(), f);
        if (t.isValid()) return t;
    }
    return QTime(23, 0, 0);
}

QString EscribeHora(const QTime& t) { return t.toString("HH:mm:ss"); }

ConfiguracionBackup ConfiguracionBackup::Lee() {
    OpcionesConexion o;
    o.fichero = FicheroConexion();
    o.ficheroPorDefecto = GetDirectorioPrograma();
    TipoParametrosDefecto conexion;
    conexion.CargaDatosDatabase(o);

    ConfiguracionBackup c;
    c.servidor = conexion.Servidor;
    files::IniFile ini(FicheroConfiguracionBackup());
    c.directorio = ini.value(kSeccion, "DIRECTORIO");
    c.ficheroProgramas = conexion.Database;
    c.fichero = ini.value(kSeccion, "FICHERO", conexion.Database);
    c.automatico = ini.boolValue(kSeccion, "AUTOMATICO", true);
    c.hora = ini.hasKey(kSeccion, "HORA") ? LeeHora(ini.value(kSeccion, "HORA")) : QTime(23, 0, 0);
    return c;
}

// A blank path does not count as another file. Both paths are made absolute and cleaned as text,
// so "/datos/./a.fdb" equals "/datos/a.fdb"; symbolic links are not resolved.
bool ConfiguracionBackup::esOtraBase(const QString& f) const {
    const auto limpio = [](const QString& r) { return QDir::cleanPath(QFileInfo(r.trimmed()).absoluteFilePath()); };
    return !f.trimmed().isEmpty() && limpio(f) != limpio(ficheroProgramas);
}

void ConfiguracionBackup::Guarda() const {
    files::IniFile ini(FicheroConfiguracionBackup());
    ini.setOwnerOnly(true);
    ini.setValue(kSeccion, "DIRECTORIO", directorio);
    ini.setBool(kSeccion, "AUTOMATICO", automatico);
    ini.setValue(kSeccion, "HORA", EscribeHora(hora));
    ini.setValue(kSeccion, "FICHERO", fichero);
    ini.save();
}

QString GetPassword() {
    OpcionesConexion o;
    o.fichero = FicheroConexion();
    TipoParametrosDefecto conexion;
    conexion.CargaDatosDatabase(o);
    return conexion.SysdbaPassword;
}

}  // namespace backup
