// The main window's smaller controls through the real window: the two-key
// fault entry, the device type's accessory boxes, a call from the phone
// numbers, the advanced filter's lists, the pages hidden and shown, the
// electronic formats' designers, Orsina, the web help and the compatible
// devices.

#include "core/mail/dispatch.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "notify/windows/emailing.h"
#include "platform/db/dataset.h"
#include "platform/db/statement_count.h"
#include "platform/os/settings_store.h"
#include "platform/ui/alert_window.h"
#include "platform/ui/bound_editors.h"
#include "workshop/editing/order_extras.h"
#include "workshop/editing/order_pages.h"
#include "workshop/main_window/main_window_fixture.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "workshop/repair_panel.h"
#include "workshop/support/typing.h"
#include "workshop/tsat_commands.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QTabBar>
#include <QLabel>
#include <QFormLayout>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using workshop::ComandosTSAT;
using workshop::ExtrasOrden;
using workshop::TPaginasOrden;

// Works the order pages, the advanced filter, the buttons and the menu with clicks and keys, then
// checks the dataset, the tables or the calls that come out. The fixture inserts its catalogue
// rows, starts the window and moves to order 70, on whose data the tests rest. What would leave
// the program, such as starting another one, opening a web page or placing a call, goes through
// replaceable functions that the tests fill with recorders. Some of those are shared by the
// process, so TearDown puts harmless ones back. Lists are compared item by item, so their order
// counts too.
QStringList elementos(const QComboBox* c) {
    QStringList r;
    for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
    return r;
}

class ExtrasTest : public test::VentanaPrincipalTest {
protected:
    void SetUp() override {
        VentanaPrincipalTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The rows are inserted before arranca, so anything the window reads as it starts already
        // finds them.
        sql("INSERT INTO TIPOS_AVERIA (CODIGO, DESCRIPCION) VALUES ('A', 'NO ENCIENDE')");
        sql("INSERT INTO TIPOS_SITUACION (CODIGO, DESCRIPCION) VALUES ('3', 'FUENTE')");
        sql("INSERT INTO TIPOS_DE_APARATOS (TIPO_APARATO, ACCESORIO1, ACCESORIO2) VALUES ('PORTATIL', 'Cargador', "
            "'Funda')");
        sql("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'PORTATIL', 'GRAM14')");
        // A second LG model of another device type, which the model list of the filter must leave
        // out for order 70.
        sql("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'TV', 'OLED55')");
        sql("INSERT INTO CLIENTES (NOMBRE) VALUES ('ANA LOPEZ')");
        sql("INSERT INTO CLIENTES (NOMBRE) VALUES ('LUIS PEREZ')");
        sql("INSERT INTO MARCAS (MARCA) VALUES ('TOSHIBA')");
        sql("INSERT INTO MARCAS (MARCA) VALUES ('SONY')");
        sql("INSERT INTO AGENCIAS (AGENCIA) VALUES ('SEUR')");
        // The customer and the contact differ on purpose: the call test needs to tell the name
        // called from the person mentioned in its comment.
        sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, NOMBRE, MARCA, TIPO_APARATO, MODELO, TELEFONO1, "
            "CONTACTO, F_ENTRADA) VALUES (70, 1, 0, 'ANA LOPEZ', 'LG', 'PORTATIL', 'GRAM14', '600 111 222', 'Ana', "
            "CURRENT_DATE)");
        arranca();
        // A fatal failure here keeps the test body from running, so the tests can use both
        // pointers without checking them. TearDown still runs and does not touch them.
        ASSERT_TRUE(vaA(70));
        paginas = sat_->paginas();
        extras = ExtrasOrden::de(*paginas);
        ASSERT_NE(extras, nullptr);
    }
    void TearDown() override {
        registry::entradas().TFAparatosCompatibles.Muestra = nullptr;
        // The tests' own functions capture local variables by reference, so they must not stay
        // installed once the test has returned. The replacements start nothing and report false.
        ComandosTSAT::arranca() = [](const workshop::ProgramaExterno&) { return false; };
        ComandosTSAT::abreDireccion() = [](const QString&) { return false; };
        VentanaPrincipalTest::TearDown();
    }
    // Borrowed from the window, not owned. Both stay null when SetUp stops before order 70 is
    // reached.
    TPaginasOrden* paginas = nullptr;
    ExtrasOrden* extras = nullptr;
};

