/*
 * Runs SQL on Firebird: named parameters become numbered positions, their values are laid out in
 * an input message, and rows come back from an output message as Values. A statement is prepared
 * when first needed; execution then either opens a cursor or runs at once and leaves its one row
 * waiting in pendingRow_, and next() and nextInto() hide the difference. A handle taken from a
 * transaction is matched by statementDone, after the execution or, for a cursor, when it is
 * finished. close() ends the cursor and keeps the statement prepared, while unprepare() gives up
 * both, so new values need no new prepare but a new text does.
 */
#include "platform/db/query.h"

#include "platform/db/firebird.h"
#include "platform/db/sql_params.h"
#include "platform/db/statement_cache.h"
#include "platform/db/statement_count.h"
#include "platform/db/transaction.h"

#include <ibase.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <QMutex>
#include <QSet>

namespace db {

using namespace Firebird;

namespace {

// Raised just before the engine is called, so failed executions count too, and a select refused as
// a singleton counts again when its cursor opens. Relaxed order is enough: the number guards no
// other data.
std::atomic<quint64> sentencias{0};

// A local static is built on first use, whatever the order in which other files' globals start. It
// is returned by reference so that watchPlans can replace it.
PlanWatcher& planWatcher() {
    static PlanWatcher w;
    return w;
}

constexpr unsigned CS_NONE = 0;
// Text in this set is plain bytes: typeOf reports such a column as Blob, and buildInput labels
// values with it so that the engine converts nothing.
constexpr unsigned CS_OCTETS = 1;
constexpr unsigned CS_UTF8 = 4;

// The widest character of a set, to turn a described length in bytes into characters: a UTF-8
// column of 80 bytes holds 80 / 4 = 20. Sets not listed count as one byte a character.
int bytesPerChar(unsigned cs) {
    switch (cs) {
    case CS_UTF8: return 4;
    case 3: return 3;  // UNICODE_FSS
    case 5:
    case 6:
    case 44:
    case 56:
    case 57:
    case 67:
    case 68: return 2;
    default: return 1;
    }
}

// Takes the scale with the engine's sign: NUMERIC(9,2) arrives as SQL_LONG with scale -2 and is a
// Decimal, while scale 0 is an Integer. Types not listed give Type::Null, and decodingOf answers
// None for the same ones, so their values stay null.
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

// A value of the message, where it may lie unaligned.
template <class T>
T load(const unsigned char* p) {
    // Copying the bytes is defined at any address, where reading through a cast pointer would not
    // be; T has to be trivially copyable.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool isTextType(unsigned t) { return t == SQL_TEXT || t == SQL_VARYING; }
// Types whose value is an integer with a scale; buildInput sends a Boolean to such a parameter as
// 1 or 0.
bool isExactType(unsigned t) { return t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64; }

ISC_DATE encodeDate(const QDate& d) { return fb::util()->encodeDate(d.year(), d.month(), d.day()); }
// The engine's fractions are tenths of a millisecond, hence the factor: 250 ms goes as 2500.
ISC_TIME encodeTime(const QTime& t) { return fb::util()->encodeTime(t.hour(), t.minute(), t.second(), t.msec() * 10); }
// Firebird counts days from 17 November 1858 (the modified Julian day) and
// time in ten-thousandths of a second: plain arithmetic, no call a column.
QDate decodeDate(ISC_DATE v) { return QDate::fromJulianDay(qint64(v) + 2400001); }
// Anything finer than a millisecond is dropped: 12345 units give 1234 ms.
QTime decodeTime(ISC_TIME v) { return QTime::fromMSecsSinceStartOfDay(int(v / 10)); }

// A statement done well on `t`; the shared read transaction may end later.
void statementEnded(Connection& c, Transaction& t, bool implicit) {
    // The test below compares addresses, so a caller's own transaction or the connection's default
    // one does not reach readDone.
    t.statementDone(implicit, true);
    if (&t == &c.readTransaction()) detail::readDone(c);
}

}  // namespace

// Only parses the text; the engine first sees it in prepare(). Without a text the query stays
// empty, and prepare() throws until setSql gives it one.
Query::Query(Connection& connection, const QString& sql) : conn_(&connection) {
    conn_->addResource(this);
    if (!sql.isEmpty()) setSql(sql);
}

// A transaction given here wins over the choices of effectiveTransaction. Only its address is
// kept, so it must live as long as the query uses it.
Query::Query(Connection& connection, Transaction& transaction, const QString& sql)
    : conn_(&connection), tra_(&transaction) {
    conn_->addResource(this);
    if (!sql.isEmpty()) setSql(sql);
}

// An exception leaving a destructor would end the program, so errors of the release are dropped,
// and the query is still taken off the connection's list. After connectionDestroyed conn_ is null
// and nothing is left to do.
Query::~Query() {
    if (conn_) {
        try {
            unprepare();
        } catch (...) {
        }
        conn_->removeResource(this);
    }
}

// The prepared statement belongs to the old text, so it goes first. Parameter values all return to
// null, even those whose names appear in the new text too.
void Query::setSql(const QString& sql) {
    unprepare();
    sql_ = sql;
    // In a PSQL body a colon marks a variable, so such a text is not rewritten unless
    // setParamRewriting says so. prepare() has to decide the same way, or names_ would not match
    // the parameters the engine finds.
    bool rewrite = rewriteSet_ ? rewrite_ : !hasPsqlBody(sql);
    ParsedSql p = parseSql(sql, rewrite);
    names_ = p.names;
    values_.assign(size_t(names_.size()), Value());
    firstOf_.clear();
    nextOf_.assign(size_t(names_.size()), -1);
    // Links the positions that share a name. Names X, X, Y, walked from the end, leave firstOf_
    // with X at 0 and Y at 2, and nextOf_ as 1, -1, -1, so that setParam on X writes 0 and then 1.
    for (int i = int(names_.size()); i-- > 0;) {
        auto it = firstOf_.find(names_[i]);
        if (it != firstOf_.end()) {
            nextOf_[size_t(i)] = *it;
            *it = i;
        } else {
            firstOf_.insert(names_[i], i);
        }
    }
}

// An open cursor belongs to the transaction it was opened in, so it is closed before the change.
// The statement stays prepared, as it belongs to the attachment; null brings back the choice made
// by effectiveTransaction.
void Query::setTransaction(Transaction* t) {
    close();
    tra_ = t;
}

void Query::setParamRewriting(bool on) {
    // A kept statement asked again stays prepared.
    if (rewriteSet_ && rewrite_ == on) return;
    // From here on the explicit choice replaces the guess made from hasPsqlBody, also for texts
    // set later.
    rewriteSet_ = true;
    rewrite_ = on;
    if (!sql_.isEmpty()) {
        // setSql empties the values, so they are kept by name and put back afterwards; a name the
        // new parse no longer finds is dropped.
        std::vector<std::pair<QString, Value>> keep;
        for (int i = 0; i < names_.size(); ++i) keep.emplace_back(names_[i], values_[size_t(i)]);
        setSql(QString(sql_));
        for (auto& [n, v] : keep)
            if (hasParam(n)) setParam(n, v);
    }
}

// names_ has one entry per position; this gives each name once, in order of first appearance.
QStringList Query::paramNames() const {
    QStringList out;
    for (const QString& n : names_)
        if (!out.contains(n)) out << n;
    return out;
}

bool Query::hasParam(const QString& name) const { return firstOf_.contains(name) || firstOf_.contains(name.toUpper()); }

void Query::setParam(const QString& name, const Value& v) {
    // Names are kept in capitals, as callers mostly write them: no copy then.
    auto it = firstOf_.constFind(name);
    if (it == firstOf_.cend()) it = firstOf_.constFind(name.toUpper());
    if (it == firstOf_.cend()) throw Error(QString("Parámetro desconocido: %1").arg(name));
    // Follows the chain to every position of the name, until -1. The message is written at
    // execution, so a cursor already open does not see the new value.
    for (int i = *it; i >= 0; i = nextOf_[size_t(i)]) values_[size_t(i)] = v;
}

// An unknown name throws from setParam, and the pairs before it are then already set.
void Query::setParams(const Params& params) {
    for (const auto& [n, v] : params) setParam(n, v);
}

// Reads the first position of the name, which is enough because setParam gives all of its
// positions the same value.
Value Query::param(const QString& name) const {
    int i = names_.indexOf(name.toUpper());
    if (i < 0) throw Error(QString("Parámetro desconocido: %1").arg(name));
    return values_[size_t(i)];
}

// The count is kept, since buildInput indexes values_ by parameter position.
void Query::clearParams() { values_.assign(values_.size(), Value()); }

// In order: the transaction given; the default one when active, so that its uncommitted changes
// are seen; for a plain select not marked writable, a shared reading one; otherwise the default. A
// SELECT FOR UPDATE has another statement type and so takes the default.
Transaction& Query::effectiveTransaction(bool cursor) {
    if (tra_) return *tra_;
    Transaction& def = conn_->defaultTransaction();
    if (def.isActive()) return def;
    // Monitoring tables show a snapshot fixed for the life of their transaction, so selects on
    // them do not use the shared read transaction. The test covers the whole text, literals and
    // comments included.
    if (cursor && !writable_ && stmtType_ == isc_info_sql_stmt_select)
        return sql_.contains(QLatin1String("MON$"), Qt::CaseInsensitive) ? detail::monitorTransaction(*conn_)
                                                                         : conn_->readTransaction();
    return def;
}

// Returns at once when already prepared, so the methods that need the description simply call it
// first.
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
            // The flag brings the description of parameters and columns back with the prepare
            // itself, sparing describe() further exchanges with a server.
            stmt_ = att->prepare(&st, h, unsigned(text.size()), text.c_str(), SQL_DIALECT_V6,
                                 IStatement::PREPARE_PREFETCH_METADATA);
            stmtType_ = stmt_->getType(&st);
        });
        // The plan is asked for only when someone watches. The engine may have none for a
        // statement, and the watcher then gets an empty string.
        if (const PlanWatcher& w = planWatcher()) {
            QString plan;
            fb::call(sql_, [&] {
                if (const char* p = stmt_->getPlan(&st, false)) plan = QString::fromUtf8(p).trimmed();
            });
            w(sql_, plan);
        }
        describe();
    } catch (...) {
        t->statementDone(implicit, true);
        throw;
    }
    t->statementDone(implicit, true);
    if (t == &conn_->readTransaction()) detail::readDone(*conn_);
}

