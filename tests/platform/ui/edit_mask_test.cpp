// Stored edit masks on Qt's masked line edits.

#include "platform/ui/edit_mask.h"
#include "platform/ui/masked_line_edit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

// Follows a mask through its whole use: parse() translates it into Qt's notation, a line edit
// takes the typed keys under it, and valueOf() turns the edit's text into what the field stores.
TEST(EditMask, TypedTextBecomesTheFieldText) {
    struct Case {
        const char* mask;
        const char* inputMask;
        const char* typed;
        const char* shown;
        const char* value;
    };
    // The two notations use 9 and 0 the opposite way round: in the stored mask 0 demands a digit
    // and 9 allows a blank, in Qt's it is the reverse, so 99/99/0000 becomes 00/00/9999. L becomes
    // A, the leading ! is dropped and > stays. The second part decides whether literals are
    // stored: AB-123 gives AB123 under 0, while dates under 1 keep their bars.
    const Case cases[] = {
        {"!99/99/0000;1;_", "00/00/9999;_", "15032024", "15/03/2024", "15/03/2024"},
        {"!99/99/00;1;_", "00/00/99;_", "150324", "15/03/24", "15/03/24"},
        {"!99/99/0000;1;_", "00/00/9999;_", "", "__/__/____", ""},
        {">LL-000;0;*", ">AA-999;*", "ab123", "AB-123", "AB123"},
        {"(999) 000\\-0000;1;_", "(000) 999-9999;_", "9123456789", "(912) 345-6789", "(912) 345-6789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const ui::EditMask m = ui::EditMask::parse(c.mask);
        EXPECT_EQ(m.inputMask, c.inputMask);
        QLineEdit edit;
        edit.setInputMask(m.inputMask);
        edit.setFocus();
        edit.home(false);
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.displayText(), c.shown);
        // With nothing typed, text() still returns the mask's separators, "//" for a date;
        // valueOf() has to make an empty value of that.
        EXPECT_EQ(m.valueOf(edit.text()), c.value);
    }
}

// An empty mask must hand the text through unchanged. A mask without the two trailing parts is
// still a mask, and takes the defaults checked here.
TEST(EditMask, NoMaskMeansNoRestriction) {
    EXPECT_TRUE(ui::EditMask::parse("").isEmpty());
    EXPECT_EQ(ui::EditMask::parse("").valueOf("libre"), "libre");
    const ui::EditMask m = ui::EditMask::parse("0000");  // no flags: literals kept, '_' blanks
    EXPECT_EQ(m.inputMask, "9999;_");
    EXPECT_TRUE(m.saveLiterals);
}

namespace {
// Where a position of the text is drawn, to click on it.
struct EditConCursor : ui::MaskedLineEdit {
    using QLineEdit::cursorRect;
};
}  // namespace

