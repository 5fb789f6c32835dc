// The program update through its wizard: a signed update from the update
// folder is downloaded, put in place and the new program started; a bad
// signature, a file that is not the signed one or a new program that does
// not start leave the program folder as it was, byte for byte; a location
// with no update says so.

#include "core/startup/update_check.h"
#include "core/startup/update_wizard.h"
#include "common/program_files.h"
#include "platform/files/ini_file.h"
#include "platform/net/script_server.h"
#include "platform/ui/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <map>

namespace {

// A file that cannot be opened reads as empty bytes, the same as an empty file. Callers that need
// the content check for that themselves.
QByteArray lee(const QString& f) {
    QFile file(f);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces any earlier content, and the file is closed when the function returns, so the server or
// the wizard sees complete bytes. A failed ASSERT leaves only this helper; the calling test goes
// on, marked as failed.
void escribe(const QString& f, const QByteArray& bytes) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Plays both sides of an update: the publisher, who signs files into a folder served by a local
// HTTP server, and the installation, a small program folder. Tests publish with publica(),
// download with descarga() and compare huella() with the state noted in SetUp.
class ActualizacionPrograma : public ::testing::Test {
protected:
    void SetUp() override {
        // sodium_init gives 0 the first time and 1 when already initialised, which is normal from
        // the second test on; only a negative value is a failure.
        ASSERT_GE(sodium_init(), 0);
        // libsodium writes the keys straight into these buffers, so they must have their full size
        // before the call.
        publica_.resize(crypto_sign_PUBLICKEYBYTES);
        privada_.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publica_.data()),
                            reinterpret_cast<unsigned char*>(privada_.data()));
        // The final slash is needed: file names are appended directly, as in programa_ +
        // "BrenvoFB".
        programa_ = dir_.filePath("programa/");
        servidor_ = dir_.filePath("servidor/");
        QDir().mkpath(programa_);
        QDir().mkpath(servidor_);
        // The installed version: a program and a file beside it.
        escribe(programa_ + "BrenvoFB", "#!/bin/sh\nexit 0\n");
        QFile::setPermissions(programa_ + "BrenvoFB", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        escribe(programa_ + "Leeme.txt", "version anterior\n");
        // Taken once the installed files are complete, as the reference for the tests where
        // nothing may change. It holds names and bytes but no permissions, which is why
        // isExecutable() is checked separately.
        antes_ = huella();
        http_ = std::make_unique<test::ScriptServer>(test::sourceDir() + "/tests/platform/net/http_server.py",
                                                     QStringList{"--dir", servidor_, "--type", "text/plain"});
        url_ = QString("http://127.0.0.1:%1/file/brenvo.inf").arg(http_->port());
    }

    // Every file of the program folder and its bytes.
    std::map<QString, QByteArray> huella() const {
        std::map<QString, QByteArray> r;
        // Hidden files and subfolders are included, so a leftover backup or marker would show up
        // in the comparison. Empty folders do not appear.
        QDirIterator it(programa_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            r[QDir(programa_).relativeFilePath(f)] = lee(f);
        }
        return r;
    }

    // Publishes version 7.13 of `ficheros` on the update folder, its
    // description signed with `clave` (the test's own private key unless given).
    void publica(const std::map<QString, QByteArray>& ficheros, QByteArray clave = {}) {
        // An empty argument means the test's own key, the one whose public half the wizard is
        // given.
        if (clave.isEmpty()) clave = privada_;
        // The description names the version and then gives one line for each file with its
        // SHA-256. "Leeme.txt" yields "fichero=Leeme.txt " followed by 64 hexadecimal digits.
        QByteArray d = "[update]\nversion=7.13.0.1\n";
        for (const auto& [nombre, bytes] : ficheros) {
            escribe(servidor_ + nombre, bytes);
            d += "fichero=" + nombre.toUtf8() + " " +
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "\n";
        }
        escribe(servidor_ + "brenvo.inf", d);
        QByteArray firma(crypto_sign_BYTES, '\0');
        // The signature covers the exact bytes of the description. The files are covered only
        // through their hashes in it, so a changed description and a changed file are caught at
        // different steps.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(firma.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(d.constData()), size_t(d.size()),
                             reinterpret_cast<const unsigned char*>(clave.constData()));
        // Published as text: the 64 bytes of the signature become 88 Base64 characters.
        escribe(servidor_ + "brenvo.inf.sig", firma.toBase64());
    }

    // The wizard on the published update, "Obtener actualización" pressed.
    std::unique_ptr<TFActualizacion> descarga() {
        // LeeActualizacion checks the signature before the wizard exists, so here the published
        // description must be correctly signed; only later steps can fail inside the window.
        auto w = std::make_unique<TFActualizacion>(LeeActualizacion(url_, publica_), "7.12.1.227", programa_,
                                                   programa_ + "BrenvoFB");
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Actualización Taliora Brenvo Vesprel"));
        EXPECT_EQ(w->lNueva->text(), QStringLiteral("Nueva versión: 7.13.0.1"));
        EXPECT_EQ(w->lActual->text(), QStringLiteral("Versión actual: 7.12.1.227"));
        // Callers read the result as soon as this function returns, so the whole download has to
        // finish within the click.
        QTest::mouseClick(w->bObtener, Qt::LeftButton);
        return w;
    }

