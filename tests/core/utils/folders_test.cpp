/*
 * Exercises the helpers that touch the disk: program folders, the settings store, desktop
 * shortcuts, pictures kept in database values, sounds, captioned messages and numbered
 * attachments. The fixture gives each test a temporary program folder through BRENVO_HOME and puts
 * Qt's standard paths in test mode, so results are checked as real files below that folder. The
 * shortcut tests also move HOME or run desktop-file-validate, so that tool has to be installed.
 */
#include "core/utils/error.h"
#include "core/utils/folders.h"
#include "core/utils/messages.h"
#include "platform/db/value.h"
#include "support/qt_print.h"
#include "platform/os/settings_store.h"
#include "platform/os/sounds.h"
#include "platform/ui/support/scripted_messages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A program folder of its own (BRENVO_HOME) and a private settings area.
class FoldersTest : public ::testing::Test {
protected:
    // Test mode moves Qt's standard locations to separate test folders, so the settings file
    // written here is not the user's own. The environment variable belongs to the process, hence
    // the saved value.
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        saved_ = qgetenv("BRENVO_HOME");
        qputenv("BRENVO_HOME", home_.path().toUtf8());
    }
    void TearDown() override {
        qputenv("BRENVO_HOME", saved_);
        // The settings file lies outside the temporary folder and would carry its values into the
        // next test.
        QFile::remove(os::settingsStoreFile());
    }
    // Ends in a slash like the folder names the helpers return, so expected paths are built by
    // plain concatenation.
    QString home() const { return home_.path() + "/"; }
    // Creates the missing parent folders and leaves an empty file, truncating one that exists.
    void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }

    QTemporaryDir home_;
    QByteArray saved_;
};

TEST_F(FoldersTest, ProgramSubfolders) {
    // The second argument decides whether the folder is created: with false the path is only
    // worked out, with true missing levels are made as well, as for Imagenes/2024.
    EXPECT_EQ(utils::GetDirectorioAplicacion("Exportaciones", false), home() + "Exportaciones/");
    EXPECT_FALSE(QFileInfo::exists(home() + "Exportaciones"));
    EXPECT_EQ(utils::GetDirectorioAplicacion("Imagenes/2024", true), home() + "Imagenes/2024/");
    EXPECT_TRUE(QFileInfo(home() + "Imagenes/2024").isDir());

    EXPECT_EQ(utils::GetDirectorioFormatos(), home() + "Formatos Impresión/");
    EXPECT_EQ(utils::GetFormatosDocumentos(), home() + "Formatos Impresión/Documentos/");
    EXPECT_EQ(utils::GetFormatosInformes(), home() + "Formatos Impresión/Informes/");
    EXPECT_EQ(utils::GetFormatosEtiquetas(), home() + "Formatos Impresión/Etiquetas/");
    EXPECT_FALSE(QFileInfo::exists(utils::GetDirectorioFormatos()));

    // The given extension is replaced by COL, or added when there is none. Asking for the file
    // name also creates its folder, unlike the format folders above.
    EXPECT_EQ(utils::GetFicheroGrid("dbgReparaciones.grid"), home() + "GRIDS/dbgReparaciones.COL");
    EXPECT_TRUE(QFileInfo(home() + "GRIDS").isDir());
    EXPECT_EQ(utils::GetFicheroGridOriginal("VL_CLIENTES"), home() + "GRIDS Originales/VL_CLIENTES.COL");
    EXPECT_TRUE(QFileInfo(home() + "GRIDS Originales").isDir());

    // The underscore name is the answer until a folder spelled with a blank exists, so the order
    // of these two checks matters.
    EXPECT_EQ(utils::GetCarpetaFormatosTexto(), "Formatos_Texto");
    QDir().mkpath(home() + "Formatos Texto");
    EXPECT_EQ(utils::GetCarpetaFormatosTexto(), "Formatos Texto");

    // The list holds base names in alphabetical order, not in order of creation. The extension
    // matches in either case; other files and subfolders are left out.
    touch(home() + "lista/Standard.fr3");
    touch(home() + "lista/Agrupado.FR3");
    touch(home() + "lista/notas.txt");
    touch(home() + "lista/sub/Otro.fr3");
    EXPECT_EQ(utils::ListaFormatos(home() + "lista"), (QStringList{"Agrupado", "Standard"}));
    EXPECT_TRUE(utils::ListaFormatos(home() + "no-existe").isEmpty());

    // A file where the folder should be.
    touch(home() + "ocupado");
    // A plain file stands where the parent folder should be, so creation must fail with an error
    // instead of returning a path nobody can use.
    EXPECT_THROW(utils::GetDirectorioAplicacion("ocupado/dentro", true), utils::Error);
}

