#pragma once
// Filter expressions of the lookup window ("OBJETO = 'TV' AND NOT BAJA = 1")
// turned into a parameterized condition: the column names are checked
// against the table, the constants become parameters. Anything else is
// refused with a message.
//
//   expression := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | "(" expression ")" | comparison
//   comparison := column op constant | constant op column
//               | column IS [NOT] NULL | column [NOT] LIKE 'text'
//   op         := = | <> | != | < | <= | > | >=
//   column     := NAME | "NAME" | [NAME]
//   constant   := 'text' (quotes doubled inside) | number | NULL

#include "core/windows/lookup_table.h"
#include "platform/db/value.h"

#include <QString>

namespace ventanas {

struct Condicion {
    QString sql;        // empty: no condition
    db::Params params;  // named with `prefijo` and a number
    bool vacia() const { return sql.isEmpty(); }
};

// utils::Error "El filtro «...» no es válido: ..." when the text does not
// follow the grammar or names a column the table does not have.
Condicion TraduceFiltro(const InfoTabla& tabla, const QString& filtro, const QString& prefijo = "F");

// The condition of the lookup's searches on one column, the typed text as
// the parameter :V. Exact: the column equals the text (read as a date for
// date and time columns, as a number for numbers). Approximate: dates as
// exact; plain one-byte strings equal in any letter case; everything else
// contains the text in any letter case. utils::Error when the text does not
// read as the column's type or the column cannot be searched.
Condicion CondicionBusqueda(const db::Column& columna, const QString& texto, bool exacta);

// The longest text parameter: a VARCHAR of UTF-8 characters.
constexpr qsizetype kTextoMaximo = 8191;

// ":NAME" for a value, as a text of its own length when it is text, so
// that a text longer than the column it meets is no error but no match.
QString Parametro(const QString& nombre, const db::Value& valor);

// Both conditions at once.
Condicion Y(const Condicion& a, const Condicion& b);

}  // namespace ventanas
