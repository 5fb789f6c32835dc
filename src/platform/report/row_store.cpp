/*
 * Keeps rows as one run of values cut into blocks of kBlockRows rows, in memory until their number
 * passes a bound, then in a temporary file. append fills the last block and sends full ones to the
 * file through writeBlock and encode; value finds a cell's block through load, which decodes it
 * back into a cache slot. The block being filled stays in memory, so a block on disk is full. A
 * reference from value must not be kept across an append or reads of other blocks, which may reuse
 * its slot.
 */
#include "platform/report/row_store.h"

#include "platform/report/template.h"

#include <QDir>
#include <QTemporaryFile>

#include <cstring>

namespace report {

namespace {

// A block on disk: per value its type, then its payload.
template <class T>
void put(QByteArray& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
T take(const char*& p) {
    T v;
    // Copied rather than cast, since the one-byte type tags leave payloads at unaligned addresses.
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// Widths follow the C++ types passed to put, so decode must take the same types in the same order.
// The length of a text counts QChars, not bytes: "abc" takes 1 + 4 + 6 = 11 bytes.
void encode(QByteArray& out, const db::Value& v) {
    const db::Type t = v.type();
    out.append(char(t));
    switch (t) {
    case db::Type::Null: break;
    case db::Type::Integer: put(out, v.asInt()); break;
    case db::Type::Decimal: {
        const db::Decimal d = v.exact();
        put(out, d.units);
        put(out, qint32(d.scale));
        break;
    }
    case db::Type::Float: put(out, v.asDouble()); break;
    case db::Type::Text: {
        const QString s = v.asString();
        put(out, qint32(s.size()));
        out.append(reinterpret_cast<const char*>(s.constData()), s.size() * qsizetype(sizeof(QChar)));
        break;
    }
    case db::Type::Date: put(out, v.asDate().toJulianDay()); break;
    case db::Type::Time: put(out, qint32(v.asTime().msecsSinceStartOfDay())); break;
    case db::Type::Timestamp:
        put(out, v.asDate().toJulianDay());
        put(out, qint32(v.asTime().msecsSinceStartOfDay()));
        break;
    case db::Type::Boolean: out.append(char(v.asBool())); break;
    case db::Type::Blob: {
        const QByteArray b = v.asBytes();
        put(out, qint32(b.size()));
        out.append(b);
        break;
    }
    }
}

db::Value decode(const char*& p) {
    const auto t = db::Type(*p++);
    switch (t) {
    case db::Type::Null: return {};
    case db::Type::Integer: return take<qint64>(p);
    case db::Type::Decimal: {
        const qint64 units = take<qint64>(p);
        return db::Decimal{units, take<qint32>(p)};
    }
    case db::Type::Float: return take<double>(p);
    case db::Type::Text: {
        const qint32 n = take<qint32>(p);
        QString s(reinterpret_cast<const QChar*>(p), n);
        p += n * qsizetype(sizeof(QChar));
        return s;
    }
    case db::Type::Date: return QDate::fromJulianDay(take<qint64>(p));
    case db::Type::Time: return QTime::fromMSecsSinceStartOfDay(take<qint32>(p));
    case db::Type::Timestamp: {
        // Read into a local first: the order in which call arguments are evaluated is not fixed,
        // and the date precedes the time.
        const QDate d = QDate::fromJulianDay(take<qint64>(p));
        return db::Value::timestamp(d, QTime::fromMSecsSinceStartOfDay(take<qint32>(p)));
    }
    case db::Type::Boolean: return bool(*p++);
    case db::Type::Blob: {
        const qint32 n = take<qint32>(p);
        QByteArray b(p, n);
        p += n;
        return b;
    }
    }
    return {};
}

[[noreturn]] void fileFailed(const QTemporaryFile& f) {
    throw Error(QStringLiteral("No se puede usar el fichero temporal del informe: %1.").arg(f.errorString()));
}

}  // namespace

RowStore::RowStore(qint64 memoryValues) : memoryValues_(memoryValues) {}
RowStore::~RowStore() = default;
RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;

void RowStore::append(std::vector<db::Value>& row) {
    // The bound is checked only between blocks. With 100 rows a block, 10 fields and a bound of
    // 2500, row 301 finds 3000 values and sends all three blocks out.
    if (count_ % kBlockRows == 0) {
        // The block just filled goes to the file once the rows pass the bound.
        if (!blocks_.empty() && !file_ && qint64(count_) * fields_ > memoryValues_) {
            file_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/informe-XXXXXX"));
            if (!file_->open()) fileFailed(*file_);
            for (Block& b : blocks_) writeBlock(b);
        } else if (file_) {
            writeBlock(blocks_.back());
        }
        blocks_.emplace_back();
        blocks_.back().values.reserve(size_t(kBlockRows) * fields_);
    }
    std::vector<db::Value>& values = blocks_.back().values;
    for (db::Value& v : row) values.push_back(std::move(v));
    ++count_;
    // The new block may have moved or emptied the vector that lastValues_ points to, so value must
    // look it up again.
    last_ = -1;
}

void RowStore::writeBlock(Block& b) {
    QByteArray bytes;
    bytes.reserve(qsizetype(b.values.size()) * 16);
    for (const db::Value& v : b.values) encode(bytes, v);
    b.offset = file_->pos();
    b.bytes = bytes.size();
    if (file_->write(bytes) != bytes.size()) fileFailed(*file_);
    // Swapping with an empty vector releases the memory; clear() would keep the capacity.
    std::vector<db::Value>().swap(b.values);
}

const std::vector<db::Value>& RowStore::load(int block) const {
    const Block& b = blocks_[size_t(block)];
    if (b.offset < 0) return b.values;
    Cached* slot = &cache_[0];
    for (Cached& c : cache_) {
        if (c.block == block) {
            c.used = ++clock_;
            return c.values;
        }
        // Without a hit, the slot with the lowest clock value, the least recently used, is
        // replaced.
        if (c.used < slot->used) slot = &c;
    }
    QByteArray bytes(b.bytes, Qt::Uninitialized);
    // Done before the slot is touched, so a failed read leaves its old block usable.
    if (!file_->seek(b.offset) || file_->read(bytes.data(), b.bytes) != b.bytes) fileFailed(*file_);
    // Every block but the last is full.
    const size_t n = size_t(kBlockRows) * fields_;
    slot->values.clear();
    slot->values.reserve(n);
    const char* p = bytes.constData();
    for (size_t i = 0; i < n; ++i) slot->values.push_back(decode(p));
    slot->block = block;
    slot->used = ++clock_;
    return slot->values;
}

const db::Value& RowStore::value(int row, int field) const {
    const int block = row / kBlockRows;
    if (block != last_) {
        lastValues_ = &load(block);
        last_ = block;
    }
    // With 100 rows a block and 5 fields, row 250, field 2 is in block 2 at 50 * 5 + 2 = 252.
    return (*lastValues_)[size_t(row % kBlockRows) * fields_ + field];
}

}  // namespace report
