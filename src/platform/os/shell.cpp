#include "platform/os/shell.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QProcess>

namespace os {

bool openWithDefault(const QString& file, const QString& parameters, const QString& folder) {
    const QFileInfo fi(file);
    if (fi.isFile() && fi.isExecutable())
        return QProcess::startDetached(fi.absoluteFilePath(), QProcess::splitCommand(parameters), folder);
    return QProcess::startDetached("xdg-open", {file}, folder);
}

QIcon associatedIcon(const QString& path) {
    QFileIconProvider provider;
    return provider.icon(QFileInfo(path));
}

}  // namespace os
