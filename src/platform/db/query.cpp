#include "platform/db/query.h"

#include "platform/db/firebird.h"
#include "platform/db/sql_params.h"
#include "platform/db/statement_cache.h"
#include "platform/db/transaction.h"

#include <ibase.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

namespace db {

using namespace Firebird;

namespace {

constexpr unsigned CS_NONE = 0;
constexpr unsigned CS_OCTETS = 1;
constexpr unsigned CS_UTF8 = 4;

int bytesPerChar(unsigned cs) {
    switch (cs) {
    case CS_UTF8: return 4;
    case 3: return 3;  // UNICODE_FSS
    case 5: case 6: case 44: case 56: case 57: case 67: case 68: return 2;
    default: return 1;
    }
}

Type typeOf(unsigned sqlType, int subType, int scale, unsigned charSet) {
    switch (sqlType) {
    case SQL_TEXT:
    case SQL_VARYING: return charSet == CS_OCTETS ? Type::Blob : Type::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return scale < 0 ? Type::Decimal : Type::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Type::Float;
    case SQL_TIMESTAMP: return Type::Timestamp;
    case SQL_TYPE_DATE: return Type::Date;
    case SQL_TYPE_TIME: return Type::Time;
    case SQL_BOOLEAN: return Type::Boolean;
    case SQL_BLOB: return subType == 1 ? Type::Text : Type::Blob;
    default: return Type::Null;
    }
}

bool isTextType(unsigned t) { return t == SQL_TEXT || t == SQL_VARYING; }
bool isExactType(unsigned t) { return t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64; }

ISC_DATE encodeDate(const QDate& d) { return fb::util()->encodeDate(d.year(), d.month(), d.day()); }
ISC_TIME encodeTime(const QTime& t) {
    return fb::util()->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10);
}
QDate decodeDate(ISC_DATE v) {
    unsigned y, m, d;
    fb::util()->decodeDate(v, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}
QTime decodeTime(ISC_TIME v) {
    unsigned h, m, s, f;
    fb::util()->decodeTime(v, &h, &m, &s, &f);
    return QTime(int(h), int(m), int(s), int(f / 10));
}

// Without TZ the C library looks at /etc/localtime again for every local
// time it converts; named once, the zone is read once. The same zone, so
// no time changes.
bool zoneNamedOnce() {
    if (std::getenv("TZ")) return true;
    char link[512];
    const ssize_t n = readlink("/etc/localtime", link, sizeof link - 1);
    QString zone = ":/etc/localtime";
    if (n > 0) {
        const QString target = QString::fromLocal8Bit(link, int(n));
        const int at = target.indexOf("zoneinfo/");
        if (at >= 0) zone = target.mid(at + 9);
    }
    setenv("TZ", zone.toLocal8Bit().constData(), 0);
    tzset();
    return true;
}

QDateTime localDateTime(const QDate& d, const QTime& t) {
    static const bool named = zoneNamedOnce();
    (void)named;
    return QDateTime(d, t);
}

QString rtrimBlanks(const char* p, int len) {
    while (len > 0 && p[len - 1] == ' ') --len;
    return QString::fromUtf8(p, len);
}

// Metadata made for one execution; released on scope exit.
struct MetaHolder {
    IMessageMetadata* m = nullptr;
    ~MetaHolder() { if (m) m->release(); }
};

}  // namespace

Query::Query(Connection& connection, const QString& sql) : conn_(&connection) {
    conn_->addResource(this);
    if (!sql.isEmpty()) setSql(sql);
}

Query::Query(Connection& connection, Transaction& transaction, const QString& sql)
    : conn_(&connection), tra_(&transaction) {
    conn_->addResource(this);
    if (!sql.isEmpty()) setSql(sql);
}

Query::~Query() {
    if (conn_) {
        try {
            unprepare();
        } catch (...) {
        }
        conn_->removeResource(this);
    }
}

void Query::setSql(const QString& sql) {
    unprepare();
    sql_ = sql;
    bool rewrite = rewriteSet_ ? rewrite_ : !hasPsqlBody(sql);
    ParsedSql p = parseSql(sql, rewrite);
    names_ = p.names;
    values_.assign(size_t(names_.size()), Value());
}

void Query::setTransaction(Transaction* t) {
    close();
    tra_ = t;
}

void Query::setParamRewriting(bool on) {
    rewriteSet_ = true;
    rewrite_ = on;
    if (!sql_.isEmpty()) {
        std::vector<std::pair<QString, Value>> keep;
        for (int i = 0; i < names_.size(); ++i) keep.emplace_back(names_[i], values_[size_t(i)]);
        setSql(QString(sql_));
        for (auto& [n, v] : keep)
            if (hasParam(n)) setParam(n, v);
    }
}

QStringList Query::paramNames() const {
    QStringList out;
    for (const QString& n : names_)
        if (!out.contains(n)) out << n;
    return out;
}

bool Query::hasParam(const QString& name) const { return names_.contains(name.toUpper()); }

void Query::setParam(const QString& name, const Value& v) {
    QString key = name.toUpper();
    bool found = false;
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i] == key) { values_[size_t(i)] = v; found = true; }
    if (!found) throw Error(QString("Parámetro desconocido: %1").arg(name));
}

