/*
 * Sets up translation, database client, termination handling and application names, in that order,
 * then returns the converter window already shown and owned by the caller.
 */
#include "loravan_arranque.h"

#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "platform/ui/translation.h"
#include "tools/converter/loravan_window.h"

#include <QApplication>

std::unique_ptr<converter::TMain> ArrancaLoravan() {
    ui::installSpanishTranslation();
    db::startClient();
    os::exitOnTermination();
    QApplication::setApplicationName("Loravan");
    QApplication::setApplicationDisplayName("Loravan");
    auto w = std::make_unique<converter::TMain>();
    w->show();
    return w;
}
