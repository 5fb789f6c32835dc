/*
 * Drives the notification windows with keys, clicks and direct calls, then checks the database
 * rows, files and return values they leave. VentanasTest works on a test database and covers the
 * template editors, the document designer and the manual SMS of a repair. EnvioSmsWindowTest needs
 * only a temporary home folder and covers the send and settings windows. No test here contacts a
 * gateway: those that send replace TFEvioSMS::enviador(). Answers to message boxes are queued with
 * expect() before the action that asks, and clicks in modal windows are queued on a timer before
 * the window opens.
 */
#include "datamodule/dm.h"
#include "notify/windows/emailing.h"
#include "notify/windows/sms_window.h"
#include "notify/windows/message_templates.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "support/qt_print.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/database_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest/QTest>

namespace {

using namespace notify;
using namespace sms;

// Each test starts with one SMS template, "LISTO", and repairs 1 and 2; the counts and merge
// results below depend on these rows.
class VentanasTest : public test::DatabaseTest {
protected:
    VentanasTest() : DatabaseTest("current") {}
    void SetUp() override {
        DatabaseTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function. Without
        // this check the lines below would go on to use a database that may not be there.
        if (HasFatalFailure() || IsSkipped()) return;
        qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
        dm_ = std::make_unique<TDM>();
        // The template windows work through dm_, while the tests' own SQL goes through conn().
        dm_->DatabaseMAESTROS.open(params());
        db::Query::exec(conn(), "INSERT INTO SMS (TITULO, TEXTO, DESTINO) VALUES ('LISTO', 'Ya está', '0')");
        db::Query::exec(conn(), "INSERT INTO REPARACIONES (NUMERO, NOMBRE, MARCA) VALUES (1, 'LUCIA', 'Philips')");
        // The brand is itself a placeholder, so the merge test can tell whether merged values are
        // scanned again.
        db::Query::exec(conn(), "INSERT INTO REPARACIONES (NUMERO, NOMBRE, MARCA) VALUES (2, 'PEDRO', '#NOMBRE#')");
    }
    void TearDown() override {
        // The reverse of SetUp: dm_ is destroyed while the database fixture still stands, and the
        // base class comes last.
        dm_.reset();
        qunsetenv("BRENVO_HOME");
        DatabaseTest::TearDown();
    }
    static void key(QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w, Qt::Key(k), m); }
    // Ends in a slash, so callers append relative names directly.
    QString home() const { return home_.path() + '/'; }
    std::unique_ptr<TDM> dm_;
    QTemporaryDir home_;
};