void Query::setParams(const Params& params) {
    for (const auto& [n, v] : params) setParam(n, v);
}

Value Query::param(const QString& name) const {
    int i = names_.indexOf(name.toUpper());
    if (i < 0) throw Error(QString("Parámetro desconocido: %1").arg(name));
    return values_[size_t(i)];
}

void Query::clearParams() { values_.assign(values_.size(), Value()); }

Transaction& Query::effectiveTransaction(bool cursor) {
    if (tra_) return *tra_;
    Transaction& def = conn_->defaultTransaction();
    if (def.isActive()) return def;
    if (cursor && !writable_ && stmtType_ == isc_info_sql_stmt_select)
        return sql_.contains(QLatin1String("MON$"), Qt::CaseInsensitive) ? detail::monitorTransaction(*conn_)
                                                                         : conn_->readTransaction();
    return def;
}

void Query::prepare() {
    if (stmt_) return;
    if (!conn_) throw Error("La conexión ya no existe");
    if (sql_.trimmed().isEmpty()) throw Error("No hay sentencia SQL");
    IAttachment* att = conn_->attachment();
    // Prepare inside the transaction the statement will run in when it is
    // active (it may see tables created in it), else in the read transaction.
    Transaction* t = tra_;
    if (!t || !t->isActive()) {
        Transaction& def = conn_->defaultTransaction();
        t = def.isActive() ? &def : &conn_->readTransaction();
    }
    bool implicit = false;
    ITransaction* h = t->handleForStatement(implicit);
    bool rewrite = rewriteSet_ ? rewrite_ : !hasPsqlBody(sql_);
    std::string text = parseSql(sql_, rewrite).sql;
    fb::Status st;
    try {
        fb::call(sql_, [&] {
            stmt_ = att->prepare(&st, h, unsigned(text.size()), text.c_str(), SQL_DIALECT_V6,
                                 IStatement::PREPARE_PREFETCH_METADATA);
            stmtType_ = stmt_->getType(&st);
        });
        describe();
    } catch (...) {
        t->statementDone(implicit, true);
        throw;
    }
    t->statementDone(implicit, true);
    if (t == &conn_->readTransaction()) detail::readDone(*conn_);
}

void Query::describe() {
    fb::Status st;
    fb::call(sql_, [&] {
        inMeta_ = stmt_->getInputMetadata(&st);
        outMeta_ = stmt_->getOutputMetadata(&st);
        columns_.clear();
        unsigned n = outMeta_->getCount(&st);
        for (unsigned i = 0; i < n; ++i) {
            Column c;
            c.name = QString::fromUtf8(outMeta_->getAlias(&st, i));
            c.field = QString::fromUtf8(outMeta_->getField(&st, i));
            c.relation = QString::fromUtf8(outMeta_->getRelation(&st, i));
            c.sqlType = int(outMeta_->getType(&st, i));
            c.subType = outMeta_->getSubType(&st, i);
            c.scale = -outMeta_->getScale(&st, i);
            c.length = int(outMeta_->getLength(&st, i));
            c.charSet = int(outMeta_->getCharSet(&st, i));
            c.nullable = outMeta_->isNullable(&st, i);
            c.type = typeOf(unsigned(c.sqlType), c.subType, -c.scale, unsigned(c.charSet));
            if (isTextType(unsigned(c.sqlType))) c.charLength = c.length / bytesPerChar(unsigned(c.charSet));
            if (c.scale < 0) c.scale = 0;
            columns_.push_back(c);
        }
        outBuf_.assign(outMeta_->getMessageLength(&st), 0);
    });
    if (unsigned(names_.size()) != fb::call(sql_, [&] { fb::Status s2; return inMeta_->getCount(&s2); }))
        throw Error(QString("Los parámetros de la sentencia no cuadran (%1 nombres)").arg(names_.size()), 0, 0, {});
}