// Keeps what later steps need from the engine's description: columns, the buffer for one row with
// its offsets, how to decode each column, and the input slots. Executing and fetching then ask for
// none of it again.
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
            // The engine's -2 becomes 2, a number of decimals. The sign is turned back for typeOf,
            // which expects the engine's, and a result below zero is raised to 0 afterwards.
            c.scale = -outMeta_->getScale(&st, i);
            c.length = int(outMeta_->getLength(&st, i));
            c.charSet = int(outMeta_->getCharSet(&st, i));
            c.nullable = outMeta_->isNullable(&st, i);
            c.type = typeOf(unsigned(c.sqlType), c.subType, -c.scale, unsigned(c.charSet));
            if (isTextType(unsigned(c.sqlType))) c.charLength = c.length / bytesPerChar(unsigned(c.charSet));
            if (c.scale < 0) c.scale = 0;
            columns_.push_back(c);
        }
        // A single buffer that each fetch overwrites: whatever points into it is good only until
        // the next row.
        outBuf_.assign(outMeta_->getMessageLength(&st), 0);
        outOffsets_.assign(n, 0);
        outNullOffsets_.assign(n, 0);
        for (unsigned i = 0; i < n; ++i) {
            outOffsets_[i] = outMeta_->getOffset(&st, i);
            outNullOffsets_[i] = outMeta_->getNullOffset(&st, i);
        }
        // Reads columns_, so it has to come after the loop that fills them.
        describeDecoding();
        const unsigned in = inMeta_->getCount(&st);
        inSlots_.assign(in, Slot());
        for (unsigned i = 0; i < in; ++i)
            inSlots_[i] = {inMeta_->getType(&st, i), inMeta_->getScale(&st, i), inMeta_->getLength(&st, i),
                           inMeta_->getCharSet(&st, i)};
    });
    // values_ has one entry per name and buildInput walks it by the engine's count, so a
    // difference would read outside it.
    if (names_.size() != qsizetype(inSlots_.size()))
        throw Error(QString("Los parámetros de la sentencia no cuadran (%1 nombres)").arg(names_.size()), 0, 0, {});
}

