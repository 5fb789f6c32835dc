/*
 * Binds widgets to one field of a data source and moves values both ways between them. Signals of
 * the source reach FieldLink::refresh, which runs the editor's load callback. A change by the user
 * goes through beginEdit, which may put the dataset into edit, and then the editor's store, which
 * sets the field inside FieldLink::write. Editors that hold typed text also hand over a store
 * callback, so a pending text is written, or stops the post, when the source signals updateRecord.
 * The flags loading_ and entering_ keep these two directions from triggering each other.
 */
#include "platform/ui/bound_editors.h"

#include "platform/base/dates.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace ui {

namespace {

// Used by DbDateEdit when the field has no mask of its own. Without the "!", the part before the
// first semicolon has ten positions, the length formatoFecha matches to dd/MM/yyyy.
const QString defaultDateMask = QStringLiteral("!99/99/0000;1;_");

// Tells keys that alter the text from those that only move or copy, so DbMemo does not put the
// dataset into edit for an arrow key. Ctrl+C falls through to false because its text is a control
// character, not a printable one.
bool changesText(const QKeyEvent* e) {
    for (auto k : {QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo,
                   QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord})
        if (e->matches(k)) return true;
    // These keys carry control characters or no text, which the isPrint test below would reject,
    // so they are named one by one.
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter: return true;
    default: return !e->text().isEmpty() && e->text().at(0).isPrint();
    }
}

// "&Fecha :" becomes "Fecha :", then "Fecha " once the colon is cut, which is why the text is
// trimmed a second time.
QString plainCaption(QString text) {
    text.remove('&');
    text = text.trimmed();
    if (text.endsWith(':')) text.chop(1);
    return text.trimmed();
}

// Where a layout of `parent` places `w`: its form label, or the label to
// its left in a grid.
QString layoutCaption(const QLayout* layout, const QWidget* w) {
    if (!layout) return {};
    if (auto* form = qobject_cast<const QFormLayout*>(layout)) {
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(w)))) return l->text();
    } else if (auto* grid = qobject_cast<const QGridLayout*>(layout)) {
        // The index is -1 when the widget sits in a layout nested in this grid; the loop at the
        // end then looks for it there.
        const int i = grid->indexOf(w);
        if (i >= 0) {
            int row = 0, column = 0, rows = 0, columns = 0;
            // Gives the top left cell of the widget. The label is expected in the same row, one
            // column before, so a widget in column 0 has none.
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            if (column > 0)
                if (QLayoutItem* left = grid->itemAtPosition(row, column - 1))
                    if (auto* l = qobject_cast<QLabel*>(left->widget())) return l->text();
        }
    }
    // Searches the nested layouts depth first; the first caption that is not empty wins.
    for (int i = 0; i < layout->count(); ++i)
        if (const QLayout* inner = layout->itemAt(i)->layout())
            if (QString c = layoutCaption(inner, w); !c.isEmpty()) return c;
    return {};
}

// The caption the user reads beside an editor: a label whose buddy it is,
// the label the layout gives it, or a check box's own text.
QString captionOf(const QWidget* editor) {
    // The order decides which caption wins: the editor's own text or title, then a buddy label
    // that is a direct child of the same parent, then the label found by position.
    if (auto* b = qobject_cast<const QAbstractButton*>(editor); b && !b->text().isEmpty())
        return plainCaption(b->text());
    if (auto* g = qobject_cast<const QGroupBox*>(editor); g && !g->title().isEmpty()) return plainCaption(g->title());
    const QWidget* parent = editor->parentWidget();
    if (!parent) return {};
    for (const QLabel* l : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->buddy() == editor) return plainCaption(l->text());
    return plainCaption(layoutCaption(parent->layout(), editor));
}

}  // namespace

// ---- FieldLink -------------------------------------------------------------

FieldLink::FieldLink(QWidget* editor, std::function<void()> load, std::function<bool()> store)
    : QObject(editor), editor_(editor), load_(std::move(load)), store_(std::move(store)) {}

