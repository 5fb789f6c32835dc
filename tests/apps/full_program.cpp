/*
 * Brings the whole main program up for a test and takes it down again. SetUp runs the first-user
 * tool as a separate process, keeps the password it prints and registers the windows. The test
 * then calls arranca, which logs in with that password, so it only works after SetUp has
 * succeeded. TearDown goes the other way: main window, permanent windows, server user and finally
 * the base fixture.
 */
#include "apps/full_program.h"

#include "brenvofb_windows.h"

#include "core/registry/window_factory.h"
#include "platform/ui/translation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace test {

void ProgramaCompleto::SetUp() {
    ArranqueTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that method, so it has to be
    // asked about here.
    if (IsSkipped() || HasFatalFailure()) return;
    concedeTablasPlanificador();
    ASSERT_TRUE(ui::installSpanishTranslation());
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768))
        << "the test's screen configuration is not in use";
    ASSERT_NO_FATAL_FAILURE(primerUsuario());
    // Each area's windows, as the program's start registers them.
    RegistraVentanasBrenvoFB();
}

void ProgramaCompleto::arranca(bool muestra) {
    antesDeArrancar();
    sat_ = std::make_unique<TSAT>();
    ASSERT_EQ(int(sat_->FormCreate(entorno({"Splash=N"}, "ADMINISTRADOR", contrasenya_))),
              int(ResultadoArranque::Completo))
        << msgs_->texts().join("|").toStdString();
    registry::FabricaVentanas::CreaPermanentes(sat_.get());
    if (!muestra) return;
    sat_->show();
    sat_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sat_.get()));
}

void ProgramaCompleto::TearDown() {
    // sat_ is null when the test failed before arranca. Closing comes before destroying so that
    // the window's own close path runs.
    if (sat_) sat_->close();
    sat_.reset();
    registry::FabricaVentanas::QuitaPermanentes();
    if (test::useServer()) {
        try {
            sql("DROP USER ADMINISTRADOR");
        } catch (const db::Error&) {
        }
    }
    ArranqueTest::TearDown();
}

void ProgramaCompleto::primerUsuario() {
    const QString clave = env_->programDir() + "/usuario-inicial.txt";
    QStringList args = {databaseFile(), clave};
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    if (test::useServer()) {
        const db::ConnectionParams p = params();
        args << "--servidor" << QString("%1/%2").arg(p.server).arg(p.port);
        e.insert("ISC_PASSWORD", p.password);
    }
    QProcess proc;
    proc.setProcessEnvironment(e);
    proc.start(QCoreApplication::applicationDirPath() + "/brenvo-primer-usuario", args);
    ASSERT_TRUE(proc.waitForFinished(60000));
    ASSERT_EQ(proc.exitCode(), 0) << proc.readAllStandardError().toStdString();
    static const QRegularExpression linea("Contraseña:\\s+(\\S+)");
    contrasenya_ = linea.match(QString::fromLocal8Bit(proc.readAllStandardOutput())).captured(1);
    // Stops here if the output held no password; otherwise the mistake would show up later as a
    // refused login.
    ASSERT_FALSE(contrasenya_.isEmpty());
}

}  // namespace test
