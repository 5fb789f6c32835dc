// Bound editors: following the record, writing into the field through
// the dataset's edit, masks, empty dates, lookups and the other kinds.

#include "platform/ui/bound_editors.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/support/scripted_messages.h"

#include "platform/db/data_source.h"
#include "platform/db/memory_dataset.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using db::FieldType;

namespace {

// A small form for the tests: a delivery note dataset with two records, a second dataset as the
// list of payment forms, and a layout that takes the editors each test adds. It starts on the
// first record with nothing in edit, and each test makes its own, so changes do not carry over.
struct Note : QWidget {
    db::MemoryDataset forms;
    db::MemoryDataset ds;
    db::DataSource formsSource{&forms};
    db::DataSource source{&ds};
    QVBoxLayout* layout = new QVBoxLayout(this);
    // Focusing this plain edit is how a test leaves an editor, which is when typed text is written
    // to the field.
    QLineEdit* elsewhere = new QLineEdit(this);

    // Values go by position, in the order of the fields. The two records differ in each field the
    // tests follow, and their nulls are used: the first has no phone or delivery date, so those
    // editors start empty.
    Note() {
        forms.addField("FORMA_PAGO", FieldType::String, 15);
        forms.addField("DESCRIPCION", FieldType::String, 40);
        forms.appendRecord({"CONTADO", "Contado"});
        forms.appendRecord({"RECIBO", "Recibo domiciliado"});

        ds.setName("TAlbVentas");
        ds.addField("ALBARAN", FieldType::Integer);
        ds.addField("NOMBRE", FieldType::String, 10);
        // The two masks differ in their second part: the phone is stored without its blanks, the
        // date with its bars.
        ds.addField("TELEFONO", FieldType::String, 12).setEditMask("!999 999 999;0;_");
        ds.addField("FECHA", FieldType::Date).setEditMask("!99/99/0000;1;_");
        ds.addField("F_ENTREGA", FieldType::Date);
        ds.addField("FORMA_PAGO", FieldType::String, 15);
        ds.addField("FACTURADA", FieldType::Boolean);
        ds.addField("GARANTIA", FieldType::String, 1);
        ds.addField("TIPO", FieldType::String, 1);
        ds.addField("NOTAS", FieldType::Memo);
        ds.addField("FOTO", FieldType::Blob);
        ds.appendRecord({1, "ANA", {}, QDate(2024, 3, 15), {}, "RECIBO", true, "S", "2", "uno", {}});
        ds.appendRecord({2, "LUIS", "912345678", {}, QDate(2024, 4, 1), "CONTADO", false, "N", "3", {}, {}});
        ds.first();
        layout->addWidget(elsewhere);
        new ui::KeyFilter(this);
    }
    // Puts the editor into the form and binds it to the note's source, then hands back the same
    // pointer with its own type. Lists and items are set by the tests after this, on an editor
    // already bound.
    template <class W>
    W* add(W* w, const QString& field) {
        layout->addWidget(w);
        w->bind(&source, field);
        return w;
    }
    // Editors write when they lose focus, and focus moves only in an active window, so a test
    // calls this before it types or clicks.
    void showActive() {
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
    // Clicks a check box or radio button on its box, as the user does.
    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }
    // Types into an editor the way the user does: focus, keys, leave.
    static void type(QWidget* w, const QString& text) {
        w->setFocus();
        // The keys go to whichever widget has the focus, since an editor may pass it to an inner
        // one, as the date edit does to its line edit. The focus stays there: a test that wants
        // the value written moves it away itself.
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
};

}  // namespace

// Takes one edit through its life: it follows the record, starts the edit at the first key, writes
// on leaving or on post, and turns read-only when automatic edit is off.
TEST(BoundEditors, LineEditFollowsTheRecordAndWritesThroughAutomaticEdit) {
    Note n;
    auto* name = n.add(new ui::DbEdit, "NOMBRE");
    n.showActive();
    EXPECT_EQ(name->text(), "ANA");
    EXPECT_EQ(name->maxLength(), 10) << "the field's size";
    n.ds.next();
    EXPECT_EQ(name->text(), "LUIS");

    // Selected first, so that the typed name replaces LUIS instead of being added to it.
    name->selectAll();
    Note::type(name, "PEDRO");
    EXPECT_EQ(n.ds.state(), db::DatasetState::Edit) << "typing puts the dataset into edit";
    EXPECT_EQ(name->text(), "PEDRO") << "the typed text survives the step into edit";
    n.elsewhere->setFocus();
    EXPECT_EQ(n.ds["NOMBRE"].asString(), "PEDRO");
    n.ds.post();

    // Posting takes what is still being typed.
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "ROSA");
    n.ds.post();
    EXPECT_EQ(n.ds["NOMBRE"].asString(), "ROSA");

