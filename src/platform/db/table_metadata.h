#pragma once
// What the datasets need to know of a table, read from the system tables
// once per connection: columns with their nullability, defaults, identity
// and computed flags, the primary key and the indexes.

#include "platform/db/connection.h"
#include "platform/db/field.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace db {

struct ColumnInfo {
    QString name;
    int fieldType = 0;  // RDB$FIELD_TYPE
    int subType = 0;
    int scale = 0;  // digits after the point
    int precision = 0;
    int charLength = 0;
    bool notNull = false;
    bool hasDefault = false;
    bool computed = false;
    bool identity = false;

    FieldType type() const;
};

struct IndexInfo {
    QString name;
    QStringList fields;
    bool unique = false;
    bool descending = false;
    bool primary = false;
    bool expression = false;
};

struct TableInfo {
    QString name;  // as stored (usually upper case)
    std::vector<ColumnInfo> columns;
    std::vector<IndexInfo> indexes;
    QStringList primaryKey;

    const ColumnInfo* column(const QString& name) const;  // without regard to case
    const IndexInfo* index(const QString& name) const;
    bool isView = false;
};

// The one reader of the catalogue: what every dataset, lookup and user
// condition knows of a table. Cached per connection; a missing table is an
// Error, or null from findTableInfo.
std::shared_ptr<const TableInfo> tableInfo(Connection& c, const QString& table);
std::shared_ptr<const TableInfo> findTableInfo(Connection& c, const QString& table);
// The catalogue of several tables read at once, three statements for all of
// them: a window that opens many tables asks for them first. Tables that do
// not exist are left out.
void readTableInfo(Connection& c, const QStringList& tables);
// After the schema changed (the upgrade), read again on next use.
void forgetMetadata(Connection& c);
// Runs `reattach` (a reopen of `c`) keeping what was read of the catalogue
// when the connection is on the same database after it: the catalogue is
// the database's, alike for every user. A plain close still forgets it.
void keepMetadataAcross(Connection& c, const std::function<void()>& reattach);

// "NAME" with embedded quotes doubled: the one way a name enters SQL.
QString quoteIdentifier(const QString& name);
// An identifier as written by code: plain names are folded to upper case
// as Firebird does, anything else is kept as it is.
QString databaseName(const QString& name);

}  // namespace db
