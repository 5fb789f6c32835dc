// The login dialog: what "Entrar" writes, what "Cancelar" leaves, Enter from
// any field, the "Local" protocol and the rolling server panel.

#include "common/cripta.h"
#include "common/login_dialog.h"
#include "common/support/settings_env.h"
#include "platform/files/ini_file.h"
#include "platform/ui/support/scripted_messages.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Seeds two settings files before each test: the server's connection data in one and the last
// user's name in the other. The tests drive a real modal dialog through entra() and then read both
// files again.
class Login : public ::testing::Test {
protected:
    void SetUp() override {
        // The parameters, user and password are globals that a login changes, so each test starts
        // them from a known state.
        Parametros = TipoParametrosDefecto();
        ParametrosUsuario = TipoParametrosUsuario();
        vUsuario.clear();
        vContrasenya.clear();
        files::IniFile ini(GetServerIni());
        ini.setValue("DATABASE", "SERVIDOR", "servidor.taller");
        ini.setValue("DATABASE", "FICHERO", "/datos/BRENVO.FDB");
        ini.setValue("DATABASE", "PROTOCOLO", "0");
        // Cripta with true encrypts and with false decrypts, so the file holds ciphertext and
        // never the word itself.
        ini.setValue("DATABASE", "ADMINP", Cripta("maestra", true));
        // A key the dialog knows nothing about, there to show that saving keeps the rest of the
        // file.
        ini.setValue("OTRA", "CLAVE", "se queda");
        ini.save();
        files::IniFile puesto(GetPuestoIni());
        puesto.setValue("DATABASE", "Usuario", "ANTERIOR");
        puesto.save();
    }
    // Runs the dialog modally, `accion` driving it once it shows.
    int entra(TLoginFrm& f, std::function<void()> accion) {
        // A zero timer fires once the modal loop inside Entra() is running, so `accion` works on
        // the open dialog. If it leaves the dialog showing, reject() closes it; otherwise Entra()
        // would not return and the test would hang.
        QTimer::singleShot(0, &f, [&f, accion] {
            accion();
            if (f.isVisible()) f.reject();
        });
        // The result is 1 when the user enters and 2 when the dialog is cancelled, as the tests
        // below check.
        return f.Entra();
    }
    test::SettingsEnv env_;
    test::ScriptedMessages msgs_;
};

TEST_F(Login, EnterInThePasswordFieldAccepts) {
    TLoginFrm f;
    // Read before the dialog runs, because accepting overwrites the value and the old ciphertext
    // is needed for the comparison.
    const QString adminpAntes = files::IniFile(GetServerIni()).value("DATABASE", "ADMINP");
    const int r = entra(f, [&] {
        EXPECT_TRUE(f.eUsuario->text().isEmpty());  // the last user is not offered
        EXPECT_EQ(f.eServidor->text(), "servidor.taller");
        EXPECT_EQ(f.edATABASE->text(), "/datos/BRENVO.FDB");
        QTest::keyClicks(f.eUsuario, "ANA");
        QTest::keyClicks(f.eContrasenya, "secreta");
        // No button is clicked: Return in the last field alone has to accept the dialog.
        QTest::keyClick(f.eContrasenya, Qt::Key_Return);
    });
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(f.aceptado());
    EXPECT_EQ(f.usuario(), "ANA");
    EXPECT_EQ(f.contrasenya(), "secreta");
    EXPECT_EQ(f.eContrasenya->echoMode(), QLineEdit::Password);
    // All four keys written again, ADMINP with a new nonce; other keys kept.
    files::IniFile ini(GetServerIni());
    EXPECT_EQ(ini.value("DATABASE", "SERVIDOR"), "servidor.taller");
    EXPECT_EQ(ini.value("DATABASE", "FICHERO"), "/datos/BRENVO.FDB");
    EXPECT_EQ(ini.value("DATABASE", "PROTOCOLO"), "0");
    EXPECT_NE(ini.value("DATABASE", "ADMINP"), adminpAntes);
    EXPECT_EQ(Cripta(ini.value("DATABASE", "ADMINP"), false), "maestra");
    EXPECT_EQ(ini.value("OTRA", "CLAVE"), "se queda");
    EXPECT_EQ(files::IniFile(GetPuestoIni()).value("DATABASE", "Usuario"), "ANA");
    EXPECT_EQ(ParametrosUsuario.Usuario, "ANA");
}

