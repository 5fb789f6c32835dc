/*
 * Checks how connection settings are named, written to INI files and read back, including the
 * encrypted administrator password. Most tests follow one path: fill a TipoParametrosDefecto,
 * store it with GuardaDatosDatabase, then load it into a second object with CargaDatosDatabase, so
 * that a value left in memory cannot pass for one read from disk. Both calls take an
 * OpcionesConexion that names the file and sets how the password is treated. File names depend on
 * the folders that test::SettingsEnv provides, so one has to exist before FicheroConexion() is
 * called. The last test repeats the reading in a child process.
 */
#include "common/command_line.h"
#include "common/cripta.h"
#include "common/parameters.h"
#include "common/program_files.h"
#include "common/suite_settings.h"
#include "platform/files/ini_file.h"
#include "common/support/settings_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace {

TEST(ProgramFiles, NamesOfTheSettingsFiles) {
    test::SettingsEnv env;
    QString dir = QDir(env.programDir()).absolutePath() + "/";
    EXPECT_EQ(GetDirectorioPrograma(), dir);
    EXPECT_EQ(GetServerIni("BrenvoFB"), dir + "BrenvoFB.INI");
    EXPECT_EQ(FicheroConexion(), dir + "BrenvoFB.INI");
    // The extension is dropped and this one name maps to another file name, while BrenvoFB above
    // keeps its own.
    EXPECT_EQ(GetServerIni("KRVtaller.exe"), dir + "2011taller.INI");
    EXPECT_EQ(GetServerIni("krvtaller"), dir + "krvtaller.INI");  // case-sensitive
    // The same mapping applies to the per-user file, which lies under the configuration folder
    // instead of the program folder.
    EXPECT_EQ(GetPuestoIni("KRVtaller"), env.configDir() + "/Taliora Brenvo Vesprel/2011taller.INI");
    EXPECT_EQ(AnadeBarraFinal("/datos"), "/datos/");
    EXPECT_EQ(AnadeBarraFinal("/datos/"), "/datos/");
    // An empty path becomes the root folder, so callers that may hold an empty path must test for
    // it first.
    EXPECT_EQ(AnadeBarraFinal(""), "/");
}

// Names match whatever their case, and the value is all that follows the first equals sign:
// "Terminal=CAJA=2" gives "CAJA=2". An argument without an equals sign, one with nothing after it
// and an absent one all give an empty string, so the result cannot tell them apart.
TEST(CommandLine, GetParametroLinea) {
    QStringList args = {"Splash=N", "crearicono=", "Terminal=CAJA=2", "suelto"};
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {{"splash", "N"},        {"SPLASH", "N"}, {"CrearIcono", ""},
                 {"Terminal", "CAJA=2"}, {"suelto", ""},  {"Principal", ""}};
    for (const Case& c : cases) EXPECT_EQ(GetParametroLinea(c.name, args), c.value) << c.name;
}

// googletest builds a new fixture for each test, so each one gets its own SettingsEnv. opciones()
// returns a fresh copy, which a test can alter without touching the options of its other calls.
class ConnectionSettingsTest : public ::testing::Test {
protected:
    OpcionesConexion opciones() const {
        OpcionesConexion o;
        o.fichero = FicheroConexion();
        return o;
    }
    test::SettingsEnv env_;
};

TEST_F(ConnectionSettingsTest, MissingFileGivesTheDefaults) {
    TipoParametrosDefecto p;
    p.CargaDatosDatabase(opciones());
    EXPECT_EQ(p.Servidor, "127.0.0.1");
    EXPECT_EQ(p.Database, "");
    EXPECT_EQ(p.Protocolo, 0);
    EXPECT_EQ(p.SysdbaPassword, "plumtrove");  // the default ADMINP is the fallback password

    // The default file fills Database only because no settings file supplies one; the first load
    // left it empty.
    OpcionesConexion backup = opciones();
    backup.ficheroPorDefecto = GetDirectorioPrograma();
    p.CargaDatosDatabase(backup);
    EXPECT_EQ(p.Database, GetDirectorioPrograma());
}

