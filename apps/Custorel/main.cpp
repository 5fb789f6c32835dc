// Custorel, the backup program. With any command-line argument it makes one
// backup by itself and closes ("AUTO" from the daily schedule).

#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/translation.h"
#include "tools/backup/custorel_window.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

using namespace backup;

namespace {

// Run from cron there is no screen: messages go to standard error (which
// cron mails to the user) and a failed backup ends the program.
class StderrResponder : public ui::Responder {
public:
    ui::Answer respond(const ui::Message& m) override {
        std::fprintf(stderr, "Custorel: %s\n", m.text.toLocal8Bit().constData());
        return {m.buttons.isEmpty() ? ui::Result::Ok : m.buttons.first(), {}};
    }
};

bool hasScreen() { return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"); }

}  // namespace

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    const bool automatico = argc > 1;
    const bool sinPantalla = automatico && !hasScreen();
    if (sinPantalla) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::installSpanishTranslation();
    db::startClient();
    os::exitOnTermination();
    QApplication::setApplicationDisplayName("Backup Firebird Dravik");
    StderrResponder stderrResponder;
    if (sinPantalla) ui::Messages::setResponder(&stderrResponder);
    ui::guard([] { ui::styles::apply("Lavender Classico"); });

    TFCustorel w(automatico);
    if (sinPantalla)
        QObject::connect(&w, &TFCustorel::backupTerminado, &app, [](bool ok) {
            if (!ok) QCoreApplication::exit(1);
        });
    w.show();
    os::closeOnTermination();
    return os::exitCode(app.exec());
}
