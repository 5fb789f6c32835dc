#pragma once
// Starting other programs and opening files with the user's programs.

#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>

namespace os {

// Opens `file` as the desktop would: an executable program is started with
// `parameters` (split shell-style) in `folder`; any other file or address is
// handed to xdg-open. Returns false when nothing could be started.
bool openWithDefault(const QString& file, const QString& parameters = {}, const QString& folder = {});

// Shows `path` selected in the desktop's file manager (the freedesktop
// FileManager1 interface on the session bus, or on the bus connection of
// that name). Without a bus, or when no file manager answers, runs
// `fallback` instead (opening the folder). The call does not wait for the
// file manager: the answer comes later.
void showInFileManager(const QString& path, std::function<void()> fallback, const QString& busConnection = {});

// The icon the desktop shows for the file (by its type).
QIcon associatedIcon(const QString& path);

}  // namespace os
