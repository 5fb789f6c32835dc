#pragma once
// Where the suite keeps its files on this machine.

#include <QString>

namespace os {

// The program folder with a trailing "/": BRENVO_HOME when set, else the
// folder of the running executable.
QString programFolder();

// The running program's file name without folder ("BrenvoFB").
QString programFileName();

// The user's desktop folder with no trailing "/"; empty when it does not exist.
QString desktopFolder();

}  // namespace os
