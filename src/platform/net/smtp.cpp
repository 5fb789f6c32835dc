/*
 * Turns a message description into one SMTP delivery through libcurl, with the address and header
 * text helpers that this needs. sendMail rejects unusable input first, then sets connection,
 * login, envelope, headers and MIME parts on one easy handle, and a single blocking perform does
 * the network work. Envelope recipients come from To and Cc together, while the headers show the
 * two lists apart. When a log is given, libcurl's debug output goes through Dialogue, which cuts
 * commands and replies into lines and masks what the client sends during login. Failures reach the
 * caller as exceptions.
 */
#include "platform/net/smtp.h"

#include "platform/net/curl_support.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>

#include <memory>

namespace net {

namespace {

// Control characters count as not plain too, so a name with a tab takes the encoded form in a
// header instead of the quoted one.
bool isPlainAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 32 || c.unicode() > 126) return false;
    return true;
}

// Either character alone counts, since a line break inside a header value would end that header
// and begin another line of the message.
bool hasLineBreak(const QString& s) { return s.contains('\n') || s.contains('\r'); }

struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

// The dialogue as the status window shows it: commands and replies, with the
// authentication exchange masked.
struct Dialogue {
    SmtpLog log;
    bool inAuth = false;
    QString pending[2];  // partial lines per direction

    void line(bool out, const QString& text) {
        // The mechanism name stays visible and the rest is cut: "AUTH PLAIN abc" is logged as ">
        // AUTH PLAIN ****". From here on, client lines are masked whole.
        if (out && text.startsWith("AUTH ", Qt::CaseInsensitive)) {
            inAuth = true;
            log("> " + text.section(' ', 0, 1) + " ****");
            return;
        }
        if (out && inAuth) {
            log("> ****");
            return;
        }
        // A 334 reply asks the client for more login data, so masking goes on; another reply code
        // ends the exchange. The reply itself is logged in both cases.
        if (!out && inAuth && !text.startsWith("334")) inAuth = false;
        log((out ? "> " : "< ") + text);
    }

    // libcurl may deliver part of a line or several lines at once, so text waits in the buffer of
    // its direction until a line feed arrives. "250 O" followed by "K\r\n" gives the single line
    // "< 250 OK".
    void chunk(bool out, const char* data, size_t size) {
        QString& buf = pending[out ? 1 : 0];
        buf += QString::fromUtf8(data, qsizetype(size));
        qsizetype nl;
        while ((nl = buf.indexOf('\n')) >= 0) {
            line(out, buf.left(nl).trimmed());
            buf.remove(0, nl + 1);
        }
    }
};

int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* d = static_cast<Dialogue*>(user);
    switch (type) {
    case CURLINFO_TEXT: {
        const QString t = QString::fromUtf8(data, qsizetype(size)).trimmed();
        if (t.contains("TLS") || t.contains("SSL")) d->log("idSSL:  " + t);
        else if (!t.isEmpty()) d->log(t);
        break;
    }
    case CURLINFO_HEADER_IN: d->chunk(false, data, size); break;
    case CURLINFO_HEADER_OUT: d->chunk(true, data, size); break;
    // Message data and TLS records end here, so the body and the attachments stay out of the log.
    default: break;
    }
    return 0;
}

QByteArray addressList(const QList<MailAddress>& list) {
    QByteArray out;
    for (const MailAddress& a : list) {
        if (a.isEmpty()) continue;
        // Testing the output instead of the loop position keeps a skipped first entry from leaving
        // a leading comma.
        if (!out.isEmpty()) out += ", ";
        out += a.header();
    }
    return out;
}

// The address is later placed between "<" and ">" in the envelope, where a space or another
// bracket would change what the server reads. Empty strings pass, so an unset reply address is
// accepted.
void checkAddress(const MailAddress& a) {
    if (hasLineBreak(a.name) || hasLineBreak(a.address) || a.address.contains('<') || a.address.contains('>') ||
        a.address.contains(' '))
        throw Error(QString("La dirección de correo «%1» no es válida.").arg(a.address));
}

}  // namespace

