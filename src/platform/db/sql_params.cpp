/*
 * Turns named parameters into positional marks in one left-to-right scan that copies quoted text
 * and comments unchanged and collects the names in the order of their marks. A separate check
 * looks only at how a statement begins.
 */
#include "platform/db/sql_params.h"

#include <QRegularExpression>

namespace db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == '_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

}  // namespace

ParsedSql parseSql(const QString& sql, bool rewrite) {
    ParsedSql out;
    if (!rewrite) {
        out.sql = sql.toStdString();
        return out;
    }
    QString text;
    text.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        QChar c = sql[i];
        if (c == '\'' || c == '"') {
            // literal or quoted identifier; a doubled quote stays inside
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // In 'it''s' the second and third quotes are stepped over as a pair, so only
                    // the fourth ends the literal.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // With no closing quote j is n, so mid stops at the text's end and the loop finishes.
            text += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            int j = sql.indexOf('\n', i);
            if (j < 0) j = n;
            text += sql.mid(i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // Starting past the opening star keeps it from also closing the comment.
            int j = sql.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
            text += sql.mid(i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && isNameStart(sql[i + 1]) && (i == 0 || !isNameChar(sql[i - 1]))) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            // "A = :id OR B = :ID" gives two marks and the names ID, ID.
            out.names << sql.mid(i + 1, j - i - 1).toUpper();
            text += '?';
            i = j;
        } else {
            text += c;
            ++i;
        }
    }
    out.sql = text.toStdString();
    return out;
}

bool hasPsqlBody(const QString& sql) {
    // Leading comments are skipped; CREATE TABLE does not match.
    static const QRegularExpression re(
        R"(^\s*(?:(?:--[^\n]*\n|/\*.*?\*/)\s*)*(?:EXECUTE\s+BLOCK|(?:CREATE|ALTER|RECREATE)(?:\s+OR\s+ALTER)?\s+(?:PROCEDURE|TRIGGER|FUNCTION|PACKAGE))\b)",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(sql).hasMatch();
}

}  // namespace db
