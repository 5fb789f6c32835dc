// The message window of a customer's document: the body template merged
// with the document's current record, the kinds and their subjects, the
// mail sent to a loopback SMTP server and read back with Python's mail
// parser, a failed send reported and not taken for a sent one, and a
// customer without an address.

#include "customers/document_mail.h"
#include "customers/registration.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/utils/wiring.h"
#include "datamodule/support/dm_fixture.h"
#include "platform/db/memory_dataset.h"
#include "platform/net/mail_support.h"
#include "platform/ui/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using customers::TFMail;

class Mensajeria : public test::DMTest {
protected:
    void SetUp() override {
        qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
        utils::conectaParametros();
        DMTest::SetUp();
        antes_ = Parametros;
        antesUsuario_ = ParametrosUsuario;
        puerto_ = servidores_.start("smtp");
        Parametros.MAPIMail = false;
        Parametros.EmailServer = "127.0.0.1";
        Parametros.EmailPort = QString::number(puerto_);
        Parametros.SmtpAuthType = 0;
        Parametros.CC.clear();
        ParametrosUsuario.DE = "taller@example.com";
        ParametrosUsuario.Responder_a = "avisos@example.com";
        msgs.acknowledgeNotices();
        exec("INSERT INTO CLIENTES (NOMBRE) VALUES ('ANA')");
        exec(
            "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE, RAZON_SOCIAL) "
            "VALUES ('A', 31, 'ANA', 'Ana #NOMBRE# y #FACTURA#')");
        plantillas_ = home_.path() + "/Formatos Texto";
        QDir().mkpath(plantillas_);
    }
    void TearDown() override {
        Parametros = antes_;
        ParametrosUsuario = antesUsuario_;
        DMTest::TearDown();
        qunsetenv("BRENVO_HOME");
    }
    void plantilla(const QString& nombre, const QByteArray& texto) {
        QFile f(plantillas_ + "/" + nombre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    // Runs `paso` on the window once it is up and active.
    static void alAbrir(TFMail& v, std::function<void()> paso) {
        QTimer::singleShot(0, &v, [&v, paso] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
            paso();
        });
    }

    QTemporaryDir home_;
    test::MailServers servidores_;
    test::ScriptedMessages msgs;
    int puerto_ = 0;
    QString plantillas_;
    TipoParametrosDefecto antes_;
    TipoParametrosUsuario antesUsuario_;
};

// The merge, as a table: each field in order, every occurrence, letter case
// counting, names that are no field left as written, a value holding a
// later field's placeholder expanded by it, its own not again, null empty.
TEST(CombinaPlantilla, ReplacesEachFieldsPlaceholders) {
    db::MemoryDataset d;
    d.addField("NOMBRE", db::FieldType::String, 40);
    d.addField("CIUDAD", db::FieldType::String, 40);
    d.addField("NOTAS", db::FieldType::String, 40);
    d.open();
    d.appendRecord({db::Value("Ana #CIUDAD# #NOMBRE#"), db::Value("Lorca"), db::Value()});
    d.first();
    struct Caso {
        const char* diseno;
        const char* sale;
    };
    const Caso casos[] = {
        {"Hola #NOMBRE#, de #CIUDAD#.", "Hola Ana Lorca #NOMBRE#, de Lorca."},
        {"#CIUDAD##CIUDAD#", "LorcaLorca"},
        {"#nombre# #NADA# # #CIUDAD", "#nombre# #NADA# # #CIUDAD"},
        {"[#NOTAS#]", "[]"},
        {"", ""},
    };
    for (const Caso& k : casos) EXPECT_EQ(TFMail::Combina(k.diseno, d), QString::fromUtf8(k.sale)) << k.diseno;
    // No current record: nothing to put in.
    db::MemoryDataset vacio;
    vacio.addField("NOMBRE", db::FieldType::String, 40);
    vacio.open();
    EXPECT_EQ(TFMail::Combina("#NOMBRE#", vacio), "#NOMBRE#");
}

// A sales invoice's message: opened on "Factura Ventas" with its subject and
// the template (named in another letter case) merged with the current
// invoice; sent to the loopback server, it arrives as written and the
// window closes with 1; the caller reads subject, text and the notes box.
TEST_F(Mensajeria, AnInvoicesMessageIsMergedAndSent) {
    plantilla("facturaVentas.fe", "Estimada #NOMBRE#:\r\nle enviamos la factura #FACTURA#.\r\n#nombre# #");
    dm().TFacturas->open();
    ASSERT_EQ((*dm().TFacturas)["FACTURA"].asInt(), 31);
    customers::RegistraVentanas();
    TFMail* abierta = nullptr;
    QTimer::singleShot(0, [&] {
        abierta = qobject_cast<TFMail*>(QApplication::activeModalWidget());
        if (!abierta) return;
        EXPECT_TRUE(QTest::qWaitForWindowActive(abierta));
        EXPECT_EQ(abierta->windowTitle(), QStringLiteral("Mensajería de Taliora"));
        EXPECT_EQ(abierta->cbDocumentos->currentText(), "Factura Ventas");
        EXPECT_EQ(abierta->eAsunto->text(), "Factura");
        EXPECT_EQ(abierta->eDe->text(), "taller@example.com");
        EXPECT_EQ(abierta->eRespuesta->text(), "avisos@example.com");
        EXPECT_EQ(abierta->ePara->text(), "ana@cliente.es");
        EXPECT_EQ(abierta->mResultado->toPlainText(), "Estimada ANA:\nle enviamos la factura 31.\n#nombre# #");
        abierta->cbNotas->setChecked(true);
        QTest::mouseClick(abierta->SendBtn, Qt::LeftButton);
    });
    registry::Entradas::MensajeEnviado enviado;
    EXPECT_EQ(registry::entradas().TFMail.EnviaMail(nullptr, "ANA", "ana@cliente.es", 4, enviado), 1);
    ASSERT_TRUE(abierta);
    EXPECT_EQ(enviado.asunto, "Factura");
    EXPECT_TRUE(enviado.notas);
    EXPECT_TRUE(enviado.texto.startsWith("Estimada ANA:"));
    const QList<test::ReceivedMail> recibidos = servidores_.received("smtp");
    ASSERT_EQ(recibidos.size(), 1) << msgs.texts().join("|").toStdString();
    const test::ReceivedMail& m = recibidos.first();
    EXPECT_EQ(m.header("Subject"), "Factura");
    EXPECT_EQ(m.envelope["rcpt"].toArray().size(), 1);
    EXPECT_EQ(m.envelope["rcpt"].toArray().at(0).toString(), "ana@cliente.es");
    EXPECT_TRUE(m.header("Reply-To").contains("avisos@example.com"));
    EXPECT_EQ(m.body.trimmed().replace("\r\n", "\n"), "Estimada ANA:\nle enviamos la factura 31.\n#nombre# #");
    EXPECT_TRUE(m.attachments.isEmpty()) << "the message carries no attachment";
}

// A send that fails is reported and does not close the window as sent: the
// user may correct it or cancel (2), and the caller records nothing.
TEST_F(Mensajeria, AFailedSendIsReportedAndNotTakenForSent) {
    QTcpServer cerrado;  // a loopback port nobody answers on
    ASSERT_TRUE(cerrado.listen(QHostAddress::LocalHost));
    Parametros.EmailPort = QString::number(cerrado.serverPort());
    cerrado.close();
    TFMail v(dm());
    alAbrir(v, [&] {
        v.mResultado->setPlainText("Su aparato está listo.");
        QTest::mouseClick(v.SendBtn, Qt::LeftButton);
        EXPECT_TRUE(v.isVisible()) << "a failed send keeps the window open";
        EXPECT_EQ(msgs.count(), 1);
        EXPECT_TRUE(msgs.messages().value(0).kind == ui::MessageKind::Error) << msgs.texts().join("|").toStdString();
        EXPECT_EQ(v.mResultado->toPlainText(), QStringLiteral("Su aparato está listo.")) << "nothing lost";
        QTest::mouseClick(v.BitBtn1, Qt::LeftButton);
    });
    EXPECT_EQ(v.EnviaMail("ANA", "ana@cliente.es", 0), 2);
}

// A customer without an address: "Para:" stays empty (no name standing in
// for it), sending is refused by the dispatcher with its message, nothing
// leaves. The fax entry leaves "Para:" empty too.
TEST_F(Mensajeria, NoAddressGivesNoRecipient) {
    for (bool fax : {false, true}) {
        SCOPED_TRACE(fax ? "fax" : "mail");
        msgs.clear();
        TFMail v(dm());
        alAbrir(v, [&] {
            EXPECT_EQ(v.ePara->text(), "");
            v.mResultado->setPlainText("Hola");
            QTest::mouseClick(v.SendBtn, Qt::LeftButton);
            EXPECT_TRUE(v.isVisible());
            EXPECT_EQ(msgs.texts().join("|").contains(QStringLiteral("ningún destinatario")), true)
                << msgs.texts().join("|").toStdString();
            v.reject();
        });
        EXPECT_EQ(fax ? v.EnviaFax("ANA", "968112233", 0) : v.EnviaMail("ANA", "", 0), 2);
    }
    EXPECT_TRUE(servidores_.received("smtp").isEmpty());
}

// The kinds: "Factura Reparación" sets "Factura " with its blank and a
// missing template gives an empty message; "Ninguno" keeps the subject and
// takes the message as the design; a later activation keeps what the user
// wrote; the close box gives 2.
TEST_F(Mensajeria, KindsSubjectsAndActivation) {
    TFMail v(dm());
    alAbrir(v, [&] {
        EXPECT_EQ(v.cbDocumentos->count(), 5);
        EXPECT_EQ(v.cbDocumentos->currentText(), "Ninguno");
        v.SeleccionaDocumento(2);
        EXPECT_EQ(v.eAsunto->text(), "Factura ");
        EXPECT_EQ(v.mResultado->toPlainText(), "") << "no template: an empty message";
        v.mResultado->setPlainText("Texto del usuario");
        v.SeleccionaDocumento(0);
        EXPECT_EQ(v.eAsunto->text(), "Factura ");
        EXPECT_EQ(v.mResultado->toPlainText(), "Texto del usuario");
        // Active again (back from another window): nothing is set again.
        v.eDe->setText("otra@example.com");
        QEvent activa(QEvent::ActivationChange);
        QApplication::sendEvent(&v, &activa);
        EXPECT_EQ(v.eDe->text(), "otra@example.com");
        EXPECT_EQ(v.mResultado->toPlainText(), "Texto del usuario");
        for (QLabel* l : v.findChildren<QLabel*>()) {
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
        }
        const QString carpeta = qEnvironmentVariable("BRENVO_CAPTURAS");
        if (!carpeta.isEmpty()) {
            QDir().mkpath(carpeta);
            QTest::qWait(200);
            v.grab().save(carpeta + "/mensajeria.png");
        }
        v.close();
    });
    EXPECT_EQ(v.EnviaMail("ANA", "ana@cliente.es", 0), 2);
    EXPECT_TRUE(servidores_.received("smtp").isEmpty());
}

}  // namespace
