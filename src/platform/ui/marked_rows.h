#pragma once
// Rows of a data grid the user marks, kept in the order they were marked
// (batch invoicing and price lists work through them in that order):
// Ctrl+click marks or unmarks a row, Shift+click marks the rows from the
// last one marked to the clicked one, a plain click leaves the marks as
// they are. Marked rows are painted in the mark colour.

#include "platform/db/value.h"
#include "platform/ui/dataset_model.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace ui {

class DataGrid;

class MarkedRows : public QObject {
    Q_OBJECT
public:
    // Rows are told apart by `keyField` of the grid's dataset.
    MarkedRows(DataGrid* grid, QString keyField, QColor colour = QColor(0x90, 0xEE, 0x90));

    // The keys of the marked rows, in the order they were marked.
    const QList<db::Value>& marks() const { return marks_; }
    bool isEmpty() const { return marks_.isEmpty(); }
    bool isMarked(int row) const;
    void toggle(int row);
    void markRange(int from, int to);
    void clear();
    // The window's own row colours, under the marks.
    void setBaseColors(std::function<RowColors(int row)> colors);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::Value keyAt(int row) const;
    void repaint();

    QPointer<DataGrid> grid_;
    QString keyField_;
    QColor colour_;
    QList<db::Value> marks_;
    int last_ = -1;
    std::function<RowColors(int)> base_;
};

}  // namespace ui
