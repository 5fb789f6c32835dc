/*
 * Sends mail through the SMTP client to loopback servers and reads back what they stored. Three
 * servers live as long as the suite: one without TLS or login, one with STARTTLS and one with TLS
 * from the start, the last two asking for a login. Their folders are emptied before each test, so
 * the mails found belong to the test that is running. Most tests start from valid settings and a
 * full message, then alter a few fields, so that an outcome can be traced to the change. The last
 * test covers address parsing and header encoding without a server.
 */
#include "platform/net/smtp.h"
#include "platform/net/mail_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class SmtpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        servers_ = new test::MailServers;
        plain_ = servers_->start("plain");
        starttls_ = servers_->start("starttls", true, false, "taller", "S3cr3to!");
        implicit_ = servers_->start("implicit", true, true, "taller", "S3cr3to!");
        pdf_ = servers_->writeFile("Factura A_15.pdf", test::samplePdf());
    }
    // Members are destroyed in reverse order, so MailServers stops its servers before its
    // temporary folder is removed.
    static void TearDownTestSuite() { delete servers_; }
    void SetUp() override { servers_->clear(); }

    // Settings that the STARTTLS server accepts: the login matches the one it was started with,
    // and caFile is the self-signed certificate itself. The host must be localhost, the name in
    // that certificate.
    static net::SmtpSettings tlsSettings() {
        net::SmtpSettings s;
        s.host = "localhost";
        s.port = starttls_;
        s.security = net::SmtpSecurity::StartTls;
        s.auth = net::SmtpAuth::Sasl;
        s.user = "taller";
        s.password = "S3cr3to!";
        s.caFile = servers_->certificate();
        s.timeoutMs = 20000;
        return s;
    }
    // Two To addresses and one Cc make three envelope recipients. The To text mixes a semicolon as
    // separator with a comma inside a quoted name, which must not split the address.
    static net::MailMessage message() {
        net::MailMessage m;
        m.from = {"Taller Pérez", "taller@example.com"};
        m.replyTo = {QString(), "taller@example.com"};
        m.to = net::parseAddressList("cliente@example.com; \"Ruiz, Ana\" <ana@example.com>");
        m.cc = {{QString(), "copia@example.com"}};
        m.subject = "Factura de Reparación A_15";
        m.body = "Estimado cliente:\nAdjuntamos su factura.\n";
        m.highPriority = true;
        m.dispositionNotificationTo = net::MailAddress{"Taller Pérez", "taller@example.com"};
        m.attachments = {pdf_};
        return m;
    }
    // An empty result means the mail went out without a net::Error; other exceptions pass through
    // and fail the test.
    static QString errorOf(const net::SmtpSettings& s, const net::MailMessage& m) {
        try {
            net::sendMail(s, m);
        } catch (const net::Error& e) {
            return e.message();
        }
        return {};
    }

    static test::MailServers* servers_;
    static int plain_, starttls_, implicit_;
    static QString pdf_;
};

test::MailServers* SmtpTest::servers_ = nullptr;
int SmtpTest::plain_ = 0;
int SmtpTest::starttls_ = 0;
int SmtpTest::implicit_ = 0;
QString SmtpTest::pdf_;

TEST_F(SmtpTest, StartTlsMailWithPdfArrivesIntact) {
    QStringList log;
    ASSERT_NO_THROW(net::sendMail(tlsSettings(), message(), [&](const QString& l) { log << l; }));

    const auto mails = servers_->received("starttls");
    ASSERT_EQ(mails.size(), 1);
    const auto& m = mails[0];
    EXPECT_EQ(m.header("From"), "Taller Pérez <taller@example.com>");
    EXPECT_EQ(m.header("Reply-To"), "taller@example.com");
    // The semicolon typed between the addresses arrives as a comma, while the quotes keep the
    // comma of "Ruiz, Ana" inside the name.
    EXPECT_EQ(m.header("To"), "cliente@example.com, \"Ruiz, Ana\" <ana@example.com>");
    EXPECT_EQ(m.header("Cc"), "copia@example.com");
    EXPECT_EQ(m.header("Subject"), "Factura de Reparación A_15");
    EXPECT_EQ(m.header("X-Priority"), "2 (High)");
    EXPECT_EQ(m.header("Disposition-Notification-To"), "Taller Pérez <taller@example.com>");
    EXPECT_FALSE(m.header("Date").isEmpty());
    EXPECT_EQ(m.body, "Estimado cliente:\nAdjuntamos su factura.\n");
    ASSERT_EQ(m.attachments.size(), 1);
    const auto a = m.attachments[0].toObject();
    EXPECT_EQ(a["filename"].toString(), "Factura A_15.pdf");
    EXPECT_EQ(a["type"].toString(), "application/pdf");
    // The filler bytes of the sample step by 37 modulo 256, and as 37 is odd they run through all
    // 256 values, zero and line breaks included. A transfer that alters any of them shows here.
    EXPECT_EQ(QByteArray::fromBase64(a["data"].toString().toLatin1()), test::samplePdf());
    EXPECT_EQ(m.envelope["from"].toString(), "taller@example.com");
    EXPECT_EQ(m.envelope["rcpt"].toArray().size(), 3);

    // The dialogue is shown, the secret never.
    const QString all = log.join('\n');
    EXPECT_TRUE(all.contains("STARTTLS"));
    EXPECT_TRUE(all.contains("idSSL:  "));
    EXPECT_TRUE(all.contains("AUTH"));
    EXPECT_FALSE(all.contains("S3cr3to!"));
    // The length is explicit because the text starts with a zero byte, where a plain C string
    // would end: 1 + 6 + 1 + 8 = 16. This is the form in which AUTH PLAIN carries user and
    // password together.
    EXPECT_FALSE(all.contains(QByteArray("\0taller\0S3cr3to!", 16).toBase64()));
    EXPECT_FALSE(all.contains(QByteArray("S3cr3to!").toBase64()));
}

