// The phone-photo receiver on loopback: the password, the size limit, the
// refusal of addresses outside the local network, the pause after many
// wrong passwords, and what the program's answer becomes for the phone.

#include "platform/devices/phone_photos.h"
#include "platform/devices/support/phone_client.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QHostAddress>

namespace {

using devices::PhotoReceiver;

const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x');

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
        ASSERT_TRUE(receiver_->start({"127.0.0.1:0", "4321", 1000}, &error)) << error.toStdString();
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
        {"the photo", "4321", kPng, "/foto", 200, "Foto recibida: NR7_Foto01.png"},
        {"a wrong password", "1234", kPng, "/foto", 401, "Clave incorrecta."},
        {"no password", "", kPng, "/foto", 401, "Clave incorrecta."},
        {"too big", "4321", kPng + QByteArray(1000, 'y'), "/foto", 413,
         "La foto es demasiado grande (máximo 1000 bytes)."},
        {"no photo", "4321", QByteArray("GIF89a") + QByteArray(40, 'z'), "/foto", 415, "No es una foto JPEG ni PNG."},
        {"another path", "4321", kPng, "/../etc/passwd", 404, "Envíe las fotos a /foto."},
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

// Five wrong passwords from one address: a minute of refusals, the right
// one included; the count starts again after a right one.
TEST_F(PhotoReceiverTest, ManyWrongPasswordsPauseThatAddress) {
    const quint16 port = receiver_->port();
    for (int i = 0; i < PhotoReceiver::kMaxFailures - 1; ++i)
        EXPECT_EQ(test::postPhoto(port, "0000", kPng).status, 401);
    EXPECT_EQ(test::postPhoto(port, "4321", kPng).status, 200);
    for (int i = 0; i < PhotoReceiver::kMaxFailures; ++i) EXPECT_EQ(test::postPhoto(port, "0000", kPng).status, 401);
    const test::PhoneAnswer a = test::postPhoto(port, "4321", kPng);
    EXPECT_EQ(a.status, 429);
    EXPECT_EQ(stored_.size(), 1);
}

TEST(PhotoReceiverSettings, OffUnlessConfiguredAndOnlyOnTheLocalNetwork) {
    PhotoReceiver r([](const QByteArray&, QString*) { return QString(); });
    struct Case {
        devices::PhotoReceiverSettings settings;
        QString error;
    };
    const Case cases[] = {
        {{"", "4321"}, "La recepción de fotos del móvil no está configurada."},
        {{"127.0.0.1:0", ""}, "La recepción de fotos del móvil no está configurada."},
        {{"0.0.0.0:8765", "4321"}, "La dirección «0.0.0.0:8765» no es de la red local."},
        {{"8.8.8.8:8765", "4321"}, "La dirección «8.8.8.8:8765» no es de la red local."},
        {{"192.168.1.20", "4321"}, "La dirección «192.168.1.20» no tiene la forma dirección:puerto."},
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
