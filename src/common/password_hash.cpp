#include "common/password_hash.h"

#include <sodium.h>

#include <QByteArray>

#include <mutex>
#include <stdexcept>

namespace {

void iniciaSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) throw std::runtime_error("No se puede iniciar libsodium");
    });
}

}  // namespace

QString CalculaHashPassword(const QString& password) {
    if (password.isEmpty()) return {};
    iniciaSodium();
    const QByteArray plain = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), (unsigned long long)plain.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("No hay memoria para calcular la clave");
    return QString::fromLatin1(out);
}

bool CompruebaHashPassword(const QString& stored, const QString& password) {
    if (!EsHashPassword(stored)) return false;
    iniciaSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray plain = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), plain.constData(), (unsigned long long)plain.size()) == 0;
}

bool EsHashPassword(const QString& stored) { return stored.startsWith(QLatin1String("$argon2")); }

bool NecesitaRehash(const QString& stored) {
    if (!EsHashPassword(stored)) return true;
    iniciaSodium();
    const QByteArray hash = stored.toLatin1();
    return crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
}
