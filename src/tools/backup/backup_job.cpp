#include "tools/backup/backup_job.h"

#include "common/admin_connection.h"
#include "common/program_files.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/files/file_error.h"
#include "platform/files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTextStream>

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace backup {

namespace {

const QString kSufijoRestaurando = QStringLiteral(".restaurando");

db::ConnectionParams parametrosBase(const ConfiguracionBackup& c, const QString& password, const QString& fichero) {
    db::ConnectionParams p;
    p.server = c.servidor.section('/', 0, 0);
    p.port = c.servidor.section('/', 1, 1).toInt();
    p.database = fichero;
    p.user = "SYSDBA";
    p.password = password;
    return p;
}

// One backup of a database at a time. The lock file lies beside the
// database, where the server writes the backup; the system lets go of it
// when the program ends, however it ends.
class CopiaEnCurso {
public:
    explicit CopiaEnCurso(const QString& fichero) : lock_(fichero + ".copia.lock") {
        lock_.setStaleLockTime(0);
        if (lock_.tryLock(0)) return;
        if (lock_.error() == QLockFile::LockFailedError)
            throw BackupError(QString("Ya hay una copia de seguridad de %1 en curso.").arg(fichero));
        throw BackupError(QString("No se puede crear el fichero de bloqueo de la copia junto a %1.").arg(fichero));
    }

private:
    QLockFile lock_;
};

// A backup killed on its way left the database in its backup state (changes
// go to the delta file, and every later backup is refused) and a partial
// file. No backup is running now, so that state ends here.
void terminaCopiaInterrumpida(const ConfiguracionBackup& c, const QString& password, const RutasBackup& rutas) {
    for (const QString& carpeta : {QFileInfo(rutas.servidor).absolutePath(), QFileInfo(rutas.final).absolutePath()}) {
        const QStringList parciales =
            QDir(carpeta).entryList({"Plevin-*.fbk" + kSufijoParcial}, QDir::Files | QDir::Hidden);
        for (const QString& f : parciales) {
            if (QFile::remove(QDir(carpeta).filePath(f)))
                RegistraBackup(
                    QString("Borrada la copia incompleta %1 de una copia interrumpida").arg(QDir(carpeta).filePath(f)));
        }
    }
    db::Connection conn;
    AbreBase(conn, parametrosBase(c, password, c.fichero));
    const qint64 estado = conn.scalar("SELECT MON$BACKUP_STATE FROM MON$DATABASE").asInt();
    if (estado != 0) {
        try {
            conn.execute("ALTER DATABASE END BACKUP");
        } catch (const db::Error& e) {
            // Killed while its BEGIN BACKUP committed: the engine is in the
            // backup state but the statement that began it never committed,
            // so END BACKUP alone is refused. Beginning it again gives END
            // BACKUP its record, and the merge keeps what went to the delta.
            if (!e.isNotInBackupMode()) throw;
            conn.execute("ALTER DATABASE BEGIN BACKUP");
            conn.execute("ALTER DATABASE END BACKUP");
        }
        RegistraBackup(QString("La base de datos %1 seguía en estado de copia por una copia interrumpida; "
                               "se ha terminado ese estado antes de la nueva copia")
                           .arg(c.fichero));
    }
    conn.close();
}

// Renames within one folder; never replaces an existing target.
bool renombraSinReemplazar(const QString& origen, const QString& destino) {
    return files::renameWithoutReplacing(origen, destino);
}

// The first page of a database copy: its type (1, the header) and page size.
QString compruebaCabecera(const QString& copia) {
    QFile f(copia);
    if (!f.open(QIODevice::ReadOnly)) return QString("no se puede leer el fichero: %1").arg(f.errorString());
    const QByteArray h = f.read(20);
    if (h.size() < 20 || h[0] != 1) return "el fichero no es una copia de la base de datos";
    const int pagina = quint8(h[16]) | quint8(h[17]) << 8;
    if (pagina < 1024 || pagina > 32768 || (pagina & (pagina - 1)) != 0)
        return "el fichero no es una copia de la base de datos";
    if (f.size() < 2 * qint64(pagina) || f.size() % pagina != 0)
        return QString("el fichero está incompleto (%1 bytes, páginas de %2)").arg(f.size()).arg(pagina);
    return {};
}

}  // namespace

QString NombreBackup(const QDateTime& momento) { return "Plevin-" + momento.toString("dd-MM-yyyy-HH.mm.ss") + ".fbk"; }

QString CarpetaCopias(const ConfiguracionBackup& c) {
    if (c.directorio.trimmed().isEmpty()) return GetDirectorioPrograma() + "Copias/";
    return AnadeBarraFinal(c.directorio);
}

RutasBackup RutasDeBackup(const ConfiguracionBackup& c, const QDateTime& momento) {
    QString nombre = NombreBackup(momento);
    return {CarpetaCopias(c) + nombre, AnadeBarraFinal(QFileInfo(c.fichero).path()) + nombre};
}

void MueveFichero(const QString& origen, const QString& destino) {
    const auto yaExiste = [&] {
        return BackupError(QString("No se puede mover la copia a %1 porque ya existe un fichero con ese "
                                   "nombre. La copia queda en %2.")
                               .arg(destino, origen));
    };
    if (QFileInfo::exists(destino)) throw yaExiste();
    QString carpeta = QFileInfo(destino).absolutePath();
    if (!QFileInfo(carpeta).isDir())
        throw BackupError(QString("No existe la carpeta de copias %1. La copia queda en %2.").arg(carpeta, origen));
    if (renombraSinReemplazar(origen, destino)) return;
    if (errno == EEXIST) throw yaExiste();
    if (errno != EXDEV)
        throw BackupError(QString("No se puede mover la copia a %1: %2. La copia queda en %3.")
                              .arg(destino, files::writeFailure(errno, carpeta), origen));
    // Another file system: a copy under the partial name, owner-only as the
    // database is, renamed once complete; a full disk leaves nothing there.
    try {
        files::copyWhole(origen, destino, kSufijoParcial);
    } catch (const files::FileError& e) {
        throw BackupError(
            QString("No se puede mover la copia a %1: %2. La copia queda en %3.").arg(destino, e.message(), origen));
    }
    QFile::remove(origen);
}

QString FicheroLogBackup() { return GetDirectorioPrograma() + "Custorel.LOG"; }

void RegistraBackup(const QString& linea) {
    QFile f(FicheroLogBackup());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
    QTextStream(&f) << QDateTime::currentDateTime().toString("dd/MM/yyyy HH:mm:ss") << ' ' << linea << '\n';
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
    CompruebaBaseConfigurada(c.fichero);
    CopiaEnCurso cerrojo(c.fichero);
    try {
        terminaCopiaInterrumpida(c, password, rutas);
        const QString parcial = rutas.servidor + kSufijoParcial;
        QFile::remove(parcial);
        try {
            db::Services(ParametrosServicio(c, password)).nbackup(c.fichero, parcial, 0, progress);
            // The copy opens as the database does: its owner's only.
            QFile::setPermissions(parcial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } catch (...) {
            QFile::remove(parcial);
            throw;
        }
        if (!renombraSinReemplazar(parcial, rutas.servidor)) {
            QFile::remove(parcial);
            throw BackupError(QString("No se puede dar su nombre a la copia %1.").arg(rutas.servidor));
        }
        // The default folder is made when missing; a folder the user chose must exist.
        if (c.directorio.trimmed().isEmpty() && !QDir().mkpath(QFileInfo(rutas.final).absolutePath()))
            throw BackupError(QString("No se puede crear la carpeta de copias %1. La copia queda en %2.")
                                  .arg(QFileInfo(rutas.final).absolutePath(), rutas.servidor));
        MueveFichero(rutas.servidor, rutas.final);
    } catch (const db::Error& e) {
        RegistraBackup("Error en la copia de " + c.fichero + ": " + e.message());
        throw;
    } catch (const BackupError& e) {
        RegistraBackup("Error en la copia de " + c.fichero + ": " + e.message());
        throw;
    }
    RegistraBackup("Copia de " + c.fichero + " terminada en " + rutas.final);
}

namespace {

Restauracion restaura(const ConfiguracionBackup& c, const QString& copia, const QString& password,
                      const db::Services::Progress& progress) {
    CompruebaBaseConfigurada(c.fichero);
    db::Services svc(ParametrosServicio(c, password));
    const QString viejo = c.fichero + ".OLD";
    const bool hayActual = QFileInfo::exists(c.fichero);
    if (hayActual && QFileInfo::exists(viejo))
        return {ResultadoRestauracion::ErrorRenombrando,
                QString("ya existe %1 de una restauración anterior; muévalo o bórrelo antes de restaurar otra copia")
                    .arg(viejo)};
    if (!QFileInfo(QFileInfo(c.fichero).absolutePath()).isDir())
        return {ResultadoRestauracion::CopiaNoValida,
                QString("no existe la carpeta %1").arg(QFileInfo(c.fichero).absolutePath())};
    // No backup or other restore of this database meanwhile.
    std::optional<CopiaEnCurso> cerrojo;
    try {
        cerrojo.emplace(c.fichero);
    } catch (const BackupError& e) {
        return {ResultadoRestauracion::EnUso, e.message()};
    }

    // The copy becomes a database of its own first, which must open, give
    // its schema version and pass the engine's validation before anything
    // is touched: a copy made of damaged pages restores and opens.
    if (QString motivo = compruebaCabecera(copia); !motivo.isEmpty())
        return {ResultadoRestauracion::CopiaNoValida, motivo};
    const QString nueva = c.fichero + kSufijoRestaurando;
    QFile::remove(nueva);
    try {
        svc.nrestore(nueva, {copia}, progress);
        QFile::setPermissions(
            nueva, hayActual ? QFile::permissions(c.fichero) : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        db::Connection prueba(parametrosBase(c, password, nueva));
        prueba.open();
        // The schema version, when the database keeps one; the catalogue in any case.
        if (prueba.scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VERSION'").asInt() > 0)
            prueba.scalar("SELECT VERSION FROM VERSION");
        prueba.scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS");
        prueba.close();
    } catch (const db::Error& e) {
        QFile::remove(nueva);
        return {ResultadoRestauracion::CopiaNoValida, e.message()};
    }
    try {
        svc.validate(nueva);
    } catch (const db::Error& e) {
        QFile::remove(nueva);
        return {ResultadoRestauracion::CopiaNoValida,
                "la validación de la base de datos restaurada encontró errores (" +
                    e.message().simplified().replace("- ", "") + ")"};
    }

    if (hayActual) {
        try {
            svc.shutdown(c.fichero);
        } catch (const db::Error& e) {
            QFile::remove(nueva);
            if (e.isShutdownRefused()) return {ResultadoRestauracion::EnUso, {}};
            throw;
        }
        if (!QFile::rename(c.fichero, viejo)) {
            svc.bringOnline(c.fichero);
            QFile::remove(nueva);
            return {ResultadoRestauracion::ErrorRenombrando, {}};
        }
        svc.bringOnline(viejo);
    }
    if (!renombraSinReemplazar(nueva, c.fichero)) {
        if (hayActual && !QFileInfo::exists(c.fichero)) QFile::rename(viejo, c.fichero);
        QFile::remove(nueva);
        return {ResultadoRestauracion::ErrorRenombrando, {}};
    }
    return {ResultadoRestauracion::Restaurada, {}};
}

}  // namespace

Restauracion RestauraCopia(const ConfiguracionBackup& c, const QString& copia, const QString& password,
                           const db::Services::Progress& progress) {
    const bool hayActual = QFileInfo::exists(c.fichero);
    Restauracion r;
    try {
        r = restaura(c, copia, password, progress);
    } catch (const db::Error& e) {
        RegistraBackup(QString("Error restaurando la copia %1 en %2: %3").arg(copia, c.fichero, e.message()));
        throw;
    }
    const QString por = r.motivo.isEmpty() ? QString() : ": " + r.motivo;
    switch (r.resultado) {
    case ResultadoRestauracion::Restaurada:
        RegistraBackup(QString("Restaurada la copia %1 en %2").arg(copia, c.fichero) +
                       (hayActual ? QString("; la base de datos anterior queda en %1.OLD").arg(c.fichero) : QString()));
        break;
    case ResultadoRestauracion::EnUso:
        RegistraBackup(QString("No se restaura la copia %1 en %2: ").arg(copia, c.fichero) +
                       (r.motivo.isEmpty() ? QString("hay otras conexiones abiertas") : r.motivo));
        break;
    case ResultadoRestauracion::ErrorRenombrando:
        RegistraBackup(QString("No se restaura la copia %1 en %2: ").arg(copia, c.fichero) +
                       (r.motivo.isEmpty() ? QString("no se puede cambiar el nombre del fichero actual") : r.motivo));
        break;
    case ResultadoRestauracion::CopiaNoValida:
        RegistraBackup(QString("La copia %1 no es válida y no se restaura en %2").arg(copia, c.fichero) + por);
        break;
    }
    return r;
}

void LimpiaRestosInterrumpidos(const QString& fichero) {
    const QString bloqueo = fichero + ".copia.lock";
    const bool habia = QFileInfo::exists(bloqueo);
    QLockFile cerrojo(bloqueo);
    cerrojo.setStaleLockTime(0);
    // Held: a backup or restore is running now.
    if (!cerrojo.tryLock(0)) return;
    if (habia)
        RegistraBackup(QString("Borrado el bloqueo %1 que dejó una copia o restauración interrumpida").arg(bloqueo));
    const QString restaurando = fichero + kSufijoRestaurando;
    if (QFile::remove(restaurando))
        RegistraBackup(
            QString("Borrada la restauración incompleta %1 de una restauración interrumpida").arg(restaurando));
    cerrojo.unlock();
}

}  // namespace backup