// Having columns is not enough: EXECUTE PROCEDURE may return some and still runs without a cursor.
// The kind is known only from the engine, hence the prepare().
bool Query::isSelect() {
    prepare();
    return (stmtType_ == isc_info_sql_stmt_select || stmtType_ == isc_info_sql_stmt_select_for_upd) &&
           !columns_.empty();
}

namespace {

// A message laid out for `kept` also carries `wanted`: a text fits in a
// longer one.
template <class Slot>
bool carries(const Slot& kept, const Slot& wanted) {
    // With equal types, a text laid out for 80 bytes carries one of 20 but not the reverse. An
    // exact number needs the same scale, as 1.55 could not keep both decimals in a slot with one.
    if (kept.type != wanted.type) return false;
    switch (kept.type) {
    case SQL_VARYING: return kept.charSet == wanted.charSet && wanted.length <= kept.length;
    case SQL_INT64: return kept.scale == wanted.scale;
    default: return true;
    }
}

}  // namespace

// The input message's layout is kept while the values keep their kinds (a
// text within the length laid out, any value null), so running a statement
// again only writes its values.
IMessageMetadata* Query::buildInput(ITransaction* tra) {
    fb::Status st;
    const unsigned n = unsigned(inSlots_.size());
    // Without parameters there is no message, and the callers then pass a null buffer as well.
    if (n == 0) return nullptr;
    std::vector<Slot> want(n);
    std::vector<QByteArray> bytes(n);  // texts, encoded once
    bool fits = sendMeta_ != nullptr;
    for (unsigned i = 0; i < n; ++i) {
        const Value& v = values_[i];
        const Slot& described = inSlots_[i];
        Slot& w = want[i];
        w = described;
        switch (v.type()) {
        case Type::Null: continue;  // the indicator alone: any layout carries it
        case Type::Integer:
            // Whole numbers go as 64 bits whatever the parameter's width, and the engine converts
            // them; a BOOLEAN parameter keeps its type and gets a truth value.
            if (described.type == SQL_BOOLEAN) w = {SQL_BOOLEAN, described.scale, described.length, described.charSet};
            else w = {SQL_INT64, 0, 8, described.charSet};
            break;
        // The value's own scale is used, not the parameter's. Going from 1.5 to 1.55 therefore
        // changes the scale from -1 to -2 and makes a new layout.
        case Type::Decimal: w = {SQL_INT64, -v.exact().scale, 8, described.charSet}; break;
        case Type::Float: w = {SQL_DOUBLE, 0, 8, described.charSet}; break;
        case Type::Boolean:
            if (isExactType(described.type)) w = {SQL_INT64, 0, 8, described.charSet};
            else w = {SQL_BOOLEAN, described.scale, 1, described.charSet};
            break;
        case Type::Date: w = {SQL_TYPE_DATE, described.scale, 4, described.charSet}; break;
        case Type::Time: w = {SQL_TYPE_TIME, described.scale, 4, described.charSet}; break;
        case Type::Timestamp: w = {SQL_TIMESTAMP, described.scale, 8, described.charSet}; break;
        case Type::Text:
        case Type::Blob: {
            if (described.type == SQL_BLOB) break;  // stays a blob; written below
            bytes[i] = v.type() == Type::Text ? v.asString().toUtf8() : v.asBytes();
            // Laid out as long as the parameter, so shorter texts reuse it.
            unsigned len = unsigned(std::max<qsizetype>(1, bytes[i].size()));
            // The larger length wins: for a parameter of 80 bytes, a text of 2 is laid out as 80
            // and one of 100 as 100, leaving the engine to judge whether it fits.
            if (isTextType(described.type)) len = std::max(len, described.length);
            // The label must match the bytes made above: text was encoded as UTF-8, and the engine
            // converts it to the column's set. Octets, for bytes or for a parameter that holds
            // bytes, keep it from converting.
            unsigned cs = v.type() == Type::Blob                                           ? CS_OCTETS
                          : (isTextType(described.type) && described.charSet == CS_OCTETS) ? CS_OCTETS
                                                                                           : CS_UTF8;
            w = {SQL_VARYING, described.scale, len, cs};
            break;
        }
        }
        // One value that does not fit is enough to lay out the whole message again, as the offsets
        // of the others may move.
        if (fits && !carries(sendSlots_[i], w)) fits = false;
    }
    if (!fits) {
        if (sendMeta_) {
            sendMeta_->release();
            sendMeta_ = nullptr;
        }
        // The builder starts from the described layout, so positions skipped below, null or blob,
        // keep the engine's type. A null first sent to an INTEGER stays SQL_LONG, and a later
        // whole number, wanting SQL_INT64, causes a new layout.
        IMetadataBuilder* b = inMeta_->getBuilder(&st);
        for (unsigned i = 0; i < n; ++i) {
            const Slot& w = want[i];
            if (values_[i].isNull() || w.type == SQL_BLOB) continue;
            b->setType(&st, i, w.type);
            if (w.type == SQL_VARYING) b->setCharSet(&st, i, w.charSet);
            else if (w.type == SQL_INT64 || w.type == SQL_DOUBLE) b->setScale(&st, i, w.scale);
            b->setLength(&st, i, w.length);
        }
        sendMeta_ = b->getMetadata(&st);
        b->release();
        sendSlots_.assign(n, Slot());
        sendOffsets_.assign(n, 0);
        sendNullOffsets_.assign(n, 0);
        for (unsigned i = 0; i < n; ++i) {
            // Read back instead of copied from `want`, as skipped positions hold the described
            // layout and offsets exist only once the metadata is built.
            sendSlots_[i] = {sendMeta_->getType(&st, i), sendMeta_->getScale(&st, i), sendMeta_->getLength(&st, i),
                             sendMeta_->getCharSet(&st, i)};
            sendOffsets_[i] = sendMeta_->getOffset(&st, i);
            sendNullOffsets_[i] = sendMeta_->getNullOffset(&st, i);
        }
        inBuf_.assign(sendMeta_->getMessageLength(&st), 0);
    }
    // Second pass, run on every execution: it writes the indicators (-1 for null, 0 for a value)
    // and the values. Bytes left under a null from an earlier run do not matter, as the indicator
    // decides.
    for (unsigned i = 0; i < n; ++i) {
        const Value& v = values_[i];
        short* nullInd = reinterpret_cast<short*>(&inBuf_[sendNullOffsets_[i]]);
        unsigned char* p = &inBuf_[sendOffsets_[i]];
        if (v.isNull()) {
            *nullInd = -1;
            continue;
        }
        *nullInd = 0;
        const Slot& slot = sendSlots_[i];
        switch (slot.type) {
        case SQL_INT64: {
            // The slot's scale is the value's own by now, so no digit is lost: 12.34 in a slot of
            // scale -2 is written as 1234.
            qint64 x = v.type() == Type::Decimal   ? v.asDecimal(-slot.scale).units
                       : v.type() == Type::Boolean ? (v.asBool() ? 1 : 0)
                                                   : v.asInt();
            std::memcpy(p, &x, 8);
            break;
        }
        case SQL_DOUBLE: {
            double d = v.asDouble();
            std::memcpy(p, &d, 8);
            break;
        }
        case SQL_BOOLEAN: *p = v.asBool() ? 1 : 0; break;
        case SQL_TYPE_DATE: {
            ISC_DATE d = encodeDate(v.asDate());
            std::memcpy(p, &d, 4);
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME d = encodeTime(v.asTime());
            std::memcpy(p, &d, 4);
            break;
        }
        case SQL_TIMESTAMP: {
            // Sent as its clock reads: a timestamp read here goes back unchanged.
            const Value stamp = v.type() == Type::Timestamp ? v : Value(v.asDateTime());
            ISC_TIMESTAMP ts{encodeDate(stamp.asDate()), encodeTime(stamp.asTime())};
            std::memcpy(p, &ts, 8);
            break;
        }
        case SQL_VARYING: {
            const QByteArray& b = bytes[i];
            // A VARYING is a two-byte length followed by its bytes. What a longer text left beyond
            // that length is not read, so the buffer needs no clearing.
            unsigned short len = (unsigned short)b.size();
            std::memcpy(p, &len, 2);
            std::memcpy(p + 2, b.constData(), size_t(b.size()));
            break;
        }
        case SQL_BLOB: {
            // The message carries only a blob's id. The blob is made anew on each execution, in
            // the transaction the statement runs in; an empty text makes an empty blob, not a
            // null.
            QByteArray bytes = v.type() == Type::Text ? v.asString().toUtf8() : v.asBytes();
            ISC_QUAD id;
            IBlob* blob = conn_->attachment()->createBlob(&st, tra, &id, 0, nullptr);
            // A segment's length must fit in 16 bits, so the data goes in pieces: 70000 bytes make
            // segments of 32768, 32768 and 4464.
            for (qsizetype off = 0; off < bytes.size(); off += 32768) {
                unsigned chunk = unsigned(std::min<qsizetype>(32768, bytes.size() - off));
                blob->putSegment(&st, chunk, bytes.constData() + off);
            }
            // The blob has to be complete before the statement that stores its id runs.
            blob->close(&st);
            std::memcpy(p, &id, sizeof id);
            break;
        }
        default: throw Error(QString("Tipo de parámetro no admitido en la posición %1").arg(i + 1));
        }
    }
    return sendMeta_;
}

