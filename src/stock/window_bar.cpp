/*
 * Runs the help viewer under ui::guard, so callers need no try.
 */
#include "stock/window_bar.h"

#include "core/windows/help_viewer.h"
#include "platform/ui/messages.h"

namespace stock {

void MuestraAyuda(const QString& tema) {
    ui::guard([&] { TFHelp::MuestraTema(tema); });
}

}  // namespace stock
