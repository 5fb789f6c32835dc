// The till's main window as a user meets it: the program folder holds the
// connection settings the run command writes, the database is at the
// current version with a till user, two families and their articles. The
// walk: login, family, article, units on the keypad, cash with change,
// the ticket printed and read back, the drawer log; then card, the login
// table and the exit time of the session.

#include "pos/support/till_fixture.h"

#include "common/parameters.h"
#include "common/password_hash.h"
#include "common/program_files.h"
#include "common/support/settings_env.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/report/support/read_back.h"
#include "platform/report/designer.h"
#include "platform/report/render.h"
#include "pos/change_window.h"
#include "pos/main_window.h"
#include "pos/printing.h"
#include "pos/settings.h"
#include "pos/settings_window.h"
#include "pos/touch_panels.h"
#include "common/login_dialog.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/files/ini_file.h"
#include "platform/os/paths.h"
#include "platform/os/termination.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/support/scripted_messages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace test {
namespace {

class TillWindow : public TillTest {
protected:
    void SetUp() override {
        TillTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dm_.reset();
        exec(
            "UPDATE OR INSERT INTO PARAMETROS (ID, TIPOIVA, TIPORE, TIPOIVAFACTURA) VALUES (0, '1', '0', '1') "
            "MATCHING (ID)");
        exec("INSERT INTO FAMILIAS (FAMILA, TPV, DESCRIPCION_TPV) VALUES ('CAB', TRUE, 'Cables')");
        exec("INSERT INTO FAMILIAS (FAMILA, TPV, DESCRIPCION_TPV) VALUES ('PIL', TRUE, 'Pilas')");
        exec("INSERT INTO FAMILIAS (FAMILA, TPV, DESCRIPCION_TPV) VALUES ('OCU', FALSE, 'Oculta')");
        exec("UPDATE ARTICULOS SET FAMILIA = 'CAB', PRECIO = 5, PRECIO_CON_IVA = 6.05 WHERE CODIGO_ARTICULO = 'A1'");
        exec("UPDATE ARTICULOS SET FAMILIA = 'PIL', PRECIO_CON_IVA = 2.42 WHERE CODIGO_ARTICULO = 'A4'");
        exec("INSERT INTO DATOS_EMPRESA (EMPRESA, NIF) VALUES ('Electrónica Dravik', 'B12345678')");
        exec("INSERT INTO USUARIOS (USUARIO, CONTRASENYA, ADMIN_TPV) VALUES ('CAJERA', :H, TRUE)",
             {{"H", HashContrasenya("caja1")}});
        exec("INSERT INTO USUARIOS (USUARIO, CONTRASENYA, ADMIN_TPV) VALUES ('AYUDANTE', :H, FALSE)",
             {{"H", HashContrasenya("ayuda")}});
        exec(
            "INSERT INTO PARAMETROS_TPV (USUARIO, SERIE_DE_FACTURAS, ALMACEN, CLIENTE_TIQUET, FORMA_DE_PAGO, "
            "PAGADA_POR_DEFECTO) VALUES ('CAJERA', '01', '01', 'CLIENTE TPV', 'CONTADO', TRUE)");
        // A program folder of this test's own, holding the connection
        // settings as the run command writes them.
        programa_ = std::make_unique<SettingsEnv>();
        const db::ConnectionParams p = params();
        Parametros = TipoParametrosDefecto();
        Parametros.Servidor = p.server.isEmpty() ? QString() : QString("%1/%2").arg(p.server).arg(p.port);
        Parametros.Database = p.database;
        Parametros.SysdbaPassword = p.password;
        // The main program's file, which the till reads.
        OpcionesConexion o;
        o.fichero = FicheroConexion();
        Parametros.GuardaDatosDatabase(o);
        Parametros = TipoParametrosDefecto();
        ParametrosUsuario = TipoParametrosUsuario();
        ParametrosTPV = TipoParametrosTPV();
        impresionAntes_ = pos::ImpresionTPV();
        pos::ImpresionTPV().imprime = [this](const report::PreparedReport& r) { imprimePdf(r); };
        pos::ImpresionTPV().imprimeSinDialogo = [this](const report::PreparedReport& r) { imprimePdf(r); };
        pos::ImpresionTPV().vistaPrevia = [this](const report::PreparedReport& r) { imprimePdf(r); };
    }
    void TearDown() override {
        main_.reset();
        pos::ImpresionTPV() = impresionAntes_;
        programa_.reset();
        TillTest::TearDown();
    }

