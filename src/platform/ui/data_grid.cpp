/*
 * Keeps a table view and a dataset on the same record and turns what the user does in cells into
 * dataset calls. A move in the view reaches the dataset through currentChanged, a move in the
 * dataset comes back through followDataset, and syncing_ keeps one from setting off the other.
 * Opening an editor first puts the record into edit; a post or move started elsewhere collects the
 * open editor's text through sourceWantsRecord. Widths, titles and hidden states live in the
 * model's columns, which layouts are written from and applied to.
 */
#include "platform/ui/data_grid.h"

#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The option is const, so the colours go into a copy. The base paint takes text and background
    // from the index but leaves the highlight colours alone, so those set here survive.
    QStyleOptionViewItem opt(option);
    if (opt.state & QStyle::State_Selected) {
        QVariant sel = index.data(SelectedBackgroundRole);
        if (sel.isValid()) {
            opt.palette.setColor(QPalette::Highlight, sel.value<QColor>());
            opt.palette.setColor(QPalette::HighlightedText, Qt::white);
        }
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // An index from another kind of model gets the plain editor, with neither a combo box nor a
    // length limit.
    auto* model = qobject_cast<const DatasetModel*>(index.model());
    if (model) {
        const GridColumn& c = model->columns().at(index.column());
        QStringList items = c.pickList;
        db::Field* f = model->fieldAt(index.column());
        // The column's own pick list wins; the lookup's choices are asked for only when that list
        // is empty.
        if (items.isEmpty() && f && f->kind() == db::FieldKind::Lookup)
            items = model->lookupChoices(index.column(), true);
        // A lookup column gets a combo box even when it has no choices, so free text cannot be
        // typed into it.
        if (!items.isEmpty() || (f && f->kind() == db::FieldKind::Lookup)) {
            auto* combo = new QComboBox(parent);
            combo->addItems(items);
            return combo;
        }
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && model) {
        db::Field* f = model->fieldAt(index.column());
        // A size of 0 sets no limit on the text.
        if (f && f->type() == db::FieldType::String && f->size() > 0) line->setMaxLength(f->size());
    }
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A value that is not in the list gives index -1, and the combo box shows nothing
        // selected.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // With nothing selected the field keeps its value, so opening and closing the editor on a
        // value outside the list does not erase it.
        if (combo->currentIndex() >= 0) model->setData(index, combo->currentText());
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(16);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    setAlternatingRowColors(false);
    horizontalHeader()->setSortIndicatorShown(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (!model_) return;
        if (sortOnClick_ && model_->canSort(logical)) {
            // A first click on column 2 sorts it ascending, a second descending, a third ascending
            // again; a click on column 4 then starts ascending.
            sortOrder_ =
                logical == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
            sortColumn_ = logical;
            model_->sort(logical, sortOrder_);
            horizontalHeader()->setSortIndicatorShown(true);
            horizontalHeader()->setSortIndicator(logical, sortOrder_);
        }
        // Sent after any sorting, and also for columns that cannot be sorted, so a window can
        // order the rows itself.
        emit titleClicked(logical, model_->headerData(logical, Qt::Horizontal, FieldNameRole).toString());
    });
    // This signal covers the whole application; focusMoved picks out the moves that leave this
    // grid.
    connect(qApp, &QApplication::focusChanged, this, &DataGrid::focusMoved);
    // A width the user drags stays with the column.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Hiding a section reports size 0, which is ignored here so that the column keeps the
        // width it had. Widths set by applyColumnWidths are ignored too, or a computed width would
        // be stored as if the user had chosen it.
        if (!model_ || applyingWidths_ || size <= 0 || logical >= model_->columnCount()) return;
        model_->column(logical).width = size;
    });
}

// The widget's own teardown moves the focus; by then this part is gone.
DataGrid::~DataGrid() { disconnect(qApp, nullptr, this, nullptr); }

void DataGrid::setDatasetModel(DatasetModel* model) {
    if (model_) disconnect(model_, nullptr, this, nullptr);
    // The sender of this link is the data source, not the model, so the disconnect above does not
    // reach it.
    disconnect(recordLink_);
    model_ = model;
    setModel(model);
    if (!model) return;
    // A post or a move asks the editors for what is typed: an open cell's too.
    if (model->source())
        recordLink_ = connect(model->source(), &db::DataSource::updateRecord, this, &DataGrid::sourceWantsRecord);
    connect(model, &DatasetModel::currentRowChanged, this, &DataGrid::followDataset);
    // A reset drops the view's current cell, so the widths are set again and the grid goes back to
    // the dataset's record.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        if (db::Dataset* ds = model_->dataset(); ds && ds->isActive()) followDataset(ds->currentRow());
    });
    applyColumnWidths();
    if (db::Dataset* ds = model->dataset(); ds && ds->isActive()) followDataset(ds->currentRow());
}

