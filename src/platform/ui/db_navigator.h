#pragma once
// The database navigator of the data windows: a row of buttons (first,
// prior, next, last, insert, delete, edit, save, cancel, refresh) with
// Spanish hints, acting on one data source. It can follow the focus of its
// window: a data grid or a bound editor that gets the focus hands over its
// data source, any other control gives the window's own one back.
//
// Card toolbars dispatch their buttons by tag through CardToolbar.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QAbstractButton;
class QToolButton;

namespace db {
class DataSource;
class Dataset;
}  // namespace db

namespace ui {

class DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

    // Every button, as the framework's navigator shows them.
    static QList<Button> allButtons();
    // Every button but delete (windows with a delete button of their own).
    static QList<Button> withoutDelete();
    // "Primer registro", "Registro anterior"...
    static QString hint(Button b);

    explicit DbNavigator(QWidget* parent = nullptr, const QList<Button>& buttons = allButtons());

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return source_; }
    db::Dataset* dataset() const;
    QToolButton* button(Button b) const;  // null when not shown

    // The delete button's question; empty deletes without asking.
    void setDeleteQuestion(const QString& question) { deleteQuestion_ = question; }

    // Runs what the button does, as a click does (errors shown to the user).
    void run(Button b);
    // Whether the button can act now (what its enabled state shows).
    bool canRun(Button b) const;
    // Sets each button's state again (after the dataset's read-only changed).
    void updateButtons();

    // Follows the focus inside `window`: a grid or bound editor that gets it
    // gives its data source, any other control of the window `fallback`
    // (null: the source stays as it is).
    void followFocus(QWidget* window, db::DataSource* fallback);

    // The data source a control shows: the grid's, or the bound editor's it
    // belongs to; null for any other control.
    static db::DataSource* sourceOf(const QWidget* control);

signals:
    // After the button's action ran (also when it was refused).
    void clicked(ui::DbNavigator::Button b);
    void sourceChanged(db::DataSource* source);

private:
    void focusMoved(QWidget* now);

    std::map<Button, QToolButton*> buttons_;
    QPointer<db::DataSource> source_;
    QList<QMetaObject::Connection> sourceLinks_;
    QPointer<QWidget> followed_;
    QPointer<db::DataSource> fallback_;
    QString deleteQuestion_ = QStringLiteral("¿Eliminar el registro?");
};

// A card window's toolbar: its buttons carry a tag and one handler
// dispatches every click by it (1 first, 2 prior, 3 next, 4 last, 5 new,
// 6 delete after a question, 7 search, 10 or 19 edit or save, 110 cancel
// after a question; 8 and 9 are the window's own).
class CardToolbar : public QObject {
    Q_OBJECT
public:
    enum Tag {
        First = 1,
        Prior = 2,
        Next = 3,
        Last = 4,
        New = 5,
        Delete = 6,
        Search = 7,
        Own8 = 8,
        Own9 = 9,
        EditOrSave = 10,
        EditOrSave2 = 19,
        Cancel = 110
    };

    // Acts on what `navigator` shows (its buttons need not be visible).
    CardToolbar(DbNavigator* navigator, QObject* parent = nullptr);

    void addButton(QAbstractButton* button, int tag);
    // The questions of delete and cancel; an empty one acts without asking.
    void setDeleteQuestion(const QString& q) { deleteQuestion_ = q; }
    void setCancelQuestion(const QString& q) { cancelQuestion_ = q; }
    // Search and the window's own tags.
    void setAction(int tag, std::function<void()> action) { actions_[tag] = std::move(action); }

    // What a click on a button of that tag does.
    void dispatch(int tag);

private:
    DbNavigator* navigator_;
    QString deleteQuestion_, cancelQuestion_;
    std::map<int, std::function<void()>> actions_;
};

}  // namespace ui
