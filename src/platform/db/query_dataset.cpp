/*
 * Opens a SELECT held as text, matches or adds a field for each result column, and works out which
 * table, if one, changes go back to. doOpen() does this and ends in startQuery(), which binds the
 * parameters and starts reading; doRequery() goes straight to startQuery(), so the fields stay as
 * they are. Parameter values wait in params_ and reach a statement only when it runs.
 */
#include "platform/db/query_dataset.h"

#include <QSet>

#include <algorithm>

namespace db {

QueryDataset::QueryDataset(Connection* connection, const QString& sql, QObject* parent)
    : SqlDataset(connection, parent), sql_(sql) {}

void QueryDataset::setSql(const QString& sql) {
    close();
    sql_ = sql;
}

// Names match without case, so setting "id" after "ID" replaces the value instead of adding a
// second entry.
void QueryDataset::setParam(const QString& name, const Value& v) {
    for (auto& [n, value] : params_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            value = v;
            return;
        }
    params_.emplace_back(name.toUpper(), v);
}

void QueryDataset::setParams(const Params& params) {
    for (const auto& [n, v] : params) setParam(n, v);
}

Value QueryDataset::param(const QString& name) const {
    for (const auto& [n, v] : params_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

Query& QueryDataset::prepared() {
    resolveConnection();
    if (sql_.trimmed().isEmpty()) throw Error(QString("%1 no tiene sentencia SQL").arg(name()));
    return statement(sql_);
}

QStringList QueryDataset::paramNames() { return prepared().paramNames(); }

qint64 QueryDataset::execute() {
    Query& q = prepared();
    bindParams(q, params_);
    runWrite(q);
    // The count is asked of the engine on demand, so it is read before the statement is closed.
    qint64 n = q.rowsAffected();
    q.close();
    return n;
}

void QueryDataset::doOpen() {
    Connection& conn = resolveConnection();
    Query& q = prepared();
    q.prepare();
    if (!q.isSelect()) throw Error(QString("La sentencia de %1 no devuelve filas").arg(name()));
    const std::vector<Column>& cols = q.columns();

    QString table = updateTable_;
    if (table.isEmpty()) {
        bool single = true;
        // Columns without a relation do not count. Two columns of CLIENTES and an expression give
        // CLIENTES; one of CLIENTES and one of FACTURAS leave no table to write to.
        for (const Column& c : cols) {
            if (c.relation.isEmpty()) continue;
            if (table.isEmpty()) table = c.relation;
            else if (table != c.relation) single = false;
        }
        if (!single) table.clear();
    }
    std::shared_ptr<const TableInfo> info;
    if (!table.isEmpty()) {
        try {
            info = tableInfo(conn, table);
        } catch (const Error&) {
            info.reset();  // a procedure or a derived table: read-only
        }
    }

    colFields_.clear();
    clearConversions();
    QSet<QString> names;
    QSet<int> matched;
    for (size_t i = 0; i < cols.size(); ++i) {
        const Column& c = cols[i];
        QString name = c.name.isEmpty() ? c.field : c.name;
        if (name.isEmpty()) name = QString("COLUMNA%1").arg(i + 1);
        // Two columns of one name: the second is NAME_1, as grids expect.
        for (int n = 1; names.contains(name.toUpper()); ++n)
            name = (c.name.isEmpty() ? c.field : c.name) + QString("_%1").arg(n);
        // Kept in upper case, as the loop above compares. A third column of one name finds NAME_1
        // taken and becomes NAME_2.
        names.insert(name.toUpper());
        FieldType natural = fieldTypeFor(c.type, c.scale, c.sqlType);
        Field* f = fieldForColumn(name);
        bool declared = f != nullptr;
        if (declared) matched.insert(f->index());
        else f = &addColumnField(name, natural, natural == FieldType::String ? c.charLength : 0, c.scale);
        // Only a column that belongs to the write table is bound to it; with setUpdateTable on a
        // join, the other tables' columns become read-only below.
        const ColumnInfo* ci = info && !c.field.isEmpty() && c.relation == info->name ? info->column(c.field) : nullptr;
        if (ci) {
            bindColumn(*f, ci->name, ci, declared);
        } else {
            f->column_.clear();
            if (info) f->readOnly_ = true;  // an expression of the query
        }
        markConversion(*f, natural);
        colFields_.push_back(f->index());
    }
    // A declared data field left without a column stops the opening here, before reading starts.
    for (Field* f : fields())
        if (f->isDeclared() && f->kind() == FieldKind::Data && !matched.contains(f->index()))
            throw Error(QString("No existe la columna %1 en la consulta de %2").arg(f->name(), this->name()));
    setWriteTable(info);
    startQuery();
}

void QueryDataset::startQuery() {
    stopReading();
    // A copy, so the master's values added below never stay in params_.
    Params p = params_;
    const std::vector<Value>& link = masterValues();
    if (!detailFields().isEmpty()) {
        if (link.size() < size_t(detailFields().size()) ||
            std::any_of(link.begin(), link.end(), [](const Value& v) { return v.isNull(); }))
            return;  // no master record: no rows
        for (int i = 0; i < detailFields().size(); ++i) p.emplace_back(detailFields()[i].toUpper(), link[size_t(i)]);
    }
    Query& q = statement(sql_);
    bindParams(q, p);
    startReading(q);
}

void QueryDataset::doRequery() {
    stopReading();
    rows().clear();
    startQuery();
}

}  // namespace db
