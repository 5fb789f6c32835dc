#include "common/parameter_table.h"

#include <optional>

#include "common/cripta.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"

namespace {
const QString kMarca = QStringLiteral("{CRIPTA}");
}

QString OcultaSecreto(const QString& texto) { return texto.isEmpty() ? QString() : kMarca + Cripta(texto, true); }

QString DesvelaSecreto(const QString& guardado) {
    if (!guardado.startsWith(kMarca)) return guardado;
    try {
        return Cripta(guardado.mid(kMarca.size()), false);
    } catch (const CriptaError&) {
        return {};
    }
}

namespace parametros_detalle {

void faltaColumna(const QString& tabla, const QString& columna) {
    throw db::Error(QString("La tabla %1 no tiene la columna %2; la base de datos no está al día").arg(tabla, columna));
}

bool AdjuntaComoAdministrador(const db::ConnectionParams& p) {
    const QString usuario = p.user.trimmed().toUpper();
    return usuario.isEmpty() || usuario == "SYSDBA" || p.role.trimmed().toUpper() == "RDB$ADMIN";
}

void guardaPorProcedimiento(db::Connection& c, const QString& tabla, const QString& usuario, const db::Params& columnas,
                            db::Transaction* t) {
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
