#pragma once
// The program's own settings of this user, in place of the Windows registry:
// one INI file in the user's configuration folder, one store per maker key.

#include <QString>

namespace os {

// Path of the store file ("<config>/Dravik Software/BRENVO2011.ini").
QString settingsStoreFile();

// Writes a text value directly under the program's key (created when missing).
void writeSetting(const QString& name, const QString& value);

// Reads a value written by writeSetting; `fallback` when absent.
QString readSetting(const QString& name, const QString& fallback = {});

}  // namespace os