TEST_F(ConnectionSettingsTest, WriteThenReadKeepsValuesAndUnknownKeys) {
    // Keys the program does not know, in its own section and in another, are there before the save
    // to show that it updates the file and does not rebuild it.
    files::IniFile seed(FicheroConexion());
    seed.setValue("DATABASE", "OTRO", "se queda");
    seed.setValue("LOGIN", "X", "1");
    seed.save();

    TipoParametrosDefecto p;
    p.Servidor = "";
    p.Database = "/datos/BRENVO.FDB";
    p.Protocolo = 3;
    p.SysdbaPassword = "masterkey";
    p.GuardaDatosDatabase(opciones());

    files::IniFile ini(FicheroConexion());
    // The order matters here: the key already present stays first and the new ones follow in the
    // order they are written.
    EXPECT_EQ(ini.keys("DATABASE"), (QStringList{"OTRO", "SERVIDOR", "FICHERO", "PROTOCOLO", "ADMINP"}));
    EXPECT_EQ(ini.value("LOGIN", "X"), "1");
    EXPECT_EQ(ini.value("DATABASE", "PROTOCOLO"), "3");
    QString adminp = ini.value("DATABASE", "ADMINP");
    EXPECT_EQ(adminp.size(), 34);
    EXPECT_FALSE(adminp.contains("masterkey"));

    TipoParametrosDefecto q;
    q.CargaDatosDatabase(opciones());
    EXPECT_EQ(q.Servidor, "");  // empty: the embedded engine
    EXPECT_EQ(q.Database, "/datos/BRENVO.FDB");
    EXPECT_EQ(q.Protocolo, 3);
    EXPECT_EQ(q.SysdbaPassword, "masterkey");

    // Lower-case digits read alike.
    ini.setValue("DATABASE", "ADMINP", adminp.toLower());
    ini.save();
    q.CargaDatosDatabase(opciones());
    EXPECT_EQ(q.SysdbaPassword, "masterkey");
}

TEST_F(ConnectionSettingsTest, UnreadableAdminPassword) {
    files::IniFile ini(FicheroConexion());
    ini.setValue("DATABASE", "ADMINP", "XYZ");
    ini.save();
    TipoParametrosDefecto p;
    // A password set beforehand shows whether a failed read clears it or leaves it. Unlike a
    // missing file, an unreadable ADMINP does not bring in the fallback password.
    p.SysdbaPassword = "anterior";
    p.CargaDatosDatabase(opciones());
    EXPECT_EQ(p.SysdbaPassword, "");  // the main program's start-up then tries the fallback

    OpcionesConexion till = opciones();
    till.conservaPasswordSiFalla = true;
    p.SysdbaPassword = "anterior";
    p.CargaDatosDatabase(till);
    EXPECT_EQ(p.SysdbaPassword, "anterior");
}

