/*
 * Checks reading, editing and saving of INI files through real files in a temporary folder. Most
 * tests write raw bytes, load them into an IniFile, and look at its values or at the bytes that
 * save() leaves. Edits stay in memory until save() is called, so the tests that check the result
 * on disk save first.
 */
#include "platform/files/ini_file.h"
#include "platform/files/text_codec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // The file closes when the function returns, so its bytes are on disk before an IniFile opens
    // the path.
    QString write(const QByteArray& bytes, const QString& name = "t.ini") {
        QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray read(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir dir_;
};

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseAndBlanks) {
    // The section comes twice in different case. The first SERVIDOR wins, and the section is
    // listed once, spelled as it first appeared.
    files::IniFile ini(
        write("[Database]\n  Servidor =  10.0.0.5  \nFICHERO=\"/srv/a b.fdb\"\nvacio=\n"
              "[database]\nservidor=segunda\n"));
    EXPECT_EQ(ini.value("DATABASE", "SERVIDOR"), "10.0.0.5");
    EXPECT_EQ(ini.value("database", "fichero"), "/srv/a b.fdb");  // quotes dropped
    EXPECT_EQ(ini.value("DATABASE", "VACIO", "def"), "");         // present but empty
    EXPECT_EQ(ini.value("DATABASE", "FALTA", "def"), "def");
    EXPECT_EQ(ini.value("OTRA", "SERVIDOR", "def"), "def");
    EXPECT_EQ(ini.sections(), QStringList{"Database"});
    EXPECT_EQ(ini.keys("DATABASE"), (QStringList{"Servidor", "FICHERO", "vacio"}));
}

TEST_F(IniFileTest, NumbersAndFlags) {
    // An empty or non-numeric value gives the caller's default, 42 or true, although value()
    // returns an empty string for a key that is present. Any number but zero is true, -3 included.
    files::IniFile ini(write("[B]\nuno=1\ncero=0\nneg=-3\ntexto=abc\nvacio=\nmucho=7\n"));
    struct Case {
        const char* key;
        int asInt;
        bool asBool;
    } cases[] = {{"uno", 1, true},    {"cero", 0, false}, {"neg", -3, true},  {"texto", 42, true},
                 {"vacio", 42, true}, {"mucho", 7, true}, {"falta", 42, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ini.intValue("B", c.key, 42), c.asInt) << c.key;
        EXPECT_EQ(ini.boolValue("B", c.key, true), c.asBool) << c.key;
    }
}

TEST_F(IniFileTest, RewriteKeepsOrderCommentsAndUnknownKeys) {
    QString path = write(
        "; cabecera\r\n[DATABASE]\r\nSERVIDOR=viejo\r\nOTRA=se queda\r\n\r\n"
        "[BACKUP]\r\nDIRECTORIO=/copias\r\n");
    files::IniFile ini(path);
    ini.setValue("database", "servidor", "nuevo");
    // A new key goes after the last key of its section and before the blank line that ends it. A
    // new section goes at the end of the file, and added lines take the file's CR LF.
    ini.setValue("DATABASE", "FICHERO", "/datos/B.FDB");
    ini.setValue("NUEVA", "CLAVE", "v");
    ini.save();
    EXPECT_EQ(read(path), QByteArray("; cabecera\r\n[DATABASE]\r\nSERVIDOR=nuevo\r\nOTRA=se queda\r\n"
                                     "FICHERO=/datos/B.FDB\r\n\r\n[BACKUP]\r\nDIRECTORIO=/copias\r\n"
                                     "[NUEVA]\r\nCLAVE=v\r\n"));
    ini.removeKey("DATABASE", "OTRA");
    ini.removeSection("backup");
    ini.save();
    files::IniFile again(path);
    EXPECT_FALSE(again.hasKey("DATABASE", "OTRA"));
    EXPECT_FALSE(again.hasSection("BACKUP"));
    EXPECT_EQ(again.value("NUEVA", "CLAVE"), "v");
}

TEST_F(IniFileTest, MissingFileIsEmptyAndFirstSaveCreatesItWithItsFolders) {
    QString path = dir_.filePath("sub/dir/nuevo.ini");
    files::IniFile ini(path);
    EXPECT_FALSE(ini.exists());
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.setBool("BACKUP", "AUTOMATICO", false);
    ini.setInt("BACKUP", "N", 12);
    ini.save();
    // A file that did not exist is written with plain LF line ends, and a false flag as 0.
    EXPECT_EQ(read(path), QByteArray("[BACKUP]\nAUTOMATICO=0\nN=12\n"));
}

TEST_F(IniFileTest, Windows1252FileIsReadAndRewrittenAsUtf8) {
    // "Compañía" and "€" as an old Windows program writes them.
    QString path = write(
        "[EMPRESA]\nNombre=Compa\xF1\xED"
        "a\nMoneda=\x80\n");
    files::IniFile ini(path);
    EXPECT_EQ(ini.value("EMPRESA", "NOMBRE"), QStringLiteral("Compañía"));
    EXPECT_EQ(ini.value("EMPRESA", "MONEDA"), QStringLiteral("€"));
    ini.setValue("EMPRESA", "Ciudad", QStringLiteral("Logroño"));
    ini.save();
    QByteArray bytes = read(path);
    EXPECT_TRUE(files::isValidUtf8(bytes));
    EXPECT_EQ(QString::fromUtf8(bytes), QStringLiteral("[EMPRESA]\nNombre=Compañía\nMoneda=€\nCiudad=Logroño\n"));
}

TEST_F(IniFileTest, Utf8WithByteOrderMark) {
    // If the mark were kept, the first line would not start with "[" and section A would be lost.
    files::IniFile ini(write("\xEF\xBB\xBF[A]\nB=ñ\n"));
    EXPECT_EQ(ini.sections(), QStringList{"A"});
    EXPECT_EQ(ini.value("A", "B"), QStringLiteral("ñ"));
}

TEST_F(IniFileTest, ValueWithLineBreakIsRefused) {
    files::IniFile ini(dir_.filePath("x.ini"));
    // Written as it stands, this value would become two lines, and the second would read back as a
    // key ADMINP.
    EXPECT_THROW(ini.setValue("DATABASE", "FICHERO", "a.fdb\nADMINP=00"), files::FileError);
    EXPECT_FALSE(ini.hasKey("DATABASE", "FICHERO"));
}

TEST_F(IniFileTest, UnwritableFileRaisesFileError) {
    QString blocker = write("x", "bloqueo");
    files::IniFile ini(blocker + "/debajo.ini");  // a folder that is a file
    // Setting a value touches no disk, so the error appears only when save() needs the folder.
    ini.setValue("A", "B", "C");
    EXPECT_THROW(ini.save(), files::FileError);
}

}  // namespace
