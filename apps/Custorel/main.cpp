// Custorel, the backup program. With any command-line argument it makes one
// backup by itself and closes ("AUTO" from the daily schedule).

#include "custorel_arranque.h"
#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "tools/backup/custorel_window.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    const bool automatico = argc > 1;
    // The platform is chosen before the application object exists.
    if (CustorelSinPantalla(automatico)) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::unique_ptr<backup::TFCustorel> w = ArrancaCustorel(automatico);
    os::closeOnTermination();
    return os::exitCode(app.exec());
}