// Binding again first drops every connection from the old source to this link, lambdas included,
// so the editor does not follow two sources. A null source is allowed: the final refresh then
// shows the editor without a field.
void FieldLink::bind(db::DataSource* source, const QString& fieldName) {
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    fieldName_ = fieldName;
    if (source_) {
        connect(source_, &db::DataSource::activeChanged, this, &FieldLink::refresh);
        connect(source_, &db::DataSource::dataChanged, this, &FieldLink::refresh);
        connect(source_, &db::DataSource::scrolled, this, &FieldLink::refresh);
        connect(source_, &db::DataSource::stateChanged, this, &FieldLink::refresh);
        // A null field is taken as a change of the whole record. An editor of a plain data field
        // ignores changes to other fields, so a write in one editor does not reload its
        // neighbours.
        connect(source_, &db::DataSource::recordChanged, this, [this](db::Field* f) {
            // A calculated or lookup field follows every change of its record.
            db::Field* propio = field();
            if (!f || f == propio || (propio && propio->kind() != db::FieldKind::Data)) refresh();
        });
        // A refused text stops the post; the editor keeps it and the focus.
        connect(source_, &db::DataSource::updateRecord, this, [this] {
            // Editors built with an empty store callback pass at once, since they write at the
            // moment of the click or choice and hold nothing back.
            if (!store_ || store_()) {
                lendCaption();
                return;
            }
            if (db::Field* f = field()) f->dataset().refuseUpdate();
            editor_->setFocus();
        });
        connect(source_, &db::DataSource::stateChanged, this, &FieldLink::takeCaptionBack);
        connect(source_, &db::DataSource::activeChanged, this, &FieldLink::takeCaptionBack);
    }
    refresh();
}

// The field is looked up on each call and not kept, so closing the dataset or changing the one
// behind the source leaves no old pointer here. The source itself is a QPointer and turns null
// when destroyed.
db::Field* FieldLink::field() const {
    db::Dataset* ds = source_ ? source_->dataset() : nullptr;
    if (!ds || !ds->isActive()) return nullptr;
    return ds->findField(fieldName_);
}

// Automatic edit matters only while the dataset is not yet editing. Calculated and lookup fields
// are refused whatever the state.
bool FieldLink::isWritable() const {
    db::Field* f = field();
    if (!f || f->isReadOnly() || f->kind() != db::FieldKind::Data) return false;
    db::Dataset& ds = f->dataset();
    if (ds.isReadOnly()) return false;
    return ds.isEditing() || source_->autoEdit();
}

// Must come before a change is stored. It answers true at once when the dataset is already
// editing, so calling it for each key costs little.
bool FieldLink::beginEdit() {
    if (loading_ || !isWritable()) return false;
    db::Dataset& ds = field()->dataset();
    if (ds.isEditing()) return true;
    bool editing = false;
    // Entering edit tells every editor; this one keeps what the user is typing.
    entering_ = true;
    // The result starts as false, so an edit() that fails inside the guard counts as a refusal.
    guard([&] { editing = source_->edit(); });
    entering_ = false;
    return editing;
}

// Runs set on the field and reports whether it was accepted. The editor is not reloaded while this
// runs, so a caller whose display must change with the field calls its own load afterwards, as
// DbImage does.
bool FieldLink::write(const std::function<void(db::Field&)>& set) {
    db::Field* f = field();
    if (!f) return false;
    loading_ = true;  // the field's own change notice must not reload the editor mid-write
    const bool ok = guard([&] {
        // A source that declines to enter edit ends the same way as a field that refuses the
        // value: by an exception inside the guard, before set is reached.
        if (!f->dataset().isEditing() && !source_->edit()) throw db::Abort();
        // The caption is looked up only when the field shows its bare name; a field with a label
        // of its own passes an empty one.
        CaptionWhileWriting caption(*f, f->displayLabel() == f->name() ? captionOf(editor_) : QString());
        set(*f);
    });
    loading_ = false;
    return ok;
}

