/*
 * Finds the program, shipped-resource and desktop folders, and seeds program folders with shipped
 * files. Environment variables come before locations derived from the executable.
 * completeFromShipped joins the same relative name to the shipped and the program folder and lets
 * completeFolder copy down the tree.
 */
#include "platform/os/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <stdexcept>

namespace os {

QString programFolder() {
    QString dir = qEnvironmentVariable("BRENVO_HOME");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty()) dir = QDir::currentPath();
    // A relative BRENVO_HOME is resolved against the current directory. Cleaning drops a trailing
    // slash except for the root, hence the test before one is added.
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    return dir.endsWith('/') ? dir : dir + '/';
}

QString programFileName() {
    QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty() && !QCoreApplication::arguments().isEmpty()) path = QCoreApplication::arguments().first();
    return QFileInfo(path).fileName();
}

QString shippedFolder() {
    QStringList candidates;
    const QString env = qEnvironmentVariable("BRENVO_RESOURCES");
    if (!env.isEmpty()) candidates << env;
    const QString exe = QCoreApplication::applicationDirPath();
    if (!exe.isEmpty()) candidates << exe + "/resources" << exe + "/../share/taliora-brenvo-vesprel";
    // The first candidate that is a real directory wins, so a BRENVO_RESOURCES that names none
    // falls through to the next. Symbolic links are resolved in the result.
    for (const QString& c : candidates)
        if (QFileInfo(c).isDir()) return QDir::cleanPath(QFileInfo(c).canonicalFilePath()) + '/';
    return {};
}

namespace {

int completeFolder(const QString& from, const QString& to) {
    int copied = 0;
    const QDir source(from);
    const QFileInfoList files = source.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // Tested once before copying, and for this folder's own files only: subfolders do not make it
    // count as filled.
    const bool empty = QDir(to).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
    if (empty && !files.isEmpty()) {
        if (!QDir().mkpath(to)) throw std::runtime_error(("No se puede crear la carpeta «" + to + "».").toStdString());
        for (const QFileInfo& f : files) {
            const QString target = to + '/' + f.fileName();
            // A subfolder with the file's name passes the emptiness test, so the target can
            // already exist; it is left alone.
            if (QFileInfo::exists(target)) continue;
            if (!QFile::copy(f.filePath(), target))
                throw std::runtime_error(("No se puede copiar «" + f.filePath() + "» en «" + to + "».").toStdString());
            // Shipped files may be read-only: the user's copies are not.
            QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
            ++copied;
        }
    }
    // Subfolders are visited even when this folder was left as it is. If the user has a file here
    // but lacks "sub", the files of "sub" are still copied.
    for (const QFileInfo& d : source.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        copied += completeFolder(d.filePath(), to + '/' + d.fileName());
    return copied;
}

}  // namespace

int completeFromShipped(const QString& relativeFolder) {
    const QString shipped = shippedFolder();
    if (shipped.isEmpty()) return 0;
    const QString from = QDir::cleanPath(shipped + relativeFolder);
    if (!QFileInfo(from).isDir()) return 0;
    return completeFolder(from, QDir::cleanPath(programFolder() + relativeFolder));
}

QString desktopFolder() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) return {};
    return QDir::cleanPath(dir);
}

}  // namespace os