    // Without automatic edit the edit takes nothing until the record is put into edit.
    n.source.setAutoEdit(false);
    Note::type(name, "Z");
    EXPECT_EQ(name->text(), "ROSA");
    EXPECT_EQ(n.ds.state(), db::DatasetState::Browse);
    n.ds.edit();
    EXPECT_FALSE(name->isReadOnly());
    n.ds.cancel();
    EXPECT_TRUE(name->isReadOnly());
}

// The dataset's handler throws while the first key is being handled. The editor has to show the
// error, drop the typed X and leave the dataset in browse.
TEST(BoundEditors, ARuleRefusingTheEditPutsTheValueBack) {
    Note n;
    auto* name = n.add(new ui::DbEdit, "NOMBRE");
    n.showActive();
    test::ScriptedMessages msgs;
    // Announced before typing, because the message comes up during the keystroke itself.
    msgs.expect(ui::MessageKind::Error, "Albarán facturado. No se puede modificar.", ui::Result::Ok);
    n.ds.addHandler(db::DatasetEvent::BeforeEdit,
                    [](db::Dataset&) { throw db::Error("Albarán facturado. No se puede modificar."); });
    Note::type(name, "X");
    EXPECT_EQ(name->text(), "ANA");
    EXPECT_EQ(n.ds.state(), db::DatasetState::Browse);
}

// A mask comes from the field when the editor is bound, or later from the editor's own
// setEditMask(), which then takes the place of the field's.
TEST(BoundEditors, EditMasksFromTheFieldOrTheEditor) {
    Note n;
    auto* phone = n.add(new ui::DbEdit, "TELEFONO");
    auto* date = n.add(new ui::DbEdit, "FECHA");
    n.showActive();
    EXPECT_EQ(date->displayText(), "15/03/2024");

    // The phone is null in this record, so its nine digits fill the mask from the first position.
    phone->home(false);
    Note::type(phone, "600111222");
    EXPECT_EQ(phone->displayText(), "600 111 222");
    n.elsewhere->setFocus();
    EXPECT_EQ(n.ds["TELEFONO"].asString(), "600111222") << "literals not kept";

    date->selectAll();
    Note::type(date, "01042024");
    n.elsewhere->setFocus();
    EXPECT_EQ(n.ds["FECHA"].asDate(), QDate(2024, 4, 1)) << "literals kept: the text is a date";

    date->setFocus();
    date->selectAll();
    // Deleting the whole selection leaves only the bars in the text; that has to be stored as
    // null, not as a wrong date.
    QTest::keyClick(date, Qt::Key_Delete);
    n.elsewhere->setFocus();
    EXPECT_TRUE(n.ds["FECHA"].isNull()) << "an empty mask stores nothing";
    n.ds.post();

    n.ds.next();
    EXPECT_EQ(phone->displayText(), "912 345 678");
    // Only the display changes: the stored 912345678 is laid out anew under the other mask.
    phone->setEditMask("!(999) 999999;0;_");
    EXPECT_EQ(phone->displayText(), "(912) 345678");
}

// The field has no mask here, so the date edit brings its own, with a four-digit year. Text is
// checked on leaving, and an impossible date leaves the field as it was.
TEST(BoundEditors, DateEditCanBeEmptyAndRefusesDatesThatDoNotExist) {
    Note n;
    auto* delivery = n.add(new ui::DbDateEdit, "F_ENTREGA");
    n.showActive();
    test::ScriptedMessages msgs;
    EXPECT_EQ(delivery->lineEdit()->displayText(), "__/__/____");
    EXPECT_FALSE(delivery->date().isValid());

    delivery->lineEdit()->home(false);
    Note::type(delivery, "31022024");
    // The message belongs to the change of focus on the next line, not to the typing, so it is
    // announced in between.
    msgs.expect(ui::MessageKind::Error, "\"31/02/2024\" no es una fecha válida.", ui::Result::Ok);
    n.elsewhere->setFocus();
    EXPECT_TRUE(n.ds["F_ENTREGA"].isNull());
    EXPECT_EQ(delivery->lineEdit()->text(), "31/02/2024") << "kept for the user to mend";

    delivery->lineEdit()->home(false);
    // The refused text is still there, so two digits over the day are enough: 31/02/2024 becomes
    // 29/02/2024, which exists because 2024 is a leap year.
    Note::type(delivery, "29");
    n.elsewhere->setFocus();
    EXPECT_EQ(n.ds["F_ENTREGA"].asDate(), QDate(2024, 2, 29));

    // A date set as a whole goes into the field at once, with no need to leave the editor.
    delivery->setDate(QDate(2024, 5, 2));  // as from the calendar
    EXPECT_EQ(n.ds["F_ENTREGA"].asDate(), QDate(2024, 5, 2));
    n.ds.post();
    n.ds.next();
    EXPECT_EQ(delivery->date(), QDate(2024, 4, 1));
    delivery->lineEdit()->setFocus();
    delivery->lineEdit()->selectAll();
    QTest::keyClick(delivery->lineEdit(), Qt::Key_Backspace);
    n.elsewhere->setFocus();
    EXPECT_TRUE(n.ds["F_ENTREGA"].isNull()) << "emptied by the user";
}

