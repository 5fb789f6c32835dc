/*
 * Prepares a database test for the stock windows, then offers helpers that insert articles and
 * warehouse rows and drive widgets like a user. The home folder variable lives from SetUp to
 * TearDown.
 */
#include "stock_fixture.h"

#include "core/utils/wiring.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>

namespace test {

void StockTest::SetUp() {
    qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
    utils::conectaParametros();
    DMTest::SetUp();
    // A skip in the base SetUp only returns from that call, so without this check the statements
    // below would still run.
    if (IsSkipped()) return;
    // The general parameters' row, as the program's start leaves it.
    if (count("SELECT COUNT(*) FROM PARAMETROS WHERE ID = 0") == 0) exec("INSERT INTO PARAMETROS (ID) VALUES (0)");
    msgs.acknowledgeNotices();
}

void StockTest::TearDown() {
    DMTest::TearDown();
    qunsetenv("BRENVO_HOME");
}

void StockTest::muestra(QWidget* w) {
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

void StockTest::captura(QWidget* w, const QString& nombre) {
    if (qEnvironmentVariableIsEmpty("BRENVO_CAPTURAS")) return;
    QApplication::processEvents();
    w->grab().save("/tmp/stock_" + nombre + ".png");
}

void StockTest::teclea(QWidget* w, const QString& texto) {
    w->setFocus(Qt::MouseFocusReason);
    // Focus given with the mouse reason selects nothing, so typing would otherwise add to the old
    // text.
    if (auto* l = qobject_cast<QLineEdit*>(w)) l->selectAll();
    QTest::keyClicks(w, texto);
}

// Call it before the click that starts the job: the zero-interval timer fires whenever events are
// processed, until the button is found.
void StockTest::cancelaAlEmpezar(QTimer& usuario) {
    usuario.setInterval(0);
    QObject::connect(&usuario, &QTimer::timeout, [&usuario] {
        auto* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != "ProgressWindow" || !w->isVisible()) return;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "Cancelar" && b->isVisible()) {
                // Stopped first, so events processed during the click cannot press it again.
                usuario.stop();
                b->click();
            }
    });
    usuario.start();
}

void StockTest::articulo(const QString& codigo, double stock) {
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, STOCK) "
        "VALUES (:C, :C, TRUE, :S)",
        {{"C", codigo}, {"S", stock}});
}

void StockTest::stockEn(const QString& almacen, const QString& codigo, double stock) {
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES (:A, :C, :S)",
         {{"A", almacen}, {"C", codigo}, {"S", stock}});
}

}  // namespace test