TEST_F(FoldersTest, PathAndNameTexts) {
    EXPECT_EQ(utils::QuitaExtension("dbgReparaciones"), "dbgReparaciones");
    // The cut is at the first dot, so a double extension goes completely.
    EXPECT_EQ(utils::QuitaExtension("lista.grid.COL"), "lista");
    EXPECT_TRUE(utils::GetDirectorioTemporal().endsWith('/'));
}

TEST_F(FoldersTest, SettingsStoreKeepsValues) {
    utils::EscribeRegistroWindows("DirectorioInstalacion", home());
    utils::EscribeRegistroWindows("Version", "1.0.0");
    EXPECT_EQ(utils::LeeRegistroWindows("DirectorioInstalacion"), home());
    EXPECT_EQ(utils::LeeRegistroWindows("Version"), "1.0.0");
    // A name never written reads as empty text, not as an error.
    EXPECT_EQ(utils::LeeRegistroWindows("Nada"), "");
    EXPECT_TRUE(os::settingsStoreFile().endsWith("Dravik Software/BRENVO2011.ini"));
    // Reading the file directly proves that the values reached the disk in INI format under their
    // plain names.
    QSettings raw(os::settingsStoreFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Version").toString(), "1.0.0");
}

TEST_F(FoldersTest, DesktopShortcutIsAValidLauncher) {
    // The blank in the folder name forces the launcher to quote the executable.
    const QString target = home() + "bin dir/BrenvoFB";
    const QString path =
        utils::CreaAccesoDirecto(target, "Splash=N Terminal=\"Caja 2\"", home(), home_.path(), "Taliora Brenvo");
    EXPECT_EQ(path, home() + "Taliora Brenvo.desktop");
    // Written again: replaced, not doubled.
    utils::CreaAccesoDirecto(target, "Splash=N Terminal=\"Caja 2\"", home(), home_.path(), "Taliora Brenvo");
    EXPECT_TRUE(QFileInfo(path).isExecutable());

    QProcess validate;
    validate.start("desktop-file-validate", {path});
    // Also fails when the tool cannot be started, so a missing validator is not taken for a valid
    // file.
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // The argument text is split the way a command line is and each argument quoted as a whole:
    // Terminal="Caja 2" becomes "Terminal=Caja 2", since the desktop format does not take quotes
    // in the middle of an argument.
    EXPECT_TRUE(lines.contains("Exec=\"" + target + "\" Splash=N \"Terminal=Caja 2\""))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("Path=" + home()));
    // A single header shows that the second call rewrote the file instead of appending to it.
    EXPECT_EQ(lines.filter("[Desktop Entry]").size(), 1);

    // The destination folder is not created on demand.
    EXPECT_THROW(utils::CreaAccesoDirecto(target, "", home(), home() + "no-existe", "X"), utils::Error);
}