bool Query::isSelect() {
    prepare();
    return (stmtType_ == isc_info_sql_stmt_select || stmtType_ == isc_info_sql_stmt_select_for_upd) &&
           !columns_.empty();
}

void Query::buildInput(ITransaction* tra, std::vector<unsigned char>& buf, IMessageMetadata*& meta) {
    fb::Status st;
    unsigned n = inMeta_->getCount(&st);
    if (n == 0) {
        meta = nullptr;
        buf.clear();
        return;
    }
    IMetadataBuilder* b = inMeta_->getBuilder(&st);
    // What each value is sent as; the engine converts to the parameter's type.
    std::vector<Value> send(values_);
    for (unsigned i = 0; i < n; ++i) {
        Value& v = send[i];
        if (v.isNull()) continue;
        unsigned described = inMeta_->getType(&st, i);
        unsigned describedCs = inMeta_->getCharSet(&st, i);
        switch (v.type()) {
        case Type::Integer:
            if (described == SQL_BOOLEAN) { v = Value(v.asBool()); b->setType(&st, i, SQL_BOOLEAN); break; }
            b->setType(&st, i, SQL_INT64); b->setScale(&st, i, 0); b->setLength(&st, i, 8);
            break;
        case Type::Decimal:
            b->setType(&st, i, SQL_INT64); b->setLength(&st, i, 8);
            b->setScale(&st, i, -v.exact().scale);
            break;
        case Type::Float:
            b->setType(&st, i, SQL_DOUBLE); b->setScale(&st, i, 0); b->setLength(&st, i, 8);
            break;
        case Type::Boolean:
            if (isExactType(described)) { v = Value(qint64(v.asBool() ? 1 : 0)); b->setType(&st, i, SQL_INT64); b->setScale(&st, i, 0); b->setLength(&st, i, 8); break; }
            b->setType(&st, i, SQL_BOOLEAN); b->setLength(&st, i, 1);
            break;
        case Type::Date: b->setType(&st, i, SQL_TYPE_DATE); b->setLength(&st, i, 4); break;
        case Type::Time: b->setType(&st, i, SQL_TYPE_TIME); b->setLength(&st, i, 4); break;
        case Type::Timestamp: b->setType(&st, i, SQL_TIMESTAMP); b->setLength(&st, i, 8); break;
        case Type::Text:
        case Type::Blob: {
            if (described == SQL_BLOB) break;  // stays a blob; written below
            QByteArray bytes = v.type() == Type::Text ? v.asString().toUtf8() : v.asBytes();
            b->setType(&st, i, SQL_VARYING);
            b->setLength(&st, i, unsigned(std::max<qsizetype>(1, bytes.size())));
            unsigned cs = v.type() == Type::Blob ? CS_OCTETS
                          : (isTextType(described) && describedCs == CS_OCTETS) ? CS_OCTETS
                                                                               : CS_UTF8;
            b->setCharSet(&st, i, cs);
            break;
        }
        case Type::Null: break;
        }
    }
    meta = b->getMetadata(&st);
    b->release();
    buf.assign(meta->getMessageLength(&st), 0);
    for (unsigned i = 0; i < n; ++i) {
        const Value& v = send[i];
        short* nullInd = reinterpret_cast<short*>(&buf[meta->getNullOffset(&st, i)]);
        unsigned char* p = &buf[meta->getOffset(&st, i)];
        if (v.isNull()) { *nullInd = -1; continue; }
        *nullInd = 0;
        unsigned t = meta->getType(&st, i);
        switch (t) {
        case SQL_INT64: {
            qint64 x = v.type() == Type::Decimal ? v.asDecimal(-meta->getScale(&st, i)).units : v.asInt();
            std::memcpy(p, &x, 8);
            break;
        }
        case SQL_DOUBLE: { double d = v.asDouble(); std::memcpy(p, &d, 8); break; }
        case SQL_BOOLEAN: *p = v.asBool() ? 1 : 0; break;
        case SQL_TYPE_DATE: { ISC_DATE d = encodeDate(v.asDate()); std::memcpy(p, &d, 4); break; }
        case SQL_TYPE_TIME: { ISC_TIME d = encodeTime(v.asTime()); std::memcpy(p, &d, 4); break; }
        case SQL_TIMESTAMP: {
            QDateTime dt = v.asDateTime();
            ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
            std::memcpy(p, &ts, 8);
            break;
        }
        case SQL_VARYING: {
            QByteArray bytes = v.type() == Type::Text ? v.asString().toUtf8() : v.asBytes();
            unsigned short len = (unsigned short)bytes.size();
            std::memcpy(p, &len, 2);
            std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
            break;
        }
        case SQL_BLOB: {
            QByteArray bytes = v.type() == Type::Text ? v.asString().toUtf8() : v.asBytes();
            ISC_QUAD id;
            IBlob* blob = conn_->attachment()->createBlob(&st, tra, &id, 0, nullptr);
            for (qsizetype off = 0; off < bytes.size(); off += 32768) {
                unsigned chunk = unsigned(std::min<qsizetype>(32768, bytes.size() - off));
                blob->putSegment(&st, chunk, bytes.constData() + off);
            }
            blob->close(&st);
            std::memcpy(p, &id, sizeof id);
            break;
        }
        default:
            throw Error(QString("Tipo de parámetro no admitido en la posición %1").arg(i + 1));
        }
    }
}

