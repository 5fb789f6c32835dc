/*
 * Implements the value that passes between the database and the program, and the fixed-point
 * Decimal it can hold. The conversions switch on the held type and answer zero, empty, false or an
 * invalid date where that type has no such reading. Text read from rows may stay as UTF-8 bytes,
 * inside the value when short or in a block shared with other values when long, and is decoded by
 * text() on demand. A timestamp may likewise stay a plain date and time until stamp() turns it
 * into a QDateTime. Decimal is a count of units at a scale, and its changes of scale go through
 * rescaled.
 */
#include "platform/db/value.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include <unistd.h>

namespace db {

namespace {

// The result fits qint64 up to n = 18; zero or a negative n gives 1.
qint64 pow10(int n) {
    qint64 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// Divides rounding half away from zero.
qint64 divRound(qint64 a, qint64 b) {
    // Integer division cuts towards zero and the remainder takes the sign of a, so the correction
    // does too: -25 / 10 gives q = -2 and r = -5, and 2 * 5 >= 10 makes it -3. The divisor must be
    // positive.
    qint64 q = a / b;
    qint64 r = a % b;
    if (2 * (r < 0 ? -r : r) >= b) q += (a < 0) ? -1 : 1;
    return q;
}

// Without TZ the C library looks at /etc/localtime again for every local
// time it converts; named once, the zone is read once. The same zone, so
// no time changes.
bool zoneNamedOnce() {
    // A zone set from outside is left in charge.
    if (std::getenv("TZ")) return true;
    char link[512];
    // readlink writes no terminating zero, so the length n is what delimits the target below.
    const ssize_t n = readlink("/etc/localtime", link, sizeof link - 1);
    QString zone = ":/etc/localtime";
    if (n > 0) {
        const QString target = QString::fromLocal8Bit(link, int(n));
        const int at = target.indexOf("zoneinfo/");
        // Skips the nine characters of "zoneinfo/": a target ending in zoneinfo/Europe/Madrid
        // gives Europe/Madrid. When localtime is no link, or points elsewhere, the file's own path
        // stays as the zone.
        if (at >= 0) zone = target.mid(at + 9);
    }
    setenv("TZ", zone.toLocal8Bit().constData(), 0);
    tzset();
    return true;
}

}  // namespace

// NaN and the infinities become zero at the asked scale. With scale 2, 21.5 takes the short way as
// 2150 units; 1.125 scales to 112.5, which is not whole, so it goes through text as 1125 at scale
// 3 and rounds to 113 units, 1.13.
Decimal Decimal::fromDouble(double v, int scale) {
    if (!std::isfinite(v)) return Decimal{0, scale};
    // Most amounts are whole in their scale (10, 21.5, 0.1): when v times
    // the scale's power is an integer of at most 15 digits, that integer is
    // what the text below would give, without making the text.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // The scale indexes the table of powers, so a scale outside it must take the text route.
    if (scale >= 0 && scale < int(std::size(kPowers))) {
        const double scaled = v * kPowers[scale];
        if (std::fabs(scaled) < 1e15 && scaled == std::trunc(scaled)) return Decimal{qint64(scaled), scale};
    }
    // Go through the shortest decimal text of the double so that 1.125
    // really is 1.125 before rounding, not 1.12499999...
    return fromString(QString::number(v, 'g', 15), nullptr).rescaled(scale);
}

// Reads an optional sign, digits with a comma or a point, and an optional exponent. Text that
// cannot be read gives a default Decimal and sets *ok to false; ok may be null.
Decimal Decimal::fromString(const QString& text, bool* ok) {
    QString t = text.trimmed();
    // Grouped digits are refused rather than guessed at: "1.234,56" turns into "1.234.56", and the
    // second point fails the digit check below.
    t.replace(',', '.');
    bool neg = false;
    if (t.startsWith('-')) {
        neg = true;
        t.remove(0, 1);
    } else if (t.startsWith('+')) t.remove(0, 1);
    int exp = 0;
    int e = t.indexOf('e', 0, Qt::CaseInsensitive);
    if (e >= 0) {
        bool eok = false;
        // An exponent mark must be followed by a whole number, so "12e" is refused.
        exp = t.mid(e + 1).toInt(&eok);
        if (!eok) {
            if (ok) *ok = false;
            return {};
        }
        t = t.left(e);
    }
    int dot = t.indexOf('.');
    QString intPart = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    // One side of the point may be empty, as in ".5" or "5.", but not both, which also refuses a
    // lone sign.
    if ((intPart.isEmpty() && frac.isEmpty())) {
        if (ok) *ok = false;
        return {};
    }
    for (QChar c : intPart + frac)
        if (!c.isDigit()) {
            if (ok) *ok = false;
            return {};
        }
    // Keep at most 18 significant digits; more digits would overflow qint64.
    QString digits = intPart + frac;
    // The exponent only moves the point: "25e-1" has digits 25 and scale 0 + 1, which is 2.5.
    // "1.5e3" has digits 15 and scale 1 - 3 = -2.
    int scale = frac.size() - exp;
    while (digits.size() > 1 && digits.startsWith('0')) digits.remove(0, 1);
    while (digits.size() > 18 && scale > 0) {
        // drop trailing digits with rounding
        int last = digits.back().digitValue();
        digits.chop(1);
        --scale;
        if (last >= 5) {
            qint64 u = digits.toLongLong() + 1;
            digits = QString::number(u);
        }
    }
    qint64 units = digits.toLongLong();
    // A negative scale is folded into the units, so the result's scale is never below zero: 15 at
    // scale -2 becomes 1500 at scale 0.
    if (scale < 0) {
        units *= pow10(-scale);
        scale = 0;
    }
    if (ok) *ok = true;
    return Decimal{neg ? -units : units, scale};
}

// A larger scale multiplies exactly, and the product must fit qint64. A smaller one rounds half
// away from zero: 12345 at scale 3 taken to scale 2 is 1235, or 12.35.
Decimal Decimal::rescaled(int newScale) const {
    if (newScale == scale) return *this;
    if (newScale > scale) return Decimal{units * pow10(newScale - scale), newScale};
    return Decimal{divRound(units, pow10(scale - newScale)), newScale};
}

double Decimal::toDouble() const { return double(units) / double(pow10(scale)); }

// The sign is added last because the whole part may be 0, which would lose it: -5 units at scale 2
// split into 0 and 5, the 5 is padded to 05, and the result is -0.05.
QString Decimal::toString() const {
    qint64 p = pow10(scale);
    qint64 a = units < 0 ? -units : units;
    QString s = QString::number(a / p);
    if (scale > 0) s += '.' + QString::number(a % p).rightJustified(scale, '0');
    return units < 0 ? '-' + s : s;
}

// Compares at the larger of the two scales, where neither side is rounded, so 1.5 equals 1.50.
bool Decimal::operator==(const Decimal& o) const {
    int s = std::max(scale, o.scale);
    return rescaled(s).units == o.rescaled(s).units;
}

// An invalid date or time gives a null value. The two halves are kept as given, with no time zone
// involved.
Value Value::timestamp(const QDate& d, const QTime& t) {
    Value v;
    if (d.isValid() && t.isValid()) v.v_ = WallClock{d, t};
    return v;
}

// For timestamps only: with another type held, std::get throws.
QDateTime Value::stamp() const {
    if (const auto* w = std::get_if<WallClock>(&v_)) {
        // Initialized on the first pass only, and before the QDateTime below needs the local zone.
        static const bool named = zoneNamedOnce();
        (void)named;
        return QDateTime(w->date, w->time);
    }
    return std::get<QDateTime>(v_);
}

// Decodes afresh on each call when the text is held as UTF-8, so keep the result when it is needed
// repeatedly. Throws when the value holds no text.
QString Value::text() const {
    const char* data = nullptr;
    qsizetype size = 0;
    if (utf8(data, size)) return QString::fromUtf8(data, size);
    return std::get<QString>(v_);
}

// Lends the stored bytes without copying; for a short text they lie inside the value itself, so
// the pointer must not outlive or survive a change of it. False means the value holds no UTF-8,
// and the outputs are left alone.
bool Value::utf8(const char*& data, qsizetype& size) const {
    if (const auto* s = std::get_if<ShortUtf8>(&v_)) {
        data = s->bytes;
        size = s->size;
        return true;
    }
    if (const auto* u = std::get_if<Utf8>(&v_)) {
        data = u->bytes.get();
        size = u->size;
        return true;
    }
    return false;
}

bool Value::Utf8::operator==(const Utf8& o) const {
    return size == o.size && std::memcmp(bytes.get(), o.bytes.get(), size_t(size)) == 0;
}

bool Value::ShortUtf8::operator==(const ShortUtf8& o) const {
    return size == o.size && std::memcmp(bytes, o.bytes, size) == 0;
}

// To be called before take with the bytes that the coming long texts need, because take does not
// check for room.
void TextBlock::reserve(qsizetype bytes) {
    if (capacity_ - used_ >= bytes) return;
    // The first row's texts alone (a lookup's row kept long keeps no more),
    // then blocks twice as large up to a page: many rows' texts in one,
    // while a text kept long keeps little more alive.
    constexpr qsizetype kLargest = 4000;
    // From empty, a request for 300 gets a block of 300; when that is full, the next request for
    // 300 gets 600, then 1200, up to 4000. A single request for 9000 still gets 9000.
    capacity_ = std::max(bytes, std::min(kLargest, 2 * capacity_));
    // The old block is only let go here: values that point into it keep it alive. The new one is
    // not zeroed, since take overwrites what it hands out.
    block_ = std::make_shared_for_overwrite<char[]>(size_t(capacity_));
    used_ = 0;
}

// Gives up this object's share only; texts already taken stay valid.
void TextBlock::release() {
    block_.reset();
    used_ = capacity_ = 0;
}

// Short texts are copied into the value and use no room in the block. Longer ones are appended at
// used_ and need a reserve beforehand.
void TextBlock::take(Value& out, const char* data, qsizetype size) {
    if (size <= kInline) {
        auto& s = out.v_.emplace<Value::ShortUtf8>();
        std::memcpy(s.bytes, data, size_t(size));
        s.size = static_cast<unsigned char>(size);
        return;
    }
    char* at = block_.get() + used_;
    std::memcpy(at, data, size_t(size));
    used_ += size;
    // The pointer addresses this text but shares ownership of the whole block, so one long text
    // kept alive keeps its neighbours' bytes in memory too.
    out.v_.emplace<Value::Utf8>(Value::Utf8{std::shared_ptr<const char>(block_, at), size});
}

// Invalid and null variants give a null value. Integer kinds all widen to 64 bits, and a type not
// listed is stored as its text.
Value Value::fromVariant(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return Value(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QDate: return Value(v.toDate());
    case QMetaType::QTime: return Value(v.toTime());
    case QMetaType::QDateTime: return Value(v.toDateTime());
    case QMetaType::QByteArray: return Value(v.toByteArray());
    default: return Value(v.toString());
    }
}

// Fractions round half away from zero whatever the source: 2.5 as decimal, float or text "2,5"
// gives 3. Null, unreadable text, dates and blobs give 0.
qint64 Value::asInt() const {
    switch (type()) {
    case Type::Null: return 0;
    case Type::Integer: return std::get<qint64>(v_);
    case Type::Decimal: return std::get<Decimal>(v_).rescaled(0).units;
    case Type::Float: return qint64(std::llround(std::get<double>(v_)));
    case Type::Boolean: return std::get<bool>(v_) ? 1 : 0;
    case Type::Text: {
        bool ok = false;
        Decimal d = Decimal::fromString(text(), &ok);
        return ok ? d.rescaled(0).units : 0;
    }
    default: return 0;
    }
}

// Text may use a comma or a point; what cannot be read gives 0, the same as null.
double Value::asDouble() const {
    switch (type()) {
    case Type::Integer: return double(std::get<qint64>(v_));
    case Type::Decimal: return std::get<Decimal>(v_).toDouble();
    case Type::Float: return std::get<double>(v_);
    case Type::Boolean: return std::get<bool>(v_) ? 1 : 0;
    case Type::Text: {
        QString t = text().trimmed();
        t.replace(',', '.');
        return t.toDouble();
    }
    default: return 0;
    }
}

// The result has the asked scale in every branch, the fallback zero included, so callers can work
// on its units directly.
Decimal Value::asDecimal(int scale) const {
    switch (type()) {
    case Type::Integer: return Decimal{std::get<qint64>(v_), 0}.rescaled(scale);
    case Type::Decimal: return std::get<Decimal>(v_).rescaled(scale);
    case Type::Float: return Decimal::fromDouble(std::get<double>(v_), scale);
    case Type::Boolean: return Decimal{std::get<bool>(v_) ? 1 : 0, 0}.rescaled(scale);
    case Type::Text: {
        bool ok = false;
        Decimal d = Decimal::fromString(text(), &ok);
        return ok ? d.rescaled(scale) : Decimal{0, scale};
    }
    default: return Decimal{0, scale};
    }
}

// Decimals and integers come back at their own scale without rounding; anything else is brought to
// four decimals.
Decimal Value::exact() const {
    if (type() == Type::Decimal) return std::get<Decimal>(v_);
    if (type() == Type::Integer) return Decimal{std::get<qint64>(v_), 0};
    return asDecimal(4);
}

QString Value::asString() const {
    switch (type()) {
    case Type::Null: return {};
    case Type::Integer: return QString::number(std::get<qint64>(v_));
    case Type::Decimal: return std::get<Decimal>(v_).toString();
    // Fifteen significant digits hide the binary tail of a double, so 0.1 reads 0.1.
    case Type::Float: return QString::number(std::get<double>(v_), 'g', 15);
    case Type::Text: return text();
    case Type::Date: return std::get<QDate>(v_).toString(Qt::ISODate);
    case Type::Time: return std::get<QTime>(v_).toString("HH:mm:ss.zzz");
    case Type::Timestamp:
        // Formatted straight from the stored halves, so a reading in an hour that the local clock
        // skips comes out as stored, and no zone conversion is paid for.
        if (const auto* w = std::get_if<WallClock>(&v_))
            return w->date.toString(u"yyyy-MM-dd") + u' ' + w->time.toString(u"HH:mm:ss.zzz");
        return stamp().toString("yyyy-MM-dd HH:mm:ss.zzz");
    case Type::Boolean: return std::get<bool>(v_) ? "TRUE" : "FALSE";
    case Type::Blob: return QString::fromUtf8(std::get<QByteArray>(v_));
    }
    return {};
}

QDate Value::asDate() const {
    switch (type()) {
    case Type::Date: return std::get<QDate>(v_);
    // A wall clock already has its date apart, so the conversion in stamp() is avoided.
    case Type::Timestamp: return v_.index() == kWallClock ? std::get<WallClock>(v_).date : stamp().date();
    case Type::Text: {
        QString t = text().trimmed();
        // Ten characters are the length of an ISO date, so "2024-03-05 10:20:00" gives its day.
        // The day-first form is tried second and on the whole text, so "05/03/2024" is read but
        // not with a time after it.
        QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (!d.isValid()) d = QDate::fromString(t, "dd/MM/yyyy");
        return d;
    }
    default: return {};
    }
}

// Text must be a time by itself, such as "10:20:00"; a date, or text with a date in front, gives
// an invalid time.
QTime Value::asTime() const {
    switch (type()) {
    case Type::Time: return std::get<QTime>(v_);
    case Type::Timestamp: return v_.index() == kWallClock ? std::get<WallClock>(v_).time : stamp().time();
    case Type::Text: return QTime::fromString(text().trimmed(), Qt::ISODateWithMs);
    default: return {};
    }
}

QDateTime Value::asDateTime() const {
    switch (type()) {
    case Type::Timestamp: return stamp();
    case Type::Date: return QDateTime(std::get<QDate>(v_), QTime(0, 0));
    case Type::Text: {
        QString t = text().trimmed();
        // The formats are tried from the one asString writes to looser ones, so a timestamp turned
        // into text is read back with its milliseconds.
        QDateTime d = QDateTime::fromString(t, "yyyy-MM-dd HH:mm:ss.zzz");
        if (!d.isValid()) d = QDateTime::fromString(t, "yyyy-MM-dd HH:mm:ss");
        if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!d.isValid()) {
            // As a last resort the day alone is used, at midnight: "05/03/2024" gives 00:00 of
            // that day. Text that opens with an ISO date but has an unreadable time also ends
            // here.
            QDate day = asDate();
            if (day.isValid()) d = QDateTime(day, QTime(0, 0));
        }
        return d;
    }
    default: return {};
    }
}

// Numbers are true when not zero; a decimal needs only its units looked at, since zero is zero at
// any scale.
bool Value::asBool() const {
    switch (type()) {
    case Type::Boolean: return std::get<bool>(v_);
    case Type::Integer: return std::get<qint64>(v_) != 0;
    case Type::Decimal: return std::get<Decimal>(v_).units != 0;
    case Type::Float: return std::get<double>(v_) != 0;
    case Type::Text: {
        QString t = text().trimmed().toUpper();
        // Case and outer blanks do not matter, and the Spanish forms count as true. All other text
        // is false, even a number such as "2".
        return t == "TRUE" || t == "T" || t == "S" || t == "SI" || t == "Y" || t == "1";
    }
    default: return false;
    }
}

// A blob gives its bytes untouched; other types give the UTF-8 of what asString writes.
QByteArray Value::asBytes() const {
    if (type() == Type::Blob) return std::get<QByteArray>(v_);
    if (isNull()) return {};
    return asString().toUtf8();
}

// A Decimal leaves as a double, so sending it back through fromVariant gives a Float and not a
// Decimal.
QVariant Value::toVariant() const {
    switch (type()) {
    case Type::Null: return {};
    case Type::Integer: return QVariant(std::get<qint64>(v_));
    case Type::Decimal: return QVariant(std::get<Decimal>(v_).toDouble());
    case Type::Float: return QVariant(std::get<double>(v_));
    case Type::Text: return QVariant(text());
    case Type::Date: return QVariant(std::get<QDate>(v_));
    case Type::Time: return QVariant(std::get<QTime>(v_));
    case Type::Timestamp: return QVariant(stamp());
    case Type::Boolean: return QVariant(std::get<bool>(v_));
    case Type::Blob: return QVariant(std::get<QByteArray>(v_));
    }
    return {};
}

bool Value::operator==(const Value& o) const {
    // A wall clock and a date-time are equal when they are the same moment;
    // one that names no moment (in the hour a clock skips) by its reading.
    if (type() == Type::Timestamp && o.type() == Type::Timestamp) {
        // Two timestamps held in the same form are compared directly; only a mixed pair needs the
        // conversion to moments.
        if (v_.index() == o.v_.index()) return v_ == o.v_;
        const QDateTime a = stamp(), b = o.stamp();
        return a.isValid() && b.isValid() ? a == b : asDate() == o.asDate() && asTime() == o.asTime();
    }
    if (type() == Type::Text && o.type() == Type::Text) {
        // Equal bytes are equal texts; unequal ones may still decode alike.
        const char *a = nullptr, *b = nullptr;
        qsizetype na = 0, nb = 0;
        if (utf8(a, na) && o.utf8(b, nb) && na == nb && std::memcmp(a, b, size_t(na)) == 0) return true;
        return text() == o.text();
    }
    // Two decimals are compared by Decimal's own operator, so their scales may differ.
    if (type() == o.type()) return v_ == o.v_;
    if (isNull() || o.isNull()) return false;
    auto numeric = [](Type t) { return t == Type::Integer || t == Type::Decimal; };
    auto exact = [](const Value& v) {
        return v.type() == Type::Integer ? Decimal{std::get<qint64>(v.v_), 0} : std::get<Decimal>(v.v_);
    };
    // An integer counts as a decimal of scale 0, so 2 equals 2.00 with no floating point involved.
    if (numeric(type()) && numeric(o.type())) return exact(*this) == exact(o);
    // Once a float takes part, both sides are compared as doubles, without tolerance.
    if ((numeric(type()) || type() == Type::Float) && (numeric(o.type()) || o.type() == Type::Float))
        return asDouble() == o.asDouble();
    // Other mixed types are unequal, even if they convert alike: the text "5" is not the integer
    // 5, nor is true the integer 1.
    return false;
}

const char* typeName(Type t) {
    switch (t) {
    case Type::Null: return "null";
    case Type::Integer: return "integer";
    case Type::Decimal: return "decimal";
    case Type::Float: return "float";
    case Type::Text: return "text";
    case Type::Date: return "date";
    case Type::Time: return "time";
    case Type::Timestamp: return "timestamp";
    case Type::Boolean: return "boolean";
    case Type::Blob: return "blob";
    }
    // Reached only by a value that no case above names.
    return "?";
}

}  // namespace db
