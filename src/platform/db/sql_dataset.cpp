#include "platform/db/sql_dataset.h"

#include "platform/db/psql_writes.h"
#include "platform/db/readable_name.h"
#include "platform/db/statement_cache.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>

#include <functional>
#include <utility>

namespace db {

namespace {

constexpr int kFirstRows = 64;

// The columns of a table's rows that rules of the engine may change: those
// its own BEFORE triggers assign, and those the UPDATE statements of the
// table in any trigger or procedure that uses it set (the running totals
// others keep in it). All of them when some of that code cannot be told
// (it builds statements as text, has no source, or is a function or a
// package, not looked into) or a view stands over the table (a write
// through one is not followed). Read once per connection and table.
using EngineColumns = PsqlWrites;

EngineColumns changedByEngine(Connection& c, const QString& table) {
    static QHash<Connection*, QHash<QString, EngineColumns>> known;
    auto it = known.find(&c);
    if (it == known.end()) {
        it = known.insert(&c, {});
        QObject::connect(&c, &QObject::destroyed, [p = &c] { known.remove(p); });
        QObject::connect(&c, &Connection::afterDisconnect, [p = &c] { known.remove(p); });
    }
    auto t = it->find(table);
    if (t != it->end()) return *t;
    EngineColumns found;
    // Each piece of code with whether it is a BEFORE trigger of the table; a
    // row without source stands for what cannot be told. Triggers of the
    // engine's own (check constraints) write nothing.
    Query q(c,
            "SELECT T.RDB$TRIGGER_SOURCE, IIF(T.RDB$RELATION_NAME = :TABLA AND T.RDB$TRIGGER_TYPE < 8192 "
            "AND MOD(T.RDB$TRIGGER_TYPE, 2) = 1, 1, 0) FROM RDB$TRIGGERS T "
            "WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 AND (T.RDB$RELATION_NAME = :TABLA OR T.RDB$TRIGGER_NAME IN "
            "(SELECT D.RDB$DEPENDENT_NAME FROM RDB$DEPENDENCIES D WHERE D.RDB$DEPENDED_ON_NAME = :TABLA "
            "AND D.RDB$DEPENDED_ON_TYPE = 0 AND D.RDB$DEPENDENT_TYPE = 2)) "
            "UNION ALL SELECT P.RDB$PROCEDURE_SOURCE, 0 FROM RDB$PROCEDURES P WHERE P.RDB$PROCEDURE_NAME IN "
            "(SELECT D.RDB$DEPENDENT_NAME FROM RDB$DEPENDENCIES D WHERE D.RDB$DEPENDED_ON_NAME = :TABLA "
            "AND D.RDB$DEPENDED_ON_TYPE = 0 AND D.RDB$DEPENDENT_TYPE = 5) "
            "UNION ALL SELECT NULL, 0 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM RDB$DEPENDENCIES D "
            "WHERE D.RDB$DEPENDED_ON_NAME = :TABLA AND D.RDB$DEPENDED_ON_TYPE = 0 "
            "AND D.RDB$DEPENDENT_TYPE IN (1, 15, 19))");
    q.setParam("TABLA", table);
    q.execute();
    while (q.next() && !found.all) {
        if (q.value(0).isNull()) found.all = true;
        else found.add(psqlWrites(q.value(0).asString(), table, q.value(1).asInt() == 1));
    }
    q.close();
    return *it->insert(table, std::move(found));
}

// What a post reads back: the columns rules of the engine may change
// (`engine`), computed columns, and on insert (`inserted`) the defaults and
// generators of the columns left empty; with any of these, the `keys` too,
// so that a row gone is told by its key coming back empty. A plain table is
// written by the statement alone.
QStringList readBack(const TableInfo& info, const std::vector<int>& stored, const std::vector<int>& keys,
                     const std::function<const Field&(int)>& fieldOf, const EngineColumns& engine,
                     const std::vector<Value>* inserted, std::vector<int>& fields) {
    std::vector<bool> back(stored.size(), false);
    bool any = false;
    for (size_t k = 0; k < stored.size(); ++k) {
        const Field& f = fieldOf(stored[k]);
        const ColumnInfo* c = info.column(f.columnName());
        bool b = engine.all || engine.columns.contains(f.columnName()) ||
                 engine.columns.contains(f.columnName().toUpper()) || (c && c->computed);
        if (!b && inserted && (*inserted)[size_t(stored[k])].isNull())
            b = !f.generator().isEmpty() || (c && (c->hasDefault || c->identity));
        back[k] = b;
        any = any || b;
    }
    QStringList cols;
    for (size_t k = 0; k < stored.size(); ++k) {
        if (!back[k] && !(any && std::find(keys.begin(), keys.end(), stored[k]) != keys.end())) continue;
        fields.push_back(stored[k]);
        cols << quoteIdentifier(fieldOf(stored[k]).columnName());
    }
    return cols;
}

bool sameValue(const Value& a, const Value& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a.type() == b.type() ? a == b : false;
}

}  // namespace

SqlDataset::SqlDataset(Connection* connection, QObject* parent) : Dataset(parent), conn_(connection) {}

SqlDataset::~SqlDataset() {
    cursor_ = nullptr;
    inserts_.clear();
    updates_.clear();
    statements_.clear();
}

void SqlDataset::setConnection(Connection* c) {
    if (isActive()) throw Error(QString("%1 está abierto: no se puede cambiar la conexión").arg(name()));
    conn_ = c;
}

void SqlDataset::setConnectionName(const QString& name) {
    if (isActive()) throw Error(QString("%1 está abierto: no se puede cambiar la conexión").arg(this->name()));
    connName_ = name;
}

void SqlDataset::setTransaction(Transaction* t) {
    if (isActive()) throw Error(QString("%1 está abierto: no se puede cambiar la transacción").arg(name()));
    tra_ = t;
}

Connection& SqlDataset::resolveConnection() {
    Connection* c = conn_;
    if (!connName_.isEmpty()) {
        c = Connection::find(connName_);
        if (!c) throw Error(QString("No existe la conexión %1").arg(connName_));
    }
    if (!c) throw Error(QString("%1 no tiene conexión").arg(name()));
    if (!c->isOpen()) throw Error(QString("La conexión de %1 no está abierta").arg(name()));
    // Prepared statements belong to one connection.
    if (resolved_ != c) {
        cursor_ = nullptr;
        inserts_.clear();
        updates_.clear();
        statements_.clear();
        resolved_ = c;
    }
    return *c;
}

Query& SqlDataset::statement(const QString& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        if (!resolved_) throw Error(QString("%1 no tiene conexión").arg(name()));
        it = statements_.emplace(sql, std::make_unique<Query>(*resolved_, sql)).first;
    }
    return *it->second;
}