void DataGrid::applyColumnWidths() {
    if (!model_) return;
    applyingWidths_ = true;
    const QFontMetrics titles(horizontalHeader()->font());
    for (int c = 0; c < model_->columnCount(); ++c) {
        const GridColumn& col = model_->columns().at(c);
        setColumnHidden(c, col.hidden);
        if (col.hidden) continue;
        // A width of the field's own leaves room for its title too; one set
        // by the user or a layout stays as it is.
        int w = model_->width(c);
        // A title 100 pixels wide needs 100 * 11 / 10 + 14 = 124, so a field width of 80 grows to
        // 124 while one of 150 stays.
        if (col.width <= 0) w = qMax(w, titles.horizontalAdvance(col.title) * 11 / 10 + 14);
        setColumnWidth(c, w);
    }
    applyingWidths_ = false;
}

bool DataGrid::owns(const QWidget* w) const { return w && (w == this || isAncestorOf(w)); }

// Cell editors are the viewport's own children.
QWidget* DataGrid::openEditor() const {
    // The editor that holds the focus, itself or through a child, is preferred; failing that, the
    // first visible child of the viewport is taken.
    if (state() != EditingState) return nullptr;
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w == focus || w->isAncestorOf(focus)) return w;
    for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) return w;
    return nullptr;
}

