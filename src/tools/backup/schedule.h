#pragma once
// The daily automatic backup as one line of the user's crontab, marked as
// ours so that turning it on or off touches no other line.

#include "tools/backup/backup_error.h"

#include <QString>
#include <QTime>

inline const QString kMarcaTarea = QStringLiteral("# Custorel");

// The command of the task, each part quoted for the shell and "%" escaped
// for cron: [BRENVO_HOME='home'] 'programa' AUTO
QString ComandoTarea(const QString& programa, const QString& home);
// "mm hh * * * <command> # Custorel"
QString LineaTarea(const QTime& hora, const QString& programa, const QString& home);
// The crontab text with our lines taken out and `linea` added (none when empty).
QString CambiaLineaTarea(const QString& crontab, const QString& linea);

// Read the crontab with "crontab -l", change our line, write it back with
// "crontab -". BackupError when crontab cannot be run or refuses.
void ProgramaTarea(const QTime& hora);
void BorraTarea();
