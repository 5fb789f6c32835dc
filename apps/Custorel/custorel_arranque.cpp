/*
 * Builds and shows the backup window, for a user at a screen or unattended. With the automatic
 * flag and no display variable set, messages are first rerouted to standard error, so that the
 * styling and the window's construction already report there.
 */
#include "custorel_arranque.h"

#include "platform/db/environment.h"
#include "platform/os/termination.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/translation.h"
#include "tools/backup/custorel_window.h"

#include <QApplication>

#include <cstdio>

namespace {

// Run from cron there is no screen: messages go to standard error (which
// cron mails to the user) and a failed backup ends the program.
class StderrResponder : public ui::Responder {
public:
    ui::Answer respond(const ui::Message& m) override {
        std::fprintf(stderr, "Custorel: %s\n", m.text.toLocal8Bit().constData());
        // Answers at once with the first button offered, or Ok when there is none.
        return {m.buttons.isEmpty() ? ui::Result::Ok : m.buttons.first(), {}};
    }
};

// A variable that is set but empty counts as no screen.
bool hasScreen() { return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"); }

}  // namespace

bool CustorelSinPantalla(bool automatico) { return automatico && !hasScreen(); }

std::unique_ptr<backup::TFCustorel> ArrancaCustorel(bool automatico) {
    ui::installSpanishTranslation();
    db::startClient();
    os::exitOnTermination();
    QApplication::setApplicationDisplayName("Backup Firebird Dravik");
    const bool sinPantalla = CustorelSinPantalla(automatico);
    // Static, so that the pointer handed to setResponder stays valid after this function returns.
    static StderrResponder stderrResponder;
    if (sinPantalla) ui::Messages::setResponder(&stderrResponder);
    ui::guard([] { ui::styles::apply("Lavender Classico"); });

    auto w = std::make_unique<backup::TFCustorel>(automatico);
    if (sinPantalla)
        QObject::connect(w.get(), &backup::TFCustorel::backupTerminado, qApp, [](bool ok) {
            if (!ok) QCoreApplication::exit(1);
        });
    w->show();
    return w;
}
