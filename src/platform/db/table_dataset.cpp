#include "platform/db/table_dataset.h"

#include "platform/db/sql_condition.h"

#include <algorithm>

namespace db {

namespace {

constexpr int kWindowBatch = 64;
// A find reads the record and the one after it, which tells whether the
// record's index value ends there (else all of that value comes); the rest
// of the window is read when something scrolls on from it.
constexpr int kWindowFirst = 2;

bool isText(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }
bool emptyText(const Value& v) { return v.isNull() || (v.type() == Type::Text && v.asString().isEmpty()); }

}  // namespace

TableDataset::TableDataset(Connection* connection, const QString& table, QObject* parent)
    : SqlDataset(connection, parent), table_(table) {
    fallbackName_ = table;
}

void TableDataset::setTableName(const QString& table) {
    if (isActive()) throw Error(QString("%1 está abierto: no se puede cambiar la tabla").arg(name()));
    table_ = table;
    fallbackName_ = table;
    info_.reset();
    indexFieldNames_.clear();
}

void TableDataset::setFilter(const QString& condition, const Params& params) {
    filter_ = condition.trimmed();
    filterParams_ = params;
    keyedFinds_.clear();
}

QStringList TableDataset::indexFields() const {
    if (info_ && !indexFieldNames_.isEmpty()) return indexFieldNames_;
    if (indexSpec_.trimmed().isEmpty()) return info_ ? info_->primaryKey : QStringList();
    return Dataset::indexFields();
}

QStringList TableDataset::orderFieldNames() const {
    QStringList out;
    for (const OrderColumn& o : order_) out << field(o.field).name();
    return out;
}

void TableDataset::setIndexName(const QString& index) {
    if (indexSpec_ == index) return;
    QString previous = indexSpec_;
    indexSpec_ = index;
    if (!isActive()) return;
    checkBrowseMode();
    Bookmark b = bookmark();
    try {
        resolveOrder();
    } catch (...) {
        indexSpec_ = previous;
        resolveOrder();
        throw;
    }
    stopReading();
    rows().clear();
    startMain();
    int r = findRowByKey(identityFields(), b.key);
    if (r < 0 && seekIdentity(b.key)) r = findRowByKey(identityFields(), b.key);
    positionAt(r >= 0 ? r : (rows().empty() ? -1 : 0));
    notify(Note::Reloaded);
}

// ---- opening ------------------------------------------------------------------

void TableDataset::doOpen() {
    if (table_.trimmed().isEmpty()) throw Error(QString("%1 no tiene tabla").arg(name()));
    Connection& c = resolveConnection();
    info_ = tableInfo(c, table_);
    bindFields();
    resolveOrder();
    bindLinks();
    if (!openingAtLast() || !reloadAtEnd()) startMain();
}

void TableDataset::bindLinks() {
    keyedFinds_.clear();
    linkColumns_.clear();
    linkedBy_.clear();
    for (const QString& d : detailFields()) {
        Field& f = fieldByName(d);
        if (f.columnName().isEmpty())
            throw Error(QString("El campo de enlace %1 de %2 no es una columna").arg(d, name()));
        linkColumns_ << f.columnName();
    }
    linkedBy_ = detailFields();
}

void TableDataset::bindFields() {
    colFields_.clear();
    clearConversions();
    QStringList cols;
    for (const ColumnInfo& col : info_->columns) {
        Field* f = fieldForColumn(col.name);
        bool declared = f != nullptr;
        if (!f)
            f = &addColumnField(col.name, col.type(), col.type() == FieldType::String ? col.charLength : 0, col.scale);
        bindColumn(*f, col.name, &col, declared);
        markConversion(*f, col.type());
        colFields_.push_back(f->index());
        cols << quoteIdentifier(col.name);
    }
    for (Field* f : fields())
        if (f->isDeclared() && f->kind() == FieldKind::Data && f->columnName().isEmpty())
            throw Error(QString("No existe la columna %1 en la tabla %2").arg(f->name(), info_->name));
    selectList_ = cols.join(", ");
    setWriteTable(info_);
}

void TableDataset::resolveOrder() {
    order_.clear();
    indexFieldNames_.clear();
    QStringList cols;
    std::vector<bool> desc;
    QString spec = indexSpec_.trimmed();
    if (spec.isEmpty()) {
        cols = info_->primaryKey;
        desc.assign(size_t(cols.size()), false);
    } else if (const IndexInfo* ii = info_->index(spec)) {
        if (ii->expression)
            throw Error(QString("El índice %1 es de expresión y no sirve para ordenar %2").arg(spec, name()));
        cols = ii->fields;
        desc.assign(size_t(cols.size()), ii->descending);
    } else {
        for (QString part : spec.split(';', Qt::SkipEmptyParts)) {
            part = part.trimmed();
            bool d = false;
            if (part.endsWith(":D", Qt::CaseInsensitive)) {
                d = true;
                part.chop(2);
            } else if (part.endsWith(":A", Qt::CaseInsensitive)) part.chop(2);
            const ColumnInfo* c = info_->column(part.trimmed());
            if (!c) throw Error(QString("No existe el índice %1 en la tabla %2").arg(spec, info_->name));
            cols << c->name;
            desc.push_back(d);
        }
    }
    for (int i = 0; i < cols.size(); ++i) {
        Field* f = fieldForColumn(cols[i]);
        if (!f) throw Error(QString("No existe la columna %1 en la tabla %2").arg(cols[i], info_->name));
        order_.push_back({cols[i], f->index(), desc[size_t(i)]});
        indexFieldNames_ << f->name();
    }
    // Ordered by the index alone, so the database reads along the index
    // instead of sorting; records of one index value are kept together.
    QStringList list;
    matchFields_.clear();
    auto add = [&](int f) {
        auto it = std::find(matchFields_.begin(), matchFields_.end(), f);
        if (it == matchFields_.end()) {
            matchFields_.push_back(f);
            list << quoteIdentifier(field(f).columnName());
        }
    };
    for (const OrderColumn& o : order_) add(o.field);
    for (int k : keyFields_) add(k);
    matchList_ = list.join(", ");
}

// ---- statements ------------------------------------------------------------------

bool TableDataset::linkIsEmpty() const {
    if (detailFields().isEmpty()) return false;
    if (masterRecordIsNew()) return true;
    const std::vector<Value>& v = masterValues();
    if (v.size() < size_t(detailFields().size())) return true;
    return std::any_of(v.begin(), v.end(), [](const Value& x) { return x.isNull(); });
}

QString TableDataset::baseCondition(Params& params) const {
    QStringList conds;
    if (!filter_.isEmpty()) {
        conds << "(" + filter_ + ")";
        params.insert(params.end(), filterParams_.begin(), filterParams_.end());
    }
    const std::vector<Value>& link = masterValues();
    for (int i = 0; i < linkColumns_.size() && size_t(i) < link.size(); ++i) {
        QString p = QString("BRV_M%1").arg(i + 1);
        conds << quoteIdentifier(linkColumns_[i]) + " = :" + p;
        params.emplace_back(p, link[size_t(i)]);
    }
    return conds.join(" AND ");
}

QString TableDataset::orderBy(bool reverse) const {
    QStringList parts;
    // A detail's rows share their link columns: leading the order with them
    // changes nothing in it, and keeps the engine from walking an index of
    // the whole table (the key's, say) to find the few rows of one master.
    const QStringList linked = linkColumns_.mid(0, qsizetype(masterValues().size()));
    size_t leading = 0;
    while (leading < order_.size() && linked.contains(order_[leading].column, Qt::CaseInsensitive)) ++leading;
    if (leading < size_t(linked.size()))
        for (const QString& c : linked) parts << quoteIdentifier(c);
    for (const OrderColumn& o : order_) {
        // Firebird's default places nulls first going up and last going down,
        // as the position conditions below assume.
        parts << quoteIdentifier(o.column) + (o.descending != reverse ? " DESC" : "");
    }
    return parts.join(", ");
}

QString TableDataset::selectSql(const QString& condition, bool reverse, int first, const QString& list,
                                bool ordered) const {
    Params unused;
    QString base = baseCondition(unused);
    QStringList where;
    if (!base.isEmpty()) where << base;
    if (!condition.isEmpty()) where << condition;
    QString sql = "SELECT " + (first > 0 ? QString("FIRST %1 ").arg(first) : QString()) + list + " FROM " +
                  quoteIdentifier(info_->name);
    if (!where.isEmpty()) sql += " WHERE " + where.join(" AND ");
    if (ordered && !order_.empty()) sql += " ORDER BY " + orderBy(reverse);
    return sql;
}

QString TableDataset::positionCondition(const std::vector<Value>& key, size_t n, bool after, bool inclusive,
                                        Params& params) const {
    n = std::min({n, key.size(), order_.size()});
    std::vector<KeyColumn> columns;
    for (size_t j = 0; j < n; ++j) {
        const ColumnInfo* info = info_->column(order_[j].column);
        columns.push_back({quoteIdentifier(order_[j].column), order_[j].descending, !info || !info->notNull});
    }
    return keysetCondition(
        columns, {key.begin(), key.begin() + std::ptrdiff_t(n)}, after, inclusive, [&](size_t j, const Value& v) {
            QString p = QString("BRV_P%1").arg(j + 1);
            if (std::none_of(params.begin(), params.end(), [&](const auto& x) { return x.first == p; }))
                params.emplace_back(p, v);
            return ":" + p;
        });
}

QString TableDataset::equalCondition(const QStringList& fields, const std::vector<Value>& values,
                                     const SearchOptions& o, Params& params) const {
    QStringList conds;
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = fieldByName(fields[i]);
        if (f.columnName().isEmpty()) return {};
        QString c = quoteIdentifier(f.columnName());
        const Value& v = values[size_t(i)];
        QString p = QString("BRV_S%1").arg(i + 1);
        bool text = isText(f.type());
        if (o.emptyMatchesNull && emptyText(v)) {
            conds << (text ? "(" + c + " IS NULL OR " + c + " = '')" : c + " IS NULL");
        } else if (v.isNull()) {
            conds << c + " IS NULL";
        } else if (text && (o.partialKey || o.caseInsensitive)) {
            QString s = o.caseInsensitive ? v.asString().toUpper() : v.asString();
            QString col = o.caseInsensitive ? "UPPER(" + c + ")" : c;
            conds << col + (o.partialKey ? " STARTING WITH :" : " = :") + p;
            params.emplace_back(p, Value(s));
        } else {
            conds << c + " = :" + p;
            params.emplace_back(p, v);
        }
    }
    return conds.join(" AND ");
}

