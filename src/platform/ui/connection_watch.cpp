/*
 * Installs the handler that answers a lost database connection with a question and a retry loop,
 * and takes it away again. Each turn of the loop asks, unless a password has just been typed, then
 * tries to reconnect; a failure leads either to another question or to the password box. The
 * handler holds only a guarded pointer, so it may outlive the connection and then just shows the
 * message.
 */
#include "platform/ui/connection_watch.h"

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/ui/messages.h"

#include <QPointer>

#include <utility>

namespace ui {

namespace {

const QString kPerdida = QStringLiteral(
    "%1\n\nLo que estaba guardando no se ha guardado; lo que tiene en pantalla sin guardar sigue ahí "
    "y podrá guardarlo de nuevo.\n\n¿Volver a conectar con la base de datos?");
const QString kSigue = QStringLiteral("El servidor de la base de datos sigue sin responder.");
const QString kRecuperada =
    QStringLiteral("Conexión con la base de datos recuperada. Guarde de nuevo lo que tenía en pantalla sin guardar.");

}  // namespace

void watchConnection(db::Connection& connection, std::function<void()> afterReconnect) {
    QPointer<db::Connection> c(&connection);
    setConnectionLostHandler([c, after = std::move(afterReconnect)](const QString& message) {
        static bool asking = false;  // an action the question's own events start meets it too
        if (asking || !c) {
            Messages::error(message);
            return;
        }
        asking = true;
        QString said = message;
        bool asked = false;  // a password typed: tried at once
        for (;;) {
            // The flag is read and cleared in one step, so a typed password skips the question for
            // a single attempt.
            if (!std::exchange(asked, false) &&
                Messages::ask(MessageKind::Warning, kPerdida.arg(said), {Result::Retry, Result::Cancel},
                              Result::Retry) != Result::Retry)
                break;
            try {
                c->reconnect();
            } catch (const db::Error& e) {
                // Only a refused login leads to the password box; other database errors change the
                // text and ask again.
                if (!e.isLoginRefused()) {
                    said = kSigue;
                    continue;
                }
                // The server was set up again with another password.
                const std::optional<QString> clave = Messages::password(
                    QStringLiteral("Conexión"),
                    QStringLiteral("El servidor no acepta la contraseña de %1. Contraseña:").arg(c->params().user));
                if (!clave) break;
                // The parameters are set as a whole, so a copy is taken and only its password
                // changed.
                db::ConnectionParams p = c->params();
                p.password = *clave;
                c->setParams(p);
                asked = true;
                continue;
            }
            Messages::information(kRecuperada);
            if (after) {
                try {
                    after();
                } catch (const std::exception&) {
                    // The windows read again at their next action.
                }
            }
            break;
        }
        asking = false;
    });
}

void unwatchConnection() { setConnectionLostHandler({}); }

}  // namespace ui
