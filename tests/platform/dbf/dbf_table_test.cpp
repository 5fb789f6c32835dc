// dBase tables written through shapelib and read back with python3-dbf.

#include "platform/dbf/support/dbf_reader.h"
#include "platform/files/dbf_table.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using files::DbfField;
using files::DbfRecord;
using files::DbfTable;
using files::FileError;

namespace {

// One field of each type these tests write. The sizes matter to the cases below: ASIEN holds six
// digits, PTADEBE rounds to two decimals and CONCEPTO cuts at 25 characters. The header test also
// expects the file to list them in this order.
const QList<DbfField> kCampos = {
    {"ASIEN", 'N', 6, 0},    {"FECHA", 'D', 8, 0},     {"SUBCTA", 'C', 12, 0},
    {"PTADEBE", 'N', 16, 2}, {"CONCEPTO", 'C', 25, 0}, {"NOCONV", 'L', 1, 0},
};

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `f` and turns the FileError it throws into its message, so an empty string stands for
// "nothing was thrown". Any other exception passes through and fails the test.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FileError& e) {
        return e.message();
    }
    return {};
}

class DbfTableTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(DbfTableTest, CreatedTableHasTheFieldListAndTheWindowsCodePage) {
    const QString p = path("XDiario.dbf");
    DbfTable::create(p, kCampos);
    const auto c = test::readDbf(p);
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    // The reader script takes this number straight from byte 29 of the header, while the code page
    // name below is python3-dbf's own reading of the file.
    EXPECT_EQ(c.languageDriver, 0x03);
    EXPECT_EQ(c.codepage, "cp1252");
    // Fatal on a mismatch, because the loop indexes both lists with the same counter.
    ASSERT_EQ(c.fields.size(), kCampos.size());
    for (int i = 0; i < kCampos.size(); ++i) {
        const QJsonArray f = c.fields.at(i).toArray();
        EXPECT_EQ(f.at(0).toString(), kCampos[i].name);
        EXPECT_EQ(f.at(1).toString(), QString(QChar(kCampos[i].type)));
        EXPECT_EQ(f.at(2).toInt(), kCampos[i].width);
        EXPECT_EQ(f.at(3).toInt(), kCampos[i].decimals);
    }
    EXPECT_TRUE(c.records.isEmpty());
    EXPECT_FALSE(errorOf([&] { DbfTable::create(p, kCampos); }).isEmpty()) << "an existing file is kept";
}

TEST_F(DbfTableTest, AppendedRecordsReadBackWithTheirTypes) {
    const QString p = path("XDiario.dbf");
    DbfTable::create(p, kCampos);
    {
        // The block destroys the writer before python3-dbf opens the file from another process.
        DbfTable t(p, DbfTable::Mode::Write);
        // The lower-case "asien" must find ASIEN. 20132.706 is stored with two decimals as
        // 20132.71, and the long text keeps its first 25 characters, up to the "u" of "un".
        t.append(DbfRecord()
                     .set("asien", qint64(12))
                     .set("FECHA", QDate(2024, 3, 5))
                     .set("SUBCTA", QString("4300001"))
                     .set("PTADEBE", 20132.706)
                     .set("CONCEPTO", QString("Peñíscola, señor Núñez: un concepto largo que no cabe"))
                     .set("NOCONV", false));
        // -0.001 rounds to zero at two decimals, where plain C formatting would print "-0.00".
        t.append(DbfRecord().set("PTADEBE", -0.001).set("NOCONV", true));
        t.append(DbfRecord().set("PTADEBE", -1234.5).set("ASIEN", qint64(-3)));
        // Appended records count at once, before the table is closed.
        EXPECT_EQ(t.recordCount(), 3);
    }
    const auto c = test::readDbf(p);
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    ASSERT_EQ(c.records.size(), 3);
    EXPECT_EQ(c.value(0, "ASIEN").toInt(), 12);
    EXPECT_EQ(c.value(0, "FECHA").toString(), "2024-03-05");
    EXPECT_EQ(c.value(0, "SUBCTA").toString(), "4300001");
    EXPECT_DOUBLE_EQ(c.value(0, "PTADEBE").toDouble(), 20132.71);
    EXPECT_EQ(c.value(0, "CONCEPTO").toString(), "Peñíscola, señor Núñez: u") << "cut at the width";
    EXPECT_EQ(c.value(0, "NOCONV").toBool(), false);
    // Fields left out are blank, which the reader gives as empty.
    EXPECT_TRUE(c.value(1, "ASIEN").isNull());
    EXPECT_TRUE(c.value(1, "FECHA").isNull());
    EXPECT_EQ(c.value(1, "SUBCTA").toString(), "");
    EXPECT_DOUBLE_EQ(c.value(1, "PTADEBE").toDouble(), 0.0);
    EXPECT_EQ(c.value(1, "NOCONV").toBool(), true);
    EXPECT_DOUBLE_EQ(c.value(2, "PTADEBE").toDouble(), -1234.5);
    EXPECT_EQ(c.value(2, "ASIEN").toInt(), -3);

    // No "-0.00" in the file: the value of the second record is plain zero.
    const QByteArray b = bytesOf(p);
    // Searches the bytes of the whole file, since a parsed value could not tell the two zeros
    // apart: -0.0 equals 0.0. The third record's -1234.50 does not contain the text.
    EXPECT_FALSE(b.contains("-0.00"));

    // The suite's own reader has to agree with python3-dbf, again with the field name in another
    // case.
    DbfTable r(p, DbfTable::Mode::Read);
    EXPECT_EQ(r.text(0, r.fieldIndex("concepto")), "Peñíscola, señor Núñez: u");
}

