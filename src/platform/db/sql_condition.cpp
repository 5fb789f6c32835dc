/*
 * Turns a condition typed by a user into SQL with parameters, and builds the condition that
 * continues a sorted reading from a given key. parseCondition() splits the text into tokens, drops
 * WHERE and ORDER BY, and hands the rest to Parser, which checks the grammar while it writes the
 * output. Nothing typed is copied as it stands: columns are written from the known list, values
 * become parameters and operators come from a fixed set. Whatever does not fit throws
 * ConditionError with a message for the user.
 */
#include "platform/db/sql_condition.h"

#include "platform/db/table_metadata.h"

#include <QSet>

#include <algorithm>

namespace db {

namespace {

// Word is a bare word and may be a keyword; Name was written in quotes or brackets and is taken as
// a column only, so [ORDER] can name one.
enum class Tok { Word, Name, Text, Number, Symbol };

struct Token {
    Tok type = Tok::Word;
    QString text;  // words upper-cased; texts and quoted names without their quotes
};

// Marked noreturn, so the callers carry on below it as if the check had passed.
[[noreturn]] void refuse(const QString& reason) { throw ConditionError(reason); }

std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '\'' || c == '"') {
            QString v;
            bool closed = false;
            for (++i; i < n; ++i) {
                // A doubled quote stands for one quote inside the text: 'O''Brien' gives O'Brien.
                // A single one closes it.
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        v += c;
                        ++i;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                v += s[i];
            }
            if (!closed)
                refuse(c == '\'' ? QStringLiteral("falta cerrar una comilla")
                                 : QStringLiteral("falta cerrar el nombre de una columna"));
            out.push_back({c == '\'' ? Tok::Text : Tok::Name, v});
        } else if (c == '[') {
            // Brackets have no escape: the name ends at the first "]".
            const int j = int(s.indexOf(']', i + 1));
            if (j < 0) refuse(QStringLiteral("falta cerrar el nombre de una columna"));
            out.push_back({Tok::Name, s.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c.isDigit() || (c == '.' && i + 1 < n && s[i + 1].isDigit())) {
            // Digits with at most one point, which may come first (".5"). The sign is a separate
            // symbol, and "1.2.3" gives 1.2 and .3, which the parser then refuses.
            int j = i;
            while (j < n && s[j].isDigit()) ++j;
            if (j < n && s[j] == '.') {
                ++j;
                while (j < n && s[j].isDigit()) ++j;
            }
            out.push_back({Tok::Number, s.mid(i, j - i)});
            i = j;
        } else if (c.isLetter() || c == '_') {
            int j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == '_' || s[j] == '$')) ++j;
            out.push_back({Tok::Word, s.mid(i, j - i).toUpper()});
            i = j;
        } else {
            // Two-character operators are tried first, or "<=" would be split into "<" and "=".
            // The spellings "!=" and "^=" become "<>", so the parser knows only one.
            const QString two = s.mid(i, 2);
            if (two == "<>" || two == "!=" || two == "^=" || two == "<=" || two == ">=") {
                out.push_back({Tok::Symbol, two == "!=" || two == "^=" ? QStringLiteral("<>") : two});
                i += 2;
            } else if (c == '!') {
                refuse(QStringLiteral("«!» no es un operador"));
            } else if (QStringLiteral("=<>(),-").contains(c) && two != "--") {
                // A lone "-" is kept for negative numbers, but "--" opens a comment in SQL and is
                // refused.
                out.push_back({Tok::Symbol, QString(c)});
                ++i;
            } else {
                refuse(QStringLiteral("no se esperaba «%1»").arg(c));
            }
        }
    }
    return out;
}

// Bare words that cannot stand where a column is expected. A column with such a name has to be
// quoted.
const QSet<QString>& reservedWords() {
    static const QSet<QString> r = {"AND",  "OR",      "NOT",      "IS",   "NULL",       "IN",
                                    "LIKE", "BETWEEN", "STARTING", "WITH", "CONTAINING", "SELECT",
                                    "FROM", "WHERE",   "ORDER",    "BY",   "UNION",      "EXISTS"};
    return r;
}

// Recursive descent, one method per level: expression() for OR, term() for AND, factor() for NOT
// and parentheses, predicate() for a comparison. Each writes to out_ as it consumes tokens, so the
// output keeps the order and grouping of the input. The columns are held by reference and must
// outlive the parser.
class Parser {
public:
    Parser(std::vector<Token> t, const ConditionColumns& columns, const QString& prefix)
        : t_(std::move(t)), columns_(columns), prefix_(prefix) {}

