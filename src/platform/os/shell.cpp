/*
 * Hands files to other programs of the desktop: started as detached processes, or shown through a
 * D-Bus call whose answer is handled later.
 */
#include "platform/os/shell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace os {

bool openWithDefault(const QString& file, const QString& parameters, const QString& folder) {
    const QFileInfo fi(file);
    // Folders usually carry the execute permission too, so isFile() is what sends them to
    // xdg-open.
    if (fi.isFile() && fi.isExecutable())
        return QProcess::startDetached(fi.absoluteFilePath(), QProcess::splitCommand(parameters), folder);
    return QProcess::startDetached("xdg-open", {file}, folder);
}

void showInFileManager(const QString& path, std::function<void()> fallback, const QString& busConnection) {
    QDBusConnection bus = busConnection.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busConnection);
    if (!bus.isConnected()) {
        if (fallback) fallback();
        return;
    }
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    m << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
    // The watcher needs a running event loop to deliver its result. An error reply, or none within
    // 5000 ms, runs the fallback, which the lambda holds by copy because this function has long
    // returned. The watcher has no parent, so it deletes itself.
    auto* w = new QDBusPendingCallWatcher(bus.asyncCall(m, 5000));
    QObject::connect(w, &QDBusPendingCallWatcher::finished, [fallback](QDBusPendingCallWatcher* call) {
        if (call->isError() && fallback) fallback();
        call->deleteLater();
    });
}

QIcon associatedIcon(const QString& path) {
    QFileIconProvider provider;
    return provider.icon(QFileInfo(path));
}

}  // namespace os