TEST_F(DbfTableTest, ClearKeepsTheHeaderOfAnotherProgramsFile) {
    // A file of the accounting program: DOS code page, fields the suite
    // does not write, records.
    const QString p = path("XSubcta.dbf");
    test::makeDbfWithPython(p, "COD C(12); TITULO C(40); SALDO N(14,4); ALTA D; BAJA L", "cp850",
                            "[('4300001', 'Ñandú S.L.', 12.5, datetime.date(2020,1,2), False),"
                            " ('4300002', 'Otro', 1, None, True)]");
    const QByteArray antes = bytesOf(p);
    // Bytes 8 and 9 hold the header length, low byte first: 0xC1 0x00 gives 193. Without uchar, a
    // byte from 0x80 up could be sign-extended and spoil the result.
    const int cabecera = uchar(antes[8]) | uchar(antes[9]) << 8;
    {
        DbfTable t(p, DbfTable::Mode::Write);
        EXPECT_EQ(t.recordCount(), 2);
        t.clear();
        EXPECT_EQ(t.recordCount(), 0);
        t.append(DbfRecord().set("COD", QString("4300009")).set("TITULO", QString("Camión Peña")));
    }
    const QByteArray despues = bytesOf(p);
    // Version byte, then everything after the count: lengths, code page, field descriptors.
    EXPECT_EQ(despues.left(1), antes.left(1));
    // Bytes 1 to 3 hold the date of the last update and 4 to 7 the record count. Writing may
    // change both, so the comparison leaves them out.
    EXPECT_EQ(despues.mid(8, cabecera - 8), antes.mid(8, cabecera - 8));

    const auto c = test::readDbf(p);
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    EXPECT_EQ(c.codepage, "cp850");
    EXPECT_EQ(c.fields.size(), 5);
    EXPECT_EQ(c.field("SALDO"), QJsonArray({"SALDO", "N", 14, 4}));
    ASSERT_EQ(c.records.size(), 1);
    // Clearing has to drop the old records, not just mark them deleted: the reader counts marked
    // ones here and leaves them out of `records`.
    EXPECT_EQ(c.deleted, 0);
    EXPECT_EQ(c.value(0, "TITULO").toString(), "Camión Peña") << "stored in the file's own code page";
    EXPECT_TRUE(c.value(0, "SALDO").isNull());
}