TableDataset::Match TableDataset::firstMatch(const QString& condition, const Params& params, bool ordered) {
    Params all;
    baseCondition(all);
    all.insert(all.end(), params.begin(), params.end());
    Query& q = statement(selectSql(condition, false, 1, matchList_, ordered));
    bindParams(q, all);
    q.setTransaction(transaction());
    q.execute();
    Match m;
    if (q.next()) {
        const Row& row = q.row();
        auto valueOf = [&](int f) {
            size_t j = size_t(std::find(matchFields_.begin(), matchFields_.end(), f) - matchFields_.begin());
            return j < row.size() ? fromDatabase(f, row[j]) : Value();
        };
        for (const OrderColumn& o : order_) m.index.push_back(valueOf(o.field));
        for (int k : keyFields_) m.key.push_back(valueOf(k));
    }
    q.close();
    return m;
}

// The first record of the index value: in what is read (which always starts
// where a value starts), else in a window opened there.
int TableDataset::rowOfGroup(const std::vector<Value>& indexValues) {
    int r = findRowByKey(orderFieldNames(), indexValues);
    if (r >= 0) return r;
    openWindow(indexValues);
    notify(Note::Reloaded);
    return rows().empty() ? -1 : 0;
}

// One record, by its key, among those of its index value.
int TableDataset::rowOfRecord(const Match& m) {
    QStringList ids = identityFields();
    int r = findRowByKey(ids, m.key);
    if (r >= 0) return r;
    if (rowOfGroup(m.index) < 0) return -1;
    std::vector<int> idx = fieldIndexes(ids);
    std::vector<int> order = fieldIndexes(orderFieldNames());
    for (size_t i = 0;; ++i) {
        if (i >= rows().size() && !fetchRows(64)) return -1;
        if (matches(rows()[i], idx, m.key, {})) return int(i);
        if (!matches(rows()[i], order, m.index, {})) return -1;
    }
}

