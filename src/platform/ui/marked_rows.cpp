/*
 * Marks are held as key values, not row numbers, so a mark stays with its record when the rows
 * change order. Mouse presses on the grid's viewport change the list, and every change repaints
 * and emits changed(). The grid's model asks for colours through a function that looks the row's
 * key up in that list.
 */
#include "platform/ui/marked_rows.h"

#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"

#include <QMouseEvent>

namespace ui {

MarkedRows::MarkedRows(DataGrid* grid, QString keyField, QColor colour)
    : QObject(grid), grid_(grid), keyField_(std::move(keyField)), colour_(colour) {
    grid->viewport()->installEventFilter(this);
    repaint();
}

db::Value MarkedRows::keyAt(int row) const {
    DatasetModel* m = grid_ ? grid_->datasetModel() : nullptr;
    db::Dataset* ds = m ? m->dataset() : nullptr;
    // A closed dataset, a row out of range or an unknown field gives a null key, which callers
    // treat as a row that cannot be marked.
    if (!ds || !ds->isActive() || row < 0 || row >= ds->rowCount()) return {};
    db::Field* f = ds->findField(keyField_);
    return f ? ds->valueAt(row, f->index()) : db::Value();
}

bool MarkedRows::isMarked(int row) const {
    const db::Value k = keyAt(row);
    return !k.isNull() && marks_.contains(k);
}

void MarkedRows::toggle(int row) {
    const db::Value k = keyAt(row);
    if (k.isNull()) return;
    if (marks_.contains(k)) marks_.removeAll(k);
    else marks_ << k;
    last_ = row;
    repaint();
    emit changed();
}

void MarkedRows::markRange(int from, int to) {
    // Walks in the direction of the drag, so 5 to 3 adds 5, 4, 3 in that order. Keys already
    // marked keep their earlier place.
    const int step = from <= to ? 1 : -1;
    for (int r = from;; r += step) {
        const db::Value k = keyAt(r);
        if (!k.isNull() && !marks_.contains(k)) marks_ << k;
        // Tested after the row is handled, so a range of one row still marks it.
        if (r == to) break;
    }
    last_ = to;
    repaint();
    emit changed();
}

void MarkedRows::clear() {
    marks_.clear();
    last_ = -1;
    repaint();
    emit changed();
}

void MarkedRows::setBaseColors(std::function<RowColors(int)> colors) {
    base_ = std::move(colors);
    repaint();
}

void MarkedRows::repaint() {
    DatasetModel* m = grid_ ? grid_->datasetModel() : nullptr;
    if (!m) return;
    // Reads the base colours and marks when called; a mark replaces only the background and leaves
    // the other base colours.
    m->setRowColors([this](int row) {
        RowColors c = base_ ? base_(row) : RowColors{};
        if (isMarked(row)) c.background = colour_;
        return c;
    });
    grid_->viewport()->update();
}

bool MarkedRows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !grid_ || watched != grid_->viewport()) return false;
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() != Qt::LeftButton) return false;
    const int row = grid_->rowAt(e->position().toPoint().y());
    if (row < 0) return false;
    // Ctrl is tested first, so Ctrl+Shift+click toggles one row.
    if (e->modifiers() & Qt::ControlModifier) toggle(row);
    else if ((e->modifiers() & Qt::ShiftModifier) && last_ >= 0) markRange(last_, row);
    return false;  // the grid still moves to the row
}

}  // namespace ui
