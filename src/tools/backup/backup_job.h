#pragma once
// The backup and the restore of the backup program, without the window.

#include "platform/db/services.h"
#include "tools/backup/backup_error.h"
#include "tools/backup/backup_settings.h"

#include <QDateTime>
#include <QString>

namespace backup {

// "Plevin-" + the moment as "dd-mm-yyyy-hh.nn.ss" + ".fbk".
QString NombreBackup(const QDateTime& momento);

// The folder that receives the backups, with its "/": DIRECTORIO, or the
// folder "Copias" of the program folder when DIRECTORIO is empty.
QString CarpetaCopias(const ConfiguracionBackup& c);

struct RutasBackup {
    QString final;     // backup folder + name
    QString servidor;  // the database file's folder + name: where the server writes it
};
RutasBackup RutasDeBackup(const ConfiguracionBackup& c, const QDateTime& momento);

// A file being written gets this ending until it is complete, so that a
// backup cut short never looks like one.
inline const QString kSufijoParcial = QStringLiteral(".parcial");

// Moves a file; never replaces an existing target (BackupError, the source
// stays where it was). Across file systems the copy is made under a
// partial name and renamed once complete.
void MueveFichero(const QString& origen, const QString& destino);

// The backup program's log: program folder + "Custorel.LOG"; RegistraBackup
// appends one dated line (a log that cannot be written is not an error).
QString FicheroLogBackup();
void RegistraBackup(const QString& linea);

db::ConnectionParams ParametrosServicio(const ConfiguracionBackup& c, const QString& password);

// nbackup of the database into rutas.servidor (written under its partial
// name and renamed when complete), then the move to rutas.final (its folder
// created when it is the default "Copias"). Only one backup of a database
// runs at a time (BackupError when another one is running). A backup that
// was cut short (the program killed) left the database in its backup state
// and a partial file: with no backup running, that state is ended and the
// partial files removed first, and the log says so. db::Error from the
// service, BackupError from the move.
void EfectuaBackup(const ConfiguracionBackup& c, const QString& password, const RutasBackup& rutas,
                   const db::Services::Progress& progress = {});

enum class ResultadoRestauracion {
    Restaurada,
    EnUso,             // other attachments, or another backup or restore: nothing was touched
    ErrorRenombrando,  // the current file could not become ".OLD": nothing was restored
    CopiaNoValida      // the copy did not restore into a sound database: nothing was touched
};

struct Restauracion {
    ResultadoRestauracion resultado = ResultadoRestauracion::Restaurada;
    QString motivo;  // why nothing was done: the copy's fault (the database's message), or the ".OLD" in the way
};

// Restores `copia` into the database file. The copy is first restored into
// a file of its own beside the database, attached and its schema version
// read, then validated by the engine (every page and record, the catalogue
// included); only then is the current file shut down (which fails while
// anyone else has it open), renamed to its name + ".OLD" and brought back
// online under that name, so it stays usable, and the restored file takes
// its place, with the old file's permissions. On any failure the current
// file stays where it was. Each outcome goes to the log.
Restauracion RestauraCopia(const ConfiguracionBackup& c, const QString& copia, const QString& password,
                           const db::Services::Progress& progress = {});

// What a backup or restore killed on its way left beside the database (its
// lock file, a half-restored file), removed when none is running; the log
// says so.
void LimpiaRestosInterrumpidos(const QString& fichero);
}  // namespace backup
