/*
 * Checks how a change of process or state in a repair order becomes SMS and e-mail notices, from
 * the templates named in the database to the log of what was sent. CamposReparacion reads the
 * order, AvisosCambio builds the list of notices for a tag, and AvisosReparacion sends them
 * through two replaceable functions and counts the results. Most tests replace those functions by
 * recorders; one connects them to a local gateway and mail server. The rows inserted in SetUp are
 * shared by the tests, and the expected texts and addresses follow from them.
 */
#include "core/mail/dispatch.h"
#include "datamodule/dm.h"
#include "notify/notices.h"
#include "core/sms/settings.h"
#include "core/sms/gateway.h"
#include "platform/db/query.h"
#include "platform/net/mail_support.h"
#include "platform/ui/support/scripted_messages.h"
#include "sms_gateway.h"
#include "support/database_fixture.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace sms;

namespace {

using namespace notify;

// Holds two repair orders, the people they refer to, the templates and the processes and states
// that name them. Sending goes through dm_, while the tests prepare and check rows through conn().
class AvisosTest : public test::DatabaseTest {
protected:
    AvisosTest() : DatabaseTest("current") {}
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        dm_ = std::make_unique<TDM>();
        // Opened with the fixture's own parameters, so the module works on the same test database
        // as conn().
        dm_->DatabaseMAESTROS.open(params());
        auto exec = [&](const QString& sql, const db::Params& p = {}) { db::Query::exec(conn(), sql, p); };
        // The customer's card has a different phone and e-mail from those on order 1523, so an
        // expected 600111222 shows that the address was taken from the order and not from the
        // card.
        exec("INSERT INTO CLIENTES (NOMBRE, TELEFONO2, EMAIL) VALUES ('LUCIA', '699999999', 'ficha@example.com')");
        exec(
            "INSERT INTO CLIENTES (NOMBRE, TELEFONO2, EMAIL) VALUES ('GARANTIAS SA', '611000000', 'garantias@example.com')");
        // No e-mail on purpose: this is the depositary of order 1523, whose e-mail notice has to
        // be skipped.
        exec("INSERT INTO CLIENTES (NOMBRE, TELEFONO2) VALUES ('TIENDA SOL', '622000000')");
        exec(
            "INSERT INTO OPERARIOS (OPERARIO, NOMBRE, TELEFONO2, EMAIL) VALUES ('JORGE', 'Jorge', '633000000', 'jorge@example.com')");
        // The order names its warranty company and depositary by customer name and its technician
        // by code; their addresses are looked up in the rows above.
        exec(
            "INSERT INTO REPARACIONES (NUMERO, NOMBRE, TELEFONO2, EMAIL, MARCA, MODELO, EMPRESA_GARANTIA, "
            "DEPOSITARIO, OPERARIO, PROCESO, F_ENTRADA) VALUES (1523, 'LUCIA', '600111222', 'lucia@example.com', "
            "'Philips', '55PUS', 'GARANTIAS SA', 'TIENDA SOL', 'JORGE', 4, '2026-03-02')");
        // Has no warranty company, depositary or technician, so only the customer can be notified.
        exec(
            "INSERT INTO REPARACIONES (NUMERO, NOMBRE, TELEFONO2, EMAIL, MARCA, MODELO, PROCESO) "
            "VALUES (1524, 'PEDRO', '655000000', 'pedro@example.com', 'Sony', 'KD50', 4)");
        // Holds a line break, which an SMS must lose, and a placeholder that matches no column,
        // which must stay as written.
        exec("INSERT INTO SMS (TITULO, TEXTO, DESTINO) VALUES ('LISTO', :T, '0')",
             {{"T", QString("Su #MARCA# #MODELO# está listo.\r\nOrden #NUMERO# #NO_COLUMNA#")}});
        exec("INSERT INTO SMS (TITULO, TEXTO, DESTINO) VALUES ('TECNICO', 'Orden #NUMERO# para usted', '1')");
        exec("INSERT INTO EMAILS (TITULO, TEXTO, DESTINO) VALUES ('LISTO', :T, '0')",
             {{"T", QString("Hola #NOMBRE#,\nsu #MARCA# #MODELO# está listo.")}});
        // Process 6: customer and technician by SMS, customer and warranty by e-mail.
        exec(
            "UPDATE PROCESOS SET SMS_CLIENTE = 'LISTO', SMS_OPERARIO = 'TECNICO', EMAIL_CLIENTE = 'LISTO', "
            "EMAIL_GARANTIA = 'LISTO' WHERE TAG = 6");
        // Process 7: only the customer's SMS.
        exec("UPDATE PROCESOS SET SMS_CLIENTE = 'LISTO' WHERE TAG = 7");
        // State 3: every recipient by SMS; the depositary has no e-mail.
        exec(
            "INSERT INTO ESTADOS (ORDEN, TAG, DESCRIPCION, SMS_CLIENTE, SMS_GARANTIA, SMS_DEPOSITARIO, "
            "SMS_OPERARIO, EMAIL_DEPOSITARIO) VALUES (3, 3, 'Avisado', 'LISTO', 'LISTO', 'LISTO', 'TECNICO', 'LISTO')");
    }

