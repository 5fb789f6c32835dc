/*
 * Prepares the till and logs the user in before showing its window maximized. Translation,
 * database client and termination handling come first, so they are in place when Arranca() runs; a
 * false result from it destroys the window and gives the caller an empty pointer.
 */
#include "draviktpv_arranque.h"

#include "core/startup/version.h"
#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/translation.h"
#include "pos/main_window.h"

#include <QApplication>
#include <QLocale>

std::unique_ptr<pos::TMain> ArrancaDravikTPV() {
    ui::installSpanishTranslation();
    db::startClient();
    os::exitOnTermination();
    QApplication::setApplicationName("DravikTPV");
    QApplication::setApplicationDisplayName("DravikTPV");
    QApplication::setApplicationVersion(kVersionPrograma);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ui::guard([] { ui::styles::apply("Charcoal Dark Slate"); });

    auto main = std::make_unique<pos::TMain>();
    // The start puts the signals on the window's close path once logged in.
    if (!main->Arranca()) return nullptr;
    main->showMaximized();
    return main;
}