bool DataGrid::commitOpenEditor() {
    QWidget* editor = openEditor();
    // No open editor counts as success, so a post or move is not held up by it.
    if (!editor || !model_) return true;
    // The delegate writes the text to the model, and the model then tells whether the field
    // refused it. A refused editor stays open with its text; otherwise it closes with no hint, so
    // no next cell is opened.
    commitData(editor);
    if (model_->lastEditRefused()) return false;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DataGrid::sourceWantsRecord() {
    if (commitOpenEditor()) return;
    // A refused text stops the post or move; the cell keeps it for mending.
    if (db::Dataset* ds = model_ ? model_->dataset() : nullptr) ds->refuseUpdate();
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Calls that cannot start a new edit go straight to the base class, without touching the
    // dataset's state.
    if (state() == EditingState || !model_ || !index.isValid() || !(editTriggers() & trigger) ||
        !(model_->flags(index) & Qt::ItemIsEditable))
        return QTableView::edit(index, trigger, event);
    // Only the keys that type something open an editor by typing.
    if (trigger == AnyKeyPressed && event && event->type() == QEvent::KeyPress) {
        // Arrows, function keys and shortcuts give no printable text or carry a modifier; the base
        // class gets them before the record is put into edit.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text().isEmpty() || !key->text().at(0).isPrint() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return QTableView::edit(index, trigger, event);
    }
    db::Dataset* ds = model_->dataset();
    db::DataSource* source = model_->source();
    // The view's own edit of the next cell (after Tab or Enter) is no user
    // edit: a row just posted stays posted until the user types into it.
    if (movingOn_ && ds && ds->isActive() && !ds->isEditing()) return false;
    if (ds && source && ds->isActive() && !ds->isEditing()) {
        // The record moves first, because the edit applies to the dataset's current one. The flag
        // stays false when automatic edit is off, when the source declines or when either call
        // fails, and then no editor opens.
        bool editing = false;
        guard([&] {
            if (ds->currentRow() != index.row()) ds->setCurrentRow(index.row());
            editing = source->autoEdit() && source->edit();
        });
        if (!editing) return false;
    }
    // The index is built afresh from its row and column, so it belongs to the model as it stands
    // after the move and the edit.
    return QTableView::edit(model_->index(index.row(), index.column()), trigger, event);
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // With a hint to edit the next or previous cell, the base class calls edit() from inside this
    // call; the flag lets edit() tell that from an edit the user starts.
    movingOn_ = true;
    QTableView::closeEditor(editor, hint);
    movingOn_ = false;
}

bool DataGrid::focusFirstEditableCell() {
    if (!model_) return false;
    db::Dataset* ds = model_->dataset();
    if (!ds || !ds->isActive() || editTriggers() == NoEditTriggers) return false;
    const int row = ds->currentRow();
    if (row < 0 || row >= model_->rowCount()) return false;
    const QHeaderView* h = horizontalHeader();
    // Goes by the order on screen, so after the user has dragged columns the leftmost editable one
    // is still found first.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int c = h->logicalIndex(visual);
        if (isColumnHidden(c) || !(model_->flags(model_->index(row, c)) & Qt::ItemIsEditable)) continue;
        // The row is already the dataset's own, so currentChanged has nothing to move; the flag
        // also keeps it from sending cellLeft.
        syncing_ = true;
        setCurrentIndex(model_->index(row, c));
        syncing_ = false;
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool focusNewRecord(QWidget* window, const db::Dataset* dataset) {
    if (!window || !dataset) return false;
    for (DataGrid* g : window->findChildren<DataGrid*>()) {
        if (!g->isVisible() || !g->datasetModel() || g->datasetModel()->dataset() != dataset) continue;
        // Several grids may show the same dataset; one without an editable cell passes the turn to
        // the next.
        if (g->focusFirstEditableCell()) return true;
    }
    return false;
}

QWidget* withAddLineButton(QWidget* parent, QWidget* grid, const QString& buttonName, std::function<void()> add) {
    auto* caja = new QWidget(parent);
    auto* h = new QHBoxLayout(caja);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    auto* izquierda = new QVBoxLayout;
    QToolButton* mas = toolButton(caja, buttonName, "+", QStringLiteral("Añadir línea (Insert)"), std::move(add));
    mas->setAutoRaise(false);
    izquierda->addWidget(mas);
    // The stretch below the button keeps it level with the top of the grid.
    izquierda->addStretch(1);
    h->addLayout(izquierda);
    grid->setParent(caja);
    h->addWidget(grid, 1);
    return caja;
}

// The grid follows the dataset: another record became current.
void DataGrid::followDataset(int row) {
    // While the grid itself moves the dataset, the dataset's answer arrives here and must not move
    // the view a second time.
    if (!model_ || syncing_) return;
    if (row < 0 || row >= model_->rowCount()) return;
    if (currentIndex().row() == row) return;
    syncing_ = true;
    // The column is kept, so going from record to record does not jump sideways; without a current
    // cell it starts at column 0.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(model_->index(row, column));
    syncing_ = false;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!model_ || syncing_) return;
    // Sent before the dataset moves, so a listener can still read the record being left. A step
    // from column 1 to column 2 of one row sends it too, though the dataset then stays where it
    // is.
    if (previous.isValid() && previous != current && model_->dataset() && model_->dataset()->isActive())
        emit cellLeft(previous.row(), previous.column(),
                      model_->headerData(previous.column(), Qt::Horizontal, FieldNameRole).toString());
    db::Dataset* ds = model_->dataset();
    if (!current.isValid() || !ds || !ds->isActive() || current.row() == ds->currentRow()) return;
    syncing_ = true;
    // Moving posts a pending edit; when the rules refuse it the grid stays.
    if (!guard([&] { ds->setCurrentRow(current.row()); })) {
        // The view already shows the new row, so after a refusal it is put back on the dataset's
        // row, in the newly chosen column. syncing_ is still set, so the nested currentChanged
        // returns early.
        const int back = ds->currentRow();
        if (back >= 0 && back < model_->rowCount()) setCurrentIndex(model_->index(back, current.column()));
    }
    syncing_ = false;
}

void DataGrid::focusMoved(QWidget* old, QWidget* now) {
    // Moves between the grid and its own cell editors are not a departure, since owns() counts all
    // its descendants.
    if (!model_ || !owns(old) || owns(now)) return;
    // A pop-up (a menu, a combo's list) or another window does not leave the grid.
    if (!now || now->window() != window() || now->window()->windowType() == Qt::Popup) return;
    db::Dataset* ds = model_->dataset();
    // The post comes before focusLeft, so listeners find the record saved; the signal is sent even
    // when the post fails.
    if (postOnExit_ && ds && ds->isEditing()) guard([&] { ds->post(); });
    emit focusLeft();
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    db::Dataset* ds = model_ ? model_->dataset() : nullptr;
    // Outside an open cell editor, Escape cancels the changes of the whole record; inside one it
    // is left to the editor.
    if (event->key() == Qt::Key_Escape && state() != EditingState && ds && ds->isEditing()) {
        guard([&] { ds->cancel(); });
        event->accept();
        return;
    }
    // Above the first row read (the dataset opened on a found record) the
    // dataset reads on upwards; Ctrl+Home goes to its real first record.
    if (ds && ds->isActive() && state() != EditingState) {
        // Row -1, no current cell, counts as the top as well.
        const bool atTop = currentIndex().row() <= 0 && !ds->bof();
        // A viewport of 400 pixels with rows of 20 makes a page of 20 records. The inner minimum
        // avoids a division by zero when there are no rows, the outer one makes a page move at
        // least one record.
        const int page = qMax(1, viewport()->height() / qMax(1, rowHeight(0)));
        if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
            guard([&] { ds->first(); });
            event->accept();
            return;
        }
        // Accepted and not passed on, or the view would act on the same key as well.
        if (atTop && (event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp)) {
            guard([&] { ds->moveBy(event->key() == Qt::Key_Up ? -1 : -page); });
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::setLayoutFiles(const QString& userFile, const QString& factoryFile) {
    userFile_ = userFile;
    factoryFile_ = factoryFile;
    // The menu is built once; a later call only changes the paths, which the actions read when
    // they run.
    if (menu_) return;
    menu_ = new QMenu(this);
    menu_->addAction("&Regenerar", this, [this] { regenerateLayout(); });
    menu_->addAction("&Guardar", this, [this] { saveLayout(); });
    menu_->addAction("&Eliminar Columna", this, [this] { removeCurrentColumn(); });
    menu_->addAction("&Cargar Ultima", this, [this] { loadLastLayout(); });
    menu_->addAction("Título", this, [this] { askCurrentColumnTitle(); });
}

QAction* DataGrid::layoutAction(const QString& text) const {
    if (!menu_) return nullptr;
    for (QAction* a : menu_->actions())
        if (a->text() == text) return a;
    return nullptr;
}

void DataGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (!menu_) return QTableView::contextMenuEvent(event);
    const QModelIndex at = indexAt(viewport()->mapFrom(this, event->pos()));
    if (at.isValid()) setCurrentIndex(at);
    menu_->popup(event->globalPos());
}

GridLayout DataGrid::currentLayout() const {
    GridLayout layout;
    if (!model_) return layout;
    const QHeaderView* h = horizontalHeader();
    // Columns are listed in their order on screen, and a hidden one is written with width 0, which
    // applyLayout reads back as hidden.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int c = h->logicalIndex(visual);
        const GridColumn& col = model_->columns().at(c);
        layout.columns.append({col.field, col.title, col.hidden ? 0 : columnWidth(c), col.readOnly});
    }
    return layout;
}

void DataGrid::applyLayout(const GridLayout& layout) {
    if (!model_) return;
    QHeaderView* h = horizontalHeader();
    int place = 0;
    for (const GridColumnLayout& l : layout.columns) {
        const int c = model_->columnOf(l.field);
        if (c < 0) continue;  // a field the dataset no longer has
        // Each field found takes the next place from the left. A layout of B, A over columns A, B,
        // C moves B to 0 and A to 1, and leaves C, which it does not mention, at the end.
        h->moveSection(h->visualIndex(c), place++);
        GridColumn& col = model_->column(c);
        // A layout saved while the column had no caption holds its bare name.
        if (!l.title.isEmpty() && l.title != l.field) col.title = l.title;
        col.readOnly = l.readOnly;
        col.hidden = l.width <= 0;
        // A hidden column keeps its earlier width in the model.
        if (!col.hidden) col.width = l.width;
        model_->columnChanged(c);
    }
    applyColumnWidths();
}

bool DataGrid::saveLayout() {
    return guard([&] { currentLayout().save(userFile_); });
}

bool DataGrid::loadLastLayout() {
    return guard([&] {
        // When there is no layout to load the grid stays as it is and the result is still true.
        if (auto layout = GridLayout::load(userFile_)) applyLayout(*layout);
    });
}

bool DataGrid::regenerateLayout() {
    return guard([&] {
        std::optional<GridLayout> layout = GridLayout::load(factoryFile_);
        if (!layout) return;  // no factory layout: the grid keeps its columns
        // Applied before it is saved, so if saving fails the factory columns are on screen all the
        // same.
        applyLayout(*layout);
        layout->save(userFile_);
    });
}

// Without a current cell this is -1, which the column actions take as nothing to do.
int DataGrid::currentField() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

void DataGrid::removeCurrentColumn() {
    const int c = currentField();
    if (!model_ || c < 0) return;
    // The column stays in the model and is only hidden, so a layout that gives its field a width
    // brings it back.
    model_->column(c).readOnly = true;
    model_->column(c).hidden = true;
    model_->columnChanged(c);
    applyColumnWidths();
}

void DataGrid::askCurrentColumnTitle() {
    const int c = currentField();
    if (!model_ || c < 0) return;
    // Cancelling gives an empty title, as the box always has.
    const QString title = Messages::input("Personalización Columnas", "Título Columna").value_or(QString());
    model_->setHeaderData(c, Qt::Horizontal, title);
}

}  // namespace ui
