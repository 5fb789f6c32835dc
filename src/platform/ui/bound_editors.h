#pragma once
// Editors bound to a field of a data source: they show the field of the
// current record, follow every move and change, and write what the user
// types into the field (on leaving the editor, on a choice, and before
// the dataset posts; a text the field refuses stops that post). Typing puts the dataset into edit when the data
// source allows automatic edit; otherwise, or when a rule refuses the
// edit, the editor goes back to the field's value.

#include "platform/ui/edit_mask.h"
#include "platform/ui/masked_line_edit.h"

#include "platform/db/data_source.h"
#include "platform/db/value.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QToolButton;

namespace ui {

// What every bound editor shares: the binding, following the record, and
// the step into edit before a change.
class FieldLink : public QObject {
    Q_OBJECT
public:
    FieldLink(QWidget* editor, std::function<void()> load, std::function<bool()> store);

    void bind(db::DataSource* source, const QString& fieldName);
    db::DataSource* source() const { return source_; }
    const QString& fieldName() const { return fieldName_; }
    db::Field* field() const;  // null while the dataset is closed or lacks the field
    // Whether the user may change the field now or after automatic edit.
    bool isWritable() const;
    // Before a change by the user: puts the dataset into edit when allowed
    // (a refusing rule shows its message); false when the change must not happen.
    bool beginEdit();
    // Writes into the field, showing what the field refuses; false then.
    bool write(const std::function<void(db::Field&)>& set);
    // Shows the field again (also after a refused write).
    void reload() {
        if (load_) load_();
    }
    bool isLoading() const { return loading_; }

private:
    void refresh();
    void lendCaption();
    void takeCaptionBack();

    QWidget* editor_;
    std::function<void()> load_;
    std::function<bool()> store_;
    QPointer<db::DataSource> source_;
    QString fieldName_;
    bool loading_ = false;
    bool entering_ = false;
    bool captionLent_ = false;  // the field bears this editor's caption while its record is saved
};

// Line edit: the field's size limits it; an edit mask ("!99/99/0000;1;_")
// comes from the field or is set here.
class DbEdit : public MaskedLineEdit {
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& field) { link_.bind(source, field); }
    FieldLink& link() { return link_; }
    void setEditMask(const QString& mask);  // overrides the field's
    bool store();
    // Read-only whatever the field and its dataset allow; otherwise the
    // editor is read-only exactly when its field cannot be written.
    void setFixedReadOnly(bool fixed);
    bool fixedReadOnly() const { return fixedReadOnly_; }

protected:
    // Leaving writes the field, also when the mask is not filled (an
    // emptied date), which Qt's own end-of-editing signal skips.
    void focusOutEvent(QFocusEvent* e) override;

private:
    void load();
    FieldLink link_;
    QString ownMask_;
    EditMask mask_;
    QString refused_;  // a text the field refused, not to be reported twice
    bool fixedReadOnly_ = false;
};

// Memo: multi-line text; Enter stays in it.
class DbMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& field) { link_.bind(source, field); }
    FieldLink& link() { return link_; }
    bool store();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void load();
    FieldLink link_;
    bool dirty_ = false;
};

// Check box over a Boolean field, or over a text field with the two
// values it stores; made three-state (setTristate) it shows and stores a
// null as the third state.
class DbCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit DbCheckBox(const QString& text = {}, QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& field) { link_.bind(source, field); }
    FieldLink& link() { return link_; }
    void setValues(const QString& checked, const QString& unchecked);

private:
    void load();
    void store();
    FieldLink link_;
    QString checked_ = QStringLiteral("S"), unchecked_ = QStringLiteral("N");
};

// Combo with fixed items storing the chosen text; editable or list-only.
class DbComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DbComboBox(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& field) { link_.bind(source, field); }
    FieldLink& link() { return link_; }
    void setItems(const QStringList& items);
    bool store();

private:
    void load();
    FieldLink link_;
};

// Lookup combo: shows a description, stores its code. The list comes from
// a dataset (code and description fields) or from fixed pairs.
class DbLookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit DbLookupCombo(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& field) { link_.bind(source, field); }
    FieldLink& link() { return link_; }
    void setList(db::DataSource* list, const QString& keyField, const QString& listField);
    void setList(const QList<QPair<db::Value, QString>>& items);
    // Reads the list dataset again (all its rows).
    void reloadList();
    db::Value currentKey() const;

private:
    void load();
    void store();
    FieldLink link_;
    QPointer<db::DataSource> list_;
    QString keyField_, listField_;
    QList<db::Value> keys_;
};

// Radio group storing the text value of the chosen button.
class DbRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit DbRadioGroup(const QString& title = {}, QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& field) { link_.bind(source, field); }
    FieldLink& link() { return link_; }
    // Captions of the buttons and the values they store (the captions when empty).
    void setItems(const QStringList& captions, const QStringList& values = {});
    int checkedIndex() const;

private:
    void load();
    void store(int index);
    FieldLink link_;
    QButtonGroup* group_;
    QStringList values_;
};

// Date edit that can be empty: a masked text with a calendar button. An
// empty text stores null; a date that does not exist is refused with a
// message and the text stays for the user to mend.
class DbDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& field) { link_.bind(source, field); }
    FieldLink& link() { return link_; }
    QLineEdit* lineEdit() const { return edit_; }
    QDate date() const;            // invalid when empty or not a date
    void setDate(const QDate& d);  // as if the user chose it
    bool store();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void popupCalendar();
    FieldLink link_;
    MaskedLineEdit* edit_;
    QToolButton* button_;
    EditMask mask_;
    QString refused_;
};

// Picture stored in a blob field, scaled to the control.
class DbImage : public QLabel {
    Q_OBJECT
public:
    explicit DbImage(QWidget* parent = nullptr);
    void bind(db::DataSource* source, const QString& field) { link_.bind(source, field); }
    FieldLink& link() { return link_; }
    // Stores a picture file in the field; false (after a message) when the
    // file is not a picture or cannot be read.
    bool loadFile(const QString& path);
    void clearPicture();
    const QPixmap& picture() const { return pixmap_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void load();
    void paintScaled();
    FieldLink link_;
    QPixmap pixmap_;
};

}  // namespace ui
