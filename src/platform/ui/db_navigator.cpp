/*
 * Drives a dataset from a row of buttons, and lets a card's own toolbar share the same actions.
 * The navigator listens to its data source and enables each button by what the dataset's state
 * allows; a click goes through run(), which acts, refreshes the buttons and reports the click. It
 * can also follow the focus, switching to the source of the control the user enters. The toolbar
 * maps numeric tags to actions, trying the caller's own handlers first and passing most others on
 * to the navigator.
 */
#include "platform/ui/db_navigator.h"

#include "platform/db/data_source.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace ui {

namespace {

struct Look {
    const char* name;
    const char* text;
    QStyle::StandardPixmap icon;
};

Look look(DbNavigator::Button b) {
    switch (b) {
    case DbNavigator::First: return {"navPrimero", "|◀", QStyle::SP_MediaSkipBackward};
    case DbNavigator::Prior: return {"navAnterior", "◀", QStyle::SP_MediaSeekBackward};
    case DbNavigator::Next: return {"navSiguiente", "▶", QStyle::SP_MediaSeekForward};
    case DbNavigator::Last: return {"navUltimo", "▶|", QStyle::SP_MediaSkipForward};
    case DbNavigator::Insert: return {"navInsertar", "+", QStyle::SP_FileDialogNewFolder};
    case DbNavigator::Delete: return {"navEliminar", "−", QStyle::SP_TrashIcon};
    case DbNavigator::Edit: return {"navEditar", "▲", QStyle::SP_FileDialogDetailedView};
    case DbNavigator::Post: return {"navGuardar", "✔", QStyle::SP_DialogApplyButton};
    case DbNavigator::Cancel: return {"navCancelar", "✘", QStyle::SP_DialogCancelButton};
    case DbNavigator::Refresh: return {"navRefrescar", "↻", QStyle::SP_BrowserReload};
    }
    return {"", "", QStyle::SP_CustomBase};
}

}  // namespace

QList<DbNavigator::Button> DbNavigator::allButtons() {
    return {First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh};
}

QList<DbNavigator::Button> DbNavigator::withoutDelete() {
    return {First, Prior, Next, Last, Insert, Edit, Post, Cancel, Refresh};
}

QString DbNavigator::hint(Button b) {
    switch (b) {
    case First: return QStringLiteral("Primer registro");
    case Prior: return QStringLiteral("Registro anterior");
    case Next: return QStringLiteral("Registro siguiente");
    case Last: return QStringLiteral("Ultimo registro");
    case Insert: return QStringLiteral("Insertar registro");
    case Delete: return QStringLiteral("Eliminar registro");
    case Edit: return QStringLiteral("Editar registro");
    case Post: return QStringLiteral("Guardar cambios");
    case Cancel: return QStringLiteral("Cancelar Cambios");
    case Refresh: return QStringLiteral("Refrescar datos");
    }
    return {};
}

DbNavigator::DbNavigator(QWidget* parent, const QList<Button>& buttons) : QWidget(parent) {
    setObjectName("DBNavigator1");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (Button b : buttons) {
        const Look l = look(b);
        auto* t = new QToolButton(this);
        t->setObjectName(QString::fromLatin1(l.name));
        // The arrows and check marks lie outside Latin-1, so the text is read as UTF-8.
        t->setText(QString::fromUtf8(l.text));
        t->setToolTip(hint(b));
        t->setFocusPolicy(Qt::NoFocus);  // a click leaves the focus where the user works
        t->setAutoRaise(true);
        // The button is captured by value because the loop variable is gone by the time of the
        // click.
        connect(t, &QToolButton::clicked, this, [this, b] { run(b); });
        row->addWidget(t);
        buttons_[b] = t;
    }
    updateButtons();
}

db::Dataset* DbNavigator::dataset() const { return source_ ? source_->dataset() : nullptr; }

QToolButton* DbNavigator::button(Button b) const {
    auto it = buttons_.find(b);
    return it == buttons_.end() ? nullptr : it->second;
}

void DbNavigator::setDataSource(db::DataSource* source) {
    // Setting the same source again does nothing, so focus moves among controls of one source do
    // not emit sourceChanged.
    if (source == source_) return;
    // Without this, sources left behind would go on refreshing the buttons.
    for (const auto& c : sourceLinks_) disconnect(c);
    sourceLinks_.clear();
    source_ = source;
    if (source_) {
        for (auto signal : {&db::DataSource::stateChanged, &db::DataSource::scrolled, &db::DataSource::dataChanged,
                            &db::DataSource::activeChanged, &db::DataSource::rowsFetched})
            sourceLinks_ << connect(source_, signal, this, &DbNavigator::updateButtons);
        // Connected apart from the loop because destroyed has a different signature from the
        // signals listed there.
        sourceLinks_ << connect(source_, &QObject::destroyed, this, &DbNavigator::updateButtons);
    }
    updateButtons();
    emit sourceChanged(source_);
}

// Nothing can run without an open dataset. While a record of a writable, non-empty dataset is
// being edited, Post and Cancel are on, Edit and Refresh are off, and Insert and Delete stay
// available.
bool DbNavigator::canRun(Button b) const {
    db::Dataset* ds = dataset();
    if (!ds || !ds->isActive()) return false;
    const bool editing = ds->isEditing();
    const bool writable = !ds->isReadOnly();
    switch (b) {
    case First:
    case Prior: return !ds->bof();
    case Next:
    case Last: return !ds->eof();
    case Insert: return writable;
    case Delete: return writable && !ds->isEmpty();
    case Edit: return writable && !editing;
    case Post:
    case Cancel: return editing;
    case Refresh: return !editing;
    }
    return false;
}