    Condition parse() {
        if (t_.empty()) return {};
        expression();
        // Tokens left over mean that the text goes on after a complete condition, as in "A = 1 B =
        // 2".
        if (!atEnd()) refuse(QStringLiteral("sobra «%1»").arg(current().text));
        return {out_.trimmed(), params_};
    }

private:
    enum class Operand { Column, Value };

    // Past the end this gives an empty Word, so type and text can be read without checking the
    // position first.
    const Token& current() const {
        static const Token none;
        return p_ < t_.size() ? t_[p_] : none;
    }
    bool atEnd() const { return p_ >= t_.size(); }
    bool isWord(const QString& w) const { return !atEnd() && t_[p_].type == Tok::Word && t_[p_].text == w; }
    bool isSymbol(const QString& s) const { return !atEnd() && t_[p_].type == Tok::Symbol && t_[p_].text == s; }
    void expect(const QString& s) {
        if (isSymbol(s) || isWord(s)) {
            ++p_;
            return;
        }
        if (atEnd())
            refuse(s == ")" ? QStringLiteral("falta cerrar un paréntesis")
                            : QStringLiteral("falta «%1» al final").arg(s));
        refuse(QStringLiteral("se esperaba «%1» en lugar de «%2»").arg(s, current().text));
    }
    // Puts a space between pieces except after "(" and before ")" or ",", which gives "A IN (:P1,
    // :P2)".
    void put(const QString& s) {
        if (!out_.isEmpty() && !out_.endsWith('(') && s != ")" && s != ",") out_ += ' ';
        out_ += s;
    }

    void expression() {
        term();
        while (isWord("OR")) {
            ++p_;
            put("OR");
            term();
        }
    }
    void term() {
        factor();
        while (isWord("AND")) {
            ++p_;
            put("AND");
            factor();
        }
    }
    void factor() {
        if (isWord("NOT")) {
            ++p_;
            put("NOT");
            factor();
            return;
        }
        // A parenthesis here always opens a group of conditions, so "(A) = 1" is refused: the
        // group closes before any operator.
        if (isSymbol("(")) {
            ++p_;
            put("(");
            expression();
            expect(")");
            put(")");
            return;
        }
        predicate();
    }

    // Writes one operand and tells whether it holds a column, which predicate() needs to know.
    Operand operand() {
        if (atEnd()) refuse(QStringLiteral("la condición está incompleta"));
        const Token& k = current();
        if (k.type == Tok::Word && (k.text == "UPPER" || k.text == "LOWER" || k.text == "TRIM")) {
            const QString f = k.text;
            ++p_;
            expect("(");
            put(f + "(");
            // The function takes the kind of what it wraps: UPPER(NAME) counts as a column,
            // UPPER('x') as a value. The recursion also allows UPPER(TRIM(NAME)).
            const Operand o = operand();
            expect(")");
            out_ += ')';
            return o;
        }
        if (k.type == Tok::Word &&
            (k.text == "CURRENT_DATE" || k.text == "CURRENT_TIMESTAMP" || k.text == "TRUE" || k.text == "FALSE")) {
            put(k.text);
            ++p_;
            return Operand::Value;
        }
        if (k.type == Tok::Word || k.type == Tok::Name) {
            if (k.type == Tok::Word && k.text == "NULL") refuse(QStringLiteral("compare con NULL mediante IS NULL"));
            if (k.type == Tok::Word && reservedWords().contains(k.text))
                refuse(QStringLiteral("se esperaba una columna en lugar de «%1»").arg(k.text));
            // The list's spelling is written, not the typed one: "nombre" finds NOMBRE and goes
            // out as NOMBRE.
            const QString real = columns_.find(k.text);
            if (real.isEmpty()) refuse(columns_.unknown(k.text));
            ++p_;
            put(quoteIdentifier(real));
            return Operand::Column;
        }
        bool negative = false;
        // Only a sign directly before a number; there is no arithmetic.
        if (isSymbol("-")) {
            negative = true;
            ++p_;
            if (current().type != Tok::Number || atEnd()) refuse(QStringLiteral("se esperaba un número tras «-»"));
        }
        const Token& v = current();
        if (v.type == Tok::Text) {
            parameter(Value(v.text));
        } else if (v.type == Tok::Number) {
            // The sign is joined before converting: -9223372036854775808 fits a qint64, while its
            // digits alone would overflow.
            const QString number = (negative ? "-" : "") + v.text;
            bool ok = false;
            if (number.contains('.')) {
                const Decimal d = Decimal::fromString(number, &ok);
                if (!ok) refuse(QStringLiteral("«%1» no es un número").arg(number));
                parameter(Value(d));
            } else {
                const qint64 x = number.toLongLong(&ok);
                if (!ok) refuse(QStringLiteral("el número «%1» es demasiado grande").arg(number));
                parameter(Value(x));
            }
        } else {
            refuse(QStringLiteral("se esperaba una columna o un valor en lugar de «%1»").arg(v.text));
        }
        ++p_;
        return Operand::Value;
    }

