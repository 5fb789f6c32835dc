// The window key filter and the toggle-button panels.

#include "platform/ui/key_filter.h"
#include "platform/ui/toggle_panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A data window in small: edits, a grid, a check box and a memo, with a
// disabled and a hidden control that Enter must skip.
struct Form : QWidget {
    // The controls are created in declaration order and Qt's default tab order follows creation.
    // The Enter tests expect that same walk: first, grid, check, memo, with the disabled and
    // hidden edits left out.
    QLineEdit* first = new QLineEdit(this);
    QLineEdit* disabled = new QLineEdit(this);
    QTableView* grid = new QTableView(this);
    QLineEdit* hidden = new QLineEdit(this);
    QCheckBox* check = new QCheckBox("Facturado", this);
    QPlainTextEdit* memo = new QPlainTextEdit(this);
    QLineEdit* last = new QLineEdit(this);
    QStandardItemModel model{3, 2};
    ui::KeyFilter* keys = new ui::KeyFilter(this);

    Form() {
        auto* l = new QVBoxLayout(this);
        for (QWidget* w : std::initializer_list<QWidget*>{first, disabled, grid, hidden, check, memo, last})
            l->addWidget(w);
        disabled->setEnabled(false);
        // Hidden explicitly before show(), because showing a parent also shows its children except
        // those hidden on purpose.
        hidden->hide();
        grid->setModel(&model);
        show();
        activateWindow();
        // QApplication::focusWidget() is null until one of the program's windows is active, and
        // press() depends on it. A constructor cannot use ASSERT_TRUE, which returns from the
        // function, so a failure here is recorded and the test runs on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
    // The target is looked up at each call, so a press goes to wherever the previous one left the
    // focus.
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
    }
};

}  // namespace

TEST(KeyFilter, EnterMovesToTheNextControlGridsIncludedMemosExcepted) {
    Form f;
    f.first->setFocus();
    Form::press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.grid) << "disabled edit skipped";
    Form::press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.check) << "out of the grid, hidden edit skipped";
    // Qt gives the keypad's Enter a key code of its own, apart from Key_Return, so both have to be
    // tried.
    Form::press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
    // In the memo Return must stay an ordinary character: typing "uno", Return, "dos" leaves two
    // lines and the focus where it was.
    QTest::keyClicks(f.memo, "uno");
    Form::press(Qt::Key_Return);
    QTest::keyClicks(f.memo, "dos");
    EXPECT_EQ(QApplication::focusWidget(), f.memo);
    EXPECT_EQ(f.memo->toPlainText(), "uno\ndos");
}

TEST(KeyFilter, EnterInACellEditorCommitsAndLeavesTheGrid) {
    Form f;
    f.grid->setFocus();
    f.grid->setCurrentIndex(f.model.index(1, 1));
    f.grid->edit(f.model.index(1, 1));
    // edit() puts an editor widget inside the grid and focuses it. The two assertions below make
    // sure the typing goes to that editor and not to the grid itself.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, f.grid);
    ASSERT_TRUE(f.grid->isAncestorOf(editor));
    QTest::keyClicks(editor, "7");
    Form::press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.check);
    // Moving the focus is not enough: the "7" has to be in the model, which shows the editor's
    // text was committed and not dropped on the way out.
    EXPECT_EQ(f.model.index(1, 1).data().toString(), "7");
}

TEST(KeyFilter, BoundKeysRunBeforeTheControlAndMenuShortcuts) {
    Form f;
    int f9 = 0, f7 = 0, menuF7 = 0, cancels = 0;
    f.keys->onKey(Qt::Key_F9, [&] { ++f9; });
    f.keys->onKey(Qt::Key_F7, [&] { ++f7; });
    // Without consuming, the action runs and the key still goes on to the focused control, so this
    // one press has two effects to check: the counter and the edit's text.
    f.keys->onKey(
        Qt::CTRL | Qt::Key_Backspace, [&] { ++cancels; }, /*consume=*/false);
    f.keys->onKey(Qt::CTRL | Qt::Key_Return, {});  // swallowed, nothing else
    auto* search = new QAction("Buscar", &f);
    // The action carries the same F7 as the filter's binding. f7 at 1 with menuF7 at 0 shows which
    // of the two gets the key.
    search->setShortcut(Qt::Key_F7);
    f.addAction(search);
    QObject::connect(search, &QAction::triggered, [&] { ++menuF7; });

    f.first->setFocus();
    // setText() leaves the cursor at the end, so Ctrl+Backspace deletes the last word: "uno dos"
    // becomes "uno ".
    f.first->setText("uno dos");
    Form::press(Qt::Key_F9);
    Form::press(Qt::Key_F7);
    Form::press(Qt::Key_Backspace, Qt::ControlModifier);
    Form::press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f9, 1);
    EXPECT_EQ(f7, 1);
    EXPECT_EQ(menuF7, 0) << "the window's binding comes first";
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(f.first->text(), "uno ") << "Ctrl+Backspace also reaches the edit";
    EXPECT_EQ(QApplication::focusWidget(), f.first) << "Ctrl+Enter moves nothing";

    // Keys of another window are not this window's business.
    QLineEdit other;
    other.show();
    other.activateWindow();
    // Until the second window is active the focus could still be in the form, and F9 would then
    // rightly count there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    Form::press(Qt::Key_F9);
    EXPECT_EQ(f9, 1);
}

