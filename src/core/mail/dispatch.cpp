/*
 * Sends a mail by one of three roads, picked from the settings by EligeViaCorreo. The SMTP and TLS
 * roads both build their connection with ServidorCorreo and their message with MensajeCorreo and
 * hand the two to net::sendMail; the client road starts an external program and passes it the
 * pieces as arguments. Errors thrown on the way end as a message box and a false result, not as
 * exceptions for the caller. The one piece of shared state is the installed settings function,
 * asked again for each mail sent without explicit settings.
 */
#include "core/mail/dispatch.h"

#include "core/mail/gmail_window.h"
#include "core/utils/error.h"

#include "platform/ui/messages.h"

#include <QApplication>
#include <QProcess>
#include <QUrl>

namespace mail {

namespace {

// Built at its first use, so it can be installed from any start-up code whatever the order in
// which files are initialised.
std::function<AjustesCorreo()>& fuente() {
    static std::function<AjustesCorreo()> f;
    return f;
}

// The hourglass for as long as a road works.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each one set needs one restore; the destructor
    // gives it on every way out of the scope, exceptions included.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void instalaAjustesCorreo(std::function<AjustesCorreo()> f) { fuente() = std::move(f); }
AjustesCorreo ajustesCorreo() { return fuente() ? fuente()() : AjustesCorreo{}; }

// The order of the tests matters: mapiMail wins even over a GMAIL server, and a GMAIL server goes
// to TLS even with smtpAuthType 0 or 1.
ViaCorreo EligeViaCorreo(const AjustesCorreo& a) {
    if (a.mapiMail) return ViaCorreo::Cliente;
    if (a.emailServer.toUpper().contains("GMAIL") || a.smtpAuthType == 2) return ViaCorreo::TLS;
    return ViaCorreo::SMTP;
}

// Scans once, character by character; quotes switch the state and are dropped. For example
// "a;b.pdf"; c.pdf gives a;b.pdf and c.pdf. Blank pieces are skipped, and a quote left open makes
// the rest one path.
QStringList SeparaAdjuntos(const QString& archivo) {
    QStringList out;
    QString cur;
    bool quoted = false;
    auto flush = [&] {
        if (!cur.trimmed().isEmpty()) out << cur.trimmed();
        cur.clear();
    };
    for (QChar c : archivo) {
        if (c == '"') quoted = !quoted;
        else if (c == ';' && !quoted) flush();
        else cur += c;
    }
    // The last path has no ";" after it to push it out.
    flush();
    return out;
}

net::MailMessage MensajeCorreo(const AjustesCorreo& a, const QString& De, const QString& Para, const QString& Asunto,
                               const QString& Archivo, const QString& Mensaje, const QString& Respuesta) {
    const net::MailAddress de = net::MailAddress::parse(De);
    const net::MailAddress respuesta = net::MailAddress::parse(Respuesta);
    net::MailMessage m;
    m.from = respuesta.isEmpty() ? de : respuesta;
    // With De named Tienda at address A and a bare reply address B, the mail goes out From Tienda
    // at B with De as Sender.
    if (m.from.name.isEmpty()) m.from.name = de.name;
    if (!de.isEmpty() && de.address.compare(m.from.address, Qt::CaseInsensitive) != 0) m.sender = de;
    m.replyTo = respuesta.isEmpty() ? net::MailAddress{} : net::MailAddress{QString(), respuesta.address};
    m.to = net::parseAddressList(Para);
    m.cc = net::parseAddressList(a.cc);
    m.subject = Asunto;
    m.body = Mensaje;
    m.highPriority = true;
    // The receipt goes to the From address, so to the reply address when there is one.
    if (a.confirmarRecepcion && !m.from.isEmpty())
        m.dispositionNotificationTo = net::MailAddress{m.from.name, m.from.address};
    m.attachments = SeparaAdjuntos(Archivo);
    return m;
}

// The TLS road takes its port from puertoTLS and never looks at emailPort; only the plain road
// parses that text and can throw.
net::SmtpSettings ServidorCorreo(const AjustesCorreo& a, ViaCorreo via) {
    net::SmtpSettings s;
    s.host = a.emailServer.trimmed();
    s.user = a.smtpUser;
    s.password = a.smtpPassword;
    s.caFile = a.ficheroCA;
    if (via == ViaCorreo::TLS) {
        s.port = a.puertoTLS;
        s.security = a.tlsImplicito ? net::SmtpSecurity::ImplicitTls : net::SmtpSecurity::StartTls;
        // No user means no login, whatever the type. With a user, type 0 also ends in Sasl here,
        // while on the plain road it means None.
        s.auth = a.smtpUser.isEmpty()  ? net::SmtpAuth::None
                 : a.smtpAuthType == 1 ? net::SmtpAuth::Login
                                       : net::SmtpAuth::Sasl;
        return s;
    }
    bool ok = false;
    s.port = a.emailPort.trimmed().toInt(&ok);
    // Text such as "abc" or "" leaves ok false; "70000" parses but is outside the port range and
    // is refused as well.
    if (!ok || s.port <= 0 || s.port > 65535)
        throw utils::Error(
            QString("«%1» no es un número de puerto válido para el servidor de correo.").arg(a.emailPort));
    s.auth = a.smtpAuthType == 1   ? net::SmtpAuth::Login
             : a.smtpAuthType == 2 ? net::SmtpAuth::Sasl
                                   : net::SmtpAuth::None;
    return s;
}

QString TextoErrorEnvio(const QString& motivo) { return QString("Error al enviar el mensaje.\n[%1]").arg(motivo); }

int EnviaCorreoMAPI(const AjustesCorreo& a, const QString& De, const QString& Para, const QString& Asunto,
                    const QString& Archivo, const QString& Mensaje, const QString& Respuesta) {
    // Recipients travel as one mailto: address, so none can pass for an option.
    QStringList to;
    // Percent-encoding also covers "," and "?", so an address can neither split the joined list
    // nor add header fields to the mailto: address. The result is plain ASCII, which fromLatin1
    // keeps intact.
    for (const net::MailAddress& r : net::parseAddressList(Para))
        if (!r.isEmpty()) to << QString::fromLatin1(QUrl::toPercentEncoding(r.address, "@"));
    QStringList args{"--utf8", "--subject", Asunto, "--body", Mensaje};
    for (const QString& f : SeparaAdjuntos(Archivo)) args << "--attach" << f;
    args << "mailto:" + to.join(',');

    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(a.clienteCorreo, args);
    int code = 0;
    // Code 3 means no start within 10 seconds and 4 a crash; otherwise it is the program's own
    // exit code.
    if (!p.waitForStarted(10000)) code = 3;  // the mail program cannot be started
    else if (p.waitForFinished(120000)) code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 4;
    // Still running: the mail program has the message in its compose window.
    if (code != 0) ui::Messages::error(QString("Error enviando email (%1).").arg(code));
    return code;
}

bool EnviaCorreoSMTP(const AjustesCorreo& a, const QString& De, const QString& Para, const QString& Asunto,
                     const QString& Archivo, const QString& Mensaje, const QString& Respuesta) {
    // Lives outside the block so that the box below opens after the hourglass is gone.
    QString failure;
    {
        WaitCursor wait;
        try {
            net::sendMail(ServidorCorreo(a, ViaCorreo::SMTP),
                          MensajeCorreo(a, De, Para, Asunto, Archivo, Mensaje, Respuesta));
        } catch (const net::Error& e) {
            failure = e.message();
        } catch (const utils::Error& e) {
            failure = e.message();
        }
    }
    if (!failure.isEmpty()) {
        ui::Messages::error(TextoErrorEnvio(failure));
        return false;
    }
    ui::Messages::notice("Mensaje enviado con éxito.");
    return true;
}

bool EnviaCorreoSSL(const AjustesCorreo& a, const QString& De, const QString& Para, const QString& Asunto,
                    const QString& Archivo, const QString& Mensaje, const QString& Respuesta) {
    TFGmail window(a, QApplication::activeWindow());
    // Envia takes the subject last, unlike the functions here; all are strings, so a swapped order
    // would still compile.
    return window.Envia(De, Para, Archivo, Mensaje, Respuesta, Asunto);
}

bool EnviaCorreo(const AjustesCorreo& a, const QString& De, const QString& Para, const QString& Asunto,
                 const QString& Archivo, const QString& Mensaje, const QString& Respuesta) {
    switch (EligeViaCorreo(a)) {
    case ViaCorreo::Cliente: return EnviaCorreoMAPI(a, De, Para, Asunto, Archivo, Mensaje, Respuesta) == 0;
    case ViaCorreo::TLS: return EnviaCorreoSSL(a, De, Para, Asunto, Archivo, Mensaje, Respuesta);
    case ViaCorreo::SMTP: break;
    }
    return EnviaCorreoSMTP(a, De, Para, Asunto, Archivo, Mensaje, Respuesta);
}

bool EnviaCorreo(const QString& De, const QString& Para, const QString& Asunto, const QString& Archivo,
                 const QString& Mensaje, const QString& Respuesta) {
    return EnviaCorreo(ajustesCorreo(), De, Para, Asunto, Archivo, Mensaje, Respuesta);
}

}  // namespace mail