// "Es un distribuidor" shows the mark of the order's customer's card as it
// is now (a card changed while the program runs too), and follows the
// customer typed on the order.
TEST_F(ExtrasTest, EsUnDistribuidorMuestraLaMarcaDelCliente) {
    // A widget counts as visible only when its page is the current one, so the page is chosen
    // before isVisible is checked.
    paginas->setCurrentIndex(TPaginasOrden::Resguardo);
    auto* distribuidor = paginas->findChild<QCheckBox*>("cbDistribuidorDepositario");
    ASSERT_TRUE(distribuidor);
    EXPECT_TRUE(distribuidor->isVisible());
    EXPECT_FALSE(distribuidor->isChecked()) << "ANA LOPEZ is no distributor";
    // Written straight to the table, so the box can be ticked below only if the mark is read again
    // when the customer changes.
    sql("UPDATE CLIENTES SET DISTRIBUIDOR = TRUE WHERE NOMBRE = 'LUIS PEREZ'");
    db::Dataset& r = *DM->TReparaciones;
    r.edit();
    test::Teclea(*paginas, "NOMBRE", "LUIS PEREZ");
    EXPECT_EQ(r["NOMBRE"].asString(), "LUIS PEREZ");
    EXPECT_TRUE(distribuidor->isChecked());
    r.post();
    // The two marks are swapped. Order 70 now belongs to LUIS PEREZ after the post, so it must
    // lose its tick, while the new order 71 of ANA LOPEZ must show one.
    sql("UPDATE CLIENTES SET DISTRIBUIDOR = FALSE WHERE NOMBRE = 'LUIS PEREZ'");
    sql("UPDATE CLIENTES SET DISTRIBUIDOR = TRUE WHERE NOMBRE = 'ANA LOPEZ'");
    sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, NOMBRE, F_ENTRADA) VALUES (71, 1, 0, 'ANA LOPEZ', "
        "CURRENT_DATE)");
    // Order 71 was inserted by SQL with the list already open, so the filter is run again before
    // moving to it.
    sat_->SBFiltrosClick();
    ASSERT_TRUE(vaA(71));
    EXPECT_TRUE(distribuidor->isChecked());
    ASSERT_TRUE(vaA(70));
    EXPECT_FALSE(distribuidor->isChecked());
}

TEST_F(ExtrasTest, DosTeclasAnadenElTipoDeAveriaYLaPosicionComoUnaLineaNueva) {
    db::Dataset& r = *DM->TReparaciones;
    r.edit();
    r["AVERIA"].setAsString("Golpe en la tapa");
    paginas->setCurrentIndex(TPaginasOrden::Condiciones);
    QWidget* averia = paginas->control("AVERIA");
    averia->setFocus();
    // F4 in the fault text moves the focus to the small entry box, which then waits for two keys.
    QTest::keyClick(averia, Qt::Key_F4);
    EXPECT_EQ(QApplication::focusWidget(), extras->EditTeclas);
    EXPECT_TRUE(extras->sbCargando->isEnabled());
    // The first key is looked up among the fault types and the second among the situations: A
    // gives NO ENCIENDE and 3 gives FUENTE. The two are joined by a space and added on a line of
    // their own, below the text already there.
    QTest::keyClicks(extras->EditTeclas, "A3");
    EXPECT_EQ(r["AVERIA"].asString(), "Golpe en la tapa\nNO ENCIENDE FUENTE");
    EXPECT_TRUE(extras->EditTeclas->text().isEmpty());
    EXPECT_FALSE(extras->sbCargando->isEnabled());
    // A key that is no fault type leaves nothing pending but the situation.
    QTest::keyClicks(extras->EditTeclas, "Z3");
    // Z has no description, so the first half is empty and the new line is the joining space
    // followed by FUENTE.
    EXPECT_EQ(r["AVERIA"].asString(), "Golpe en la tapa\nNO ENCIENDE FUENTE\n FUENTE");
}