// Entering a masked edit puts the caret at its first empty position, by
// keyboard and by mouse, for every mask the program's fields use.
TEST(EditMask, EnteringPutsTheCaretAtTheFirstEmptyPosition) {
    enum class Entry { Tab, Focus, ClickAtTheEnd, ClickOnTyped };
    struct Case {
        const char* mask;
        const char* before;  // what the edit holds when entered
        Entry entry;
        // Counted in the shown text, separators included: "1612" is shown as 16/12/____, whose
        // first blank is at 6.
        int caret;
        const char* typed;
        const char* shown;
    };
    // An edit with no blank left has no such position: Tab then goes to the start, where 17
    // overwrites the day, and a click keeps the place clicked, where 01 overwrites the month. The
    // last three use a space as blank, so an empty position looks like a typed space.
    const Case cases[] = {
        {"!99/99/0000;1;_", "", Entry::Tab, 0, "16122026", "16/12/2026"},
        {"!99/99/0000;1;_", "", Entry::Focus, 0, "16122026", "16/12/2026"},
        {"!99/99/0000;1;_", "", Entry::ClickAtTheEnd, 0, "16122026", "16/12/2026"},
        {"!99/99/0000;1;_", "1612", Entry::Tab, 6, "2026", "16/12/2026"},
        {"!99/99/0000;1;_", "1612", Entry::Focus, 6, "2026", "16/12/2026"},
        {"!99/99/0000;1;_", "1612", Entry::ClickAtTheEnd, 6, "2026", "16/12/2026"},
        {"!99/99/0000;1;_", "16122026", Entry::Tab, 0, "17", "17/12/2026"},
        {"!99/99/0000;1;_", "16122026", Entry::ClickOnTyped, 3, "01", "16/01/2026"},
        {"!99/99/00;1;_", "", Entry::Tab, 0, "161226", "16/12/26"},
        {"!99/99/00;1;_", "", Entry::Focus, 0, "161226", "16/12/26"},
        {"!99/99/00;1;_", "", Entry::ClickAtTheEnd, 0, "161226", "16/12/26"},
        {"!99/99/00;1;_", "16", Entry::ClickAtTheEnd, 3, "1226", "16/12/26"},
        {">L;1; ", "", Entry::Tab, 0, "g", "G"},
        {">L;1; ", "", Entry::Focus, 0, "g", "G"},
        {">L;1; ", "", Entry::ClickAtTheEnd, 0, "g", "G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 \"%2\" entrada %3").arg(c.mask, c.before).arg(int(c.entry)).toStdString());
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* previous = new QLineEdit;
        auto* edit = new EditConCursor;
        layout->addWidget(previous);
        layout->addWidget(edit);
        // The mask goes in before the text, so that setText() spreads the bare digits over the
        // mask's positions.
        edit->setInputMask(ui::EditMask::parse(c.mask).inputMask);
        edit->setText(c.before);  // as a record's value comes in: the caret at the end
        window.show();
        window.activateWindow();
        // Focus reaches a widget only in the active window. The other edit takes it first, so that
        // each way of entering causes a real change of focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        previous->setFocus();
        ASSERT_TRUE(previous->hasFocus());
        switch (c.entry) {
        case Entry::Tab: QTest::keyClick(previous, Qt::Key_Tab); break;
        case Entry::Focus: edit->setFocus(); break;  // as the program puts it there
        case Entry::ClickAtTheEnd:
            // Six pixels inside the right border, well beyond the text, where a plain line edit
            // would put the caret at the end.
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 6, edit->height() / 2));
            break;
        case Entry::ClickOnTyped: {
            // Just right of the boundary before the month's first digit.
            edit->setCursorPosition(3);
            const QPoint at = edit->cursorRect().center() + QPoint(1, 0);
            QTest::mouseClick(edit, Qt::LeftButton, {}, at);
            break;
        }
        }
        ASSERT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->cursorPosition(), c.caret);
        // Typing on without moving the caret shows that the position is also the one the keys go
        // to.
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->displayText(), c.shown);
    }
}

// The result is an index into the shown text, not into the mask: > and the backslash take no place
// there. In "(91_) ___-____" the parenthesis is 0 and the digits 1 and 2, so the blank is at 3. A
// full text gives -1, and so does an empty mask.
TEST(EditMask, FirstBlankPosition) {
    EXPECT_EQ(ui::firstBlankPosition("00/00/9999;_", "__/__/____"), 0);
    EXPECT_EQ(ui::firstBlankPosition("00/00/9999;_", "16/1_/____"), 4);
    EXPECT_EQ(ui::firstBlankPosition("00/00/9999;_", "16/12/2026"), -1);
    EXPECT_EQ(ui::firstBlankPosition(">A; ", " "), 0);
    EXPECT_EQ(ui::firstBlankPosition("(000) 999\\-9999;_", "(91_) ___-____"), 3);
    EXPECT_EQ(ui::firstBlankPosition("", "libre"), -1);
}
