#include "platform/ui/masked_line_edit.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace ui {

int firstBlankPosition(const QString& inputMask, const QString& displayText) {
    if (inputMask.isEmpty()) return -1;
    const int cut = inputMask.lastIndexOf(';');
    const QString body = cut >= 0 ? inputMask.left(cut) : inputMask;
    const QChar blank = cut >= 0 && cut + 1 < inputMask.size() ? inputMask.at(cut + 1) : QChar(' ');
    int pos = 0;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (QStringLiteral("<>![]{}").contains(c)) continue;  // modifiers take no position
        if (c == '\\') {
            ++i;  // an escaped literal
        } else if (QStringLiteral("AaNnXx90Dd#HhBb").contains(c)) {
            if (pos >= displayText.size() || displayText.at(pos) == blank) return pos;
        }
        ++pos;
    }
    return -1;
}

MaskedLineEdit::MaskedLineEdit(QWidget* parent) : QLineEdit(parent) {}

void MaskedLineEdit::caretToFirstBlank() {
    if (inputMask().isEmpty()) return;
    const int blank = firstBlankPosition(inputMask(), displayText());
    setCursorPosition(blank >= 0 ? blank : 0);
}

void MaskedLineEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    enteredByMouse_ = false;
    if (inputMask().isEmpty()) return;
    switch (e->reason()) {
    case Qt::PopupFocusReason: return;  // back from a menu or the calendar: the caret stays
    case Qt::MouseFocusReason:
        enteredByMouse_ = true;  // the press that follows places the caret
        return;
    case Qt::ActiveWindowFocusReason: {
        // Back in the window: only a caret past the typing moves.
        const int blank = firstBlankPosition(inputMask(), displayText());
        if (blank >= 0 && cursorPosition() > blank) setCursorPosition(blank);
        return;
    }
    default: caretToFirstBlank();
    }
}

void MaskedLineEdit::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    if (!enteredByMouse_) return;
    enteredByMouse_ = false;
    // A click into what is typed keeps its place (to mend a digit); one past
    // it, on the blanks, goes to the first of them.
    const int blank = firstBlankPosition(inputMask(), displayText());
    if (blank >= 0 && cursorPosition() > blank && !hasSelectedText()) setCursorPosition(blank);
}

}  // namespace ui
