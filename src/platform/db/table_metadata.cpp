/*
 * Describes tables from Firebird's system tables and keeps the result per connection. A lookup by
 * findTableInfo goes to the connection's cache and, on a miss, to readInfo, which fills in
 * relations, columns and indexes; readTableInfo takes the same path for many names. What comes out
 * is shared and const, so a holder keeps its description even after the cache has dropped it.
 * Disconnecting or destroying a connection discards its entries, which is why keepMetadataAcross
 * copies them before a reopen and puts them back afterwards.
 */
#include "platform/db/table_metadata.h"

#include "platform/db/error.h"
#include "platform/db/query.h"

#include <QHash>
#include <QRegularExpression>

namespace db {

namespace {

using Cache = QHash<QString, std::shared_ptr<const TableInfo>>;

QHash<Connection*, Cache>& caches() {
    static QHash<Connection*, Cache> c;
    return c;
}

// The reference points into the outer hash, so it must not be held past a call that adds or
// removes a connection's entry.
Cache& cacheFor(Connection& c) {
    auto& all = caches();
    auto it = all.find(&c);
    if (it == all.end()) {
        it = all.insert(&c, Cache());
        // The pointer serves only as a key and is not dereferenced: when destroyed is emitted, the
        // Connection part of the object is already gone. Leaving the entry would hand it to a
        // later connection allocated at the same address.
        QObject::connect(&c, &QObject::destroyed, [p = &c] { caches().remove(p); });
        QObject::connect(&c, &Connection::afterDisconnect, [p = &c] { caches().remove(p); });
    }
    return *it;
}

}  // namespace

FieldType ColumnInfo::type() const {
    // Whole-number storage with digits after the point is a fixed-point amount: scale 2 gives
    // Decimal, scale 4 gives Money, and scale 0 leaves the plain integer type.
    auto exact = [this](FieldType plain) {
        if (scale <= 0) return plain;
        return scale == 4 ? FieldType::Money : FieldType::Decimal;
    };
    switch (fieldType) {
    case 7: return exact(FieldType::SmallInt);
    case 8: return exact(FieldType::Integer);
    case 16: return exact(FieldType::BigInt);
    case 10:
    case 27: return FieldType::Float;
    case 12: return FieldType::Date;
    case 13: return FieldType::Time;
    case 35: return FieldType::Timestamp;
    case 14:
    case 37: return FieldType::String;
    case 261: return subType == 1 ? FieldType::Memo : FieldType::Blob;
    case 23: return FieldType::Boolean;
    default: return FieldType::String;
    }
}

// The pointer leads into this object's vector, so the caller must keep the TableInfo alive while
// using it. Null when no column has the name.
const ColumnInfo* TableInfo::column(const QString& n) const {
    for (const ColumnInfo& c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

const IndexInfo* TableInfo::index(const QString& n) const {
    for (const IndexInfo& i : indexes)
        if (i.name.compare(n, Qt::CaseInsensitive) == 0) return &i;
    return nullptr;
}

// For example, A"B becomes "A""B".
QString quoteIdentifier(const QString& name) { return '"' + QString(name).replace('"', "\"\"") + '"'; }

// For example, clientes becomes CLIENTES, while a name with a space, an accent or a leading digit
// is returned untouched.
QString databaseName(const QString& name) {
    static const QRegularExpression plain("^[A-Za-z][A-Za-z0-9_$]*$");
    return plain.match(name).hasMatch() ? name.toUpper() : name;
}

std::shared_ptr<const TableInfo> tableInfo(Connection& c, const QString& table) {
    auto info = findTableInfo(c, table);
    if (!info) throw Error(QString("No existe la tabla %1").arg(table));
    return info;
}

namespace {

// "(:T0, :T1, ...)": the names go in as parameters, never into the text.
QString lista(int n) {
    // With n = 2 this gives (:T0, :T1). An n of 0 would give an empty IN list, which is not valid
    // SQL; readInfo returns early when it has no names.
    QStringList marcas;
    for (int i = 0; i < n; ++i) marcas << QString(":T%1").arg(i);
    return '(' + marcas.join(", ") + ')';
}

// Binds the markers lista wrote, nombres[0] to :T0 and so on, so the list must have the length
// that lista was given.
void ponLista(Query& q, const QStringList& nombres) {
    for (int i = 0; i < nombres.size(); ++i) q.setParam(QString("T%1").arg(i), nombres[i]);
}

// The catalogue of `keys` (tables as written) not yet in the cache, read
// with three statements whatever their number; a table that does not exist
// stays out of the cache.
void readInfo(Connection& c, Cache& cache, const QStringList& keys) {
    QStringList pedidas, nombres;
    for (const QString& k : keys) {
        const QString key = k.trimmed();
        // Blank names, names already cached and repeats are skipped, so a call with nothing new
        // runs no statement.
        if (key.isEmpty() || cache.contains(key) || pedidas.contains(key)) continue;
        pedidas << key;
        // Both spellings are asked for at once: clientes adds clientes and CLIENTES, while
        // CLIENTES adds a single name.
        for (const QString& n : {key, databaseName(key)})
            if (!nombres.contains(n)) nombres << n;
    }
    if (pedidas.isEmpty()) return;

    // Each name as written, else folded to upper case.
    QHash<QString, bool> vistas;  // stored name -> is a view
    // System names are padded with blanks; without TRIM they would not match the keys looked up
    // below.
    Query rel(c,
              "SELECT TRIM(RDB$RELATION_NAME), IIF(RDB$VIEW_BLR IS NULL, 0, 1) FROM RDB$RELATIONS "
              "WHERE RDB$RELATION_NAME IN " +
                  lista(int(nombres.size())));
    ponLista(rel, nombres);
    rel.execute();
    while (rel.next()) vistas.insert(rel.value(0).asString(), rel.value(1).asInt() == 1);
    rel.close();
    QHash<QString, std::shared_ptr<TableInfo>> porNombre;
    QList<std::pair<QString, std::shared_ptr<TableInfo>>> halladas;
    for (const QString& key : pedidas) {
        // The exact spelling wins, so a table created with a quoted lower-case name is found
        // before its upper-case namesake.
        const QString nombre = vistas.contains(key) ? key : databaseName(key);
        if (!vistas.contains(nombre)) continue;
        // Keys that lead to one stored name share one TableInfo, so clientes and CLIENTES do not
        // load the columns twice. The reference is good only until the next insertion into
        // porNombre.
        std::shared_ptr<TableInfo>& info = porNombre[nombre];
        if (!info) {
            info = std::make_shared<TableInfo>();
            info->name = nombre;
            info->isView = vistas.value(nombre);
        }
        halladas << std::pair{key, info};
    }
    if (halladas.isEmpty()) return;
    const QStringList tablas = porNombre.keys();

    // A column's own null flag goes before that of its domain, and a default may come from either.
    // Sorting by field position keeps the columns in declared order.
    Query cols(c,
               "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
               "COALESCE(F.RDB$FIELD_SUB_TYPE, 0), COALESCE(F.RDB$FIELD_SCALE, 0), COALESCE(F.RDB$FIELD_PRECISION, 0), "
               "COALESCE(F.RDB$CHARACTER_LENGTH, 0), COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
               "IIF(RF.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL, 0, 1), "
               "IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1), IIF(RF.RDB$IDENTITY_TYPE IS NULL, 0, 1) "
               "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
               "WHERE RF.RDB$RELATION_NAME IN " +
                   lista(int(tablas.size())) + " ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION");
    ponLista(cols, tablas);
    cols.execute();
    while (cols.next()) {
        // The raw pointer outlives the temporary shared_ptr because porNombre still owns the
        // object.
        TableInfo* info = porNombre.value(cols.value(0).asString()).get();
        if (!info) continue;
        ColumnInfo ci;
        ci.name = cols.value(1).asString();
        ci.fieldType = int(cols.value(2).asInt());
        ci.subType = int(cols.value(3).asInt());
        // Firebird stores the scale as a negative exponent: -2 becomes 2 digits after the point.
        ci.scale = -int(cols.value(4).asInt());
        ci.precision = int(cols.value(5).asInt());
        ci.charLength = int(cols.value(6).asInt());
        ci.notNull = cols.value(7).asInt() != 0;
        ci.hasDefault = cols.value(8).asInt() != 0;
        ci.computed = cols.value(9).asInt() != 0;
        ci.identity = cols.value(10).asInt() != 0;
        info->columns.push_back(ci);
    }

    // The outer join to the segments keeps expression indexes, which have none; the one to the
    // constraints leaves the type null for indexes that back no constraint.
    Query idx(c,
              "SELECT TRIM(I.RDB$RELATION_NAME), TRIM(I.RDB$INDEX_NAME), COALESCE(I.RDB$UNIQUE_FLAG, 0), "
              "COALESCE(I.RDB$INDEX_TYPE, 0), TRIM(S.RDB$FIELD_NAME), TRIM(RC.RDB$CONSTRAINT_TYPE), "
              "IIF(I.RDB$EXPRESSION_BLR IS NULL, 0, 1) "
              "FROM RDB$INDICES I LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
              "LEFT JOIN RDB$RELATION_CONSTRAINTS RC ON RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
              "WHERE I.RDB$RELATION_NAME IN " +
                  lista(int(tablas.size())) + " ORDER BY I.RDB$RELATION_NAME, I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION");
    ponLista(idx, tablas);
    idx.execute();
    while (idx.next()) {
        TableInfo* info = porNombre.value(idx.value(0).asString()).get();
        if (!info) continue;
        const QString name = idx.value(1).asString();
        // There is one row per index field, so a change of name starts a new index. This relies on
        // the ORDER BY: a two-field index arrives as two adjacent rows and gives one IndexInfo.
        if (info->indexes.empty() || info->indexes.back().name != name) {
            IndexInfo ii;
            ii.name = name;
            ii.unique = idx.value(2).asInt() != 0;
            ii.descending = idx.value(3).asInt() == 1;
            ii.primary = idx.value(5).asString() == "PRIMARY KEY";
            ii.expression = idx.value(6).asInt() != 0;
            info->indexes.push_back(ii);
        }
        if (!idx.value(4).isNull()) info->indexes.back().fields << idx.value(4).asString();
    }
    // Done after the whole result is read, since only then are the fields of the primary index
    // complete. A view or a table without a key keeps an empty list.
    for (const std::shared_ptr<TableInfo>& info : std::as_const(porNombre))
        for (const IndexInfo& ii : info->indexes)
            if (ii.primary) info->primaryKey = ii.fields;

    // Entries go in only after all three statements succeeded; an exception before this leaves no
    // half-filled description in the cache.
    for (const auto& [key, info] : halladas) cache.insert(key, info);
}

}  // namespace

// The key is trimmed but keeps its case, so each spelling has its own entry. A missing table is
// not remembered and is asked for again on the next call.
std::shared_ptr<const TableInfo> findTableInfo(Connection& c, const QString& table) {
    Cache& cache = cacheFor(c);
    const QString key = table.trimmed();
    if (auto it = cache.find(key); it == cache.end()) readInfo(c, cache, {key});
    return cache.value(key);
}

void readTableInfo(Connection& c, const QStringList& tables) { readInfo(c, cacheFor(c), tables); }

void forgetMetadata(Connection& c) { caches().remove(&c); }

void keepMetadataAcross(Connection& c, const std::function<void()>& reattach) {
    const ConnectionParams antes = c.params();
    // Copied before reattach runs, because the disconnect inside it removes the cached entry.
    // Nothing is put back if reattach throws.
    const Cache leida = caches().value(&c);
    reattach();
    const ConnectionParams ahora = c.params();
    if (leida.isEmpty() || !c.isOpen() || ahora.database != antes.database || ahora.server != antes.server ||
        ahora.port != antes.port)
        return;
    Cache& cache = cacheFor(c);
    // Whatever was read during the reopen is newer and stays; only the names still absent are
    // restored.
    for (auto it = leida.begin(); it != leida.end(); ++it)
        if (!cache.contains(it.key())) cache.insert(it.key(), it.value());
}

}  // namespace db