// How to read a column's bytes, settled once per prepare, so that decoding a row needs one switch
// per value instead of weighing SQL type, character set and scale again.
enum class Query::Decoding : unsigned char {
    Text,
    FixedText,  // CHAR: its trailing blanks go
    Octets,
    FixedOctets,
    Short,
    Long,
    Int64,
    ExactShort,
    ExactLong,
    ExactInt64,
    Float,
    Double,
    Boolean,
    Date,
    Time,
    Timestamp,
    Blob,
    None,  // arrays and others are not used by the schema
};

namespace {

// Relies on the type typeOf has set: it tells text from octets and scaled integers from whole
// ones, which share their SQL types.
Query::Decoding decodingOf(const Column& c) {
    using D = Query::Decoding;
    const bool exact = c.type == Type::Decimal;
    switch (unsigned(c.sqlType)) {
    case SQL_VARYING: return c.type == Type::Text ? D::Text : D::Octets;
    case SQL_TEXT: return c.type == Type::Text ? D::FixedText : D::FixedOctets;
    case SQL_SHORT: return exact ? D::ExactShort : D::Short;
    case SQL_LONG: return exact ? D::ExactLong : D::Long;
    case SQL_INT64: return exact ? D::ExactInt64 : D::Int64;
    case SQL_FLOAT: return D::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return D::Double;
    case SQL_BOOLEAN: return D::Boolean;
    case SQL_TYPE_DATE: return D::Date;
    case SQL_TYPE_TIME: return D::Time;
    case SQL_TIMESTAMP: return D::Timestamp;
    case SQL_BLOB: return D::Blob;
    default: return D::None;
    }
}

}  // namespace

