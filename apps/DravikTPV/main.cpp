// DravikTPV, the till: sells articles into the day's invoice.

#include "draviktpv_arranque.h"
#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "pos/main_window.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QApplication app(argc, argv);
    const std::unique_ptr<pos::TMain> main = ArrancaDravikTPV();
    // A signal during the start's messages still ends with its code.
    if (!main) return os::exitCode(0);
    return os::exitCode(app.exec());
}
