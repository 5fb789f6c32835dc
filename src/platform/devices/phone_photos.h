#pragma once
// Photos sent from phones on the local network: a small HTTP receiver. A
// phone posts the picture's bytes to "/foto" with the receiver's password
// in the header "X-Clave"; the receiver hands them to the program, which
// stores them (or refuses them) and answers in words the phone can show.
//
// It listens only on a private-network or loopback address of this
// machine, serves only peers of such networks, takes at most `maxBytes`
// per photo, and after five wrong passwords from one address refuses that
// address for a minute. It is off unless an address and a password are set.

#include <QHash>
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

    // Wrong passwords from one address before it is refused for a while.
    static constexpr int kMaxFailures = 5;
    static constexpr int kBlockSeconds = 60;

private:
    struct Client;
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, int status, const QString& text);
    bool blocked(const QHostAddress& peer);
    void failed(const QHostAddress& peer);

    Store store_;
    PhotoReceiverSettings settings_;
    QTcpServer* server_ = nullptr;
    QHash<QTcpSocket*, Client*> clients_;
    struct Failures {
        int count = 0;
        qint64 blockedUntil = 0;  // ms since epoch
    };
    QHash<QString, Failures> failures_;
};

}  // namespace devices