// A save refused because another workstation changed the field names it:
// by the caption the user reads beside this editor, not by its column.
void FieldLink::lendCaption() {
    // A label that differs from the name is left alone, and captionLent_ stays false, so
    // takeCaptionBack will not erase a label set elsewhere. With two editors on one field, the
    // first lends its caption and the second finds the label already changed.
    db::Field* f = field();
    if (!f || captionLent_ || f->displayLabel() != f->name()) return;
    const QString caption = captionOf(editor_);
    if (caption.isEmpty()) return;
    f->setDisplayLabel(caption);
    captionLent_ = true;
}

void FieldLink::takeCaptionBack() {
    if (!captionLent_) return;
    // Also once the dataset closed: its fields stay, and another window may bind them.
    db::Dataset* ds = source_ ? source_->dataset() : nullptr;
    // Asks the dataset directly because field() answers null as soon as the dataset is closed, and
    // the lent label would then remain.
    db::Field* f = ds ? ds->findField(fieldName_) : nullptr;
    if (f && ds->isActive() && ds->isEditing()) return;  // refused: the user saves again
    if (f) f->setDisplayLabel({});
    captionLent_ = false;
}

// While load_ runs, loading_ makes beginEdit refuse and the text editors' store return without
// writing. An editor calling its own load directly does not set this flag.
void FieldLink::refresh() {
    if (loading_ || entering_ || !load_) return;
    loading_ = true;
    load_();
    loading_ = false;
}

namespace {

// The text of a date as the edit's mask holds it: a two-digit-year mask
// would otherwise keep the century ("16/12/2026" cut to "16/12/20").
QString formatoFecha(const EditMask& mask) {
    // Counts the positions before the first semicolon: 99/99/00 has 8 and gives dd/MM/yy,
    // 99/99/0000 has 10 and gives dd/MM/yyyy. Another length, or no mask, falls back to the
    // general date format.
    QString posiciones = mask.inputMask.section(';', 0, 0);
    posiciones.remove(QRegularExpression("[!<>]"));
    if (posiciones.size() == 8) return QStringLiteral("dd/MM/yy");
    if (posiciones.size() == 10) return QStringLiteral("dd/MM/yyyy");
    return displayFormats().dateFormat;
}

}  // namespace

// ---- DbEdit ----------------------------------------------------------------

DbEdit::DbEdit(QWidget* parent)
    : MaskedLineEdit(parent),
      link_(
          this, [this] { load(); }, [this] { return store(); }) {
    // The typed character is already in the edit when textEdited arrives, so a refused edit has to
    // be undone by loading the field again. setText does not emit this signal, so load cannot call
    // itself through it.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!link_.beginEdit()) load();
    });
    connect(this, &QLineEdit::editingFinished, this, [this] { store(); });
}

void DbEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // A popup such as the context menu borrows the focus, so the text is not yet finished. If
    // editingFinished has already stored, this call finds the text unmodified or equal to refused_
    // and does nothing more.
    if (e->reason() != Qt::PopupFocusReason) store();
}

void DbEdit::setEditMask(const QString& mask) {
    ownMask_ = mask;
    load();
}

// Mask and length limit are set before the text, because QLineEdit fits the text to whatever is in
// force. Going from a field of size 10 to one of size 30, a text set first would be cut to 10
// characters.
void DbEdit::load() {
    db::Field* f = link_.field();
    const QString mask = !ownMask_.isEmpty() ? ownMask_ : f ? f->editMask() : QString();
    mask_ = EditMask::parse(mask);
    if (inputMask() != mask_.inputMask) setInputMask(mask_.inputMask);
    // The size limits only an unmasked String field with a positive size. The other cases return
    // to 32767, the default of QLineEdit, so no limit of an earlier field lingers.
    setMaxLength(f && f->type() == db::FieldType::String && f->size() > 0 && mask_.isEmpty() ? f->size() : 32767);
    setReadOnly(fixedReadOnly_ || !f || !link_.isWritable());
    // A date under a mask is written the way the mask holds it.
    if (f && f->type() == db::FieldType::Date && !mask_.isEmpty() && !f->isNull())
        setText(f->asDate().toString(formatoFecha(mask_)));
    else setText(f ? formatValue(f->value(), f) : QString());
    if (hasFocus()) caretToFirstBlank();  // a new record under the caret
    setModified(false);
    refused_ = QString();  // the field's own text: a refusal before is over
}

