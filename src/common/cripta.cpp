/*
 * Converts text to and from enciphered hexadecimal. Enciphering draws a fresh nonce, runs the
 * UTF-8 bytes through Salsa20 and writes nonce and result together; deciphering splits them again
 * and repeats the same XOR, which undoes itself. Failures surface as CriptaError.
 */
#include "common/cripta.h"

#include "common/suite_settings.h"

#include <nettle/salsa20.h>

#include <sys/random.h>

#include <QStringDecoder>

namespace {

constexpr int kNonce = SALSA20_NONCE_SIZE;

QByteArray randomNonce() {
    QByteArray nonce(kNonce, '\0');
    auto* p = reinterpret_cast<unsigned char*>(nonce.data());
    ssize_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what it already has.
    while (got < kNonce) {
        ssize_t n = getrandom(p + got, size_t(kNonce - got), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw CriptaError("No se pudo obtener un número aleatorio para el cifrado");
        }
        got += n;
    }
    return nonce;
}

int hexDigit(QChar c) {
    if (c >= '0' && c <= '9') return c.unicode() - '0';
    if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c.unicode() - 'a' + 10;
    return -1;
}

QByteArray fromHex(const QString& text) {
    QByteArray digits;
    for (QChar c : text)
        if (int d = hexDigit(c); d >= 0) digits.append(char(d));
    if (digits.size() % 2 != 0) throw CriptaError("El texto cifrado está incompleto");
    QByteArray out(digits.size() / 2, '\0');
    // The first digit of each pair is the high half: '4' and 'B' give 4 << 4 | 11 = 0x4B.
    for (int i = 0; i < out.size(); ++i) out[i] = char(digits[2 * i] << 4 | digits[2 * i + 1]);
    return out;
}

}  // namespace

QByteArray Salsa20(const QByteArray& clave, const QByteArray& nonce, const QByteArray& data) {
    // The nettle calls take bare pointers and read a fixed number of bytes, so both lengths must
    // be checked first.
    if (clave.size() != SALSA20_128_KEY_SIZE) throw CriptaError("La clave de cifrado debe tener 16 caracteres");
    if (nonce.size() != kNonce) throw CriptaError("El nonce del cifrado debe tener 8 bytes");
    salsa20_ctx ctx;
    salsa20_128_set_key(&ctx, reinterpret_cast<const uint8_t*>(clave.constData()));
    salsa20_set_nonce(&ctx, reinterpret_cast<const uint8_t*>(nonce.constData()));
    QByteArray out(data.size(), '\0');
    salsa20_crypt(&ctx, size_t(data.size()), reinterpret_cast<uint8_t*>(out.data()),
                  reinterpret_cast<const uint8_t*>(data.constData()));
    return out;
}

QString Cripta(const QString& texto, bool encripta, const QByteArray& clave) {
    if (encripta) {
        QByteArray nonce = randomNonce();
        // "ab" becomes 8 + 2 bytes, hence 20 digits; the same text gives different digits each
        // time because the nonce changes.
        return QString::fromLatin1((nonce + Salsa20(clave, nonce, texto.toUtf8())).toHex().toUpper());
    }
    QByteArray bytes = fromHex(texto);
    // Exactly 8 bytes is valid and deciphers to an empty text.
    if (bytes.size() < kNonce) throw CriptaError("El texto cifrado es demasiado corto");
    QByteArray plain = Salsa20(clave, bytes.left(kNonce), bytes.mid(kNonce));
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // input.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = dec.decode(plain);
    if (dec.hasError()) throw CriptaError("El texto cifrado no corresponde a la clave");
    return out;
}

QString Cripta(const QString& texto, bool encripta) { return Cripta(texto, encripta, ClaveCripta()); }