    void imprimePdf(const report::PreparedReport& r) {
        const QString f = tempPath(QString("impreso-%1.pdf").arg(impresos_.size()));
        report::writePdf(r, f, r.title);
        impresos_ << r.title;
        pdfs_ << f;
    }

    // The login dialog answered by typing into it, as the user does.
    void entra(const QString& usuario, const QString& contrasenya) {
        AlAbrir<TLoginFrm>([usuario, contrasenya](TLoginFrm* f) {
            f->eUsuario->clear();
            QTest::keyClicks(f->eUsuario, usuario);
            QTest::keyClicks(f->eContrasenya, contrasenya);
            QTest::mouseClick(f->EntrarBtn, Qt::LeftButton);
        });
    }
    bool arranca(const QString& usuario, const QString& contrasenya) {
        main_ = std::make_unique<pos::TMain>();
        entra(usuario, contrasenya);
        const bool ok = main_->Arranca();
        if (ok) {
            main_->setGeometry(0, 0, 1366, 768);
            main_->show();
            QApplication::setActiveWindow(main_.get());
        }
        return ok;
    }
    QToolButton* boton(const QString& nombre) { return main_->findChild<QToolButton*>(nombre); }
    void pulsa(const QString& nombre) {
        QToolButton* b = boton(nombre);
        ASSERT_TRUE(b) << nombre.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void teclaTactil(const QString& tecla) {
        auto* b = main_->findChild<QPushButton*>("tecla " + tecla);
        ASSERT_TRUE(b) << tecla.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void eligeProducto(int fila) {
        QListWidget* l = main_->ilbProductos;
        QListWidgetItem* item = l->item(fila);
        ASSERT_TRUE(item);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(item).center());
    }

    std::unique_ptr<SettingsEnv> programa_;
    std::unique_ptr<pos::TMain> main_;
    pos::Impresion impresionAntes_;
    QStringList impresos_;
    QStringList pdfs_;
};

TEST_F(TillWindow, ASaleWithCashAndChangePrintsItsTicket) {
    ScriptedMessages msgs;
    ASSERT_TRUE(arranca("CAJERA", "caja1")) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(main_->windowTitle(), "TPV Dravik Software");
    EXPECT_EQ(main_->LUsuario->text(), "CAJERA");
    EXPECT_EQ(main_->LTerminal->text(), "01");
    EXPECT_TRUE(main_->acConfigurar->isEnabled());
    EXPECT_TRUE(main_->acEfectivo->isEnabled());
    ASSERT_EQ(main_->ilbFamilias->count(), 2);
    EXPECT_EQ(main_->ilbFamilias->item(0)->text(), "Cables");
    EXPECT_EQ(main_->LCabeceraProductos->text(), "Cables");
    ASSERT_EQ(main_->ilbProductos->count(), 1);
    EXPECT_TRUE(main_->ilbProductos->item(0)->text().contains(QStringLiteral("PVP: 6,05 €")));
    // An article without a picture shows the shipped "SinImagen.png".
    const QImage sinImagen(os::shippedFolder() + "Imagenes/SinImagen.png");
    ASSERT_FALSE(sinImagen.isNull());
    const QImage icono = main_->ilbProductos->item(0)->icon().pixmap(sinImagen.size()).toImage();
    EXPECT_EQ(icono.convertToFormat(sinImagen.format()), sinImagen);
    EXPECT_EQ(main_->dm().vTicket, 0) << "a new day: no invoice yet";

    pulsa("btNuevoTiquet");
    EXPECT_EQ(main_->LTiquet->text(), "2");
    EXPECT_EQ(numero("SELECT COUNT(*) FROM CABECERAS_FACTURAS"), 1);

    // The article from its family, then three units on the keypad.
    eligeProducto(0);
    db::TableDataset& lin = main_->dm().TLin;
    ASSERT_TRUE(lin.isEditing());
    EXPECT_EQ(lin["CODIGO_RECAMBIO"].asString(), "A1");
    EXPECT_DOUBLE_EQ(lin["PRECIO"].asDouble(), 5);
    EXPECT_EQ(main_->grLineas->currentIndex().column(), 0) << "the units column";
    teclaTactil("3");
    teclaTactil("Intro");
    ASSERT_FALSE(lin.isEditing()) << msgs.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(numero("SELECT UNIDADES FROM LINEAS_FACTURAS"), 3);
    EXPECT_DOUBLE_EQ(stock("A1"), 7);
    EXPECT_EQ(main_->LImporte->text(), "18,15");

    // Cash: the note of 20, accepted; the postcode asked before the ticket.
    AlAbrir<pos::TFCambio>([](pos::TFCambio* c) {
        EXPECT_EQ(c->LImporte->text(), "18,15");
        QTest::mouseClick(c->findChild<QPushButton*>("billete 20"), Qt::LeftButton);
        QTest::mouseClick(c->btnAceptar, Qt::LeftButton);
    });
    msgs.expect(ui::MessageKind::Input, "Introduzca el Código Postal del Cliente:", ui::Result::Ok, "28001");
    pulsa("btEfectivo");
    db::Query t(conn(), "SELECT TIPO_PAGO, IMPORTE, EFECTIVO, CAMBIO, DISTRITO, TICKET FROM TIQUETS");
    t.execute();
    ASSERT_TRUE(t.next()) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(t.value(0).asString(), "Efectivo");
    EXPECT_DOUBLE_EQ(t.value(1).asDouble(), 18.15);
    EXPECT_DOUBLE_EQ(t.value(2).asDouble(), 20);
    EXPECT_DOUBLE_EQ(t.value(3).asDouble(), 1.85);
    EXPECT_EQ(t.value(4).asString(), "28001");
    EXPECT_EQ(t.value(5).asInt(), 2);
    t.close();
    EXPECT_EQ(scalar("SELECT MOTIVO FROM APERTURAS_CAJON").asString(), QStringLiteral("Botón Pago Efectivo 01/40-2"));
    ASSERT_EQ(impresos_, QStringList{"TiquetEfectivo01.fr3"});
    const QString texto = pdfText(pdfs_.first());
    for (const char* esperado : {"Electrónica Dravik", "TIQUET 01/40-2", "Cable", "18,15", "20,00", "1,85"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();

    // The next ticket by card: no change, its own ticket template.
    pulsa("btNuevoTiquet");
    EXPECT_EQ(main_->LTiquet->text(), "3");
    main_->ilbFamilias->setCurrentRow(1);
    ASSERT_EQ(main_->ilbProductos->count(), 1);
    eligeProducto(0);
    msgs.expect(ui::MessageKind::Input, "Introduzca el Código Postal del Cliente:", ui::Result::Cancel);
    pulsa("btTarjeta");
    EXPECT_DOUBLE_EQ(numero("SELECT EFECTIVO FROM TIQUETS WHERE TICKET = 3"), 2.42);
    EXPECT_DOUBLE_EQ(numero("SELECT CAMBIO FROM TIQUETS WHERE TICKET = 3"), 0);
    EXPECT_EQ(impresos_.last(), "TiquetTarjeta01.fr3");
    EXPECT_TRUE(pdfText(pdfs_.last()).contains("Pagado con tarjeta"));
    EXPECT_EQ(numero("SELECT COUNT(*) FROM APERTURAS_CAJON"), 2);
    EXPECT_DOUBLE_EQ(numero("SELECT LIQUIDO FROM CABECERAS_FACTURAS"), 20.57);

    // The closing report lists both payments.
    main_->acInformes->trigger();
    ASSERT_EQ(impresos_.last(), "Informe.fr3");
    const QString cierre = pdfText(pdfs_.last());
    EXPECT_TRUE(cierre.contains("Efectivo") && cierre.contains("Tarjeta")) << cierre.toStdString();
    EXPECT_TRUE(cierre.contains("20,57")) << cierre.toStdString();

    // The settings' designer previews a template with what printing gives it.
    struct Vista {
        const char* plantilla;
        QStringList textos;
    } vistas[] = {
        {"Informe.fr3", {"Efectivo", "Tarjeta", "20,57"}},
        {"TiquetTarjeta01.fr3", {"Pagado con tarjeta", "2,42"}},
    };
    for (const Vista& v : vistas) {
        SCOPED_TRACE(v.plantilla);
        report::DesignerWindow d;
        const pos::DatosDocumento datos(main_->dm());
        pos::PreparaDisenador(d, main_->dm(), datos, v.plantilla);
        d.showPrepared = [this](const report::PreparedReport& r) { imprimePdf(r); };
        d.preview();
        const QString vista = pdfText(pdfs_.last());
        for (const QString& t : v.textos)
            EXPECT_TRUE(vista.contains(t)) << t.toStdString() << "\n" << vista.toStdString();
    }

    // Closing the window ends the session's LOGINS row.
    const int id = main_->vIDLogin;
    main_->close();
    EXPECT_FALSE(scalar("SELECT SALIDA FROM LOGINS WHERE ID = :ID", {{"ID", id}}).isNull());
}

// An article entered through the card has a description and often no short
// one: the till sells it under its description, and the line tapped in is
// stored by F12, by Intro and by leaving the line.
TEST_F(TillWindow, ALineOfAnArticleWithoutShortDescriptionIsStored) {
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, PRECIO, CONTROL_STOCK, FAMILIA) "
        "VALUES ('A9', 'Auricular', 10, FALSE, 'CAB')");
    ScriptedMessages msgs;
    ASSERT_TRUE(arranca("CAJERA", "caja1")) << msgs.texts().join("|").toStdString();
    ASSERT_EQ(main_->ilbProductos->count(), 2);
    EXPECT_TRUE(main_->ilbProductos->item(1)->text().contains("Auricular"))
        << main_->ilbProductos->item(1)->text().toStdString();
    pulsa("btNuevoTiquet");
    const auto lineas = [this] {
        return int(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE DESCRIPCION = 'Auricular' AND UNIDADES = 1"));
    };
    eligeProducto(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    EXPECT_EQ(lineas(), 1) << msgs.texts().join("|").toStdString();
    // The line F12 started waits for the next tap instead of being dropped
    // when the focus goes to the product list.
    eligeProducto(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(lineas(), 2) << msgs.texts().join("|").toStdString();
    // A tap replaces the current line; F12 starts the next one, which is
    // kept when the focus leaves the lines.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    eligeProducto(1);
    QTest::mouseClick(main_->ebBusqueda, Qt::LeftButton);
    EXPECT_EQ(lineas(), 3) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(main_->LImporte->text(), "36,30");
}

TEST_F(TillWindow, AnotherSeriesInTheSettingsSellsIntoItsOwnDaysInvoice) {
    exec("INSERT INTO SERIES (SERIE, DESCRIPCION_SERIE) VALUES ('02', 'Mostrador')");
    exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA VENTAS', '02', 7)");
    ScriptedMessages msgs;
    ASSERT_TRUE(arranca("CAJERA", "caja1"));
    pulsa("btNuevoTiquet");
    eligeProducto(0);
    AlAbrir<pos::TFConfig>([](pos::TFConfig* f) {
        f->cbSeriesFactura->setCurrentIndex(f->cbSeriesFactura->findText("Mostrador"));
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    main_->acConfigurar->trigger();
    EXPECT_EQ(main_->LTerminal->text(), "02");
    EXPECT_EQ(scalar("SELECT SERIE_DE_FACTURAS FROM PARAMETROS_TPV WHERE USUARIO = 'CAJERA'").asString(), "02");
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = '01' AND FACTURA = 40"), 1)
        << "the pending line went into its own invoice";
    pulsa("btNuevoTiquet");
    eligeProducto(0);
    main_->acNuevoArticulo->trigger();
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = '02' AND FACTURA = 7 AND TICKET = 2"),
              1);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = '02' AND FACTURA = 40"), 0);
}

TEST_F(TillWindow, AServiceLineTypedIntoTheGrid) {
    ScriptedMessages msgs;
    ASSERT_TRUE(arranca("CAJERA", "caja1"));
    pulsa("btNuevoServicio");
    EXPECT_EQ(main_->LTiquet->text(), "1");
    ui::DataGrid* grid = main_->grLineas;
    const int fila = main_->dm().TLin.currentRow();
    auto teclea = [&](const QString& campo, const QString& texto) {
        const int columna = grid->datasetModel()->columnOf(campo);
        ASSERT_GE(columna, 0) << campo.toStdString();
        grid->setCurrentIndex(grid->datasetModel()->index(fila, columna));
        grid->setFocus();
        // The first key opens the cell's editor, which takes the rest.
        QTest::keyClick(grid, texto.at(0).toLatin1());
        QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    teclea("DESCRIPCION", "Reparacion de pantalla");
    EXPECT_TRUE(main_->dm().TLin.isEditing()) << "leaving the description searches, nothing else";
    // The price column takes the net price while it is typed into.
    teclea("PRECIO", "50");
    ASSERT_FALSE(main_->dm().TLin.isEditing()) << msgs.texts().join("|").toStdString();
    db::Query q(conn(), "SELECT TICKET, DESCRIPCION, PRECIO, IMPORTE FROM LINEAS_FACTURAS");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).asInt(), 1);
    EXPECT_EQ(q.value(1).asString(), "Reparacion de pantalla");
    EXPECT_DOUBLE_EQ(q.value(2).asDouble(), 50);
    EXPECT_DOUBLE_EQ(q.value(3).asDouble(), 50);
    q.close();
    EXPECT_EQ(main_->LImporte->text(), "60,50");
}

TEST_F(TillWindow, TheCodeColumnTakesTypingAtOnceAndTheBusyImageFollowsTheTransaction) {
    ScriptedMessages msgs;
    ASSERT_TRUE(arranca("CAJERA", "caja1"));
    EXPECT_FALSE(main_->ImageTrans->isVisible());
    // A new article line selects the code, whose editor is open already.
    pulsa("btNuevoArticulo");
    ui::DataGrid* grid = main_->grLineas;
    EXPECT_EQ(grid->currentIndex().column(), grid->datasetModel()->columnOf("CODIGO_RECAMBIO"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->isEditingCell(); }));
    QTest::keyClicks(QApplication::focusWidget(), "A1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(main_->dm().TLin["CODIGO_RECAMBIO"].asString(), "A1") << msgs.texts().join("|").toStdString();
    EXPECT_FALSE(main_->dm().TLin["DESCRIPCION"].asString().isEmpty());
    // Another column opens its editor only when typed into.
    grid->setCurrentIndex(grid->currentIndex().siblingAtColumn(grid->datasetModel()->columnOf("DESCUENTO")));
    QTest::qWait(0);
    EXPECT_FALSE(grid->isEditingCell());

    db::Transaction& t = main_->dm().DatabaseMAESTROS.defaultTransaction();
    if (!t.isActive()) t.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return main_->ImageTrans->isVisible(); }));
    t.commit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main_->ImageTrans->isVisible(); }));
}

