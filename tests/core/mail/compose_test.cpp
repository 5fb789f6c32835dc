/*
 * Drives the mail compose window as a user would and checks its fields, its return code and the
 * template it leaves on disk. The window gets its folder, sender, reply address, saving and help
 * from callbacks that the fixture installs, and the fixture records what comes back. EnviaMail
 * returns only when the window closes, so clicks are queued before it is called.
 */
#include "core/mail/compose_window.h"
#include "core/mail/templates.h"
#include "support/qt_print.h"
#include "platform/ui/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

class ComposeTest : public ::testing::Test {
protected:
    void SetUp() override {
        mail::EntornoMensaje e;
        // QTemporaryDir::path() has no trailing slash, so it is added here.
        e.carpetaDocumentos = [this] { return docs_.path() + "/"; };
        e.de = [] { return QString("Taller Pérez"); };
        e.responderA = [] { return QString("taller@x.es"); };
        e.guardaRemitente = [this](const QString& de, const QString& resp) { saved_ = {de, resp}; };
        e.muestraAyuda = [this](const QString& topic) { help_ << topic; };
        mail::instalaEntornoMensaje(e);
    }
    // The callbacks capture this fixture and must be removed before it is destroyed.
    void TearDown() override { mail::instalaEntornoMensaje({}); }
    QString file(const QString& name) const { return docs_.filePath(name); }
    // Runs EnviaMail, pressing the button once the window is up.
    int run(mail::TFMsg& w, const char* button, const QString& code, const QString& to) {
        // A zero timer fires once an event loop runs, here the window's own. Queued after
        // EnviaMail, the click would never come.
        QTimer::singleShot(0, &w,
                           [&w, button] { QTest::mouseClick(w.findChild<QPushButton*>(button), Qt::LeftButton); });
        return w.EnviaMail(code, to);
    }

    QTemporaryDir docs_;
    std::pair<QString, QString> saved_;
    QStringList help_;
};

TEST_F(ComposeTest, OpensWithTheDocumentsSubjectSenderAndTemplate) {
    QFile tms(file("Factura de Reparación.TMS"));
    ASSERT_TRUE(tms.open(QIODevice::WriteOnly));
    // 0xF3 followed by "n" is not valid UTF-8, so the reader has to fall back to the old code page
    // to get "ó".
    tms.write("Adjuntamos su factura de reparaci\xF3n.");  // an old Windows-1252 template
    tms.close();

    mail::TFMsg w;
    // Commas and spaces both separate addresses, quotes keep a space inside one, and the final
    // comma adds no entry: three in all.
    w.Prepara("OT_FAC", "ana@x.es, \"luis gomez@x.es\" eva@x.es,");
    EXPECT_EQ(w.windowTitle(), "Mensaje");
    EXPECT_EQ(w.eAsunto->text(), "Factura de Reparación");
    EXPECT_EQ(w.eDe->text(), "Taller Pérez");
    EXPECT_EQ(w.eRespuesta->text(), "taller@x.es");
    EXPECT_EQ(w.ePara->count(), 3);
    EXPECT_EQ(w.ePara->itemText(1), "luis gomez@x.es");
    // The list offers three addresses but only the first is chosen as recipient.
    EXPECT_EQ(w.Para(), "ana@x.es");
    EXPECT_EQ(w.mMensaje->toPlainText(), "Adjuntamos su factura de reparación.");
}

TEST_F(ComposeTest, SendKeepsSenderAndBodyAsTheNewTemplate) {
    mail::TFMsg w;
    QTimer::singleShot(0, &w, [&w] {
        w.eDe->setText("Recepción");
        w.eRespuesta->setText("recepcion@x.es");
        w.eAsunto->setText("Otro asunto");  // the template keeps the document's name
        w.mMensaje->setPlainText("Su presupuesto está listo.");
        test::ScriptedMessages msgs;
        // The answer must be ready before the click on bbMas, which opens the prompt that reads
        // it.
        msgs.type("nuevo@x.es");
        QTest::mouseClick(w.findChild<QPushButton*>("bbMas"), Qt::LeftButton);
        QTest::mouseClick(w.findChild<QPushButton*>("bbOK"), Qt::LeftButton);
    });
    EXPECT_EQ(w.EnviaMail("OT_PRE", "ana@x.es"), 1);
    EXPECT_EQ(w.Para(), "ana@x.es;nuevo@x.es");
    EXPECT_EQ(saved_, std::make_pair(QString("Recepción"), QString("recepcion@x.es")));
    EXPECT_EQ(mail::LeeFicheroTexto(file("Presupuesto de Reparación.TMS")), "Su presupuesto está listo.");
    EXPECT_TRUE(help_.isEmpty());
}

TEST_F(ComposeTest, CancelShowsHelpAndUnknownCodeHasNoSubject) {
    mail::TFMsg w;
    // EnviaMail returns 2 for cancel and 1 for send.
    EXPECT_EQ(run(w, "bbCancelar", "XX", ""), 2);
    EXPECT_EQ(help_, QStringList{"VentanaenvioE-Mail.html"});
    EXPECT_EQ(w.eAsunto->text(), "");
    EXPECT_EQ(w.ePara->count(), 0);
    EXPECT_EQ(saved_.first, "");

    mail::TFMsg w2;
    EXPECT_EQ(run(w2, "bbOK", "XX", ""), 1);
    // An unknown code has an empty document name, which leaves only the extension as the
    // template's file name.
    EXPECT_TRUE(QFile::exists(file(".TMS")));
}

}  // namespace