// Where the program's shortcut goes and what it starts: the applications
// folder of the desktop menus always, the desktop only when there is one,
// and the program folder carried when it is not the executable's.
TEST_F(FoldersTest, ProgramShortcutPaths) {
    struct Caso {
        const char* nombre;
        bool escritorio;      // the user has a Desktop folder
        const char* carpeta;  // program folder, relative to the home; "" = the executable's
        const char* argumentos;
        QStringList ficheros;  // relative to the home
        const char* exec;      // %H the home, %P the executable
    };
    const Caso casos[] = {
        {"sin escritorio", false, "", "", {".qttest/share/applications/Taliora Brenvo.desktop"}, "Exec=%P"},
        {"con escritorio",
         true,
         "",
         "Principal=S",
         {".qttest/share/applications/Taliora Brenvo.desktop", "Desktop/Taliora Brenvo.desktop"},
         "Exec=%P Principal=S"},
        {"otra carpeta",
         false,
         "taller",
         "Principal=N",
         {".qttest/share/applications/Taliora Brenvo.desktop"},
         "Exec=env BRENVO_HOME=%Htaller %P Principal=N"},
        {"carpeta con espacios",
         true,
         "mi taller",
         "",
         {".qttest/share/applications/Taliora Brenvo.desktop", "Desktop/Taliora Brenvo.desktop"},
         "Exec=env \"BRENVO_HOME=%Hmi taller\" %P"},
    };
    // HOME is shared by the whole process and changes in each round, so it is put back after the
    // loop.
    const QByteArray homeGuardado = qgetenv("HOME");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QTemporaryDir usuario;
        const QString h = usuario.path() + "/";
        // Qt derives both the desktop and the applications folder from HOME. With the fixture's
        // test mode the latter becomes .qttest/share/applications below it.
        qputenv("HOME", usuario.path().toUtf8());
        if (c.escritorio) QDir().mkpath(h + "Desktop");
        const QString exe = h + "bin/BrenvoFB";
        // Without a folder of its own the case uses the executable's, and then the launcher needs
        // no BRENVO_HOME. Both forms end in a slash.
        const QString carpeta = QString(c.carpeta).isEmpty() ? h + "bin/" : h + c.carpeta + "/";
        const QStringList rutas = utils::CreaAccesosDirectosPrograma(exe, c.argumentos, carpeta, "Taliora Brenvo");
        QStringList esperadas;
        for (const QString& f : c.ficheros) esperadas << h + f;
        // The order counts too: the menu entry comes before the desktop one.
        EXPECT_EQ(rutas, esperadas);
        EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/Taliora Brenvo.desktop"))
            << "never in the working folder";
        for (const QString& r : rutas) {
            QFile f(r);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << r.toStdString();
            const QStringList lineas = QString::fromUtf8(f.readAll()).split('\n');
            // The home text already ends in a slash, so %Htaller becomes the home path followed by
            // taller.
            const QString exec = QString(c.exec).replace("%H", h).replace("%P", exe);
            EXPECT_TRUE(lineas.contains(exec)) << lineas.join('|').toStdString();
            // The Path entry is written here without the trailing slash, which cleanPath takes
            // off.
            EXPECT_TRUE(lineas.contains("Path=" + QDir::cleanPath(carpeta)));
            QProcess valida;
            valida.start("desktop-file-validate", {r});
            ASSERT_TRUE(valida.waitForFinished(30000));
            EXPECT_EQ(valida.exitCode(), 0) << valida.readAllStandardOutput().toStdString();
        }
    }
    qputenv("HOME", homeGuardado);
}

