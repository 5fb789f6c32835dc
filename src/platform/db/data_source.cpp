/*
 * Passes what happens in one dataset on to two audiences: detail datasets, told by direct calls,
 * and windows, told by signals. Dataset::notify() calls deliver(), which tells the details first
 * and then emits the signal that fits the note. Source and dataset point at each other, so
 * setDataset() and the destructor also take this source off the dataset's list. linkFields_ is
 * rebuilt whenever a detail joins or leaves.
 */
#include "platform/db/data_source.h"

#include <QVarLengthArray>

#include <algorithm>

namespace db {

DataSource::DataSource(Dataset* dataset, QObject* parent) : QObject(parent) { setDataset(dataset); }

DataSource::~DataSource() {
    // Each detail forgets this source, so its own destructor does not later call removeDetail() on
    // a dead object.
    for (Dataset* d : std::vector<Dataset*>(details_)) d->masterSourceGone();
    if (ds_) ds_->removeSource(this);
}

void DataSource::setDataset(Dataset* dataset) {
    if (ds_ == dataset) return;
    if (ds_) ds_->removeSource(this);
    ds_ = dataset;
    if (ds_) ds_->addSource(this);
    emit activeChanged();
    for (Dataset* d : std::vector<Dataset*>(details_)) d->masterNotify(Dataset::Note::Active, nullptr);
}

void DataSource::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Notes that came while disabled were dropped, not queued; one Data note makes windows and
    // details catch up.
    if (on) deliver(Dataset::Note::Data, nullptr);
}

bool DataSource::edit() {
    if (!ds_ || !ds_->isActive()) return false;
    if (ds_->isEditing()) return true;
    if (!autoEdit_ || !ds_->canModify()) return false;
    ds_->edit();
    // Asked again, not assumed: the handlers that edit() fires can end the edit.
    return ds_->isEditing();
}

void DataSource::addDetail(Dataset* d) {
    if (std::find(details_.begin(), details_.end(), d) == details_.end()) details_.push_back(d);
    relink();
}

void DataSource::removeDetail(Dataset* d) {
    details_.erase(std::remove(details_.begin(), details_.end(), d), details_.end());
    relink();
}

// A detail's link fields change only while it is out of the list (setMaster).
void DataSource::relink() {
    linkFields_.clear();
    for (const Dataset* d : details_)
        for (const QString& m : d->masterFields_)
            if (!linkFields_.contains(m, Qt::CaseInsensitive)) linkFields_ << m;
}

void DataSource::deliver(Dataset::Note n, Field* f) {
    if (!enabled_) return;
    // Details first: a window that hears of the move reads them already in step.
    // A copy, on the stack: a detail may unlink itself meanwhile.
    auto links = [this](const Field* f) {
        const QString& name = f->name();
        for (const QString& m : linkFields_)
            if (m.size() == name.size() && m.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // A null field means the whole record, which may include the link fields.
    if (n != Dataset::Note::Record || !f || links(f)) {
        const QVarLengthArray<Dataset*, 16> details(details_.begin(), details_.end());
        for (Dataset* d : details) d->masterNotify(n, f);
    }
    switch (n) {
    case Dataset::Note::Active: emit activeChanged(); break;
    case Dataset::Note::Data:
    case Dataset::Note::Reloaded:
    case Dataset::Note::Refreshed: emit dataChanged(); break;
    case Dataset::Note::Fetched: emit rowsFetched(); break;
    case Dataset::Note::Scroll: emit scrolled(); break;
    case Dataset::Note::Record: emit recordChanged(f); break;
    case Dataset::Note::State: emit stateChanged(); break;
    case Dataset::Note::Update: emit updateRecord(); break;
    }
}

}  // namespace db