void SqlDataset::bindParams(Query& q, const Params& params) {
    q.clearParams();
    for (const auto& [n, v] : params)
        if (q.hasParam(n)) q.setParam(n, v);
}

// A statement that met a row another workstation was writing runs again
// (the engine undid it): read committed, it then sees that one's commit,
// and a guarded update tells whether it changed what this one writes.
void SqlDataset::runWrite(Query& q) {
    Transaction* t = updTra_ ? updTra_ : &resolved_->defaultTransaction();
    q.setTransaction(t);
    const bool again = t->options().isolation == Isolation::ReadCommitted;
    if (t->isActive() || t->options().autoCommit) {
        if (again) retryOnLockConflict([&] { q.execute(); });
        else q.execute();
        return;
    }
    TransactionGuard guard(*t);
    if (again) retryOnLockConflict([&] { q.execute(); });
    else q.execute();
    guard.commit();
}

// A post that failed with its update transaction no longer running (its
// own, or the save's that its error handlers rolled back) left nothing.
bool SqlDataset::postUndoneWhole() const {
    if (!resolved_) return false;
    const Transaction& t = updTra_ ? *updTra_ : resolved_->defaultTransaction();
    return !t.isActive();
}

// ---- reading ---------------------------------------------------------------

void SqlDataset::startReading(Query& q, int firstRows) {
    stopReading();
    fetched_ = 0;
    Connection& c = *resolved_;
    bool all = fetchAll_ || tra_ != nullptr || c.defaultTransaction().isActive();
    // A cursor left open reads in the connection's shared read-only
    // read-committed transaction, which lasts while it is open: a dataset
    // opened or read again (a detail following its master) starts no
    // transaction of its own, and its reads still see every commit.
    Transaction* t = all ? tra_ : &c.readTransaction();
    q.setTransaction(t);
    q.execute();
    cursor_ = &q;
    fetchRows(all ? (1 << 30) : (firstRows > 0 ? firstRows : kFirstRows));
}

void SqlDataset::stopReading() {
    if (!cursor_) return;
    Query* q = cursor_;
    cursor_ = nullptr;
    q->close();
}

void SqlDataset::doClose() {
    stopReading();
    localInserted_.clear();
    inserts_.clear();
    updates_.clear();
    writeInfo_.reset();
    keyFields_.clear();
    storedFields_.clear();
    colFields_.clear();
    clearConversions();
}

Value SqlDataset::fromDatabase(int fieldIndex, const Value& v) const {
    if (v.isNull() || size_t(fieldIndex) >= convert_.size() || !convert_[size_t(fieldIndex)]) return v;
    return field(fieldIndex).convert(v);
}

