/*
 * Gives a dataset column its typed behaviour: which FieldType a database column gets, how its
 * value reads as text, and how values of other types are turned into its own. A Field keeps no
 * value; reads and writes go through the owning Dataset. Text follows Spanish usage both ways,
 * with day-first dates and a decimal comma. convert() either returns a value that suits the field
 * or throws an Error that names the field by its caption.
 */
#include "platform/db/field.h"

#include "platform/base/dates.h"
#include "platform/db/dataset.h"
#include "platform/db/readable_name.h"

#include <ibase.h>

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace db {

namespace {

bool isTextual(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

// convert() relies on [[noreturn]]: several of its cases end in this call with no break before the
// next label.
[[noreturn]] void invalid(const Field& f, const QString& text) {
    throw Error(QString("'%1' no es un valor válido para el campo %2").arg(text, caption(f)));
}

// "12,5000" -> "12,5": the way amounts read in messages and text copies.
QString decimalText(const Decimal& d) {
    QString s = d.toString();
    // Zeros are cut only after a decimal point, so "100" keeps its own. "12.0000" loses the zeros
    // here and the bare point next, giving "12".
    if (s.contains('.')) {
        while (s.endsWith('0')) s.chop(1);
        if (s.endsWith('.')) s.chop(1);
    }
    s.replace('.', ',');
    return s;
}

// From its date and time: a timestamp read from the database makes no
// local date-time for it.
QString timestampText(const Value& v) {
    return v.asDate().toString(u"dd/MM/yyyy") + u' ' + v.asTime().toString(u"HH:mm:ss");
}

QDate parseDate(const QString& t) {
    // The first format that yields a valid date wins, so four-digit years are tried ahead of
    // two-digit ones.
    for (const char* f : {"dd/MM/yyyy", "d/M/yyyy", "dd-MM-yyyy", "yyyy-MM-dd", "dd/MM/yy", "d/M/yy"}) {
        const QDate d = base::dateFromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return {};
}

QTime parseTime(const QString& t) {
    // Hours are typed without the colon too: "0930", "930".
    for (const char* f : {"HH:mm:ss.zzz", "HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm", "HHmmss", "HHmm", "Hmm"}) {
        QTime x = QTime::fromString(t, f);
        if (x.isValid()) return x;
    }
    return {};
}

// Accepts a date alone, which means midnight, or a date and a time parted by a blank or a "T".
// "2024-03-05T10:30" is split into "2024-03-05" and "10:30". A readable date followed by an
// unreadable time makes the whole result invalid, so the bad part is not silently lost.
QDateTime parseDateTime(const QString& text) {
    QString t = text.trimmed();
    t.replace('T', ' ');
    int sp = t.indexOf(' ');
    QDate d = parseDate(sp < 0 ? t : t.left(sp));
    if (!d.isValid()) return {};
    if (sp < 0) return QDateTime(d, QTime(0, 0));
    QTime tm = parseTime(t.mid(sp + 1).trimmed());
    return tm.isValid() ? QDateTime(d, tm) : QDateTime();
}

// Guards the narrower integer columns: 40000 throws for a SmallInt and passes for an Integer.
// Other types return unchanged, as a qint64 already spans the whole BigInt range.
qint64 checkedRange(const Field& f, qint64 v) {
    qint64 lo = 0, hi = 0;
    switch (f.type()) {
    case FieldType::SmallInt:
        lo = -32768;
        hi = 32767;
        break;
    case FieldType::Integer:
        lo = -2147483648LL;
        hi = 2147483647LL;
        break;
    default: return v;
    }
    if (v < lo || v > hi) throw Error(QString("El valor %1 está fuera del rango del campo %2").arg(v).arg(caption(f)));
    return v;
}

const QHash<QString, QString>& accentedWords() {
    // Keys are the words without accents and in upper case: "Código" is decomposed, loses its
    // combining mark and is stored under "CODIGO". The tilde of "Año" goes the same way, giving
    // "ANO". The table is built once, on first use, and readableName() can compare iterators
    // because each call returns the same object.
    static const QHash<QString, QString> words = [] {
        QHash<QString, QString> w;
        for (const char* a :
             {"Código",     "Descripción",  "Modificación", "Última",     "Último",     "Número",     "Teléfono",
              "Dirección",  "Población",    "Razón",        "Categoría",  "Días",       "Día",        "País",
              "Línea",      "Líneas",       "Artículo",     "Artículos",  "Albarán",    "Albaranes",  "Facturación",
              "Situación",  "Comisión",     "Crédito",      "Garantía",   "Avería",     "Averías",    "Aparición",
              "Reparación", "Reparaciones", "Incidencia",   "Posición",   "Condición",  "Síntoma",    "Sección",
              "Ubicación",  "Próximo",      "Próxima",      "Mínimo",     "Máximo",     "Límite",     "Depósito",
              "Cálculo",    "Régimen",      "Electrónico",  "Móvil",      "Página",     "Título",     "Valoración",
              "Módulo",     "Público",      "Imágenes",     "Operación",  "Creación",   "Emisión",    "Recepción",
              "Devolución", "Cancelación",  "Revisión",     "Versión",    "Método",     "Ejecución",  "Selección",
              "Opción",     "Compañía",     "Gestión",      "Automático", "Automática", "Contraseña", "Año",
              "Años",       "Envío",        "Tamaño",       "Técnico",    "Técnicos"})
            w.insert(QString::fromUtf8(a)
                         .normalized(QString::NormalizationForm_D)
                         .remove(QRegularExpression(QStringLiteral("\\p{Mn}")))
                         .toUpper(),
                     QString::fromUtf8(a));
        return w;
    }();
    return words;
}

// The comparison is case-sensitive, so the word must come in upper case.
bool isAcronym(const QString& word) {
    static const QStringList acronyms = {"ID",  "NIF", "CIF", "IVA", "IRPF", "RE",  "CP", "PVP",
                                         "SMS", "URL", "RMA", "TPV", "IBAN", "BIC", "DNI"};
    return acronyms.contains(word);
}

}  // namespace

// A label equal to the column's name counts as no label and is made readable; a different one is
// shown as it stands.
QString caption(const Field& f) {
    const QString label = f.displayLabel();
    return label == f.name() ? readableName(label) : label;
}

// Splits the name into words, drops a leading lookup prefix and gives each word its display form.
// "CODIGO2" splits before the digit and becomes "Código 2"; "LKTipo" becomes "Tipo".
QString readableName(const QString& name) {
    // Words: at "_", blanks, an upper-case letter after a lower-case one or
    // before one ("LKTipo": "LK", "Tipo"), and where digits start or end.
    QStringList words;
    QString word;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == '_' || c.isSpace()) {
            // Empty words are not stored, so repeated or leading separators leave no gaps.
            if (!word.isEmpty()) words << std::exchange(word, {});
            continue;
        }
        // Looking at the next letter keeps runs of capitals whole: "NIFCliente" splits before the
        // "C", which a lower-case letter follows, while "NIF" alone is not split.
        const bool capital = c.isUpper() && !word.isEmpty() &&
                             (word.back().isLower() || (i + 1 < name.size() && name.at(i + 1).isLower()));
        if (!word.isEmpty() && (capital || c.isDigit() != word.back().isDigit())) words << std::exchange(word, {});
        word += c;
    }
    if (!word.isEmpty()) words << word;
    // A lookup field's prefix says how it is made, not what it shows.
    if (words.size() > 1 && (words.first() == QLatin1String("LK") || words.first() == QLatin1String("cal")))
        words.removeFirst();
    QStringList out;
    for (const QString& w : words) {
        // Both tables are keyed in upper case. Acronyms are tried first, since the last branch
        // would turn "NIF" into "Nif".
        const QString upper = w.toUpper();
        if (isAcronym(upper)) out << upper;
        else if (auto it = accentedWords().find(upper); it != accentedWords().end()) out << *it;
        else out << upper.left(1) + upper.mid(1).toLower();
    }
    // A name made only of separators yields no words and is returned as it is, so the caption is
    // not blank.
    return out.isEmpty() ? name : out.join(' ');
}

const char* fieldTypeName(FieldType t) {
    // Without a default label, a compiler that checks enum switches can point here when a
    // FieldType is added.
    switch (t) {
    case FieldType::String: return "string";
    case FieldType::SmallInt: return "smallint";
    case FieldType::Integer: return "integer";
    case FieldType::BigInt: return "bigint";
    case FieldType::Float: return "float";
    case FieldType::Decimal: return "decimal";
    case FieldType::Money: return "money";
    case FieldType::Boolean: return "boolean";
    case FieldType::Date: return "date";
    case FieldType::Time: return "time";
    case FieldType::Timestamp: return "timestamp";
    case FieldType::Memo: return "memo";
    case FieldType::Blob: return "blob";
    }
    return "?";
}

// The storage type is asked first because the value type alone cannot tell a SMALLINT from a
// BIGINT. scale is a positive count of decimals: a SQL_LONG with scale 2 is Decimal, with 4 Money,
// with 0 Integer. sqlType must come without the nullable bit, or none of the SQL_ cases matches.
FieldType fieldTypeFor(Type valueType, int scale, int sqlType) {
    switch (sqlType) {
    case SQL_SHORT: return scale > 0 ? (scale == 4 ? FieldType::Money : FieldType::Decimal) : FieldType::SmallInt;
    case SQL_LONG: return scale > 0 ? (scale == 4 ? FieldType::Money : FieldType::Decimal) : FieldType::Integer;
    case SQL_INT64: return scale > 0 ? (scale == 4 ? FieldType::Money : FieldType::Decimal) : FieldType::BigInt;
    case SQL_BLOB: return valueType == Type::Text ? FieldType::Memo : FieldType::Blob;
    default: break;
    }
    // With no storage type to narrow it, an integer gets the widest type, BigInt.
    switch (valueType) {
    case Type::Integer: return FieldType::BigInt;
    case Type::Decimal: return scale == 4 ? FieldType::Money : FieldType::Decimal;
    case Type::Float: return FieldType::Float;
    case Type::Date: return FieldType::Date;
    case Type::Time: return FieldType::Time;
    case Type::Timestamp: return FieldType::Timestamp;
    case Type::Boolean: return FieldType::Boolean;
    case Type::Blob: return FieldType::Blob;
    default: return FieldType::String;
    }
}

Field::Field(Dataset* ds, QString name, FieldType type, int size, FieldKind kind, bool declared)
    : ds_(ds), name_(std::move(name)), type_(type), size_(size), kind_(kind), declared_(declared) {
    // fieldTypeFor() picks Money by its four decimals, and convert() rescales Money to four as
    // well.
    if (type == FieldType::Money) scale_ = 4;
}

// A width set on the field wins. The others fit the longest text of the type: 6 for "-32768", 11
// for "-2147483648", 19 for a date with its time. A Decimal adds two to its precision, for the
// sign and the comma.
int Field::displayWidth() const {
    if (displayWidth_ > 0) return displayWidth_;
    switch (type_) {
    case FieldType::String: return size_ > 0 ? size_ : 20;
    case FieldType::SmallInt: return 6;
    case FieldType::Integer: return 11;
    case FieldType::BigInt: return 20;
    case FieldType::Float: return 15;
    case FieldType::Decimal: return precision_ > 0 ? precision_ + 2 : 15;
    case FieldType::Money: return 15;
    case FieldType::Boolean: return 5;
    case FieldType::Date: return 10;
    case FieldType::Time: return 8;
    case FieldType::Timestamp: return 19;
    case FieldType::Memo:
    case FieldType::Blob: return 10;
    }
    return 10;
}

Value Field::value() const { return ds_->readValue(index_); }

// Spares asString() the copy that value() makes.
const Value& Field::current() const { return ds_->readValue(index_); }

void Field::setValue(const Value& v) { ds_->writeValue(*this, v); }

Value Field::oldValue() const { return ds_->readOldValue(index_); }

bool Field::isChanged() const {
    Value now = value(), old = oldValue();
    // Null is compared separately, so a change between null and an empty text counts however Value
    // compares the two.
    return now.isNull() != old.isNull() || now != old;
}

// Returns the handler it replaces, so a caller can put it back later or call it from the new one.
Field::ChangeHandler Field::setOnChange(ChangeHandler h) {
    ChangeHandler previous = std::move(onChange_);
    onChange_ = std::move(h);
    return previous;
}

// Follows the type of the value held, not the declared type of the field.
QString Field::asString() const {
    const Value& v = current();
    switch (v.type()) {
    case Type::Null: return {};
    case Type::Decimal: return decimalText(v.exact());
    // Fifteen significant digits hide the binary remainder: 0.1 reads "0,1", where seventeen would
    // show 0.10000000000000001.
    case Type::Float: return QString::number(v.asDouble(), 'g', 15).replace('.', ',');
    case Type::Date: return v.asDate().toString("dd/MM/yyyy");
    case Type::Time: return v.asTime().toString("HH:mm:ss");
    case Type::Timestamp: return timestampText(v);
    case Type::Boolean: return v.asBool() ? "Sí" : "No";
    default: return v.asString();
    }
}

void Field::setAsString(const QString& text) {
    // Blank text clears a number, date, time or boolean to null. In text and blob fields blanks
    // are content and are kept.
    if (!isTextual(type_) && type_ != FieldType::Blob && text.trimmed().isEmpty()) {
        setValue(Value());
        return;
    }
    setValue(Value(text));
}

// Null passes through for every field type. Otherwise the field's type chooses the branch and the
// value's type the conversion; a pair with no sensible conversion, such as a Date into an Integer,
// throws.
Value Field::convert(const Value& v) const {
    if (v.isNull()) return v;
    const Type t = v.type();
    switch (type_) {
    case FieldType::String:
    case FieldType::Memo: {
        QString s;
        if (t == Type::Text || t == Type::Blob) s = v.asString();
        else {
            // The field's own text form, as a user would type it.
            switch (t) {
            case Type::Decimal: s = decimalText(v.exact()); break;
            case Type::Date: s = v.asDate().toString("dd/MM/yyyy"); break;
            case Type::Timestamp: s = timestampText(v); break;
            case Type::Time: s = v.asTime().toString("HH:mm:ss"); break;
            default: s = v.asString();
            }
        }
        // Text longer than the column is cut, as typing into the field would.
        if (type_ == FieldType::String && size_ > 0 && s.size() > size_) s.truncate(size_);
        return Value(s);
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt: {
        switch (t) {
        case Type::Integer: return Value(checkedRange(*this, v.asInt()));
        case Type::Boolean: return Value(qint64(v.asBool() ? 1 : 0));
        case Type::Decimal:
        case Type::Float: {
            double d = v.asDouble();
            // Tested before rounding, because llround has no defined result beyond the qint64
            // range, which ends near 9.22e18. NaN and infinities are refused here too.
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18) invalid(*this, v.asString());
            // A Decimal is reduced to scale 0 exactly, since a double would lose digits in large
            // values. A Float rounds half away from zero, 2.5 to 3. The range check comes last, so
            // it sees the rounded number.
            return Value(checkedRange(*this, t == Type::Decimal ? v.asDecimal(0).units : qint64(std::llround(d))));
        }
        case Type::Text: {
            bool ok = false;
            // Only whole numbers are accepted as text: "12,5" is refused, not rounded.
            qint64 x = v.asString().trimmed().toLongLong(&ok);
            if (!ok) invalid(*this, v.asString());
            return Value(checkedRange(*this, x));
        }
        default: invalid(*this, v.asString());
        }
    }
    case FieldType::Float: {
        if (t == Type::Text) {
            QString s = v.asString().trimmed();
            s.replace(',', '.');
            bool ok = false;
            double d = s.toDouble(&ok);
            if (!ok) invalid(*this, v.asString());
            return Value(d);
        }
        if (t == Type::Integer || t == Type::Decimal || t == Type::Float || t == Type::Boolean)
            return Value(t == Type::Boolean ? (v.asBool() ? 1.0 : 0.0) : v.asDouble());
        invalid(*this, v.asString());
    }
    case FieldType::Decimal:
    case FieldType::Money: {
        // Every result takes the field's own scale: in a Money field the text "1,5" and the
        // integer 2 both end up with four decimals.
        int sc = type_ == FieldType::Money ? 4 : scale_;
        switch (t) {
        case Type::Integer:
        case Type::Decimal:
        case Type::Float: return Value(v.asDecimal(sc));
        case Type::Boolean: return Value(Decimal{v.asBool() ? 1 : 0, 0}.rescaled(sc));
        case Type::Text: {
            bool ok = false;
            Decimal d = Decimal::fromString(v.asString(), &ok);
            if (!ok) invalid(*this, v.asString());
            return Value(d.rescaled(sc));
        }
        default: invalid(*this, v.asString());
        }
    }
    case FieldType::Boolean: {
        if (t == Type::Text) {
            // Upper-casing lets the "Sí" and "No" that asString() writes be read back. A word in
            // neither list throws; it does not count as false.
            QString s = v.asString().trimmed().toUpper();
            if (s == "TRUE" || s == "T" || s == "S" || s == "SI" || s == "SÍ" || s == "Y" || s == "YES" || s == "1")
                return Value(true);
            if (s == "FALSE" || s == "F" || s == "N" || s == "NO" || s == "0") return Value(false);
            invalid(*this, v.asString());
        }
        if (t == Type::Boolean || t == Type::Integer || t == Type::Decimal || t == Type::Float)
            return Value(v.asBool());
        invalid(*this, v.asString());
    }
    case FieldType::Date: {
        if (t == Type::Date) return v;
        if (t == Type::Timestamp) return Value(v.asDate());
        if (t == Type::Text) {
            // A time after the date is allowed and dropped: "05/03/2024 10:30" gives 5 March 2024.
            QDateTime dt = parseDateTime(v.asString());
            if (!dt.isValid()) invalid(*this, v.asString());
            return Value(dt.date());
        }
        invalid(*this, v.asString());
    }
    case FieldType::Time: {
        if (t == Type::Time) return v;
        if (t == Type::Timestamp) return Value(v.asTime());
        if (t == Type::Text) {
            // Unlike the Date branch, this takes a time alone; text with a date in front is
            // refused.
            QTime x = parseTime(v.asString().trimmed());
            if (!x.isValid()) invalid(*this, v.asString());
            return Value(x);
        }
        invalid(*this, v.asString());
    }
    case FieldType::Timestamp: {
        if (t == Type::Timestamp) return v;
        // A date alone becomes midnight of that day, as it does when typed.
        if (t == Type::Date) return Value(QDateTime(v.asDate(), QTime(0, 0)));
        if (t == Type::Text) {
            QDateTime dt = parseDateTime(v.asString());
            if (!dt.isValid()) invalid(*this, v.asString());
            return Value(dt);
        }
        invalid(*this, v.asString());
    }
    case FieldType::Blob:
        if (t == Type::Blob) return v;
        // Anything that is not a blob is stored as the UTF-8 bytes of its text.
        return Value(v.asString().toUtf8());
    }
    // Each case above returns or throws, so this serves only a type without a case of its own.
    return v;
}

}  // namespace db