TEST_F(VentanasTest, TheSmsTemplateWindowEditsTemplatesWithPlaceholdersFromTheRepairColumns) {
    // Must exist before the first question is asked, as it supplies the answers in place of the
    // user.
    test::ScriptedMessages msgs;
    TFMantenimientoSMS w(*dm_);
    EXPECT_EQ(w.windowTitle(), "Mantenimietno SMS");
    EXPECT_TRUE(dm_->TSMS->isActive());
    // An ASSERT, because first() is called on the same search further down and needs a non-empty
    // list.
    ASSERT_FALSE(w.lbCampos()->findItems("MARCA", Qt::MatchExactly).isEmpty());
    EXPECT_FALSE(w.lbCampos()->findItems("TELEFONO2", Qt::MatchExactly).isEmpty());

    // Ctrl+Insert: a new template; a double click on a column puts its placeholder in the text.
    w.show();
    key(w.eTitulo(), Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_TRUE(dm_->TSMS->isEditing());
    QTest::keyClicks(w.eTitulo(), "AVISO");
    key(w.eTitulo(), Qt::Key_Return);  // Enter moves on
    QTest::keyClicks(w.mTexto(), "Su ");
    w.lbCampos()->setCurrentItem(w.lbCampos()->findItems("MARCA", Qt::MatchExactly).first());
    // The signal is emitted directly instead of simulating the mouse. The handler both inserts the
    // placeholder in the memo and leaves it on the clipboard.
    emit w.lbCampos()->itemDoubleClicked(w.lbCampos()->currentItem());
    EXPECT_EQ(QApplication::clipboard()->text(), "#MARCA#");
    key(w.mTexto(), Qt::Key_Return);  // a new line in the memo
    QTest::keyClicks(w.mTexto(), "listo");
    EXPECT_EQ(w.mTexto()->toPlainText(), "Su #MARCA#\nlisto");
    w.rgDestino()->findChildren<QRadioButton*>().at(1)->click();  // "Operario"
    key(w.mTexto(), Qt::Key_F9);                                  // saves
    EXPECT_FALSE(dm_->TSMS->isEditing());
    // The template is stored with its placeholder unmerged, and the memo's line break as a plain
    // \n.
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT TEXTO FROM SMS WHERE TITULO = 'AVISO'").asString(),
              "Su #MARCA#\nlisto");
    // DESTINO holds the index of the radio button: the second one, index 1, gives "1".
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT DESTINO FROM SMS WHERE TITULO = 'AVISO'").asString(), "1");

    // The delete button asks its question; No keeps the template, Yes deletes it.
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar este SMS ?", ui::Result::No);
    w.bBorrar()->click();
    // Still two rows: "LISTO" from SetUp and the new "AVISO".
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM SMS").asInt(), 2);
    // The grid's Ctrl+Delete words its question differently from the button, so the scripted text
    // has to match the path being used.
    msgs.expect(ui::MessageKind::Confirmation, "¿Desea eliminar este SMS?", ui::Result::Yes);
    key(w.grid(), Qt::Key_Delete, Qt::ControlModifier);
    msgs.expect(ui::MessageKind::Confirmation, "¿Desea eliminar este SMS?", ui::Result::Yes);
    key(w.grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM SMS").asInt(), 0);
    // On an empty table Ctrl+Delete asks nothing.
    key(w.grid(), Qt::Key_Delete, Qt::ControlModifier);
    // One question from the button and two from the keyboard; the last Ctrl+Delete added none.
    EXPECT_EQ(msgs.count(), 3);

    w.accept();
    // Closing the window also closes the dataset that its constructor opened.
    EXPECT_FALSE(dm_->TSMS->isActive());
}

TEST_F(VentanasTest, TheEmailTemplateWindowIsTheSameOnItsOwnTable) {
    db::Query::exec(conn(), "INSERT INTO EMAILS (TITULO, TEXTO, DESTINO) VALUES ('LISTO', 'Hola', '0')");
    test::ScriptedMessages msgs;
    TFMantenimientoEmails w(*dm_);
    EXPECT_EQ(w.windowTitle(), "Mantenimiento E-Mails Standards");
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar este E-Mail ?", ui::Result::Yes);
    w.bBorrar()->click();
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM EMAILS").asInt(), 0);
    // The "LISTO" template of the SMS table is still there, so the deletion touched only EMAILS.
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM SMS").asInt(), 1);
}

TEST_F(VentanasTest, TheElectronicDocumentDesignerPreviewsTheMergeAndSavesOnlyWhenAsked) {
    ASSERT_TRUE(QDir().mkpath(home() + "Formatos Texto"));
    const QString file = home() + "Formatos Texto/FacturaReparacion.fe";
    {
        // The inner block closes the file, and so flushes it, before the designer reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // #MARCA# appears twice, to check that each occurrence is merged, and #NO_COLUMNA# names
        // no column, so it must stay in the result as written.
        f.write("Estimado #NOMBRE#: su #MARCA# (#MARCA#). #NO_COLUMNA#");
    }
    test::ScriptedMessages msgs;
    {
        TFEmailing w;
        // Takes the title, the file name, the database and the table. The file name is resolved
        // inside "Formatos Texto" in the home folder, as the next check shows.
        w.prepara("Factura Reparación", "FacturaReparacion.fe", "MAESTROS", "REPARACIONES");
        EXPECT_EQ(w.fichero(), file);
        EXPECT_FALSE(w.lbCampos()->findItems("NOMBRE", Qt::MatchExactly).isEmpty());
        w.show();
        // Page 1 shows the merge with the current row of the table, and page 0 holds the design.
        w.paginas()->setCurrentIndex(1);
        EXPECT_EQ(w.mResultado()->toPlainText(), "Estimado LUCIA: su Philips (Philips). #NO_COLUMNA#");
        w.tabla()->next();  // a value holding a placeholder is not merged again
        // The brand of repair 2 is the text "#NOMBRE#". A second pass over the result would turn
        // it into PEDRO; a single pass leaves it.
        EXPECT_EQ(w.mResultado()->toPlainText(), "Estimado PEDRO: su #NOMBRE# (#NOMBRE#). #NO_COLUMNA#");

        // A column dropped on the design goes in at the drop point.
        w.paginas()->setCurrentIndex(0);
        w.mDiseno()->setPlainText("A B");
        w.lbCampos()->setCurrentItem(w.lbCampos()->findItems("NUMERO", Qt::MatchExactly).first());
        QTextCursor c = w.mDiseno()->textCursor();
        // Position 2 in "A B" lies between the space and the B. The cursor rectangle turns it into
        // the point where the drop is simulated.
        c.setPosition(2);
        const QPoint at = w.mDiseno()->cursorRect(c).center();
        // Inserts the column selected in the list, here NUMERO, at the position under the point
        // and not at the text cursor.
        w.SueltaCampo(w.mDiseno(), at);
        EXPECT_EQ(w.mDiseno()->toPlainText(), "A #NUMERO#B");

        // The design was changed above, so accepting the window asks. After No the file must still
        // hold its first text.
        msgs.expect(ui::MessageKind::Confirmation, "¿ Guardar cambios ?", ui::Result::No);
        w.accept();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "Estimado #NOMBRE#: su #MARCA# (#MARCA#). #NO_COLUMNA#");
    f.close();

    {
        // A missing file starts empty; Yes writes it.
        TFEmailing w;
        // The title, file and table change, but the folder "Formatos Texto" made at the start is
        // the one used again.
        w.prepara("Presupuesto Ventas", "PresupuestoVentas.fe", "MAESTROS", "CABECERAS_PRESUPUESTOS");
        EXPECT_EQ(w.mDiseno()->toPlainText(), "");
        w.mDiseno()->setPlainText("Presupuesto #NUMERO#");
        msgs.expect(ui::MessageKind::Confirmation, "¿ Guardar cambios ?", ui::Result::Yes);
        w.accept();
    }
    QFile n(home() + "Formatos Texto/PresupuestoVentas.fe");
    ASSERT_TRUE(n.open(QIODevice::ReadOnly));
    EXPECT_EQ(n.readAll(), "Presupuesto #NUMERO#");

    TFEmailing w;
    // A table argument that is more than a name raises db::Error, and so does an unknown database
    // on the next line.
    EXPECT_THROW(w.prepara("X", "x.fe", "MAESTROS", "REPARACIONES; DROP TABLE SMS"), db::Error);
    EXPECT_THROW(w.prepara("X", "x.fe", "NO_EXISTE", "REPARACIONES"), db::Error);
}

TEST_F(VentanasTest, TheManualSmsGoesToTheNumberTheUserChoseAndIsLoggedOnlyWhenSent) {
    // The worker's phone is in TELEFONO2. Repair 3 below names JORGE in OPERARIO, which is how a
    // template meant for the worker finds its number.
    db::Query::exec(conn(), "INSERT INTO OPERARIOS (OPERARIO, TELEFONO2) VALUES ('JORGE', '633000000')");
    db::Query::exec(conn(),
                    "INSERT INTO REPARACIONES (NUMERO, NOMBRE, TELEFONO1, TELEFONO2, FAX, OPERARIO) VALUES "
                    "(3, 'ANA', '910000001', '600000002', '910000003', 'JORGE')");
    db::Query::exec(conn(), "INSERT INTO SMS (TITULO, TEXTO, DESTINO) VALUES ('TECNICO', 'Orden #NUMERO#', '1')");
    // Two templates: "LISTO" from SetUp and "TECNICO" inserted above. Its DESTINO "1" means that
    // the message goes to the worker.
    const QList<PlantillaSMS> menu = PlantillasSMS(conn());
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0].titulo, "LISTO");
    EXPECT_EQ(menu[1].destino, "1");

    // The fields of repair 3, which supply both the phones and the placeholder values: "Orden
    // #NUMERO#" becomes "Orden 3".
    const db::Params orden = CamposReparacion(conn(), 3);
    struct Case {
        QString titulo;
        TelefonoEnfocado foco;
        QString telefono;
        Destinatario destino;
    };
    // For the customer, the focused field decides: Fax gives 910000003 and Telefono1 gives
    // 910000001, while focus elsewhere falls back to TELEFONO2, 600000002. "TECNICO" is for the
    // worker, so the focus on Fax is ignored and JORGE's 633000000 is used.
    for (const Case& k : QList<Case>{{"LISTO", TelefonoEnfocado::Fax, "910000003", Destinatario::Cliente},
                                     {"LISTO", TelefonoEnfocado::Telefono1, "910000001", Destinatario::Cliente},
                                     {"LISTO", TelefonoEnfocado::Otro, "600000002", Destinatario::Cliente},
                                     {"TECNICO", TelefonoEnfocado::Fax, "633000000", Destinatario::Operario}}) {
        const Aviso a = PreparaSMSManual(conn(), orden, k.titulo, k.foco);
        EXPECT_EQ(a.direccion, k.telefono) << k.titulo.toStdString();
        EXPECT_EQ(a.destino, k.destino);
    }
    EXPECT_EQ(PreparaSMSManual(conn(), orden, "TECNICO", TelefonoEnfocado::Otro).texto, "Orden 3");

    // enviador() returns a reference to a sender shared by all windows. The old one is kept here
    // and put back at the end, so that later tests do not inherit the fake.
    const auto anterior = TFEvioSMS::enviador();
    TFEvioSMS::enviador() = [](const QString&, const QString&) { return ResultadoSMS{200, "OK", "SMSResult.htm"}; };
    AvisosReparacion avisos(*dm_);
    avisos.usuario = "ANA";
    TFEvioSMS w;
    const Aviso sms = PreparaSMSManual(conn(), orden, "TECNICO", TelefonoEnfocado::Otro);
    // Queued before the call, which blocks while the modal window is open; the click runs once
    // that window's event loop starts.
    QTimer::singleShot(0, [&] { w.bbCancelar()->click(); });
    // 2 means the user cancelled and 1 that the message was sent. Only the second may leave a row
    // in the repair's log.
    EXPECT_EQ(EnviaSMSManual(avisos, 3, sms, w), 2);
    // A lambda, so that the count is queried anew after each attempt. Type '98' marks the log rows
    // written for a sent SMS.
    auto enviados = [&] {
        return db::Query::scalar(conn(), "SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = 3 AND TIPO = '98'")
            .asInt();
    };
    EXPECT_EQ(enviados(), 0);
    QTimer::singleShot(0, [&] { w.bbEnviar()->click(); });
    EXPECT_EQ(EnviaSMSManual(avisos, 3, sms, w), 1);
    EXPECT_EQ(enviados(), 1);
    // The log entry names the template by its title, not the text that was sent.
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT INCIDENCIA FROM REPARACIONES_INC WHERE NUMERO = 3 AND TIPO = '98'")
                  .asString(),
              "Envío SMS TECNICO");
    TFEvioSMS::enviador() = anterior;
}