// The order's fields of no page before: the free references captioned by
// the order's names for them, the warehouse's name, whether the depositary
// is a distributor, the quote's discounts and surcharge in its summary, and
// one "Portes Salida" row there holding the amount typed and the quote's.
TEST_F(ExtrasTest, LosCamposDeLaOrdenSinPaginaEstanEnSuPagina) {
    sql("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('01', 'Central')");
    sql("UPDATE CLIENTES SET DISTRIBUIDOR = TRUE WHERE NOMBRE = 'LUIS PEREZ'");
    // Only the first two references get a name, so REF3 can show that an unnamed one has an empty
    // caption.
    sql("UPDATE REPARACIONES SET NOMREF1 = 'Pedido cliente', NOMREF2 = 'Albarán tienda', ALMACEN = '01', "
        "DEPOSITARIO = 'LUIS PEREZ', P_DESCUENTO = 4.5, P_DPP = 1.25, P_CUOTA_RE = 2.6, T_PORTES_SALIDA = 7, "
        "P_PORTES_SALIDA = 8, ULTIMO_PROCESO = 3 WHERE NUMERO = 70");
    db::Dataset& r = *DM->TReparaciones;
    // The UPDATE went round the dataset, so the current record is read again before its controls
    // are checked.
    r.refreshRecord();
    // Finds the caption through the form layout that holds the control. A missing control or label
    // gives a marker text instead of an empty one, so it cannot pass for the empty caption
    // expected of REF3.
    auto etiqueta = [&](const QString& campo) {
        QWidget* c = paginas->control(campo);
        auto* form = c ? qobject_cast<QFormLayout*>(c->parentWidget()->layout()) : nullptr;
        auto* l = form ? qobject_cast<QLabel*>(form->labelForField(c)) : nullptr;
        return l ? l->text() : QString("(sin etiqueta)");
    };
    EXPECT_EQ(etiqueta("REF1"), "Pedido cliente");
    EXPECT_EQ(etiqueta("REF2"), QStringLiteral("Albarán tienda"));
    EXPECT_EQ(etiqueta("REF3"), "");
    paginas->setCurrentIndex(TPaginasOrden::Resguardo);
    r.edit();
    test::Teclea(*paginas, "REF1", "P-77");
    EXPECT_EQ(r["REF1"].asString(), "P-77");

    auto* distribuidor = paginas->findChild<QCheckBox*>("cbDistribuidorDepositario");
    ASSERT_TRUE(distribuidor);
    EXPECT_EQ(distribuidor->text(), "Es un distribuidor");
    // The box only shows the mark kept on the customer's card; it cannot be changed from the
    // order.
    EXPECT_FALSE(distribuidor->isEnabled());

    auto texto = [&](const QString& campo) {
        auto* e = qobject_cast<QLineEdit*>(paginas->control(campo));
        return e ? e->text() : QString("(no está)");
    };
    EXPECT_EQ(texto("LKALMACEN"), "Central");
    // The amounts are shown with a decimal comma and two places, so 4.5 reads "4,50" and 2.6 reads
    // "2,60".
    EXPECT_EQ(texto("P_DESCUENTO"), "4,50");
    EXPECT_EQ(texto("P_DPP"), "1,25");
    EXPECT_EQ(texto("P_CUOTA_RE"), "2,60");
    EXPECT_EQ(texto("ULTIMO_PROCESO"), "3");
    EXPECT_TRUE(paginas->control("LKAUTORIZACION"));
    EXPECT_TRUE(paginas->findChild<QLineEdit*>("qCTGPOLITICA"));
    EXPECT_TRUE(paginas->findChild<QLineEdit*>("qAreasNegocioCATEGORIA"));

    QWidget* portes = paginas->findChild<QWidget*>("PortesSalida");
    ASSERT_TRUE(portes);
    // Both amounts must have the same parent widget, which is what puts them in one row.
    EXPECT_EQ(paginas->control("T_PORTES_SALIDA")->parentWidget(), portes);
    EXPECT_EQ(paginas->control("P_PORTES_SALIDA")->parentWidget(), portes);
    int filasPortes = 0;
    // Only direct children are searched, so the count covers the captions of the form around the
    // row and not labels nested deeper.
    for (QLabel* l : portes->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        filasPortes += l->text() == "Portes Salida";
    EXPECT_EQ(filasPortes, 1);
    // The answer is queued before the cancel, in case giving up the edited order raises a
    // question.
    msgs_->yes();
    r.cancel();
}

TEST_F(ExtrasTest, LasCasillasDeAccesoriosLlevanLosDelTipoDeAparato) {
    EXPECT_EQ(extras->accesorio(1)->text(), "Cargador");
    EXPECT_EQ(extras->accesorio(2)->text(), "Funda");
    // isHidden tells whether the box itself was hidden. A check on isVisible would also pass for a
    // box whose page is simply not the current one.
    EXPECT_TRUE(extras->accesorio(3)->isHidden()) << "the type has no third accessory";
    DM->TReparaciones->edit();
    // The click is made with the record in edit and then posted, so the query below proves that
    // the box reaches its column and not just the screen.
    extras->accesorio(1)->click();
    DM->TReparaciones->post();
    EXPECT_TRUE(valor("SELECT ACCESORIO1 FROM REPARACIONES WHERE NUMERO = 70").asBool());
}

TEST_F(ExtrasTest, ElDobleClicEnElTelefonoLlamaConElContacto) {
    QStringList llamadas;
    // Replaces the real call and records the number, the customer's name and the comment, which
    // carries the contact's name.
    extras->llama = [&](const QString& n, const QString& quien, const QString& comentario) {
        llamadas << n + "|" + quien + "|" + comentario;
    };
    QTest::mouseDClick(paginas->control("TELEFONO1"), Qt::LeftButton);
    EXPECT_EQ(llamadas, QStringList{"600 111 222|ANA LOPEZ|Llamando a Ana"});

    // The customer's name opens the customer's invoices and notes.
    int abierta = 0;
    registry::FabricaVentanas::Registra("TDlgFacCliente", [&](QWidget*) { ++abierta; });
    QTest::mouseDClick(paginas->control("NOMBRE"), Qt::LeftButton);
    registry::FabricaVentanas::Quita("TDlgFacCliente");
    EXPECT_EQ(abierta, 1);
}

TEST_F(ExtrasTest, LasListasDelFiltroAvanzadoSeLeenAlDesplegarse) {
    // Made when its page is first shown.
    EXPECT_EQ(sat_->cbFiltroCliente, nullptr);
    QTabBar* pestanas = paginas->tabBar();
    // Clicks the tab itself instead of setting the index, so that the page is entered the way a
    // user enters it.
    QTest::mouseClick(pestanas, Qt::LeftButton, {}, pestanas->tabRect(TPaginasOrden::FiltroAvanzado).center());
    ASSERT_NE(sat_->cbFiltroCliente, nullptr);
    EXPECT_TRUE(sat_->cbFiltroCliente->isVisible());
    // The typed text narrows the list whatever its case: "lu" finds LUIS PEREZ and leaves ANA
    // LOPEZ out. Opening the list must not replace what was typed.
    sat_->cbFiltroCliente->setEditText("lu");
    sat_->cbFiltroCliente->showPopup();
    EXPECT_EQ(elementos(sat_->cbFiltroCliente), QStringList{"LUIS PEREZ"});
    EXPECT_EQ(sat_->cbFiltroCliente->currentText(), "lu") << "nothing chosen";
    sat_->cbFiltroCliente->hidePopup();
    sat_->cbFiltroModelo->showPopup();
    EXPECT_EQ(elementos(sat_->cbFiltroModelo), QStringList{"GRAM14"}) << "the order's brand and type";
    sat_->cbFiltroModelo->hidePopup();
}

TEST_F(ExtrasTest, LasListasDeLasPaginasSeLeenUnaVezAlEntrarEnEllas) {
    // The pages' brand and carrier, and the filter's, hold nothing until entered.
    auto* marca = qobject_cast<QComboBox*>(paginas->control("MARCA"));
    auto* agencia = qobject_cast<QComboBox*>(paginas->control("AGENCIA"));
    ASSERT_TRUE(marca && agencia);
    // Empty although MARCAS has rows and the order has a brand: the lists are not read when the
    // window starts.
    EXPECT_EQ(marca->count(), 0);
    EXPECT_EQ(agencia->count(), 0);

    // The filter's carriers are the page's, read once for both.
    QTabBar* pestanas = paginas->tabBar();
    QTest::mouseClick(pestanas, Qt::LeftButton, {}, pestanas->tabRect(TPaginasOrden::FiltroAvanzado).center());
    ASSERT_EQ(paginas->currentIndex(), int(TPaginasOrden::FiltroAvanzado));
    // The counter keeps growing, so it is noted here and the difference gives the statements run
    // by the click alone.
    quint64 antes = db::statementsRun();
    QTest::mouseClick(sat_->cbFiltroAgencia, Qt::LeftButton);
    EXPECT_EQ(elementos(sat_->cbFiltroAgencia), (QStringList{"LO RECOGERA", "SEUR"}));
    // The page's own list was not clicked, yet it is filled by the same single statement as the
    // filter's.
    EXPECT_EQ(elementos(agencia), (QStringList{"LO RECOGERA", "SEUR"}));
    EXPECT_EQ(db::statementsRun() - antes, 1u);
    QTest::mouseClick(sat_->cbFiltroMarca, Qt::LeftButton);
    // SetUp inserts TOSHIBA first, so this order shows that the list comes sorted.
    EXPECT_EQ(elementos(sat_->cbFiltroMarca), (QStringList{"SONY", "TOSHIBA"}));

    // Entered again, nothing is read; the brand typed completes from the list.
    QTest::mouseClick(pestanas, Qt::LeftButton, {}, pestanas->tabRect(TPaginasOrden::Resguardo).center());
    antes = db::statementsRun();
    QTest::mouseClick(agencia, Qt::LeftButton);
    // The brand is clicked last because the typing below needs the focus there. Its list is
    // already filled from the filter's, so neither click runs a statement.
    QTest::mouseClick(marca, Qt::LeftButton);
    EXPECT_EQ(db::statementsRun() - antes, 0u);
    ASSERT_TRUE(marca->hasFocus());
    // The order's brand is selected whole so that the typed letters replace it; otherwise they
    // would be added to LG and match nothing.
    marca->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), "TO");
    EXPECT_EQ(marca->currentText(), "TOSHIBA");

    // The warranty company lists every customer when entered.
    QTest::mouseClick(pestanas, Qt::LeftButton, {}, pestanas->tabRect(TPaginasOrden::Condiciones).center());
    auto* empresa = qobject_cast<QComboBox*>(paginas->control("EMPRESA_GARANTIA"));
    ASSERT_NE(empresa, nullptr);
    QTest::mouseClick(empresa, Qt::LeftButton);
    EXPECT_EQ(elementos(empresa), (QStringList{"ANA LOPEZ", "LUIS PEREZ"}));
}