void DbEdit::setFixedReadOnly(bool fixed) {
    fixedReadOnly_ = fixed;
    setReadOnly(fixed || !link_.field() || !link_.isWritable());
}

// True means nothing here stands in the way of a post, which includes having nothing to write.
// After a refusal the text stays modified, so a later post is stopped as well.
bool DbEdit::store() {
    if (!isModified() || link_.isLoading()) return true;
    // The same refused text is answered with false without another write or message; once the user
    // alters it, it is tried again.
    if (!refused_.isNull() && refused_ == text()) return false;
    const QString value = mask_.valueOf(text());
    if (!link_.write([&](db::Field& f) { f.setAsString(value); })) {
        refused_ = text();
        return false;
    }
    refused_ = QString();
    setModified(false);
    return true;
}

// ---- DbMemo ----------------------------------------------------------------

DbMemo::DbMemo(QWidget* parent)
    : QPlainTextEdit(parent),
      link_(
          this, [this] { load(); }, [this] { return store(); }) {
    // Tab moves on to the next control, and leaving the memo stores it.
    setTabChangesFocus(true);
}

void DbMemo::load() {
    db::Field* f = link_.field();
    setReadOnly(!f || !link_.isWritable());
    setPlainText(f ? f->asString() : QString());
    dirty_ = false;
}

// Permission is asked before the base class sees the key, so a refused key changes nothing and no
// reload is needed, unlike in DbEdit.
void DbMemo::keyPressEvent(QKeyEvent* e) {
    if (changesText(e)) {
        if (!link_.beginEdit()) return;
        dirty_ = true;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// Pasting from the context menu and dropping text arrive here without a key press, so the step
// into edit is repeated. For a pasting key it runs twice, and the second beginEdit finds the
// dataset already editing.
void DbMemo::insertFromMimeData(const QMimeData* source) {
    if (!link_.beginEdit()) return;
    dirty_ = true;
    QPlainTextEdit::insertFromMimeData(source);
}

void DbMemo::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    store();
}

// After a refusal dirty_ stays set, so the text is tried again on the next leave or post.
bool DbMemo::store() {
    if (!dirty_ || link_.isLoading()) return true;
    const QString text = toPlainText();
    if (!link_.write([&](db::Field& f) { f.setAsString(text); })) return false;
    dirty_ = false;
    return true;
}

// ---- DbCheckBox ------------------------------------------------------------

DbCheckBox::DbCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent), link_(this, [this] { load(); }, {}) {
    // clicked comes from the user and not from setChecked, so load does not trigger a write. The
    // box has already changed when it arrives, hence the load after a refusal.
    connect(this, &QCheckBox::clicked, this, [this] {
        if (!link_.beginEdit()) return load();
        store();
    });
}

void DbCheckBox::setValues(const QString& checked, const QString& unchecked) {
    checked_ = checked;
    unchecked_ = unchecked;
    load();
}

void DbCheckBox::load() {
    db::Field* f = link_.field();
    // A three-state box shows a null as "not stated".
    if (isTristate() && (!f || f->isNull())) return setCheckState(Qt::PartiallyChecked);
    // Case is ignored for text fields: with the default values both "S" and "s" check the box,
    // while "N", a null or an unknown text leaves it unchecked.
    bool on = false;
    if (f && !f->isNull())
        on = f->type() == db::FieldType::Boolean ? f->asBool()
                                                 : f->asString().compare(checked_, Qt::CaseInsensitive) == 0;
    setChecked(on);
}

void DbCheckBox::store() {
    const bool on = isChecked();
    // QCheckBox reports isChecked() as true in the partial state too, so the null case has to be
    // tested before the value of on is used.
    const bool sinDecir = checkState() == Qt::PartiallyChecked;
    if (!link_.write([&](db::Field& f) {
            if (sinDecir) f.clear();
            else if (f.type() == db::FieldType::Boolean) f.setAsBool(on);
            else f.setAsString(on ? checked_ : unchecked_);
        }))
        load();
}

// ---- DbComboBox ------------------------------------------------------------