// Decoded straight into the record: no row in between to copy from. The
// fields converted are few (a date shown of a timestamp), so only they are
// looked at on each row.
bool SqlDataset::nextRecord(Query& q, Record& r) {
    r = newRecord();
    if (!q.nextInto(r.values, colFields_)) return false;
    for (int f : converting_) {
        Value& v = r.values[size_t(f)];
        if (!v.isNull()) v = field(f).convert(v);
    }
    return true;
}

bool SqlDataset::isLocallyInserted(const Record& r) const {
    if (localInserted_.isEmpty() || keyFields_.empty()) return false;
    std::vector<Value> key;
    for (int f : keyFields_) key.push_back(r.values[size_t(f)]);
    return localInserted_.contains(lookupKey(key));
}

bool SqlDataset::fetchRows(int count) {
    if (!cursor_) return false;
    int got = 0;
    try {
        while (got < count) {
            if (maxRows_ > 0 && fetched_ >= maxRows_) {
                stopReading();
                break;
            }
            // Read straight into its place among the rows.
            Record& r = rows().emplace_back();
            bool read = false;
            try {
                read = nextRecord(*cursor_, r);
            } catch (...) {
                rows().pop_back();
                throw;
            }
            if (!read) {
                rows().pop_back();
                stopReading();
                break;
            }
            ++fetched_;
            if (isLocallyInserted(r)) {  // already here: this dataset inserted it
                rows().pop_back();
                continue;
            }
            ++got;
        }
    } catch (...) {
        cursor_ = nullptr;
        throw;
    }
    return got > 0;
}

// ---- writing ---------------------------------------------------------------

void SqlDataset::bindColumn(Field& f, const QString& column, const ColumnInfo* info, bool declaredType) {
    f.column_ = column;
    if (!info) return;
    FieldType natural = info->type();
    if (declaredType) {
        // A timestamp column stays a timestamp even where a date was declared:
        // some are parts of keys.
        if (f.type_ == FieldType::Date && natural == FieldType::Timestamp) f.type_ = FieldType::Timestamp;
    } else {
        f.precision_ = info->precision;
        f.required_ = info->notNull && !info->hasDefault && !info->identity && !info->computed;
    }
    if (info->computed) {
        f.columnReadOnly_ = true;
        f.readOnly_ = true;
    }
    if (info->identity) f.autoInc_ = true;
}

void SqlDataset::setWriteTable(std::shared_ptr<const TableInfo> info) {
    writeInfo_ = std::move(info);
    keyFields_.clear();
    storedFields_.clear();
    if (!writeInfo_) return;
    for (Field* f : fields()) {
        if (!f->isStored() || !writeInfo_->column(f->columnName())) continue;
        storedFields_.push_back(f->index());
        if (f->isKey()) keyFields_.push_back(f->index());
    }
    if (keyFields_.empty()) {
        for (const QString& col : writeInfo_->primaryKey) {
            auto it = std::find_if(storedFields_.begin(), storedFields_.end(),
                                   [&](int i) { return field(i).columnName().compare(col, Qt::CaseInsensitive) == 0; });
            if (it == storedFields_.end()) {
                keyFields_.clear();
                break;
            }
            keyFields_.push_back(*it);
            field(*it).key_ = true;
        }
    }
}

void SqlDataset::markConversion(const Field& f, FieldType natural) {
    if (convert_.size() < size_t(fieldCount())) convert_.resize(size_t(fieldCount()), false);
    const bool converts = f.type() != natural;
    convert_[size_t(f.index())] = converts;
    std::erase(converting_, f.index());
    if (converts) converting_.push_back(f.index());
}

void SqlDataset::clearConversions() {
    convert_.clear();
    converting_.clear();
}

QStringList SqlDataset::identityFields() const {
    QStringList out;
    for (int i : keyFields_) out << field(i).name();
    return out;
}

QString SqlDataset::returningList(std::vector<int>& fields) const {
    QStringList cols;
    for (int i : storedFields_) {
        fields.push_back(i);
        cols << quoteIdentifier(field(i).columnName());
    }
    return cols.join(", ");
}

QString SqlDataset::keyCondition(const Record& r, Params& params) const {
    QStringList conds;
    int n = 0;
    for (int i : keyFields_) {
        const Value& v = r.values[size_t(i)];
        QString col = quoteIdentifier(field(i).columnName());
        if (v.isNull()) {
            conds << col + " IS NULL";
        } else {
            QString p = QString("BRV_K%1").arg(++n);
            conds << col + " = :" + p;
            params.emplace_back(p, v);
        }
    }
    return conds.join(" AND ");
}

