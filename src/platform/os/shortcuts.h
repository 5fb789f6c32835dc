#pragma once
// Desktop shortcuts as freedesktop ".desktop" launchers.

#include <QString>

namespace os {

// Writes `destinationFolder`/`linkName`.desktop starting `target` with the
// (shell-style) `arguments` in `workingFolder`; an existing file is replaced.
// Returns the path written; throws std::runtime_error when it cannot write.
QString createDesktopShortcut(const QString& target, const QString& arguments,
                              const QString& workingFolder, const QString& destinationFolder,
                              const QString& linkName);

// One argument quoted for the Exec key of a desktop entry.
QString quoteExecArgument(const QString& arg);

}  // namespace os