DbComboBox::DbComboBox(QWidget* parent)
    : QComboBox(parent),
      link_(
          this, [this] { load(); }, [this] { return store(); }) {
    // activated is emitted for a choice by the user, not when load sets the index.
    connect(this, &QComboBox::activated, this, [this] {
        if (!link_.beginEdit()) return load();
        store();
    });
}

// Adding items to an empty combo selects the first one, so load must follow to show the field's
// value again.
void DbComboBox::setItems(const QStringList& items) {
    clear();
    addItems(items);
    load();
}

void DbComboBox::load() {
    db::Field* f = link_.field();
    const QString text = f ? f->asString() : QString();
    const int i = findText(text);
    // A text outside the list gives -1: a list-only combo then shows nothing, while an editable
    // one still shows the text. The edit text is set after the index, because changing the index
    // overwrites it.
    setCurrentIndex(i);
    if (isEditable()) setEditText(text);
    if (lineEdit()) lineEdit()->setModified(false);
}

// Compares with the field instead of keeping a modified flag, so choosing the same item again
// writes nothing. A refused text is replaced by the field's value, but the false result still
// stops a post.
bool DbComboBox::store() {
    if (link_.isLoading() || !link_.field()) return true;
    const QString text = currentText();
    if (link_.field()->asString() == text) return true;
    if (!link_.write([&](db::Field& f) { f.setAsString(text); })) {
        load();
        return false;
    }
    return true;
}

// ---- DbLookupCombo ---------------------------------------------------------

DbLookupCombo::DbLookupCombo(QWidget* parent) : QComboBox(parent), link_(this, [this] { load(); }, {}) {
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this] {
        if (!link_.beginEdit()) return load();
        store();
    });
}

void DbLookupCombo::setList(db::DataSource* list, const QString& keyField, const QString& listField) {
    // Removes the connections to this combo only. Those of the binding end at link_, so they
    // survive even when the list and the field share one data source.
    if (list_) disconnect(list_, nullptr, this, nullptr);
    list_ = list;
    keyField_ = keyField;
    listField_ = listField;
    if (list_) {
        connect(list_, &db::DataSource::activeChanged, this, &DbLookupCombo::reloadList);
        connect(list_, &db::DataSource::dataChanged, this, &DbLookupCombo::reloadList);
    }
    reloadList();
}

// Fixed pairs replace a list dataset. reloadList works from list_, now null, so calling it
// afterwards would leave the combo empty.
void DbLookupCombo::setList(const QList<QPair<db::Value, QString>>& items) {
    if (list_) disconnect(list_, nullptr, this, nullptr);
    list_ = nullptr;
    clear();
    keys_.clear();
    for (const auto& [key, text] : items) {
        keys_.append(key);
        addItem(text);
    }
    load();
}

void DbLookupCombo::reloadList() {
    clear();
    keys_.clear();
    db::Dataset* ds = list_ ? list_->dataset() : nullptr;
    if (ds && ds->isActive()) {
        // The rows are fetched to the end first, 500 at a time, so that codes late in the list get
        // their description too.
        guard([&] {
            while (ds->canFetchMore()) ds->fetchMore(500);
            db::Field& key = ds->fieldByName(keyField_);
            db::Field& text = ds->fieldByName(listField_);
            for (int r = 0; r < ds->rowCount(); ++r) {
                // Each key is appended together with its item, so item 3 has its code in keys_[3].
                // currentKey and load rely on the two lists staying in step.
                keys_.append(ds->valueAt(r, key.index()));
                addItem(formatValue(ds->valueAt(r, text.index()), &text));
            }
        });
    }
    load();
}

db::Value DbLookupCombo::currentKey() const {
    const int i = currentIndex();
    return i >= 0 && i < keys_.size() ? keys_[i] : db::Value();
}

// Keys are compared as text, so a code matches even when the list and the field hold it in
// different types. With duplicate keys the first row wins; a null or unknown code shows no item.
void DbLookupCombo::load() {
    db::Field* f = link_.field();
    int found = -1;
    if (f && !f->isNull()) {
        const QString key = f->asString();
        for (int i = 0; i < keys_.size(); ++i)
            if (keys_[i].asString() == key) {
                found = i;
                break;
            }
    }
    setCurrentIndex(found);
}

