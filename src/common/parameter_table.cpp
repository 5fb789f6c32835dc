/*
 * Protects secret settings and chooses how a save reaches the database. A secret is stored as a
 * mark, the cipher text and a keyed digest; reading picks its route by the mark and gives nothing,
 * rather than wrong characters, when the digest does not match. The header's cargaFila and
 * valorGuardado use this pair for secret columns, and guardaFila asks here whether to run its own
 * UPDATE or hand its values to the procedure.
 */
#include "common/parameter_table.h"

#include "common/cripta.h"
#include "common/program_files.h"
#include "common/suite_settings.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"

#include <QFileInfo>

#include <sodium.h>

#include <optional>

namespace {

const QString kMarca = QStringLiteral("{CRIPTA2}");
const QString kMarcaAntigua = QStringLiteral("{CRIPTA}");
constexpr int kDigitosCheck = 16;

// A digest of the cipher text keyed with the cipher's key.
QString check(const QString& cifrado, const QByteArray& clave) {
    // Runs once, at the first call, and keeps its result: sodium_init gives 0 or 1 when the
    // library is usable and -1 when not, so after a failure later calls throw too.
    static const bool listo = sodium_init() >= 0;
    if (!listo) throw CriptaError("No se puede iniciar la biblioteca de cifrado");
    // Upper case first, so the digest does not depend on the case of the cipher text.
    const QByteArray texto = cifrado.toUpper().toLatin1();
    unsigned char out[kDigitosCheck / 2];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(texto.constData()), size_t(texto.size()),
                       reinterpret_cast<const unsigned char*>(clave.constData()), size_t(clave.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex().toUpper());
}

}  // namespace

QString OcultaSecreto(const QString& texto) {
    if (texto.isEmpty()) return {};
    const QByteArray clave = ClaveCripta();
    const QString cifrado = Cripta(texto, true, clave);
    return kMarca + cifrado + check(cifrado, clave);
}

std::optional<QString> LeeSecreto(const QString& guardado) {
    try {
        if (guardado.startsWith(kMarca)) {
            const QString resto = guardado.mid(kMarca.size());
            if (resto.size() < kDigitosCheck) return std::nullopt;
            // With 32 characters of cipher text the stored value has 9 + 32 + 16 = 57; `resto` has
            // 48, and its first 32 are the cipher text.
            const QString cifrado = resto.left(resto.size() - kDigitosCheck);
            const QByteArray clave = ClaveCripta();
            if (check(cifrado, clave).compare(resto.right(kDigitosCheck), Qt::CaseInsensitive) != 0)
                return std::nullopt;
            return Cripta(cifrado, false, clave);
        }
        if (guardado.startsWith(kMarcaAntigua)) return Cripta(guardado.mid(kMarcaAntigua.size()), false);
    } catch (const CriptaError&) {
        return std::nullopt;
    }
    return guardado;
}

QString DesvelaSecreto(const QString& guardado) { return LeeSecreto(guardado).value_or(QString()); }

QString TextoSecretoIlegible(const QString& que) {
    return QString(
               "%1 guardada en la base de datos se cifró con otra clave y este puesto no puede leerla: no se "
               "cambiará mientras no escriba otra. Para leerla, configure este puesto con la clave de la base "
               "de datos (CLAVE de la sección SEGURIDAD de %2).")
        .arg(que, QFileInfo(FicheroConexion()).fileName());
}

namespace parametros_detalle {

void faltaColumna(const QString& tabla, const QString& columna) {
    throw db::Error(QString("La tabla %1 no tiene la columna %2; la base de datos no está al día").arg(tabla, columna));
}

// An empty user name counts as the administrator; spaces around the names and their case do not
// matter.
bool AdjuntaComoAdministrador(const db::ConnectionParams& p) {
    const QString usuario = p.user.trimmed().toUpper();
    return usuario.isEmpty() || usuario == "SYSDBA" || p.role.trimmed().toUpper() == "RDB$ADMIN";
}

void guardaPorProcedimiento(db::Connection& c, const QString& tabla, const QString& usuario, const db::Params& columnas,
                            db::Transaction* t) {
    // Both stay empty when the caller gives `t`, and the commit is then the caller's. The guard is
    // declared second so that it is destroyed before its transaction.
    std::optional<db::Transaction> propia;
    std::optional<db::TransactionGuard> guarda;
    if (!t) {
        propia.emplace(c);
        guarda.emplace(*propia);
        t = &*propia;
    }
    for (const auto& [columna, valor] : columnas)
        db::Query::exec(c, "EXECUTE PROCEDURE GUARDA_PARAMETRO (:TABLA, :USUARIO, :COLUMNA, :VALOR)",
                        {{"TABLA", tabla},
                         {"USUARIO", usuario.isEmpty() ? db::Value() : db::Value(usuario)},
                         {"COLUMNA", columna},
                         {"VALOR", valor.isNull() ? db::Value() : db::Value(valor.asString())}},
                        t);
    if (guarda) guarda->commit();
}

}  // namespace parametros_detalle
