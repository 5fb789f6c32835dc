#include "platform/ui/edit_mask.h"

#include <QStringList>

namespace ui {

namespace {

// Mask characters of the stored format and their Qt counterparts: the two
// formats swap 0 and 9 and name the letter classes differently.
QChar qtClass(QChar c) {
    switch (c.unicode()) {
    case 'L': return 'A';  // letter, required
    case 'l': return 'a';  // letter, optional
    case 'A': return 'N';  // letter or digit, required
    case 'a': return 'n';
    case 'C': return 'X';  // any character, required
    case 'c': return 'x';
    case '0': return '9';  // digit, required
    case '9': return '0';  // digit, optional
    case '#': return '#';  // digit or sign, optional
    default: return QChar();
    }
}

bool isQtMaskChar(QChar c) { return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c); }

}  // namespace

EditMask EditMask::parse(const QString& mask) {
    EditMask m;
    if (mask.isEmpty()) return m;
    // The mask itself may hold ';' escaped; the last two fields are flags.
    QString body = mask;
    QStringList tail;
    for (int i = 0; i < 2; ++i) {
        int cut = body.lastIndexOf(';');
        if (cut < 0 || (cut > 0 && body.at(cut - 1) == '\\')) break;
        tail.prepend(body.mid(cut + 1));
        body.truncate(cut);
    }
    if (tail.size() >= 1) m.saveLiterals = tail.at(0).trimmed() != "0";
    if (tail.size() >= 2 && !tail.at(1).isEmpty()) m.blank = tail.at(1).at(0);

    QString out;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == '!') continue;  // leading-blank handling: no Qt equivalent, no effect on values
        if (c == '<' && i + 1 < body.size() && body.at(i + 1) == '>') {
            out += '!';  // case conversion off
            ++i;
            continue;
        }
        if (c == '>' || c == '<') {
            out += c;
            continue;
        }
        if (c == '\\' && i + 1 < body.size()) {
            const QChar lit = body.at(++i);
            out += isQtMaskChar(lit) ? QString('\\') + lit : QString(lit);
            m.literals_ += lit;
            continue;
        }
        const QChar q = qtClass(c);
        if (!q.isNull()) {
            out += q;
        } else {
            out += isQtMaskChar(c) ? QString('\\') + c : QString(c);
            m.literals_ += c;
        }
    }
    if (out.isEmpty()) return EditMask();
    m.inputMask = out + ';' + m.blank;
    return m;
}

QString EditMask::valueOf(const QString& editText) const {
    if (isEmpty()) return editText;
    QString typed;
    for (QChar c : editText)
        if (c != blank && !literals_.contains(c) && c != ' ') typed += c;
    if (typed.isEmpty()) return {};
    if (!saveLiterals) return typed;
    return editText.trimmed();
}

}  // namespace ui