void DbLookupCombo::store() {
    const db::Value key = currentKey();
    if (!link_.write([&](db::Field& f) { f.setValue(key); })) load();
}

// ---- DbRadioGroup ----------------------------------------------------------

DbRadioGroup::DbRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), link_(this, [this] { load(); }, {}), group_(new QButtonGroup(this)) {
    // The layout installs itself on the group box, which owns it; setItems reaches it later
    // through layout().
    new QVBoxLayout(this);
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (!link_.beginEdit()) return load();
        store(id);
    });
}

void DbRadioGroup::setItems(const QStringList& captions, const QStringList& values) {
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    // Each button's id is its index in values_. With captions "Alta" and "Baja" and values "A" and
    // "B", clicking the second gives id 1 and stores "B".
    values_ = values.isEmpty() ? captions : values;
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], this);
        layout()->addWidget(b);
        group_->addButton(b, i);
    }
    load();
}

int DbRadioGroup::checkedIndex() const { return group_->checkedId(); }

void DbRadioGroup::load() {
    db::Field* f = link_.field();
    const QString value = f ? f->asString() : QString();
    // No value of the list: no button down.
    group_->setExclusive(false);
    // An exclusive QButtonGroup does not let its checked button be unchecked, so exclusivity is
    // lifted around this loop. A null field checks no button, even if the list holds an empty
    // value.
    for (QAbstractButton* b : group_->buttons())
        b->setChecked(f && !f->isNull() && values_.value(group_->id(b)) == value);
    group_->setExclusive(true);
}

void DbRadioGroup::store(int index) {
    const QString value = values_.value(index);
    if (!link_.write([&](db::Field& f) { f.setAsString(value); })) load();
}

// ---- DbDateEdit ------------------------------------------------------------

DbDateEdit::DbDateEdit(QWidget* parent)
    : QWidget(parent),
      link_(
          this, [this] { load(); }, [this] { return store(); }),
      edit_(new MaskedLineEdit(this)),
      button_(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(edit_, 1);
    row->addWidget(button_);
    button_->setText(QStringLiteral("…"));
    button_->setToolTip(QStringLiteral("Calendario"));
    // Without focus of its own, the button leaves the caret in the edit, so a click on it does not
    // count as leaving and store a half-typed date.
    button_->setFocusPolicy(Qt::NoFocus);
    // FieldLink sets the focus on this outer widget after a refused store; the proxy passes it on
    // to the edit.
    setFocusProxy(edit_);
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        if (!link_.beginEdit()) load();
    });
    connect(edit_, &QLineEdit::editingFinished, this, [this] { store(); });
    connect(button_, &QToolButton::clicked, this, &DbDateEdit::popupCalendar);
    // Focus events go to the inner edit, not to this widget, so leaving it is caught by a filter.
    edit_->installEventFilter(this);
}

bool DbDateEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        store();
    return QWidget::eventFilter(watched, event);
}

void DbDateEdit::load() {
    db::Field* f = link_.field();
    mask_ = EditMask::parse(f && !f->editMask().isEmpty() ? f->editMask() : defaultDateMask);
    if (edit_->inputMask() != mask_.inputMask) edit_->setInputMask(mask_.inputMask);
    const bool writable = f && link_.isWritable();
    edit_->setReadOnly(!writable);
    button_->setEnabled(writable);
    const QDate d = f ? f->asDate() : QDate();
    edit_->setText(d.isValid() ? d.toString(formatoFecha(mask_)) : QString());
    if (edit_->hasFocus()) edit_->caretToFirstBlank();  // a new record under the caret
    edit_->setModified(false);
    refused_ = QString();
}