TEST(KeyFilter, ReleaseBindingsAndTheGeneralHandler) {
    Form f;
    QStringList seen;
    f.keys->onRelease(Qt::Key_F11, [&] { seen << "F11 up"; });
    // The handler's result decides what happens to the key: true keeps it from the control, false
    // lets it through. The keypad period returns true, which is why the edit is still empty at the
    // end.
    f.keys->setHandler([&](QKeyEvent* e) {
        if (e->key() != Qt::Key_Period || !(e->modifiers() & Qt::KeypadModifier)) return false;
        seen << "decimal";
        return true;
    });
    f.first->setFocus();
    // Press and release are sent apart so the list can be checked in between: a release binding
    // must not run on the way down.
    QTest::keyPress(f.first, Qt::Key_F11);
    EXPECT_TRUE(seen.isEmpty());
    QTest::keyRelease(f.first, Qt::Key_F11);
    QTest::keyClick(f.first, Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(seen, (QStringList{"F11 up", "decimal"}));
    EXPECT_EQ(f.first->text(), "");
}

TEST(KeyFilter, AKeyLetThroughActsOnceWhenItsActionOpensAWindow) {
    Form f;
    int opened = 0;
    // The handler runs a nested event loop in the middle of a key press and then lets the key go
    // on. One press must still count once, although the focus left the edit and came back before
    // the control got the key.
    f.keys->setHandler([&](QKeyEvent* e) {
        if (e->key() != Qt::Key_L || !(e->modifiers() & Qt::ControlModifier)) return false;
        // A card shown modally and closed: meanwhile the focus is away.
        QDialog card(&f);
        // Queued before exec(), which blocks; the timer fires inside the dialog's own loop and
        // closes it. Without it the test would wait there for good.
        QTimer::singleShot(0, &card, &QDialog::reject);
        card.exec();
        ++opened;
        return false;  // the control still sees the key
    });
    f.first->setFocus();
    QTest::keyClick(f.first, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
    // Whatever keeps one press from acting twice must not swallow a later, separate press of the
    // same key.
    QTest::keyClick(f.first, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(opened, 2) << "a second press acts again";
}

namespace {
// Encodes a 16 by 16 picture of one colour in memory, in the form a button item takes its picture.
// The format is named because a buffer has no file suffix to tell it from.
QByteArray picture(QColor color) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}
}  // namespace

TEST(ToggleButtonPanel, KeepsRowOrderTagsNamesAndPictures) {
    ui::ToggleButtonPanel panel;
    panel.setCheckable(true);
    panel.setButtonSize({0, 48});
    // The tags 4, 1, 9 are out of numeric order on purpose: a panel that sorted by tag would give
    // Resguardo first. The last item has no picture bytes, and so must come out as text only.
    panel.setItems({{4, "bbReparacion", "Reparar", "Pendientes de reparación", picture(Qt::red)},
                    {1, "bbResguardo", "Resguardo", "Resguardos", picture(Qt::blue)},
                    {9, "bbDomicilio", "Domicilio", "A domicilio", {}}});
    ASSERT_EQ(panel.count(), 3);
    QStringList captions;
    for (QToolButton* b : panel.buttons()) captions << b->text();
    EXPECT_EQ(captions, (QStringList{"Reparar", "Resguardo", "Domicilio"}));
    EXPECT_EQ(panel.buttonByName("bbResguardo"), panel.button(1));
    EXPECT_EQ(panel.button(4)->toolTip(), "Pendientes de reparación");
    EXPECT_EQ(panel.button(4)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_FALSE(panel.button(4)->icon().isNull());
    EXPECT_EQ(panel.button(9)->toolButtonStyle(), Qt::ToolButtonTextOnly);
    EXPECT_EQ(panel.button(1)->height(), 48);

    // Rebuilding replaces the buttons.
    panel.setItems({{2, {}, "Presupuestar", {}, {}}});
    EXPECT_EQ(panel.count(), 1);
    // A tag that no longer has a button gives null, so callers can test for it.
    EXPECT_EQ(panel.button(4), nullptr);
}

TEST(ToggleButtonPanel, ReportsClicksButNotStatesSetByCode) {
    ui::ToggleButtonPanel panel;
    panel.setCheckable(true);
    panel.setItems({{1, {}, "A", {}, {}}, {2, {}, "B", {}, {}}, {3, {}, "C", {}, {}}});
    panel.show();
    // Connected before the states are set by code, so a signal from either call below would be
    // counted.
    QSignalSpy clicks(&panel, &ui::ToggleButtonPanel::clicked);

    // All three go down and then 2 comes up, which leaves tags 1 and 3.
    panel.setAllChecked(true);
    panel.setChecked(2, false);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(panel.checkedTags(), (QList<int>{1, 3}));

    // A real click toggles button 3, which was down. The signal carries its tag and the new state,
    // 3 and false, and only tag 1 remains checked.
    QTest::mouseClick(panel.button(3), Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 3);
    EXPECT_FALSE(clicks[0][1].toBool());
    EXPECT_EQ(panel.checkedTags(), (QList<int>{1}));
}

TEST(ToggleButtonPanel, ExclusivePanelsKeepOneDownAndMayBeAllUp) {
    ui::ToggleButtonPanel panel;
    panel.setCheckable(true);
    panel.setExclusive(true);
    panel.setItems({{1, {}, "A", {}, {}}, {2, {}, "B", {}, {}}});
    panel.show();
    // The checked tags go from {1} to {2}, since pressing B releases A, and then to none when B is
    // clicked again. A plain exclusive QButtonGroup would refuse that last step and keep B down.
    QTest::mouseClick(panel.button(1), Qt::LeftButton);
    QTest::mouseClick(panel.button(2), Qt::LeftButton);
    EXPECT_EQ(panel.checkedTags(), (QList<int>{2}));
    QTest::mouseClick(panel.button(2), Qt::LeftButton);
    EXPECT_TRUE(panel.checkedTags().isEmpty());
}
