/*
 * Starts the accounting link and hands its window, already shown, to the caller.
 */
#include "taliora_arranque.h"

#include "accounting_link/link_window.h"
#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/translation.h"

#include <QApplication>

std::unique_ptr<accounting_link::TFMain> ArrancaTalioraCP() {
    ui::installSpanishTranslation();
    db::startClient();
    os::exitOnTermination();
    QApplication::setApplicationDisplayName("Enlace Taliora ContaPlus");
    ui::guard([] { ui::styles::apply("Lavender Classico"); });

    std::unique_ptr<accounting_link::TFMain> w;
    // `w` is assigned only if Arranca() returns; when guard reports a failure the caller gets an
    // empty pointer, which main() turns into exit code 1.
    if (!ui::guard([&] { w = accounting_link::TFMain::Arranca(); })) return nullptr;
    w->show();
    return w;
}
