#pragma once
// Text operations on the SQL of listings and report queries, written one
// clause start per line: FROM with the main table on the next line, JOIN
// lines, a WHERE line, and a GROUP/HAVING/ORDER tail.

#include <QString>
#include <QStringList>

namespace db {
class Connection;
struct Column;
}  // namespace db

namespace utils {

// 0 integer, 1 decimal, 2 text, 3 date or time, 5 anything else.
int GetCategoriaCampo(const db::Column& columna);

// "TABLE=ALIAS." (or "TABLE." without alias), upper-cased, for the table
// after each FROM line and each JOIN line.
QStringList GetAliasTablas(const QStringList& sql);
// "ALIAS." of the main table ("TABLE." without alias); empty when FROM is
// missing or on the last line.
QString GetAliasPrincipal(const QStringList& sql);

// Cuts the WHERE part (from the first line after the first one that starts
// with "WHERE") off `sql`; returns its conditions, the text after the
// keyword on its own line included.
QStringList SeparaWhere(QStringList& sql);
// Cuts the GROUP/HAVING/ORDER tail into `cola`, then the WHERE part, which
// it returns.
QStringList SeparaClausulas(QStringList& sql, QStringList& cola);

// The SQL console's text: line breaks become blanks, "^" ends a statement;
// one trimmed statement per line, empty ones left out.
QStringList NormalizaSQL(const QStringList& lineas);

// The real columns of a table (upper-case names, in their order).
QStringList ColumnasTabla(db::Connection& conn, const QString& tabla);
// The column name as the table has it; utils::Error when it has no such column.
QString CompruebaColumna(db::Connection& conn, const QString& tabla, const QString& columna);

}  // namespace utils