MailAddress MailAddress::parse(const QString& text) {
    const QString t = text.trimmed();
    // Searching from the end lets the display name contain a "<" of its own; the last pair of
    // brackets holds the address.
    const auto lt = t.lastIndexOf('<');
    const auto gt = t.lastIndexOf('>');
    if (lt >= 0 && gt > lt) {
        QString name = t.left(lt).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) name = name.mid(1, name.size() - 2);
        return {name, t.mid(lt + 1, gt - lt - 1).trimmed()};
    }
    if (t.contains('@')) return {QString(), t};
    return {t, QString()};
}

QByteArray MailAddress::header() const {
    if (name.isEmpty()) return address.toUtf8();
    QByteArray n;
    if (isPlainAscii(name)) {
        QString q = name;
        // Backslashes must be doubled before quotes are escaped, or the backslashes added for the
        // quotes would be doubled as well.
        q.replace('\\', "\\\\").replace('"', "\\\"");
        n = '"' + q.toLatin1() + '"';
    } else {
        // An encoded word is not recognised inside a quoted string, so this form gets no quotes
        // around it.
        n = encodeHeaderText(name);
    }
    return n + " <" + address.toUtf8() + '>';
}

// Walks the text once with two flags, so a separator inside quotes or brackets stays part of the
// entry: "\"B, A\" <a@b>; c@d" gives two addresses. The quotes are kept in the piece because
// MailAddress::parse strips them, and blank pieces are dropped.
QList<MailAddress> parseAddressList(const QString& text) {
    QList<MailAddress> out;
    QString cur;
    bool quoted = false, bracket = false;
    auto flush = [&] {
        if (!cur.trimmed().isEmpty()) out << MailAddress::parse(cur);
        cur.clear();
    };
    for (QChar c : text) {
        if (c == '"' && !bracket) quoted = !quoted;
        else if (c == '<' && !quoted) bracket = true;
        else if (c == '>' && !quoted) bracket = false;
        if ((c == ',' || c == ';') && !quoted && !bracket) flush();
        else cur += c;
    }
    // The last entry has no separator after it, so it is still waiting here.
    flush();
    return out;
}

QByteArray encodeHeaderText(const QString& text) {
    if (isPlainAscii(text)) return text.toLatin1();
    // Encoded words of at most 75 characters, never splitting a character.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty()) return;
        // The line break plus space folds the header; readers ignore that white space between two
        // encoded words, so the text joins up again.
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch(text[i]);
        // Both halves of a surrogate pair are converted together, because one half alone has no
        // valid UTF-8 form.
        if (text[i].isHighSurrogate() && i + 1 < text.size()) ch += text[++i];
        const QByteArray bytes = ch.toUtf8();
        // With the 12 characters of "=?UTF-8?B?" and "?=" a full word has 72 characters, under the
        // limit of 75.
        if (chunk.size() + bytes.size() > 45) flush();  // 45 bytes give 60 base64 characters
        chunk += bytes;
    }
    flush();
    return out;
}

