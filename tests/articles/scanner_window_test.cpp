// Scanning through SANE's own test device (no hardware): the machine's
// scanners listed, a page acquired and saved into the folder as a
// one-page PDF (read back with poppler) or a JPEG, under numbered names
// that never replace a file, the description cut at its last point and
// cleaned of what a file name cannot hold; nothing saved when the window
// is closed; and the entry the cards call.

#include "articles_fixture.h"

#include "articles/scanner_window.h"
#include "articles/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/support/startup_fixture.h"
#include "platform/ui/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using articles::TFEscaner;

class Escaneo : public ::testing::Test {
protected:
    void SetUp() override {
        configura(true);
        msgs.acknowledgeNotices();
    }
    // SANE finds its configuration folder once a process, so every test
    // shares one; its backend list is read at each start: the test backend
    // and its one device, or nothing.
    static void configura(bool conEscaner) {
        static QTemporaryDir sane;
        QFile dll(sane.filePath("dll.conf"));
        ASSERT_TRUE(dll.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dll.write(conEscaner ? "test\n" : "");
        dll.close();
        QFile t(sane.filePath("test.conf"));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
        t.write("number_of_devices 1\nmode Color\ndepth 8\nresolution 25.0\ntest-picture \"Color pattern\"\n");
        t.close();
        qputenv("SANE_CONFIG_DIR", sane.path().toLocal8Bit());
    }
    QStringList ficheros() const { return QDir(carpeta_.path()).entryList(QDir::Files, QDir::Name); }
    static QString pdfinfo(const QString& fichero) {
        QProcess p;
        p.start("pdfinfo", {fichero});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir carpeta_;
    test::ScriptedMessages msgs;
};

TEST_F(Escaneo, APageScannedIsSavedUnderNumberedNames) {
    TFEscaner v;
    v.Prepara(carpeta_.path(), "CA_A/1");
    ASSERT_EQ(v.cbEscaneres->count(), 1);
    EXPECT_FALSE(v.findChild<QPushButton*>("btnPDF")->isEnabled()) << "nothing scanned yet";
    v.findChild<QPushButton*>("btnDirecto")->click();
    ASSERT_FALSE(v.imagen().isNull());
    EXPECT_FALSE(v.imagen().allGray()) << "the colour pattern";

    // A file of the first name already there stays as it is.
    QFile ya(QDir(carpeta_.path()).filePath("CA_A1 factura 000.PDF"));
    ASSERT_TRUE(ya.open(QIODevice::WriteOnly));
    ya.write("de otro");
    ya.close();
    const struct {
        const char* boton;
        std::optional<QString> descripcion;
        const char* nombre;
    } casos[] = {
        {"btnPDF", QString("factura"), "CA_A1 factura 001.PDF"},
        {"btnPDF", QString("factura"), "CA_A1 factura 002.PDF"},
        {"btnImagen", QString("factura"), "CA_A1 factura 000.JPEG"},
        {"btnPDF", QString("hoja.v2"), "CA_A1 hoja 000.PDF"},
        {"btnPDF", QString("a:b*c"), "CA_A1 abc 000.PDF"},
        {"btnImagen", std::nullopt, "CA_A1  000.JPEG"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        if (c.descripcion)
            msgs.expect(ui::MessageKind::Input, QStringLiteral("Descripción documento"), ui::Result::Ok,
                        *c.descripcion);
        else msgs.expect(ui::MessageKind::Input, QStringLiteral("Descripción documento"), ui::Result::Cancel);
        v.findChild<QPushButton*>(c.boton)->click();
        EXPECT_EQ(v.NombreArchivo, c.nombre);
        EXPECT_EQ(v.Titulo, c.descripcion.value_or(QString()));
        EXPECT_TRUE(QFile::exists(QDir(carpeta_.path()).filePath(c.nombre)));
    }
    QFile otro(QDir(carpeta_.path()).filePath("CA_A1 factura 000.PDF"));
    ASSERT_TRUE(otro.open(QIODevice::ReadOnly));
    EXPECT_EQ(otro.readAll(), "de otro");
    const QString info = pdfinfo(QDir(carpeta_.path()).filePath("CA_A1 factura 001.PDF"));
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    QImage jpeg(QDir(carpeta_.path()).filePath("CA_A1 factura 000.JPEG"), "JPEG");
    EXPECT_EQ(jpeg.size(), v.imagen().size());
}

TEST_F(Escaneo, WithoutScannersTheButtonsDoNothing) {
    configura(false);
    TFEscaner v;
    v.Prepara(carpeta_.path(), "X");
    EXPECT_EQ(v.cbEscaneres->count(), 0);
    v.findChild<QPushButton*>("btnDirecto")->click();
    v.findChild<QPushButton*>("btnPDF")->click();
    EXPECT_TRUE(v.imagen().isNull());
    EXPECT_TRUE(v.NombreArchivo.isEmpty());
    EXPECT_TRUE(ficheros().isEmpty());
}

// The cards call the entry: true with the stored file and its title only
// when a file was saved.
TEST_F(Escaneo, TheEntryTellsWhetherAFileWasSaved) {
    articles::RegistraVentanas();
    const auto& escanea = registry::entradas().TFEscaner.Escanea;
    ASSERT_TRUE(escanea);
    QString archivo, titulo;
    test::AlAbrir<TFEscaner>([](TFEscaner* w) { w->findChild<QPushButton*>("btnFinalizar")->click(); },
                             test::kIntentosVentana);
    EXPECT_FALSE(escanea(nullptr, carpeta_.path(), "CA_Z", archivo, titulo));

    msgs.expect(ui::MessageKind::Input, QStringLiteral("Descripción documento"), ui::Result::Ok, "albaran");
    test::AlAbrir<TFEscaner>(
        [](TFEscaner* w) {
            w->findChild<QPushButton*>("btnDirecto")->click();
            w->findChild<QPushButton*>("btnPDF")->click();
        },
        test::kIntentosVentana);
    EXPECT_TRUE(escanea(nullptr, carpeta_.path(), "CA_Z", archivo, titulo));
    EXPECT_EQ(archivo, "CA_Z albaran 000.PDF");
    EXPECT_EQ(titulo, "albaran");
    EXPECT_EQ(ficheros(), QStringList{"CA_Z albaran 000.PDF"});
    registry::FabricaVentanas::QuitaPermanentes();
}

}  // namespace
