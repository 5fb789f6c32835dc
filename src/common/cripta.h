#pragma once
// The suite's string cipher: Salsa20/20 with a 16-byte key and a random
// 8-byte nonce; the text form is upper-case hexadecimal of the nonce
// followed by the cipher text of the UTF-8 plain text. The four programs
// that share the connection settings file read each other's texts.

#include "platform/base/error.h"

#include <QByteArray>
#include <QString>

class CriptaError : public base::Error {
public:
    using base::Error::Error;
};

// Enciphers (encripta true) or deciphers a text under the key of the
// settings (ClaveCripta). Deciphering reads hexadecimal digits of either
// case and skips any other character; a text too short for the nonce, an
// odd number of digits or a result that is not UTF-8 raise CriptaError.
QString Cripta(const QString& texto, bool encripta);
QString Cripta(const QString& texto, bool encripta, const QByteArray& clave);

// The Salsa20 key stream XORed over `data` (block counter from 0).
QByteArray Salsa20(const QByteArray& clave, const QByteArray& nonce, const QByteArray& data);
