/*
 * Brings a test to the point where a user has started the program, and offers the gestures made on
 * a window. SetUp sets the Spanish locale and calls conectaParametros; arrancaComo then runs the
 * start-up and opens a fresh data module, so dm() and conexion() need that call first. TearDown
 * drops the module before the base class cleans up.
 */
#include "admin/admin_fixture.h"

#include "core/utils/wiring.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>

namespace test {

void AdminTest::SetUp() {
    ArranqueTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    utils::conectaParametros();
}

void AdminTest::TearDown() {
    tdm_.reset();
    ArranqueTest::TearDown();
}

void AdminTest::arrancaComo(const QString& usuario, const QString& clave) {
    ASSERT_EQ(int(arranca(entorno({"Splash=N"}, usuario, clave))), int(ResultadoArranque::Completo))
        << msgs_->texts().join("|").toStdString();
    // The old module goes before its successor is built, so the two never overlap when a test
    // starts up twice.
    tdm_.reset();
    tdm_ = std::make_unique<TDM>();
    tdm_->DatabaseMAESTROS.open(dm_->conexion.params());
}

void AdminTest::muestra(QWidget* w) {
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

void AdminTest::teclea(QWidget* w, const QString& texto) {
    w->setFocus();
    if (auto* l = qobject_cast<QLineEdit*>(w)) {
        l->selectAll();
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        m->selectAll();
    }
    for (const QChar c : texto) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            // keyClick takes a plain char, so a letter such as ñ goes as a press and release that
            // carry its text.
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void AdminTest::captura(QWidget* w, const QString& nombre) {
    const QString carpeta = qEnvironmentVariable("BRENVO_CAPTURAS");
    if (carpeta.isEmpty()) return;
    QTest::qWait(200);
    QDir().mkpath(carpeta);
    w->grab().save(carpeta + "/" + nombre + ".png");
}

}  // namespace test
