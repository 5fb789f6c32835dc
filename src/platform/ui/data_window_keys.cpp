/*
 * Binds a window's record keys to dataset calls through a key filter, and keeps datasets read-only
 * while a window lives. The dataset is looked up at each key press, so the keys follow what the
 * navigator or the given function returns at that moment. act checks that it is there and active,
 * then runs the call inside guard; ctrlDelete makes its own checks because it has to ask before it
 * deletes. The read-only part rests on a helper object owned by the window, whose destructor gives
 * the settings back.
 */
#include "platform/ui/data_window_keys.h"

#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"

#include <QAbstractItemView>

namespace ui {

DataWindowKeys::DataWindowKeys(QWidget* window, DbNavigator* navigator)
    : DataWindowKeys(window, [nav = QPointer<DbNavigator>(navigator)]() { return nav ? nav->dataset() : nullptr; }) {}

DataWindowKeys::DataWindowKeys(QWidget* window, std::function<db::Dataset*()> dataset)
    : QObject(window), filter_(new KeyFilter(window, this)), dataset_(std::move(dataset)) {
    bind();
}

void DataWindowKeys::act(const std::function<void(db::Dataset&)>& f) {
    db::Dataset* ds = dataset();
    if (!ds || !ds->isActive()) return;
    guard([&] { f(*ds); });
}

void DataWindowKeys::bind() {
    using K = QKeyCombination;
    const auto ctrl = Qt::ControlModifier;
    filter_->onKey(K(ctrl, Qt::Key_Home), [this] { act([](db::Dataset& d) { d.first(); }); });
    filter_->onKey(K(ctrl, Qt::Key_PageUp), [this] { act([](db::Dataset& d) { d.prior(); }); });
    filter_->onKey(K(ctrl, Qt::Key_PageDown), [this] { act([](db::Dataset& d) { d.next(); }); });
    filter_->onKey(K(ctrl, Qt::Key_End), [this] { act([](db::Dataset& d) { d.last(); }); });
    filter_->onKey(K(ctrl, Qt::Key_Insert), [this] {
        act([this](db::Dataset& d) {
            if (d.isReadOnly()) return;
            d.insert();
            // In the same guarded call as the insert, so a failed insert does not move the focus.
            focusNewRecord(qobject_cast<QWidget*>(parent()), &d);
        });
    });
    filter_->onKey(K(ctrl, Qt::Key_Delete), [this] { ctrlDelete(); });
    // Consumed: a text edit would delete a word with it and so start the
    // edit again at once.
    filter_->onKey(K(ctrl, Qt::Key_Backspace), [this] {
        act([](db::Dataset& d) {
            if (d.isEditing()) d.cancel();
        });
    });
    filter_->onKey(K(ctrl, Qt::Key_Return), {});
    filter_->onKey(K(ctrl, Qt::Key_Enter), {});
    filter_->onKey(K(Qt::Key_F1), [this] {
        if (help_) guard(help_);
    });
    filter_->onKey(K(Qt::Key_F9), [this] { f9(); });
}

void DataWindowKeys::addKey(QKeyCombination key, std::function<void()> action) {
    // An empty action still binds the key, which then does nothing.
    filter_->onKey(key, [action = std::move(action)] {
        if (action) guard(action);
    });
}

void DataWindowKeys::ctrlDelete() {
    db::Dataset* ds = dataset();
    // Checked before the question, so the user is not asked about a record that cannot be deleted.
    if (!ds || !ds->isActive() || ds->isEmpty() || ds->isReadOnly()) return;
    if (!deleteQuestion_.isEmpty() && !Messages::askYes(deleteQuestion_)) return;
    // A window's own delete replaces the default one entirely; only the question is shared.
    if (remove_) guard(remove_);
    else guard([&] { ds->deleteRecord(); });
}

void DataWindowKeys::f9() {
    act([](db::Dataset& d) {
        // An edit in progress is saved, otherwise one is started, so pressing the key twice opens
        // and posts the record.
        if (d.isEditing()) d.post();
        else if (!d.isReadOnly()) d.edit();
    });
}

namespace {

// Gives each dataset its own read-only setting back when the window goes.
class ReadOnlyWhileOpen : public QObject {
public:
    // Being a child of the window, the object is destroyed with it, and that is when the settings
    // go back.
    ReadOnlyWhileOpen(QWidget* window, const QList<db::Dataset*>& datasets) : QObject(window) {
        for (db::Dataset* d : datasets) {
            if (!d) continue;
            // The setting is noted before it is overwritten on the next line.
            kept_ << qMakePair(QPointer<db::Dataset>(d), d->isReadOnly());
            d->setReadOnly(true);
        }
    }
    ~ReadOnlyWhileOpen() override {
        for (const auto& [d, was] : kept_)
            if (d) d->setReadOnly(was);
    }

private:
    QList<QPair<QPointer<db::Dataset>, bool>> kept_;
};

}  // namespace

void setReadOnlyWhileOpen(QWidget* window, const QList<db::Dataset*>& datasets) {
    new ReadOnlyWhileOpen(window, datasets);
    // Bound editors and grids read the dataset's setting each time they
    // load a record; grids also stop offering their cell editors.
    for (DataGrid* g : window->findChildren<DataGrid*>()) {
        db::Dataset* d = g->datasetModel() ? g->datasetModel()->dataset() : nullptr;
        // Only grids over one of the given datasets lose their cell editors; other grids in the
        // window stay editable.
        if (d && datasets.contains(d)) g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    // The navigators refresh their buttons at once instead of at the next record change.
    for (DbNavigator* n : window->findChildren<DbNavigator*>()) n->updateButtons();
}

}  // namespace ui
