#pragma once
// The program's own short sounds ("CLICK", "OK", "EXCLAMACION"), played
// without waiting.

#include <QByteArray>
#include <QString>

namespace os {

// The WAV bytes of a built-in sound; empty for an unknown name.
QByteArray builtinSound(const QString& name);

// Plays a built-in sound, stopping the one playing. Throws
// std::invalid_argument for an unknown name; a machine without sound output
// plays nothing and says nothing.
void playSound(const QString& name);

}  // namespace os
