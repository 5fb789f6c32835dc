#pragma once
// A message box whose buttons carry the caller's captions.

#include "platform/ui/messages.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace utils {

// Shows `mensaje` with those buttons, captioned in order by `captions`
// (buttons beyond the list keep their usual caption); returns the button
// pressed. Under a test responder the message goes to it like any other.
ui::Result MuestraMensajeBotones(const QString& mensaje, ui::MessageKind tipo, const QList<ui::Result>& botones,
                                 const QStringList& captions);

}  // namespace utils
