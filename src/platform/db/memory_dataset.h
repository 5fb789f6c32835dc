#pragma once
// A dataset whose records live only in memory, with the same fields,
// states, events and searches as the others: working lists shown beside a
// table, targets of file imports. Its fields are declared by code; an
// index (field list) keeps its records in order. It can be the master of
// other datasets. Closing it empties it.

#include "platform/db/dataset.h"

#include <QStringList>

#include <functional>

namespace db {

class MemoryDataset : public Dataset {
    Q_OBJECT
public:
    explicit MemoryDataset(QObject* parent = nullptr);

    // "A;B" ("A:D" descending): records are kept and searched in this order.
    void setIndexFields(const QString& fields);
    QString indexFieldList() const { return indexSpec_; }

    // Adds a record without events (opening the dataset when closed);
    // values in the order of the data fields.
    void appendRecord(const std::vector<Value>& values);
    // Adds one record per call of `next` while it returns true; each text
    // goes to the data field at its position as typed text would (empty
    // text clears). A value a field cannot take is an Error naming the record.
    int loadRecords(const std::function<bool(QStringList& texts)>& next);
    // Removes every record, without events.
    void emptyDataset();

protected:
    void doOpen() override;
    void doRequery() override {}
    void afterStore() override;

private:
    void sortRows();
    std::vector<std::pair<int, bool>> order_;  // field, descending
};

}  // namespace db