    // Returns the order's log rows of type 98 in the order they were written. The left join keeps
    // a row even if its type has no description.
    QList<QStringList> incidencias(qint64 numero) {
        db::Query q(
            conn(),
            "SELECT I.TIPO, T.DESCRIPCION, I.USUARIO, I.INCIDENCIA FROM REPARACIONES_INC I "
            "LEFT JOIN TIPOS_INCIDENCIAS T ON T.CODIGO = I.TIPO WHERE I.NUMERO = :N AND I.TIPO = '98' ORDER BY I.ID");
        q.setParam("N", numero);
        q.execute();
        QList<QStringList> out;
        while (q.next())
            out << QStringList{q.value(0).asString(), q.value(1).asString(), q.value(2).asString(),
                               q.value(3).asString()};
        return out;
    }

    // Services that record what would be sent.
    ServiciosAviso registro() {
        // The two functions report failure differently: the SMS one by throwing and the e-mail one
        // by returning false, so returning true here counts as sent.
        ServiciosAviso s;
        s.enviaSMS = [this](const QString& t, const QString& tel) { enviados << "SMS " + tel + ": " + t; };
        s.enviaCorreo = [this](const QString& de, const QString& para, const QString& asunto, const QString& m,
                               const QString& r) {
            enviados << QString("EMAIL %1 de %2 (%3): %4").arg(para, de, asunto, m);
            return true;
        };
        return s;
    }
    // The data module is released before the base TearDown, since it has the test database open.
    void TearDown() override {
        dm_.reset();
        DatabaseTest::TearDown();
    }
    // What the recorders noted, one line per notice in sending order.
    QStringList enviados;
    std::unique_ptr<TDM> dm_;
};

TEST_F(AvisosTest, AProcessWithOnlyTheCustomersSmsSendsOneAndLogsIt) {
    AvisosReparacion a(*dm_, registro());
    a.usuario = "ANA";
    // Tag 7 names just the customer's SMS template, so one notice is due although the order also
    // has a technician and other contacts.
    const ResultadoAvisos r = a.AvisaCambio(1523, OrigenAviso::Proceso, 7);
    EXPECT_EQ(r.enviados, 1);
    EXPECT_TRUE(r.errores.isEmpty());
    // Line breaks removed; the unknown placeholder stays as written.
    EXPECT_EQ(enviados,
              QStringList{QStringLiteral("SMS 600111222: Su Philips 55PUS está listo.Orden 1523 #NO_COLUMNA#")});
    // The log keeps the user set above, and it names the template's title rather than the text
    // sent.
    EXPECT_EQ(incidencias(1523), (QList<QStringList>{{"98", "ENVIO SMS AL CLIENTE", "ANA", "Envío SMS LISTO"}}));

    // A tag without row, or a process naming no template, sends nothing.
    enviados.clear();
    EXPECT_EQ(a.AvisaCambio(1523, OrigenAviso::Proceso, 42).enviados, 0);
    EXPECT_EQ(a.AvisaCambio(1523, OrigenAviso::Proceso, 1).enviados, 0);
    EXPECT_TRUE(enviados.isEmpty());
}

TEST_F(AvisosTest, EachRecipientGetsItsAddressSmsFirstAndMissingOnesAreSkipped) {
    // Read once and passed to each case; the notices are built from these values and the
    // connection.
    const db::Params orden = CamposReparacion(conn(), 1523);
    struct Case {
        OrigenAviso origen;
        int tag;
        QStringList expected;  // medium, recipient, address
    };
    const QList<Case> cases{
        {OrigenAviso::Proceso,
         6,
         {"SMS Cliente 600111222", "SMS Operario 633000000", "EMAIL Cliente lucia@example.com",
          "EMAIL Garantia garantias@example.com"}},
        // The depositary has no e-mail: its e-mail is skipped.
        {OrigenAviso::Estado,
         3,
         {"SMS Cliente 600111222", "SMS Garantia 611000000", "SMS Depositario 622000000", "SMS Operario 633000000"}},
    };
    for (const Case& k : cases) {
        QStringList got;
        // The list order is part of the check: the SMS come before the e-mails, and within each
        // medium the customer is first.
        for (const Aviso& a : AvisosCambio(conn(), orden, k.origen, k.tag))
            got << QString("%1 %2 %3")
                       .arg(a.medio == Medio::SMS ? "SMS" : "EMAIL", NombreDestinatario(a.destino), a.direccion);
        EXPECT_EQ(got, k.expected) << k.tag;
    }

    // An order without technician, warranty company or depositary: only the customer.
    QStringList got;
    // State 3 names SMS templates for all four recipients, so the shorter list is due to the order
    // and not to the state.
    for (const Aviso& a : AvisosCambio(conn(), CamposReparacion(conn(), 1524), OrigenAviso::Estado, 3))
        got << NombreDestinatario(a.destino);
    EXPECT_EQ(got, QStringList{"Cliente"});
    EXPECT_TRUE(CamposReparacion(conn(), 9999).empty());

    // An unknown technician and a customer without e-mail both give an empty address, without an
    // error.
    EXPECT_EQ(MovilOperario(conn(), "NADIE"), "");
    EXPECT_EQ(EmailCliente(conn(), "TIENDA SOL"), "");
    EXPECT_EQ(MovilCliente(conn(), "GARANTIAS SA"), "611000000");
}

