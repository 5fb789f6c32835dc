/*
 * Runs a real TSAT on the test database and gives the derived tests their shared steps. The order
 * matters: SetUp(), then the test's own rows, then arranca(), and only then vaA(), which moves
 * through the data sets of the global DM. sat_ is null until arranca() creates it.
 */
#include "workshop/main_window/main_window_fixture.h"

#include "common/parameters.h"
#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "workshop/windows/registration.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace test {

void VentanaPrincipalTest::SetUp() {
    ArranqueTest::SetUp();
    // A skip or fatal failure in the base only returns from the base's SetUp(), so it is checked
    // again here.
    if (IsSkipped() || HasFatalFailure()) return;
    concedeTablasPlanificador();
}

void VentanaPrincipalTest::TearDown() {
    // With BRENVO_CAPTURAS set, the window as the test left it, to look at.
    const QString capturas = qEnvironmentVariable("BRENVO_CAPTURAS");
    // sat_ is still null when the test ended before arranca().
    if (sat_ && !capturas.isEmpty()) {
        QDir().mkpath(capturas);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        sat_->grab().save(capturas + "/" + info->name() + ".png");
    }
    // The window is destroyed before the base tears down what it was started on.
    sat_.reset();
    ArranqueTest::TearDown();
}

void VentanaPrincipalTest::arranca() {
    workshop::RegistraVentanas();
    sat_ = std::make_unique<TSAT>();
    ASSERT_EQ(int(sat_->FormCreate(entorno({"Splash=N"}, usuario_, "secreta"))), int(ResultadoArranque::Completo))
        << msgs_->texts().join("|").toStdString();
    sat_->resize(1366, 768);
    sat_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sat_.get()));
    sat_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sat_.get()));
    for (QToolButton* b : sat_->PanelFiltro->findChildren<QToolButton*>()) b->setChecked(true);
    sat_->eDiasReparaciones->setText("0");
    // Applies the buttons and the days set just above, so it has to come after them.
    sat_->SBFiltrosClick();
    ASSERT_TRUE(QTest::qWaitFor([] { return DM->TReparaciones->isActive(); }, 5000));
}

bool VentanaPrincipalTest::vaA(int numero) {
    // An order that is not in the list fails at once, without the wait.
    if (!DM->QRep->locate("NUMERO", {db::Value(numero)})) return false;
    // Moving QRep is not enough: TReparaciones must also reach the order, and is polled for up to
    // 5 seconds.
    return QTest::qWaitFor(
        [&] { return DM->TReparaciones->isActive() && (*DM->TReparaciones)["NUMERO"].asInt() == numero; }, 5000);
}

QString VentanaPrincipalTest::carpetaDocumentos() const { return Parametros.GetDirectorioDocumentos(); }

QString VentanaPrincipalTest::fichero(const QString& nombre, const QByteArray& bytes) {
    const QString ruta = tempPath(nombre);
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << ruta.toStdString();
    f.write(bytes);
    return ruta;
}

db::Value VentanaPrincipalTest::valor(const QString& texto, const db::Params& p) { return conn().scalar(texto, p); }

}  // namespace test
