// TalioraCP, the accounting link: exports invoices to the accounting
// program's import files. No login: it attaches as the administrator.

#include "accounting_link/link_window.h"
#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "taliora_arranque.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QApplication app(argc, argv);
    const std::unique_ptr<accounting_link::TFMain> w = ArrancaTalioraCP();
    if (!w) return 1;
    os::closeOnTermination();
    return os::exitCode(app.exec());
}