    void parameter(const Value& v) {
        // Numbered from 1 in order of appearance: prefix "P" gives P1, P2. Conditions that both()
        // will join need different prefixes, as it renames nothing.
        const QString name = prefix_ + QString::number(params_.size() + 1);
        params_.emplace_back(name, v);
        put(parameterSql(name, v));
    }

    // One comparison, with a column on at least one side: "5 = A" passes and "1 = 1" is refused.
    // Either side may be a column or a value.
    void predicate() {
        const size_t start = p_;
        bool withColumn = operand() == Operand::Column;
        auto right = [&] {
            if (operand() == Operand::Column) withColumn = true;
        };
        static const QStringList comparisons = {"=", "<>", "<", ">", "<=", ">="};
        if (!atEnd() && current().type == Tok::Symbol && comparisons.contains(current().text)) {
            put(current().text);
            ++p_;
            right();
        } else if (isWord("IS")) {
            ++p_;
            put("IS");
            if (isWord("NOT")) {
                ++p_;
                put("NOT");
            }
            expect("NULL");
            put("NULL");
        } else {
            // This NOT belongs to the operator, as in NOT IN or NOT LIKE; "A NOT = 5" ends in the
            // refusal below.
            if (isWord("NOT")) {
                ++p_;
                put("NOT");
            }
            if (isWord("IN")) {
                ++p_;
                put("IN");
                expect("(");
                put("(");
                // At least one element is needed, since operand() refuses the ")" of an empty
                // list.
                for (;;) {
                    right();
                    if (!isSymbol(",")) break;
                    ++p_;
                    out_ += ',';
                }
                expect(")");
                put(")");
            } else if (isWord("LIKE") || isWord("CONTAINING")) {
                put(current().text);
                ++p_;
                right();
            } else if (isWord("STARTING")) {
                ++p_;
                put("STARTING WITH");
                // WITH is optional in the text but is always written.
                if (isWord("WITH")) ++p_;
                right();
            } else if (isWord("BETWEEN")) {
                ++p_;
                put("BETWEEN");
                right();
                // This AND is consumed here, so term() does not take it as a connective. In "A
                // BETWEEN 1 AND 5 AND B = 2" only the second one reaches term().
                expect("AND");
                put("AND");
                right();
            } else {
                refuse(atEnd() ? QStringLiteral("la condición está incompleta")
                               : QStringLiteral("no se entiende «%1»").arg(current().text));
            }
        }
        if (!withColumn)
            refuse(QStringLiteral("la condición que empieza en «%1» no usa ninguna columna").arg(t_[start].text));
    }

    std::vector<Token> t_;
    size_t p_ = 0;
    const ConditionColumns& columns_;
    QString prefix_;
    QString out_;
    Params params_;
};

}  // namespace

// The parentheses keep each side whole: "A = 1 OR B = 2" joined with "C = 3" would otherwise tie C
// to B alone. An empty side adds nothing, and the parameters follow in the order a, b.
Condition both(const Condition& a, const Condition& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    Condition c{'(' + a.sql + ") AND (" + b.sql + ')', a.params};
    c.params.insert(c.params.end(), b.params.begin(), b.params.end());
    return c;
}

ConditionColumns::ConditionColumns(QStringList columns, QString unknown)
    : columns_(std::move(columns)), unknown_(std::move(unknown)) {}

ConditionColumns::ConditionColumns(const TableInfo& table) {
    for (const ColumnInfo& c : table.columns) columns_ << c.name;
}

// Ignores case and outer spaces, and gives the column as listed. An empty result means that it is
// unknown.
QString ConditionColumns::find(const QString& name) const {
    const QString wanted = name.trimmed();
    for (const QString& c : columns_)
        if (c.compare(wanted, Qt::CaseInsensitive) == 0) return c;
    return {};
}

