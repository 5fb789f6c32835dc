// The repair documents and notices of the real main window: a device taken
// in prints its receipt to PDF with the customer's own template, the
// process offered after printing and a state button send their SMS to a
// loopback gateway and their e-mail to a loopback SMTP server, and the SMS
// button sends the template the user picks.

#include "test_mail.h"
#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/support/template_chooser.h"
#include "core/registry/openers.h"
#include "core/startup/support/startup_fixture.h"
#include "core/utils/wiring.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/dm.h"
#include "core/sms/settings.h"
#include "notify/sms_gateway.h"
#include "notify/windows/sms_window.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "notify/windows/registration.h"
#include "workshop/windows/registration.h"
#include "workshop/repair_panel.h"
#include "workshop/tsat.h"
#include "workshop/tsat_documents.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace test {
QString pdfText(const QString& file);  // read_back.cpp
}

namespace {

// Copies the files found below de to the same relative paths below a. What follows de in a path is
// appended to a, so both must end alike: with de "/x" and a "/y", "/x/d/f.fr3" goes to
// "/y/d/f.fr3".
void copiaArbol(const QString& de, const QString& a) {
    QDirIterator it(de, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString destino = a + f.mid(de.size());
        // QFile::copy does not create folders, so the target's folder has to exist first. It also
        // refuses to replace a file that is already there.
        QDir().mkpath(QFileInfo(destino).absolutePath());
        QFile::copy(f, destino);
    }
}

// Runs the real main window against a test database, a copied template folder and two loopback
// servers. SetUp fills the tables and files, arrancaSAT then starts the window, and tomaAparato
// enters an order through it. The helpers that read results back query the database rather than
// the window's dataset, so they show what was really stored.
class DocumentosTSATTest : public test::ArranqueTest {
protected:
    void SetUp() override {
        ArranqueTest::SetUp();
        // A fatal assertion or a skip in the base class leaves just the base's SetUp, so it is
        // checked here before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        concedeTablasPlanificador();
        // Emptied first, so that the row inserted next is the one company whose name and address
        // the receipt can print.
        sql("DELETE FROM DATOS_EMPRESA");
        sql("INSERT INTO DATOS_EMPRESA (EMPRESA, DIRECCION, POBLACION, NIF, TELEFONO1) VALUES "
            "('Servicio Técnico Brenvo', 'Calle Mayor 12', 'Madrid', 'B12345678', '910000000')");
        // FORMATO_RESGUARDO names the template without its extension, here the Propio.fr3 written
        // further down. TELEFONO2 is the number the SMS are expected at, and EMAIL the recipient
        // of the mails.
        sql("INSERT INTO CLIENTES (NOMBRE, CALLE, CIUDAD, TELEFONO2, EMAIL, FORMATO_RESGUARDO) VALUES "
            "('Lucía Fernández', 'Avenida del Sol 4, 2º B', 'Madrid', '600111222', 'lucia@example.com', 'Propio')");
        // The words between # signs are replaced from the order: with a Philips saved as order 12
        // the text becomes "Recibido su Philips, orden 12".
        sql("INSERT INTO SMS (TITULO, TEXTO, DESTINO) VALUES ('RECIBIDO', 'Recibido su #MARCA#, orden #NUMERO#', '0')");
        sql("INSERT INTO SMS (TITULO, TEXTO, DESTINO) VALUES ('LISTO', 'Su #MARCA# ya está listo', '0')");
        sql("INSERT INTO EMAILS (TITULO, TEXTO) VALUES ('RECIBIDO', 'Hola #NOMBRE#:\nhemos recibido su #MARCA#.')");
        sql("INSERT INTO EMAILS (TITULO, TEXTO) VALUES ('LISTO', 'Su #MARCA# ya está listo.')");
        // Processes and states refer to their notices by TITULO. Process 4 gets the RECIBIDO pair
        // and state 3 the LISTO pair, so the text that arrives tells which change sent it.
        sql("UPDATE PROCESOS SET SMS_CLIENTE = 'RECIBIDO', EMAIL_CLIENTE = 'RECIBIDO' WHERE TAG = 4");
        sql("INSERT INTO ESTADOS (ORDEN, TAG, DESCRIPCION, SMS_CLIENTE, EMAIL_CLIENTE) "
            "VALUES (3, 3, 'Avisado', 'LISTO', 'LISTO')");

        // The program folder: the shipped templates, the customer's own
        // receipt, the gateway's settings.
        const QString programa = env_->programDir();
        // BRENVO_SOURCE_DIR must point at the source tree. Without it no template is copied and
        // the assertion on Standard.fr3 below stops the test.
        copiaArbol(qEnvironmentVariable("BRENVO_SOURCE_DIR") + "/resources/Formatos Impresión",
                   programa + "/Formatos Impresión");
        const QString resguardos = programa + "/Formatos Impresión/Documentos/Reparaciones/Resguardos/";
        QFile estandar(resguardos + "Standard.fr3");
        ASSERT_TRUE(estandar.open(QIODevice::ReadOnly));
        QFile propio(resguardos + "Propio.fr3");
        ASSERT_TRUE(propio.open(QIODevice::WriteOnly));
        // The customer's template is the standard one with another title. That title in the PDF
        // proves which of the two was printed, as the rest of the text is the same.
        propio.write(QString::fromUtf8(estandar.readAll())
                         .replace(QStringLiteral("RESGUARDO DE DEPÓSITO"), "RESGUARDO DE TALLER")
                         .toUtf8());
        // Closing flushes the template to disk, where the program will read it while propio may
        // still be in scope.
        propio.close();
        sms::GuardaConfigSMS({gw_.url(), "/envio", false, false, 1, false, {}});
        sms::ParametrosSMS p;
        // The two marks are filled in for each message, which gives request bodies such as
        // "to=600111222&text=...", the form the tests compare.
        p.lineas = {{"to", "%TELEFONO%"}, {"text", "%MENSAJE%"}};
        sms::GuardaParametrosSMS(p);
        utils::conectaParametros();
    }
    void TearDown() override {
        // The window goes first, while the database and the program folder of the base fixture
        // still exist.
        sat_.reset();
        // The output object is shared by the whole process. A fresh one drops the abreFichero
        // lambda, which holds this fixture's address, and the last PDF path, which a later test
        // expects to be empty.
        output::SalidaDocumentos::instancia() = output::SalidaDocumentos();
        ArranqueTest::TearDown();
    }