// Empty and unreadable text both give an invalid date; store tells them apart by looking at the
// text.
QDate DbDateEdit::date() const {
    const QString text = mask_.valueOf(edit_->text());
    if (text.isEmpty()) return {};
    // Read the way the mask shows it first; two-digit years are the years
    // around today.
    const QString propio = formatoFecha(mask_);
    for (const QString& formato :
         {propio, displayFormats().dateFormat, QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd/MM/yy")}) {
        const QDate d = base::dateFromString(text, formato);
        if (d.isValid()) return d;
    }
    return {};
}

void DbDateEdit::setDate(const QDate& d) {
    if (!link_.beginEdit()) return;
    edit_->setText(d.isValid() ? d.toString(formatoFecha(mask_)) : QString());
    // setText clears the modified flag, and store would return without writing if it were not set
    // again. An invalid date empties the edit and is stored as null.
    edit_->setModified(true);
    store();
}

bool DbDateEdit::store() {
    if (!edit_->isModified() || link_.isLoading()) return true;
    if (!refused_.isNull() && refused_ == edit_->text()) return false;
    const QString text = mask_.valueOf(edit_->text());
    const QDate d = date();
    if (!text.isEmpty() && !d.isValid()) {
        // Set before the message opens: the message takes the focus from the edit, which calls
        // store again, and that call must find the text already refused or it would report it
        // twice.
        refused_ = edit_->text();  // stays for the user to mend
        Messages::error(QStringLiteral("\"%1\" no es una fecha válida.").arg(edit_->text()));
        return false;
    }
    if (!link_.write([&](db::Field& f) { f.setAsDate(d); })) {
        refused_ = edit_->text();
        return false;
    }
    refused_ = QString();
    edit_->setModified(false);
    return true;
}

// Entering edit comes first, so no calendar opens for a date that cannot be changed. It starts at
// the date in the edit, or today when that is empty or unreadable.
void DbDateEdit::popupCalendar() {
    if (!link_.beginEdit()) return;
    auto* menu = new QMenu(this);
    // The menu is the parent of the calendar and the action, so closing it frees all three.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* calendar = new QCalendarWidget(menu);
    calendar->setSelectedDate(date().isValid() ? date() : QDate::currentDate());
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(calendar);
    menu->addAction(action);
    connect(calendar, &QCalendarWidget::clicked, this, [this, menu](const QDate& d) {
        setDate(d);
        menu->close();
    });
    menu->popup(mapToGlobal(QPoint(0, height())));
}

// ---- DbImage ---------------------------------------------------------------

DbImage::DbImage(QWidget* parent) : QLabel(parent), link_(this, [this] { load(); }, {}) {
    setAlignment(Qt::AlignCenter);
    setMinimumSize(32, 32);
    setFrameShape(QFrame::StyledPanel);
}

void DbImage::load() {
    db::Field* f = link_.field();
    // Emptied first, so a null field, or bytes that are not a picture, does not leave the previous
    // record's image.
    pixmap_ = QPixmap();
    if (f && !f->isNull()) pixmap_.loadFromData(f->asBytes());
    paintScaled();
}

void DbImage::paintScaled() {
    if (pixmap_.isNull()) {
        clear();
        return;
    }
    // Scales from the full-size pixmap_ each time, so shrinking and enlarging the control does not
    // degrade the picture.
    setPixmap(pixmap_.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void DbImage::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    paintScaled();
}

bool DbImage::loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::error(QStringLiteral("No se puede leer el fichero \"%1\".").arg(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The bytes are decoded as a trial before beginEdit, so a bad file does not put the dataset
    // into edit. The field gets the file's bytes as read, in their own format.
    QPixmap probe;
    if (!probe.loadFromData(bytes)) {
        Messages::error(QStringLiteral("El fichero \"%1\" no es una imagen.").arg(path));
        return false;
    }
    if (!link_.beginEdit()) return false;
    if (!link_.write([&](db::Field& f) { f.setAsBytes(bytes); })) return false;
    // write holds back the refresh that the field's change would cause, so the new picture is
    // shown by an explicit load.
    load();
    return true;
}

// Stores a null and, if the field accepts it, reloads to empty the label; after a refusal the
// picture stays.
void DbImage::clearPicture() {
    if (!link_.beginEdit()) return;
    if (link_.write([](db::Field& f) { f.clear(); })) load();
}

}  // namespace ui
