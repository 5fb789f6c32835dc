#pragma once
// The one kit for conditions that come from outside the code: a condition a
// user typed (a list's filter, a lookup's filter, a listing's selection) is
// parsed into parameterized SQL over the real columns of one table, or
// refused with the reason in Spanish; keyed paging conditions for windows
// that read a large table a page at a time. Names enter SQL only through
// quoteIdentifier, values only as parameters.
//
//   condition  := [WHERE] expression [ORDER BY ...]   (the ORDER BY part is dropped)
//   expression := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | "(" expression ")" | predicate
//   predicate  := operand op operand
//               | operand IS [NOT] NULL
//               | operand [NOT] IN "(" operand { "," operand } ")"
//               | operand [NOT] LIKE operand | operand [NOT] CONTAINING operand
//               | operand [NOT] STARTING [WITH] operand
//               | operand [NOT] BETWEEN operand AND operand
//                 (each predicate names at least one column)
//   operand    := UPPER|LOWER|TRIM "(" operand ")" | CURRENT_DATE | CURRENT_TIMESTAMP
//               | TRUE | FALSE | column | constant
//   op         := = | <> | != | ^= | < | <= | > | >=
//   column     := NAME | "NAME" | [NAME]
//   constant   := 'text' (quotes doubled inside) | number | -number

#include "platform/base/error.h"
#include "platform/db/value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace db {

struct TableInfo;

// A condition ready to be joined into a statement.
struct Condition {
    QString sql;  // empty: no condition
    Params params;
    bool empty() const { return sql.isEmpty(); }
};

// Both conditions at once, "(a) AND (b)"; an empty one is left out.
Condition both(const Condition& a, const Condition& b);

// A condition refused; message() is for the user. The parser gives the bare
// reason ("falta cerrar una comilla"); each caller frames it in its own words.
class ConditionError : public base::Error {
public:
    using base::Error::Error;
};

// The columns a condition may name. A name matches without regard to case
// and enters the SQL as the table has it.
class ConditionColumns {
public:
    // `unknown`: the reason for a name that is no column, %1 the name.
    explicit ConditionColumns(QStringList columns, QString unknown = QStringLiteral("la columna «%1» no existe"));
    explicit ConditionColumns(const TableInfo& table);

    QString find(const QString& name) const;  // empty when absent
    QString unknown(const QString& name) const { return unknown_.arg(name); }

private:
    QStringList columns_;
    QString unknown_ = QStringLiteral("la columna «%1» no existe");
};

// Parses `text` (see the grammar above). Constants become parameters named
// `prefix` + 1, 2, ... Throws ConditionError. A blank text gives an empty
// condition.
Condition parseCondition(const QString& text, const ConditionColumns& columns, const QString& prefix);

// The longest text a parameter carries as such (Firebird's VARCHAR limit in UTF8).
inline constexpr qsizetype kMaxTextParameter = 8191;

// The SQL of a parameter for `value`: ":NAME", or a text cast to its own
// length (at most kMaxTextParameter), so that a text longer than the column
// it meets is no error but no match.
QString parameterSql(const QString& name, const Value& value);

// One column of a keyed order.
struct KeyColumn {
    QString sql;  // the column as it stands in SQL (quoted, maybe qualified)
    bool descending = false;
    bool nullable = true;
};

// The rows beyond `key` (its first columns' values) in the order of
// `columns`: after it (`after`) or before it, and the rows equal to it too
// when `inclusive`. Nulls come first going up and last going down, as
// Firebird sorts them. A plain bound on the first column lets the index
// start at the key. `param(i, value)` gives the SQL of a parameter for
// key[i] (and binds it); it is asked once per column. Empty when the key is.
QString keysetCondition(const std::vector<KeyColumn>& columns, const std::vector<Value>& key, bool after,
                        bool inclusive, const std::function<QString(size_t, const Value&)>& param);

}  // namespace db