// Replaces the shared sender with one that records what it is given, so the windows can be tested
// with no gateway and no database.
class EnvioSmsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
        anterior_ = TFEvioSMS::enviador();
        TFEvioSMS::enviador() = [this](const QString& t, const QString& tel) {
            // Recorded before the failure is raised, so a failed attempt is in the list as well.
            enviados << tel + ": " + t;
            if (falla) throw ErrorSMS("La pasarela SMS ha rechazado el envío (error 401).");
            ResultadoSMS r;
            r.estado = 200;
            // HTML on purpose: the window has to render it, and the test compares the plain text
            // that results.
            r.respuesta = "<p>Enviado</p>";
            r.ficheroRespuesta = "SMSResult.htm";
            return r;
        };
    }
    void TearDown() override {
        // The fake captures `this`, so it must not stay installed once the fixture is destroyed.
        TFEvioSMS::enviador() = anterior_;
        qunsetenv("BRENVO_HOME");
    }
    // Writes a whole settings file in which only RESULTADO may differ from the defaults. A window
    // that is already built picks up the change at its next send.
    void resultado(bool on) {
        ConfigSMS c;
        c.resultado = on;
        GuardaConfigSMS(c);
    }
    // Runs `accion` once the modal window is up.
    static void luego(std::function<void()> accion) { QTimer::singleShot(0, accion); }

    QTemporaryDir home_;
    std::function<ResultadoSMS(const QString&, const QString&)> anterior_;
    QStringList enviados;
    bool falla = false;
};

