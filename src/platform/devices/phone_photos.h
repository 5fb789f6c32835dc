#pragma once
// Photos sent from phones on the local network: a small HTTP receiver. A
// phone posts the picture's bytes to "/foto" with the receiver's password
// in the header "X-Clave"; the receiver hands them to the program, which
// stores them (or refuses them) and answers in words the phone can show.
//
// It listens only on a private-network or loopback address of this
// machine, serves only peers of such networks, takes at most `maxBytes`
// per photo, holds a few connections at a time (more are closed at once)
// and drops one that stays silent. Wrong passwords share one budget,
// whatever address they come from: after five, every password is refused
// for a minute. It is off unless an address and a password of at least
// eight characters are set.

#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>

#include <functional>

class QHostAddress;
class QTcpServer;
class QTcpSocket;

namespace devices {

struct PhotoReceiverSettings {
    QString address;  // "192.168.1.20:8765"; empty: off
    QString password;
    qint64 maxBytes = 20 * 1024 * 1024;
    // A connection that sends nothing for this long, or has not sent its
    // whole header within it, is closed; so is one that does not take its
    // answer.
    int idleMs = 30000;
};

// The settings "FotosMovil/Direccion", "FotosMovil/Clave" and
// "FotosMovil/TamanoMaximo" (bytes) of the program's settings store.
PhotoReceiverSettings readPhotoReceiverSettings();

// Whether the address is of a private network, link-local or loopback.
bool isLocalNetworkAddress(const QHostAddress& a);

class PhotoReceiver : public QObject {
    Q_OBJECT
public:
    // What the program does with a photo: the name it was stored under, or
    // an empty name and the reason in `error`.
    using Store = std::function<QString(const QByteArray& bytes, QString* error)>;

    PhotoReceiver(Store store, QObject* parent = nullptr);
    ~PhotoReceiver() override;

    // Starts listening; false with the reason in `error` (off, an address
    // that is no local one, a port in use). Port 0 takes a free one.
    bool start(const PhotoReceiverSettings& settings, QString* error);
    void stop();
    bool isListening() const;
    quint16 port() const;
    // Connections open now, answered ones that are still closing included.
    int openConnections() const { return int(clients_.size() + closing_.size()); }

    // Wrong passwords, from any address, before every password is refused for a while.
    static constexpr int kMaxFailures = 5;
    static constexpr int kBlockSeconds = 60;
    // Connections held at once; a phone sends its photos one at a time.
    static constexpr int kMaxConnections = 16;
    static constexpr int kMinPasswordLength = 8;

private:
    struct Client;
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, int status, const QString& text);
    bool blocked() const;
    void failed();
    void drop(QTcpSocket* socket);

    Store store_;
    PhotoReceiverSettings settings_;
    QTcpServer* server_ = nullptr;
    QHash<QTcpSocket*, Client*> clients_;
    QSet<QTcpSocket*> closing_;  // answered, their answer on its way
    int failures_ = 0;
    qint64 blockedUntil_ = 0;  // ms since epoch
};

}  // namespace devices
