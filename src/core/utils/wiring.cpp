/*
 * Hands the helper library and the mail code functions that read the global parameter records.
 * They read at the moment they are called, so later changes to the records are seen without
 * connecting again.
 */
#include "core/utils/wiring.h"

#include "core/mail/compose_window.h"
#include "core/mail/dispatch.h"
#include "core/utils/parameters.h"

#include "common/parameters.h"

namespace utils {

void conectaParametros() {
    instalaParametros([] {
        // Filled by position: the values must follow the field order of ValoresParametros, and the
        // compiler would not notice the two booleans swapped.
        return ValoresParametros{Parametros.CalculoBeneficioInverso, Parametros.CalcularNIF, ParametrosUsuario.Caja};
    });
    mail::instalaAjustesCorreo([] {
        mail::AjustesCorreo a;
        a.mapiMail = Parametros.MAPIMail;
        a.emailServer = Parametros.EmailServer;
        a.emailPort = Parametros.EmailPort;
        a.smtpUser = Parametros.SMTPuser;
        a.smtpPassword = Parametros.SMTPpassword;  // deciphered by Carga
        a.smtpAuthType = Parametros.SmtpAuthType;
        a.cc = Parametros.CC;
        a.confirmarRecepcion = Parametros.ConfirmarRecepcion;
        return a;
    });
    mail::EntornoMensaje e;
    e.carpetaDocumentos = [] { return Parametros.GetDirectorioDocumentos(); };
    e.de = [] { return ParametrosUsuario.DE; };
    e.responderA = [] { return ParametrosUsuario.Responder_a; };
    // The one function here that writes: it puts the sender and reply address back into the user's
    // record.
    e.guardaRemitente = [](const QString& de, const QString& responderA) {
        ParametrosUsuario.DE = de;
        ParametrosUsuario.Responder_a = responderA;
    };
    mail::instalaEntornoMensaje(e);
}

}  // namespace utils
