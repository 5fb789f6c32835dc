#pragma once
// The backup and the restore of the backup program, without the window.

#include "platform/db/services.h"
#include "tools/backup/backup_error.h"
#include "tools/backup/backup_settings.h"

#include <QDateTime>
#include <QString>


// "Plevin-" + the moment as "dd-mm-yyyy-hh.nn.ss" + ".fbk".
QString NombreBackup(const QDateTime& momento);

struct RutasBackup {
    QString final;     // backup folder + name
    QString servidor;  // the database file's folder + name: where the server writes it
};
RutasBackup RutasDeBackup(const ConfiguracionBackup& c, const QDateTime& momento);

// Moves a file; never replaces an existing target (BackupError, the source
// stays where it was).
void MueveFichero(const QString& origen, const QString& destino);

db::ConnectionParams ParametrosServicio(const ConfiguracionBackup& c, const QString& password);

// nbackup of the database into rutas.servidor, then the move to
// rutas.final. db::Error from the service, BackupError from the move.
void EfectuaBackup(const ConfiguracionBackup& c, const QString& password, const RutasBackup& rutas,
                   const db::Services::Progress& progress = {});

enum class ResultadoRestauracion {
    Restaurada,
    EnUso,           // other attachments: nothing was touched
    ErrorRenombrando // the current file could not become ".OLD": nothing was restored
};

// Restores `copia` into the database file. The current file is first shut
// down (which fails while anyone else has it open), renamed to its name +
// ".OLD" and brought back online under that name, so it stays usable.
ResultadoRestauracion RestauraCopia(const ConfiguracionBackup& c, const QString& copia,
                                    const QString& password,
                                    const db::Services::Progress& progress = {});