// textColumns_ lists the indexes of text columns only, while textsAt_ has an entry for every
// column, so that decodeColumn can index it directly.
void Query::describeDecoding() {
    decoding_.clear();
    textColumns_.clear();
    for (unsigned i = 0; i < columns_.size(); ++i) {
        decoding_.push_back(decodingOf(columns_[i]));
        if (decoding_.back() == Decoding::Text || decoding_.back() == Decoding::FixedText) textColumns_.push_back(i);
    }
    textsAt_.assign(columns_.size(), TextAt());
}

// Finds the row's texts in the output message (CHAR without its trailing
// blanks), of the columns `targets` takes when given, and makes room for
// them: one look at each, kept for their decoding.
void Query::reserveTexts(const std::vector<int>* targets) {
    qsizetype bytes = 0;
    const unsigned char* base = outBuf_.data();
    for (unsigned i : textColumns_) {
        // A column beyond the end of `targets`, or with a negative target, is not wanted and takes
        // no room.
        if (targets && (i >= targets->size() || (*targets)[i] < 0)) continue;
        // A null leaves its textsAt_ entry from an earlier row in place; decodeColumn tests the
        // indicator before looking at it.
        if (load<short>(base + outNullOffsets_[i])) continue;
        const unsigned char* p = base + outOffsets_[i];
        TextAt& t = textsAt_[i];
        if (decoding_[i] == Decoding::Text) {
            t.data = reinterpret_cast<const char*>(p + 2);
            t.size = load<unsigned short>(p);
        } else {
            t.data = reinterpret_cast<const char*>(p);
            // The engine pads CHAR with blanks to its full length: 'ab' in a 5-byte column is seen
            // as 5 bytes and cut to 2, and one of blanks alone becomes an empty text.
            t.size = columns_[i].length;
            while (t.size > 0 && t.data[t.size - 1] == ' ') --t.size;
        }
        // Texts of up to kInline bytes are left out of the room asked for.
        if (t.size > TextBlock::kInline) bytes += t.size;
    }
    texts_.reserve(bytes);
}

void Query::decodeRow(ITransaction* tra) {
    row_.resize(columns_.size());
    reserveTexts(nullptr);
    for (unsigned i = 0; i < columns_.size(); ++i) {
        // decodeColumn writes nothing for a null column, so the previous row's value must go
        // first. Testing before assigning spares work on columns that are already null.
        if (!row_[i].isNull()) row_[i] = Value();
        decodeColumn(i, row_[i], tra);
    }
}

// Column i's blob, read whole.
void Query::readBlob(unsigned i, Value& out, ITransaction* tra) {
    auto id = load<ISC_QUAD>(outBuf_.data() + outOffsets_[i]);
    QByteArray data;
    fb::Status st;
    // Read without holding back old versions, a text another workstation
    // replaced may be gone by the time it is opened: an error of ours.
    fb::call(QStringLiteral("blob"), [&] {
        IBlob* blob = conn_->attachment()->openBlob(&st, tra, &id, 0, nullptr);
        char chunk[32768];
        for (;;) {
            unsigned got = 0;
            // RESULT_SEGMENT means the segment is longer than the chunk and its rest comes with
            // the next call, so both results add data; any other ends the blob.
            int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) data.append(chunk, got);
            else break;
        }
        blob->close(&st);
    });
    out = columns_[i].subType == 1 ? Value(QString::fromUtf8(data)) : Value(std::move(data));
}