TEST_F(SmtpTest, LoginMechanismAndImplicitTls) {
    auto s = tlsSettings();
    // LOGIN sends the password by itself in base64, so that is the form the log must not contain.
    s.auth = net::SmtpAuth::Login;
    QStringList log;
    ASSERT_NO_THROW(net::sendMail(s, message(), [&](const QString& l) { log << l; }));
    EXPECT_TRUE(log.join('\n').contains("AUTH LOGIN"));
    EXPECT_FALSE(log.join('\n').contains(QByteArray("S3cr3to!").toBase64()));

    s = tlsSettings();
    s.port = implicit_;
    s.security = net::SmtpSecurity::ImplicitTls;
    ASSERT_NO_THROW(net::sendMail(s, message()));
    EXPECT_EQ(servers_->received("implicit").size(), 1);
}

TEST_F(SmtpTest, PlainRoadWithoutAuthentication) {
    // Security and authentication keep their defaults, which suits the server that was started
    // without certificate or user.
    net::SmtpSettings s;
    s.host = "127.0.0.1";
    s.port = plain_;
    auto m = message();
    m.attachments.clear();
    m.cc.clear();
    // Sender is set apart from From and has to arrive as a header of its own.
    m.sender = net::MailAddress{QString(), "recepcion@example.com"};
    ASSERT_NO_THROW(net::sendMail(s, m));
    const auto mails = servers_->received("plain");
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].header("Sender"), "recepcion@example.com");
    EXPECT_EQ(mails[0].body, "Estimado cliente:\nAdjuntamos su factura.\n");
}

TEST_F(SmtpTest, FailuresAreSpanishAndNothingIsSent) {
    auto wrong = tlsSettings();
    wrong.password = "otra";
    EXPECT_EQ(errorOf(wrong, message()), "El servidor de correo localhost ha rechazado el usuario o la contraseña.");

    auto refused = tlsSettings();
    refused.host = "127.0.0.1";
    refused.port = test::closedPort();
    EXPECT_TRUE(errorOf(refused, message()).startsWith("No se puede conectar con el servidor de correo 127.0.0.1"));

    auto untrusted = tlsSettings();
    untrusted.caFile.clear();
    const QString cert = errorOf(untrusted, message());
    EXPECT_TRUE(cert.startsWith("El certificado del servidor de correo localhost no es válido") ||
                cert.startsWith("No se puede establecer la conexión segura"))
        << cert.toStdString();

    // This server was started without a certificate. The client must stop with an error rather
    // than go on in clear text.
    net::SmtpSettings noTls;
    noTls.host = "127.0.0.1";
    noTls.port = plain_;
    noTls.security = net::SmtpSecurity::StartTls;
    EXPECT_EQ(errorOf(noTls, message()), "El servidor de correo 127.0.0.1 no admite conexiones seguras (STARTTLS).");

    auto missing = message();
    missing.attachments << servers_->path("no-existe.pdf");
    EXPECT_EQ(errorOf(tlsSettings(), missing),
              QString("No se encuentra el fichero adjunto «%1».").arg(servers_->path("no-existe.pdf")));

    // Both lists have to be emptied, as the Cc address alone would still be a recipient.
    auto noRecipient = message();
    noRecipient.to.clear();
    noRecipient.cc.clear();
    EXPECT_EQ(errorOf(tlsSettings(), noRecipient), "No se ha indicado ningún destinatario.");

    // Unrefused, the line break would turn the rest of the subject into a Bcc header. The wording
    // of the error is left open.
    auto injected = message();
    injected.subject = "Hola\r\nBcc: otro@example.com";
    EXPECT_FALSE(errorOf(tlsSettings(), injected).isEmpty());

    // Checked once at the end, since no attempt above may leave a mail in any of the three
    // folders.
    for (const char* d : {"plain", "starttls", "implicit"}) EXPECT_TRUE(servers_->received(d).isEmpty()) << d;
}

TEST(MailAddresses, ParsingAndHeaderEncoding) {
    // Commas and semicolons both separate addresses, except inside quotes, and the empty entry
    // between the two semicolons is dropped, which leaves three.
    const auto list = net::parseAddressList("a@x.es, \"Gómez; Luis\" <luis@x.es>;; Ana <ana@x.es>");
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].address, "a@x.es");
    EXPECT_EQ(list[1].name, "Gómez; Luis");
    EXPECT_EQ(list[1].address, "luis@x.es");
    EXPECT_EQ(list[2].name, "Ana");
    // Text without an address is not taken for one: the address stays empty.
    EXPECT_EQ(net::MailAddress::parse("Taller Pérez").address, "");
    EXPECT_EQ(net::encodeHeaderText("Hola"), "Hola");
    // ASCII passes unchanged, while "Año" is encoded from its UTF-8 bytes as QcOxbw==. Below, 80 ñ
    // make 160 bytes, or 216 base64 characters, too long for one encoded word of at most 75. The
    // space after the line break marks a continuation of the same header.
    EXPECT_EQ(net::encodeHeaderText("Año"), "=?UTF-8?B?" + QByteArray("Año").toBase64() + "?=");
    // Long texts are folded into several encoded words.
    EXPECT_TRUE(net::encodeHeaderText(QString(80, QChar(0xF1))).contains("?=\r\n =?UTF-8?B?"));
}

}  // namespace
