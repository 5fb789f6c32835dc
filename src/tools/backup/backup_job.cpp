#include "tools/backup/backup_job.h"

#include "common/program_files.h"
#include "platform/db/error.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString NombreBackup(const QDateTime& momento) {
    return "Plevin-" + momento.toString("dd-MM-yyyy-HH.mm.ss") + ".fbk";
}

RutasBackup RutasDeBackup(const ConfiguracionBackup& c, const QDateTime& momento) {
    QString nombre = NombreBackup(momento);
    return {AnadeBarraFinal(c.directorio) + nombre,
            AnadeBarraFinal(QFileInfo(c.fichero).path()) + nombre};
}

void MueveFichero(const QString& origen, const QString& destino) {
    if (QFileInfo::exists(destino))
        throw BackupError(QString("No se puede mover la copia a %1 porque ya existe un fichero con ese "
                                  "nombre. La copia queda en %2.")
                              .arg(destino, origen));
    QString carpeta = QFileInfo(destino).absolutePath();
    if (!QFileInfo(carpeta).isDir())
        throw BackupError(QString("No existe la carpeta de copias %1. La copia queda en %2.").arg(carpeta, origen));
    QFile f(origen);
    // QFile::rename never replaces the target and copies across file systems.
    if (!f.rename(destino))
        throw BackupError(QString("No se puede mover la copia a %1: %2. La copia queda en %3.")
                              .arg(destino, f.errorString(), origen));
}

db::ConnectionParams ParametrosServicio(const ConfiguracionBackup& c, const QString& password) {
    db::ConnectionParams p;
    p.server = c.servidor;
    p.user = "SYSDBA";
    p.password = password;
    return p;
}

void EfectuaBackup(const ConfiguracionBackup& c, const QString& password, const RutasBackup& rutas,
                   const db::Services::Progress& progress) {
    db::Services(ParametrosServicio(c, password)).nbackup(c.fichero, rutas.servidor, 0, progress);
    MueveFichero(rutas.servidor, rutas.final);
}

ResultadoRestauracion RestauraCopia(const ConfiguracionBackup& c, const QString& copia,
                                    const QString& password, const db::Services::Progress& progress) {
    db::Services svc(ParametrosServicio(c, password));
    const QString viejo = c.fichero + ".OLD";
    if (QFileInfo::exists(c.fichero)) {
        if (QFileInfo::exists(viejo)) return ResultadoRestauracion::ErrorRenombrando;
        try {
            svc.shutdown(c.fichero);
        } catch (const db::Error& e) {
            if (e.hasCode(isc_shutfail)) return ResultadoRestauracion::EnUso;
            throw;
        }
        if (!QFile::rename(c.fichero, viejo)) {
            svc.bringOnline(c.fichero);
            return ResultadoRestauracion::ErrorRenombrando;
        }
        svc.bringOnline(viejo);
    }
    if (QFileInfo::exists(c.fichero)) return ResultadoRestauracion::ErrorRenombrando;
    svc.nrestore(c.fichero, {copia}, progress);
    return ResultadoRestauracion::Restaurada;
}
