/*
 * Prepares the data that the finance tests share, makes invoices through the data module's
 * datasets and drives widgets with synthetic input. Work on a modal window is queued before the
 * call that opens it, because that call blocks until the window closes. The queued step then runs
 * inside the window's event loop and has to close it, or the test never continues. Typing and key
 * presses share one rule for finding the control that receives them.
 */
#include "finance_fixture.h"

#include "common/parameters.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace test {

void FinanceTest::SetUp() {
    DocumentosTest::SetUp();
    // A skip or fatal failure in the base only returns from the base's own SetUp, so it is checked
    // here before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ParametrosUsuario.Caja = "01";
    Parametros.FormaDePagoFactura = "RECIBO";
    ponFormasPago(conn(), {kRecibo, {"GIRO", "G", "S"}, kContado});
    ponClientes(conn(), {{"C",
                          {{"RAZON_SOCIAL", "Cliente SL"},
                           {"CODIGO_CONTABLE", "430000001"},
                           {"CUENTA", "2100-0418-45-0200051332"},
                           {"PLAZO1", 30},
                           {"PLAZO2", 60},
                           {"PLAZO3", 90}}}});
    ponArticulos(conn(), {{"A", articulo("Artículo A", 10, false)}});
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
    // Unused instalments are written as 0: with plazos = 2 the fields get 30, 60 and 0. Values
    // above 3 act like 3.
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
        // Tries again every 10 ms; starting from 500, that allows about five seconds before the
        // failure below is recorded.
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
    // Focus left in another window is ignored in favour of the front window's own remembered
    // control, or the window itself if it has none.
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
    // Selecting the old text makes the typed keys replace it.
    if (auto* l = qobject_cast<QLineEdit*>(w)) l->selectAll();
    QTest::keyClicks(w, texto);
}

void FinanceTest::pulsa(int key, Qt::KeyboardModifiers mods) {
    QWidget* destino = destinoTeclas();
    // This returns from pulsa only; the calling test carries on.
    ASSERT_TRUE(destino) << "no window has the focus";
    QTest::keyClick(destino, Qt::Key(key), mods);
}

}  // namespace test
