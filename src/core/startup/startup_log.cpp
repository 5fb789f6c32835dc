/*
 * Gathers the start-up lines in memory while showing each one on the splash, and writes them to
 * disk together when Guarda is called.
 */
#include "core/startup/startup_log.h"

#include "common/program_files.h"
#include "core/startup/splash.h"
#include "platform/files/file_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QSaveFile>

TLogArranque* LogArranque = nullptr;

void TLogArranque::Guarda(const QString& fichero) const {
    QDir().mkpath(QFileInfo(fichero).absolutePath());
    // QSaveFile replaces the old file only at commit, so a failed write leaves the previous log
    // whole.
    QSaveFile f(fichero);
    QByteArray texto;
    for (const QString& l : lineas_) texto += l.toUtf8() + "\r\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit())
        throw files::FileError(QString("No se puede escribir el fichero %1").arg(fichero));
}

QString FicheroLogArranque() { return GetDirectorioPrograma() + NombrePrograma() + ".LOG"; }

QString LineaLog(const QString& texto, const QTime& hora) { return hora.toString("HH:mm:ss:zzz") + ' ' + texto; }

void Loguea(const QString& linea) {
    if (LogArranque) LogArranque->Anade(linea);
    // "08:05:09:123 Texto" shows as " Texto": the time goes and the blank stays.
    if (SplashFrm) SplashFrm->LProceso->setText(linea.mid(12));
    QCoreApplication::processEvents();
}
