#pragma once
// The daily automatic backup as one line of the user's crontab, marked as
// ours so that turning it on or off touches no other line.

#include "tools/backup/backup_error.h"

#include <QString>
#include <QTime>

namespace backup {

inline const QString kMarcaTarea = QStringLiteral("# Custorel");

// The command of the task, each part quoted for the shell and "%" escaped
// for cron: [BRENVO_HOME='home'] 'programa' AUTO. Cron turns "\%" into "%"
// and ends the command at any other "%", and a backslash before the
// escaping one would take it away: so every "%" stands outside the quotes,
// after a quote.
QString ComandoTarea(const QString& programa, const QString& home);
// "mm hh * * * <command> # Custorel"
QString LineaTarea(const QTime& hora, const QString& programa, const QString& home);
// The crontab text with our lines taken out and `linea` added (none when empty).
QString CambiaLineaTarea(const QString& crontab, const QString& linea);

// Read the crontab with "crontab -l", change our line, write it back with
// "crontab -". BackupError when crontab cannot be run or refuses.
void ProgramaTarea(const QTime& hora);
void BorraTarea();

// Our line in a crontab text, and its time.
struct TareaProgramada {
    bool existe = false;
    QTime hora;
};
TareaProgramada BuscaTarea(const QString& crontab);
// Our line in the user's crontab; none when crontab cannot be read.
TareaProgramada LeeTarea();

}  // namespace backup