TEST_F(ExtrasTest, MostrarOcultarHojasYLosFormatosElectronicosAbrenSuDisenador) {
    ComandosTSAT* c = ComandosTSAT::de(*sat_);
    ASSERT_NE(c, nullptr);
    c->sbOcultarMostrar->click();
    // The second pane of the splitter has width 0 when hidden and gets some width back on the
    // second click.
    EXPECT_EQ(sat_->Splitter1->sizes().value(1), 0);
    c->sbOcultarMostrar->click();
    EXPECT_GT(sat_->Splitter1->sizes().value(1), 0);

    QString titulo, tabla;
    // Set before the action is triggered, because the designer has to be inspected and closed
    // while it is open. The title and the table name are copied out, so the checks further down do
    // not depend on the window still existing.
    test::AlAbrir<notify::TFEmailing>([&](notify::TFEmailing* w) {
        titulo = w->windowTitle();
        tabla = w->tabla() ? w->tabla()->tableName() : QString();
        w->reject();
    });
    msgs_->no();  // "¿ Guardar cambios ?" of the designer left
    QAction* a = sat_->menuBar()->findChild<QAction*>("PresupuestoVentas1");
    ASSERT_NE(a, nullptr);
    for (QMenu* m : sat_->menuBar()->findChildren<QMenu*>()) emit m->aboutToShow();
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
    EXPECT_TRUE(titulo.contains("Presupuesto Ventas")) << titulo.toStdString();
    EXPECT_EQ(tabla, "CABECERAS_PRESUPUESTOS");
}