// `out` is null on entry; a text goes into the room reserved for the row
// (reserveTexts has found it). Values are made in place, and inline in
// the row's loop: a scroll decodes every column of every row.
inline void Query::decodeColumn(unsigned i, Value& out, ITransaction* tra) {
    const unsigned char* base = outBuf_.data();
    // Any indicator but zero means null, and `out` stays null as the caller left it.
    if (load<short>(base + outNullOffsets_[i])) return;
    const unsigned char* p = base + outOffsets_[i];
    auto& v = out.v_;
    switch (decoding_[i]) {
    case Decoding::Text:
    case Decoding::FixedText: {
        const TextAt& t = textsAt_[i];
        // An empty text still becomes a QString, so that it is told apart from NULL.
        if (t.size > 0) texts_.take(out, t.data, t.size);
        else v.emplace<QString>(QString::fromUtf8(t.data, 0));
        break;
    }
    case Decoding::Octets: v.emplace<QByteArray>(reinterpret_cast<const char*>(p + 2), load<unsigned short>(p)); break;
    case Decoding::FixedOctets: v.emplace<QByteArray>(reinterpret_cast<const char*>(p), columns_[i].length); break;
    case Decoding::Short: v.emplace<qint64>(load<qint16>(p)); break;
    case Decoding::Long: v.emplace<qint64>(load<qint32>(p)); break;
    case Decoding::Int64: v.emplace<qint64>(load<qint64>(p)); break;
    // The integer read holds the units and the column gives the decimals: 1234 with scale 2 is
    // 12.34.
    case Decoding::ExactShort: v.emplace<Decimal>(Decimal{load<qint16>(p), columns_[i].scale}); break;
    case Decoding::ExactLong: v.emplace<Decimal>(Decimal{load<qint32>(p), columns_[i].scale}); break;
    case Decoding::ExactInt64: v.emplace<Decimal>(Decimal{load<qint64>(p), columns_[i].scale}); break;
    case Decoding::Float: v.emplace<double>(double(load<float>(p))); break;
    case Decoding::Double: v.emplace<double>(load<double>(p)); break;
    case Decoding::Boolean: v.emplace<bool>(*p != 0); break;
    case Decoding::Date: {
        const QDate d = decodeDate(load<ISC_DATE>(p));
        // A value Qt does not accept leaves the result null; times do the same, and a timestamp
        // needs both of its halves valid.
        if (d.isValid()) v.emplace<QDate>(d);
        break;
    }
    case Decoding::Time: {
        const QTime t = decodeTime(load<ISC_TIME>(p));
        if (t.isValid()) v.emplace<QTime>(t);
        break;
    }
    case Decoding::Timestamp: {
        const auto ts = load<ISC_TIMESTAMP>(p);
        const QDate d = decodeDate(ts.timestamp_date);
        const QTime t = decodeTime(ts.timestamp_time);
        if (d.isValid() && t.isValid()) v.emplace<Value::WallClock>(Value::WallClock{d, t});
        break;
    }
    case Decoding::Blob: readBlob(i, out, tra); break;
    case Decoding::None: break;
    }
}

quint64 statementsRun() { return sentencias.load(std::memory_order_relaxed); }

// Statements already prepared are not reported, as their plan was asked for, if at all, in
// prepare(). An empty watcher stops the reports.
void watchPlans(PlanWatcher watcher) { planWatcher() = std::move(watcher); }

// With a cursor, the transaction is held until finishCursor; otherwise the statement is over on
// return and any row it gave is already decoded.
void Query::execute() {
    prepare();
    // An earlier cursor of this same statement must be gone before it runs again.
    close();
    // Statements kept prepared, and read transactions that read the table,
    // would hold what the DDL changes.
    if (stmtType_ == isc_info_sql_stmt_ddl) detail::makeRoomForDdl();
    // Zero and already asked: selects and failed runs report 0 rows. Only an execution that
    // completes below clears the flag, so that rowsAffected() asks the engine.
    affected_ = 0;
    affectedAsked_ = true;
    bool cursor = isSelect();
    Transaction& t = effectiveTransaction(cursor);
    bool implicit = false;
    ITransaction* h = t.handleForStatement(implicit);
    fb::Status st;
    try {
        // Needs the transaction's handle because blob parameters are created in it.
        IMessageMetadata* in = buildInput(h);
        sentencias.fetch_add(1, std::memory_order_relaxed);
        if (cursor) {
            // The handle is kept along with the cursor because blobs of its rows are opened in the
            // same transaction.
            cursor_ = stmt_->openCursor(&st, h, in, in ? inBuf_.data() : nullptr, outMeta_, 0);
            cursorTra_ = &t;
            cursorHandle_ = h;
            cursorImplicit_ = implicit;
            if (&t == &conn_->readTransaction()) detail::readCursorOpened(*conn_);
            return;
        }
        bool hasOut = !columns_.empty();
        stmt_->execute(&st, h, in, in ? inBuf_.data() : nullptr, hasOut ? outMeta_ : nullptr,
                       hasOut ? outBuf_.data() : nullptr);
        affectedAsked_ = false;
        if (hasOut) {
            // Decoded before the statement is reported as ended: its blobs need the transaction,
            // which may finish at that point.
            decodeRow(h);
            pendingRow_ = true;
        }
    } catch (const FbException& e) {
        // The error is built before the transaction is told, and a failure of that second step is
        // dropped, so the caller gets the statement's own error.
        Error err = fb::toError(e, sql_);
        try {
            t.statementDone(implicit, false);
        } catch (...) {
        }
        throw err;
    } catch (...) {
        try {
            t.statementDone(implicit, false);
        } catch (...) {
        }
        throw;
    }
    statementEnded(*conn_, t, implicit);
}

