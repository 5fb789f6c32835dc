#pragma once
// What the stock windows share beyond their bars (ui::TopBar): the help.

#include <QString>

namespace stock {

// Shows a help topic, its errors as messages.
void MuestraAyuda(const QString& tema);

}  // namespace stock
