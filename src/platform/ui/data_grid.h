#pragma once
// The data grid: a table view over a DatasetModel that follows the
// dataset's current record both ways, posts a pending edit when the focus
// leaves it, tells when a cell is left (before the record moves) and when
// a title is clicked, paints row colours, offers pick lists, and keeps
// the user's column layout in ".COL" files through its pop-up menu
// ("&Regenerar", "&Guardar", "&Eliminar Columna", "&Cargar Ultima", "Título").

#include "platform/ui/dataset_model.h"
#include "platform/ui/grid_layout.h"

namespace db {
class Dataset;
}

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class QMenu;
class QAction;

namespace ui {

class DatasetModel;

// The grid's cell painting and editors: row colours of the model (selected
// rows too), pick-list and lookup columns edited in a combo box, text
// columns within the field's size. Windows that colour cells their own way
// derive from it and keep its editors.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// The first cell of the new record that the user can type into, in a
// visible grid of `window` over `dataset`, takes the focus (after "+" or
// Ctrl+Insert, so the next keys go there); false when no such grid shows.
bool focusNewRecord(QWidget* window, const db::Dataset* dataset);

// A lines grid with its visible way to add a line: a "+" tool button
// (named `buttonName`, hint "Añadir línea (Insert)") left of `grid`, in a
// new box under `parent` that the caller lays out. The button takes no
// focus, so a pending cell edit stays where it is until `add` runs.
QWidget* withAddLineButton(QWidget* parent, QWidget* grid, const QString& buttonName, std::function<void()> add);

class DataGrid : public QTableView {
    Q_OBJECT
public:
    // A cell editor is open.
    bool isEditingCell() const { return state() == QAbstractItemView::EditingState; }
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    using QTableView::edit;
    void setDatasetModel(DatasetModel* model);
    DatasetModel* datasetModel() const { return model_; }

    // Column widths from the model's columns (their width, or the field's
    // display width).
    void applyColumnWidths();

    // Moves to the first cell of the current row that can be typed into and
    // takes the focus; false when the row has none.
    bool focusFirstEditableCell();
    // The open cell editor writes its text into the field (ok when none is
    // open); false when the field refused it (its message shown).
    bool commitOpenEditor();

    // Posting the pending edit when the focus leaves the grid (default on).
    void setPostOnExit(bool on) { postOnExit_ = on; }
    // A title click orders the rows by that column, again for the reverse
    // order (default on; off where the window orders the rows itself).
    void setSortOnTitleClick(bool on) { sortOnClick_ = on; }

    // Layout files: the user's and the factory one. Setting them gives the
    // grid its pop-up menu.
    void setLayoutFiles(const QString& userFile, const QString& factoryFile);
    GridLayout currentLayout() const;
    void applyLayout(const GridLayout& layout);
    // The menu's actions; each shows its own failure to the user.
    bool saveLayout();             // "&Guardar": to the user's file
    bool loadLastLayout();         // "&Cargar Ultima": from the user's file
    bool regenerateLayout();       // "&Regenerar": factory file, saved as the user's
    void removeCurrentColumn();    // "&Eliminar Columna": width 0, read-only
    void askCurrentColumnTitle();  // "Título"
    QMenu* layoutMenu() const { return menu_; }
    QAction* layoutAction(const QString& text) const;

signals:
    // The user clicked a column title.
    void titleClicked(int column, const QString& field);
    // The focus went from the grid or one of its cell editors to another
    // control of its window (after the pending edit was posted, when the
    // grid posts on exit).
    void focusLeft();
    // The current cell moved away from this one; the dataset is still on
    // the record of `row`.
    void cellLeft(int row, int column, const QString& field);

protected:
    // A cell opens its editor by typing, F2 or a double click; opening it
    // puts a browsed record into edit (automatic edit), and a record that
    // cannot be edited opens none.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void followDataset(int row);
    void focusMoved(QWidget* old, QWidget* now);
    bool owns(const QWidget* w) const;
    QWidget* openEditor() const;
    void sourceWantsRecord();
    int currentField() const;

    QPointer<DatasetModel> model_;
    QMetaObject::Connection recordLink_;
    QString userFile_, factoryFile_;
    QMenu* menu_ = nullptr;
    bool postOnExit_ = true;
    bool sortOnClick_ = true;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool syncing_ = false;
    bool movingOn_ = false;  // the view opens the next cell after Tab or Enter
    bool applyingWidths_ = false;
};

}  // namespace ui