TEST_F(TillWindow, TheDrawerIsLoggedAlsoWhenItsTemplateIsMissing) {
    // A template folder of the user's own without cajon.fr3.
    QDir().mkpath(os::programFolder() + "Formatos TPV");
    QFile propio(os::programFolder() + "Formatos TPV/Propio.fr3");
    ASSERT_TRUE(propio.open(QIODevice::WriteOnly));
    propio.close();
    ScriptedMessages msgs;
    ASSERT_TRUE(arranca("CAJERA", "caja1"));
    msgs.reply(ui::Result::Ok);
    pulsa("btAbrirCajon");
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.messages().first().kind, ui::MessageKind::Error);
    EXPECT_TRUE(msgs.messages().first().text.contains("cajon.fr3")) << msgs.texts().join("|").toStdString();
    EXPECT_TRUE(impresos_.isEmpty());
    EXPECT_EQ(scalar("SELECT MOTIVO FROM APERTURAS_CAJON").asString(), QStringLiteral("Botón Apertura de Cajon"));
    EXPECT_EQ(numero("SELECT COUNT(*) FROM APERTURAS_CAJON"), 1);
}

TEST_F(TillWindow, OnScreenKeyboardAndCalculator) {
    ScriptedMessages msgs;
    ASSERT_TRUE(arranca("CAJERA", "caja1"));
    EXPECT_FALSE(main_->TouchKeyboard1->isVisible());
    main_->acMostrarTeclado->trigger();
    ASSERT_TRUE(main_->TouchKeyboard1->isVisible());
    // It types where the focus is; the search then hides it.
    main_->ebBusqueda->setFocus();
    for (const char* t : {"P", "I", "L"}) QTest::mouseClick(main_->TouchKeyboard1->tecla(t), Qt::LeftButton);
    EXPECT_EQ(main_->ebBusqueda->text(), "PIL");
    QTest::mouseClick(main_->TouchKeyboard1->tecla(QStringLiteral("←")), Qt::LeftButton);
    EXPECT_EQ(main_->ebBusqueda->text(), "PI");
    QTest::mouseClick(main_->findChild<QPushButton*>("btnBusqueda"), Qt::LeftButton);
    EXPECT_FALSE(main_->TouchKeyboard1->isVisible());
    ASSERT_EQ(main_->ilbProductos->count(), 1);
    EXPECT_TRUE(main_->ilbProductos->item(0)->text().startsWith("A4"));

    main_->acMostrarCalculadora->trigger();
    ASSERT_TRUE(main_->PanelCalculadora->isVisible());
    pos::Calculadora* c = main_->PanelCalculadora;
    for (const char* t : {"1", "2", ".", "5", "*", "3", "="}) QTest::mouseClick(c->tecla(t), Qt::LeftButton);
    EXPECT_EQ(c->visor(), "37,50");
    for (const char* t : {"/", "7", "="}) QTest::mouseClick(c->tecla(t), Qt::LeftButton);
    EXPECT_EQ(c->visor(), "5,36") << "two decimals";
    QTest::mouseClick(c->tecla("C"), Qt::LeftButton);
    EXPECT_EQ(c->visor(), "0,00");
}

