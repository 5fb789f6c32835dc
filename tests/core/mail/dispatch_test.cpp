/*
 * Follows a mail from the settings to its delivery, with local servers in place of real ones and a
 * shell script in place of the desktop mail program. The settings decide the road, then the server
 * data and the message headers are built from them, and the result is either delivered or reported
 * in a message box. The boxes are scripted, so an expected answer must be queued before the call
 * that shows it. The servers are shared by the whole suite and emptied before each test, so what a
 * test finds there is its own.
 */
#include "core/mail/dispatch.h"
#include "core/mail/gmail_window.h"
#include "core/utils/error.h"
#include "platform/net/mail_support.h"
#include "support/qt_print.h"
#include "platform/ui/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace {

class MailDispatchTest : public ::testing::Test {
protected:
    // Starting the servers once saves time. The object must exist first, since both ports and the
    // PDF path come from it.
    static void SetUpTestSuite() {
        servers_ = new test::MailServers;
        plain_ = servers_->start("plain");
        tls_ = servers_->start("tls", true, false, "taller@gmail.com", "Cl4ve;Secreta");
        pdf_ = servers_->writeFile("OT_FAC_A_15.PDF", test::samplePdf());
    }
    static void TearDownTestSuite() { delete servers_; }
    // Without this, the checks on the number of mails received would count those of earlier tests.
    void SetUp() override { servers_->clear(); }
    static QList<test::ReceivedMail> received(const char* d) { return servers_->received(d); }

    static mail::AjustesCorreo plain() {
        mail::AjustesCorreo a;
        a.emailServer = "127.0.0.1";
        a.emailPort = QString::number(plain_);
        a.cc = "copia@example.com";
        return a;
    }
    static mail::AjustesCorreo gmail() {
        mail::AjustesCorreo a;
        a.emailServer = "localhost";  // the TLS road is chosen by the auth type here
        a.smtpAuthType = 2;
        // Not the port of the test server: if the TLS road used this setting instead of puertoTLS,
        // the connection would miss it.
        a.emailPort = "25";
        a.puertoTLS = tls_;
        // The test server's own certificate is given as the authority, so that the TLS connection
        // to it can be verified.
        a.ficheroCA = servers_->certificate();
        a.smtpUser = "taller@gmail.com";
        // Has to match the password given to the "tls" server in SetUpTestSuite. The semicolon is
        // also the separator in address and attachment lists.
        a.smtpPassword = "Cl4ve;Secreta";
        a.confirmarRecepcion = true;
        return a;
    }
    static QString pdf() { return pdf_; }

    static test::MailServers* servers_;
    static int plain_, tls_;
    static QString pdf_;
};

test::MailServers* MailDispatchTest::servers_ = nullptr;
int MailDispatchTest::plain_ = 0;
int MailDispatchTest::tls_ = 0;
QString MailDispatchTest::pdf_;

TEST(MailRoads, ChosenBySettings) {
    struct Case {
        bool mapi;
        const char* server;
        int auth;
        mail::ViaCorreo via;
    };
    // The order of precedence: the desktop client wins over everything, then a Gmail host in any
    // letter case or authentication type 2 leads to TLS. The rest, an empty server included, goes
    // by plain SMTP.
    const Case cases[] = {
        {true, "smtp.gmail.com", 2, mail::ViaCorreo::Cliente},
        {false, "smtp.GMail.com", 0, mail::ViaCorreo::TLS},
        {false, "correo.taller.es", 2, mail::ViaCorreo::TLS},
        {false, "correo.taller.es", 1, mail::ViaCorreo::SMTP},
        {false, "", 0, mail::ViaCorreo::SMTP},
    };
    for (const Case& c : cases) {
        mail::AjustesCorreo a;
        a.mapiMail = c.mapi;
        a.emailServer = c.server;
        a.smtpAuthType = c.auth;
        EXPECT_EQ(mail::EligeViaCorreo(a), c.via) << c.server;
    }

    mail::AjustesCorreo a;
    a.emailServer = "smtp.gmail.com";
    a.emailPort = "465";
    a.smtpUser = "u";
    EXPECT_EQ(mail::ServidorCorreo(a, mail::ViaCorreo::TLS).port, 587);  // whatever EmailPort says
    EXPECT_EQ(mail::ServidorCorreo(a, mail::ViaCorreo::TLS).security, net::SmtpSecurity::StartTls);
    // On the SMTP road the same settings do use EmailPort.
    EXPECT_EQ(mail::ServidorCorreo(a, mail::ViaCorreo::SMTP).port, 465);
    a.smtpAuthType = 1;
    EXPECT_EQ(mail::ServidorCorreo(a, mail::ViaCorreo::SMTP).auth, net::SmtpAuth::Login);
    // A port that is not a number raises an error here; EnviaCorreo turns that error into a
    // message box, as FailuresAreShownAndNeverReportedAsSent checks.
    a.emailPort = "veinticinco";
    EXPECT_THROW(mail::ServidorCorreo(a, mail::ViaCorreo::SMTP), utils::Error);
}

