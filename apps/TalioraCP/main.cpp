// TalioraCP, the accounting link: exports invoices to the accounting
// program's import files. No login: it attaches as the administrator.

#include "accounting_link/link_window.h"
#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/translation.h"

#include <QApplication>
#include <QFileInfo>

using namespace accounting_link;

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QApplication app(argc, argv);
    ui::installSpanishTranslation();
    db::startClient();
    os::exitOnTermination();
    QApplication::setApplicationDisplayName("Enlace Taliora ContaPlus");
    ui::guard([] { ui::styles::apply("Lavender Classico"); });

    std::unique_ptr<TFMain> w;
    if (!ui::guard([&] { w = TFMain::Arranca(); })) return 1;
    w->show();
    os::closeOnTermination();
    return os::exitCode(app.exec());
}