// Two digits have to be given a century on reading: 27 is read as 2027 and 99 as 1999, so the
// limit lies somewhere between them.
TEST(BoundEditors, DateEditWithTwoDigitYearsShowsAndReadsTheYearOfTheCentury) {
    Note n;
    // Set on the field before the editor is added, so that the binding finds it.
    n.ds["F_ENTREGA"].setEditMask("!99/99/00;1;_");
    auto* delivery = n.add(new ui::DbDateEdit, "F_ENTREGA");
    n.showActive();
    delivery->setDate(QDate(2026, 12, 16));
    EXPECT_EQ(delivery->lineEdit()->text(), "16/12/26");

    delivery->lineEdit()->home(false);
    Note::type(delivery, "010327");
    n.elsewhere->setFocus();
    EXPECT_EQ(n.ds["F_ENTREGA"].asDate(), QDate(2027, 3, 1));
    // The edit is full by now; from the start, the six digits overwrite the old date position by
    // position.
    delivery->lineEdit()->home(false);
    Note::type(delivery, "010399");
    n.elsewhere->setFocus();
    EXPECT_EQ(n.ds["F_ENTREGA"].asDate(), QDate(1999, 3, 1));
}

// A plain edit on a date field under a two-digit-year mask (the invoice
// header's date): it shows the year's two digits, not the century's.
TEST(BoundEditors, PlainEditOnADateUnderATwoDigitYearMask) {
    Note n;
    n.ds["F_ENTREGA"].setEditMask("!99/99/00;1;_");
    auto* fecha = n.add(new ui::DbEdit, "F_ENTREGA");
    n.showActive();
    // Here the date comes from code and not from typing, so the dataset has to be put into edit
    // first; the editor then follows the field's change.
    n.ds.edit();
    n.ds["F_ENTREGA"].setAsDate(QDate(2026, 12, 17));
    EXPECT_EQ(fecha->text(), "17/12/26");
    fecha->setFocus();
    fecha->home(false);
    QTest::keyClicks(fecha, "010327");
    n.elsewhere->setFocus();
    EXPECT_EQ(n.ds["F_ENTREGA"].asDate(), QDate(2027, 3, 1));
    // After the value is written the edit still shows two digits for the year, though the field
    // holds 2027.
    EXPECT_EQ(fecha->text(), "01/03/27");
    n.ds.cancel();
}

// The list comes from another dataset, given by its source, the field with the code and the field
// with the text. The note's field only ever holds the code.
TEST(BoundEditors, LookupComboShowsTheDescriptionAndStoresTheCode) {
    Note n;
    auto* pago = n.add(new ui::DbLookupCombo, "FORMA_PAGO");
    pago->setList(&n.formsSource, "FORMA_PAGO", "DESCRIPCION");
    n.showActive();
    EXPECT_EQ(pago->count(), 2);
    EXPECT_EQ(pago->currentText(), "Recibo domiciliado");
    n.ds.next();
    EXPECT_EQ(pago->currentText(), "Contado");

    pago->setFocus();
    // The second record has CONTADO, the first entry, so Down moves to RECIBO. The choice is
    // written at once, without leaving the combo.
    QTest::keyClick(pago, Qt::Key_Down);  // the user picks the next entry
    EXPECT_EQ(n.ds["FORMA_PAGO"].asString(), "RECIBO");
    EXPECT_EQ(n.ds.state(), db::DatasetState::Edit);
    n.ds.cancel();

    // A code the list lacks shows nothing; the list follows its dataset.
    n.ds.edit();
    // PAGARE is in no entry yet, hence index -1. Once the list's dataset gets that record, the
    // combo has to look the code up again by itself, without the note being touched.
    n.ds["FORMA_PAGO"].setAsString("PAGARE");
    EXPECT_EQ(pago->currentIndex(), -1);
    n.forms.appendRecord({"PAGARE", "Pagaré a 90 días"});
    EXPECT_EQ(pago->currentText(), "Pagaré a 90 días");
    n.ds.cancel();
}

