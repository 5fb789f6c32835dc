// DravikTPV, the till: sells articles into the day's invoice.

#include "core/startup/version.h"
#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/translation.h"
#include "pos/main_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QApplication app(argc, argv);
    ui::installSpanishTranslation();
    db::startClient();
    os::exitOnTermination();
    QApplication::setApplicationName("DravikTPV");
    QApplication::setApplicationDisplayName("DravikTPV");
    QApplication::setApplicationVersion(kVersionPrograma);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ui::guard([] { ui::styles::apply("Charcoal Dark Slate"); });

    pos::TMain main;
    // The start puts the signals on the window's close path once logged in.
    if (!main.Arranca()) return os::exitCode(0);
    main.showMaximized();
    return os::exitCode(app.exec());
}