TEST(MailRoads, AttachmentListsAndMessageHeaders) {
    // Semicolons separate the files except inside quotes, spaces around a name are dropped and
    // empty entries are skipped, so this text gives three files.
    EXPECT_EQ(mail::SeparaAdjuntos("/a/b.pdf;\"/c/d;e.pdf\"; /f g.pdf;;"),
              (QStringList{"/a/b.pdf", "/c/d;e.pdf", "/f g.pdf"}));
    EXPECT_TRUE(mail::SeparaAdjuntos("").isEmpty());

    mail::AjustesCorreo a;
    a.cc = "jefe@taller.es; admin@taller.es";
    // The sender is only a name here, so the From address is taken from the reply address and no
    // Sender header is needed. Recipients are split at commas, copies at semicolons.
    auto m = mail::MensajeCorreo(a, "Taller Pérez", "ana@x.es,luis@x.es", "Asunto", "", "Cuerpo", "taller@x.es");
    EXPECT_EQ(m.from.address, "taller@x.es");
    EXPECT_EQ(m.from.name, "Taller Pérez");
    EXPECT_FALSE(m.sender.has_value());
    EXPECT_EQ(m.replyTo.address, "taller@x.es");
    EXPECT_EQ(m.to.size(), 2);
    EXPECT_EQ(m.cc.size(), 2);
    EXPECT_TRUE(m.highPriority);
    EXPECT_FALSE(m.dispositionNotificationTo.has_value());

    a.confirmarRecepcion = true;
    // Now the sender is itself an address, so it goes into the Sender header. The read receipt is
    // asked for at the reply address, and only because the setting was turned on.
    m = mail::MensajeCorreo(a, "recepcion@x.es", "ana@x.es", "Asunto", "", "Cuerpo", "taller@x.es");
    ASSERT_TRUE(m.sender.has_value());
    EXPECT_EQ(m.sender->address, "recepcion@x.es");
    ASSERT_TRUE(m.dispositionNotificationTo.has_value());
    EXPECT_EQ(m.dispositionNotificationTo->address, "taller@x.es");
}

TEST_F(MailDispatchTest, PlainRoadSendsAndSaysSo) {
    test::ScriptedMessages msgs;
    // Queued first, because the box opens while EnviaCorreo is still running.
    msgs.expect(ui::MessageKind::Notice, "Mensaje enviado con éxito.", ui::Result::Ok);
    EXPECT_TRUE(mail::EnviaCorreo(plain(), "Taller Pérez", "cliente@example.com", "Presupuesto", "",
                                  "Su presupuesto: 120 €", "taller@example.com"));
    const auto mails = received("plain");
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].header("From"), "Taller Pérez <taller@example.com>");
    EXPECT_EQ(mails[0].header("Cc"), "copia@example.com");
    EXPECT_EQ(mails[0].header("Subject"), "Presupuesto");
    EXPECT_EQ(mails[0].body, "Su presupuesto: 120 €");
}

