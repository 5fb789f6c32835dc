// The workflow's process and state changes send the order's notices: the
// SMS to a loopback gateway and the e-mail to a loopback SMTP server.

#include "core/mail/dispatch.h"
#include "datamodule/dm.h"
#include "notify/notices.h"
#include "core/sms/gateway.h"
#include "notify/sms_gateway.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/net/mail_support.h"
#include "support/qt_print.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/database_fixture.h"
#include "workshop/repair_flow.h"
#include "workshop/printing/flow_notices.h"

#include <gtest/gtest.h>

namespace {

// Real notices over a test database: order 10 with a mobile and an e-mail, one template of each
// kind, and a process and a state that point to them. Only the sending services differ between the
// tests.
class AvisosFlujoTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        dm_ = std::make_unique<TDM>();
        dm_->DatabaseMAESTROS.open(params());
        auto exec = [&](const char* sql) { db::Query::exec(conn(), sql); };
        // The order starts in process 4, so moving it to 6 is a real change.
        exec(
            "INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, NOMBRE, TELEFONO2, EMAIL, MARCA) "
            "VALUES (10, 4, 0, 'LUCIA', '600111222', 'lucia@example.com', 'Philips')");
        exec("INSERT INTO SMS (TITULO, TEXTO) VALUES ('LISTO', 'Su #MARCA# está listo')");
        exec("INSERT INTO EMAILS (TITULO, TEXTO) VALUES ('LISTO', 'Hola #NOMBRE#:\nsu #MARCA# está listo.')");
        // Process 6 announces itself both ways, whereas state 3 below has an SMS template and no
        // e-mail one.
        exec("UPDATE PROCESOS SET SMS_CLIENTE = 'LISTO', EMAIL_CLIENTE = 'LISTO' WHERE TAG = 6");
        exec("INSERT INTO ESTADOS (ORDEN, TAG, DESCRIPCION, SMS_CLIENTE) VALUES (3, 3, 'Avisado', 'LISTO')");
        rep_ = std::make_unique<db::TableDataset>(&conn(), "REPARACIONES");
        // The flow and the notices work on the current record, so the filter leaves order 10 alone
        // in the dataset.
        rep_->setFilter("NUMERO = :N", {{"N", 10}});
        rep_->open();
    }
    void TearDown() override {
        // The dataset holds the fixture's connection, so it goes before the base class takes the
        // database down.
        rep_.reset();
        dm_.reset();
        DatabaseTest::TearDown();
    }
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<db::TableDataset> rep_;
};

TEST_F(AvisosFlujoTest, MovingTheOrderToANotifyingProcessSendsItsSmsAndMail) {
    test::SmsGateway gw;
    test::MailServers mail;
    const int smtp = mail.start("smtp");
    const sms::ConfigSMS config{gw.url(), "/envio", false, false, 1, false, {}};
    sms::ParametrosSMS params;
    // The form fields of the request, where the marks give way to the phone and the message text.
    params.lineas = {{"to", "%TELEFONO%"}, {"text", "%MENSAJE%"}};
    mail::AjustesCorreo correo;
    correo.emailServer = "127.0.0.1";
    correo.emailPort = QString::number(smtp);

    notify::ServiciosAviso sa;
    // Both services capture local settings by reference, so those must outlive every notice sent
    // in the test.
    sa.enviaSMS = [&](const QString& t, const QString& tel) { sms::EnviaSMS(config, params, sms::TextoMemo(t), tel); };
    sa.enviaCorreo = [&](const QString& de, const QString& para, const QString& asunto, const QString& m,
                         const QString& r) { return mail::EnviaCorreo(correo, de, para, asunto, {}, m, r); };
    notify::AvisosReparacion avisos(*dm_, sa);
    avisos.usuario = "ANA";
    avisos.de = "taller@example.com";

    workshop::ServiciosFlujo s;
    QStringList errores;
    // Fills in the notice services before the flow is built from s. The callback collects failures
    // here, where the other test lets them reach the user.
    workshop::ConectaAvisos(s, *rep_, avisos, [&](const QStringList& e) { errores += e; });
    workshop::FlujoReparacion flujo(*rep_, nullptr, s, {});

    test::ScriptedMessages msgs;
    msgs.acknowledgeNotices();
    ASSERT_TRUE(flujo.CambiaProceso(6));
    EXPECT_TRUE(errores.isEmpty()) << errores.join('\n').toStdString();
    const auto sms = gw.received();
    ASSERT_EQ(sms.size(), 1);
    // #MARCA# has become Philips, spaces travel as +, á as the single Latin-1 byte E1, and the
    // text ends in a CR LF.
    EXPECT_EQ(sms[0].body, "to=600111222&text=Su+Philips+est%E1+listo%0D%0A");
    const auto mails = mail.received("smtp");
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].envelope["rcpt"].toArray().first().toString(), "lucia@example.com");
    EXPECT_EQ(mails[0].body.trimmed(), QStringLiteral("Hola LUCIA:\nsu Philips está listo."));
    // One row of TIPO '98' is left on the order, although two messages went out.
    EXPECT_EQ(
        db::Query::scalar(conn(), "SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = 10 AND TIPO = '98'").asInt(),
        1);
}

TEST_F(AvisosFlujoTest, AStateNoticeThatFailsIsToldToTheUser) {
    notify::ServiciosAviso sa;
    // Always fails, standing for a gateway that cannot be reached. No mail service is given, as
    // state 3 has no e-mail template.
    sa.enviaSMS = [](const QString&, const QString&) { throw sms::ErrorSMS("Sin conexión con la pasarela."); };
    notify::AvisosReparacion avisos(*dm_, sa);
    workshop::ServiciosFlujo s;
    // With no callback for errors, the failure is shown as a warning box.
    workshop::ConectaAvisos(s, *rep_, avisos);
    test::ScriptedMessages msgs;
    // The text is put together from the template's title, the recipient, the phone and the message
    // of the exception, so it also checks that the exception does not escape.
    msgs.expect(
        ui::MessageKind::Warning,
        QStringLiteral(
            "No se han podido enviar todos los avisos:\nSMS «LISTO» a Cliente (600111222): Sin conexión con la pasarela."),
        ui::Result::Ok);
    s.EnviaAvisosEstado(3);
    EXPECT_EQ(msgs.count(), 1);
}

}  // namespace
