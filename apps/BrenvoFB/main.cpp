// BrenvoFB, the main program of the workshop.

#include "brenvofb_windows.h"
#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "workshop/tsat.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QApplication app(argc, argv);
    int salida = 0;
    const std::unique_ptr<TSAT> sat = ArrancaBrenvoFB(salida);
    // `salida` tells the two empty cases apart: 0 when the start-up was stopped, 1 when it failed.
    // Either way the event loop never runs.
    if (!sat) return salida;
    os::closeOnTermination();
    return os::exitCode(app.exec());
}