TEST_F(Login, EnterOnTheCancelButtonStillEnters) {
    TLoginFrm f;
    EXPECT_EQ(entra(f,
                    [&] {
                        f.eUsuario->setText("ANA");
                        // With the focus on the cancel button, Enter might be expected to press it
                        // and give 2. The result must be 1, as from any field.
                        f.CancelarBtn->setFocus();
                        QTest::keyClick(f.CancelarBtn, Qt::Key_Enter, Qt::KeypadModifier);
                    }),
              1);
}

TEST_F(Login, LocalProtocolStoresNoServer) {
    TLoginFrm f;
    entra(f, [&] {
        f.cbProtocolo->setCurrentIndex(3);
        f.eUsuario->setText("ANA");
        f.EntrarBtn->click();
    });
    files::IniFile ini(GetServerIni());
    // The default "falta" would come back if the key were missing, so an empty result shows that
    // the key is there and was stored empty.
    EXPECT_EQ(ini.value("DATABASE", "SERVIDOR", "falta"), "");
    EXPECT_EQ(ini.value("DATABASE", "PROTOCOLO"), "3");
    EXPECT_EQ(f.cbProtocolo->itemText(3), "Local");
}

TEST_F(Login, CancelLogsNobodyInAndWritesNothing) {
    // The raw bytes are kept rather than the values: even a rewrite with the same data would show,
    // since ADMINP gets a new ciphertext when it is saved.
    const QByteArray antes = [] {
        QFile f(GetServerIni());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TLoginFrm f;
    // Given a value after the dialog is built and before it runs, so finding it empty later shows
    // that the cancelled run cleared it.
    vContrasenya = "anterior";
    EXPECT_EQ(entra(f,
                    [&] {
                        f.eUsuario->setText("ANA");
                        f.eContrasenya->setText("secreta");
                        f.CancelarBtn->click();
                    }),
              2);
    EXPECT_FALSE(f.aceptado());
    EXPECT_TRUE(vContrasenya.isEmpty());
    QFile ini(GetServerIni());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), antes);
    EXPECT_EQ(files::IniFile(GetPuestoIni()).value("DATABASE", "Usuario"), "ANTERIOR");
}

TEST_F(Login, UnwritableSettingsKeepTheDialogOpen) {
    // A folder where the per-user file should be: no one can write it.
    QFile::remove(GetPuestoIni());
    // SetUp has already created a file at this path, and a folder cannot be made over it, hence
    // the removal first.
    QDir().mkpath(GetPuestoIni());
    msgs_.acknowledgeNotices();
    TLoginFrm f;
    bool abierto = false;
    entra(f, [&] {
        f.eUsuario->setText("ANA");
        f.EntrarBtn->click();
        // Noted inside the callback because entra() rejects a dialog that is still open right
        // after it; once Entra() has returned it is closed in either case.
        abierto = f.isVisible();
    });
    EXPECT_TRUE(abierto);
    // ASSERT rather than EXPECT, since the next line indexes the first message and must not run on
    // an empty list.
    ASSERT_EQ(msgs_.count(), 1);
    EXPECT_EQ(msgs_.messages()[0].kind, ui::MessageKind::Error);
    EXPECT_FALSE(f.aceptado());
}

TEST_F(Login, RollingThePanelTwiceEndsWhereItStarted) {
    TLoginFrm f;
    const int alto = f.alturaPanelUsuario();
    // A second round would reveal a height that drifts, for example if rolling down restored a
    // value saved while the panel was already rolled up. The height has to be final when click()
    // returns, as it is read at once.
    for (int vez = 0; vez < 2; ++vez) {
        f.UpBtn->click();
        EXPECT_EQ(f.alturaPanelUsuario(), 0);
        EXPECT_EQ(f.LabelTitulo->text(), "Entrada de usuario");
        f.DownBtn->click();
        EXPECT_EQ(f.alturaPanelUsuario(), alto);
    }
    EXPECT_EQ(f.LabelTitulo->text(), "Configuración del Servidor");
}

TEST_F(Login, TheTillOffersTheLastUserAndKeepsAdminp) {
    const QString adminp = files::IniFile(GetServerIni()).value("DATABASE", "ADMINP");
    OpcionesLogin o;
    // With this option off the stored ciphertext must stay identical, unlike the default login,
    // which encrypts ADMINP again.
    o.conexion.guardaAdminP = false;
    o.ofreceUltimoUsuario = true;
    TLoginFrm f(nullptr, o);
    entra(f, [&] {
        EXPECT_EQ(f.eUsuario->text(), "ANTERIOR");
        f.EntrarBtn->click();
    });
    EXPECT_EQ(files::IniFile(GetServerIni()).value("DATABASE", "ADMINP"), adminp);
}

}  // namespace
