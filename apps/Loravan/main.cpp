// Loravan, the converter: run once to carry the old Paradox-based version's
// tables and settings into the Firebird database.

#include "loravan_arranque.h"
#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "tools/converter/loravan_window.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QApplication app(argc, argv);
    const std::unique_ptr<converter::TMain> w = ArrancaLoravan();
    os::closeOnTermination();
    return os::exitCode(app.exec());
}