void SqlDataset::readReturned(Query& q, const std::vector<int>& fields, Record& r) {
    if (!q.next()) return;
    takeReturned(q, fields, r);
}

// The row `q` is on into the record's fields (and, after them, the row's
// version when it keeps them), then the statement closed.
void SqlDataset::takeReturned(Query& q, const std::vector<int>& fields, Record& r) {
    const Row& row = q.row();
    for (size_t i = 0; i < fields.size() && i < row.size(); ++i)
        r.values[size_t(fields[i])] = fromDatabase(fields[i], row[i]);
    if (keepsVersions() && row.size() > fields.size()) noteVersion(r, row[fields.size()]);
    q.close();
}

// A table's rows carry the number of the transaction that wrote them; a
// view's do not.
bool SqlDataset::keepsVersions() const { return writeInfo_ && !writeInfo_->isView; }

Transaction& SqlDataset::writeTransaction() { return updTra_ ? *updTra_ : resolved_->defaultTransaction(); }

void SqlDataset::noteVersion(Record& r, const Value& number) {
    const Transaction& t = writeTransaction();
    r.version = number.isNull() ? RowVersion{} : RowVersion{number.asInt(), &t, t.serial()};
}

// The row's version stands for what it holds when it was written by an
// earlier unit of work: one still running may have changed the row since
// with another statement, under the same number.
bool SqlDataset::versionGuards(const Record& old) {
    if (!keepsVersions() || old.version.number == 0) return false;
    const Transaction& t = writeTransaction();
    return !(old.version.transaction == &t && old.version.serial == t.serial() && t.isActive());
}

// The INSERT for one set of columns given a value (and of empty ones a
// generator fills), made and prepared once: new row after new row fills
// the same columns.
SqlDataset::InsertStatement& SqlDataset::insertStatement(const Record& r) {
    // Written in place: appended a character at a time it cost more than the lookup.
    QByteArray shape(qsizetype(storedFields_.size()), Qt::Uninitialized);
    char* put = shape.data();
    for (int i : storedFields_) {
        const Field& f = field(i);
        *put++ = char('0' + (r.values[size_t(i)].isNull() ? 0 : 1) + (f.columnReadOnly_ ? 2 : 0) +
                      (f.generator().isEmpty() ? 0 : 4));
    }
    auto it = inserts_.find(shape);
    if (it == inserts_.end()) {
        InsertStatement s;
        QStringList cols, vals, psqlVals;
        for (int i : storedFields_) {
            const Field& f = field(i);
            if (f.columnReadOnly_) continue;
            if (!r.values[size_t(i)].isNull()) {
                cols << quoteIdentifier(f.columnName());
                const QString p = QString("BRV_V%1").arg(s.values.size() + 1);
                vals << ":" + p;
                psqlVals << ":\"" + p + "\"";
                s.values.push_back(i);
            } else if (!f.generator().isEmpty()) {
                cols << quoteIdentifier(f.columnName());
                vals << "NEXT VALUE FOR " + quoteIdentifier(databaseName(f.generator()));
                psqlVals << vals.back();
            }
        }
        QStringList returning = readBack(
            *writeInfo_, storedFields_, keepsVersions() ? std::vector<int>() : keyFields_,
            [this](int i) -> const Field& { return field(i); }, changedByEngine(*resolved_, writeInfo_->name),
            &r.values, s.back);
        if (keepsVersions()) returning << "RDB$RECORD_VERSION";
        s.query = &statement("INSERT INTO " + quoteIdentifier(writeInfo_->name) +
                             (cols.isEmpty() ? QString(" DEFAULT VALUES")
                                             : " (" + cols.join(", ") + ") VALUES (" + vals.join(", ") + ")") +
                             (returning.isEmpty() ? QString() : " RETURNING " + returning.join(", ")));
        s.reads = !returning.isEmpty();
        {
            // Its parameters become the block's, each of its column's type.
            auto columnOf = [this](int i) {
                return quoteIdentifier(writeInfo_->name) + "." + quoteIdentifier(field(i).columnName());
            };
            QStringList inputs, outputs, into;
            for (size_t k = 0; k < s.values.size(); ++k) {
                const QString p = QString("BRV_V%1").arg(k + 1);
                inputs << p + " TYPE OF COLUMN " + columnOf(s.values[k]) + " = :" + p;
                s.psqlNames << p;
            }
            for (size_t k = 0; k < s.back.size(); ++k) {
                const QString p = QString("BRV_R%1").arg(k + 1);
                outputs << p + " TYPE OF COLUMN " + columnOf(s.back[k]);
                into << ":\"" + p + "\"";
            }
            if (keepsVersions()) {
                outputs << "BRV_RN BIGINT";
                into << ":\"BRV_RN\"";
            }
            s.psqlInputs = inputs.join(", ");
            s.psqlOutputs = outputs.join(", ");
            s.psqlStatement =
                "INSERT INTO " + quoteIdentifier(writeInfo_->name) +
                (cols.isEmpty() ? QString(" DEFAULT VALUES")
                                : " (" + cols.join(", ") + ") VALUES (" + psqlVals.join(", ") + ")") +
                (returning.isEmpty() ? QString() : " RETURNING " + returning.join(", ") + " INTO " + into.join(", ")) +
                "; ";
        }
        it = inserts_.emplace(shape, std::move(s)).first;
    }
    return it->second;
}