    // Starts the program's main window up to the point where the repair list is loaded. Its
    // assertions return from this method alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE. It
    // can run again in one test once sat_ has been reset.
    void arrancaSAT() {
        // The windows of this side, as the program's start registers them.
        workshop::RegistraVentanas();
        notify::RegistraVentanas();
        sat_ = std::make_unique<TSAT>();
        ASSERT_EQ(int(sat_->FormCreate(entorno({"Splash=N"}, usuario_, "secreta"))), int(ResultadoArranque::Completo))
            << msgs_->texts().join("|").toStdString();
        // The sender and the mail server are set once FormCreate has succeeded. The port is the
        // one the loopback server was given, so it has to be read from correo_ and cannot be a
        // constant.
        ParametrosUsuario.DE = "taller@example.com";
        Parametros.EmailServer = "127.0.0.1";
        Parametros.EmailPort = QString::number(correo_.puerto());
        Parametros.PasoProceso = true;
        Parametros.FechaEntradaAuto = 1;
        // State notices depend on this switch: with it off, a state change is saved but sends
        // nothing.
        Parametros.ConfirmarSMSMAILEstados = true;
        // Records the path in place of opening the file, so that printing does not start a viewer
        // on the machine running the tests.
        output::SalidaDocumentos::instancia().servicios.abreFichero = [this](const QString& f) { abiertos_ << f; };
        sat_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sat_.get()));
        // A list with no process pressed shows no repairs, so the filter buttons are all pressed.
        // setChecked does not emit clicked, which is why the filter handler is called by hand
        // afterwards.
        for (QToolButton* b : sat_->PanelFiltro->findChildren<QToolButton*>()) b->setChecked(true);
        sat_->SBFiltrosClick();
        // The list may open after the event loop has run, so the test waits for it, for five
        // seconds at the most.
        ASSERT_TRUE(QTest::qWaitFor([] { return DM->TReparaciones->isActive(); }, 5000));
    }

    // A device taken in through the window: new order, the customer's card,
    // the device and its fault, saved with F9 (or left to the printing).
    int tomaAparato(bool guarda = true) {
        QWidget* grid = sat_->lista()->DBGrid1();
        QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
        db::Dataset& rep = *DM->TReparaciones;
        // EXPECT is used because gtest's fatal assertions need a function returning void, and this
        // one returns the order number.
        EXPECT_EQ(rep.state(), db::DatasetState::Insert);
        // Loading the card brings the customer's data into the order, which is where the mobile
        // and the receipt's address come from later.
        DM->Reparaciones().CargaCliente(QStringLiteral("Lucía Fernández"), rep);
        rep["TIPO_APARATO"].setAsString("Televisor");
        rep["MARCA"].setAsString("Philips");
        rep["MODELO"].setAsString("55PUS8507");
        rep["SERIE"].setAsString("SN-99812");
        rep["AVERIA"].setAsString("No enciende; el piloto parpadea en rojo.");
        // Returns 0 with the order still being typed in. Callers that leave it so read NUMERO from
        // the dataset after the action under test has saved it.
        if (!guarda) return 0;
        QTest::keyClick(grid, Qt::Key_F9);
        EXPECT_FALSE(rep.isEditing()) << msgs_->texts().join("|").toStdString();
        return int(rep["NUMERO"].asInt());
    }

    // Asks the database, so a process changed in the dataset but never posted is not taken for a
    // stored one.
    int proceso(int numero) {
        return int(
            db::Query::scalar(conn(), "SELECT PROCESO FROM REPARACIONES WHERE NUMERO = :N", {{"N", numero}}).asInt());
    }
    // The log texts of the SMS sent for an order, sorted by ID so that the comparison can rely on
    // their sequence.
    QStringList incidencias(int numero) {
        db::Query q(conn(), "SELECT INCIDENCIA FROM REPARACIONES_INC WHERE NUMERO = :N AND TIPO = '98' ORDER BY ID");
        q.setParam("N", numero);
        q.execute();
        QStringList out;
        while (q.next()) out << q.value(0).asString();
        return out;
    }

    // Both servers are declared before sat_. Members are destroyed in reverse order, so the
    // servers outlive the window that sends to them.
    test::SmsGateway gw_;
    test::ServidorCorreo correo_;
    std::unique_ptr<TSAT> sat_;
    QStringList abiertos_;
};

