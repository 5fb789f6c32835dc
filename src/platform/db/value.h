#pragma once
// Typed values that travel between the database and the program.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace db {

// Exact fixed-point number: units * 10^-scale. Money columns have scale 4.
struct Decimal {
    qint64 units = 0;
    int scale = 0;

    static Decimal fromDouble(double v, int scale);                      // rounded half away from zero
    static Decimal fromString(const QString& text, bool* ok = nullptr);  // "12.5", "-0,25"
    Decimal rescaled(int newScale) const;                                // rounded half away from zero
    double toDouble() const;
    QString toString() const;                 // "12.5000" (all scale digits)
    bool operator==(const Decimal& o) const;  // numeric equality across scales
};

enum class Type { Null, Integer, Decimal, Float, Text, Date, Time, Timestamp, Boolean, Blob };

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(qint64(v)) {}
    Value(unsigned v) : v_(qint64(v)) {}
    Value(long v) : v_(qint64(v)) {}
    Value(long long v) : v_(qint64(v)) {}
    Value(Decimal v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(const QString& v) : v_(v) {}
    Value(QString&& v) : v_(std::move(v)) {}
    Value(const char* v) : v_(QString::fromUtf8(v)) {}
    Value(const QDate& v) {
        if (v.isValid()) v_ = v;
    }
    Value(const QTime& v) {
        if (v.isValid()) v_ = v;
    }
    Value(const QDateTime& v) {
        if (v.isValid()) v_ = v;
    }
    Value(bool v) : v_(v) {}
    Value(const QByteArray& v) : v_(v) {}
    Value(QByteArray&& v) : v_(std::move(v)) {}

    static Value money(double v) { return Value(Decimal::fromDouble(v, 4)); }
    // A timestamp read from the database: its date and time as stored, with
    // no zone, read as local time. The QDateTime is made only when asked for
    // (most columns of most rows read never are).
    static Value timestamp(const QDate& d, const QTime& t);
    static Value fromVariant(const QVariant& v);

    Type type() const {
        const size_t i = v_.index();
        return i == kWallClock ? Type::Timestamp : i >= kUtf8 ? Type::Text : Type(i);
    }
    bool isNull() const { return v_.index() == 0; }

    // Conversions follow the database's rules: numbers from text, text from
    // anything, null gives the type's empty value (0, "", invalid date).
    qint64 asInt() const;
    double asDouble() const;
    Decimal asDecimal(int scale = 4) const;
    Decimal exact() const;  // the stored decimal as it is (integers at scale 0)
    QString asString() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    bool asBool() const;
    QByteArray asBytes() const;
    QVariant toVariant() const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

private:
    friend class TextBlock;
    friend class Query;  // decodes a row's values in place
    struct WallClock {
        QDate date;
        QTime time;
        bool operator==(const WallClock&) const = default;
    };
    // A text read from the database: its UTF-8 bytes in the block its row's
    // texts share, decoded when asked for.
    struct Utf8 {
        std::shared_ptr<const char> bytes;  // shares the block, points at the text
        qsizetype size;
        bool operator==(const Utf8& o) const;  // the same bytes
    };
    // A short one (most codes and names) kept in the value itself, in the
    // room a QString takes: nothing shared, nothing counted.
    struct ShortUtf8 {
        static constexpr qsizetype kMax = 23;
        char bytes[kMax];
        unsigned char size;
        bool operator==(const ShortUtf8& o) const;  // the same bytes
    };
    static constexpr size_t kWallClock = 10;  // after the alternatives that are a Type each
    static constexpr size_t kUtf8 = 11;       // this and those after it are texts
    static constexpr size_t kShortUtf8 = 12;
    QDateTime stamp() const;  // a timestamp's local date-time
    QString text() const;     // a text's characters, however it is kept
    // A text read from the database: its bytes as they came.
    bool utf8(const char*& data, qsizetype& size) const;

    std::variant<std::monostate, qint64, Decimal, double, QString, QDate, QTime, QDateTime, bool, QByteArray, WallClock,
                 Utf8, ShortUtf8>
        v_;
};

// Where the texts read from the database go: one block for the texts of
// many rows, instead of one allocation each, so a scroll through many rows
// keeps them cheaply and decodes only those read. A text keeps its block,
// which is small, alive.
class TextBlock {
public:
    // Texts up to this many bytes are kept in their value, not in a block.
    static constexpr qsizetype kInline = Value::ShortUtf8::kMax;
    // Room for `bytes` more: a new block when this one has not.
    void reserve(qsizetype bytes);
    // `out`, null, becomes a text of `size` UTF-8 bytes copied into the
    // room reserved (when longer than kInline).
    void take(Value& out, const char* data, qsizetype size);
    // Lets go of the block; the texts taken keep their part of it.
    void release();

private:
    std::shared_ptr<char[]> block_;
    qsizetype used_ = 0;
    qsizetype capacity_ = 0;
};

// Named parameters: {{"NUMERO", 5}, {"NOMBRE", "x"}}.
using Params = std::vector<std::pair<QString, Value>>;

const char* typeName(Type t);

}  // namespace db
