/*
 * Turns a text item's content into a list of literal and expression parts, then renders those
 * parts as Spanish-formatted text. Parsing comes first and builds expression trees, so syntax
 * faults surface there, while evaluation walks the trees and asks the context for fields,
 * variables and aggregates. Results stay typed until displayText picks a formatter by type, which
 * lets arithmetic work on numbers instead of on their printed form. The number and date formatters
 * keep picture caches per thread, so no locking is needed.
 */
#include "platform/report/expression.h"

#include "platform/report/template.h"

#include <QHash>
#include <QLocale>

#include <cmath>

namespace report {

namespace {

// Null does not count as numeric; Binary replaces a lone null by 0 before asking.
bool isNumeric(const db::Value& v) {
    const auto t = v.type();
    return t == db::Type::Integer || t == db::Type::Decimal || t == db::Type::Float;
}

qint64 pow10(int n) {
    qint64 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Expects two non-null numbers; sign is 1 to add and -1 to subtract. A Float on either side makes
// the result Float, two Integers stay Integer, and other mixes are added exactly as Decimal.
db::Value addValues(const db::Value& a, const db::Value& b, int sign) {
    if (a.type() == db::Type::Float || b.type() == db::Type::Float) return a.asDouble() + sign * b.asDouble();
    if (a.type() == db::Type::Integer && b.type() == db::Type::Integer) return a.asInt() + sign * b.asInt();
    const db::Decimal x = a.exact(), y = b.exact();
    // Units can only be added at the same scale, so both go to the larger one: 1.5 (15 at scale 1)
    // plus 0.25 (25 at scale 2) becomes 150 + 25 = 175 at scale 2, that is 1.75.
    const int scale = std::max(x.scale, y.scale);
    const db::Decimal xs = x.rescaled(scale), ys = y.rescaled(scale);
    return db::Decimal{xs.units + sign * ys.units, scale};
}

// Recursive descent over one expression, with one method per precedence level: additive calls
// multiplicative, which calls unary, which calls primary. Parentheses and function arguments start
// again at additive. The position p_ only moves forward, so a rule must decide from the next
// character.
class Parser {
public:
    explicit Parser(const QString& s) : s_(s) {}

    ExprPtr parseAll() {
        ExprPtr e = additive();
        skip();
        // Text left after a complete expression is an error, so "A B" is rejected instead of being
        // read as just A.
        if (p_ < s_.size()) fail(QStringLiteral("sobra \"%1\"").arg(s_.mid(p_)));
        return e;
    }

private:
    [[noreturn]] void fail(const QString& why) const {
        // Both texts go in a single arg call, so a "%2" inside the expression is not mistaken for
        // the placeholder.
        throw Error(QStringLiteral("expresión no válida \"%1\": %2").arg(s_, why));
    }
    void skip() {
        while (p_ < s_.size() && s_[p_].isSpace()) ++p_;
    }
    // Consumes c if it is the next character after blanks. On a mismatch only the blanks are
    // consumed, so callers can try one operator after another.
    bool eat(QChar c) {
        skip();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    static bool identChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#'; }

    ExprPtr binary(QChar op, ExprPtr l, ExprPtr r) {
        auto e = std::make_shared<Expr>();
        e->kind = Expr::Binary;
        e->op = op;
        e->args = {std::move(l), std::move(r)};
        return e;
    }
    // The loop makes operators of equal rank group from the left: 10 - 4 - 3 becomes (10 - 4) - 3
    // = 3. Recursing on the right operand instead would give 9.
    ExprPtr additive() {
        ExprPtr l = multiplicative();
        for (;;) {
            if (eat('+')) l = binary('+', l, multiplicative());
            else if (eat('-')) l = binary('-', l, multiplicative());
            else return l;
        }
    }
    ExprPtr multiplicative() {
        ExprPtr l = unary();
        for (;;) {
            if (eat('*')) l = binary('*', l, unary());
            else if (eat('/')) l = binary('/', l, unary());
            else return l;
        }
    }
    // Binds tighter than * and /, so -A * B is (-A) * B. Since multiplicative takes its operands
    // from here, 2 * -3 and a repeated minus are accepted too.
    ExprPtr unary() {
        if (eat('-')) {
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Negate;
            e->args = {unary()};
            return e;
        }
        return primary();
    }
    // The order of the cases matters: identChar also accepts digits, so numbers must be recognised
    // before names. A name is then told apart by what follows it: "." makes a field, "(" a call,
    // and anything else a variable or a bare field.
    ExprPtr primary() {
        skip();
        if (p_ >= s_.size()) fail(QStringLiteral("falta un valor"));
        auto e = std::make_shared<Expr>();
        const QChar c = s_[p_];
        if (c == '(') {
            ++p_;
            ExprPtr inner = additive();
            if (!eat(')')) fail(QStringLiteral("falta \")\""));
            return inner;
        }
        if (c == '\'') {
            QString text;
            ++p_;
            for (;;) {
                if (p_ >= s_.size()) fail(QStringLiteral("falta la comilla final"));
                if (s_[p_] == '\'') {
                    // A doubled quote stands for one quote and does not end the text: 'a''b'
                    // yields a'b.
                    if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
                        text += '\'';
                        p_ += 2;
                        continue;
                    }
                    ++p_;
                    break;
                }
                text += s_[p_++];
            }
            e->kind = Expr::Literal;
            e->value = text;
            return e;
        }
        if (c.isDigit()) {
            const int start = p_;
            while (p_ < s_.size() && (s_[p_].isDigit() || s_[p_] == '.')) ++p_;
            const QString n = s_.mid(start, p_ - start);
            e->kind = Expr::Literal;
            // A point makes an exact Decimal and its absence an Integer, so a literal such as 0.21
            // does not pass through binary floating point.
            if (n.contains('.')) {
                bool ok = false;
                e->value = db::Decimal::fromString(n, &ok);
                if (!ok) fail(QStringLiteral("número no válido \"%1\"").arg(n));
            } else {
                e->value = n.toLongLong();
            }
            return e;
        }
        if (!identChar(c)) fail(QStringLiteral("carácter inesperado \"%1\"").arg(c));
        const QString first = ident();
        if (eat('.')) {
            // ident does not skip blanks itself, so without this a space after the point would
            // read as a missing field name.
            skip();
            e->kind = Expr::Field;
            e->dataset = first;
            e->name = ident();
            if (e->name.isEmpty()) fail(QStringLiteral("falta el nombre del campo tras \"%1.\"").arg(first));
            return e;
        }
        const QString upper = first.toUpper();
        if (eat('(')) {
            e->kind = Expr::Call;
            // Stored in upper case because eval compares against upper-case names; the user may
            // write sum(...) or Sum(...).
            e->name = upper;
            static const QStringList known = {"FORMAT", "SUM",   "COUNT", "AVG",  "MIN",
                                              "MAX",    "UPPER", "LOWER", "TRIM", "SUFFIX"};
            if (!known.contains(upper)) fail(QStringLiteral("función desconocida \"%1\"").arg(first));
            if (!eat(')')) {
                do e->args.push_back(additive());
                while (eat(','));
                if (!eat(')')) fail(QStringLiteral("falta \")\" tras los argumentos de %1").arg(first));
            }
            // FORMAT and SUFFIX take two arguments and the rest one, except COUNT, which takes
            // none or one. Checking here lets eval index args without testing its size.
            const size_t want = upper == "FORMAT" || upper == "SUFFIX" ? 2 : upper == "COUNT" ? 0 : 1;
            if (e->args.size() != want && !(upper == "COUNT" && e->args.size() == 1))
                fail(QStringLiteral("%1 lleva %2 argumento(s)").arg(upper).arg(want));
            return e;
        }
        static const QStringList vars = {"PAGE", "PAGES", "LINE", "DATE", "TIME", "NOW"};
        QString var = upper;
        // The "#" spellings are reduced to one name, so usesVariable and the context only deal
        // with PAGE, PAGES and LINE.
        if (var == "PAGE#") var = "PAGE";
        else if (var == "TOTALPAGES#") var = "PAGES";
        else if (var == "LINE#") var = "LINE";
        // Variable names win over bare fields. A column called DATE is still reachable as
        // DATASET.DATE, because the dotted form has already returned above.
        if (vars.contains(var)) {
            e->kind = Expr::Variable;
            e->name = var;
        } else {
            e->kind = Expr::Field;
            // The name keeps its case as written and dataset stays empty, which the context takes
            // as the detail's data.
            e->name = first;
        }
        return e;
    }
    QString ident() {
        const int start = p_;
        while (p_ < s_.size() && identChar(s_[p_])) ++p_;
        return s_.mid(start, p_ - start);
    }

    QString s_;
    int p_ = 0;
};

// Searches the whole tree, arguments of calls included. The name must be the reduced upper-case
// form, such as PAGES for TOTALPAGES#.
bool uses(const Expr* e, const QString& var) {
    if (!e) return false;
    if (e->kind == Expr::Variable && e->name == var) return true;
    for (const ExprPtr& a : e->args)
        if (uses(a.get(), var)) return true;
    return false;
}

QString groupThousands(const QString& digits) {
    QString out;
    const int n = digits.size();
    out.reserve(n + n / 3);
    for (int i = 0; i < n; ++i) {
        // Counts the digits still to come, so groups form from the right: "1234567" gets points
        // before the 2 and the 5, giving "1.234.567". The i > 0 test avoids a leading point on
        // "123".
        if (i > 0 && (n - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

}  // namespace

db::Value Expr::eval(const EvalContext& ctx) const {
    switch (kind) {
    case Literal: return value;
    case Field: return ctx.field(dataset, name);
    case Variable: return ctx.variable(name);
    case Negate: {
        const db::Value v = args[0]->eval(ctx);
        // Null stays null, so it shows as blank and not as 0.
        if (v.isNull()) return v;
        if (v.type() == db::Type::Integer) return -v.asInt();
        if (v.type() == db::Type::Decimal) {
            auto d = v.exact();
            // Negating the units keeps the scale and the exact value; going through double would
            // lose both.
            d.units = -d.units;
            return d;
        }
        return -v.asDouble();
    }
    case Binary: {
        const db::Value a = args[0]->eval(ctx), b = args[1]->eval(ctx);
        // Tested before the null rules, so text plus null keeps the text, and a number or date
        // joined to text appears in its default display form.
        if (op == '+' && (a.type() == db::Type::Text || b.type() == db::Type::Text))
            return displayText(a) + displayText(b);
        // Two nulls give null, but a single null counts as 0: null + 5 is 5 and null * 5 is 0.
        // Sums over partly empty columns thus still show a figure.
        if (a.isNull() && b.isNull()) return {};
        const db::Value x = a.isNull() ? db::Value(0) : a, y = b.isNull() ? db::Value(0) : b;
        if (!isNumeric(x) || !isNumeric(y))
            throw Error(QStringLiteral("no se puede operar con \"%1\" y \"%2\"").arg(displayText(x), displayText(y)));
        if (op == '+') return addValues(x, y, 1);
        if (op == '-') return addValues(x, y, -1);
        if (op == '*') {
            if (x.type() == db::Type::Integer && y.type() == db::Type::Integer) return x.asInt() * y.asInt();
            // Products with a Decimal or Float operand are Float, so without a format they show up
            // to six decimals and no thousands points.
            return x.asDouble() * y.asDouble();
        }
        if (y.asDouble() == 0) return {};  // a division by zero shows nothing
        // Division is done in double even for two Integers: 7 / 2 gives 3.5, not 3.
        return x.asDouble() / y.asDouble();
    }
    case Call: {
        if (name == "FORMAT") {
            const db::Value v = args[0]->eval(ctx);
            return displayText(v, args[1]->eval(ctx).asString());
        }
        if (name == "UPPER") return displayText(args[0]->eval(ctx)).toUpper();
        if (name == "LOWER") return displayText(args[0]->eval(ctx)).toLower();
        if (name == "TRIM") return displayText(args[0]->eval(ctx)).trimmed();
        if (name == "SUFFIX") {
            // A footer's "company - " must not leave a dangling dash when there is no company.
            const QString texto = displayText(args[0]->eval(ctx)).trimmed();
            // Only the text is trimmed; the suffix keeps its blanks, so ' abc ' with ' - ' gives
            // "abc - ".
            return texto.isEmpty() ? QString() : texto + displayText(args[1]->eval(ctx));
        }
        // Max is what remains after the other names. A function added to the parser's list needs
        // its own branch above, or it would be evaluated as MAX.
        const Aggregate a = name == "SUM"     ? Aggregate::Sum
                            : name == "COUNT" ? Aggregate::Count
                            : name == "AVG"   ? Aggregate::Avg
                            : name == "MIN"   ? Aggregate::Min
                                              : Aggregate::Max;
        // The argument is passed as an unevaluated tree, because the context has to evaluate it
        // against the rows it covers. COUNT() passes null.
        return ctx.aggregate(a, args.empty() ? nullptr : args[0].get());
    }
    }
    return {};
}

// "No. [PAGE]" becomes the literal "No. " followed by the expression PAGE. Empty text gives no
// parts, which counts as literal and evaluates to an empty string.
TextTemplate TextTemplate::parse(const QString& text) {
    TextTemplate t;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // Must be tested before the single bracket, or "[[" would open an expression.
        if (c == '[' && i + 1 < text.size() && text[i + 1] == '[') {
            literal += '[';
            i += 2;
        } else if (c == '[') {
            // The closing bracket is the first one outside a quoted text.
            int j = i + 1;
            bool quoted = false;
            while (j < text.size() && (quoted || text[j] != ']')) {
                // A doubled quote flips the flag twice and leaves it as it was, so a "]" later in
                // the same quoted text still does not close the expression.
                if (text[j] == '\'') quoted = !quoted;
                ++j;
            }
            if (j >= text.size()) throw Error(QStringLiteral("falta \"]\" en \"%1\"").arg(text));
            // The pending literal is stored before the expression to keep the parts in reading
            // order.
            if (!literal.isEmpty()) t.parts_.push_back({literal, nullptr});
            literal.clear();
            t.parts_.push_back({{}, parseExpression(text.mid(i + 1, j - i - 1))});
            i = j + 1;
        } else {
            literal += c;
            ++i;
        }
    }
    if (!literal.isEmpty()) t.parts_.push_back({literal, nullptr});
    return t;
}

ExprPtr TextTemplate::parseExpression(const QString& text) { return Parser(text).parseAll(); }

bool TextTemplate::isLiteral() const {
    for (const TextPart& p : parts_)
        if (p.expr) return false;
    return true;
}

bool TextTemplate::usesVariable(const QString& name) const {
    for (const TextPart& p : parts_)
        if (uses(p.expr.get(), name)) return true;
    return false;
}

// The pointer belongs to the template's tree and must not be kept after that tree is gone.
const Expr* TextTemplate::single() const {
    return parts_.size() == 1 && parts_[0].expr ? parts_[0].expr.get() : nullptr;
}

QString TextTemplate::evaluate(const EvalContext& ctx, const QString& format) const {
    QString out;
    // The item's format reaches every expression part, but displayText ignores it for text, so a
    // value already passed through FORMAT is not formatted twice.
    for (const TextPart& p : parts_) out += p.expr ? displayText(p.expr->eval(ctx), format) : p.literal;
    return out;
}

namespace {

// A number picture taken apart once: what goes around the digits and how
// many digits show.
struct NumberPicture {
    bool numeric = false;
    QString prefix, suffix;
    bool group = false;
    int minInt = 0, minDec = 0, maxDec = 0;
};

// The returned reference points into this thread's cache, and a later call may clear it; use it
// before asking for another picture.
const NumberPicture& numberPicture(const QString& picture) {
    thread_local QHash<QString, NumberPicture> known;
    auto it = known.constFind(picture);
    if (it != known.constEnd()) return *it;
    // FormatFloat pictures: "," groups thousands, "." marks the decimals,
    // "0" a digit always shown, "#" a digit shown when needed.
    static const QString numeric = "#0,.";
    NumberPicture p;
    int first = -1, last = -1;
    for (int i = 0; i < picture.size(); ++i)
        if (numeric.contains(picture[i])) {
            if (first < 0) first = i;
            last = i;
        }
    // "#,##0.00 kg" splits into an empty prefix, the body "#,##0.00" and the suffix " kg". The
    // body gives group true, minInt 1, minDec 2 and maxDec 2.
    if (first >= 0) {
        p.numeric = true;
        p.prefix = picture.left(first);
        p.suffix = picture.mid(last + 1);
        const QString body = picture.mid(first, last - first + 1);
        const int dot = body.indexOf('.');
        const QString intPart = dot < 0 ? body : body.left(dot);
        const QString decPart = dot < 0 ? QString() : body.mid(dot + 1);
        p.group = intPart.contains(',');
        p.minInt = int(intPart.count('0'));
        p.minDec = int(decPart.count('0'));
        p.maxDec = int(decPart.count('0') + decPart.count('#'));
    }
    // Pictures come from templates: few, but a bound keeps a stray loop small.
    if (known.size() > 256) known.clear();
    return *known.insert(picture, p);
}

}  // namespace

// Works on whole units at the picture's decimals: 1234.5 with "#,##0.00" becomes 123450 units,
// split by 100 into "1234" and "50", and printed as "1.234,50".
QString formatNumber(const db::Value& v, const QString& picture) {
    const NumberPicture& pic = numberPicture(picture);
    // A picture without digit marks is returned as it stands and the value is not shown.
    if (!pic.numeric) return picture;
    const QString& prefix = pic.prefix;
    const QString& suffix = pic.suffix;
    const bool group = pic.group;
    const int minInt = pic.minInt, minDec = pic.minDec, maxDec = pic.maxDec;

    db::Decimal d =
        v.type() == db::Type::Float ? db::Decimal::fromDouble(v.asDouble(), maxDec) : v.exact().rescaled(maxDec);
    // The sign is read after rescaling, so a tiny negative that becomes zero at these decimals
    // prints without a minus.
    const bool negative = d.units < 0;
    const qint64 units = negative ? -d.units : d.units;
    const qint64 scale = pow10(maxDec);
    // A zero integer part starts out empty and only the picture's "0" marks fill it: 0.5 gives
    // "0,50" with "0.00" but ",50" with "#.00".
    QString intDigits = units / scale == 0 ? QString() : QString::number(units / scale);
    while (intDigits.size() < minInt) intDigits.prepend('0');
    // Padding restores the zeros lost in the remainder: 1.05 leaves 5, which must read "05".
    // Trailing zeros beyond minDec are then dropped, so "0.##" shows 1.50 as "1,5".
    QString decDigits = maxDec ? QString::number(units % scale).rightJustified(maxDec, '0') : QString();
    while (decDigits.size() > minDec && decDigits.endsWith('0')) decDigits.chop(1);
    QString out = group ? groupThousands(intDigits) : intDigits;
    if (!decDigits.isEmpty()) out += ',' + decDigits;
    // With a picture such as "#", zero leaves no digits at all; one is put back so the value does
    // not vanish.
    if (out.isEmpty()) out = "0";
    if (negative && units != 0) out.prepend('-');
    if (prefix.isEmpty() && suffix.isEmpty()) return out;
    return prefix + out + suffix;
}

namespace {

QString formatWallClock(const QDate& d, const QTime& t, const QString& picture) {
    // A fixed locale keeps month and day names in Spanish whatever the machine's settings.
    static const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    // FormatDateTime pictures: "m" is the month and "n" the minute; Qt's
    // own letters otherwise. Translated once per picture.
    thread_local QHash<QString, QString> pictures;
    auto it = pictures.find(picture);
    if (it == pictures.end()) {
        QString qt;
        // "dd/mm/yyyy hh:nn" becomes "dd/MM/yyyy hh:mm". Both letters change in one pass; two
        // successive replacements could turn the new minutes into months.
        for (QChar c : picture) qt += c == 'm' ? QChar('M') : c == 'n' ? QChar('m') : c;
        it = pictures.insert(picture, qt);
    }
    // The wall clock as stored: a local date-time (and its time-zone lookup)
    // only for a picture that may show the zone.
    const QDateTime dt = it->contains('t') ? QDateTime(d, t) : QDateTime(d, t, Qt::UTC);
    return spanish.toString(dt, *it);
}

}  // namespace

QString formatDateTime(const QDateTime& dt, const QString& picture) {
    // Takes the date and time as dt holds them, without converting between zones.
    return formatWallClock(dt.date(), dt.time(), picture);
}

QString displayText(const db::Value& v, const QString& format) {
    switch (v.type()) {
    case db::Type::Null: return {};
    case db::Type::Integer: return format.isEmpty() ? QString::number(v.asInt()) : formatNumber(v, format);
    case db::Type::Decimal: {
        if (!format.isEmpty()) return formatNumber(v, format);
        const db::Decimal d = v.exact();
        // Scale 4 is treated as money: two decimals and thousands points. Other scales show up to
        // their own decimals, ungrouped: 1234.50 at scale 2 gives "1234,5". Scale 0 yields the
        // picture "0.", which prints no decimals.
        return formatNumber(v,
                            d.scale == 4 ? QStringLiteral("#,##0.00") : QStringLiteral("0.") + QString(d.scale, '#'));
    }
    case db::Type::Float: return formatNumber(v, format.isEmpty() ? QStringLiteral("0.######") : format);
    case db::Type::Date:
        if (format.isEmpty()) {
            // The usual picture, written straight: it is on most rows of a listing.
            const QDate d = v.asDate();
            // Years outside four digits, and invalid dates, whose year is 0, go to the general
            // formatter below.
            if (d.year() >= 1 && d.year() <= 9999)
                return QString::asprintf("%02d/%02d/%04d", d.day(), d.month(), d.year());
        }
        return formatWallClock(v.asDate(), QTime(0, 0), format.isEmpty() ? "dd/mm/yyyy" : format);
    // The date is only a carrier for the time and appears only if the picture asks for date parts.
    case db::Type::Time: return formatWallClock(QDate(2000, 1, 1), v.asTime(), format.isEmpty() ? "hh:nn" : format);
    case db::Type::Timestamp:
        return formatWallClock(v.asDate(), v.asTime(), format.isEmpty() ? "dd/mm/yyyy hh:nn" : format);
    case db::Type::Boolean: return v.asBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    case db::Type::Blob: return {};
    case db::Type::Text: return v.asString();
    }
    return v.asString();
}

}  // namespace report