// "Mostrar mensajes": the messages of the orders flagged by the apps, at
// once, without waiting for the timer; nothing to say shows nothing.
TEST_F(ExtrasTest, MostrarMensajesEnsenaLosAvisosPendientes) {
    ComandosTSAT* c = ComandosTSAT::de(*sat_);
    ASSERT_TRUE(c->sbMensajes);
    EXPECT_EQ(c->sbMensajes->toolTip(), "Mostrar mensajes");
    EXPECT_TRUE(c->sbMensajes->isVisible());
    ui::AlertWindow* alerta = DM->AdvAlertWindow1;
    ASSERT_TRUE(alerta);
    // No order is flagged yet, so this click must leave the alert window hidden.
    QTest::mouseClick(c->sbMensajes, Qt::LeftButton);
    EXPECT_FALSE(alerta->isVisible()) << "nothing to tell";
    // There is no WHERE, so every order is flagged, order 70 among them. The second click must
    // find it at once.
    DM->DatabaseMAESTROS.execute("UPDATE REPARACIONES SET ALERTA_APP = 3");
    QTest::mouseClick(c->sbMensajes, Qt::LeftButton);
    EXPECT_TRUE(alerta->isVisible());
    EXPECT_TRUE(alerta->text().contains("Notificaciones de reparaciones")) << alerta->text().toStdString();
    // The alert window belongs to the data module and not to this test, so it is hidden again
    // before leaving.
    alerta->hide();
}

