// A listing sent by e-mail: the compose window's answer goes to a loopback
// SMTP server with the listing's PDF attached, read back with Python's mail
// parser; without the PDF output the run writes the PDF all the same, so
// the mail never names a file that does not exist.

#include "selection/repair_listing.h"
#include "selection/support/selection_fixture.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "platform/net/mail_support.h"

#include <QJsonArray>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Replaces the compose window by a fixed answer and the mail server by a local one, so the whole
// route from the button to the delivered message runs without a user.
class ListadoPorCorreo : public test::SeleccionTest {
protected:
    void SetUp() override {
        SeleccionTest::SetUp();
        // Without the base's database there is nothing to prepare, so a skip or failure there ends
        // this SetUp too.
        if (IsSkipped() || HasFatalFailure()) return;
        Parametros.MAPIMail = false;
        Parametros.EmailServer = "127.0.0.1";
        // The server is started here and its port is known from then on, so the setting has to be
        // filled in at run time.
        Parametros.EmailPort = QString::number(servidores_.start("smtp"));
        Parametros.SmtpAuthType = 0;
        Parametros.CC.clear();
        ParametrosUsuario.DE = "taller@example.com";
        // The repair carries a repair type because the listing starts with its three types ticked
        // and would leave out one without any.
        exec(
            "INSERT INTO REPARACIONES (NUMERO, NOMBRE, MARCA, PROCESO, TIPO_REPARACION) "
            "VALUES (7, 'Pedro Gil', 'Sony', 4, '1')");
        // Returning true stands for the user pressing send; the fields filled in c are what the
        // message is built from.
        output::SalidaDocumentos::instancia().servicios.componeCorreo =
            [this](const QString& clave, const QString& destinatario, output::DatosCorreo& c) {
                // One entry is added per call, so comparing the whole list also shows that the
                // window was asked for once.
                compuesto << clave + " " + destinatario;
                c.de = "taller@example.com";
                c.para = "jefe@example.com";
                c.asunto = "Listado de reparaciones";
                c.texto = "Adjunto el listado.";
                return true;
            };
    }
    test::MailServers servidores_;
    QStringList compuesto;
};

TEST_F(ListadoPorCorreo, SendsThePdfOfTheRunToTheRecipientsOfTheComposeWindow) {
    seleccion::TFSelReparaciones v(dm());
    v.setCarpetaFormatos(output::formatosInformes() + "Reparaciones/");
    msgs.expect(ui::MessageKind::Notice, QStringLiteral("Mensaje enviado con éxito."), ui::Result::Ok);
    respondeSelector(v.selector(), "Standard", {tsiPDF, tsiEMAIL});
    v.botonImprimir()->click();
    EXPECT_EQ(compuesto, QStringList({"ClaveINI EMail"}));
    const QList<test::ReceivedMail> recibidos = servidores_.received("smtp");
    ASSERT_EQ(recibidos.size(), 1) << msgs.texts().join("|").toStdString();
    const test::ReceivedMail& m = recibidos.first();
    EXPECT_EQ(m.header("Subject"), "Listado de reparaciones");
    // The recipient is read from the SMTP envelope, which decides the delivery, and not from a
    // header of the message.
    EXPECT_EQ(m.envelope["rcpt"].toArray().at(0).toString(), "jefe@example.com");
    ASSERT_EQ(m.attachments.size(), 1);
    const QJsonObject adjunto = m.attachments.at(0).toObject();
    EXPECT_EQ(adjunto["filename"].toString(), v.ultimoListado());
    // The attachment comes as base64 inside JSON and is decoded, so that it can be compared byte
    // by byte with the file on disk.
    const QByteArray bytes = QByteArray::fromBase64(adjunto["data"].toString().toLatin1());
    QFile escrito(pdf(v.ultimoListado()));
    ASSERT_TRUE(escrito.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes, escrito.readAll());
}

// E-mail is the one output chosen here. The attachment must still bear the name that ultimoListado
// returns.
TEST_F(ListadoPorCorreo, WithoutThePdfOutputTheMailStillCarriesThePdfOfTheRun) {
    seleccion::TFSelReparaciones v(dm());
    v.setCarpetaFormatos(output::formatosInformes() + "Reparaciones/");
    QStringList abiertos;
    // Collects the files the program would open, instead of launching a viewer.
    output::SalidaDocumentos::instancia().servicios.abreFichero = [&](const QString& f) { abiertos << f; };
    // Opening after export is switched on deliberately; otherwise the empty list at the end would
    // prove nothing.
    output::SalidaDocumentos::instancia().abrirPdfTrasExportar = true;
    msgs.expect(ui::MessageKind::Notice, QStringLiteral("Mensaje enviado con éxito."), ui::Result::Ok);
    respondeSelector(v.selector(), "Standard", {tsiEMAIL});
    v.botonImprimir()->click();
    const QList<test::ReceivedMail> recibidos = servidores_.received("smtp");
    ASSERT_EQ(recibidos.size(), 1) << msgs.texts().join("|").toStdString();
    ASSERT_EQ(recibidos.first().attachments.size(), 1);
    EXPECT_EQ(recibidos.first().attachments.at(0).toObject()["filename"].toString(), v.ultimoListado());
    EXPECT_TRUE(abiertos.isEmpty()) << "a PDF the user did not ask for is not opened";
}

}  // namespace
