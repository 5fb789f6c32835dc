// The phone-photo receiver on loopback: the password, the size limit, the
// refusal of addresses outside the local network, the pause after many
// wrong passwords from any addresses, the bound on connections held at once
// and on silent ones, and what the program's answer becomes for the phone.

#include "platform/devices/phone_photos.h"
#include "platform/devices/support/phone_client.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

using devices::PhotoReceiver;

const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x');
const QString kClave = "4321-foto";

// Runs the loop until `done` holds or ten seconds pass; whether it holds.
bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// A connection from a loopback address of its own (127.0.0.0/8 is all
// this machine's), in this thread: the receiver answers while it waits.
std::unique_ptr<QTcpSocket> connectFrom(const QString& from, quint16 port) {
    auto s = std::make_unique<QTcpSocket>();
    s->bind(QHostAddress(from));
    s->connectToHost(QHostAddress::LocalHost, port);
    return s;
}

int statusFrom(const QString& from, quint16 port, const QByteArray& password) {
    const std::unique_ptr<QTcpSocket> s = connectFrom(from, port);
    if (!waitFor([&] { return s->state() == QAbstractSocket::ConnectedState; })) return 0;
    s->write("POST /foto HTTP/1.1\r\nX-Clave: " + password + "\r\nContent-Length: " + QByteArray::number(kPng.size()) +
             "\r\n\r\n" + kPng);
    QByteArray reply;
    waitFor([&] {
        reply += s->readAll();
        return s->state() == QAbstractSocket::UnconnectedState;
    });
    reply += s->readAll();
    return reply.split(' ').value(1).toInt();
}

int openDescriptors() { return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size()); }

class PhotoReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        receiver_ = std::make_unique<PhotoReceiver>([this](const QByteArray& b, QString* error) {
            if (!b.startsWith("\x89PNG")) {
                *error = "No es una foto JPEG ni PNG.";
                return QString();
            }
            stored_ << b;
            return QString("NR7_Foto%1.png").arg(stored_.size(), 2, 10, QChar('0'));
        });
        QString error;
        ASSERT_TRUE(receiver_->start({"127.0.0.1:0", kClave, 1000}, &error)) << error.toStdString();
    }
    std::unique_ptr<PhotoReceiver> receiver_;
    QList<QByteArray> stored_;
};

TEST_F(PhotoReceiverTest, APhotoWithThePasswordIsStoredAndTheRestRefused) {
    const quint16 port = receiver_->port();
    struct Case {
        const char* what;
        QByteArray password, bytes, path;
        int status;
        QString text;
    };
    const Case cases[] = {
        {"the photo", "4321-foto", kPng, "/foto", 200, "Foto recibida: NR7_Foto01.png"},
        {"a wrong password", "4321-fot", kPng, "/foto", 401, "Clave incorrecta."},
        {"no password", "", kPng, "/foto", 401, "Clave incorrecta."},
        {"too big", "4321-foto", kPng + QByteArray(1000, 'y'), "/foto", 413,
         "La foto es demasiado grande (máximo 1000 bytes)."},
        {"no photo", "4321-foto", QByteArray("GIF89a") + QByteArray(40, 'z'), "/foto", 415,
         "No es una foto JPEG ni PNG."},
        {"another path", "4321-foto", kPng, "/../etc/passwd", 404, "Envíe las fotos a /foto."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::PhoneAnswer a = test::postPhoto(port, c.password, c.bytes, c.path);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.text, c.text);
    }
    ASSERT_EQ(stored_.size(), 1);
    EXPECT_EQ(stored_[0], kPng);
}

// Five wrong passwords, from one address or from many: a minute of
// refusals for every address, the right password included; the count starts
// again after a right one. The guesses leave no entry per address behind.
TEST_F(PhotoReceiverTest, WrongPasswordsFromAnyAddressShareOneBudget) {
    const quint16 port = receiver_->port();
    for (int i = 0; i < PhotoReceiver::kMaxFailures - 1; ++i)
        EXPECT_EQ(test::postPhoto(port, "0000-0000", kPng).status, 401);
    EXPECT_EQ(test::postPhoto(port, kClave.toUtf8(), kPng).status, 200);
    for (int i = 0; i < PhotoReceiver::kMaxFailures; ++i)
        EXPECT_EQ(statusFrom(QString("127.0.%1.%2").arg(i / 200).arg(2 + i % 200), port, "0000-0000"), 401) << i;
    for (const char* from : {"127.0.0.1", "127.0.9.9", "127.3.2.1"})
        EXPECT_EQ(statusFrom(from, port, kClave.toUtf8()), 429) << from;
    EXPECT_EQ(stored_.size(), 1);
}