TEST_F(MailDispatchTest, TlsRoadDeliversThePdfAndShowsTheDialogue) {
    // The installed settings are what EnviaCorreo reads.
    mail::instalaAjustesCorreo([] { return gmail(); });
    test::ScriptedMessages msgs;  // the TLS road shows no success box
    // The overload without settings takes them from the installed function. The path is quoted as
    // in a list of attachments.
    EXPECT_TRUE(mail::EnviaCorreo("Taller Pérez", "ana@example.com;luis@example.com", "Factura de Reparación",
                                  "\"" + pdf() + "\"", "Adjuntamos la factura A_15.", "taller@gmail.com"));
    // The function is global and would otherwise stay installed for later tests. The checks before
    // it are EXPECT and not ASSERT, so a failure does not skip this line.
    mail::instalaAjustesCorreo({});
    EXPECT_EQ(msgs.count(), 0);

    const auto mails = received("tls");
    ASSERT_EQ(mails.size(), 1);
    const auto& m = mails[0];
    EXPECT_EQ(m.header("From"), "Taller Pérez <taller@gmail.com>");
    // The semicolon list of the call arrives as the comma list that mail headers use.
    EXPECT_EQ(m.header("To"), "ana@example.com, luis@example.com");
    EXPECT_EQ(m.header("Subject"), "Factura de Reparación");
    EXPECT_EQ(m.header("Disposition-Notification-To"), "Taller Pérez <taller@gmail.com>");
    EXPECT_EQ(m.header("X-Priority"), "2 (High)");
    EXPECT_EQ(m.body, "Adjuntamos la factura A_15.");
    ASSERT_EQ(m.attachments.size(), 1);
    EXPECT_EQ(m.attachments[0].toObject()["filename"].toString(), "OT_FAC_A_15.PDF");
    // The server reports the attachment in base64; decoding it compares the bytes themselves.
    EXPECT_EQ(QByteArray::fromBase64(m.attachments[0].toObject()["data"].toString().toLatin1()), test::samplePdf());

    // The status window, driven directly, logs the dialogue without the secret.
    mail::TFGmail window(gmail());
    EXPECT_EQ(window.windowTitle(), "Correo SSL");
    EXPECT_TRUE(window.findChild<QLabel*>()->text() == "Estado del envío");
    EXPECT_TRUE(window.Envia("Taller", "ana@example.com", "", "Hola", "taller@gmail.com", "Aviso"));
    EXPECT_FALSE(window.isVisible());
    const QString log = window.log();
    EXPECT_TRUE(log.contains("STARTTLS"));
    EXPECT_TRUE(log.contains("idSSL:  "));
    EXPECT_TRUE(log.contains("250"));
    EXPECT_FALSE(log.contains("Cl4ve;Secreta"));
    // SMTP login sends credentials in base64, so looking for the plain password alone would miss
    // them. This form is the password by itself.
    EXPECT_FALSE(log.contains(QByteArray("Cl4ve;Secreta").toBase64()));
    // The other form joins user and password with zero bytes: 1 + 16 + 1 + 13 = 31. The length
    // must be given, since without it the text would end at the first zero byte.
    EXPECT_FALSE(log.contains(QByteArray("\0taller@gmail.com\0Cl4ve;Secreta", 31).toBase64()));
}