Condition parseCondition(const QString& text, const ConditionColumns& columns, const QString& prefix) {
    // Splitting comes before the keywords are dropped, so a WHERE inside quotes is a value and
    // stays. The part after ORDER BY is also split, and a character that is not accepted there
    // still refuses the text.
    const std::vector<Token> all = tokenize(text);
    // Search windows hand over "WHERE ... ORDER BY ..."; the keywords go,
    // the values stay as they are.
    std::vector<Token> kept;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].type == Tok::Word && all[i].text == "WHERE") continue;
        if (all[i].type == Tok::Word && all[i].text == "ORDER" && i + 1 < all.size() && all[i + 1].type == Tok::Word &&
            all[i + 1].text == "BY")
            break;
        kept.push_back(all[i]);
    }
    return Parser(std::move(kept), columns, prefix).parse();
}

// The cast takes the length from the value, not from the column it is compared with, so a longer
// text can still be sent. 'Ana' gives VARCHAR(3); an empty text gives VARCHAR(1), as a length of 0
// is not valid.
QString parameterSql(const QString& name, const Value& value) {
    if (value.type() != Type::Text) return ':' + name;
    const qsizetype n = std::clamp<qsizetype>(value.asString().size(), 1, kMaxTextParameter);
    return QString("CAST(:%1 AS VARCHAR(%2))").arg(name).arg(n);
}

// Selects the rows beyond `key` in the order of `columns`. For ascending A, B, key (5, 7) and
// after, it gives A >= 5 AND (A > 5 OR A = 5 AND B > 7), with parameters for the numbers;
// inclusive adds OR A = 5 AND B = 7. NULL counts as lower than every value, so the query's ORDER
// BY must sort it that way.
QString keysetCondition(const std::vector<KeyColumn>& columns, const std::vector<Value>& key, bool after,
                        bool inclusive, const std::function<QString(size_t, const Value&)>& param) {
    // A key shorter than the column list is compared on its first columns only.
    const size_t n = std::min(columns.size(), key.size());
    if (n == 0) return {};
    std::vector<QString> p(n);
    // Asks `param` for a column's parameter on first use and then repeats its text, though the
    // value appears in several terms. A null key value never asks for one.
    auto value = [&](size_t j) {
        if (p[j].isEmpty()) p[j] = param(j, key[j]);
        return p[j];
    };
    // Going forward over a descending column means lower values, as does going backward over an
    // ascending one.
    auto up = [&](size_t j) { return columns[j].descending ? !after : after; };
    auto equal = [&](size_t j) {
        const QString& c = columns[j].sql;
        return key[j].isNull() ? c + " IS NULL" : c + " = " + value(j);
    };
    // Upwards from NULL lies every value that is not null; downwards from it lies nothing, hence
    // the false condition. Downwards from a value the nulls are still to come, so a nullable
    // column needs the OR.
    auto beyond = [&](size_t j) -> QString {
        const QString& c = columns[j].sql;
        if (up(j)) return key[j].isNull() ? c + " IS NOT NULL" : c + " > " + value(j);
        if (key[j].isNull()) return "1 = 0";
        return columns[j].nullable ? "(" + c + " < " + value(j) + " OR " + c + " IS NULL)" : c + " < " + value(j);
    };
    QStringList terms;
    // Term i holds the first i columns equal to the key and goes beyond it in the next one, so the
    // terms never overlap.
    for (size_t i = 0; i < n; ++i) {
        QStringList t;
        for (size_t j = 0; j < i; ++j) t << equal(j);
        t << beyond(i);
        terms << t.join(" AND ");
    }
    if (inclusive) {
        QStringList t;
        for (size_t j = 0; j < n; ++j) t << equal(j);
        terms << t.join(" AND ");
    }
    // A bound on the first column that every term already implies: it changes no result, but gives
    // the engine a simple range that an index can serve. Upwards from NULL there is nothing to
    // exclude and no bound is written.
    const QString& c0 = columns[0].sql;
    QString bound;
    if (up(0)) {
        if (!key[0].isNull()) bound = c0 + " >= " + value(0);
    } else if (key[0].isNull()) {
        bound = c0 + " IS NULL";
    } else {
        bound = columns[0].nullable ? "(" + c0 + " <= " + value(0) + " OR " + c0 + " IS NULL)" : c0 + " <= " + value(0);
    }
    // The parentheses are needed because AND binds tighter than OR: without them the bound would
    // apply to the first term only.
    const QString all = "(" + terms.join(" OR ") + ")";
    return bound.isEmpty() ? all : bound + " AND " + all;
}

}  // namespace db
