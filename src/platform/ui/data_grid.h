#pragma once
// The data grid: a table view over a DatasetModel that follows the
// dataset's current record both ways, posts a pending edit when the focus
// leaves it, tells when a cell is left (before the record moves) and when
// a title is clicked, paints row colours, offers pick lists, and keeps
// the user's column layout in ".COL" files through its pop-up menu
// ("&Regenerar", "&Guardar", "&Eliminar Columna", "&Cargar Ultima", "Título").

#include "platform/ui/grid_layout.h"

#include <QPointer>
#include <QTableView>

class QMenu;
class QAction;

namespace ui {

class DatasetModel;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    // A cell editor is open.
    bool isEditingCell() const { return state() == QAbstractItemView::EditingState; }
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDatasetModel(DatasetModel* model);
    DatasetModel* datasetModel() const { return model_; }

    // Column widths from the model's columns (their width, or the field's
    // display width).
    void applyColumnWidths();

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
    // The current cell moved away from this one; the dataset is still on
    // the record of `row`.
    void cellLeft(int row, int column, const QString& field);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void followDataset(int row);
    void focusMoved(QWidget* old, QWidget* now);
    bool owns(const QWidget* w) const;
    int currentField() const;

    QPointer<DatasetModel> model_;
    QString userFile_, factoryFile_;
    QMenu* menu_ = nullptr;
    bool postOnExit_ = true;
    bool sortOnClick_ = true;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool syncing_ = false;
    bool applyingWidths_ = false;
};

}  // namespace ui