void TableDataset::startMain() {
    windowed_ = false;
    localInserted_.clear();
    stopReading();
    if (linkIsEmpty()) return;  // a master without a row (or inserting one) has no details yet
    Params p;
    baseCondition(p);
    Query& q = statement(selectSql({}, false, 0, selectList_));
    bindParams(q, p);
    startReading(q);
}

std::vector<Dataset::Record> TableDataset::readOrdered(const QString& condition, const Params& params, bool reverse,
                                                       int count) {
    Params all;
    baseCondition(all);
    all.insert(all.end(), params.begin(), params.end());
    Query& q = statement(selectSql(condition, reverse, count, selectList_));
    bindParams(q, all);
    return readFrom(q);
}

std::vector<Dataset::Record> TableDataset::readFrom(Query& q) {
    q.setTransaction(transaction());
    q.execute();
    std::vector<Record> got;
    for (Record r; nextRecord(q, r);) got.push_back(std::move(r));
    q.close();
    return got;
}

bool TableDataset::readKeyed(const QStringList& fields, const std::vector<Value>& values, std::vector<Record>& got,
                             bool& more) {
    const std::vector<Value>& link = masterValues();
    const size_t linked = std::min(link.size(), size_t(linkColumns_.size()));
    QByteArray shape;
    shape.reserve(qsizetype(values.size() + 1));
    shape.append(char(linked));
    for (const Value& v : values) shape.append(v.isNull() ? 'n' : 'v');
    auto it = keyedFinds_.find(shape);
    if (it == keyedFinds_.end()) {
        Params p;
        const QString cond = equalCondition(fields, values, {}, p);
        if (cond.isEmpty()) return false;
        it = keyedFinds_.emplace(shape, &statement(selectSql(cond, false, kWindowFirst, selectList_))).first;
    }
    Query& q = *it->second;
    if (!filter_.isEmpty()) {
        Params all, p;
        baseCondition(all);
        equalCondition(fields, values, {}, p);
        all.insert(all.end(), p.begin(), p.end());
        bindParams(q, all);
    } else {
        // The link's values, then those searched for that are not null, as
        // the statement names them.
        int at = 0;
        for (size_t i = 0; i < linked; ++i) q.setParamAt(at++, link[i]);
        for (const Value& v : values)
            if (!v.isNull()) q.setParamAt(at++, v);
    }
    got = cutBatch(readFrom(q), false, kWindowFirst, more);
    return true;
}