TEST_F(MailDispatchTest, FailuresAreShownAndNeverReportedAsSent) {
    test::ScriptedMessages msgs;
    // A copy of the working settings, so the password is the only thing that can make the sending
    // fail.
    auto wrong = gmail();
    wrong.smtpPassword = "otra";
    msgs.expect(
        ui::MessageKind::Error,
        "Error al enviar el mensaje.\n[El servidor de correo localhost ha rechazado el usuario o la contraseña.]",
        ui::Result::Ok);
    EXPECT_FALSE(mail::EnviaCorreo(wrong, "Taller", "ana@example.com", "A", "", "B", "taller@gmail.com"));

    auto refused = plain();
    // Nothing listens on this port, so the connection itself is refused.
    refused.emailPort = QString::number(test::closedPort());
    msgs.reply(ui::Result::Ok);
    EXPECT_FALSE(mail::EnviaCorreo(refused, "Taller", "ana@example.com", "A", "", "B", "taller@example.com"));
    // Only the start of the text is compared; what follows the address is not fixed by this test.
    EXPECT_TRUE(msgs.messages().last().text.startsWith(
        "Error al enviar el mensaje.\n[No se puede conectar con el servidor de correo 127.0.0.1"));

    auto badPort = plain();
    badPort.emailPort = "abc";
    msgs.expect(ui::MessageKind::Error,
                "Error al enviar el mensaje.\n[«abc» no es un número de puerto válido para el servidor de correo.]",
                ui::Result::Ok);
    EXPECT_FALSE(mail::EnviaCorreo(badPort, "Taller", "ana@example.com", "A", "", "B", "taller@example.com"));

    msgs.reply(ui::Result::Ok);
    // The server works and the settings are good, so the failure comes from the missing attachment
    // alone.
    EXPECT_FALSE(mail::EnviaCorreo(plain(), "Taller", "ana@example.com", "A", servers_->path("falta.pdf"), "B",
                                   "taller@example.com"));
    EXPECT_EQ(msgs.messages().last().text, "Error al enviar el mensaje.\n[No se encuentra el fichero adjunto «" +
                                               servers_->path("falta.pdf") + "».]");

    // Checked after all four failures: neither server may have received a mail, not even one
    // without its attachment.
    EXPECT_TRUE(received("plain").isEmpty());
    EXPECT_TRUE(received("tls").isEmpty());
}

TEST_F(MailDispatchTest, DesktopClientRoad) {
    // A stand-in for xdg-email that records its arguments and answers `rc`.
    auto client = [&](int rc) {
        // The code is part of the file name, so the two scripts and their argument files do not
        // overwrite each other.
        const QString path = servers_->path(QString("xdg-email-%1").arg(rc));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // The script writes one argument per line to a file beside it. arg() replaces only the
        // numbered marks, so the %s meant for printf stays.
        f.write(QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1.args\"\nexit %2\n").arg(path).arg(rc).toUtf8());
        // Closed before use, as Linux refuses to run a program that is still open for writing.
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    };
    mail::AjustesCorreo a;
    a.mapiMail = true;
    a.clienteCorreo = client(0);
    test::ScriptedMessages msgs;
    // The second recipient starts with a dash. It has to end up inside the mailto: argument, where
    // it cannot be taken for an option.
    EXPECT_TRUE(mail::EnviaCorreo(a, "Taller", "ana@example.com; -x@evil", "Presupuesto", pdf(), "Línea 1\nLínea 2",
                                  "taller@example.com"));
    QFile args(a.clienteCorreo + ".args");
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList got = QString::fromUtf8(args.readAll()).split('\n');
    // The body is a single argument, but its line break makes it fill two lines of the file. That
    // is why the attachment is at index 7 and the address at index 8.
    EXPECT_EQ(got.mid(0, 7),
              (QStringList{"--utf8", "--subject", "Presupuesto", "--body", "Línea 1", "Línea 2", "--attach"}));
    EXPECT_EQ(got[7], pdf());
    EXPECT_EQ(got[8], "mailto:ana@example.com,-x@evil");
    EXPECT_EQ(msgs.count(), 0);

    // The exit code of the program is the number shown in the message.
    a.clienteCorreo = client(1);  // the user closed the compose window
    msgs.expect(ui::MessageKind::Error, "Error enviando email (1).", ui::Result::Ok);
    EXPECT_FALSE(mail::EnviaCorreo(a, "Taller", "ana@example.com", "A", "", "B", ""));

    a.clienteCorreo = servers_->path("no-existe");
    msgs.expect(ui::MessageKind::Error, "Error enviando email (3).", ui::Result::Ok);
    // Called directly because EnviaCorreo gives only true or false, and here the code itself is
    // checked: 3 when the program cannot be found.
    EXPECT_EQ(mail::EnviaCorreoMAPI(a, "Taller", "ana@example.com", "A", "", "B", ""), 3);
}

}  // namespace