// Follows one order through its whole path: typed in, saved by the printing, printed, moved to
// process 4 with its notices, then put in a notifying state. Later steps count on earlier ones,
// since the servers' lists of messages keep growing.
TEST_F(DocumentosTSATTest, ADeviceTakenInPrintsItsReceiptAndItsNoticesReachTheServers) {
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    tomaAparato(false);
    auto* docs = workshop::DocumentosTSAT::de(*sat_);
    ASSERT_TRUE(docs);
    // The kind of document follows the active page, so the receipt page has to be in front before
    // the shortcut is pressed.
    sat_->PageControl1->setCurrentIndex(sat_->PageControl1->indexOf(sat_->findChild<QWidget*>("TabSheetResguardo")));

    // Ctrl+G: the chooser opens on the receipts with the customer's
    // template at hand; the user takes it as a PDF.
    QString enfocado;
    // The handler has to be in place before the key press, because the chooser opens and closes
    // inside that call. It notes the focused widget first, before anything else can move the
    // focus.
    test::AlAbrir<TFSelInformeFormato>([&](TFSelInformeFormato* sel) {
        QWidget* f = sel->focusWidget();
        enfocado = f ? f->objectName() : QString();
        test::soloPdf(sel);
        // With the focus on something other than a template button the dialog is rejected, so a
        // wrong focus ends in a failed check and not in a window waiting for a user.
        if (auto* b = qobject_cast<QToolButton*>(f)) b->click();
        else sel->reject();
    });
    msgs_->clear();
    // The answer is scripted ahead for the same reason as the chooser's. The later check that
    // nothing is pending proves the question was really asked.
    msgs_->expect(ui::MessageKind::Confirmation, QStringLiteral("Pasar a Pendiente Reparación ?"), ui::Result::Yes);
    // Still being typed in: the printing saves the order first.
    QTest::keyClick(sat_->lista()->DBGrid1(), Qt::Key_G, Qt::ControlModifier);
    // The focused button shows that the customer's FORMATO_RESGUARDO was preselected rather than
    // the standard template.
    EXPECT_EQ(enfocado, "formato_Propio");
    ASSERT_FALSE(DM->TReparaciones->isEditing());
    // Read after the printing has saved the order; tomaAparato returned 0 for it.
    const int numero = int((*DM->TReparaciones)["NUMERO"].asInt());
    ASSERT_GT(numero, 0);
    EXPECT_EQ(msgs_->pending(), 0) << msgs_->texts().join("|").toStdString();

    const QString pdf = output::SalidaDocumentos::instancia().rutaPdf();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
    const QString texto = test::pdfText(pdf);
    // The texts come from the template, the customer, the device, the company and the entry date,
    // so a missing one shows which source did not reach the paper.
    for (const QString& e :
         {QString("RESGUARDO DE TALLER"), QString("Nº %1").arg(numero), QString("Lucía Fernández"),
          QString("Avenida del Sol 4, 2º B"), QString("600111222"), QString("Philips"), QString("55PUS8507"),
          QString("SN-99812"), QString("No enciende; el piloto parpadea en rojo."), QString("Servicio Técnico Brenvo"),
          QString("Calle Mayor 12"), QString("Entrada: ") + QDate::currentDate().toString("dd/MM/yyyy")})
        EXPECT_TRUE(texto.contains(e)) << e.toStdString() << "\n" << texto.toStdString();

    // The advance accepted: process 4, whose notices went out.
    EXPECT_EQ(proceso(numero), 4);
    auto sms = gw_.received();
    ASSERT_EQ(sms.size(), 1);
    // Form encoding turns spaces into plus signs, and the message ends with an encoded carriage
    // return and line feed.
    EXPECT_EQ(sms[0].body, "to=600111222&text=Recibido+su+Philips,+orden+" + QString::number(numero) + "%0D%0A");
    auto correos = correo_.recibidos();
    ASSERT_EQ(correos.size(), 1);
    EXPECT_EQ(correos[0].para, QStringList{"lucia@example.com"});
    EXPECT_EQ(correos[0].de, "taller@example.com");
    EXPECT_EQ(correos[0].cuerpo, QStringLiteral("Hola Lucía Fernández:\nhemos recibido su Philips."));

    // A notifying state through its button.
    msgs_->clear();
    sat_->sbBotonEstadoClick(3);
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT ESTADO FROM REPARACIONES WHERE NUMERO = :N", {{"N", numero}}).asInt(),
              3);
    sms = gw_.received();
    // The gateway returns what it has received since the start, so the new SMS is the second entry
    // and the first is still there.
    ASSERT_EQ(sms.size(), 2) << msgs_->texts().join("|").toStdString();
    // "á" travels as the single byte E1, its Latin-1 code. In UTF-8 it would read %C3%A1.
    EXPECT_EQ(sms[1].body, "to=600111222&text=Su+Philips+ya+est%E1+listo%0D%0A");
    correos = correo_.recibidos();
    ASSERT_EQ(correos.size(), 2);
    EXPECT_EQ(correos[1].cuerpo, QStringLiteral("Su Philips ya está listo."));
    EXPECT_EQ(incidencias(numero), (QStringList{"Envío SMS RECIBIDO", "Envío SMS LISTO"}));
    // The e-mail's own confirmation; no question, no error.
    EXPECT_EQ(msgs_->texts(), QStringList{QStringLiteral("Mensaje enviado con éxito.")});
}