TEST_F(ExtrasTest, OrsinaLaAyudaWebYLosAparatosCompatiblesConLosDatosDeLaOrden) {
    ComandosTSAT* c = ComandosTSAT::de(*sat_);
    QList<workshop::ProgramaExterno> arrancados;
    // Records what would be started and returns true, as a successful start does.
    ComandosTSAT::arranca() = [&](const workshop::ProgramaExterno& p) {
        arrancados << p;
        return true;
    };
    msgs_->clear();
    c->bbOrsina->click();
    EXPECT_TRUE(arrancados.isEmpty()) << "not installed: nothing started";
    EXPECT_EQ(msgs_->texts(), QStringList{"Orsina no está instalado en este equipo: falta su carpeta de instalación "
                                          "(Dravik Software/Orsina/DirectorioInstalacion)."});
    os::writeSetting("Dravik Software/Orsina/DirectorioInstalacion", "/opt/orsina/");
    c->bbOrsina->click();
    ASSERT_EQ(arrancados.size(), 1);
    // The program's name is put straight after the configured folder, which here ends in a slash.
    // The same folder is also the one the program is started in.
    EXPECT_EQ(arrancados[0].programa, "/opt/orsina/Orsina.EXE");
    // The arguments are the brand, type and model of order 70, in that order.
    EXPECT_EQ(arrancados[0].argumentos, (QStringList{"LG", "PORTATIL", "GRAM14"}));
    EXPECT_EQ(arrancados[0].carpeta, "/opt/orsina/");

    QStringList paginasWeb;
    ComandosTSAT::abreDireccion() = [&](const QString& d) {
        paginasWeb << d;
        return true;
    };
    c->sbSAM->click();
    EXPECT_TRUE(paginasWeb.isEmpty()) << "no support page set";
    // An address that is not a web one must be refused with a single message, and the recorder
    // must stay empty. The clear that follows makes the count exact.
    os::writeSetting("PaginaSoporte", "file:///etc/passwd");
    msgs_->clear();
    c->sbSAM->click();
    EXPECT_TRUE(paginasWeb.isEmpty());
    EXPECT_EQ(msgs_->count(), 1) << "only web addresses are opened";
    os::writeSetting("PaginaSoporte", "https://soporte.example.com/taller");
    c->sbSAM->click();
    EXPECT_EQ(paginasWeb, QStringList{"https://soporte.example.com/taller"});

    QStringList compatibles;
    registry::entradas().TFAparatosCompatibles.Muestra = [&](QWidget*, const QString& marca, const QString& modelo) {
        compatibles << marca + "/" + modelo;
        return 1;
    };
    QWidget* grid = sat_->lista()->DBGrid1();
    grid->setFocus();
    // The shortcut is sent to the order list, so the list needs the focus first. The brand and
    // model passed on are those of the current order.
    QTest::keyClick(grid, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(compatibles, QStringList{"LG/GRAM14"});
}

TEST_F(ExtrasTest, SoporteElectronicoAbreUnCorreoNuevoAlSoporte) {
    QAction* a = sat_->menuBar()->findChild<QAction*>("SoporteElectronico1");
    ASSERT_NE(a, nullptr);
    msgs_->clear();
    // With no address configured the action only explains why, and starts no mail program.
    a->trigger();
    EXPECT_EQ(msgs_->texts(), QStringList{QStringLiteral("No hay ninguna dirección de soporte configurada.")});

    // The desktop's mail program, standing in: it writes what it was given.
    const QString recibido = tempPath("correo.txt");
    // The script writes each argument it receives on a line of its own. QString::arg fills only
    // the %1, so the %s of printf is left for the shell.
    const QString programa =
        fichero("cliente-correo.sh", QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(recibido).toUtf8());
    // The file must be executable, or it could not be started as a program.
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    mail::instalaAjustesCorreo([programa] {
        mail::AjustesCorreo c;
        c.clienteCorreo = programa;
        return c;
    });
    os::writeSetting("CorreoSoporte", "soporte@example.com");
    a->trigger();
    // The settings are put back before the first ASSERT, so a failure below cannot leave the
    // script configured for later tests.
    mail::instalaAjustesCorreo({});
    QFile f(recibido);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // The subject and the body arrive as separate arguments with their spaces intact, and the
    // address comes last as a mailto link.
    EXPECT_EQ(args, (QStringList{"--utf8", "--subject", "Consulta Taliora BRENVO", "--body", "Texto consulta",
                                 "mailto:soporte@example.com"}));
}

}  // namespace
