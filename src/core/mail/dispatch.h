#pragma once
// The program's mail dispatcher and its three roads: the user's desktop mail
// client, plain SMTP, and SMTP over TLS with a status window.

#include "platform/net/smtp.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace mail {

// What the dispatcher reads of `Parametros` and `ParametrosUsuario`.
struct AjustesCorreo {
    bool mapiMail = false;            // MAPIMail: the desktop mail client
    QString emailServer;              // EmailServer
    QString emailPort = "25";         // EmailPort (text, a whole number)
    QString smtpUser;                 // SMTPuser
    QString smtpPassword;             // SMTPpassword, already deciphered
    int smtpAuthType = 0;             // SmtpAuthType: 0 none, 1 login, 2 SASL
    QString cc;                       // CC
    bool confirmarRecepcion = false;  // ConfirmarRecepcion
    // The TLS road: STARTTLS on this port, or TLS from the start.
    int puertoTLS = 587;
    bool tlsImplicito = false;
    QString ficheroCA;                    // extra trusted certificates; system store when empty
    QString clienteCorreo = "xdg-email";  // program of the desktop road
};

// Installed by the application core (reads the parameter records); an empty
// function gives the defaults above.
void instalaAjustesCorreo(std::function<AjustesCorreo()> fuente);
AjustesCorreo ajustesCorreo();

enum class ViaCorreo { Cliente, SMTP, TLS };
// The client when MAPIMail is set; TLS when the server's name holds "GMAIL"
// (any case) or SmtpAuthType is 2; plain SMTP otherwise.
ViaCorreo EligeViaCorreo(const AjustesCorreo& a);

// Attachment list: paths separated by ";", a path may be in double quotes.
QStringList SeparaAdjuntos(const QString& archivo);

// The message of a mail: From is the reply address (named De when De is no
// address), Sender De when it is another address, Reply-To the reply address,
// CC from the settings, high priority, the read-receipt header when asked.
net::MailMessage MensajeCorreo(const AjustesCorreo& a, const QString& De, const QString& Para, const QString& Asunto,
                               const QString& Archivo, const QString& Mensaje, const QString& Respuesta);
// Connection settings of the SMTP and TLS roads; utils::Error when the port
// is no whole number.
net::SmtpSettings ServidorCorreo(const AjustesCorreo& a, ViaCorreo via);

// Sends one mail by the road the settings choose; each road tells the user
// how it went. True when the mail left (or, on the client road, was handed
// to the user's mail program).
bool EnviaCorreo(const QString& De, const QString& Para, const QString& Asunto, const QString& Archivo,
                 const QString& Mensaje, const QString& Respuesta);
bool EnviaCorreo(const AjustesCorreo& a, const QString& De, const QString& Para, const QString& Asunto,
                 const QString& Archivo, const QString& Mensaje, const QString& Respuesta);

// The desktop mail client's compose window; returns its exit code (0 = handed over).
int EnviaCorreoMAPI(const AjustesCorreo& a, const QString& De, const QString& Para, const QString& Asunto,
                    const QString& Archivo, const QString& Mensaje, const QString& Respuesta);
bool EnviaCorreoSMTP(const AjustesCorreo& a, const QString& De, const QString& Para, const QString& Asunto,
                     const QString& Archivo, const QString& Mensaje, const QString& Respuesta);
bool EnviaCorreoSSL(const AjustesCorreo& a, const QString& De, const QString& Para, const QString& Asunto,
                    const QString& Archivo, const QString& Mensaje, const QString& Respuesta);

// "Error al enviar el mensaje." with the reason, as the error box shows it.
QString TextoErrorEnvio(const QString& motivo);

}  // namespace mail