TEST_F(AvisosTest, SmsLosesItsLineBreaksTheEmailKeepsThemAndAMissingTemplateIsEmpty) {
    const db::Params orden = CamposReparacion(conn(), 1523);
    // The same template title exists in both tables, and the medium decides which one is read and
    // whether line breaks survive.
    EXPECT_EQ(AvisoDestinatario(conn(), orden, Medio::Email, "LISTO", Destinatario::Cliente).texto,
              QStringLiteral("Hola LUCIA,\nsu Philips 55PUS está listo."));
    const Aviso sms = AvisoDestinatario(conn(), orden, Medio::SMS, "LISTO", Destinatario::Cliente);
    EXPECT_FALSE(sms.texto.contains('\n'));
    EXPECT_FALSE(sms.texto.contains('\r'));
    // A title that is not in the table gives an empty text and no exception.
    EXPECT_EQ(AvisoDestinatario(conn(), orden, Medio::SMS, "NO EXISTE", Destinatario::Cliente).texto, "");
    // A field's value that holds a placeholder is not searched again.
    EXPECT_EQ(TextoAviso(Medio::SMS, "#MARCA#-#MODELO#", {{"MARCA", QString("#MARCA#")}, {"MODELO", QString("X")}}),
              "#MARCA#-X");
}

// A customer whose name is made of placeholders gets their name, not the order's
// internal notes or bank account, by SMS and by e-mail.
TEST_F(AvisosTest, ACustomerNamedWithPlaceholdersGetsNoOtherFields) {
    DB_ASSERT_NO_THROW(db::Query::exec(conn(),
                                       "UPDATE REPARACIONES SET NOMBRE = '#NOTAS# #CUENTA#', "
                                       "NOTAS = 'cliente moroso', CUENTA = '2077-0024-00-3102575766' "
                                       "WHERE NUMERO = 1523"));
    // The usual SMS template does not print the name, so it is changed to begin like the e-mail
    // one; the same check then works for both media.
    DB_ASSERT_NO_THROW(
        db::Query::exec(conn(), "UPDATE SMS SET TEXTO = 'Hola #NOMBRE#, orden #NUMERO#' WHERE TITULO = 'LISTO'"));
    const db::Params orden = CamposReparacion(conn(), 1523);
    for (Medio m : {Medio::SMS, Medio::Email}) {
        const QString texto = AvisoDestinatario(conn(), orden, m, "LISTO", Destinatario::Cliente).texto;
        // Replacing #NOMBRE# brings two more placeholders into the text. They must stay as plain
        // text, which holds only if the replaced value is not scanned again.
        EXPECT_TRUE(texto.startsWith("Hola #NOTAS# #CUENTA#,")) << texto.toStdString();
        EXPECT_FALSE(texto.contains("moroso")) << texto.toStdString();
        EXPECT_FALSE(texto.contains("3102575766")) << texto.toStdString();
    }
}