TEST_F(TillWindow, ChangeWindowKeys) {
    pos::TFCambio c;
    c.vImporteTotal = 12.30;
    c.LImporte->setText(pos::TextoImporte(12.30));
    for (const char* t : {"1", "5", ".", "5"}) QTest::mouseClick(c.boton(t), Qt::LeftButton);
    EXPECT_EQ(c.LEntregado->text(), "15,5");
    QTest::mouseClick(c.boton("Intro"), Qt::LeftButton);
    EXPECT_EQ(c.LCambio->text(), "3,20");
    EXPECT_DOUBLE_EQ(c.vImporteRecibido, 15.5);
    EXPECT_DOUBLE_EQ(c.vImporteCambio, 3.2);
    QTest::mouseClick(c.boton("<"), Qt::LeftButton);
    QTest::keyClick(&c, Qt::Key_9, Qt::KeypadModifier);
    QTest::keyClick(&c, Qt::Key_Backspace);
    QTest::keyClick(&c, Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(c.LEntregado->text(), "15,7");
    QTest::mouseClick(c.boton("Borrar"), Qt::LeftButton);
    EXPECT_TRUE(c.LEntregado->text().isEmpty());
    // Nothing typed: received 0, change minus the total.
    EXPECT_TRUE(c.Calcula());
    EXPECT_DOUBLE_EQ(c.vImporteRecibido, 0);
    EXPECT_DOUBLE_EQ(c.vImporteCambio, -12.3);
}

// The till reads the main program's settings file and offers the last user
// of the suite's per-user file; it writes no file of its own.
TEST_F(TillWindow, ReadsTheSuitesSettingsFileAndOffersItsLastUser) {
    files::IniFile puesto(GetPuestoIni("BrenvoFB"));
    puesto.setValue(kSeccionDatabase, "Usuario", "CAJERA");
    puesto.save();
    main_ = std::make_unique<pos::TMain>();
    QString ofrecido;
    AlAbrir<TLoginFrm>([&ofrecido](TLoginFrm* f) {
        ofrecido = f->eUsuario->text();
        QTest::keyClicks(f->eContrasenya, "caja1");
        QTest::mouseClick(f->EntrarBtn, Qt::LeftButton);
    });
    ScriptedMessages msgs;
    ASSERT_TRUE(main_->Arranca()) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(ofrecido, "CAJERA");
    EXPECT_EQ(main_->LUsuario->text(), "CAJERA");
    EXPECT_TRUE(main_->acEfectivo->isEnabled());
    const QStringList ficheros = QDir(programa_->programDir()).entryList(QDir::Files);
    EXPECT_EQ(ficheros, QStringList{"BrenvoFB.INI"});
    EXPECT_FALSE(QFile::exists(GetPuestoIni("DravikTPV")));
}

// Without a usable settings file the till says so in Spanish, naming the
// file, and never shows the engine's text.
TEST_F(TillWindow, WithoutUsableSettingsSaysWhereTheDatabaseIsSetUp) {
    struct Caso {
        const char* nombre;
        QString fichero;  // FICHERO; null: no settings file at all
        const char* dice;
    };
    const Caso casos[] = {
        {"sin fichero de ajustes", QString(), "La base de datos no está configurada"},
        {"FICHERO vacío", QString(""), "La base de datos no está configurada"},
        {"FICHERO que no existe", tempPath("no-existe.fdb"), "No se puede abrir la base de datos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(FicheroConexion());
        if (!c.fichero.isNull()) {
            files::IniFile ini(FicheroConexion());
            ini.setValue(kSeccionDatabase, "SERVIDOR", "");
            ini.setValue(kSeccionDatabase, "FICHERO", c.fichero);
            ini.save();
        }
        main_ = std::make_unique<pos::TMain>();
        entra("CAJERA", "caja1");
        ScriptedMessages msgs;
        msgs.ok();
        EXPECT_FALSE(main_->Arranca());
        ASSERT_EQ(msgs.texts().size(), 1);
        const QString dicho = msgs.texts().first();
        EXPECT_TRUE(dicho.startsWith(QString::fromUtf8(c.dice))) << dicho.toStdString();
        EXPECT_TRUE(dicho.contains(QDir::toNativeSeparators(FicheroConexion()))) << dicho.toStdString();
        EXPECT_FALSE(dicho.contains("error", Qt::CaseInsensitive)) << dicho.toStdString();
        main_.reset();
    }
}

// A family ticked for the till but without its till description lists
// nothing: the till does not start and says where both are set.
TEST_F(TillWindow, WithoutAFamilyForTheTillSaysWhereItIsSet) {
    exec("UPDATE FAMILIAS SET DESCRIPCION_TPV = NULL");
    ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Error,
                QStringLiteral("No hay ninguna familia de artículos.\nEn el programa principal, ventana "
                               "«Familias» (Almacén > Familias): marque «Incluir artículos de esta familia en el "
                               "TPV» y escriba su descripción en el TPV (columna «Descripción TPV»)."),
                ui::Result::Ok);
    EXPECT_FALSE(arranca("CAJERA", "caja1"));
}

TEST_F(TillWindow, LoginTable) {
    struct Caso {
        const char* usuario;
        const char* contrasenya;
        bool arranca;
        bool vende;
        bool administra;
        const char* mensaje;
    };
    const Caso casos[] = {
        {"CAJERA", "", false, false, false, nullptr},
        {"CAJERA", "mala", true, false, false, "Usuario y/o contraseña no definidos"},
        {"AYUDANTE", "ayuda", true, true, false, nullptr},
        {"NADIE", "ayuda", true, false, false, "Usuario y/o contraseña no definidos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.usuario + std::string("/") + c.contrasenya);
        ScriptedMessages msgs;
        if (c.mensaje) msgs.expect(ui::MessageKind::Error, QString::fromUtf8(c.mensaje), ui::Result::Ok);
        EXPECT_EQ(arranca(c.usuario, c.contrasenya), c.arranca);
        if (!c.arranca) continue;
        EXPECT_EQ(main_->acEfectivo->isEnabled(), c.vende);
        EXPECT_EQ(main_->acNuevoTiquet->isEnabled(), c.vende);
        for (QAction* a : {main_->acConfigurar, main_->acEstilo, main_->acBorrarTiquet})
            EXPECT_EQ(a->isEnabled(), c.administra) << a->objectName().toStdString();
        EXPECT_TRUE(main_->acLogin->isEnabled());
        EXPECT_EQ(main_->LUsuario->text(), c.vende ? QString(c.usuario) : QString());
        main_.reset();
    }
}

// SIGTERM on the running till, after the login has brought up the engine
// (whose own handlers drop the connections and leave the program open):
// the window closes through its own close path and the loop ends with 128 + 15.
TEST_F(TillWindow, SigtermClosesTheTillThroughItsClosePath) {
    ScriptedMessages msgs;
    ASSERT_TRUE(arranca("CAJERA", "caja1")) << msgs.texts().join("|").toStdString();
    os::closeOnTermination();  // as the program does once the login is done
    const int id = main_->vIDLogin;
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    EXPECT_EQ(QCoreApplication::exec(), 128 + SIGTERM);
    EXPECT_FALSE(main_->isVisible());
    EXPECT_FALSE(scalar("SELECT SALIDA FROM LOGINS WHERE ID = :ID", {{"ID", id}}).isNull());
}

// A message box up during the start, after the login row is written: the
// user sees it, and what is then sent to it is a message box's loop being
// left by the signal.
class SigtermInTheBox : public ui::Responder {
public:
    SigtermInTheBox() : previous_(ui::Messages::setResponder(this)) {}
    ~SigtermInTheBox() override { ui::Messages::setResponder(previous_); }
    ui::Answer respond(const ui::Message& m) override {
        texts << m.text;
        ::kill(::getpid(), SIGTERM);
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return {ui::Result::Ok, {}};
    }
    QStringList texts;

private:
    ui::Responder* previous_;
};

// SIGTERM while the till's start shows a message after the login (no family
// for the till here): the start ends through the till's close path, so the
// login's exit time is written, and the program ends with 128 + 15. Run in a
// process of its own: a signal once handled stays the program's last word.
TEST_F(TillWindow, SigtermWhileAMessageOfTheStartIsUpWritesTheExitTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    exec("UPDATE FAMILIAS SET TPV = FALSE");
    EXPECT_EXIT(
        {
            os::exitOnTermination();  // as the program is until its login
            bool ok = true;
            QStringList texts;
            {
                SigtermInTheBox box;
                ok = arranca("CAJERA", "caja1");
                texts = box.texts;
            }
            const qint64 sinSalida = scalar("SELECT COUNT(*) FROM LOGINS WHERE SALIDA IS NULL").asInt();
            const qint64 conSalida = scalar("SELECT COUNT(*) FROM LOGINS WHERE SALIDA >= ENTRADA").asInt();
            std::fprintf(stderr, "arranca=%d mensajes=%s sin_salida=%lld con_salida=%lld codigo=%d\n", int(ok),
                         texts.join("|").toUtf8().constData(), (long long)sinSalida, (long long)conSalida,
                         os::exitCode(0));
            const bool held = !ok && texts.size() == 1 && texts[0].startsWith("No hay ninguna familia") &&
                              sinSalida == 0 && conSalida == 1 && os::exitCode(0) == 128 + SIGTERM;
            std::_Exit(held ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "con_salida=1");
}

}  // namespace
}  // namespace test
