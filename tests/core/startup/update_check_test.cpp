// The update check: versions compared part by part, the signed description
// file read from the update server, and no update when it cannot be had.

#include "core/startup/update_check.h"
#include "platform/net/script_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sodium.h>

namespace {

TEST(Actualizacion, VersionsComparePartByPart) {
    struct Caso {
        const char* a;
        const char* b;
        bool posterior;
    };
    const Caso casos[] = {
        {"7.12.1.228", "7.12.1.227", true}, {"7.12.1.227", "7.12.1.227", false}, {"7.12.1.99", "7.12.1.227", false},
        {"7.13", "7.12.1.227", true},       {"7.12.1", "7.12.1.0", false},       {"8.0.0.0", "7.99.99.999", true},
    };
    for (const Caso& c : casos) EXPECT_EQ(VersionPosterior(c.a, c.b), c.posterior) << c.a << " " << c.b;
}

// The sample mixes a section header, a key nobody asks for, a capital letter and blanks around the
// equals sign, and CRLF line ends; version and file entry must still come out without stray blanks
// or carriage returns.
TEST(Actualizacion, ReadsTheDescriptionFile) {
    QTemporaryDir dir;
    QFile f(dir.filePath("brenvo.inf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray d =
        "[update]\r\nfecha=01/02/2026\r\nVersion = 7.12.2.5\r\n"
        "fichero=BrenvoFB 00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\r\n";
    f.write(d);
    // Closed before the request, so that the buffered bytes are on disk when the server reads
    // them.
    f.close();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    // sodium_init gives 1 when an earlier test of this process has already initialised the
    // library, so anything from 0 up is success.
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    QByteArray firma(crypto_sign_BYTES, '\0');
    // The detached signature covers exactly the bytes written above, line ends included. It
    // travels as base64 in a file named like the description plus .sig.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(firma.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(d.constData()), size_t(d.size()), sk);
    QFile s(dir.filePath("brenvo.inf.sig"));
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(firma.toBase64());
    s.close();
    // Built with an explicit length, because a raw key may contain zero bytes.
    const QByteArray clave(reinterpret_cast<const char*>(pk), sizeof pk);
    test::ScriptServer servidor(test::sourceDir() + "/tests/platform/net/http_server.py",
                                {"--dir", dir.path(), "--type", "text/plain"});
    const QString base = QString("http://127.0.0.1:%1/file/").arg(servidor.port());
    const ActualizacionPublicada a = LeeActualizacion(base + "brenvo.inf", clave);
    EXPECT_EQ(a.version, "7.12.2.5");
    ASSERT_EQ(a.ficheros.size(), 1);
    EXPECT_EQ(a.ficheros[0].nombre, "BrenvoFB");
    EXPECT_EQ(a.ficheros[0].sha256.toHex(), "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    // A file the server lacks, a port where nobody listens and an empty address must all end in
    // the same exception type, so a caller needs one handler.
    for (const QString& url :
         {base + "no-existe.inf", QString("http://127.0.0.1:%1/x").arg(test::closedPort()), QString()})
        EXPECT_THROW(LeeActualizacion(url, clave), ErrorActualizacion) << url.toStdString();
}

// A signed description still names only plain files of the program folder.
TEST(Actualizacion, OnlyPlainFileNamesAreTaken) {
    QTemporaryDir dir;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
    test::ScriptServer servidor(test::sourceDir() + "/tests/platform/net/http_server.py",
                                {"--dir", dir.path(), "--type", "text/plain"});
    const QString url = QString("http://127.0.0.1:%1/file/brenvo.inf").arg(servidor.port());
    // 64 hexadecimal digits make a well-formed SHA-256, which leaves the file name as the one
    // thing to reject.
    const QByteArray huella(64, 'a');
    // The last two names hold no separator and no leading dot, so looking for paths and hidden
    // files would not be enough to refuse them.
    for (const char* nombre : {"../BrenvoFB", "/usr/bin/BrenvoFB", "sub/BrenvoFB", ".bashrc", "BrenvoFB.anterior",
                               "ACTUALIZACION.PENDIENTE"}) {
        // The name is part of the signed text, so each round signs its description again with the
        // same key.
        const QByteArray d = "version=7.13\nfichero=" + QByteArray(nombre) + " " + huella + "\n";
        QByteArray firma(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(firma.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(d.constData()), size_t(d.size()), sk);
        for (const auto& [f, bytes] :
             {std::pair{QString("brenvo.inf"), d}, std::pair{QString("brenvo.inf.sig"), firma.toBase64()}}) {
            // Opening truncates the previous round's file, and the end of this scope closes it,
            // before the download below starts.
            QFile file(dir.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // The message is checked as well as the type: a bad signature or a failed download throws
        // ErrorActualizacion too and would otherwise pass for a refused name.
        try {
            LeeActualizacion(url, QByteArray(reinterpret_cast<const char*>(pk), sizeof pk));
            ADD_FAILURE() << nombre;
        } catch (const ErrorActualizacion& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("La actualización nombra un fichero no válido")))
                << e.message().toStdString();
        }
    }
}

}  // namespace
