#pragma once
// Desktop shortcuts as freedesktop ".desktop" launchers.

#include <QString>
#include <QStringList>

namespace os {

// Writes `destinationFolder`/`linkName`.desktop starting `target` with the
// (shell-style) `arguments` in `workingFolder`, with the `environment`
// variables ("NAME=value") set through env(1); an existing file is replaced.
// Returns the path written; throws std::runtime_error when it cannot write
// or no folder is given.
QString createDesktopShortcut(const QString& target, const QString& arguments, const QString& workingFolder,
                              const QString& destinationFolder, const QString& linkName,
                              const QStringList& environment = {});

// The user's applications folder of the desktop menus
// ($XDG_DATA_HOME/applications), created when missing.
QString applicationsFolder();

// One argument quoted for the Exec key of a desktop entry.
QString quoteExecArgument(const QString& arg);

}  // namespace os