void Query::decodeRow(ITransaction* tra) {
    fb::Status st;
    row_.assign(columns_.size(), Value());
    for (unsigned i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        const unsigned char* base = outBuf_.data();
        short nullInd = *reinterpret_cast<const short*>(base + outMeta_->getNullOffset(&st, i));
        if (nullInd) continue;
        const unsigned char* p = base + outMeta_->getOffset(&st, i);
        int scale = outMeta_->getScale(&st, i);
        switch (unsigned(c.sqlType)) {
        case SQL_TEXT:
            if (unsigned(c.charSet) == CS_OCTETS)
                row_[i] = Value(QByteArray(reinterpret_cast<const char*>(p), c.length));
            else
                row_[i] = Value(rtrimBlanks(reinterpret_cast<const char*>(p), c.length));
            break;
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, p, 2);
            const char* d = reinterpret_cast<const char*>(p + 2);
            if (unsigned(c.charSet) == CS_OCTETS) row_[i] = Value(QByteArray(d, len));
            else row_[i] = Value(QString::fromUtf8(d, len));
            break;
        }
        case SQL_SHORT: case SQL_LONG: case SQL_INT64: {
            qint64 x = 0;
            if (c.sqlType == SQL_SHORT) { qint16 s; std::memcpy(&s, p, 2); x = s; }
            else if (c.sqlType == SQL_LONG) { qint32 s; std::memcpy(&s, p, 4); x = s; }
            else std::memcpy(&x, p, 8);
            row_[i] = scale < 0 ? Value(Decimal{x, -scale}) : Value(x);
            break;
        }
        case SQL_FLOAT: { float f; std::memcpy(&f, p, 4); row_[i] = Value(double(f)); break; }
        case SQL_DOUBLE: case SQL_D_FLOAT: { double d; std::memcpy(&d, p, 8); row_[i] = Value(d); break; }
        case SQL_BOOLEAN: row_[i] = Value(*p != 0); break;
        case SQL_TYPE_DATE: { ISC_DATE d; std::memcpy(&d, p, 4); row_[i] = Value(decodeDate(d)); break; }
        case SQL_TYPE_TIME: { ISC_TIME t; std::memcpy(&t, p, 4); row_[i] = Value(decodeTime(t)); break; }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, 8);
            row_[i] = Value(localDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time)));
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            QByteArray data;
            IBlob* blob = conn_->attachment()->openBlob(&st, tra, &id, 0, nullptr);
            char chunk[32768];
            for (;;) {
                unsigned got = 0;
                int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) data.append(chunk, got);
                else break;
            }
            blob->close(&st);
            row_[i] = c.subType == 1 ? Value(QString::fromUtf8(data)) : Value(data);
            break;
        }
        default: break;  // arrays and others are not used by the schema
        }
    }
}