// The file holds the administrator's password: a new one is its owner's
// only and gets a cipher key of its own; an old file keeps its mode and the
// default key, so its ADMINP still reads.
TEST_F(ConnectionSettingsTest, ANewFileIsOwnerOnlyWithAKeyOfItsOwnAnOldOneKeepsItsKey) {
    TipoParametrosDefecto p;
    p.Database = "/datos/BRENVO.FDB";
    p.SysdbaPassword = "masterkey";
    p.GuardaDatosDatabase(opciones());
    EXPECT_EQ(test::fileMode(FicheroConexion()), 0600);
    const QString clave = files::IniFile(FicheroConexion()).value("SEGURIDAD", "CLAVE");
    EXPECT_EQ(clave.size(), 16);
    EXPECT_NE(clave, kClaveCriptaDefecto);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{16}$").match(clave).hasMatch()) << clave.toStdString();
    TipoParametrosDefecto q;
    q.CargaDatosDatabase(opciones());
    EXPECT_EQ(q.SysdbaPassword, "masterkey");
    const QString adminp = files::IniFile(FicheroConexion()).value("DATABASE", "ADMINP");
    // Decrypting directly with the stored key proves that ADMINP was written with CLAVE, which a
    // load through the class alone would not show.
    EXPECT_EQ(Cripta(adminp, false, clave.toLatin1()), "masterkey");
    // The published key does not read it. The cipher has no check of its
    // key: a wrong one mostly gives text that is no UTF-8 (refused), now and
    // then some other text.
    QString conDefecto;
    // Both outcomes are accepted: after a CriptaError the string is still null, and otherwise it
    // only has to differ from the password.
    try {
        conDefecto = Cripta(adminp, false, kClaveCriptaDefecto.toLatin1());
    } catch (const CriptaError&) {
    }
    EXPECT_NE(conDefecto, "masterkey");

    // Rewritten, the key stays.
    p.SysdbaPassword = "otra";
    p.GuardaDatosDatabase(opciones());
    EXPECT_EQ(files::IniFile(FicheroConexion()).value("SEGURIDAD", "CLAVE"), clave);

    // A file of an older installation: no key, readable by the group.
    QFile::remove(FicheroConexion());
    // The file must exist without CLAVE before the save, because a key is created only along with
    // a new file.
    files::IniFile old(FicheroConexion());
    old.setValue("DATABASE", "FICHERO", "/datos/VIEJA.FDB");
    old.save();
    QFile::setPermissions(FicheroConexion(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    p.GuardaDatosDatabase(opciones());
    // Owner read and write plus group read make 0640, so the save has not narrowed the mode to
    // 0600.
    EXPECT_EQ(test::fileMode(FicheroConexion()), 0640);
    EXPECT_FALSE(files::IniFile(FicheroConexion()).hasKey("SEGURIDAD", "CLAVE"));
    EXPECT_EQ(
        Cripta(files::IniFile(FicheroConexion()).value("DATABASE", "ADMINP"), false, kClaveCriptaDefecto.toLatin1()),
        "otra");
}

// The key lives in BrenvoFB.INI only: another program's new settings file,
// written while BrenvoFB.INI does not exist yet, keeps the default key, so
// its ADMINP reads back.
TEST_F(ConnectionSettingsTest, AnotherProgramsNewFileKeepsTheDefaultKey) {
    // The case depends on BrenvoFB.INI being absent, so this is asserted before anything is
    // written.
    ASSERT_FALSE(QFile::exists(FicheroConexion()));
    OpcionesConexion otro = opciones();
    otro.fichero = GetDirectorioPrograma() + "OTRO.INI";
    TipoParametrosDefecto p;
    p.SysdbaPassword = "masterkey";
    p.GuardaDatosDatabase(otro);
    EXPECT_FALSE(files::IniFile(otro.fichero).hasKey("SEGURIDAD", "CLAVE"));
    TipoParametrosDefecto q;
    q.CargaDatosDatabase(otro);
    EXPECT_EQ(q.SysdbaPassword, "masterkey");
}

TEST_F(ConnectionSettingsTest, TillWritesNoAdminPassword) {
    OpcionesConexion till = opciones();
    till.guardaAdminP = false;
    TipoParametrosDefecto p;
    p.Database = "/d.fdb";
    p.GuardaDatosDatabase(till);
    files::IniFile ini(FicheroConexion());
    // FICHERO shows that the save did take place, so the missing ADMINP is the effect of the
    // option.
    EXPECT_TRUE(ini.hasKey("DATABASE", "FICHERO"));
    EXPECT_FALSE(ini.hasKey("DATABASE", "ADMINP"));
}

TEST_F(ConnectionSettingsTest, UnwritableFileRaises) {
    QDir().mkpath(FicheroConexion());  // a folder where the file should be
    TipoParametrosDefecto p;
    EXPECT_THROW(p.GuardaDatosDatabase(opciones()), files::FileError);
}

TEST_F(ConnectionSettingsTest, PerUserFileHoldsTheLastUser) {
    TipoParametrosUsuario u;
    // With no per-user file yet, the load gives an empty user and does not fail.
    EXPECT_EQ(u.CargaDatosDatabase(), "");
    u.Usuario = "O'Brien";
    u.GuardaDatosDatabase();
    EXPECT_TRUE(QFile::exists(GetPuestoIni()));
    EXPECT_TRUE(GetPuestoIni().startsWith(env_.configDir()));
    TipoParametrosUsuario v;
    EXPECT_EQ(v.CargaDatosDatabase(), "O'Brien");
    EXPECT_EQ(v.Usuario, "O'Brien");
}

// The other half of the next test, run in a child process.
TEST(ConnectionSettingsChild, DISABLED_ReadsAndReports) {
    // The parent passes the output path in this variable. Without it the test fails, as when
    // disabled tests are run by hand.
    QString out = qEnvironmentVariable("BRENVO_TEST_SALIDA");
    ASSERT_FALSE(out.isEmpty());
    OpcionesConexion o;
    o.fichero = FicheroConexion();
    TipoParametrosDefecto p;
    p.CargaDatosDatabase(o);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One value per line, in the order the parent compares them; a line break inside a value would
    // upset the split.
    f.write(QStringList{p.Servidor, p.Database, QString::number(p.Protocolo), p.SysdbaPassword}.join('\n').toUtf8());
}

TEST_F(ConnectionSettingsTest, AnotherProcessReadsWhatWasWritten) {
    TipoParametrosDefecto p;
    p.Servidor = "192.168.1.20";
    p.Database = QStringLiteral("/srv/firebird/Compañía.FDB");
    p.Protocolo = 0;
    p.SysdbaPassword = QStringLiteral("clave ñ 1");
    p.GuardaDatosDatabase(opciones());

    QString out = env_.programDir() + "/salida.txt";
    QProcess child;
    // The child starts from a copy of this process's environment, with the output path added.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("BRENVO_TEST_SALIDA", out);
    child.setProcessEnvironment(e);
    // The same test binary is started again; the filter keeps it to the child test, and the flag
    // is needed because its DISABLED_ prefix would otherwise skip it.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=ConnectionSettingsChild.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A failed assertion in the child gives a nonzero exit code, and its output is then shown
    // here.
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n'), (QStringList{p.Servidor, p.Database, "0", p.SysdbaPassword}));
}

}  // namespace
