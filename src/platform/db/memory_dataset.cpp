/*
 * Keeps a dataset's records in memory, ordered by an index given as text. Opening parses that text
 * into field positions and directions; storing, appending and loading then sort the rows again by
 * them. Sorting moves rows, so the current record is followed by its serial and not by its row
 * number.
 */
#include "platform/db/memory_dataset.h"

#include <algorithm>

namespace db {

MemoryDataset::MemoryDataset(QObject* parent) : Dataset(parent) {}

// On a closed dataset the list is only kept, and doOpen applies it later.
void MemoryDataset::setIndexFields(const QString& fields) {
    indexSpec_ = fields;
    if (!isActive()) return;
    checkBrowseMode();
    doOpen();
    sortRows();
    notify(Note::Reloaded);
}

void MemoryDataset::doOpen() {
    // setIndexFields also comes here on an open dataset, so the previous order has to go first.
    order_.clear();
    for (QString part : indexSpec_.split(';', Qt::SkipEmptyParts)) {
        part = part.trimmed();
        bool desc = false;
        if (part.endsWith(":D", Qt::CaseInsensitive)) {
            desc = true;
            part.chop(2);
        } else if (part.endsWith(":A", Qt::CaseInsensitive)) part.chop(2);
        // With A and B at positions 0 and 1, "A; B:D" gives (0, false) and (1, true).
        order_.emplace_back(fieldByName(part.trimmed()).index(), desc);
    }
}

void MemoryDataset::sortRows() {
    // Without an index the rows keep their order of arrival and the position is left alone.
    if (order_.empty()) return;
    int cur = currentRow();
    quint64 serial = cur >= 0 && cur < rowCount() ? rows()[size_t(cur)].serial : 0;
    std::stable_sort(rows().begin(), rows().end(), [this](const Record& a, const Record& b) {
        for (const auto& [f, desc] : order_) {
            int c = compareValues(a.values[size_t(f)], b.values[size_t(f)]);
            if (c != 0) return desc ? c > 0 : c < 0;
        }
        // Equal records must compare as not less; the stable sort then leaves them in their
        // earlier order.
        return false;
    });
    int r = findRowBySerial(serial);
    positionAt(r >= 0 ? r : (rows().empty() ? -1 : 0));
}

void MemoryDataset::afterStore() { sortRows(); }

void MemoryDataset::appendRecord(const std::vector<Value>& values) {
    if (!isActive()) open();
    if (isEditing()) throw Error(QString("%1 está en edición").arg(name()));
    Record r = newRecord();
    size_t k = 0;
    for (Field* f : fields()) {
        if (f->kind() != FieldKind::Data) continue;
        // Values pair up with data fields only; a field beyond the end of the list keeps what
        // newRecord gave it.
        if (k < values.size()) r.values[size_t(f->index())] = f->convert(values[k]);
        ++k;
    }
    rows().push_back(std::move(r));
    sortRows();
    // Still needed without an index, when sortRows returns before positioning.
    if (currentRow() < 0) positionAt(0);
    notify(Note::Data);
}

int MemoryDataset::loadRecords(const std::function<bool(QStringList& texts)>& next) {
    if (!isActive()) open();
    if (isEditing()) throw Error(QString("%1 está en edición").arg(name()));
    int n = 0;
    QStringList texts;
    while (next(texts)) {
        ++n;
        Record r = newRecord();
        int k = 0;
        for (Field* f : fields()) {
            if (f->kind() != FieldKind::Data) continue;
            // A short line yields empty texts for the fields it lacks.
            QString text = texts.value(k++);
            bool textual = f->type() == FieldType::String || f->type() == FieldType::Memo;
            // Blank text becomes null in a number or date field, but stays text in a String or
            // Memo.
            Value v = !textual && text.trimmed().isEmpty() ? Value() : Value(text);
            try {
                r.values[size_t(f->index())] = f->convert(v);
            } catch (const Error& e) {
                throw Error(QString("Registro %1: %2").arg(n).arg(e.message()));
            }
        }
        rows().push_back(std::move(r));
        texts.clear();
    }
    // One sort after the loop, instead of one per record as appendRecord does.
    sortRows();
    if (currentRow() < 0 && !rows().empty()) positionAt(0);
    notify(Note::Data);
    return n;
}

void MemoryDataset::emptyDataset() {
    if (isEditing()) throw Error(QString("%1 está en edición").arg(name()));
    rows().clear();
    positionAt(-1);
    notify(Note::Data);
}

}  // namespace db