void Query::execute() {
    prepare();
    close();
    // Statements kept prepared, and read transactions that read the table,
    // would hold what the DDL changes.
    if (stmtType_ == isc_info_sql_stmt_ddl) detail::makeRoomForDdl();
    affected_ = 0;
    bool cursor = isSelect();
    Transaction& t = effectiveTransaction(cursor);
    bool implicit = false;
    ITransaction* h = t.handleForStatement(implicit);
    fb::Status st;
    try {
        std::vector<unsigned char> inBuf;
        MetaHolder in;
        buildInput(h, inBuf, in.m);
        if (cursor) {
            cursor_ = stmt_->openCursor(&st, h, in.m, in.m ? inBuf.data() : nullptr, outMeta_, 0);
            cursorTra_ = &t;
            cursorHandle_ = h;
            cursorImplicit_ = implicit;
            if (&t == &conn_->readTransaction()) detail::readCursorOpened(*conn_);
            return;
        }
        bool hasOut = !columns_.empty();
        stmt_->execute(&st, h, in.m, in.m ? inBuf.data() : nullptr, hasOut ? outMeta_ : nullptr,
                       hasOut ? outBuf_.data() : nullptr);
        affected_ = qint64(stmt_->getAffectedRecords(&st));
        if (hasOut) {
            decodeRow(h);
            pendingRow_ = true;
        }
    } catch (const FbException& e) {
        Error err = fb::toError(e, sql_);
        try { t.statementDone(implicit, false); } catch (...) {}
        throw err;
    } catch (...) {
        try { t.statementDone(implicit, false); } catch (...) {}
        throw;
    }
    t.statementDone(implicit, true);
    if (&t == &conn_->readTransaction()) detail::readDone(*conn_);
}

bool Query::next() {
    if (pendingRow_) {
        pendingRow_ = false;
        return true;
    }
    if (!cursor_) return false;
    fb::Status st;
    try {
        if (cursor_->fetchNext(&st, outBuf_.data()) == IStatus::RESULT_OK) {
            decodeRow(cursorHandle_);
            return true;
        }
    } catch (const FbException& e) {
        Error err = fb::toError(e, sql_);
        try { finishCursor(false); } catch (...) {}
        throw err;
    }
    finishCursor(true);
    return false;
}

void Query::finishCursor(bool ok) {
    if (!cursor_) return;
    fb::Status st;
    IResultSet* c = cursor_;
    cursor_ = nullptr;
    try {
        c->close(&st);
    } catch (const FbException&) {
        c->release();
    }
    Transaction* t = cursorTra_;
    cursorTra_ = nullptr;
    if (t) t->statementDone(cursorImplicit_, ok);
    if (t && conn_ && t == &conn_->readTransaction()) detail::readCursorClosed(*conn_);
}

void Query::close() {
    pendingRow_ = false;
    finishCursor(true);
}

std::vector<Row> Query::fetchAll() {
    std::vector<Row> rows;
    while (next()) rows.push_back(row_);
    return rows;
}

int Query::columnCount() {
    prepare();
    return int(columns_.size());
}

const Column& Query::column(int i) {
    prepare();
    return columns_.at(size_t(i));
}

const std::vector<Column>& Query::columns() {
    prepare();
    return columns_;
}

int Query::columnIndex(const QString& name) {
    prepare();
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

const Value& Query::value(int i) { return row_.at(size_t(i)); }

const Value& Query::value(const QString& name) {
    int i = columnIndex(name);
    if (i < 0 || size_t(i) >= row_.size()) throw Error(QString("Campo no encontrado: %1").arg(name));
    return row_[size_t(i)];
}

qint64 Query::exec(Connection& c, const QString& sql, const Params& params, Transaction* t) {
    CachedQuery q(c, sql, t);
    q->setParams(params);
    q->execute();
    q->close();
    return q->rowsAffected();
}

Value Query::scalar(Connection& c, const QString& sql, const Params& params, Transaction* t) {
    CachedQuery q(c, sql, t);
    q->setParams(params);
    q->execute();
    Value v;
    if (q->next() && !q->row().empty()) v = q->row().front();
    q->close();
    return v;
}

void Query::unprepare() {
    close();
    fb::Status st;
    if (stmt_) {
        try {
            stmt_->free(&st);
        } catch (const FbException&) {
            stmt_->release();
        }
        stmt_ = nullptr;
    }
    if (inMeta_) { inMeta_->release(); inMeta_ = nullptr; }
    if (outMeta_) { outMeta_->release(); outMeta_ = nullptr; }
    columns_.clear();
}

void Query::connectionClosing() {
    try {
        unprepare();
    } catch (...) {
        cursor_ = nullptr;
        stmt_ = nullptr;
    }
}

void Query::connectionDestroyed() {
    cursor_ = nullptr;
    stmt_ = nullptr;
    if (inMeta_) { inMeta_->release(); inMeta_ = nullptr; }
    if (outMeta_) { outMeta_->release(); outMeta_ = nullptr; }
    conn_ = nullptr;
}

}  // namespace db