SqlDataset::InsertPart SqlDataset::insertPartOf(const InsertStatement& s, const Record& r) const {
    InsertPart part{s.psqlInputs, s.psqlOutputs, s.psqlStatement, {}};
    part.values.reserve(s.values.size());
    for (size_t k = 0; k < s.values.size(); ++k)
        part.values.emplace_back(s.psqlNames[qsizetype(k)], r.values[size_t(s.values[k])]);
    return part;
}

SqlDataset::InsertPart SqlDataset::pendingInsert() {
    if (!canWrite()) throw Error(QString("%1 es de solo lectura").arg(name()));
    if (state() != DatasetState::Insert) throw Error(QString("%1 no está añadiendo un registro").arg(name()));
    Record r = newRecord();
    for (int i : storedFields_) r.values[size_t(i)] = field(i).value();
    return insertPartOf(insertStatement(r), r);
}

// The row a caller's block inserted as `part` says, its key among the
// values given or read back, deleted.
void SqlDataset::forgetWritten(const InsertPart& part, const Row& back) {
    auto it = std::find_if(inserts_.begin(), inserts_.end(),
                           [&](const auto& e) { return e.second.psqlStatement == part.statement; });
    if (it == inserts_.end()) throw Error(QString("%1: no se reconoce el registro escrito").arg(name()));
    const InsertStatement& s = it->second;
    Record written = newRecord();
    for (size_t k = 0; k < s.values.size() && k < part.values.size(); ++k)
        written.values[size_t(s.values[k])] = part.values[k].second;
    for (size_t i = 0; i < s.back.size() && i < back.size(); ++i)
        written.values[size_t(s.back[i])] = fromDatabase(s.back[i], back[i]);
    doDelete(written);
}

void SqlDataset::doInsert(Record& r) {
    if (!canWrite()) throw Error(QString("%1 es de solo lectura").arg(name()));
    const InsertStatement& s = insertStatement(r);
    std::optional<std::pair<InsertPart, Row>> answer = std::exchange(insertAnswer_, std::nullopt);
    if (answer) {
        const InsertPart part = insertPartOf(s, r);
        if (part.statement != answer->first.statement || part.values != answer->first.values) {
            // Changed after the caller's block wrote it: that row goes, this one goes in.
            forgetWritten(answer->first, answer->second);
            answer.reset();
        }
    }
    if (answer) {
        // Written already by the caller's block, this very row.
        const Row& back = answer->second;
        for (size_t i = 0; i < s.back.size() && i < back.size(); ++i)
            r.values[size_t(s.back[i])] = fromDatabase(s.back[i], back[i]);
        if (keepsVersions() && back.size() > s.back.size()) noteVersion(r, back[s.back.size()]);
    } else if (insertRunner_) {
        const Row back = insertRunner_(insertPartOf(s, r));
        for (size_t i = 0; i < s.back.size() && i < back.size(); ++i)
            r.values[size_t(s.back[i])] = fromDatabase(s.back[i], back[i]);
        if (keepsVersions() && back.size() > s.back.size()) noteVersion(r, back[s.back.size()]);
    } else {
        Query& q = *s.query;
        int at = 0;
        for (int i : s.values) q.setParamAt(at++, r.values[size_t(i)]);
        runWrite(q);
        if (s.reads) readReturned(q, s.back, r);
    }
    // Rows still to be read on, or back (a window), must not bring it again.
    if (!fetchedAll() || !startsAtFirstRow()) {
        std::vector<Value> key;
        for (int f : keyFields_) key.push_back(r.values[size_t(f)]);
        localInserted_.insert(lookupKey(key));
    }
}

