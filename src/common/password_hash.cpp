/*
 * Hashes passwords with libsodium, compares typed ones with stored text and writes new ones to the
 * database. The login check reads the stored value, closes its query, compares through
 * ContrasenyaCoincide, on a second thread if the caller has work to do meanwhile, and rewrites a
 * plain or outdated value only after a match. A successful hash comparison leaves a keyed digest
 * in a static, so repeating the same pair skips the slow verification. Hashing, checking a hash
 * and generating a password each begin with iniciaSodium.
 */
#include "common/password_hash.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <sodium.h>

#include <future>

namespace {

// sodium_init gives 0 the first time, 1 when already initialised and -1 on failure, hence the test
// for >= 0. The static is set once, even with concurrent callers, so a failure is remembered and
// later calls throw too.
void iniciaSodium() {
    static const bool listo = sodium_init() >= 0;
    if (!listo) throw PasswordHashError("No se puede iniciar la biblioteca de cifrado de contraseñas");
}

// These costs serve both for hashing and for judging a stored hash outdated, so changing them
// makes existing hashes be rewritten at the next login that allows it.
constexpr auto kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr auto kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

}  // namespace

QString HashContrasenya(const QString& contrasenya) {
    iniciaSodium();
    const QByteArray plano = contrasenya.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // The salt is drawn inside this call and stored in the text with the costs. Hashing one
    // password twice gives different texts, so a check must go through crypto_pwhash_str_verify,
    // not through ==.
    if (crypto_pwhash_str(hash, plano.constData(), quint64(plano.size()), kOps, kMem) != 0)
        throw PasswordHashError("No hay memoria suficiente para cifrar la contraseña");
    return QString::fromLatin1(hash);
}

bool EsHashContrasenya(const QString& almacenada) {
    return almacenada.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)) ||
           almacenada.startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

namespace {

// The last pair found to match, as a keyed digest (the key drawn at random
// per run, the password never kept): start-up checks the same password
// against the same hash twice, and each Argon2id check is made slow on purpose.
QByteArray huella(const QByteArray& hash, const QByteArray& plano) {
    static const QByteArray clave = [] {
        QByteArray k(crypto_generichash_KEYBYTES, '\0');
        randombytes_buf(k.data(), size_t(k.size()));
        return k;
    }();
    crypto_generichash_state st;
    crypto_generichash_init(&st, reinterpret_cast<const unsigned char*>(clave.constData()), size_t(clave.size()),
                            crypto_generichash_BYTES);
    // The length goes in first to fix where the hash ends: without it "ab" + "c" and "a" + "bc"
    // would feed the same bytes and give the same digest.
    const quint64 largo = quint64(hash.size());
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(&largo), sizeof largo);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(hash.constData()), size_t(hash.size()));
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(plano.constData()), size_t(plano.size()));
    QByteArray out(crypto_generichash_BYTES, '\0');
    crypto_generichash_final(&st, reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()));
    return out;
}

QByteArray& ultimaCoincidencia() {
    static QByteArray h;
    return h;
}

}  // namespace

bool ContrasenyaCoincide(const QString& almacenada, const QString& tecleada) {
    if (tecleada.isEmpty() || almacenada.isEmpty()) return false;
    // A plain value must be equal character for character, case included; this path neither needs
    // libsodium nor touches the remembered digest.
    if (!EsHashContrasenya(almacenada)) return almacenada == tecleada;
    iniciaSodium();
    const QByteArray hash = almacenada.toLatin1();
    const QByteArray plano = tecleada.toUtf8();
    const QByteArray h = huella(hash, plano);
    // sodium_memcmp needs two buffers of equal length. The digest is empty until the first match,
    // so that case is ruled out before comparing.
    if (!ultimaCoincidencia().isEmpty() &&
        sodium_memcmp(h.constData(), ultimaCoincidencia().constData(), size_t(h.size())) == 0)
        return true;
    if (crypto_pwhash_str_verify(hash.constData(), plano.constData(), quint64(plano.size())) != 0) return false;
    ultimaCoincidencia() = h;
    return true;
}

