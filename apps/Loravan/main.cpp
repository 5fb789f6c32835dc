// Loravan, the converter: run once to carry the old Paradox-based version's
// tables and settings into the Firebird database.

#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "platform/ui/translation.h"
#include "tools/converter/loravan_window.h"

#include <QApplication>
#include <QFileInfo>

using namespace converter;

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QApplication app(argc, argv);
    ui::installSpanishTranslation();
    db::startClient();
    os::exitOnTermination();
    QApplication::setApplicationName("Loravan");
    QApplication::setApplicationDisplayName("Loravan");
    TMain Main;
    Main.show();
    os::closeOnTermination();
    return os::exitCode(app.exec());
}