// Fetches the cursor's next row into the output message; false at the end,
// the cursor then closed.
bool Query::fetchNext() {
    if (!cursor_) return false;
    // Kept between rows, so that a long scroll does not create a status for each fetch.
    if (!status_) status_ = std::make_unique<fb::Status>();
    try {
        if (cursor_->fetchNext(status_->get(), outBuf_.data()) == IStatus::RESULT_OK) return true;
    } catch (const FbException& e) {
        Error err = fb::toError(e, sql_);
        try {
            finishCursor(false);
        } catch (...) {
        }
        throw err;
    }
    // Reading to the end frees the transaction by itself; close() matters when a reader stops
    // earlier.
    finishCursor(true);
    return false;
}

bool Query::next() {
    // The row of an execution without a cursor is already in row_, so it is only announced, once;
    // the next call finds no cursor and returns false.
    if (pendingRow_) {
        pendingRow_ = false;
        return true;
    }
    if (!fetchNext()) return false;
    decodeRow(cursorHandle_);
    return true;
}

// Decodes straight into the caller's values: targets {2, -1, 0} send column 0 to values[2], skip
// column 1 and send column 2 to values[0]. `values` must already be large enough. On the cursor
// path row_ is not updated, so value() does not show this row.
bool Query::nextInto(std::vector<Value>& values, const std::vector<int>& targets) {
    if (pendingRow_) {
        pendingRow_ = false;
        for (size_t i = 0; i < targets.size() && i < row_.size(); ++i)
            if (targets[i] >= 0) values[size_t(targets[i])] = row_[i];
        return true;
    }
    if (!fetchNext()) return false;
    const size_t n = std::min(targets.size(), columns_.size());
    reserveTexts(&targets);
    for (size_t i = 0; i < n; ++i)
        if (targets[i] >= 0) {
            Value& out = values[size_t(targets[i])];
            if (!out.isNull()) out = Value();
            decodeColumn(unsigned(i), out, cursorHandle_);
        }
    return true;
}

void Query::finishCursor(bool ok) {
    texts_.release();
    if (!cursor_) return;
    fb::Status st;
    IResultSet* c = cursor_;
    // Cleared before any call that can throw, so that a second finishCursor finds nothing to
    // close.
    cursor_ = nullptr;
    try {
        // A close that succeeds also frees the interface; only when it throws is the reference
        // still ours to release.
        c->close(&st);
    } catch (const FbException&) {
        c->release();
    }
    Transaction* t = cursorTra_;
    cursorTra_ = nullptr;
    // Comes after the cursor is closed, since an implicit transaction may end here.
    if (t) t->statementDone(cursorImplicit_, ok);
    // Balances the readCursorOpened of execute(), under the same condition.
    if (t && conn_ && t == &conn_->readTransaction()) detail::readCursorClosed(*conn_);
}

// Also drops a row not yet read. The affected count can still be asked for, as the statement
// remains prepared.
void Query::close() {
    pendingRow_ = false;
    finishCursor(true);
}

// Takes the rows still to be read and copies each, since row_ is reused; without an execution
// before it the result is empty.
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
    // Names are asked as the statement spells them: compared exactly first,
    // which is a plain comparison of characters, then without case.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == name) return int(i);
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// An index outside the row throws std::out_of_range, whereas an unknown name throws Error.
const Value& Query::value(int i) { return row_.at(size_t(i)); }

const Value& Query::value(const QString& name) {
    int i = columnIndex(name);
    // The second test covers a known column asked for before any row has been decoded.
    if (i < 0 || size_t(i) >= row_.size()) throw Error(QString("Campo no encontrado: %1").arg(name));
    return row_[size_t(i)];
}

qint64 Query::exec(Connection& c, const QString& sql, const Params& params, Transaction* t) {
    CachedQuery q(c, sql, t);
    q->setParams(params);
    q->execute();
    // Closing first does not lose the count, which belongs to the statement and not to its cursor.
    q->close();
    return q->rowsAffected();
}

namespace {

// Texts of selects asked for one value that returned more rows: those open
// a cursor at once. Few, as each comes from one place in the code; shared
// by the connections of every thread.
class SelectsOfManyRows {
public:
    bool contains(const QString& sql) {
        QMutexLocker lock(&mutex_);
        return texts_.contains(sql);
    }
    void insert(const QString& sql) {
        QMutexLocker lock(&mutex_);
        // Once full, new texts are not remembered: their selects still work, but pay for a refused
        // attempt each time.
        if (texts_.size() < 512) texts_.insert(sql);
    }

private:
    QMutex mutex_;
    QSet<QString> texts_;
};

SelectsOfManyRows& selectsOfManyRows() {
    static SelectsOfManyRows texts;
    return texts;
}

// Walks the status vector, made of pairs of tag and value except isc_arg_cstring, which takes
// three entries. Looking at the tag keeps a numeric argument from passing for an error code.
bool hasCode(const FbException& e, ISC_STATUS code) {
    const ISC_STATUS* v = e.getStatus()->getErrors();
    for (int i = 0; v[i] != isc_arg_end; i += (v[i] == isc_arg_cstring ? 3 : 2))
        if (v[i] == isc_arg_gds && v[i + 1] == code) return true;
    return false;
}

}  // namespace

