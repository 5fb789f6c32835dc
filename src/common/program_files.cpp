/*
 * Works out where the programs keep their settings: a program folder that an environment variable
 * can redirect, and a per-user folder under the system's configuration location. Both folders end
 * in a slash, so a file name can be appended directly.
 */
#include "common/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString AnadeBarraFinal(const QString& path) { return path.endsWith('/') ? path : path + '/'; }

QString GetDirectorioPrograma() {
    QString home = qEnvironmentVariable("BRENVO_HOME");
    if (home.isEmpty()) home = QCoreApplication::applicationDirPath();
    // A relative BRENVO_HOME is resolved against the current directory. cleanPath drops a trailing
    // slash, which is then put back.
    return AnadeBarraFinal(QDir::cleanPath(QDir(home).absolutePath()));
}

QString NombrePrograma() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

QString NombreIni(const QString& programa) {
    QString name = QFileInfo(programa).completeBaseName() + ".INI";
    return name.replace("KRV", "2011", Qt::CaseSensitive);
}

QString GetServerIni(const QString& programa) {
    QString path = GetDirectorioPrograma() + QFileInfo(programa).completeBaseName() + ".INI";
    return path.replace("KRV", "2011", Qt::CaseSensitive);
}

QString GetDirectorioPuesto() {
    return AnadeBarraFinal(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
           "Taliora Brenvo Vesprel/";
}

QString GetPuestoIni(const QString& programa) { return GetDirectorioPuesto() + NombreIni(programa); }
