#pragma once
// Connects windows, grids and detail datasets to one dataset: tells them
// when its rows, current record, fields or state change, and puts the
// dataset into edit when the user starts typing (automatic edit).

#include "platform/db/dataset.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace db {

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(Dataset* dataset = nullptr, QObject* parent = nullptr);
    ~DataSource() override;

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return ds_; }

    // Typing into a bound control puts the dataset into edit (default on).
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on) { autoEdit_ = on; }

    // A disabled source tells nobody, detail datasets included.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);

    DatasetState state() const { return ds_ ? ds_->state() : DatasetState::Inactive; }

    // For bound editors before they change a field: enters edit when
    // automatic edit allows it; true when the dataset is being edited.
    bool edit();

signals:
    void activeChanged();                  // opened or closed
    void dataChanged();                    // rows or their values changed; read them again
    void rowsFetched();                    // more rows were read at the end (or before a window)
    void scrolled();                       // another record is current
    void recordChanged(db::Field* field);  // a field of the current record (null: all of it)
    void stateChanged();
    // Before a post or a move: editors write what is typed; one whose text
    // is refused calls dataset()->refuseUpdate() to stop it.
    void updateRecord();

private:
    friend class Dataset;
    void deliver(Dataset::Note n, Field* f);
    void addDetail(Dataset* d);
    void removeDetail(Dataset* d);
    void relink();

    QPointer<Dataset> ds_;
    bool autoEdit_ = true;
    bool enabled_ = true;
    std::vector<Dataset*> details_;
    // The fields any detail links by: a change to another field of the
    // record concerns none of them (rules set dozens of fields per save).
    QStringList linkFields_;
};

}  // namespace db