TEST_F(FoldersTest, PicturesInBlobs) {
    // PNG is lossless, so the colour can be compared exactly after the round trip; unequal sides
    // would reveal swapped dimensions.
    QImage img(8, 5, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    const QString file = home() + "foto.png";
    ASSERT_TRUE(img.save(file));

    db::Value blob;
    utils::GuardaImagenBlob(blob, file);
    EXPECT_EQ(blob.type(), db::Type::Blob);
    QImage back;
    ASSERT_TRUE(utils::CargaImagenBlob(blob, back));
    EXPECT_EQ(back.size(), QSize(8, 5));
    EXPECT_EQ(back.pixelColor(3, 3), QColor(10, 200, 30));

    // A null value gives false and also empties the image, so the picture loaded before does not
    // stay behind.
    EXPECT_FALSE(utils::CargaImagenBlob(db::Value(), back));
    EXPECT_TRUE(back.isNull());

    touch(home() + "notas.txt");
    // The value starts with known text to show that a failed load, from a file that is no picture
    // or from a missing one, leaves it as it was.
    db::Value untouched("antes");
    EXPECT_THROW(utils::GuardaImagenBlob(untouched, home() + "notas.txt"), utils::Error);
    EXPECT_THROW(utils::GuardaImagenBlob(untouched, home() + "no-existe.png"), utils::Error);
    EXPECT_EQ(untouched.asString(), "antes");
}

TEST_F(FoldersTest, SoundsAndCaptionedMessages) {
    EXPECT_THROW(utils::ReproduceSonido("TRUENO"), utils::Error);
    EXPECT_NO_THROW(utils::ReproduceSonido("CLICK"));
    EXPECT_NO_THROW(utils::ReproduceSonido("OK"));
    const QByteArray wav = os::builtinSound("OK");
    EXPECT_TRUE(wav.startsWith("RIFF"));
    // In a WAV file the RIFF mark and a four-byte size come first, so the format name starts at
    // offset 8.
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");

    test::ScriptedMessages msgs;
    // The expected message and its answer are queued before the call, so no real dialog waits for
    // a click. The function returns the button's result value, whatever caption it shows.
    msgs.expect(ui::MessageKind::Confirmation, "¿Qué tipo de terminal es este puesto?", ui::Result::Cancel);
    EXPECT_EQ(utils::MuestraMensajeBotones("¿Qué tipo de terminal es este puesto?", ui::MessageKind::Confirmation,
                                           {ui::Result::Ok, ui::Result::Cancel}, {"Principal", "Secundario"}),
              ui::Result::Cancel);
}

}  // namespace

// The numbered names of attached documents: the first free number, the
// owner's forbidden characters left out, never a folder of the source's
// name, and a copy that never replaces a file.
TEST_F(FoldersTest, NumberedAttachmentNames) {
    const QString docs = home() + "Documentos/";
    QDir().mkpath(docs);
    // Numbers 1 and 3 are taken, which leaves a gap at 2 for the cases below.
    touch(docs + "LUCIA_001_factura.pdf");
    touch(docs + "LUCIA_003_factura.pdf");
    struct Caso {
        const char* prefijo;
        const char* propietario;
        const char* fichero;
        const char* nombre;
    };
    // Numbers are counted per owner and file name, so otra.pdf starts at 001 although factura.pdf
    // already has one. Folders are cut off at either kind of slash. An owner of ../.. loses its
    // slash and stays as four dots, which cannot leave the folder.
    const Caso casos[] = {
        {"", "LUCIA", "/tmp/x/factura.pdf", "LUCIA_002_factura.pdf"},
        {"", "LUCIA", "otra.pdf", "LUCIA_001_otra.pdf"},
        {"CR", "A/B:C*D?\"E<F>G|H\\I", "C:\\Mis documentos\\hoja.xls", "CRABCDEFGHI_001_hoja.xls"},
        {"NR", "15", "../../etc/passwd", "NR15_001_passwd"},
        {"", "../..", "f.txt", "...._001_f.txt"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(utils::NombreAdjuntoNumerado(docs, c.prefijo, QString::fromUtf8(c.propietario), c.fichero),
                  QString::fromUtf8(c.nombre))
            << c.fichero;

    const QString origen = home() + "factura.pdf";
    QFile f(origen);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("nueva");
    f.close();
    // Working out names in the loop reserved nothing, so the copy still gets 002. With 001 to 003
    // then in use, the second copy moves on to 004.
    EXPECT_EQ(utils::CopiaAdjuntoNumerado(origen, docs, "", "LUCIA"), "LUCIA_002_factura.pdf");
    EXPECT_EQ(utils::CopiaAdjuntoNumerado(origen, docs, "", "LUCIA"), "LUCIA_004_factura.pdf");
    QFile copia(docs + "LUCIA_004_factura.pdf");
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), "nueva");
    // A missing source is reported as an error, not as an empty name.
    EXPECT_THROW(utils::CopiaAdjuntoNumerado(home() + "no-existe.pdf", docs, "", "LUCIA"), utils::Error);
}
