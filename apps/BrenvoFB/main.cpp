// BrenvoFB, the main program of the workshop.

#include "brenvofb_windows.h"
#include "core/registry/window_factory.h"
#include "core/startup/version.h"
#include "core/utils/wiring.h"
#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/translation.h"
#include "workshop/tsat.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QScreen>

#include <algorithm>

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QApplication app(argc, argv);
    ui::installSpanishTranslation();
    // SIGTERM and SIGINT end the start-up at once, and later close the main
    // window so that its close path runs.
    db::startClient();
    os::exitOnTermination();
    PreparaProgramaBrenvoFB();

    // Creating the main window is the start-up; a stop or an error ends the
    // program there, its message already shown.
    TSAT sat;
    switch (sat.FormCreate()) {
    case ResultadoArranque::Completo: break;
    case ResultadoArranque::Parado: return 0;
    default: return 1;
    }

    // The windows that live for the whole run.
    registry::FabricaVentanas::CreaPermanentes(&sat);

    // The window opens whole on its screen: a remembered or default place
    // may lie partly past the screen's edge (a smaller screen, no window manager).
    if (const QScreen* pantalla = sat.screen()) {
        const QRect area = pantalla->availableGeometry();
        QRect g(sat.geometry().topLeft(), sat.geometry().size().boundedTo(area.size()));
        g.moveLeft(std::clamp(g.left(), area.left(), area.right() - g.width() + 1));
        g.moveTop(std::clamp(g.top(), area.top(), area.bottom() - g.height() + 1));
        if (g != sat.geometry()) sat.setGeometry(g);
    }
    sat.show();
    os::closeOnTermination();
    return os::exitCode(app.exec());
}