// The whole way: the gateway over HTTP and the SMTP server on loopback.
TEST_F(AvisosTest, AProcessChangeSendsTheSmsToTheGatewayAndTheMailToTheServer) {
    test::SmsGateway gw;
    test::MailServers mail;
    // Gives the port the mail server listens on, needed below for the mail settings.
    const int smtp = mail.start("smtp");
    const ConfigSMS config{gw.url(), "/envio", false, false, 1, false, {}};
    ParametrosSMS params;
    // Each pair is a form field and its value; the two marks are filled with the phone and the
    // message of each SMS.
    params.lineas = {{"to", "%TELEFONO%"}, {"text", "%MENSAJE%"}};

    mail::AjustesCorreo correo;
    correo.emailServer = "127.0.0.1";
    correo.emailPort = QString::number(smtp);
    ServiciosAviso s;
    // The notice's text has already lost its line breaks when it arrives here, so the one that
    // ends each request body below is added in this step.
    s.enviaSMS = [&](const QString& t, const QString& tel) { EnviaSMS(config, params, TextoMemo(t), tel); };
    s.enviaCorreo = [&](const QString& de, const QString& para, const QString& asunto, const QString& m,
                        const QString& r) { return mail::EnviaCorreo(correo, de, para, asunto, {}, m, r); };
    AvisosReparacion a(*dm_, s);
    a.usuario = "ANA";
    a.de = "taller@example.com";
    a.respuesta = "taller@example.com";

    test::ScriptedMessages msgs;
    // Set before sending, so that a notice shown on the way is acknowledged and does not stop the
    // test.
    msgs.acknowledgeNotices();
    const ResultadoAvisos r = a.AvisaCambio(1523, OrigenAviso::Proceso, 6);
    // Process 6 gives two SMS and two e-mails.
    EXPECT_EQ(r.enviados, 4);
    EXPECT_TRUE(r.errores.isEmpty()) << r.errores.join('\n').toStdString();

    const QList<test::GatewayRequest> sms = gw.received();
    ASSERT_EQ(sms.size(), 2);
    // The form encoding is single-byte: "á" goes as %E1, where UTF-8 would give two bytes. Spaces
    // become "+", "#" becomes %23, and the ending %0D%0A is the added line break.
    EXPECT_EQ(sms[0].body, "to=600111222&text=Su+Philips+55PUS+est%E1+listo.Orden+1523+%23NO_COLUMNA%23%0D%0A");
    EXPECT_EQ(sms[1].body, "to=633000000&text=Orden+1523+para+usted%0D%0A");

    const auto mails = mail.received("smtp");
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0].envelope["rcpt"].toArray().first().toString(), "lucia@example.com");
    EXPECT_EQ(mails[1].envelope["rcpt"].toArray().first().toString(), "garantias@example.com");
    // No subject was set on the sender, so this is the one it uses by itself.
    EXPECT_EQ(mails[0].header("Subject"), QStringLiteral("Información reparación"));
    EXPECT_EQ(mails[0].body.trimmed(), QStringLiteral("Hola LUCIA,\nsu Philips 55PUS está listo."));

    const auto inc = incidencias(1523);
    // Four notices were sent but two rows are found, as the e-mails leave none of type 98.
    ASSERT_EQ(inc.size(), 2);
    EXPECT_EQ(inc[0], (QStringList{"98", "ENVIO SMS AL CLIENTE", "ANA", "Envío SMS LISTO"}));
    EXPECT_EQ(inc[1][3], "Envío SMS TECNICO");
}

TEST_F(AvisosTest, AFailedSmsIsReportedAndLoggedAsFailedAndTheOthersStillGo) {
    ServiciosAviso s = registro();
    s.enviaSMS = [this](const QString&, const QString& tel) {
        // Throws before anything is noted, so the failed SMS does not appear among the sent lines.
        if (tel == "600111222") throw ErrorSMS("La pasarela SMS ha rechazado el envío (error 401).");
        enviados << "SMS " + tel;
    };
    s.enviaCorreo = [this](const QString&, const QString& para, const QString&, const QString&, const QString&) {
        // Noted before the result is given, so the refused e-mail does appear in the list, unlike
        // the failed SMS.
        enviados << "EMAIL " + para;
        return para != "garantias@example.com";
    };
    AvisosReparacion a(*dm_, s);
    const ResultadoAvisos r = a.AvisaCambio(1523, OrigenAviso::Proceso, 6);
    EXPECT_EQ(enviados, (QStringList{"SMS 633000000", "EMAIL lucia@example.com", "EMAIL garantias@example.com"}));
    // Of four notices one SMS throws and one e-mail returns false, which leaves two, although the
    // recorder holds three lines.
    EXPECT_EQ(r.enviados, 2);
    // The SMS error carries the text of the exception after the template, recipient and number; a
    // false result has no reason to add, so the e-mail gets a fixed sentence.
    EXPECT_EQ(
        r.errores,
        (QStringList{
            QStringLiteral("SMS «LISTO» a Cliente (600111222): La pasarela SMS ha rechazado el envío (error 401)."),
            QStringLiteral("No se ha podido enviar el e-mail «LISTO» a Garantia (garantias@example.com).")}));
    // A failed SMS is logged too, marked at the end, so the order shows the attempt; the failed
    // e-mail adds no row of this type.
    const auto inc = incidencias(1523);
    ASSERT_EQ(inc.size(), 2);
    EXPECT_EQ(inc[0][3], "Envío SMS LISTO FALLIDO");
    EXPECT_EQ(inc[1][3], "Envío SMS TECNICO");
}

}  // namespace