// Checks the remaining kinds in both directions: what each shows for the record's value, and what
// it writes. Buttons and the combo write as soon as they change; the memo is checked after it is
// left.
TEST(BoundEditors, CheckBoxesRadioGroupsCombosAndMemos) {
    Note n;
    auto* invoiced = n.add(new ui::DbCheckBox("Facturado"), "FACTURADA");
    auto* warranty = n.add(new ui::DbCheckBox("Garantía"), "GARANTIA");
    auto* kind = n.add(new ui::DbRadioGroup("Tipo"), "TIPO");
    // The values decide which button is down: the record's 2 is the second of them, index 1.
    kind->setItems({"Normal", "Garantía", "Distribuidor"}, {"1", "2", "3"});
    auto* name = n.add(new ui::DbComboBox, "NOMBRE");
    name->setItems({"ANA", "LUIS", "MARTA"});
    auto* notes = n.add(new ui::DbMemo, "NOTAS");
    n.showActive();

    EXPECT_TRUE(invoiced->isChecked());
    EXPECT_TRUE(warranty->isChecked()) << "\"S\" stands for checked";
    EXPECT_EQ(kind->checkedIndex(), 1);
    EXPECT_EQ(name->currentText(), "ANA");
    EXPECT_EQ(notes->toPlainText(), "uno");

    // The check box works on a one-letter text field here, so clearing it writes N and not a
    // boolean.
    Note::click(warranty);
    EXPECT_EQ(n.ds["GARANTIA"].asString(), "N");
    Note::click(kind->findChildren<QRadioButton*>().at(2));
    EXPECT_EQ(n.ds["TIPO"].asString(), "3");
    Note::click(invoiced);
    EXPECT_FALSE(n.ds["FACTURADA"].asBool());
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Down);
    EXPECT_EQ(n.ds["NOMBRE"].asString(), "LUIS");

    notes->setFocus();
    // The caret goes behind "uno" first, so that the line break and "dos" are added after it.
    notes->moveCursor(QTextCursor::End);
    QTest::keyClick(notes, Qt::Key_Return);  // stays in the memo
    QTest::keyClicks(notes, "dos");
    EXPECT_EQ(QApplication::focusWidget(), notes);
    n.elsewhere->setFocus();
    EXPECT_EQ(n.ds["NOTAS"].asString(), "uno\ndos");
    n.ds.post();

    // A value outside the group's list leaves every button up.
    n.ds.next();
    EXPECT_EQ(kind->checkedIndex(), 2);
    n.ds.edit();
    n.ds["TIPO"].setAsString("9");
    EXPECT_EQ(kind->checkedIndex(), -1);
    n.ds.cancel();

    // Clicks are refused while the dataset may not change.
    n.ds.setReadOnly(true);
    Note::click(invoiced);
    EXPECT_FALSE(invoiced->isChecked());
    EXPECT_EQ(n.ds.state(), db::DatasetState::Browse);
}

// Loading a file puts its bytes into the field unchanged, so they can be compared with the file
// itself; a file that is no image must not replace them.
TEST(BoundEditors, PictureOnABlob) {
    Note n;
    auto* photo = n.add(new ui::DbImage, "FOTO");
    photo->resize(80, 60);
    n.showActive();
    test::ScriptedMessages msgs;
    QTemporaryDir dir;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString file = dir.filePath("foto.png");
    ASSERT_TRUE(image.save(file));

    EXPECT_TRUE(photo->picture().isNull());
    ASSERT_TRUE(photo->loadFile(file));
    EXPECT_EQ(photo->picture().size(), QSize(40, 30));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(n.ds["FOTO"].asBytes(), f.readAll());

    const QString text = dir.filePath("notas.txt");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("no soy una imagen");
    // Closed so that the text is on disk before the editor reads the file.
    t.close();
    // No exact message is announced here; the text is looked at afterwards, and only for the part
    // that matters.
    msgs.acknowledgeNotices();
    EXPECT_FALSE(photo->loadFile(text));
    EXPECT_TRUE(msgs.texts().last().contains("no es una imagen"));
    EXPECT_EQ(photo->picture().size(), QSize(40, 30)) << "the stored picture stays";

    photo->clearPicture();
    // Clearing leaves the field null, not a blob of no bytes.
    EXPECT_TRUE(n.ds["FOTO"].isNull());
    n.ds.cancel();
}
