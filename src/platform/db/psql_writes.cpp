/*
 * Works out which columns of a table a piece of PSQL may write, without a full parser. The source
 * is cut into tokens, then scanned once for UPDATEs of the table and, in a before trigger, for
 * values given to NEW columns. Where the columns cannot be told, the answer is that all may be
 * written, so a doubtful case errs towards too many columns.
 */
#include "platform/db/psql_writes.h"

#include <optional>
#include <vector>

namespace db {

namespace {

// PSQL as words (unquoted names and keywords, in capitals), quoted names
// (as written) and symbols; literals, numbers and comments say nothing
// about what is written and stay out.
struct PsqlToken {
    enum Kind { Word, Quoted, Symbol } kind;
    QString text;
};

// Keeping the kind apart from the text lets a quoted "SET" pass as a name and never as the
// keyword.
std::vector<PsqlToken> psqlTokens(const QString& s) {
    std::vector<PsqlToken> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed comment swallows the rest of the source.
            i = end < 0 ? n : end + 2;
        } else if (c == '\'' || c == '"') {
            // A doubled quote stands for one inside.
            QString text;
            ++i;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            // A string literal is read only to get past it, so an UPDATE or a semicolon inside one
            // is not taken for code.
            if (c == '"') out.push_back({PsqlToken::Quoted, text});
        } else if (c.isLetter() || c == '_') {
            qsizetype j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == '_' || s[j] == '$')) ++j;
            out.push_back({PsqlToken::Word, s.mid(i, j - i).toUpper()});
            i = j;
        } else if (c.isDigit()) {
            while (i < n && (s[i].isLetterOrNumber() || s[i] == '.')) ++i;
        } else if (i + 1 < n && s[i + 1] == '=' && QStringLiteral("<>!^~").contains(c)) {
            // Comparisons that hold '=': a lone '=' is an assignment or an equality.
            out.push_back({PsqlToken::Symbol, s.mid(i, 2)});
            i += 2;
        } else {
            out.push_back({PsqlToken::Symbol, QString(c)});
            ++i;
        }
    }
    return out;
}

class PsqlScanner {
public:
    PsqlScanner(const QString& source, const QString& table) : t_(psqlTokens(source)), table_(table) {}

    // Tokens are matched by looking a few places ahead and one back. In "IF (NEW.A = 1) THEN NEW.B
    // = 2;" only B is collected: NEW.A follows a parenthesis, so its '=' is a comparison, while
    // NEW.B follows THEN.
    PsqlWrites run(bool beforeTrigger) {
        PsqlWrites w;
        bool targets = false;  // in the variables an INTO or RETURNING_VALUES fills
        for (size_t i = 0; i < t_.size(); ++i) {
            // The statement is built at run time, so its text cannot be examined here.
            if (word(i, "EXECUTE") && word(i + 1, "STATEMENT")) return everything();
            if ((word(i, "MERGE") && word(i + 1, "INTO") && isTable(i + 2)) ||
                (word(i, "UPDATE") && word(i + 1, "OR") && word(i + 2, "INSERT") && word(i + 3, "INTO") &&
                 isTable(i + 4)))
                return everything();
            // A semicolon ends the list of targets, and so does the DO of a FOR SELECT ... INTO
            // ... DO loop; after it NEW.X counts again only when assigned.
            if (symbol(i, ";") || word(i, "DO")) targets = false;
            // The INTO of an INSERT or MERGE names a table, not variables.
            if ((word(i, "INTO") && !word(i - 1, "INSERT") && !word(i - 1, "MERGE")) || word(i, "RETURNING_VALUES"))
                targets = true;
            // The FOR test keeps out the FOR UPDATE clause of a SELECT.
            if (word(i, "UPDATE") && !word(i - 1, "FOR") && isTable(i + 1)) {
                const std::optional<size_t> end = setList(i + 2, w);
                if (!end) return everything();
                // The loop's own increment lands on the token that ended the list, so a semicolon
                // still clears targets and a RETURNING ... INTO is still seen.
                i = *end - 1;
                continue;
            }
            // An assignment starts a statement; a column read into is a target.
            if (beforeTrigger && word(i, "NEW") && symbol(i + 1, ".") && isName(i + 2) &&
                (targets || (symbol(i + 3, "=") && startsStatement(i))))
                w.columns.insert(t_[i + 2].text);
        }
        return w;
    }

private:
    // Starts from a fresh result: the names collected so far no longer matter once all is set.
    static PsqlWrites everything() {
        PsqlWrites w;
        w.all = true;
        return w;
    }
    bool word(size_t i, const char* w) const {
        // Callers pass i - 1 even at 0; the unsigned index wraps to a huge value and fails this
        // bound, so the answer is false.
        return i < t_.size() && t_[i].kind == PsqlToken::Word && t_[i].text == QLatin1String(w);
    }
    bool symbol(size_t i, const char* s) const {
        return i < t_.size() && t_[i].kind == PsqlToken::Symbol && t_[i].text == QLatin1String(s);
    }
    bool isName(size_t i) const { return i < t_.size() && t_[i].kind != PsqlToken::Symbol; }
    // The comparison is exact. Unquoted names were put in capitals, so table_ must hold the name
    // as the database stores it.
    bool isTable(size_t i) const { return isName(i) && t_[i].text == table_; }
    bool startsStatement(size_t i) const {
        if (i == 0) return true;
        for (const char* w : {"BEGIN", "END", "THEN", "ELSE", "DO"})
            if (word(i - 1, w)) return true;
        return symbol(i - 1, ";");
    }

    // "[[AS] alias] SET [alias.]column = expression, ..." from `i`: the
    // columns into `w`; where the list ends, or nothing when it cannot be
    // followed.
    std::optional<size_t> setList(size_t i, PsqlWrites& w) const {
        // An alias may come with or without AS; SET itself is not taken for one.
        if (word(i, "AS")) ++i;
        if (isName(i) && !word(i, "SET")) ++i;
        if (!word(i, "SET")) return std::nullopt;
        ++i;
        int depth = 0;
        bool column = true;
        for (; i < t_.size(); ++i) {
            if (column) {
                size_t c = i;
                // Steps over the alias in "T.A = 1", leaving c on A.
                if (symbol(c + 1, ".")) c += 2;
                if (!isName(c) || !symbol(c + 1, "=")) return std::nullopt;
                w.columns.insert(t_[c].text);
                // Rests on the '='; the loop's increment moves on to the expression.
                i = c + 1;
                column = false;
            } else if (symbol(i, "(")) {
                ++depth;
            } else if (symbol(i, ")")) {
                // A parenthesis that was not opened inside the list closes something around it, so
                // the list ends there.
                if (--depth < 0) return i;
            } else if (depth == 0) {
                // Only a comma outside parentheses starts another column: "A = COALESCE(B, 0), C =
                // 1" gives A and C, not the 0.
                if (symbol(i, ",")) column = true;
                else if (symbol(i, ";")) return i;
                else
                    for (const char* w : {"WHERE", "RETURNING", "ROWS", "PLAN", "ORDER"})
                        if (word(i, w)) return i;
            }
        }
        return i;
    }

    const std::vector<PsqlToken> t_;
    const QString table_;
};

}  // namespace

PsqlWrites psqlWrites(const QString& source, const QString& table, bool beforeTrigger) {
    return PsqlScanner(source, table).run(beforeTrigger);
}

}  // namespace db
