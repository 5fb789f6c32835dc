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

    static Value money(double v) { return Value(Decimal::fromDouble(v, 4)); }
    // A timestamp read from the database: its date and time as stored, with
    // no zone, read as local time. The QDateTime is made only when asked for
    // (most columns of most rows read never are).
    static Value timestamp(const QDate& d, const QTime& t);
    static Value fromVariant(const QVariant& v);

    Type type() const { return v_.index() == kWallClock ? Type::Timestamp : Type(v_.index()); }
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
    struct WallClock {
        QDate date;
        QTime time;
        bool operator==(const WallClock&) const = default;
    };
    static constexpr size_t kWallClock = 10;  // after the alternatives that are a Type each
    QDateTime stamp() const;                  // a timestamp's local date-time

    std::variant<std::monostate, qint64, Decimal, double, QString, QDate, QTime, QDateTime, bool, QByteArray, WallClock>
        v_;
};

// Named parameters: {{"NUMERO", 5}, {"NOMBRE", "x"}}.
using Params = std::vector<std::pair<QString, Value>>;

const char* typeName(Type t);

}  // namespace db