// Sends the same template twice with a different focus, then leaves the chooser without printing.
// The second half also checks that the first half's two SMS remain the last ones sent.
TEST_F(DocumentosTSATTest, TheSmsButtonSendsThePickedTemplateAndACancelledChooserPrintsNothing) {
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    const int numero = tomaAparato();
    auto* docs = workshop::DocumentosTSAT::de(*sat_);
    ASSERT_TRUE(docs && docs->SpeedButton23 && docs->pmSMS);

    // The pop-up lists every template; the one picked goes through the
    // send window to the order's mobile, or to its fax when the user
    // clicked into the fax edit first, and is logged once sent.
    db::Dataset& rep = *DM->TReparaciones;
    // The fax is stored before the loop, so both runs have the two numbers at hand and the focus
    // alone decides between them.
    rep.edit();
    rep["FAX"].setAsString("910333444");
    rep.post();
    struct Caso {
        const char* enfocado;
        QString cuerpo;
    };
    const Caso casos[] = {
        {nullptr, "to=600111222&text=Su+Philips+ya+est%E1+listo%0D%0A"},
        {"FAX", "to=910333444&text=Su+Philips+ya+est%E1+listo%0D%0A"},
    };
    int enviados = 0;
    for (const Caso& c : casos) {
        if (c.enfocado) {
            QWidget* w = sat_->findChild<QWidget*>(c.enfocado);
            ASSERT_TRUE(w) << c.enfocado;
            // A widget on a hidden tab page does not get the focus, so its page is brought to the
            // front before setFocus.
            sat_->PageControl1->setCurrentWidget(sat_->findChild<QWidget*>("TabSheetResguardo"));
            w->setFocus();
        } else {
            sat_->lista()->DBGrid1()->setFocus();
        }
        docs->CargaMenuSMS();
        QStringList items;
        for (QAction* a : docs->pmSMS->actions()) items << a->text();
        // The templates were inserted as RECIBIDO, then LISTO, but the menu sorts them by title.
        // That makes first() below the LISTO template.
        EXPECT_EQ(items, (QStringList{"LISTO", "RECIBIDO"}));
        test::AlAbrir<notify::TFEvioSMS>([&](notify::TFEvioSMS* w) { w->bbEnviar()->click(); });
        docs->pmSMS->actions().first()->trigger();
        const auto sms = gw_.received();
        // Raised before the comparison: the gateway must hold one SMS after the first run and two
        // after the second.
        ASSERT_EQ(sms.size(), ++enviados) << msgs_->texts().join("|").toStdString();
        EXPECT_EQ(sms.last().body, c.cuerpo);
    }
    EXPECT_EQ(incidencias(numero), (QStringList{"Envío SMS LISTO", "Envío SMS LISTO"}));

    // The options item, as the pop-up shows it; a chooser left with
    // "Salir": no PDF, and the advance is still offered.
    sat_->pmOpciones->popup(QPoint(0, 0));
    sat_->pmOpciones->close();
    QAction* opcion = nullptr;
    for (QAction* a : sat_->pmOpciones->actions())
        if (a->text().startsWith(QStringLiteral("Imprimir Formato Gráfico"))) opcion = a;
    ASSERT_TRUE(opcion && opcion->isEnabled());
    test::AlAbrir<TFSelInformeFormato>([](TFSelInformeFormato* sel) { sel->reject(); });
    msgs_->clear();
    msgs_->expect(ui::MessageKind::Confirmation, QStringLiteral("Pasar a Pendiente Reparación ?"), ui::Result::No);
    opcion->trigger();
    EXPECT_EQ(msgs_->pending(), 0);
    EXPECT_TRUE(output::SalidaDocumentos::instancia().rutaPdf().isEmpty());
    // The No leaves the process where it was, below 4, and therefore no RECIBIDO notice is added
    // to the two SMS already counted.
    EXPECT_LT(proceso(numero), 4);
    EXPECT_EQ(gw_.received().size(), 2);
}