TEST_F(EnvioSmsWindowTest, TheSendWindowClosesByItselfUnlessTheReplyIsToBeShown) {
    TFEvioSMS w;
    EXPECT_EQ(w.windowTitle(), "Envío SMS");
    luego([&] { w.bbEnviar()->click(); });
    EXPECT_EQ(w.EnviaSMS("Hola Juan", "600111222"), 1);
    // The text reaches the sender with the memo's CR LF added, though it was passed without one.
    EXPECT_EQ(enviados, QStringList{"600111222: Hola Juan\r\n"});

    // With RESULTADO the reply shows and the user closes the window.
    resultado(true);
    luego([&] {
        w.bbEnviar()->click();
        EXPECT_TRUE(w.isVisible());
        // The reply "<p>Enviado</p>" is shown as rendered text, without its tags.
        EXPECT_EQ(w.wResultado()->toPlainText(), "Enviado");
        w.AdvGlassButton1()->click();
    });
    // Still 1: the message was sent, and closing the reply afterwards does not turn it into a
    // cancellation.
    EXPECT_EQ(w.EnviaSMS("Otra", "600"), 1);

    // The user may change the text and the number; Cancelar gives 2.
    resultado(false);
    luego([&] { w.bbCancelar()->click(); });
    EXPECT_EQ(w.EnviaSMS("x", "600"), 2);
    // The two sends above; the cancelled one never reached the sender.
    EXPECT_EQ(enviados.size(), 2);

    // A test send keeps the window open with its example.
    luego([&] {
        EXPECT_EQ(w.eTelefono()->text(), "999999999");
        w.bbEnviar()->click();
        EXPECT_TRUE(w.isVisible());
        w.bbCancelar()->click();
    });
    // The test message was sent, but the window stays open after it, so the result comes from the
    // Cancelar click.
    EXPECT_EQ(w.PruebaSMS(), 2);
    EXPECT_TRUE(enviados.last().startsWith("999999999: "));
}