// Input checks come before the handle is set up, so a bad message fails without contacting the
// server. libcurl copies string options but only keeps pointers to the recipient list, the header
// list and the MIME tree, so those must stay alive until curl_easy_perform returns.
void sendMail(const SmtpSettings& s, const MailMessage& m, const SmtpLog& log) {
    const QString peer = QString("servidor de correo %1").arg(s.host);
    if (s.host.trimmed().isEmpty()) throw Error("No se ha indicado el servidor de correo.");
    if (m.from.isEmpty()) throw Error("No se ha indicado la dirección del remitente.");
    QList<MailAddress> recipients;
    for (const auto& a : m.to + m.cc)
        if (!a.isEmpty()) recipients << a;
    if (recipients.isEmpty()) throw Error("No se ha indicado ningún destinatario.");
    for (const auto& a : recipients + QList<MailAddress>{m.from, m.replyTo}) checkAddress(a);
    if (hasLineBreak(m.subject)) throw Error("El asunto no puede tener saltos de línea.");
    for (const QString& f : m.attachments)
        if (!QFileInfo(f).isFile()) throw Error(QString("No se encuentra el fichero adjunto «%1».").arg(f));

    detail::Easy easy;
    CURL* h = easy.get();
    const bool implicit = s.security == SmtpSecurity::ImplicitTls;
    const QByteArray url = QString("%1://%2:%3").arg(implicit ? "smtps" : "smtp", s.host).arg(s.port).toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail when the server offers no STARTTLS, instead of going
    // on unencrypted.
    if (s.security == SmtpSecurity::StartTls) curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = s.caFile.toLocal8Bit();
    if (!s.caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    // This limit covers the whole transfer, attachments included, so large files need a larger
    // value.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(s.timeoutMs));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectTimeoutMs));

    const QByteArray user = s.user.toUtf8(), password = s.password.toUtf8();
    if (s.auth != SmtpAuth::None) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        // "AUTH=LOGIN" allows that one mechanism; "AUTH=*" lets libcurl choose among those the
        // server offers.
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, s.auth == SmtpAuth::Login ? "AUTH=LOGIN" : "AUTH=*");
    }

    const QByteArray from = '<' + m.from.address.toUtf8() + '>';
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    detail::HeaderList rcpt;
    for (const auto& a : recipients) rcpt.append('<' + a.address + '>');
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());

    // Top-level headers of the message.
    QList<QByteArray> lines;
    lines << "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
    // The part after the first "@" becomes the right side of the Message-ID, so "a@b" gives "b";
    // an address without "@" falls back to "localhost".
    const QString domain = m.from.address.section('@', 1);
    lines << "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' +
                 (domain.isEmpty() ? QByteArray("localhost") : domain.toUtf8()) + '>';
    lines << "From: " + m.from.header();
    if (m.sender && !m.sender->isEmpty() && m.sender->address != m.from.address)
        lines << "Sender: " + m.sender->header();
    if (!m.replyTo.isEmpty()) lines << "Reply-To: " + m.replyTo.header();
    lines << "To: " + addressList(m.to);
    if (!addressList(m.cc).isEmpty()) lines << "Cc: " + addressList(m.cc);
    lines << "Subject: " + encodeHeaderText(m.subject);
    if (m.highPriority)
        lines << "X-Priority: 2 (High)"
              << "Importance: high";
    if (m.dispositionNotificationTo && !m.dispositionNotificationTo->isEmpty())
        lines << "Disposition-Notification-To: " + m.dispositionNotificationTo->header();
    detail::HeaderList headers;
    for (const QByteArray& l : lines) headers.append(QString::fromUtf8(l));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    // The smart pointer frees the whole part tree also when an attachment below throws.
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(h));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    QString body = m.body;
    // Existing CRLF pairs are reduced to LF first; otherwise "\r\n" would turn into "\r\r\n".
    body.replace("\r\n", "\n").replace('\n', "\r\n");
    const QByteArray bodyBytes = body.toUtf8();
    curl_mime_data(text, bodyBytes.constData(), size_t(bodyBytes.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    QMimeDatabase types;
    for (const QString& f : m.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        const QByteArray path = f.toLocal8Bit();
        // This records the path and uses its base name as the attachment's file name. The content
        // is read during the transfer, so the file must still be there then.
        if (curl_mime_filedata(part, path.constData()) != CURLE_OK)
            throw Error(QString("No se puede leer el fichero adjunto «%1».").arg(f));
        const QByteArray type = types.mimeTypeForFile(f).name().toLatin1();
        curl_mime_type(part, type.constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());

    Dialogue dialogue;
    dialogue.log = log;
    // Without a log the callback is not installed, which keeps Dialogue from calling an empty
    // std::function.
    if (log) {
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, debugCallback);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, &dialogue);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    }

    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) throw detail::failure(rc, easy.errorBuffer(), peer);
}

}  // namespace net
