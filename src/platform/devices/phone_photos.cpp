/*
 * Receives photos sent by HTTP POST over the local network and hands each complete body to the
 * store callback. start() checks the settings and listens, accept() gives each admitted socket a
 * Client, readFrom() gathers header and body as bytes arrive, and answer() sends the single reply
 * and closes. A socket is in clients_ while it is read and in closing_ once answered; drop()
 * removes it from either. Wrong passwords are counted for the receiver as a whole, not per
 * connection.
 */
#include "platform/devices/phone_photos.h"

#include "platform/os/settings_store.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace devices {

namespace {

constexpr qint64 kMaxHeader = 8 * 1024;

QString reasonOf(int status) {
    switch (status) {
    case 200: return QStringLiteral("OK");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 411: return QStringLiteral("Length Required");
    case 413: return QStringLiteral("Payload Too Large");
    case 415: return QStringLiteral("Unsupported Media Type");
    case 429: return QStringLiteral("Too Many Requests");
    default: return QStringLiteral("Service Unavailable");
    }
}

// Equal texts, compared without stopping at the first difference.
bool sameSecret(const QByteArray& a, const QByteArray& b) {
    // Different sizes already set bits here, so a mere prefix of the right text never matches. The
    // loop runs over `a`, the text received, taking 0 for the bytes `b` lacks.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < a.size(); ++i) diff |= unsigned(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

}  // namespace

// What has been read of one request. length stays -1 until a Content-Length is read, and deleting
// the Client also ends its idle wait.
struct PhotoReceiver::Client {
    QByteArray header;
    bool headerDone = false;
    qint64 length = -1;
    QByteArray body;
    QTimer idle;
};

PhotoReceiverSettings readPhotoReceiverSettings() {
    PhotoReceiverSettings s;
    s.address = os::readSetting("FotosMovil/Direccion").trimmed();
    // readFrom() trims the password it receives too, so spaces around either one don't matter.
    s.password = os::readSetting("FotosMovil/Clave").trimmed();
    bool ok = false;
    const qint64 max = os::readSetting("FotosMovil/TamanoMaximo").toLongLong(&ok);
    // A missing, non-numeric, zero or negative size keeps the default limit.
    if (ok && max > 0) s.maxBytes = max;
    return s;
}

bool isLocalNetworkAddress(const QHostAddress& address) {
    QHostAddress a = address;
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (mapped) a = QHostAddress(v4);
    if (a.isLoopback() || a.isLinkLocal() || a.isUniqueLocalUnicast()) return true;
    if (a.protocol() != QAbstractSocket::IPv4Protocol) return false;
    return a.isInSubnet(QHostAddress("10.0.0.0"), 8) || a.isInSubnet(QHostAddress("172.16.0.0"), 12) ||
           a.isInSubnet(QHostAddress("192.168.0.0"), 16);
}

PhotoReceiver::PhotoReceiver(Store store, QObject* parent) : QObject(parent), store_(std::move(store)) {}

PhotoReceiver::~PhotoReceiver() { stop(); }

bool PhotoReceiver::start(const PhotoReceiverSettings& settings, QString* error) {
    // Whatever was running ends first, so a start that fails leaves the receiver stopped.
    stop();
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (settings.address.isEmpty() || settings.password.isEmpty())
        return fail(QStringLiteral("La recepción de fotos del móvil no está configurada."));
    // A short password falls to guessing even at five tries a minute.
    if (settings.password.size() < kMinPasswordLength)
        return fail(QStringLiteral("La clave de la recepción de fotos del móvil (ajuste «FotosMovil/Clave») debe "
                                   "tener al menos %1 caracteres; no se reciben fotos hasta que la tenga.")
                        .arg(kMinPasswordLength));
    const int colon = int(settings.address.lastIndexOf(':'));
    bool portOk = false;
    const int port = colon > 0 ? settings.address.mid(colon + 1).toInt(&portOk) : -1;
    const QHostAddress host(colon > 0 ? settings.address.left(colon) : QString());
    if (host.isNull() || !portOk || port < 0 || port > 65535)
        return fail(QStringLiteral("La dirección «%1» no tiene la forma dirección:puerto.").arg(settings.address));
    if (!isLocalNetworkAddress(host))
        return fail(QStringLiteral("La dirección «%1» no es de la red local.").arg(settings.address));
    settings_ = settings;
    server_ = new QTcpServer(this);
    if (!server_->listen(host, quint16(port))) {
        const QString why = server_->errorString();
        delete server_;
        server_ = nullptr;
        return fail(QStringLiteral("No se pueden recibir fotos del móvil en «%1»: %2").arg(settings.address, why));
    }
    connect(server_, &QTcpServer::newConnection, this, &PhotoReceiver::accept);
    return true;
}

void PhotoReceiver::stop() {
    for (auto it = clients_.begin(); it != clients_.end(); ++it) {
        // Disconnected before abort(), whose disconnected signal would otherwise call drop() and
        // change clients_ during this loop.
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
        delete it.value();
    }
    clients_.clear();
    for (QTcpSocket* s : std::as_const(closing_)) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    closing_.clear();
    // The sockets are children of the server, so it goes last, after both loops have finished with
    // their pointers. The failure count and any block are kept, so a restart does not lift a
    // block.
    delete server_;
    server_ = nullptr;
}

bool PhotoReceiver::isListening() const { return server_ && server_->isListening(); }

quint16 PhotoReceiver::port() const { return server_ ? server_->serverPort() : 0; }

bool PhotoReceiver::blocked() const { return blockedUntil_ > QDateTime::currentMSecsSinceEpoch(); }

void PhotoReceiver::failed() {
    if (++failures_ >= kMaxFailures) {
        // Counting starts again from zero, so a full set of tries is available once the block
        // ends.
        failures_ = 0;
        blockedUntil_ = QDateTime::currentMSecsSinceEpoch() + kBlockSeconds * 1000;
    }
}

// Its descriptor goes at once; the object at the next turn of the loop.
void PhotoReceiver::drop(QTcpSocket* s) {
    s->disconnect(this);
    // For a socket already answered, take() gives null and the delete does nothing; only closing_
    // holds it then.
    delete clients_.take(s);
    closing_.remove(s);
    s->abort();
    s->deleteLater();
}

void PhotoReceiver::accept() {
    // One newConnection signal can stand for several waiting connections, so all are taken. Those
    // refused are cut without an HTTP reply.
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        if (!isLocalNetworkAddress(s->peerAddress()) || openConnections() >= kMaxConnections) {
            s->abort();
            s->deleteLater();
            continue;
        }
        auto* c = new Client;
        clients_.insert(s, c);
        c->idle.setSingleShot(true);
        connect(&c->idle, &QTimer::timeout, this, [this, s] { drop(s); });
        c->idle.start(settings_.idleMs);
        connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { drop(s); });
    }
}

