#pragma once
// Line edit whose input mask takes typing where it is still empty: on
// entering it, by keyboard or by mouse, the caret goes to the first empty
// position. Qt leaves it where the last text change put it (after the
// mask), so digits typed after the focus lands in a date would be lost.

#include <QLineEdit>

namespace ui {

// The first position of displayText still holding the mask's blank; -1
// when every position is filled or there is no mask. inputMask is Qt's.
int firstBlankPosition(const QString& inputMask, const QString& displayText);

class MaskedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedLineEdit(QWidget* parent = nullptr);

    // Puts the caret at the first empty position (the start when none is);
    // for an edit that gets a new text while it has the focus.
    void caretToFirstBlank();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool enteredByMouse_ = false;
};

}  // namespace ui