    QByteArray programaNuevo() const {
        // A real executable expected beside the test binary. If it is not there the result is
        // empty, and the test stops at its first assertion.
        return lee(QCoreApplication::applicationDirPath() + "/brenvo-prueba-actualizada");
    }

    // Declared first and so destroyed last: the server object goes before the folder it serves is
    // deleted.
    QTemporaryDir dir_;
    QString programa_, servidor_, url_;
    QByteArray publica_, privada_;
    std::map<QString, QByteArray> antes_;
    std::unique_ptr<test::ScriptServer> http_;
    test::ScriptedMessages mensajes_;
};

TEST_F(ActualizacionPrograma, UnaActualizacionFirmadaSeInstalaYArrancaLaVersionNueva) {
    const QByteArray nuevo = programaNuevo();
    ASSERT_FALSE(nuevo.isEmpty());
    publica({{"BrenvoFB", nuevo}, {"Leeme.txt", "version nueva\n"}});
    auto w = descarga();
    // One step for each published file, two here.
    EXPECT_EQ(w->pbTotal->value(), 2);
    EXPECT_TRUE(w->lTexto->text().startsWith(QStringLiteral("Actualización completada ...")));
    ASSERT_TRUE(w->bReiniciar->isVisible());
    // Downloading must not touch the installed files yet; they are replaced only when the restart
    // is accepted.
    for (const auto& [nombre, bytes] : antes_)
        EXPECT_EQ(lee(programa_ + nombre), bytes) << "replaced before the restart";

    // Queued before the click, because the question is asked and answered while the click is being
    // handled.
    mensajes_.expect(ui::MessageKind::Confirmation, QStringLiteral("¿ Reiniciar aplicación para actualizar ?"),
                     ui::Result::Yes);
    QTest::mouseClick(w->bReiniciar, Qt::LeftButton);
    EXPECT_TRUE(w->Arrancada());
    const auto despues = huella();
    EXPECT_EQ(despues.at("BrenvoFB"), nuevo);
    EXPECT_EQ(despues.at("Leeme.txt"), "version nueva\n");
    // The new program confirmed its start: no old files, no marker, no download left.
    EXPECT_EQ(despues.size(), 3u) << [&] {
        std::string s;
        for (const auto& [n, b] : despues) s += n.toStdString() + " ";
        return s;
    }();
    EXPECT_TRUE(despues.count("WUPDATE.LOG"));
    EXPECT_TRUE(QFileInfo(programa_ + "BrenvoFB").isExecutable());
}

TEST_F(ActualizacionPrograma, UnaFirmaOUnFicheroQueNoSonLosDelFabricanteNoCambianNada) {
    // A second key pair: its signature is well formed but does not fit publica_.
    QByteArray otra(crypto_sign_SECRETKEYBYTES, '\0'), otraPublica(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(otraPublica.data()),
                        reinterpret_cast<unsigned char*>(otra.data()));
    const QString firmaMala =
        QStringLiteral("La firma de la actualización no es válida: no se ha descargado ni instalado nada.");

    // Signed by another key.
    publica({{"BrenvoFB", "#!/bin/sh\necho intruso\n"}}, otra);
    // Caught by hand instead of with EXPECT_THROW, because the text of the message is compared
    // too.
    try {
        LeeActualizacion(url_, publica_);
        ADD_FAILURE() << "accepted";
    } catch (const ErrorActualizacion& e) {
        EXPECT_EQ(e.message(), firmaMala);
    }
    // The description changed after signing.
    publica({{"BrenvoFB", "#!/bin/sh\necho nuevo\n"}});
    // Only the version changes, by one digit, while the signature file stays as it was. The file
    // hashes are still right, so nothing but the signature can reveal the change.
    escribe(servidor_ + "brenvo.inf", lee(servidor_ + "brenvo.inf").replace("7.13.0.1", "7.13.0.9"));
    EXPECT_THROW(LeeActualizacion(url_, publica_), ErrorActualizacion);
    EXPECT_EQ(huella(), antes_);

    // A file that is not the one signed: refused at the download.
    publica({{"BrenvoFB", "#!/bin/sh\necho nuevo\n"}});
    // Replaced after publishing: the description and its signature remain valid, so descarga()
    // gets past the signature check and the refusal comes from the SHA-256 of the downloaded file.
    escribe(servidor_ + "BrenvoFB", "#!/bin/sh\necho intruso\n");
    auto w = descarga();
    EXPECT_EQ(w->lTexto->text(),
              QStringLiteral("El fichero «BrenvoFB» de la actualización no es el firmado: no se ha instalado nada."));
    EXPECT_FALSE(w->bReiniciar->isVisible());
    EXPECT_TRUE(w->bSalir->isVisible());
    auto despues = huella();
    // The log may be written even when the update is refused, so it is left out of the comparison;
    // erasing a name that is not there does nothing.
    despues.erase("WUPDATE.LOG");
    EXPECT_EQ(despues, antes_);
}

