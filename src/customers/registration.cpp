/*
 * Fills the window registry with entry points that build a customer window on the stack, run it
 * modally and return its result, so callers need not include these classes.
 */
#include "customers/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "customers/customer_card.h"
#include "customers/document_mail.h"
#include "customers/sales_reps.h"
#include "datamodule/dm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace customers {

void RegistraVentanas() {
    using registry::FabricaVentanas;
    registry::RegistraModal<TFClientes>("TFClientes", &DM);
    registry::RegistraModal<TFComerciales>("TFComerciales", &DM);
    registry::Entradas& e = registry::entradas();
    e.TFClientes.Muestra = [](QWidget* propietario, const QString& nombre) {
        // DM is read at each call, not at registration, so the data module may be created later;
        // while it is null the result is 0 and no window appears.
        if (!DM) return 0;
        TFClientes v(*DM, propietario);
        return v.Muestra(nombre);
    };
    e.TFClientes.AltaCliente = [](QWidget* propietario, QString& nombre) {
        if (!DM) return 0;
        TFClientes v(*DM, propietario);
        return v.AltaCliente(nombre);
    };
    // The message window, made for each message; the caller keeps what it left.
    auto mensaje = [](bool fax) {
        // fax is captured by copy because the returned function outlives the call to mensaje.
        return [fax](QWidget* propietario, const QString& destinatario, const QString& direccion, int documento,
                     registry::Entradas::MensajeEnviado& enviado) {
            // 2 is also the result of a cancelled message, so callers treat both alike; enviado is
            // left untouched.
            if (!DM) return 2;
            TFMail v(*DM, propietario);
            const int r =
                fax ? v.EnviaFax(destinatario, direccion, documento) : v.EnviaMail(destinatario, direccion, documento);
            // Copied whatever the result, and before v is destroyed with its controls.
            enviado.asunto = v.eAsunto->text();
            enviado.texto = v.mResultado->toPlainText();
            enviado.notas = v.cbNotas->isChecked();
            return r;
        };
    };
    e.TFMail.EnviaMail = mensaje(false);
    e.TFMail.EnviaFax = mensaje(true);
}

}  // namespace customers