TEST_F(EnvioSmsWindowTest, AFailedSendIsShownOrRaisedNeverTakenForASuccess) {
    falla = true;
    test::ScriptedMessages msgs;
    TFEvioSMS w;
    // Queued before the window opens, because the error box appears during the click on bbEnviar.
    msgs.expect(ui::MessageKind::Error, "La pasarela SMS ha rechazado el envío (error 401).", ui::Result::Ok);
    luego([&] {
        w.bbEnviar()->click();
        // After a failure the window stays open and the user decides: trying again is possible,
        // and leaving with Cancelar gives 2 and not 1.
        EXPECT_TRUE(w.isVisible());
        w.bbCancelar()->click();
    });
    EXPECT_EQ(w.EnviaSMS("Hola", "600"), 2);

    // With no window to show the error in, the silent send passes the exception on to its caller.
    EXPECT_THROW(w.EnviaSMSSilencioso("Hola", "600"), ErrorSMS);
    falla = false;
    resultado(true);  // silent sends show nothing even so
    w.EnviaSMSSilencioso("Hola", "611");
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(enviados.last(), "611: Hola\r\n");
}

TEST_F(EnvioSmsWindowTest, TheSettingsWindowLoadsAndSavesBothFiles) {
    // GET on and HTTP version 0 are not the defaults, so the checks on the widgets show that the
    // values came from the file.
    ConfigSMS c{"https://sms.example.com", "/api", true, false, 0, false, {}};
    GuardaConfigSMS(c);
    ParametrosSMS p;
    p.lineas = {{"dest", "%TELEFONO%"}, {"clave", "s3creta"}};
    GuardaParametrosSMS(p);

    TFConfigSMS w;
    EXPECT_EQ(w.windowTitle(), "Configuración Envíos SMS");
    EXPECT_EQ(w.eServidor()->text(), "https://sms.example.com");
    EXPECT_TRUE(w.cbGet()->isChecked());
    // The index of the radio button is the minor HTTP version: 0 for 1.0 and 1 for 1.1.
    EXPECT_TRUE(w.rbHttp(0)->isChecked());
    EXPECT_EQ(w.grid()->horizontalHeaderItem(0)->text(), "Claves");
    ASSERT_EQ(w.grid()->rowCount(), 2);
    // Row 1, column 1 is the value of the second parameter. It was enciphered in the file and the
    // grid shows it deciphered.
    EXPECT_EQ(w.grid()->item(1, 1)->text(), "s3creta");

    // A row inserted after the first, the SSL transport, HTTP 1.1.
    w.grid()->setCurrentCell(0, 0);
    w.InsertaFila();
    // The new row is row 1, below the current row 0, and "clave" has moved down to row 2. setItem
    // gives the items to the table, which deletes them.
    w.grid()->setItem(1, 0, new QTableWidgetItem("msg"));
    w.grid()->setItem(1, 1, new QTableWidgetItem("%MENSAJE%"));
    w.cbSSL()->setChecked(true);
    w.rbHttp(1)->setChecked(true);
    // Saves both files, the settings and the parameters, which are read back separately below.
    ASSERT_TRUE(w.Guardar());

    const ConfigSMS back = LeeConfigSMS();
    EXPECT_TRUE(back.ssl);
    EXPECT_EQ(back.protocolVersion, 1);
    const ParametrosSMS pb = LeeParametrosSMS();
    ASSERT_EQ(pb.lineas.size(), 3);
    // The grid's row order is the order in the file: dest, msg, clave.
    EXPECT_EQ(pb.lineas[1].nombre, "msg");
    EXPECT_EQ(pb.valor("clave"), "s3creta");

    // BorraFila acts on the current row, so row 0, "dest", is selected first. Of the three
    // parameters saved before, two are left.
    w.grid()->setCurrentCell(0, 0);
    w.BorraFila();
    ASSERT_TRUE(w.Guardar());
    EXPECT_EQ(LeeParametrosSMS().lineas.size(), 2);
}

}  // namespace
