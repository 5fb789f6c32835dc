/*
 * These tests write fixture tables with writeParadoxTable and read them back through ParadoxTable,
 * comparing values, nulls, code pages and error behaviour. The fixture class gives each test its
 * own temporary folder. Damaged tables are opened in a forked child, so that a crash or an endless
 * loop becomes a result code instead of taking the test run down.
 */
#include "platform/files/file_error.h"
#include "platform/files/paradox_table.h"
#include "platform/paradox/support/paradox_writer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using files::ParadoxTable;
using files::ParadoxType;

namespace {

QByteArray sha(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The step of 7 is odd, so the bytes run through all 256 values before repeating, zero included.
// With seed 3 they start 3, 10, 17. A reader that stops at a zero byte or mixes up blocks gives a
// different array.
QByteArray pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char((i * 7 + seed) & 0xff);
    return b;
}

class ParadoxTableTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(ParadoxTableTest, EveryFieldTypeReadsBackWithItsNulls) {
    using namespace test;
    // The sentence has 22 characters, so 500 copies make 11000 bytes in the code page, more than
    // two 4096-byte units.
    const QString longMemo = QString("Línea larga de notas. ").repeated(500);  // several .MB blocks
    const QByteArray picture = pattern(5000, 3);
    const std::vector<ParadoxColumn> cols = {
        alpha("Nombre", 20), shortInt("Corto"), longInt("Numero"), autoInc("Id"), number("Precio"),
        currency("Importe"), logical("Activo"), date("Alta"),      time("Hora"),  timestamp("Momento"),
        memo("Notas"),       graphic("Foto"),   binary("Datos")};
    const QDateTime moment(QDate(2009, 11, 30), QTime(17, 45, 12));
    // The four rows are a full one, one of nulls only, one with negatives and zeros, and one with
    // the long memo. Zeros and nulls sit in the same columns of different rows, so confusing them
    // shows up.
    writeParadoxTable(path("Tipos.db"), cols,
                      {{QString("Peña Ñandú"), 7, 123456, QVariant(), 12.5, 1234.5678, true, QDate(2004, 3, 15),
                        QTime(9, 30, 5), moment, QString("corta"), picture, QByteArray("\x01\x00\x02", 3)},
                       {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                        QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
                       {QString("x"), -3, -9, 41, -0.25, 0.0, false, QDate(1999, 12, 31), QTime(0, 0), moment,
                        QString("Más de diez caracteres: ño"), QVariant(), QVariant()},
                       {QString("y"), 0, 0, QVariant(), 0.0, 0.0, true, QDate(2000, 1, 1), QTime(23, 59, 59), moment,
                        longMemo, QVariant(), QVariant()}});

    ParadoxTable t(path("Tipos.db"));
    ASSERT_EQ(t.recordCount(), 4);
    ASSERT_EQ(int(t.fields().size()), 13);
    EXPECT_EQ(t.fields()[0].type, ParadoxType::Alpha);
    EXPECT_EQ(t.fields()[3].type, ParadoxType::AutoIncrement);
    EXPECT_EQ(t.fields()[10].type, ParadoxType::Memo);
    EXPECT_EQ(t.fields()[11].type, ParadoxType::Graphic);
    // The column was written as "Notas", so this lookup also proves that case is ignored.
    EXPECT_EQ(t.fieldIndex("NOTAS"), 10);
    EXPECT_EQ(t.fieldIndex("Ninguno"), -1);

    auto r0 = t.record(0);
    EXPECT_EQ(r0[0].toString(), "Peña Ñandú");
    EXPECT_EQ(r0[1].toLongLong(), 7);
    EXPECT_EQ(r0[2].toLongLong(), 123456);
    EXPECT_EQ(r0[3].toLongLong(), 1) << "pxlib numbers a null auto-increment";
    EXPECT_DOUBLE_EQ(r0[4].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(r0[5].toDouble(), 1234.5678);
    EXPECT_EQ(r0[6].typeId(), QMetaType::Bool);
    EXPECT_TRUE(r0[6].toBool());
    EXPECT_EQ(r0[7].toDate(), QDate(2004, 3, 15));
    EXPECT_EQ(r0[8].toTime(), QTime(9, 30, 5));
    EXPECT_EQ(r0[9].toDateTime(), moment);
    // Five characters fit in the memo's 10-byte leader, while the memos of rows 2 and 3 are longer
    // and need the .MB file.
    EXPECT_EQ(r0[10].toString(), "corta");
    EXPECT_EQ(r0[11].toByteArray(), picture);
    // The zero byte in the middle checks that the length comes from the stored size and not from a
    // terminator.
    EXPECT_EQ(r0[12].toByteArray(), QByteArray("\x01\x00\x02", 3));

    auto r1 = t.record(1);
    for (size_t i = 0; i < r1.size(); ++i) {
        // Column 3 is the auto-increment, which gets a number even when the value given is null.
        if (i != 3) {
            EXPECT_TRUE(r1[i].isNull()) << "field " << i;
        }
    }

    auto r2 = t.record(2);
    EXPECT_EQ(r2[1].toLongLong(), -3);
    EXPECT_EQ(r2[2].toLongLong(), -9);
    EXPECT_EQ(r2[3].toLongLong(), 41);
    EXPECT_DOUBLE_EQ(r2[4].toDouble(), -0.25);
    EXPECT_FALSE(r2[5].isNull()) << "zero is a value, not a null";
    EXPECT_FALSE(r2[6].toBool());
    EXPECT_FALSE(r2[6].isNull());
    EXPECT_EQ(r2[10].toString(), "Más de diez caracteres: ño");

    auto r3 = t.record(3);
    EXPECT_EQ(r3[1].toLongLong(), 0);
    EXPECT_FALSE(r3[1].isNull());
    EXPECT_EQ(r3[8].toTime(), QTime(23, 59, 59));
    EXPECT_EQ(r3[10].toString(), longMemo);
}

TEST_F(ParadoxTableTest, TextComesFromTheTablesCodePage) {
    using namespace test;
    // The same letters have different bytes in these pages: ñ is 0xA4 in 437 and 850 but 0xF1 in
    // 1252. A reader with one fixed page would fail at least one round. The memo is longer than
    // its leader, so text from the .MB file is decoded as well.
    for (int cp : {850, 437, 1252}) {
        QString file = path(QString("Cp%1.db").arg(cp));
        writeParadoxTable(file, {alpha("Texto", 20), memo("Notas")},
                          {{QString("Año Ñu ç"), QString("Señal más larga que el campo")}}, cp);
        ParadoxTable t(file);
        EXPECT_EQ(t.codePage(), cp);
        auto r = t.record(0);
        EXPECT_EQ(r[0].toString(), "Año Ñu ç") << cp;
        EXPECT_EQ(r[1].toString(), "Señal más larga que el campo") << cp;
    }
}

TEST_F(ParadoxTableTest, FindsTablesWithoutRegardToCaseAndNeverWritesThem) {
    using namespace test;
    writeParadoxTable(path("Clientes.DB"), {alpha("Nombre", 10), memo("Notas")},
                      {{QString("Ana"), QString("notas que no caben en el registro")}});
    EXPECT_EQ(ParadoxTable::findTable(dir_.path(), "CLIENTES"), path("Clientes.DB"));
    EXPECT_EQ(ParadoxTable::findTable(dir_.path(), "clientes"), path("Clientes.DB"));
    EXPECT_TRUE(ParadoxTable::findTable(dir_.path(), "Proveedores").isEmpty());
    // A folder that does not exist gives an empty result, the same as a missing table, and no
    // exception.
    EXPECT_TRUE(ParadoxTable::findTable(dir_.filePath("no-existe"), "Clientes").isEmpty());

    // The two digests are joined, so a change in either file alters the result.
    const QByteArray before = sha(path("Clientes.DB")) + sha(path("Clientes.MB"));
    // Read-only files also show that the reader does not insist on write access.
    QFile::setPermissions(path("Clientes.DB"), QFile::ReadOwner);
    QFile::setPermissions(path("Clientes.MB"), QFile::ReadOwner);
    {
        ParadoxTable t(path("Clientes.DB"));
        EXPECT_EQ(t.record(0)[1].toString(), "notas que no caben en el registro");
    }
    EXPECT_EQ(sha(path("Clientes.DB")) + sha(path("Clientes.MB")), before);
}

TEST_F(ParadoxTableTest, UnreadableFilesGiveASpanishMessage) {
    using namespace test;
    QFile junk(path("Basura.db"));
    junk.open(QIODevice::WriteOnly);
    junk.write(QByteArray(100, 'x'));
    // Closing flushes the bytes, so the reader sees all 100 of them.
    junk.close();
    try {
        ParadoxTable t(path("Basura.db"));
        FAIL() << "opened a file that is not a table";
    } catch (const files::FileError& e) {
        EXPECT_TRUE(e.message().startsWith("No se puede leer la tabla Paradox")) << e.message().toStdString();
    }
    EXPECT_THROW(ParadoxTable(path("NoExiste.db")), files::FileError);

    // A memo kept in the .MB file, with the .MB file gone.
    writeParadoxTable(path("SinMemo.db"), {memo("Notas")}, {{QString("un texto bastante más largo que diez")}});
    QFile::remove(path("SinMemo.MB"));
    // The constructor stands outside EXPECT_THROW, so the table has to open without its .MB file.
    // The error is due only when the record that needs the memo is read.
    ParadoxTable t(path("SinMemo.db"));
    EXPECT_THROW(t.record(0), files::FileError);
    // The table has one record, so index 5 is out of range and must give the same exception type.
    EXPECT_THROW(t.record(5), files::FileError);
}

// Opens a table and reads every record in a child process: 0 when it reads,
// 1 when it is refused with a FileError, the signal's number + 128 when it
// crashes, -1 when it is still at it after `limit` ms (killed).
int readInChild(const QString& file, int limit) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            ParadoxTable t(file);
            for (int i = 0; i < t.recordCount(); ++i) t.record(i);
        } catch (const files::FileError&) {
            code = 1;
        } catch (...) {
            // Code 2 is any other exception. It matches neither accepted result, so the calling
            // test fails.
            code = 2;
        }
        // _exit skips the exit handlers and stream flushing inherited from the parent, which would
        // otherwise run a second time in the child.
        _exit(code);
    }
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (clock.elapsed() < limit) {
        // WNOHANG returns at once while the child is running, which lets the loop watch the clock.
        // A child ended by signal 11 gives 139, beyond the codes the child itself uses.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        QThread::usleep(500);
    }
    kill(pid, SIGKILL);
    // The killed child still has to be waited for, or it would stay behind as a zombie process.
    waitpid(pid, &status, 0);
    return -1;
}