// A select of one row comes back with its execution: one exchange with a
// server instead of opening a cursor and then fetching from it. One that has
// more rows is refused by the engine; it then reads its first row through a
// cursor, as before.
bool Query::executeSingleton() {
    // True means the execution is finished and next() gives its row or the end; false means
    // nothing was delivered and the caller must call execute().
    prepare();
    if (stmtType_ != isc_info_sql_stmt_select || columns_.empty() || selectsOfManyRows().contains(sql_)) return false;
    close();
    affected_ = 0;
    affectedAsked_ = true;
    // Asks as a cursor would, so that a select reads in the same transaction by either path.
    Transaction& t = effectiveTransaction(true);
    bool implicit = false;
    ITransaction* h = t.handleForStatement(implicit);
    fb::Status st;
    try {
        IMessageMetadata* in = buildInput(h);
        sentencias.fetch_add(1, std::memory_order_relaxed);
        stmt_->execute(&st, h, in, in ? inBuf_.data() : nullptr, outMeta_, outBuf_.data());
        decodeRow(h);
        pendingRow_ = true;
    } catch (const FbException& e) {
        // No row at all is told as the end of the stream.
        if (hasCode(e, isc_stream_eof)) {
            // Neither a pending row nor a cursor is left, so next() returns false at once.
            statementEnded(*conn_, t, implicit);
            return true;
        }
        const bool many = hasCode(e, isc_sing_select_err);
        Error err = fb::toError(e, sql_);
        try {
            // Too many rows is not a failure for the transaction, as the select is about to run
            // again through a cursor; any other error is reported as one.
            t.statementDone(implicit, many);
        } catch (...) {
        }
        if (!many) throw err;
        selectsOfManyRows().insert(sql_);
        return false;
    } catch (...) {
        try {
            t.statementDone(implicit, false);
        } catch (...) {
        }
        throw;
    }
    statementEnded(*conn_, t, implicit);
    return true;
}

void Query::executeForFirstRow() {
    // Only a server is worth the exchange saved: for the embedded engine a
    // cursor read once is less work than an execution that goes on to make
    // sure no second row follows (a block runs on past its SUSPEND).
    if (!conn_ || !conn_->params().server.isEmpty()) {
        // On false the parameter values are still set, so execute() below simply runs the same
        // statement again.
        if (executeSingleton()) return;
    }
    execute();
}

// A null result means either no row or a null in the first column. The value is copied out before
// close(), and further rows are not read.
Value Query::scalar(Connection& c, const QString& sql, const Params& params, Transaction* t) {
    CachedQuery q(c, sql, t);
    q->setParams(params);
    q->executeForFirstRow();
    Value v;
    if (q->next() && !q->row().empty()) v = q->row().front();
    q->close();
    return v;
}

// Asked at most once per execution, and only if someone wants it, because it may cost an exchange
// with the server.
qint64 Query::rowsAffected() const {
    if (!affectedAsked_ && stmt_) {
        affectedAsked_ = true;
        fb::Status st;
        affected_ = fb::call(sql_, [&] { return qint64(stmt_->getAffectedRecords(&st)); });
    }
    return affected_;
}

// The order matters: the cursor goes before its statement, the count is taken while the statement
// still exists, and the description goes last. Doing it twice is harmless.
void Query::unprepare() {
    close();
    // The count of the last execution goes with the statement: asked now.
    if (!affectedAsked_) {
        try {
            rowsAffected();
        } catch (...) {
            affected_ = 0;
        }
    }
    fb::Status st;
    if (stmt_) {
        try {
            // As with cursors, a successful free also gives up the reference, so release() is for
            // the failing case.
            stmt_->free(&st);
        } catch (const FbException&) {
            stmt_->release();
        }
        stmt_ = nullptr;
    }
    releaseMetadata();
    columns_.clear();
    decoding_.clear();
    textColumns_.clear();
    textsAt_.clear();
}

// Without sendMeta_ the next buildInput lays its message out from scratch, so no layout outlives
// the statement it was made for.
void Query::releaseMetadata() {
    if (sendMeta_) {
        sendMeta_->release();
        sendMeta_ = nullptr;
    }
    if (inMeta_) {
        inMeta_->release();
        inMeta_ = nullptr;
    }
    if (outMeta_) {
        outMeta_->release();
        outMeta_ = nullptr;
    }
    inSlots_.clear();
    sendSlots_.clear();
}

// conn_ is kept, so the query can be prepared again through the same connection. If the release
// fails, the pointers are just forgotten, and later calls do not touch them.
void Query::connectionClosing() {
    try {
        unprepare();
    } catch (...) {
        cursor_ = nullptr;
        stmt_ = nullptr;
    }
}

// The connection is gone, so cursor and statement are dropped without calls through them, while
// the metadata is still released. A null conn_ makes the destructor skip its work and prepare()
// throw.
void Query::connectionDestroyed() {
    cursor_ = nullptr;
    stmt_ = nullptr;
    releaseMetadata();
    conn_ = nullptr;
}

}  // namespace db
