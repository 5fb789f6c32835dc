#include "platform/os/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace os {

QString programFolder()
{
    QString dir = qEnvironmentVariable("BRENVO_HOME");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    return dir.endsWith('/') ? dir : dir + '/';
}

QString programFileName()
{
    QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty() && !QCoreApplication::arguments().isEmpty())
        path = QCoreApplication::arguments().first();
    return QFileInfo(path).fileName();
}

QString desktopFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return {};
    return QDir::cleanPath(dir);
}

}  // namespace os
