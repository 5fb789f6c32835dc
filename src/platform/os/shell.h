#pragma once
// Starting other programs and opening files with the user's programs.

#include <QIcon>
#include <QString>
#include <QStringList>

namespace os {

// Opens `file` as the desktop would: an executable program is started with
// `parameters` (split shell-style) in `folder`; any other file or address is
// handed to xdg-open. Returns false when nothing could be started.
bool openWithDefault(const QString& file, const QString& parameters = {}, const QString& folder = {});

// The icon the desktop shows for the file (by its type).
QIcon associatedIcon(const QString& path);

}  // namespace os
