#pragma once
// Settings records that mirror one row of a table: one table of column
// descriptors drives loading, saving and the tests, so they cannot drift
// apart. Values travel only as statement parameters.

#include "platform/db/query.h"
#include "platform/db/value.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

template <class R>
struct ColumnaParametro {
    using Miembro = std::variant<QString R::*, int R::*, bool R::*, double R::*, QDate R::*>;

    const char* campo;    // the record's field
    const char* columna;  // the column Guarda writes it to
    Miembro miembro;
    const char* defecto = nullptr;       // what a freshly inserted row loads, as text (null: empty)
    const char* columnaCarga = nullptr;  // the column Carga reads, when another one
    bool negadaAlCargar = false;         // Carga takes the negation of that column
    bool secreta = false;                // stored enciphered (see OcultaSecreto)

    QString columnaLeida() const { return QString::fromLatin1(columnaCarga ? columnaCarga : columna); }
};

// Secrets kept in the shared database, enciphered with the database's key
// (the CLAVE every workstation of that database carries): "{CRIPTA2}" +
// the Cripta text + 16 hexadecimal digits of a digest keyed with the same
// key, so a workstation with another key knows it cannot read them rather
// than reading wrong text. "{CRIPTA}" + the Cripta text (earlier versions,
// no check) is read when it deciphers to UTF-8; a value without a mark is
// a plain text and is read as it stands.
QString OcultaSecreto(const QString& texto);
// The plain text, or nothing when this workstation's key cannot open it.
std::optional<QString> LeeSecreto(const QString& guardado);
// The same, empty when it cannot be read.
QString DesvelaSecreto(const QString& guardado);
// What a workstation says of a secret it cannot read ("la contraseña SMTP").
QString TextoSecretoIlegible(const QString& que);

namespace parametros_detalle {

[[noreturn]] void faltaColumna(const QString& tabla, const QString& columna);

// Reads the current row of `q` into `r`.
template <class R>
void cargaFila(R& r, db::Query& q, const QString& tabla, const std::vector<ColumnaParametro<R>>& cols) {
    for (const auto& c : cols) {
        int i = q.columnIndex(c.columnaLeida());
        if (i < 0) faltaColumna(tabla, c.columnaLeida());
        const db::Value& v = q.value(i);
        std::visit(
            [&](auto m) {
                using T = std::remove_reference_t<decltype(r.*m)>;
                if constexpr (std::is_same_v<T, QString>) {
                    if (!c.secreta) {
                        r.*m = v.asString();
                    } else {
                        const std::optional<QString> s = LeeSecreto(v.asString());
                        r.*m = s.value_or(QString());
                        if constexpr (requires { r.SecretosIlegibles; }) {
                            r.SecretosIlegibles.removeAll(c.columnaLeida());
                            if (!s) r.SecretosIlegibles << c.columnaLeida();
                        }
                    }
                } else if constexpr (std::is_same_v<T, bool>) r.*m = c.negadaAlCargar ? !v.asBool() : v.asBool();
                else if constexpr (std::is_same_v<T, int>) r.*m = int(v.asInt());
                else if constexpr (std::is_same_v<T, double>) r.*m = v.asDouble();
                else r.*m = v.asDate();
            },
            c.miembro);
    }
}

template <class R>
db::Value valorGuardado(const R& r, const ColumnaParametro<R>& c) {
    return std::visit(
        [&](auto m) -> db::Value {
            const auto& x = r.*m;
            using T = std::remove_cvref_t<decltype(x)>;
            if constexpr (std::is_same_v<T, QString>) return c.secreta ? db::Value(OcultaSecreto(x)) : db::Value(x);
            else return db::Value(x);
        },
        c.miembro);
}

// "UPDATE tabla SET C1 = :C1, ... WHERE condicion" over the descriptors
// whose column is in `solo` (all when empty), with their parameters.
template <class R>
std::pair<QString, db::Params> update(const R& r, const QString& tabla, const std::vector<ColumnaParametro<R>>& cols,
                                      const QString& condicion, const QStringList& solo) {
    QStringList sets;
    db::Params params;
    for (const auto& c : cols) {
        QString col = QString::fromLatin1(c.columna);
        if (!solo.isEmpty() && !solo.contains(col, Qt::CaseInsensitive)) continue;
        // A secret this workstation could not read stays as stored until a new one is typed.
        if constexpr (requires { r.SecretosIlegibles; }) {
            const auto* m = std::get_if<QString R::*>(&c.miembro);
            if (c.secreta && m && r.SecretosIlegibles.contains(col) && (r.**m).isEmpty()) continue;
        }
        sets << col + " = :" + col;
        params.emplace_back(col, valorGuardado(r, c));
    }
    return {"UPDATE " + tabla + " SET " + sets.join(", ") + " WHERE " + condicion, params};
}

// Whether `p` attaches as the database administrator (SYSDBA, or a user
// with role RDB$ADMIN): the working roles only read the settings tables.
bool AdjuntaComoAdministrador(const db::ConnectionParams& p);

// A working role's save: each column through GUARDA_PARAMETRO, which checks
// the user's right and holds the privilege, all in one transaction (`t`
// when given).
void guardaPorProcedimiento(db::Connection& c, const QString& tabla, const QString& usuario, const db::Params& columnas,
                            db::Transaction* t);

// Saves the descriptors' columns in `solo` (all when empty) of the row
// `condicion` picks (its parameters in `clave`; `usuario` names the row of
// a per-user table).
template <class R>
void guardaFila(db::Connection& c, const R& r, const QString& tabla, const std::vector<ColumnaParametro<R>>& cols,
                const QString& condicion, const db::Params& clave, const QString& usuario, const QStringList& solo,
                db::Transaction* t) {
    auto [sql, params] = update(r, tabla, cols, condicion, solo);
    if (AdjuntaComoAdministrador(c.params())) {
        for (const auto& p : clave) params.push_back(p);
        db::Query::exec(c, sql, params, t);
        return;
    }
    guardaPorProcedimiento(c, tabla, usuario, params, t);
}

}  // namespace parametros_detalle