// Many connections that send nothing: the receiver holds a few and closes
// the rest at once, so its descriptors stay bounded, and a photo goes through
// once they are gone. A connection that stays silent, or drips its header,
// is closed after the wait of its setting.
TEST_F(PhotoReceiverTest, ConnectionsAreBoundedAndSilentOnesClosed) {
    const quint16 port = receiver_->port();
    const int before = openDescriptors();
    // In waves below the system's queue of connections not yet accepted,
    // whose overflow the receiver never sees.
    constexpr int kWaves = 3, kPerWave = 45;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    auto closedByReceiver = [&] {
        int n = 0;
        for (const auto& c : clients) n += c->state() == QAbstractSocket::UnconnectedState;
        return n;
    };
    for (int w = 0; w < kWaves; ++w) {
        for (int i = 0; i < kPerWave; ++i)
            clients.push_back(connectFrom(QString("127.1.%1.%2").arg(w).arg(2 + i), port));
        const int expected = int(clients.size()) - PhotoReceiver::kMaxConnections;
        EXPECT_TRUE(waitFor([&] { return closedByReceiver() >= expected; }))
            << closedByReceiver() << " of " << clients.size() << " closed";
    }
    EXPECT_LE(receiver_->openConnections(), PhotoReceiver::kMaxConnections);
    // The clients' own descriptors aside, the receiver's stay within its bound.
    int clientsOpen = 0;
    for (const auto& c : clients) clientsOpen += c->state() != QAbstractSocket::UnconnectedState;
    EXPECT_LE(openDescriptors() - before - clientsOpen, PhotoReceiver::kMaxConnections + 2);
    clients.clear();
    EXPECT_TRUE(waitFor([&] { return receiver_->openConnections() == 0; }));
    EXPECT_EQ(test::postPhoto(port, kClave.toUtf8(), kPng).status, 200);

    QString error;
    devices::PhotoReceiverSettings quick{"127.0.0.1:0", kClave, 1000};
    quick.idleMs = 300;
    ASSERT_TRUE(receiver_->start(quick, &error)) << error.toStdString();
    const std::unique_ptr<QTcpSocket> silent = connectFrom("127.2.0.1", receiver_->port());
    const std::unique_ptr<QTcpSocket> drip = connectFrom("127.2.0.2", receiver_->port());
    ASSERT_TRUE(waitFor([&] { return drip->state() == QAbstractSocket::ConnectedState; }));
    const QByteArray header = "POST /foto HTTP/1.1\r\nX-Clave: 4321-foto\r\nContent-Length: 48\r\n";
    QTimer dripper;
    int sent = 0;
    QObject::connect(&dripper, &QTimer::timeout, [&] {
        if (drip->state() == QAbstractSocket::ConnectedState) drip->write(header.mid(sent++ % header.size(), 1));
    });
    dripper.start(50);
    EXPECT_TRUE(waitFor([&] {
        return silent->state() == QAbstractSocket::UnconnectedState &&
               drip->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_TRUE(waitFor([&] { return receiver_->openConnections() == 0; }));
    // Dropped before its header was whole: no answer at all.
    EXPECT_TRUE(drip->readAll().isEmpty());
    EXPECT_LT(sent, header.size());
}

TEST(PhotoReceiverSettings, OffUnlessConfiguredAndOnlyOnTheLocalNetwork) {
    PhotoReceiver r([](const QByteArray&, QString*) { return QString(); });
    struct Case {
        devices::PhotoReceiverSettings settings;
        QString error;
    };
    const Case cases[] = {
        {{"", "4321-foto"}, "La recepción de fotos del móvil no está configurada."},
        {{"127.0.0.1:0", ""}, "La recepción de fotos del móvil no está configurada."},
        {{"127.0.0.1:0", "4321"},
         "La clave de la recepción de fotos del móvil (ajuste «FotosMovil/Clave») debe tener al menos 8 caracteres; "
         "no se reciben fotos hasta que la tenga."},
        {{"127.0.0.1:0", "1234567"},
         "La clave de la recepción de fotos del móvil (ajuste «FotosMovil/Clave») debe tener al menos 8 caracteres; "
         "no se reciben fotos hasta que la tenga."},
        {{"0.0.0.0:8765", "4321-foto"}, "La dirección «0.0.0.0:8765» no es de la red local."},
        {{"8.8.8.8:8765", "4321-foto"}, "La dirección «8.8.8.8:8765» no es de la red local."},
        {{"192.168.1.20", "4321-foto"}, "La dirección «192.168.1.20» no tiene la forma dirección:puerto."},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(r.start(c.settings, &error)) << c.settings.address.toStdString();
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(r.isListening());
    }
    for (const char* local : {"10.1.2.3", "172.20.0.1", "192.168.0.9", "127.0.0.1", "169.254.1.1", "::1"})
        EXPECT_TRUE(devices::isLocalNetworkAddress(QHostAddress(local))) << local;
    for (const char* fuera : {"8.8.8.8", "172.32.0.1", "0.0.0.0", "2001:db8::1"})
        EXPECT_FALSE(devices::isLocalNetworkAddress(QHostAddress(fuera))) << fuera;
}

}  // namespace