QString GeneraContrasenya(int longitud) {
    iniciaSodium();
    // 24 capitals, 25 small letters and 8 digits make 57 symbols. sizeof also counts the closing
    // zero, hence the - 1 below: the index runs evenly from 0 to 56.
    static const char kLetras[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString r;
    for (int i = 0; i < longitud; ++i) r += QChar(kLetras[randombytes_uniform(sizeof kLetras - 1)]);
    return r;
}

bool VerificaContrasenyaUsuario(db::Connection& c, const QString& usuario, const QString& contrasenya, bool rehashea,
                                const std::function<void()>& mientras) {
    const db::Params clave = {{"USUARIO", usuario}};
    db::Query q(c, "SELECT CONTRASENYA FROM USUARIOS WHERE USUARIO = :USUARIO");
    q.setParams(clave);
    q.execute();
    if (!q.next()) return false;
    const QString almacenada = q.value(0).asString();
    q.close();
    bool coincide = false;
    if (mientras) {
        // launch::async forces a separate thread; a deferred call would start only at get(), after
        // `mientras` had ended. The connection stays on the caller's thread.
        std::future<bool> comprobacion =
            std::async(std::launch::async, [&] { return ContrasenyaCoincide(almacenada, contrasenya); });
        try {
            mientras();
        } catch (...) {
            // The worker reads this function's variables by reference, so it must finish before
            // the exception unwinds them. Its own result is dropped.
            comprobacion.wait();
            throw;
        }
        // get() also rethrows what the comparison threw, such as PasswordHashError.
        coincide = comprobacion.get();
    } else {
        coincide = ContrasenyaCoincide(almacenada, contrasenya);
    }
    if (!coincide) return false;
    // The order matters: only text with a hash prefix reaches crypto_pwhash_str_needs_rehash,
    // which gives 0 when the costs match the current ones.
    const bool anticuada = !EsHashContrasenya(almacenada) ||
                           crypto_pwhash_str_needs_rehash(almacenada.toLatin1().constData(), kOps, kMem) != 0;
    if (rehashea && anticuada)
        db::Query::exec(c, "UPDATE USUARIOS SET CONTRASENYA = :CONTRASENYA WHERE USUARIO = :USUARIO",
                        {{"CONTRASENYA", HashContrasenya(contrasenya)}, {"USUARIO", usuario}});
    return true;
}

void CambiaContrasenya(db::Connection& c, const QString& usuario, const QString& nueva) {
    if (nueva.isEmpty()) throw PasswordHashError("La contraseña no puede quedar vacía");
    db::Transaction t(c);
    db::TransactionGuard guarda(t);
    db::Query::exec(c, "EXECUTE PROCEDURE CAMBIA_CONTRASENYA (:USUARIO, :CONTRASENYA)",
                    {{"USUARIO", usuario}, {"CONTRASENYA", HashContrasenya(nueva)}}, &t);
    // Through a server the user's own account takes it too, at the same
    // commit: the start-up attaches with it. The password is a parameter of
    // the block, never in a statement's text.
    if (!c.params().server.isEmpty() && c.params().user.compare(usuario, Qt::CaseInsensitive) == 0) {
        // ALTER USER takes only a literal, so the block builds one and doubles the quotes inside:
        // ab'c becomes 'ab''c'.
        db::Query q(c, t,
                    "EXECUTE BLOCK (CLAVE VARCHAR(64) CHARACTER SET UTF8 = :CLAVE) AS BEGIN "
                    "EXECUTE STATEMENT 'ALTER CURRENT USER SET PASSWORD ''' || REPLACE(CLAVE, '''', '''''') || "
                    "''''; END");
        q.setParamRewriting(true);
        q.setParam("CLAVE", nueva);
        q.execute();
    }
    guarda.commit();
}