void PhotoReceiver::answer(QTcpSocket* s, int status, const QString& text) {
    // Converted first because Content-Length counts bytes: "Petición no válida." has 19 characters
    // but 21 bytes, 22 with the newline.
    const QByteArray body = text.toUtf8() + '\n';
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status).toLatin1() + "\r\n";
    reply += "Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\n\r\n" + body;
    s->disconnect(this);
    // The Client is gone from here on, so readFrom() must return straight after answering and not
    // touch it again.
    delete clients_.take(s);
    // Held until the peer has its answer and closes, or the wait runs out.
    closing_.insert(s);
    connect(s, &QTcpSocket::disconnected, this, [this, s] { drop(s); });
    // With the socket as context, this timer is cancelled if the socket is destroyed earlier.
    QTimer::singleShot(settings_.idleMs, s, [this, s] { drop(s); });
    s->write(reply);
    // Closes only after the pending reply has been written, unlike abort(), which would discard
    // it.
    s->disconnectFromHost();
}

void PhotoReceiver::readFrom(QTcpSocket* s) {
    Client* c = clients_.value(s);
    if (!c) return;
    // The header must come whole within the wait; the photo may take longer
    // while its bytes keep coming.
    if (c->headerDone) c->idle.start(settings_.idleMs);
    if (!c->headerDone) {
        // At most 8196 bytes are ever held here: a header of 8192 and its four-byte end mark. With
        // 8000 held, up to 196 more are read.
        c->header += s->read(kMaxHeader + 4 - c->header.size());
        const qsizetype end = c->header.indexOf("\r\n\r\n");
        if (end < 0) {
            if (c->header.size() > kMaxHeader) answer(s, 400, QStringLiteral("Petición no válida."));
            return;
        }
        // This read may have gone past the header, so what follows the blank line is the start of
        // the photo.
        c->body = c->header.mid(end + 4);
        c->header.truncate(end);
        c->headerDone = true;
        c->idle.start(settings_.idleMs);
        const QList<QByteArray> lines = c->header.split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        QByteArray password;
        bool hasLength = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            // A length that isn't a number leaves hasLength false and gets 411 below. If a header
            // is repeated, the last one counts.
            if (name == "content-length") c->length = value.toLongLong(&hasLength);
            else if (name == "x-clave") password = value;
        }
        if (request.size() < 2) return answer(s, 400, QStringLiteral("Petición no válida."));
        if (request[1] != "/foto") return answer(s, 404, QStringLiteral("Envíe las fotos a /foto."));
        if (request[0] != "POST") return answer(s, 405, QStringLiteral("Las fotos se envían con POST."));
        // Checked before the password, so during a block even the right one gets 429 and no
        // further failure is counted.
        if (blocked())
            return answer(s, 429,
                          QStringLiteral("Demasiadas claves erróneas. Espere un minuto y vuelva a intentarlo."));
        if (!sameSecret(password, settings_.password.toUtf8())) {
            failed();
            return answer(s, 401, QStringLiteral("Clave incorrecta."));
        }
        // Only wrong passwords with no right one in between add up to a block.
        failures_ = 0;
        if (!hasLength || c->length < 0) return answer(s, 411, QStringLiteral("Falta el tamaño de la foto."));
        // Decided from the declared length, before the rest of the body is read.
        if (c->length > settings_.maxBytes)
            return answer(s, 413,
                          QStringLiteral("La foto es demasiado grande (máximo %1 bytes).").arg(settings_.maxBytes));
    }
    // Also reached in the same call that completes the header, since bytes already waiting may
    // bring no further readyRead. If 300 bytes came with the header and the length is 200, the
    // difference is -100: nothing is read and the next line cuts the body to 200.
    c->body += s->read(qMax<qint64>(0, c->length - c->body.size()));
    if (c->body.size() > c->length) c->body.truncate(c->length);
    if (c->body.size() < c->length) return;
    QString error;
    // An empty name means the photo was not accepted. The sender then gets the store's own
    // message, or the general one if it gave none.
    const QString name = store_ ? store_(c->body, &error) : QString();
    if (name.isEmpty()) return answer(s, 415, error.isEmpty() ? QStringLiteral("No es una foto JPEG ni PNG.") : error);
    answer(s, 200, QStringLiteral("Foto recibida: %1").arg(name));
}

}  // namespace devices
