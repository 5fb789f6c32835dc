#pragma once
// ":NAME" parameters rewritten to the positional "?" that Firebird takes.

#include <QString>
#include <QStringList>

#include <string>

namespace db {

struct ParsedSql {
    std::string sql;    // UTF-8, with "?" in place of each parameter
    QStringList names;  // one per "?", upper case, in order (a name can repeat)
};

// Skips string literals ('it''s'), quoted identifiers ("A:B"), comments
// (-- and /* */). With rewrite false the text is kept as it is (PSQL bodies,
// where ":VAR" names a local variable).
ParsedSql parseSql(const QString& sql, bool rewrite = true);

// Whether a statement is a PSQL definition whose body must not be rewritten
// (CREATE/ALTER/RECREATE of procedures, triggers, functions, packages;
// EXECUTE BLOCK).
bool hasPsqlBody(const QString& sql);

}  // namespace db
