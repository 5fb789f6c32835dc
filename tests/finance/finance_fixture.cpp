#include "finance_fixture.h"

#include "common/parameters.h"
#include "core/startup/restrictions.h"
#include "core/utils/regional.h"
#include "core/utils/wiring.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace test {

void FinanceTest::SetUp() {
    qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
    utils::conectaParametros();
    DMTest::SetUp();
    msgs = std::make_unique<ScriptedMessages>();
    utils::FormatoRegional f;
    f.decimalesMoneda = 2;
    utils::setFormatoRegional(f);
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    ParametrosUsuario.SerieVentas = "A";
    ParametrosUsuario.Almacen = "01";
    ParametrosUsuario.Caja = "01";
    Parametros.TipoIVAFactura = "1";
    Parametros.FormaDePagoFactura = "RECIBO";
    ModificarFacturas = false;
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('RECIBO', 'P', 'S')");
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('GIRO', 'G', 'S')");
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('CONTADO', 'N', 'N')");
    exec(
        "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CODIGO_CONTABLE, CUENTA, PLAZO1, PLAZO2, PLAZO3) "
        "VALUES ('C', 'Cliente SL', '430000001', '2100-0418-45-0200051332', 30, 60, 90)");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO, RECICLAJE) "
        "VALUES ('A', 'Artículo A', FALSE, '1', 10, 0)");
}

void FinanceTest::TearDown() {
    msgs.reset();
    ModificarFacturas = false;
    DMTest::TearDown();
    qunsetenv("BRENVO_HOME");
}

double FinanceTest::factura(int numero, const QString& cliente, const QString& formaPago, double unidades,
                            double precio, int plazos) {
    const QString razon = text("SELECT RAZON_SOCIAL FROM CLIENTES WHERE NOMBRE = :N", {{"N", cliente}});
    db::Dataset& F = *dm().TFacturas;
    if (!F.isActive()) F.open();
    F.append();
    F["FACTURA"].setAsInt(numero);
    F["NOMBRE"].setAsString(cliente);
    F["RAZON_SOCIAL"].setAsString(razon.isEmpty() ? cliente : razon);
    F["FORMA_PAGO"].setAsString(formaPago);
    for (int n = 1; n <= 3; ++n) F[QString("PLAZO%1").arg(n)].setAsInt(n <= plazos ? 30 * n : 0);
    F.post();
    db::Dataset& l = *dm().TLineasFactura;
    if (!l.isActive()) l.open();
    l.append();
    l["CODIGO_RECAMBIO"].setAsString("A");
    l["DESCRIPCION"].setAsString("Reparación");
    l["UNIDADES"].setAsDouble(unidades);
    l["PRECIO"].setAsMoney(precio);
    l.post();
    return num("SELECT LIQUIDO FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'A' AND FACTURA = :N", {{"N", numero}});
}

namespace {
void intentaModal(const std::function<void(QWidget*)>& paso, int quedan) {
    QWidget* w = QApplication::activeModalWidget();
    if (!w && quedan > 0) {
        QTimer::singleShot(10, [paso, quedan] { intentaModal(paso, quedan - 1); });
        return;
    }
    if (!w) {
        ADD_FAILURE() << "no modal window opened";
        return;
    }
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    paso(w);
}
}  // namespace

void FinanceTest::enModal(std::function<void(QWidget*)> paso) {
    QTimer::singleShot(0, [paso = std::move(paso)] { intentaModal(paso, 500); });
}

namespace {
// Where the keys go: the focused control of the window in front (offscreen,
// a modal window opened from a key press may not take the focus itself).
QWidget* destinoTeclas() {
    QWidget* ventana = QApplication::activeModalWidget();
    if (!ventana) ventana = QApplication::activeWindow();
    QWidget* foco = QApplication::focusWidget();
    if (ventana && (!foco || foco->window() != ventana))
        foco = ventana->focusWidget() ? ventana->focusWidget() : ventana;
    return foco;
}
}  // namespace

void FinanceTest::teclea(QWidget* w, const QString& texto) {
    // Leaving the control that had the focus stores what it holds.
    if (QWidget* antes = destinoTeclas(); antes && antes != w) {
        if (auto* l = qobject_cast<QLineEdit*>(antes)) emit l->editingFinished();
    }
    w->setFocus(Qt::MouseFocusReason);
    if (auto* l = qobject_cast<QLineEdit*>(w)) l->selectAll();
    QTest::keyClicks(w, texto);
}

void FinanceTest::pulsa(int key, Qt::KeyboardModifiers mods) {
    QWidget* destino = destinoTeclas();
    ASSERT_TRUE(destino) << "no window has the focus";
    QTest::keyClick(destino, Qt::Key(key), mods);
}

}  // namespace test