TEST_F(DocumentosTSATTest, TheMenuItemsOfThisSideWorkUnlessDenied) {
    sql("INSERT INTO OPERARIOS (OPERARIO, NOMBRE, TELEFONO2, EMAIL) VALUES ('ANA', 'Ana Ruiz', '633000000', 'ana@example.com')");
    sql("INSERT INTO OPERARIOS (OPERARIO, NOMBRE, CIUDAD) VALUES ('LUIS', 'Luis Gil', 'Getafe')");
    const char* item = "InformesdeFicherosAuxiliares1";

    // Denied to the user: the item stays off.
    sql("INSERT INTO ACCESOS (USUARIO, OPCION) VALUES (:U, :O)", {{"U", usuario_}, {"O", QString(item)}});
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    QAction* a = sat_->findChild<QAction*>(item);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->isEnabled());
    // The first window is destroyed before the right is changed, and a new start then has to pick
    // up the changed table.
    sat_.reset();

    sql("DELETE FROM ACCESOS WHERE USUARIO = :U", {{"U", usuario_}});
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    a = sat_->findChild<QAction*>(item);
    ASSERT_TRUE(a && a->isEnabled());
    QStringList formatos;
    // Set up before the trigger, as the chooser is answered inside it. The list collects the
    // formats that were on offer.
    test::eligePdf(QString(), &formatos);
    a->trigger();
    EXPECT_EQ(formatos, QStringList{"Operarios"});
    const QDir pdfs(env_->programDir() + "/Documentos PDF");
    // The file name is matched by its beginning, and exactly one match is required, so a second
    // PDF from the same click would fail the test.
    const QStringList escritos = pdfs.entryList({"Operarios*.pdf"}, QDir::Files);
    ASSERT_EQ(escritos.size(), 1) << msgs_->texts().join("|").toStdString();
    const QString texto = test::pdfText(pdfs.filePath(escritos.first()));
    for (const char* e :
         {"Técnicos", "Ana Ruiz", "633000000", "ana@example.com", "Luis Gil", "Getafe", "Total: 2 técnicos"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(e))) << e << "\n" << texto.toStdString();
    // Compares positions in the PDF text: the technicians are printed with code ANA ahead of LUIS.
    EXPECT_LT(texto.indexOf("ANA"), texto.indexOf("LUIS"));

    // The notices' own windows open from their items of the menu.
    struct Ventana {
        const char* caption;
        const char* clase;
    };
    for (const Ventana& v :
         {Ventana{"Servidor SMS", "notify::TFConfigSMS"}, Ventana{"Mensajes SMS", "notify::TFMantenimientoSMS"},
          Ventana{"E-Mails Standards", "notify::TFMantenimientoEmails"}}) {
        QAction* item = nullptr;
        // Qt marks a menu mnemonic with an ampersand inside the text, so it is removed before the
        // caption is compared.
        for (QAction* x : sat_->menuBar()->findChildren<QAction*>())
            if (x->text().remove('&') == v.caption) item = x;
        ASSERT_TRUE(item && item->isEnabled()) << v.caption;
        QString abierta;
        // Waiting for a plain QDialog accepts whichever window opens. Its meta-object then gives
        // the real class name with its namespace, so a wrong window is reported by name.
        test::AlAbrir<QDialog>([&](QDialog* d) {
            abierta = d->metaObject()->className();
            d->reject();
        });
        item->trigger();
        EXPECT_EQ(abierta, v.clase);
    }
}

}  // namespace