// The UPDATE for one set of changed columns (and of keys that are null),
// made and prepared once: editing row after row changes the same columns.
// Over the row as last read or written (setUpdateIfUnchanged) it compares
// the row's version where this dataset knows it, else every column.
void SqlDataset::doUpdate(const Record& old, Record& r) {
    if (!canWrite()) throw Error(QString("%1 es de solo lectura").arg(name()));
    QByteArray shape(qsizetype(storedFields_.size() + keyFields_.size() + (ifUnchanged_ ? 1 : 0)), Qt::Uninitialized);
    char* put = shape.data();
    bool changed = false;
    for (int i : storedFields_) {
        const bool c = !field(i).columnReadOnly_ && !sameValue(old.values[size_t(i)], r.values[size_t(i)]);
        *put++ = c ? '1' : '0';
        changed = changed || c;
    }
    // Nothing changed: nothing is written, so nobody else's change is touched.
    if (!changed) return;
    for (int i : keyFields_) *put++ = old.values[size_t(i)].isNull() ? 'n' : 'k';
    const bool byVersion = ifUnchanged_ && versionGuards(old);
    if (ifUnchanged_) *put++ = byVersion ? 'v' : 'u';
    auto it = updates_.find(shape);
    if (it == updates_.end()) {
        UpdateStatement u;
        QStringList sets;
        for (size_t k = 0; k < storedFields_.size(); ++k) {
            if (shape[qsizetype(k)] != '1') continue;
            const int i = storedFields_[k];
            sets << quoteIdentifier(field(i).columnName()) + " = :" + QString("BRV_V%1").arg(u.values.size() + 1);
            u.values.push_back(i);
        }
        Params keyParams;
        const QString byKey = keyCondition(old, keyParams);
        QString where = byKey;
        for (int i : keyFields_)
            if (!old.values[size_t(i)].isNull()) u.keys.push_back(i);
        u.byVersion = byVersion;
        if (!ifUnchanged_) {
            // Each column written only over what this workstation read of
            // it, or over the same value: another's change to it meanwhile
            // is refused, not lost; changes to other columns of the row
            // both go in. Stamps (who saved last, when) are no one's edit.
            for (int i : u.values) {
                if (std::find(keyFields_.begin(), keyFields_.end(), i) != keyFields_.end()) continue;
                const Field& f = field(i);
                if (stampColumns().contains(f.columnName().toUpper())) continue;
                QString col = quoteIdentifier(f.columnName());
                // A timestamp shown as a date is compared as one.
                if (f.type() == FieldType::Date && size_t(i) < convert_.size() && convert_[size_t(i)])
                    col = "CAST(" + col + " AS DATE)";
                const qsizetype n = qsizetype(u.guarded.size()) + 1;
                where += QString(" AND (%1 IS NOT DISTINCT FROM :BRV_G%2 OR %1 IS NOT DISTINCT FROM :BRV_N%2)")
                             .arg(col)
                             .arg(n);
                u.guarded.push_back(i);
            }
        }
        if (byVersion) {
            where += " AND RDB$RECORD_VERSION = :BRV_RV";
        } else if (ifUnchanged_) {
            for (int i : storedFields_) {
                const Field& f = field(i);
                if (f.columnReadOnly_ || f.type() == FieldType::Memo || f.type() == FieldType::Blob ||
                    std::find(keyFields_.begin(), keyFields_.end(), i) != keyFields_.end())
                    continue;
                where += " AND " + quoteIdentifier(f.columnName()) +
                         " IS NOT DISTINCT FROM :" + QString("BRV_U%1").arg(u.unchanged.size() + 1);
                u.unchanged.push_back(i);
            }
        }
        QStringList returning = readBack(
            *writeInfo_, storedFields_, keepsVersions() ? std::vector<int>() : keyFields_,
            [this](int i) -> const Field& { return field(i); }, changedByEngine(*resolved_, writeInfo_->name), nullptr,
            u.back);
        // A row gone comes back as a version that is null.
        if (keepsVersions()) returning << "RDB$RECORD_VERSION";
        const QString set = "UPDATE " + quoteIdentifier(writeInfo_->name) + " SET " + sets.join(", ") + " WHERE ";
        u.query = &statement(set + where + (returning.isEmpty() ? QString() : " RETURNING " + returning.join(", ")));
        if (ifUnchanged_) {
            // Its parameters become the block's, each of its column's type.
            auto columnOf = [this](int i) {
                return quoteIdentifier(writeInfo_->name) + "." + quoteIdentifier(field(i).columnName());
            };
            QStringList inputs, outputs, into;
            auto declare = [&](const char* prefix, const std::vector<int>& fields) {
                for (size_t k = 0; k < fields.size(); ++k) {
                    const QString p = QString("BRV_%1%2").arg(prefix).arg(k + 1);
                    inputs << p + " TYPE OF COLUMN " + columnOf(fields[k]) + " = :" + p;
                }
            };
            declare("V", u.values);
            declare("K", u.keys);
            declare("U", u.unchanged);
            for (size_t k = 0; k < u.back.size(); ++k) {
                const QString p = QString("BRV_R%1").arg(k + 1);
                outputs << p + " TYPE OF COLUMN " + columnOf(u.back[k]);
                into << ":\"" + p + "\"";
            }
            if (keepsVersions()) {
                outputs << "BRV_RN BIGINT";
                into << ":\"BRV_RN\"";
            }
            static const QRegularExpression param(":(BRV_(?:[VKU][0-9]+|RV))");
            auto psql = [](QString sql) { return sql.replace(param, ":\"\\1\""); };
            QString guarded = where;
            if (byVersion) {
                // The block's own statements may lock the row, which gives
                // it a version of this transaction: the version is compared,
                // and the row held, before any of them.
                inputs << "BRV_RV BIGINT = :BRV_RV";
                u.psqlVariables = "DECLARE BRV_GUARDA SMALLINT = 0; ";
                u.psqlBefore = psql("SELECT 1 FROM " + quoteIdentifier(writeInfo_->name) + " WHERE " + where +
                                    " WITH LOCK INTO :\"BRV_GUARDA\"; ");
                guarded = byKey + " AND :\"BRV_GUARDA\" = 1";
            }
            u.psqlInputs = inputs.join(", ");
            u.psqlOutputs = outputs.join(", ");
            const QString back =
                returning.isEmpty() ? QString() : " RETURNING " + returning.join(", ") + " INTO " + into.join(", ");
            u.psqlStatement = psql(set + guarded) + back + "; ";
            u.psqlChecked = psql(set + where) + back + "; ";
        }
        if (!keepsVersions() && !keyFields_.empty() && u.keys.size() == keyFields_.size()) {
            for (int k : keyFields_) {
                auto at = std::find(u.back.begin(), u.back.end(), k);
                if (at == u.back.end()) {
                    u.keysBack.clear();
                    break;
                }
                u.keysBack.push_back(size_t(at - u.back.begin()));
            }
        }
        it = updates_.emplace(shape, std::move(u)).first;
    }
    const UpdateStatement& u = it->second;
    if (runner_ && ifUnchanged_) {
        GuardedUpdate g{u.psqlInputs, u.psqlOutputs, u.psqlVariables, u.psqlBefore, u.psqlStatement, {}, u.psqlChecked};
        auto give = [&](const char* prefix, const std::vector<int>& fields, const Record& from) {
            for (size_t k = 0; k < fields.size(); ++k)
                g.values.emplace_back(QString("BRV_%1%2").arg(prefix).arg(k + 1), from.values[size_t(fields[k])]);
        };
        give("V", u.values, r);
        give("K", u.keys, old);
        give("U", u.unchanged, old);
        if (u.byVersion) g.values.emplace_back("BRV_RV", Value(old.version.number));
        const std::optional<Row> back = runner_(g);
        if (!back) throw Error("El registro ya no existe: lo ha borrado o cambiado otro usuario");
        for (size_t i = 0; i < u.back.size() && i < back->size(); ++i)
            r.values[size_t(u.back[i])] = fromDatabase(u.back[i], (*back)[i]);
        if (keepsVersions() && back->size() > u.back.size()) noteVersion(r, (*back)[u.back.size()]);
        return;
    }
    Query& q = *u.query;
    int at = 0;
    for (int i : u.values) q.setParamAt(at++, r.values[size_t(i)]);
    for (int i : u.keys) q.setParamAt(at++, old.values[size_t(i)]);
    for (int i : u.unchanged) q.setParamAt(at++, old.values[size_t(i)]);
    if (u.byVersion) q.setParamAt(at++, Value(old.version.number));
    for (int i : u.guarded) {
        q.setParamAt(at++, old.values[size_t(i)]);
        q.setParamAt(at++, r.values[size_t(i)]);
    }
    runWrite(q);
    bool found;
    if (keepsVersions()) found = q.next() && q.row().size() > u.back.size() && !q.row()[u.back.size()].isNull();
    else if (!u.keysBack.empty())
        found = q.next() &&
                std::any_of(u.keysBack.begin(), u.keysBack.end(), [&](size_t k) { return !q.row()[k].isNull(); });
    else found = q.rowsAffected() != 0;
    if (!found) {
        q.close();
        if (!u.guarded.empty()) refuseChanged(old, r, u.guarded);
        throw Error("El registro ya no existe: lo ha borrado o cambiado otro usuario");
    }
    if (keepsVersions() || !u.keysBack.empty()) takeReturned(q, u.back, r);
    else if (!u.back.empty()) readReturned(q, u.back, r);
}

