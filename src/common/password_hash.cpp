#include "common/password_hash.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <sodium.h>

namespace {

void iniciaSodium() {
    static const bool listo = sodium_init() >= 0;
    if (!listo) throw PasswordHashError("No se puede iniciar la biblioteca de cifrado de contraseñas");
}

constexpr auto kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr auto kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

}  // namespace

QString HashContrasenya(const QString& contrasenya) {
    iniciaSodium();
    const QByteArray plano = contrasenya.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, plano.constData(), quint64(plano.size()), kOps, kMem) != 0)
        throw PasswordHashError("No hay memoria suficiente para cifrar la contraseña");
    return QString::fromLatin1(hash);
}

bool EsHashContrasenya(const QString& almacenada) {
    return almacenada.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)) ||
           almacenada.startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

bool ContrasenyaCoincide(const QString& almacenada, const QString& tecleada) {
    if (tecleada.isEmpty() || almacenada.isEmpty()) return false;
    if (!EsHashContrasenya(almacenada)) return almacenada == tecleada;
    iniciaSodium();
    const QByteArray hash = almacenada.toLatin1();
    const QByteArray plano = tecleada.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), plano.constData(), quint64(plano.size())) == 0;
}

QString GeneraContrasenya(int longitud) {
    iniciaSodium();
    static const char kLetras[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString r;
    for (int i = 0; i < longitud; ++i) r += QChar(kLetras[randombytes_uniform(sizeof kLetras - 1)]);
    return r;
}

bool VerificaContrasenyaUsuario(db::Connection& c, const QString& usuario, const QString& contrasenya,
                                bool rehashea) {
    const db::Params clave = {{"USUARIO", usuario}};
    db::Query q(c, "SELECT CONTRASENYA FROM USUARIOS WHERE USUARIO = :USUARIO");
    q.setParams(clave);
    q.execute();
    if (!q.next()) return false;
    const QString almacenada = q.value(0).asString();
    q.close();
    if (!ContrasenyaCoincide(almacenada, contrasenya)) return false;
    const bool anticuada = !EsHashContrasenya(almacenada) ||
                           crypto_pwhash_str_needs_rehash(almacenada.toLatin1().constData(), kOps, kMem) != 0;
    if (rehashea && anticuada)
        db::Query::exec(c, "UPDATE USUARIOS SET CONTRASENYA = :CONTRASENYA WHERE USUARIO = :USUARIO",
                        {{"CONTRASENYA", HashContrasenya(contrasenya)}, {"USUARIO", usuario}});
    return true;
}
