/*
 * Starts a loopback SMTP server on construction and turns the mails it has received into sender,
 * recipients and body, trimmed so that tests compare plain text.
 */
#include "test_mail.h"

#include "platform/net/mail_support.h"

#include <QJsonArray>

namespace test {

ServidorCorreo::ServidorCorreo() : servidores_(std::make_unique<MailServers>()) {
    puerto_ = servidores_->start("smtp");
}

// Defaulted here, where MailServers is a complete type; the header only forward-declares it, and
// unique_ptr cannot delete an incomplete type.
ServidorCorreo::~ServidorCorreo() = default;

QList<CorreoPrueba> ServidorCorreo::recibidos() const {
    QList<CorreoPrueba> out;
    for (const ReceivedMail& m : servidores_->received("smtp")) {
        CorreoPrueba c;
        c.de = m.envelope["from"].toString();
        for (const QJsonValue& v : m.envelope["rcpt"].toArray()) c.para << v.toString();
        c.cuerpo = m.body.trimmed();
        out << c;
    }
    return out;
}

}  // namespace test
