#pragma once
// Sending one mail over SMTP with libcurl: plain, explicit TLS (STARTTLS) or
// implicit TLS, with login, MIME body and base64 attachments.

#include "platform/net/error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace net {

enum class SmtpSecurity { None, StartTls, ImplicitTls };
enum class SmtpAuth { None, Login, Sasl };  // Sasl: the best mechanism the server offers

struct SmtpSettings {
    QString host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::None;
    SmtpAuth auth = SmtpAuth::None;
    QString user;
    QString password;  // never logged
    QString caFile;    // extra trusted certificates (PEM); system store when empty
    int timeoutMs = 60000;
    int connectTimeoutMs = 15000;
};

struct MailAddress {
    QString name;
    QString address;
    bool isEmpty() const { return address.trimmed().isEmpty(); }
    // "Name <a@b>" or "a@b" (or a bare name, which gives no address).
    static MailAddress parse(const QString& text);
    // Header form, display name encoded when it is not plain ASCII.
    QByteArray header() const;
};

// "a@b, Name <c@d>; e@f": split at "," and ";" outside quotes and brackets.
QList<MailAddress> parseAddressList(const QString& text);

struct MailMessage {
    MailAddress from;  // header From and envelope sender
    std::optional<MailAddress> sender;
    MailAddress replyTo;
    QList<MailAddress> to;
    QList<MailAddress> cc;
    QString subject;
    QString body;  // plain text
    bool highPriority = false;
    std::optional<MailAddress> dispositionNotificationTo;  // read receipt
    QStringList attachments;                               // file paths
};

// One line of the dialogue with the server, without secrets.
using SmtpLog = std::function<void(const QString&)>;

// Returns only when the server accepted the message; throws net::Error with a
// Spanish message otherwise.
void sendMail(const SmtpSettings& settings, const MailMessage& message, const SmtpLog& log = {});

// RFC 2047 encoded-words for a header text that is not plain ASCII.
QByteArray encodeHeaderText(const QString& text);

}  // namespace net