// The casts to quint8 stop bytes of 0x80 and above from being sign-extended. The bytes 30 00 give
// 48.
quint16 le16At(const QByteArray& b, int at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }
// Writes the low byte first, the reverse of le16At. Masking lets a value such as 0x10000 - 96 go
// in as A0 FF, which is -96 when read as a signed 16-bit number.
void put16(QByteArray& b, int at, int v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}

// Corrupt and cut copies of a table of several data blocks: each is read
// or refused with a message, never a hang or a crash.
TEST_F(ParadoxTableTest, CorruptOrShortTablesAreRefusedNeverHangOrCrash) {
    using namespace test;
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 1500; ++i) rows.push_back({QString("Cliente %1").arg(i), i, QDate(2004, 1, 1).addDays(i)});
    writeParadoxTable(path("Buena.db"), {alpha("Nombre", 40), longInt("Numero"), date("Alta")}, rows);
    QFile f(path("Buena.db"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    // The intact table must read cleanly first, otherwise a refusal of the damaged copies would
    // prove nothing.
    ASSERT_EQ(readInChild(path("Buena.db"), 60000), 0);
    const int recordSize = le16At(good, 0), headerSize = le16At(good, 2), blockSize = quint8(good[5]) * 1024;
    // 40 bytes of text plus 4 for the number and 4 for the date.
    ASSERT_EQ(recordSize, 48);
    ASSERT_GE(le16At(good, 0x0C), 2) << "the fixture needs several data blocks";
    // Block numbers start at 1, so block 1 begins right after the header.
    const int firstBlock = headerSize + (le16At(good, 0x0E) - 1) * blockSize;

    struct Case {
        QString name;
        QByteArray bytes;
        bool refused = false;  // else read or refused, either
    };
    std::vector<Case> cases;
    // The cuts fall inside the fixed header, one byte short of the whole header, right after it,
    // halfway through the first block and one byte before the end of the file. Each one loses
    // needed bytes, so all must be refused.
    for (int size : {0, 0x20, 0x77, headerSize - 1, headerSize, headerSize + blockSize / 2, int(good.size()) - 1})
        cases.push_back({QString("cortada a %1 bytes").arg(size), good.left(size), true});
    // Every byte of the fixed part of the header, cleared, set and flipped.
    for (int at = 0; at < 0x78; ++at)
        for (int v : {0x00, 0xff, quint8(good[at]) ^ 0x80}) {
            QByteArray b = good;
            b[at] = char(v);
            cases.push_back({QString("cabecera[0x%1] = 0x%2").arg(at, 0, 16).arg(v, 0, 16), b});
        }
    // The first data block's links and size.
    struct Link {
        const char* name;
        int offset, value;
        bool refused;
    } links[] = {
        {"siguiente = él mismo", 0, le16At(good, 0x0E), true},
        {"siguiente = 0xffff", 0, 0xffff, true},
        {"siguiente = 0", 0, 0, true},
        {"anterior = 0xffff", 2, 0xffff, false},
        {"último registro = 0x7fff", 4, 0x7fff, true},
        {"último registro = -96", 4, 0x10000 - 96, true},
        {"último registro = 7", 4, 7, true},
    };
    for (const Link& l : links) {
        QByteArray b = good;
        put16(b, firstBlock + l.offset, l.value);
        cases.push_back({QString("primer bloque: ") + l.name, b, l.refused});
    }

    for (const Case& c : cases) {
        const QString file = path("Rota.db");
        QFile out(file);
        // All cases reuse one file name, so truncation is needed to keep a shorter case from
        // ending in the bytes of a longer one before it.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        const int result = readInChild(file, 20000);
        if (c.refused) {
            EXPECT_EQ(result, 1) << c.name.toStdString();
        } else {
            EXPECT_TRUE(result == 0 || result == 1) << c.name.toStdString() << ": " << result;
        }
    }
}

}  // namespace