// `count` records on from `from` (its first `n` index fields), forward or
// back, returned in index order. A batch never splits the records of one
// index value: a value cut at the end waits for the next batch, and a batch
// that is all one value brings all of it. `more` tells whether records
// may follow.
std::vector<Dataset::Record> TableDataset::readBatch(const std::vector<Value>& from, size_t n, bool inclusive,
                                                     bool backward, int count, bool& more) {
    Params p;
    QString cond = positionCondition(from, n, !backward, inclusive, p);
    return readBatchWhere(cond, p, backward, count, more);
}

std::vector<Dataset::Record> TableDataset::readBatchWhere(const QString& cond, const Params& p, bool backward,
                                                          int count, bool& more) {
    return cutBatch(readOrdered(cond, p, backward, count), backward, count, more);
}

std::vector<Dataset::Record> TableDataset::cutBatch(std::vector<Record> got, bool backward, int count, bool& more) {
    more = int(got.size()) == count;
    if (more) {
        QStringList ord = orderFieldNames();
        std::vector<int> idx = fieldIndexes(ord);
        std::vector<Value> last = keyOf(got.back(), ord);
        while (!got.empty() && matches(got.back(), idx, last, {})) got.pop_back();
        if (got.empty()) {
            Params gp;
            QStringList conds;
            for (size_t j = 0; j < order_.size(); ++j) {
                QString c = quoteIdentifier(order_[j].column);
                QString name = QString("BRV_G%1").arg(j + 1);
                if (last[j].isNull()) {
                    conds << c + " IS NULL";
                } else {
                    conds << c + " = :" + name;
                    gp.emplace_back(name, last[j]);
                }
            }
            got = readOrdered(conds.join(" AND "), gp, false, 0);
            if (backward) std::reverse(got.begin(), got.end());
        }
    }
    if (backward) std::reverse(got.begin(), got.end());
    got.erase(std::remove_if(got.begin(), got.end(), [this](const Record& r) { return isLocallyInserted(r); }),
              got.end());
    return got;
}

// The rows become a window on the table, read on and back by keyed SELECTs of
// a batch each: no cursor stays open, and a server reads only what is asked.
void TableDataset::installWindow(std::vector<Record> got, bool more) {
    stopReading();
    localInserted_.clear();
    rows() = std::move(got);
    windowed_ = true;
    atStart_ = false;
    windowEnd_ = !more;
}

void TableDataset::openWindow(const std::vector<Value>& indexValues) {
    bool more = false;
    std::vector<Record> got = readBatch(indexValues, order_.size(), true, false, kWindowFirst, more);
    installWindow(std::move(got), more);
}

bool TableDataset::fetchRows(int count) {
    if (!windowed_) return SqlDataset::fetchRows(count);
    if (windowEnd_ || rows().empty()) return false;
    bool more = false;
    std::vector<Record> got = readBatch(keyOf(rows().back(), orderFieldNames()), order_.size(), false, false,
                                        std::max(count, kWindowBatch), more);
    windowEnd_ = !more;
    rows().insert(rows().end(), std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()));
    return !got.empty();
}