namespace {

RecordNamer& recordNamer() {
    static RecordNamer namer;
    return namer;
}

QString shown(const Value& v) {
    if (v.isNull()) return QStringLiteral("(vacío)");
    QString s = v.asString().simplified();
    if (s.size() > 60) s = s.left(57) + "...";
    return "«" + s + "»";
}

}  // namespace

void SqlDataset::setRecordNamer(RecordNamer namer) { recordNamer() = std::move(namer); }

QSet<QString>& SqlDataset::stampColumns() {
    static QSet<QString> columns;
    return columns;
}

void SqlDataset::setStampColumns(const QStringList& columns) {
    stampColumns().clear();
    for (const QString& c : columns) stampColumns().insert(c.toUpper());
}

QString SqlDataset::recordName(const Record& r) const {
    auto value = [&](const QString& fieldName) -> Value {
        const Field* f = findField(fieldName);
        return f ? r.values[size_t(f->index())] : Value();
    };
    if (recordNamer()) {
        const QString n = recordNamer()(writeInfo_->name, value);
        if (!n.isEmpty()) return n;
    }
    QStringList key;
    for (int i : keyFields_) key << r.values[size_t(i)].asString().trimmed();
    return QString("el registro %1 de %2").arg(key.join("/"), writeInfo_->name);
}

