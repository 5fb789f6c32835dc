#pragma once
// Which columns of a table a piece of PSQL (a trigger's or a procedure's
// source) can write: what a dataset reads back after its posts, so that
// it shows what the engine's rules put in the row.

#include <QSet>
#include <QString>

namespace db {

struct PsqlWrites {
    bool all = false;  // cannot be told: any column
    QSet<QString> columns;

    void add(const PsqlWrites& other) {
        all = all || other.all;
        columns.unite(other.columns);
    }
};

// The columns of `table` that `source` writes: those of its UPDATE
// statements of the table and, when it is a BEFORE trigger of the table
// (`beforeTrigger`), the NEW columns it assigns or reads into. Every
// column when it builds statements as text (EXECUTE STATEMENT), merges
// into or upserts the table, or holds an UPDATE of the table it cannot
// follow. Table and column names compare as the engine stores them:
// unquoted names in capitals.
PsqlWrites psqlWrites(const QString& source, const QString& table, bool beforeTrigger);

}  // namespace db
