#pragma once
// A dataset's rows as data of a report: the document windows and the till
// print what their datasets hold (unsaved edits of the current record
// included) without a second query. The report engine reads its rows only
// through report::DataSource; this adapter stays out of it.

#include "platform/db/dataset.h"
#include "platform/report/data_source.h"

#include <QPointer>

namespace output {

class FuenteDataset : public report::DataSource {
public:
    enum class Filas {
        Todas,   // every record the dataset holds, reading on to the last
        Actual,  // the current record only (none when the dataset is empty)
    };

    explicit FuenteDataset(db::Dataset& dataset, Filas filas = Filas::Todas);

    // Reads by row, so the dataset's current record and its windows stay
    // where they are.
    void open() override;
    bool next() override;
    QStringList fieldNames() const override;
    db::Value value(int field) const override;

private:
    QPointer<db::Dataset> ds_;
    Filas filas_;
    int fila_ = -1;
    bool leida_ = false;
};

}  // namespace output
