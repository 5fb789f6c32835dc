#pragma once
// Edit masks in the format the stored settings use ("!99/99/0000;1;_":
// the mask, whether literals are kept in the value, the blank character),
// turned into a Qt input mask and back into a field's text.

#include <QChar>
#include <QString>

namespace ui {

struct EditMask {
    QString inputMask;  // for QLineEdit::setInputMask, blank included
    bool saveLiterals = true;
    QChar blank = '_';

    bool isEmpty() const { return inputMask.isEmpty(); }

    // An empty or unreadable text gives an empty mask (no restriction).
    static EditMask parse(const QString& mask);

    // The field's text from what the edit holds (QLineEdit::text()): empty
    // when nothing was typed, without the literals unless they are kept.
    QString valueOf(const QString& editText) const;

private:
    QString literals_;  // the literal characters of the mask, for valueOf
};

}  // namespace ui
