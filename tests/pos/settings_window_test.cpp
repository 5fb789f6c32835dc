// The till settings window and the quick customer entry, typed into as a
// user does, on the till's database.

#include "pos/support/till_fixture.h"

#include "common/parameters.h"
#include "pos/customer_window.h"
#include "pos/settings.h"
#include "pos/settings_window.h"
#include "platform/db/query.h"
#include "platform/ui/support/scripted_messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace test {
namespace {

// Adds a second series and warehouse, both with code 02, beside the 01 of the base fixture, so
// that a choice made in the window can be told from the settings already in force.
class TillSettings : public TillTest {
protected:
    void SetUp() override {
        TillTest::SetUp();
        // A skip or a fatal assertion in the base SetUp ends only that function, so the outcome is
        // asked for here before the inserts use the connection.
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO SERIES (SERIE, DESCRIPCION_SERIE) VALUES ('02', 'Mostrador')");
        exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('02', 'Tienda')");
        // MATCHING makes this work whether or not the payment method is already in the database.
        exec("UPDATE OR INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO) VALUES ('CONTADO') MATCHING (FORMA_PAGO)");
        exec("UPDATE OR INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO) VALUES ('TARJETA') MATCHING (FORMA_PAGO)");
    }
    // Picks an item by its shown text. When the text is missing the assertion leaves only this
    // helper: the calling test goes on with the index unchanged.
    static void elige(QComboBox* c, const QString& texto) {
        const int i = c->findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
    }
    // Selecting everything first makes the typed text replace the old one. An empty text types
    // nothing, so it leaves the old content selected and not cleared. Taking the focus also makes
    // the previous field lose it, which the customer test relies on.
    static void teclea(QLineEdit* e, const QString& texto) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
};

TEST_F(TillSettings, AFirstUserChoosesTheDefaultsOfTheDaysInvoice) {
    // Replaces the CAJERA settings that SetUp put in the global with those of a user who has
    // chosen nothing yet. It has to come before the window is built, as the boxes are checked
    // right after.
    ParametrosTPV.Carga(conn(), "NUEVA");
    pos::TFConfig f(dm());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Configuración del TPV"));
    EXPECT_EQ(f.cbSeriesFactura->currentIndex(), -1) << "a new user's row holds only the name";
    EXPECT_EQ(f.cbAlmacen->currentIndex(), -1);
    EXPECT_EQ(f.cbFormasDePagp->currentIndex(), -1);
    EXPECT_TRUE(f.eClienteTiquet->text().isEmpty());

    // The boxes show descriptions while the row stores codes: Mostrador and, further down, Tienda
    // are both expected back as 02.
    elige(f.cbSeriesFactura, "Mostrador");
    elige(f.cbFormasDePagp, "TARJETA");
    elige(f.cbAlmacen, "Tienda");
    f.cbPagadaPorDefecto->setChecked(true);
    teclea(f.eSubcuentaVentas, "70000001");
    teclea(f.eAperturaCajon, "/dev/usb/lp0");
    // The day's invoice goes to the ticket customer: no card, no settings.
    exec("INSERT INTO CLIENTES (NOMBRE) VALUES ('O''Brien')");
    struct Rehusado {
        const char* cliente;
        const char* mensaje;
    };
    // Each refusal must leave the dialog unaccepted, the stored row without a ticket customer and
    // the global still empty. O'Brian differs by one letter from the O'Brien just inserted, and
    // its quote has to survive the lookup by name.
    for (const Rehusado& r :
         {Rehusado{"", "Indique el cliente de los tíquets: el nombre de un cliente de la ficha de clientes."},
          Rehusado{"O'Brian",
                   "El cliente de los tíquets «O'Brian» no existe: escriba el nombre de un cliente de la "
                   "ficha de clientes."}}) {
        SCOPED_TRACE(r.cliente);
        teclea(f.eClienteTiquet, QString::fromUtf8(r.cliente));
        // teclea has only selected the content in the empty case; this key is what would clear it.
        if (!*r.cliente) QTest::keyClick(f.eClienteTiquet, Qt::Key_Delete);
        ScriptedMessages msgs;
        msgs.expect(ui::MessageKind::Error, QString::fromUtf8(r.mensaje), ui::Result::Ok);
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
        EXPECT_NE(f.result(), QDialog::Accepted);
        EXPECT_EQ(
            scalar("SELECT COUNT(*) FROM PARAMETROS_TPV WHERE USUARIO = 'NUEVA' AND CLIENTE_TIQUET <> ''").asInt(), 0);
        EXPECT_TRUE(ParametrosTPV.ClienteTiquet.isEmpty());
    }
    teclea(f.eClienteTiquet, "O'Brien");
    QTest::mouseClick(f.btnOK, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    db::Query q(conn(),
                "SELECT SERIE_DE_FACTURAS, ALMACEN, CLIENTE_TIQUET, FORMA_DE_PAGO, SUBCUENTA_DE_VENTAS, "
                "APERTURA_CAJON, PAGADA_POR_DEFECTO FROM PARAMETROS_TPV WHERE USUARIO = 'NUEVA'");
    q.execute();
    ASSERT_TRUE(q.next());
    // Same order as the columns of the SELECT. The seventh, PAGADA_POR_DEFECTO, is a boolean and
    // is compared apart.
    const QStringList esperado{"02", "02", "O'Brien", "TARJETA", "70000001", "/dev/usb/lp0"};
    for (int i = 0; i < esperado.size(); ++i) EXPECT_EQ(q.value(i).asString(), esperado[i]) << i;
    EXPECT_TRUE(q.value(6).asBool());
    q.close();

    // Opened again, it shows what was saved; Cancel keeps it.
    pos::TFConfig otra(dm());
    EXPECT_EQ(otra.cbSeriesFactura->currentText(), "Mostrador");
    EXPECT_EQ(otra.cbAlmacen->currentText(), "Tienda");
    EXPECT_EQ(otra.eClienteTiquet->text(), "O'Brien");
    // In this box Tienda is series 01, so a Cancel that saved would turn the stored 02 into 01.
    elige(otra.cbSeriesFactura, "Tienda");
    QTest::mouseClick(otra.btnCancel, Qt::LeftButton);
    EXPECT_EQ(scalar("SELECT SERIE_DE_FACTURAS FROM PARAMETROS_TPV WHERE USUARIO = 'NUEVA'").asString(), "02");
}

TEST_F(TillSettings, TemplateButtonsOpenTheSavedSeriesFiles) {
    ParametrosTPV.SerieDeFacturas = "01";
    pos::TFConfig f(dm());
    QStringList abiertos;
    // Takes the place of the designer, so the clicks only record which files are asked for.
    f.Disena = [&](const QString& fichero) { abiertos << fichero; };
    elige(f.cbSeriesFactura, "Mostrador");  // chosen, not saved: the files stay those of 01
    for (QPushButton* b : {f.btnTiquetEfectivo, f.btnTiquetTarjeta, f.btnFactura, f.btnInforme})
        QTest::mouseClick(b, Qt::LeftButton);
    // Mostrador is series 02, yet three names end in 01, the value held in ParametrosTPV. The name
    // of Informe.fr3 carries no series.
    EXPECT_EQ(abiertos, (QStringList{"TiquetEfectivo01.fr3", "TiquetTarjeta01.fr3", "Factura01.fr3", "Informe.fr3"}));

    // The real designer on a template that does not exist: its error, no window.
    pos::TFConfig real(dm());
    // Changed after the window is built and still expected in the file name: the series is read at
    // the click, not in the constructor.
    ParametrosTPV.SerieDeFacturas = "77";
    ScriptedMessages msgs;
    msgs.reply(ui::Result::Ok);
    QTest::mouseClick(real.btnFactura, Qt::LeftButton);
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.messages().first().kind, ui::MessageKind::Error);
    EXPECT_TRUE(msgs.messages().first().text.contains("Factura77.fr3")) << msgs.texts().join("|").toStdString();
}

TEST_F(TillSettings, CustomerEntryWithItsPostcode) {
    // 28 is the first two digits of both postcodes used below. The towns are inserted without a
    // province, so Madrid has to be found through this code.
    exec("INSERT INTO PROVINCIAS (CODIGO, PROVINCIA) VALUES (28, 'Madrid')");
    exec("INSERT INTO PUEBLOS (PUEBLO, CODIGO_POSTAL) VALUES ('Madrid', '28001')");
    exec("INSERT INTO PUEBLOS (PUEBLO, CODIGO_POSTAL) VALUES ('Alameda', '28430')");
    exec("INSERT INTO PUEBLOS (PUEBLO, CODIGO_POSTAL) VALUES ('Colmenar', '28430')");
    // The entry window proposes its VAT type and payment method from these globals, so they are
    // set before it is built; type 2 shows as Reducido.
    Parametros.TipoIVA = "2";
    Parametros.FormaDePagoFactura = "TARJETA";
    pos::TFCliente f(dm());
    f.show();
    // Qt delivers focus changes only within the active window, and the steps below depend on them:
    // leaving the name fills the company name, and leaving the postcode looks it up.
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(f.windowTitle(), "Ficha de Cliente");
    EXPECT_EQ(f.cbIVA->currentText(), "Reducido");
    EXPECT_EQ(f.cbFormaPago->currentText(), "TARJETA");

    teclea(f.eNombre, "Bar O'Neill");
    teclea(f.eCalle, "Mayor 1");
    EXPECT_EQ(f.eRazonSocial->text(), "Bar O'Neill") << "the name fills an empty company name";
    // Four characters look nothing up.
    teclea(f.eDistrito, "2800");
    f.eDistritoExit();
    EXPECT_TRUE(f.eProvincia->text().isEmpty());
    teclea(f.eDistrito, "28001");
    // Typing here takes the focus off the postcode, which runs the lookup without the direct call
    // used for the other postcodes.
    teclea(f.eNIF, "B1");
    EXPECT_EQ(f.eProvincia->text(), "Madrid");
    EXPECT_EQ(f.eCiudad->text(), "Madrid");
    // A postcode of several towns offers them; the one chosen fills the town.
    teclea(f.eDistrito, "28430");
    f.eDistritoExit();
    ASSERT_EQ(f.pmPoblaciones->actions().size(), 2);
    EXPECT_EQ(f.pmPoblaciones->actions().at(0)->text(), "Alameda");
    // The second entry is Colmenar. Triggering an action from code does not take the menu down,
    // hence the close that follows.
    f.pmPoblaciones->actions().at(1)->trigger();
    f.pmPoblaciones->close();
    EXPECT_EQ(f.eCiudad->text(), "Colmenar");
    f.cbRecargo->setChecked(true);
    teclea(f.eTel2, "600111222");
    QTest::mouseClick(f.btnOK, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    db::Query q(conn(),
                "SELECT RAZON_SOCIAL, DISTRITO, CIUDAD, PROVINCIA, TELEFONO2, TIPO_IVA, TIPO_RE, FORMA_PAGO, "
                "DESCUENTO FROM CLIENTES WHERE NOMBRE = 'Bar O''Neill'");
    q.execute();
    ASSERT_TRUE(q.next());
    // The 2 is the VAT type proposed from Parametros and the 1 comes from ticking cbRecargo.
    // Nobody typed a discount, so it is checked as 0 below.
    const QStringList esperado{"Bar O'Neill", "28430", "Colmenar", "Madrid", "600111222", "2", "1", "TARJETA"};
    for (int i = 0; i < esperado.size(); ++i) EXPECT_EQ(q.value(i).asString(), esperado[i]) << i;
    EXPECT_DOUBLE_EQ(q.value(8).asDouble(), 0);
    q.close();

    // The same name again is refused by the database, with its message; an
    // empty name is refused before it.
    pos::TFCliente otra(dm());
    ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Error, "Escriba el nombre del cliente", ui::Result::Ok);
    QTest::mouseClick(otra.btnOK, Qt::LeftButton);
    teclea(otra.eNombre, "Bar O'Neill");
    // The wording of the database's error is left open here; what counts is that the dialog is not
    // accepted and that a single row keeps the name.
    msgs.reply(ui::Result::Ok);
    QTest::mouseClick(otra.btnOK, Qt::LeftButton);
    EXPECT_NE(otra.result(), QDialog::Accepted);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'Bar O''Neill'"), 1);
}

}  // namespace
}  // namespace test
