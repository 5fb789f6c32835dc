/*
 * Brings the purchase windows up over a seeded database and drives them with real focus and key
 * events. Setup fills the tables and points global state, such as rights and output services, at
 * the test's own connection; teardown puts that back before the base fixture goes. Keystrokes go
 * to whichever widget holds the focus, so a window must be shown and active before anything is
 * typed. A line goes into the current order, so an order is typed first.
 */
#include "purchase_window_fixture.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/template_chooser.h"
#include "core/startup/restrictions.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "purchasing/purchase_orders.h"
#include "purchasing/registration.h"
#include "core/registry/window_factory.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace test {

void PurchaseWindowTest::SetUp() {
    DocumentosTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    msgs->acknowledgeNotices();
    ParametrosUsuario.Usuario = "PRUEBAS";
    ActualizandoFacturas = false;
    // Kept for teardown, because a test may switch this global right off.
    modificarPedidos_ = ModificarPedidos;
    ModificarPedidos = true;
    output::Servicios& s = output::SalidaDocumentos::instancia().servicios;
    // A borrowed pointer into the data module; teardown nulls it before the base fixture is torn
    // down.
    s.conexion = &dm().DatabaseMAESTROS;
    s.abreFichero = [](const QString&) {};
    purchasing::RegistraVentanas();
    exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('01', 'Central')");
    exec(
        "INSERT INTO PROVEEDORES (NOMBRE, RAZON_SOCIAL, CALLE, DISTRITO, CIUDAD, NIF, FORMA_PAGO, TIPO_IVA, "
        "DESCUENTO, PLAZO1, DIA_PAGO1) VALUES ('PROV UNO', 'Proveedor Uno SL', 'Calle Uno 1', '28001', 'MADRID', "
        "'B00000001', 'GIRO', '1', 5, 30, 5)");
    exec("INSERT INTO PROVEEDORES (NOMBRE, RAZON_SOCIAL) VALUES ('PROV DOS', 'Proveedor Dos SA')");
    for (const char* a : {"A", "B"}) {
        exec(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO, COSTE) "
            "VALUES (:C, :D, TRUE, '1', 10, 1)",
            {{"C", a}, {"D", QStringLiteral("Artículo ") + a}});
        exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', :C, 10)", {{"C", a}});
    }
    // The 2.5 differs from the article's cost of 1 and its price of 10, so a test can tell which
    // one a line took.
    exec(
        "INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, REF_PROVEEDOR, PRECIO, DEFECTO) "
        "VALUES ('A', 'PROV UNO', 'RA-1', 2.5, TRUE)");
    exec(
        "INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, REF_PROVEEDOR, PRECIO, DEFECTO) "
        "VALUES ('B', 'PROV UNO', 'RB-7', 4, TRUE)");
}

void PurchaseWindowTest::TearDown() {
    registry::FabricaVentanas::QuitaPermanentes();
    ModificarPedidos = modificarPedidos_;
    output::Servicios& s = output::SalidaDocumentos::instancia().servicios;
    s.conexion = nullptr;
    s.abreFichero = nullptr;
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    DocumentosTest::TearDown();
}

void PurchaseWindowTest::muestra(QWidget* v) {
    v->show();
    v->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(v));
}

void PurchaseWindowTest::teclea(QWidget* w, const QString& texto) {
    // A failed assertion returns from this helper only; the calling test runs on.
    ASSERT_TRUE(w);
    // Back from a dialog the window may not be active yet.
    if (!w->window()->isActiveWindow()) {
        w->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
    }
    w->setFocus(Qt::MouseFocusReason);
    // Selecting the old text makes the typing replace it. The keys go to the widget that really
    // has the focus, which may not be `w` itself.
    if (auto* l = qobject_cast<QLineEdit*>(QApplication::focusWidget())) l->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), texto);
}

void PurchaseWindowTest::pulsa(int key, Qt::KeyboardModifiers mods) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
}

double PurchaseWindowTest::stock(const QString& articulo, const QString& almacen) {
    return num("SELECT STOCK FROM ALMACENES WHERE ALMACEN = :W AND CODIGO_ARTICULO = :C",
               {{"W", almacen}, {"C", articulo}});
}

double PurchaseWindowTest::deArticulo(const QString& columna, const QString& articulo) {
    // A column name can't be a bound parameter, so it is put into the text; the article is bound.
    return num(QString("SELECT %1 FROM ARTICULOS WHERE CODIGO_ARTICULO = :C").arg(columna), {{"C", articulo}});
}

int PurchaseWindowTest::tecleaPedido(purchasing::TFPedidos& v) {
    // Focus is on a header field before the insert, and the check below confirms that the orders
    // dataset took it.
    v.findChild<QWidget*>("DBEditNOMBRE")->setFocus();
    v.navegador()->run(ui::DbNavigator::Insert);
    EXPECT_EQ(dm().TPedidos->state(), db::DatasetState::Insert);
    teclea(v.findChild<QWidget*>("DBEditNOMBRE"), "prov uno");
    v.findChild<QToolButton*>("sbProveedor")->click();
    // Into the lines: the order is stored first.
    v.lineas()->setFocus();
    // Not an ASSERT, which needs a function returning void.
    EXPECT_FALSE(dm().TPedidos->isEditing()) << msgs->texts().join("|").toStdString();
    return int((*dm().TPedidos)["NUMERO"].asInt());
}

// With `campo` REFERENCIA and `valor` RB-7 the stored line has article B at cost 4.
void PurchaseWindowTest::tecleaLinea(purchasing::TFPedidos& v, const QString& campo, const QString& valor,
                                     const QString& unidades) {
    v.lineas()->setFocus();
    pulsa(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(dm().TLineasPedidos->state(), db::DatasetState::Insert);
    test::celda(v.lineas(), campo, valor);
    test::celda(v.lineas(), "UNIDADES", unidades);
    pulsa(Qt::Key_F9);
    ASSERT_FALSE(dm().TLineasPedidos->isEditing()) << msgs->texts().join("|").toStdString();
}

}  // namespace test