int TableDataset::fetchRowsBefore(int count) {
    if (!windowed_ || atStart_) return 0;
    if (rows().empty()) {
        atStart_ = true;
        return 0;
    }
    bool more = false;
    std::vector<Record> got = readBatch(keyOf(rows().front(), orderFieldNames()), order_.size(), false, true,
                                        std::max(count, kWindowBatch), more);
    atStart_ = !more;
    rows().insert(rows().begin(), std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()));
    return int(got.size());
}

void TableDataset::doRequery() {
    stopReading();
    rows().clear();
    // Linked again by other fields while open: read by those.
    if (linkedBy_ != detailFields()) bindLinks();
    startMain();
}

// The last batch of the order as a window that reaches the end: moving to
// the last record of a large table reads a batch, not the table.
bool TableDataset::reloadAtEnd() {
    if (order_.empty() || linkIsEmpty()) return false;
    std::vector<Record> got = readOrdered({}, {}, true, kWindowBatch);
    const bool more = int(got.size()) == kWindowBatch;
    if (more) {
        // The batch's first index value may go on before it: it is read by
        // scrolling back, whole.
        QStringList ord = orderFieldNames();
        std::vector<int> idx = fieldIndexes(ord);
        std::vector<Value> first = keyOf(got.back(), ord);
        while (!got.empty() && matches(got.back(), idx, first, {})) got.pop_back();
        if (got.empty()) return false;
    }
    std::reverse(got.begin(), got.end());
    installWindow(std::move(got), false);
    atStart_ = !more;
    return true;
}

void TableDataset::reloadFromStart() {
    stopReading();
    rows().clear();
    startMain();
}

// ---- searching -------------------------------------------------------------------

int TableDataset::seekRow(const QStringList& fields, const std::vector<Value>& values, const SearchOptions& o,
                          bool nearest) {
    if (order_.empty()) return Dataset::seekRow(fields, values, o, nearest);
    if (linkIsEmpty()) return -1;
    std::vector<int> idx = fieldIndexes(fields);
    if (!nearest && !windowed_) {
        // What is already read is the start of the order, so a match there is the first one.
        for (size_t i = 0; i < rows().size(); ++i)
            if (matches(rows()[i], idx, values, o)) return int(i);
        if (fetchedAll()) return -1;
    }
    // A search on the index stops at the first record of the value found;
    // any other at the very record the database found, known by its key.
    bool onIndex = fields == orderFieldNames().mid(0, fields.size());
    bool plain = !o.caseInsensitive && !o.partialKey && !o.emptyMatchesNull;
    if (onIndex && plain) {
        // One statement: the window from the value on, used only when it
        // starts with a match. A search for the value itself asks for it
        // alone, which the engine finds by the index at once; what follows
        // it is read when the rows are scrolled.
        bool more = false;
        std::vector<Record> got;
        if (!nearest && readKeyed(fields, values, got, more)) more = true;
        else got = readBatch(values, values.size(), true, false, kWindowFirst, more);
        if (got.empty() || (!nearest && !matches(got.front(), idx, values, o))) return -1;
        int r = findRowByKey(orderFieldNames(), keyOf(got.front(), orderFieldNames()));
        if (r >= 0) return r;
        installWindow(std::move(got), more);
        notify(Note::Reloaded);
        return 0;
    }
    if (!onIndex && keyFields_.empty()) return Dataset::seekRow(fields, values, o, nearest);
    Params p;
    QString cond =
        nearest ? positionCondition(values, values.size(), true, true, p) : equalCondition(fields, values, o, p);
    if (cond.isEmpty()) return Dataset::seekRow(fields, values, o, nearest);
    Match m = firstMatch(cond, p);
    if (!m.found()) return -1;
    return onIndex ? rowOfGroup(m.index) : rowOfRecord(m);
}

bool TableDataset::seekIdentity(const std::vector<Value>& key) {
    if (order_.empty() || keyFields_.empty() || linkIsEmpty() || key.empty()) return false;
    Params p;
    QString cond = equalCondition(identityFields(), key, {}, p);
    if (cond.isEmpty()) return false;
    // One record by its key, in no order: ordered, the engine could walk the
    // order's whole index with the filter's beside it.
    Match m = firstMatch(cond, p, false);
    return m.found() && rowOfRecord(m) >= 0;
}

int TableDataset::countAllRows() {
    if (linkIsEmpty()) return 0;
    Params p;
    QString base = baseCondition(p);
    QString sql =
        "SELECT COUNT(*) FROM " + quoteIdentifier(info_->name) + (base.isEmpty() ? QString() : " WHERE " + base);
    Query& q = statement(sql);
    bindParams(q, p);
    q.setTransaction(transaction());
    q.execute();
    int n = q.next() ? int(q.value(0).asInt()) : 0;
    q.close();
    return n;
}

}  // namespace db