void DbNavigator::updateButtons() {
    for (auto& [b, t] : buttons_) t->setEnabled(canRun(b));
}

// Does not consult canRun(), since callers such as CardToolbar come here without a button being
// enabled; it checks only that the dataset is open. The clicked signal follows in every case, so
// it does not tell that the action succeeded.
void DbNavigator::run(Button b) {
    db::Dataset* ds = dataset();
    if (ds && ds->isActive()) {
        guard([&] {
            switch (b) {
            case First: ds->first(); break;
            case Prior: ds->prior(); break;
            case Next: ds->next(); break;
            case Last: ds->last(); break;
            case Insert:
                ds->insert();
                // Comes after insert() inside the same guarded block, so an insertion that throws
                // leaves the focus where it was.
                focusNewRecord(window(), ds);
                break;
            case Delete:
                // The order matters: an empty dataset asks nothing, and an empty question deletes
                // without asking.
                if (!ds->isEmpty() && (deleteQuestion_.isEmpty() || Messages::askYes(deleteQuestion_)))
                    ds->deleteRecord();
                break;
            case Edit: ds->edit(); break;
            case Post: ds->post(); break;
            case Cancel: ds->cancel(); break;
            case Refresh: ds->refresh(); break;
            }
        });
    }
    updateButtons();
    emit clicked(b);
}

// Climbs from the control to its window, because the focus may sit on an inner widget of a grid or
// compound editor. The nearest bound control decides, even when its source is null; the window
// itself is the last one tried.
db::DataSource* DbNavigator::sourceOf(const QWidget* control) {
    for (const QWidget* w = control; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto* g = qobject_cast<const DataGrid*>(w))
            return g->datasetModel() ? g->datasetModel()->source() : nullptr;
        auto* c = const_cast<QWidget*>(w);
        if (auto* e = qobject_cast<DbEdit*>(c)) return e->link().source();
        if (auto* e = qobject_cast<DbMemo*>(c)) return e->link().source();
        if (auto* e = qobject_cast<DbCheckBox*>(c)) return e->link().source();
        if (auto* e = qobject_cast<DbComboBox*>(c)) return e->link().source();
        if (auto* e = qobject_cast<DbLookupCombo*>(c)) return e->link().source();
        if (auto* e = qobject_cast<DbRadioGroup*>(c)) return e->link().source();
        if (auto* e = qobject_cast<DbDateEdit*>(c)) return e->link().source();
        if (auto* e = qobject_cast<DbImage*>(c)) return e->link().source();
    }
    return nullptr;
}

// The focus signal is connected only when nothing was being followed, so a later call changes the
// window and the fallback without handling each move twice. The fallback applies at once only if
// no source is set.
void DbNavigator::followFocus(QWidget* window, db::DataSource* fallback) {
    const bool first = !followed_;
    followed_ = window;
    fallback_ = fallback;
    if (first) connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
    if (fallback && !source_) setDataSource(fallback);
}

void DbNavigator::focusMoved(QWidget* now) {
    // A pop-up or another window (a question, a lookup) leaves it as it is.
    if (!followed_ || !now || now->window() != followed_->window()) return;
    // A control bound to nothing brings back the fallback; without one, the navigator stays on its
    // present source.
    if (db::DataSource* s = sourceOf(now)) setDataSource(s);
    else if (fallback_) setDataSource(fallback_);
}

// Without a parent the toolbar belongs to the navigator and is destroyed with it.
CardToolbar::CardToolbar(DbNavigator* navigator, QObject* parent)
    : QObject(parent ? parent : navigator), navigator_(navigator) {}

void CardToolbar::addButton(QAbstractButton* button, int tag) {
    button->setProperty("tag", tag);
    // The tag is captured here, so changing the button's property later does not change what it
    // does.
    connect(button, &QAbstractButton::clicked, this, [this, tag] { dispatch(tag); });
}

void CardToolbar::dispatch(int tag) {
    // A handler registered for a tag replaces the built-in action. An entry holding an empty
    // function turns the tag off, as it returns without acting.
    if (auto it = actions_.find(tag); it != actions_.end()) {
        if (it->second) guard(it->second);
        return;
    }
    db::Dataset* ds = navigator_->dataset();
    switch (tag) {
    case First: navigator_->run(DbNavigator::First); break;
    case Prior: navigator_->run(DbNavigator::Prior); break;
    case Next: navigator_->run(DbNavigator::Next); break;
    case Last: navigator_->run(DbNavigator::Last); break;
    case New: navigator_->run(DbNavigator::Insert); break;
    // Deletes directly instead of through run(), so only the toolbar's question is asked and not
    // the navigator's as well.
    case Delete:
        if (ds && ds->isActive() && !ds->isEmpty() && (deleteQuestion_.isEmpty() || Messages::askYes(deleteQuestion_)))
            guard([&] { ds->deleteRecord(); });
        break;
    case EditOrSave:
    case EditOrSave2:
        // One button serves both steps: it posts while a record is being edited and starts an edit
        // otherwise.
        if (ds && ds->isActive()) navigator_->run(ds->isEditing() ? DbNavigator::Post : DbNavigator::Edit);
        break;
    case Cancel:
        // The question comes up only if there is an edit to lose.
        if (ds && ds->isEditing() && (cancelQuestion_.isEmpty() || Messages::askYes(cancelQuestion_)))
            navigator_->run(DbNavigator::Cancel);
        break;
    default: break;
    }
}

}  // namespace ui
