/*
 * Checks a stream cipher and the hex text form built on it, first against published vectors, then
 * through round trips, malformed input and the settings that supply the key. The text form is 16
 * hex digits of nonce followed by two digits for each UTF-8 byte of the message. Running the
 * cipher over zero bytes gives the bare key stream, which the tests use to build cipher texts with
 * a known answer. The last test and the functions it calls share one settings file, so each change
 * has to be saved before the next read.
 */
#include "common/cripta.h"
#include "common/program_files.h"
#include "common/suite_settings.h"
#include "platform/files/ini_file.h"
#include "common/support/settings_env.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// eSTREAM verified test vectors of Salsa20/20 with 128-bit keys.
TEST(Salsa20, PublishedVectors) {
    struct Case {
        const char* key;
        int offset;
        const char* stream;
    } cases[] = {
        {"80000000000000000000000000000000", 0,
         "4DFA5E481DA23EA09A31022050859936DA52FCEE218005164F267CB65F5CFD7F"
         "2B4F97E0FF16924A52DF269515110A07F9E460BC65EF95DA58F740B7D1DBB0AA"},
        {"80000000000000000000000000000000", 192,
         "DA9C1581F429E0A00F7D67E23B730676783B262E8EB43A25F55FB90B3E753AEF"
         "8C6713EC66C51881111593CCB3E8CB8F8DE124080501EEEB389C4BCB6977CF95"},
        {"80000000000000000000000000000000", 448,
         "B375703739DACED4DD4059FD71C3C47FC2F9939670FAD4A46066ADCC6A564578"
         "3308B90FFB72BE04A6B147CBE38CC0C3B9267C296A92A7C69873F9F263BE9703"},
        {"00000000000000000000000000000000", 0, "6513ADAECFEB124C1CBE6BDAEF690B4FFB00B0FCACE33CE806792BB414801998"},
    };
    for (const Case& c : cases) {
        // Zero XOR key stream is the key stream itself. 512 bytes are just enough for the furthest
        // slice, 448 + 64.
        QByteArray stream = Salsa20(hex(c.key), QByteArray(8, '\0'), QByteArray(512, '\0'));
        QByteArray expected = hex(c.stream);
        // Only as many bytes as the vector holds are compared: 64 for the first three cases, 32
        // for the last.
        EXPECT_EQ(stream.mid(c.offset, expected.size()).toHex().toUpper(), expected.toHex().toUpper())
            << c.key << " @" << c.offset;
    }
}

TEST(Cripta, TextFormIsNonceThenCipherText) {
    // Known key stream: key 80 00.., nonce 0; "plumtrove" XOR its first bytes.
    QByteArray key = hex("80000000000000000000000000000000");
    QByteArray stream = Salsa20(key, QByteArray(8, '\0'), QByteArray(9, '\0'));
    QByteArray plain = "plumtrove";
    QByteArray cipher(9, '\0');
    for (int i = 0; i < 9; ++i) cipher[i] = char(plain[i] ^ stream[i]);
    // The nonce is eight zero bytes, the same one given to Salsa20 above; another value here would
    // call for another key stream.
    QString upper = "0000000000000000" + QString::fromLatin1(cipher.toHex().toUpper());
    EXPECT_EQ(Cripta(upper, false, key), "plumtrove");
    // Lower case and separators read alike.
    QString spaced = upper.toLower();
    // Position 16 is the border between nonce and cipher text, so the separator falls where a
    // reader might split the text.
    spaced.insert(16, " - ");
    EXPECT_EQ(Cripta(spaced, false, key), "plumtrove");
}