TEST_F(ActualizacionPrograma, UnaVersionNuevaQueNoArrancaDevuelveLaAnterior) {
    // The new program exits at once with an error, so it does not confirm its start. Nuevo.dat is
    // not in the old version: going back has to delete it as well as restore the replaced program.
    publica({{"BrenvoFB", "#!/bin/sh\nexit 1\n"}, {"Nuevo.dat", "solo en la nueva\n"}});
    auto w = descarga();
    mensajes_.expect(ui::MessageKind::Confirmation, QStringLiteral("¿ Reiniciar aplicación para actualizar ?"),
                     ui::Result::Yes);
    // The second message of the same click: first the question is accepted, then the failed start
    // is reported.
    mensajes_.expect(ui::MessageKind::Error,
                     QStringLiteral("La versión 7.13.0.1 no ha arrancado: se ha vuelto a la versión anterior."),
                     ui::Result::Ok);
    QTest::mouseClick(w->bReiniciar, Qt::LeftButton);
    EXPECT_FALSE(w->Arrancada());
    auto despues = huella();
    despues.erase("WUPDATE.LOG");
    // Equality covers three things at once: BrenvoFB has its old bytes, Leeme.txt is untouched and
    // Nuevo.dat is gone.
    EXPECT_EQ(despues, antes_);
    EXPECT_TRUE(QFileInfo(programa_ + "BrenvoFB").isExecutable());
}

// At start-up: the description at the settings' address, checked against
// the settings' key; where nothing is there, it is said.
TEST_F(ActualizacionPrograma, LaComprobacionDelArranqueLeeLaDireccionYLaClaveDeLosAjustes) {
    const QByteArray home = qgetenv("BRENVO_HOME");
    // Set before FicheroConexion() is called, so that the settings file is looked up under the
    // test's folder.
    qputenv("BRENVO_HOME", programa_.toUtf8());
    files::IniFile ini(FicheroConexion());
    ini.setValue(kSeccionActualizacion, "URL", url_);
    // The settings keep the public key as Base64 text, while the wizard is given its raw bytes.
    ini.setValue(kSeccionActualizacion, kSeccionActualizacionClave, QString::fromLatin1(publica_.toBase64()));
    ini.save();
    publica({{"BrenvoFB", "#!/bin/sh\nexit 0\n"}});
    const auto nueva = BuscaVersionNueva("7.12.1.227");
    ASSERT_TRUE(nueva);
    EXPECT_EQ(nueva->version, "7.13.0.1");
    EXPECT_EQ(nueva->ficheros.size(), 1);
    // The same version on both sides is not an update, so the result is empty although the
    // description is valid.
    EXPECT_FALSE(BuscaVersionNueva("7.13.0.1")) << "not newer";

    const QString noHay = QStringLiteral(
        "No se puedo establecer la conexión con el servidor de actualizaciones o no se encontró una nueva "
        "actualización en el servidor ...\n");
    // Two ways of finding nothing: a server that answers but lacks the file, and a port where
    // nobody listens. Both give the same message, ending with the address tried.
    const QString direcciones[] = {QString("http://127.0.0.1:%1/file/no-existe.inf").arg(http_->port()),
                                   QString("http://127.0.0.1:%1/brenvo.inf").arg(test::closedPort())};
    for (const QString& d : direcciones) {
        ini.setValue(kSeccionActualizacion, "URL", d);
        ini.save();
        mensajes_.expect(ui::MessageKind::Error, noHay + d, ui::Result::Ok);
        EXPECT_FALSE(BuscaVersionNueva("7.12.1.227"));
    }
    // The built-in key is not the test's: the same update is refused.
    ini.setValue(kSeccionActualizacion, "URL", url_);
    ini.setValue(kSeccionActualizacion, kSeccionActualizacionClave, "");
    ini.save();
    // Makes sure the refusal below comes from using a different key; if both were equal the update
    // would be accepted.
    EXPECT_NE(ClavePublicaActualizacion(), publica_);
    mensajes_.expect(
        ui::MessageKind::Error,
        QStringLiteral("La firma de la actualización no es válida: no se ha descargado ni instalado nada."),
        ui::Result::Ok);
    EXPECT_FALSE(BuscaVersionNueva("7.12.1.227"));
    // The environment belongs to the whole process. qgetenv gives the same empty result for an
    // unset and an empty variable, so in that case the next line removes it again.
    qputenv("BRENVO_HOME", home);
    if (home.isEmpty()) qunsetenv("BRENVO_HOME");
}

}  // namespace