QString SqlDataset::currentRecordName() const {
    if (!writeInfo_ || currentRow() < 0 || size_t(currentRow()) >= rows().size()) return {};
    return recordName(rows()[size_t(currentRow())]);
}

// A guarded update found no row: the row is gone, or another workstation
// changed some of the columns this one changes since it read them. What
// it holds now becomes what these columns were read as, so the edit,
// kept, goes in when saved again over what the user has now been told.
void SqlDataset::refuseChanged(const Record& old, const Record& r, const std::vector<int>& guarded) {
    Record now = old;
    if (!doRefreshRecordIn(now, &writeTransaction()))
        throw ChangedByOther("El registro ya no existe: lo ha borrado o cambiado otro usuario");
    QStringList names, values;
    std::vector<Record>& all = rows();
    Record* stored = (&old >= all.data() && &old < all.data() + all.size()) ? &all[size_t(&old - all.data())] : nullptr;
    for (int i : guarded) {
        const Value& then = old.values[size_t(i)];
        const Value& is = now.values[size_t(i)];
        if (sameValue(then, is) || sameValue(r.values[size_t(i)], is)) continue;
        // Named as the user reads it: the editor's caption, or one made from the column.
        names << caption(field(i));
        values << QString("%1 ahora es %2 (usted leyó %3; su cambio: %4)")
                      .arg(caption(field(i)), shown(is), shown(then), shown(r.values[size_t(i)]));
        if (stored) stored->values[size_t(i)] = is;
    }
    if (names.isEmpty()) return;  // changed and changed back: the caller says the row was not written
    QString which =
        names.size() == 1 ? names.front() : names.mid(0, names.size() - 1).join(", ") + " y " + names.back();
    QString of = "de " + recordName(old);
    of.replace(QRegularExpression("^de el "), "del ");
    throw ChangedByOther(QString("Otro usuario ha cambiado %1 %2 desde que la leyó: %3.\n"
                                 "Su cambio sigue en pantalla: guárdelo otra vez para escribirlo encima, "
                                 "o cancélelo para ver lo que guardó el otro usuario.")
                             .arg(which, of, values.join("; ")));
}

void SqlDataset::doDelete(const Record& r) {
    if (!canWrite()) throw Error(QString("%1 es de solo lectura").arg(name()));
    Params params;
    QString sql = "DELETE FROM " + quoteIdentifier(writeInfo_->name) + " WHERE " + keyCondition(r, params);
    Query& q = statement(sql);
    bindParams(q, params);
    runWrite(q);
    if (q.rowsAffected() == 0) throw Error("El registro ya no existe: lo ha borrado o cambiado otro usuario");
}

bool SqlDataset::doRefreshRecord(Record& r, bool lock) {
    if (!canWrite()) return true;
    return doRefreshRecordIn(r, transaction(), lock);
}

bool SqlDataset::doRefreshRecordIn(Record& r, Transaction* t, bool lock) {
    std::vector<int> back;
    QString list = returningList(back);
    Params params;
    QString sql = "SELECT " + list + " FROM " + quoteIdentifier(writeInfo_->name) + " WHERE " +
                  keyCondition(r, params) + (lock ? QString(" WITH LOCK") : QString());
    Query& q = statement(sql);
    bindParams(q, params);
    q.setTransaction(t);
    q.executeForFirstRow();
    if (!q.next()) {
        q.close();
        return false;
    }
    Row row = q.row();
    q.close();
    for (size_t i = 0; i < back.size() && i < row.size(); ++i)
        r.values[size_t(back[i])] = fromDatabase(back[i], row[i]);
    r.version = {};  // as read, whoever wrote it
    return true;
}

}  // namespace db