TEST(Cripta, RoundTrips) {
    QByteArray key = "Wq7v!Tr2pX4@nB8s";
    struct Case {
        QString plain;
        // 16 digits of nonce plus two per UTF-8 byte: "plumtrove" has 9 bytes, so 16 + 18 = 34.
        int digits;
    } cases[] = {
        {"", 16},
        {"plumtrove", 34},
        {QStringLiteral("contraseña"), 16 + 2 * 11},  // ñ takes two bytes
        {QString(150, 'x'), 16 + 300},                // past the first block
    };
    QRegularExpression upperHex("^[0-9A-F]*$");
    for (const Case& c : cases) {
        QString a = Cripta(c.plain, true, key), b = Cripta(c.plain, true, key);
        EXPECT_EQ(a.size(), c.digits) << c.plain.toStdString();
        EXPECT_TRUE(upperHex.match(a).hasMatch()) << a.toStdString();
        EXPECT_NE(a, b) << "the nonce must change";
        EXPECT_EQ(Cripta(a, false, key), c.plain);
        EXPECT_EQ(Cripta(b, false, key), c.plain);
    }
}

TEST(Cripta, BadTextsRaiseClearErrors) {
    QByteArray key = "Wq7v!Tr2pX4@nB8s";
    QString good = Cripta(QStringLiteral("ñandú"), true, key);
    // A cipher byte that deciphers to 0xFF, never valid UTF-8.
    char k0 = Salsa20(key, QByteArray(8, '\0'), QByteArray(1, '\0'))[0];
    // Deciphering XORs with k0 again, and 0xFF ^ k0 ^ k0 gives 0xFF.
    QString notUtf8 = "0000000000000000" + QString::fromLatin1(QByteArray(1, char(0xFF ^ k0)).toHex());
    struct Case {
        QString text;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"0123456789ABCDE", "15 digits: no room for the nonce"},
        {"ZZZZ-no hex--", "no digits at all"},
        {good.left(good.size() - 1), "odd number of digits"},
        {notUtf8, "not UTF-8 after deciphering"},
    };
    for (const Case& c : cases) {
        // Caught by hand instead of with EXPECT_THROW because the message has to be looked at too.
        try {
            Cripta(c.text, false, key);
            ADD_FAILURE() << c.why;
        } catch (const CriptaError& e) {
            EXPECT_FALSE(e.message().isEmpty()) << c.why;
        }
    }
    // The key length is checked when enciphering as well: five bytes are refused.
    EXPECT_THROW(Cripta("x", true, "corta"), CriptaError);
}

TEST(Cripta, KeyAndFallbackPasswordAreSettings) {
    test::SettingsEnv env;
    // Nothing is saved in the fresh folder yet, so both values are the built-in ones.
    EXPECT_EQ(ClaveCripta(), QByteArray("Wq7v!Tr2pX4@nB8s"));
    EXPECT_EQ(PasswordAdminReserva(), "plumtrove");

    files::IniFile ini(FicheroConexion());
    ini.setValue("SEGURIDAD", "CLAVE", "0123456789abcdef");
    ini.save();
    EXPECT_EQ(ClaveCripta(), QByteArray("0123456789abcdef"));
    // Without a key argument Cripta takes the one in the settings, as the next line shows by
    // passing it explicitly.
    QString sealed = Cripta("otra-reserva", true);
    EXPECT_EQ(Cripta(sealed, false, "0123456789abcdef"), "otra-reserva");
    EXPECT_THROW(Cripta(sealed, false, "Wq7v!Tr2pX4@nB8s"), CriptaError);

    ini.setValue("SEGURIDAD", "ADMINRESERVA", sealed);
    ini.save();
    EXPECT_EQ(PasswordAdminReserva(), "otra-reserva");
    ini.setValue("SEGURIDAD", "ADMINRESERVA", "no es un cifrado");
    ini.save();
    // A reserve password that cannot be deciphered reads as empty and raises nothing, unlike a bad
    // key below.
    EXPECT_EQ(PasswordAdminReserva(), "");

    // 15 bytes, one short of the 16 that the accepted keys have.
    ini.setValue("SEGURIDAD", "CLAVE", "demasiado corta");
    ini.save();
    EXPECT_THROW(ClaveCripta(), CriptaError);
}

}  // namespace