namespace {

// "Albarán de Agencia" sends the saved order with its carrier, customer,
// reference "R/" + number and shipping address; without the carrier
// notes' window it stays disabled.
TEST_F(DocumentosTSATTest, TheCarrierNoteButtonSendsTheOrder) {
    struct Envio {
        QString agencia, nombre, documento, codigo;
    };
    QList<Envio> envios;
    // Stands in for the carrier notes' window and is installed before the start, so that the
    // button is found enabled. It stores its arguments in the local list envios.
    registry::entradas().TFAlbaranesAgencia.Envio = [&](QWidget*, const QString& agencia, const QString& nombre,
                                                        const QString& documento, const QString& codigo) {
        envios << Envio{agencia, nombre, documento, codigo};
        return 0;
    };
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    auto* docs = workshop::DocumentosTSAT::de(*sat_);
    ASSERT_TRUE(docs && docs->sbAlbaranAgencia);
    ASSERT_TRUE(docs->sbAlbaranAgencia->isEnabled());
    tomaAparato(false);
    db::Dataset& rep = *DM->TReparaciones;
    rep["AGENCIA"].setAsString("SEUR");
    rep["CODIGO_ENVIO"].setAsString("01");
    QTest::mouseClick(docs->sbAlbaranAgencia, Qt::LeftButton);
    ASSERT_FALSE(rep.isEditing()) << "the order is saved first";
    ASSERT_EQ(envios.size(), 1) << msgs_->texts().join("|").toStdString();
    EXPECT_EQ(envios[0].agencia, "SEUR");
    EXPECT_EQ(envios[0].nombre, QStringLiteral("Lucía Fernández"));
    // An order saved as number 12 must arrive as "R/12", so the expected text is built after the
    // click has saved it.
    EXPECT_EQ(envios[0].documento, "R/" + rep["NUMERO"].asString());
    EXPECT_EQ(envios[0].codigo, "01");
    // The lambda refers to the local list, which ends with this test, and the registry lives on,
    // so the entry is cleared.
    registry::entradas().TFAlbaranesAgencia.Envio = nullptr;
}

// "Imprimir Varios Documentos": the pending order is saved, then the repair
// selection opens in document mode on the folder of the active page.
TEST_F(DocumentosTSATTest, PrintSeveralSavesTheOrderAndOpensTheSelectionOnThePagesFolder) {
    QStringList carpetas;
    // Gathers the result of all the calls: a single call made with the order still unsaved turns
    // it false for good.
    bool guardada = true;
    registry::entradas().TFSelReparaciones.SeleccionaDocumento = [&](QWidget*, const QString& carpeta) {
        carpetas << carpeta;
        guardada = guardada && !DM->TReparaciones->isEditing();
        return 2;
    };
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    tomaAparato(false);
    auto* docs = workshop::DocumentosTSAT::de(*sat_);
    ASSERT_TRUE(docs && docs->sbPrintVarios);
    EXPECT_TRUE(docs->sbPrintVarios->isEnabled());
    EXPECT_EQ(docs->sbPrintVarios->toolTip(), "Imprimir Varios Documentos");
    const QStringList paginas = {"TabSheetResguardo", "TabSheetCondiciones", "TabSheetPresupuesto",
                                 "TabSheetReparacion", "TabSheetFacturas"};
    for (const QString& p : paginas) {
        QWidget* w = sat_->findChild<QWidget*>(p);
        ASSERT_TRUE(w) << p.toStdString();
        sat_->PageControl1->setCurrentWidget(w);
        docs->sbPrintVarios->click();
    }
    registry::entradas().TFSelReparaciones.SeleccionaDocumento = nullptr;
    // One folder per page, in the sequence the pages were clicked. The conditions page has no
    // folder of its own and shares that of the receipts.
    EXPECT_EQ(carpetas,
              (QStringList{"Reparaciones/Resguardos/", "Reparaciones/Resguardos/", "Reparaciones/Presupuestos/",
                           "Reparaciones/Reparaciones/", "Reparaciones/Facturas/"}))
        << msgs_->texts().join("|").toStdString();
    EXPECT_TRUE(guardada);
    // The dataset no longer being edited could also mean a cancelled order; the row with the
    // serial number typed in proves it was stored.
    EXPECT_GT(db::Query::scalar(conn(), "SELECT COUNT(*) FROM REPARACIONES WHERE SERIE = 'SN-99812'").asInt(), 0);
}

}  // namespace