TEST_F(DbfTableTest, FilesThatCannotBeWrittenAreRefusedAndLeftAsTheyWere) {
    const QString p = path("XDiario.dbf");
    DbfTable::create(p, kCampos);
    {
        DbfTable t(p, DbfTable::Mode::Write);
        t.append(DbfRecord().set("ASIEN", qint64(1)));
    }
    // Taken with one record in the file, so that damage to the header or to the data shows in the
    // comparisons below.
    const QByteArray original = bytesOf(p);
    QFile texto(path("notas.dbf"));
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    texto.write("Esto no es una tabla dBase, solo unas notas de texto.\n");
    texto.close();
    QFile corto(path("corto.dbf"));
    ASSERT_TRUE(corto.open(QIODevice::WriteOnly));
    // Forty bytes are the 32 of the fixed header and the first 8 of the first field descriptor,
    // which also takes 32.
    corto.write(original.left(40));  // a header cut short
    corto.close();

    struct Caso {
        const char* nombre;
        std::function<void()> hace;
        QString mensaje;
    };
    // The messages are compared whole. Those about opening a file give its full path, those about
    // fields and values only its name.
    const QList<Caso> casos = {
        {"missing file", [&] { DbfTable(path("NoExiste.dbf"), DbfTable::Mode::Write); },
         "No se encuentra el fichero " + path("NoExiste.dbf")},
        {"text file", [&] { DbfTable(path("notas.dbf"), DbfTable::Mode::Read); },
         "El fichero " + path("notas.dbf") + " no es un fichero dBase"},
        {"truncated header", [&] { DbfTable(path("corto.dbf"), DbfTable::Mode::Write); },
         "El fichero " + path("corto.dbf") + " no es un fichero dBase"},
        {"missing field",
         [&] {
             // ASIEN passes, so the error has to come from the second entry of the list.
             DbfTable(p, DbfTable::Mode::Read).requireFields({{"ASIEN", 'N'}, {"EURODEBE", 'N'}});
         },
         "El fichero XDiario.dbf no tiene el campo EURODEBE"},
        {"field of another type",
         [&] {
             // FECHA matches its type; SUBCTA exists but is a 'C' field.
             DbfTable(p, DbfTable::Mode::Read).requireFields({{"FECHA", 'D'}, {"SUBCTA", 'N'}});
         },
         "El campo SUBCTA del fichero XDiario.dbf es de tipo texto y debería ser de tipo numérico"},
        {"value too wide",
         [&] { DbfTable(p, DbfTable::Mode::Write).append(DbfRecord().set("ASIEN", qint64(1234567))); },
         "El valor 1234567 no cabe en el campo ASIEN del fichero XDiario.dbf"},
        {"text into a number",
         [&] { DbfTable(p, DbfTable::Mode::Write).append(DbfRecord().set("ASIEN", QString("1"))); },
         "El campo ASIEN del fichero XDiario.dbf es de tipo numérico y no admite ese valor"},
        {"unknown field", [&] { DbfTable(p, DbfTable::Mode::Write).append(DbfRecord().set("EUROHABER", 1.0)); },
         "El fichero XDiario.dbf no tiene el campo EUROHABER"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(errorOf(c.hace), c.mensaje) << c.nombre;
        // Checked even for the cases that name another file. After a refused append, neither the
        // record count nor the date may have moved.
        EXPECT_EQ(bytesOf(p), original) << c.nombre;
    }

    // Another program holding the file: refused until it lets go.
    int otro = ::open(QFile::encodeName(p).constData(), O_RDWR);
    ASSERT_GE(otro, 0);
    // flock belongs to the open file description, not to the process, so this second open()
    // conflicts with the table's lock just as another program's would.
    ASSERT_EQ(flock(otro, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errorOf([&] { DbfTable(p, DbfTable::Mode::Write); }),
              "El fichero " + p + " está abierto en otro programa; ciérrelo y vuelva a intentarlo");
    EXPECT_TRUE(errorOf([&] { DbfTable(p, DbfTable::Mode::Read); }).isEmpty()) << "reading is not locked out";
    ::close(otro);
    // Closing the descriptor released the lock, so the same file now opens for writing and can be
    // cleared.
    EXPECT_TRUE(errorOf([&] { DbfTable(p, DbfTable::Mode::Write).clear(); }).isEmpty());
    EXPECT_EQ(test::readDbf(p).records.size(), 0);
}

TEST_F(DbfTableTest, OpensExactlyTheNamedFile) {
    // shapelib by itself would look for "<name>.dbf" or "<name>.DBF" only.
    const QString p = path("Diario Contable.Dbf");
    DbfTable::create(p, kCampos);
    // A neighbour whose name differs only in the case of its extension, so two files need a
    // case-sensitive file system. Its single field is OTRO.
    DbfTable::create(path("Diario Contable.dbf"), {{"OTRO", 'C', 5, 0}});
    {
        DbfTable t(p, DbfTable::Mode::Write);
        // Fails if the neighbour was opened instead, as it has no CONCEPTO.
        EXPECT_GE(t.fieldIndex("CONCEPTO"), 0);
        t.append(DbfRecord().set("SUBCTA", QString("5700000")));
    }
    EXPECT_EQ(test::readDbf(p).value(0, "SUBCTA").toString(), "5700000");
    EXPECT_TRUE(test::readDbf(path("Diario Contable.dbf")).records.isEmpty());
    // shapelib can keep a table's code page in a .cpg file beside it; creating a table here must
    // not leave one.
    EXPECT_FALSE(QFile::exists(path("Diario Contable.cpg")));
}

}  // namespace
