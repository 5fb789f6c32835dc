/*
 * Serves the records of a dataset to Qt views, turning each value into text, a check box, a
 * picture or a colour. Signals of the data source drive it: opening or closing rebuilds the
 * columns, while other changes end in a reset or a repaint, depending on whether the row count
 * moved. The views are told of rows_ rows, which can lag behind what the dataset holds, so rows_
 * may change only inside a reset or an insertion. Edits travel back through setData, which makes
 * the row current, puts the dataset in edit and writes the field.
 */
#include "platform/ui/dataset_model.h"

#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/memory_dataset.h"
#include "platform/db/readable_name.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/messages.h"

#include <QCryptographicHash>

namespace ui {

namespace {

// Decides which columns data() aligns to the right.
bool isNumeric(db::FieldType t) {
    switch (t) {
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::BigInt:
    case db::FieldType::Float:
    case db::FieldType::Decimal:
    case db::FieldType::Money: return true;
    default: return false;
    }
}

// Replaces every point, which suits numbers that come without thousands separators: with a comma
// set, "1234.50" becomes "1234,50".
QString withPoint(QString text) {
    if (displayFormats().decimalPoint != '.') text.replace('.', displayFormats().decimalPoint);
    return text;
}

}  // namespace

// One instance shared by the whole program, built on the first call. A change counts from the next
// value formatted; cells already painted keep their old text until they are repainted.
DisplayFormats& displayFormats() {
    static DisplayFormats formats;
    return formats;
}

// The value's own type picks the branch and the field only refines it, so a value without a field
// can still be shown. Null gives an empty text.
QString formatValue(const db::Value& v, const db::Field* f) {
    const DisplayFormats& fmt = displayFormats();
    switch (v.type()) {
    case db::Type::Null: return {};
    case db::Type::Decimal: {
        // The scale comes from the money setting for a Money field, else from the field when it
        // declares one above 0, else from the value itself. With 2 money decimals, 12.5 in a Money
        // field is shown as "12,50".
        int scale = v.exact().scale;
        if (f && f->type() == db::FieldType::Money) scale = fmt.moneyDecimals;
        else if (f && f->scale() > 0) scale = f->scale();
        return withPoint(v.asDecimal(scale).toString());
    }
    case db::Type::Float:
        if (f && f->type() == db::FieldType::Money)
            return withPoint(QString::number(v.asDouble(), 'f', fmt.moneyDecimals));
        // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 is shown as
        // "0,3", where seventeen digits would give 0.30000000000000004.
        return withPoint(QString::number(v.asDouble(), 'g', 15));
    case db::Type::Date: return v.asDate().toString(fmt.dateFormat);
    case db::Type::Time: return v.asTime().toString("HH:mm:ss");
    case db::Type::Timestamp: return v.asDateTime().toString(fmt.dateFormat + " HH:mm:ss");
    case db::Type::Boolean: return v.asBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    // The bytes are shown as text only when the field is a Memo; without a field a blob gets the
    // placeholder too.
    case db::Type::Blob: return f && f->type() == db::FieldType::Memo ? v.asString() : QStringLiteral("(BLOB)");
    default: return v.asString();
    }
}

// Columns and row count are filled in directly, without a reset, because no view can be attached
// during construction.
DatasetModel::DatasetModel(db::DataSource* source, QObject* parent) : QAbstractTableModel(parent), source_(source) {
    connectSource();
    rebuildColumns();
    rows_ = datasetRows();
}

DatasetModel::~DatasetModel() = default;

db::Dataset* DatasetModel::dataset() const { return source_ ? source_->dataset() : nullptr; }

void DatasetModel::connectSource() {
    if (!source_) return;
    // Opening or closing can change both the columns and the rows, so everything is replaced
    // within one reset. Listeners then get the current row, or -1 when the dataset is closed.
    connect(source_, &db::DataSource::activeChanged, this, [this] {
        beginResetModel();
        pictureCache_.clear();
        rebuildColumns();
        rows_ = datasetRows();
        endResetModel();
        emit currentRowChanged(dataset() && dataset()->isActive() ? dataset()->currentRow() : -1);
    });
    connect(source_, &db::DataSource::dataChanged, this, &DatasetModel::reload);
    // Rows read by a move of the dataset (its last record, a search); those
    // the grid asks for arrive through fetchMore.
    connect(source_, &db::DataSource::rowsFetched, this, &DatasetModel::reload);
    connect(source_, &db::DataSource::recordChanged, this, [this](db::Field*) { recordChanged(); });
    connect(source_, &db::DataSource::stateChanged, this, &DatasetModel::reload);
    connect(source_, &db::DataSource::scrolled, this, [this] {
        // A move can read more rows (a search, the last record).
        if (datasetRows() != rows_) reload();
        emit currentRowChanged(dataset()->currentRow());
        // The vertical header carries the record indicator, so the headers of all rows are
        // announced: the row just left must lose its mark as the new one gains it.
        if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    });
}

// Brings the views up to date with the dataset. A different row count needs a reset; with the same
// count a dataChanged over all cells is enough and lets the views keep their selection and scroll
// position.
void DatasetModel::reload() {
    // While fetchMore reads, the dataset's signals can arrive here; a reset now would take the
    // place of the insertion that fetchMore is about to announce.
    if (fetching_) return;
    const int now = datasetRows();
    if (now != rows_) {
        beginResetModel();
        pictureCache_.clear();
        rows_ = now;
        endResetModel();
    } else if (rows_ > 0 && !columns_.isEmpty()) {
        emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
    }
    if (db::Dataset* ds = dataset(); ds && ds->isActive()) emit currentRowChanged(ds->currentRow());
    if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

// Repaints just the current row, as a change inside one record leaves the others alone. When the
// row count no longer matches rows_, as an insertion would cause, the work passes to reload().
void DatasetModel::recordChanged() {
    db::Dataset* ds = dataset();
    if (!ds || !ds->isActive()) return;
    if (datasetRows() != rows_) return reload();
    const int row = ds->currentRow();
    if (row >= 0 && row < rows_ && !columns_.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

void DatasetModel::setColumns(const QStringList& fields) {
    beginResetModel();
    chosen_ = fields;
    rebuildColumns();
    endResetModel();
}

// Builds columns_ from the chosen fields, or from the visible ones when none were chosen. It
// announces nothing itself, so once views are attached the caller must wrap it in a model reset.
void DatasetModel::rebuildColumns() {
    db::Dataset* ds = dataset();
    // Settings made on columns survive a reopen.
    QHash<QString, GridColumn> previous;
    // Keys are in upper case, so settings are found again even when a name returns in another
    // case.
    for (const GridColumn& c : columns_) previous.insert(c.field.toUpper(), c);
    columns_.clear();
    if (!ds) return;
    QStringList names = chosen_;
    if (names.isEmpty()) {
        for (db::Field* f : ds->fields())
            if (f->isVisible()) names << f->name();
    }
    for (const QString& name : names) {
        db::Field* f = ds->findField(name);
        if (!f) continue;  // not there until the dataset opens
        // value() gives a default GridColumn for an unknown key, and its empty field name tells
        // that the column was not shown before. Such a column starts from the settings in
        // pending_, and takes the field's caption when no title was set there.
        GridColumn c = previous.value(f->name().toUpper());
        if (c.field.isEmpty()) {
            c = pending_.value(f->name().toUpper());
            c.field = f->name();
            if (c.title.isEmpty()) c.title = db::caption(*f);
        }
        columns_.append(c);
    }
}

int DatasetModel::columnOf(const QString& field) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The field is looked up by name at each call and no pointer to it is kept, so a column does not
// hold on to a field across a reopen. Null means no dataset, a column out of range or a name the
// dataset lacks.
db::Field* DatasetModel::fieldAt(int column) const {
    db::Dataset* ds = dataset();
    if (!ds || column < 0 || column >= columns_.size()) return nullptr;
    return ds->findField(columns_[column].field);
}

void DatasetModel::columnChanged(int column) {
    if (column < 0 || column >= columns_.size()) return;
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (rows_ > 0) emit dataChanged(index(0, column), index(rows_ - 1, column));
}

// The reference points into columns_ or pending_, so use it at once: a rebuild or another
// insertion can invalidate it. Asking for a field without a column creates its entry in pending_.
GridColumn& DatasetModel::settingsOf(const QString& field) {
    const int c = columnOf(field);
    if (c >= 0) return columns_[c];
    GridColumn& p = pending_[field.toUpper()];
    p.field = field;
    return p;
}

// For a field without a column, columnOf gives -1 and columnChanged does nothing; the setting
// waits in pending_.
void DatasetModel::settingsChanged(const QString& field) { columnChanged(columnOf(field)); }

void DatasetModel::setColumnTitle(const QString& field, const QString& title) {
    settingsOf(field).title = title;
    settingsChanged(field);
}

void DatasetModel::setColumnReadOnly(const QString& field, bool readOnly) {
    settingsOf(field).readOnly = readOnly;
    settingsChanged(field);
}

void DatasetModel::setPickList(const QString& field, const QStringList& items) {
    settingsOf(field).pickList = items;
    settingsChanged(field);
}

void DatasetModel::setPicture(const QString& field, std::function<QPixmap(const db::Value&)> picture) {
    settingsOf(field).picture = std::move(picture);
    settingsChanged(field);
}

void DatasetModel::setBlobPicture(const QString& field, bool on) {
    settingsOf(field).blobPicture = on;
    pictureCache_.clear();
    settingsChanged(field);
}

// A display width of 0 counts as one character, so the result is never below 8 pixels; 12
// characters give 96.
int DatasetModel::defaultWidth(const db::Field& field) { return 8 * qMax(1, field.displayWidth()); }

// A width set on the column wins over the field's default; 64 pixels stand in while the field
// cannot be found.
int DatasetModel::width(int column) const {
    if (column < 0 || column >= columns_.size()) return 0;
    if (columns_[column].width > 0) return columns_[column].width;
    db::Field* f = fieldAt(column);
    return f ? defaultWidth(*f) : 64;
}

void DatasetModel::setRowColors(std::function<RowColors(int)> colors) {
    colors_ = std::move(colors);
    if (rows_ > 0 && !columns_.isEmpty())
        emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1),
                         {Qt::BackgroundRole, SelectedBackgroundRole});
}

void DatasetModel::setRecordCap(int cap) {
    cap_ = cap;
    reload();
}

// The live count, to be compared with rows_, which is what the views were last told. With a cap of
// 150, a dataset holding 200 rows counts as 150; a cap of 0 shows none and a negative one sets no
// limit.
int DatasetModel::datasetRows() const {
    db::Dataset* ds = dataset();
    if (!ds || !ds->isActive()) return 0;
    const int n = ds->rowCount();
    return cap_ >= 0 ? qMin(n, cap_) : n;
}

// Answers with rows_ and not the live count, since Qt requires the count to change only between
// the begin and end calls. A valid parent has no children in a table.
int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DatasetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

// A column's position and its field's index in the dataset differ once columns are chosen or
// reordered, hence f->index(). Outside the known rows the result is a default Value.
db::Value DatasetModel::valueAt(int row, int column) const {
    db::Field* f = fieldAt(column);
    if (!f || row < 0 || row >= rows_) return {};
    return dataset()->valueAt(row, f->index());
}

QString DatasetModel::displayText(int row, int column) const {
    db::Field* f = fieldAt(column);
    if (!f) return {};
    return formatValue(valueAt(row, column), f);
}

// Decoded pictures are cached under a hash of their bytes, so equal pictures in several rows share
// one entry and changed bytes get a new one. Bytes that cannot be decoded leave a null pixmap in
// the cache and are not tried again.
QPixmap DatasetModel::blobPixmap(int row, int column) const {
    const QByteArray bytes = valueAt(row, column).asBytes();
    if (bytes.isEmpty()) return {};
    const QString key = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    auto it = pictureCache_.find(key);
    if (it != pictureCache_.end()) return *it;
    QPixmap p;
    p.loadFromData(bytes);
    pictureCache_.insert(key, p);
    return p;
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_.size()) return {};
    const GridColumn& c = columns_[index.column()];
    db::Field* f = fieldAt(index.column());
    if (!f) return {};
    const bool boolean = f->type() == db::FieldType::Boolean;
    // A cell with a check box or a picture returns no display text, or the view would draw the
    // text beside it.
    const bool pictured = c.picture || c.blobPicture;
    switch (role) {
    case Qt::DisplayRole:
        if (boolean || pictured) return {};
        return displayText(index.row(), index.column());
    // The editor starts from the same text the cell shows, which is what lets setData recognise an
    // edit that changed nothing.
    case Qt::EditRole:
        if (boolean) return valueAt(index.row(), index.column()).asBool();
        return displayText(index.row(), index.column());
    case Qt::CheckStateRole:
        if (!boolean) return {};
        return valueAt(index.row(), index.column()).asBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (c.picture) return c.picture(valueAt(index.row(), index.column()));
        if (c.blobPicture) return blobPixmap(index.row(), index.column());
        return {};
    case Qt::TextAlignmentRole:
        if (isNumeric(f->type())) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (colors_) {
            // An invalid colour falls through to an empty result, which leaves the cell to the
            // view's own background.
            QColor b = colors_(index.row()).background;
            if (b.isValid()) return b;
        }
        return {};
    case SelectedBackgroundRole:
        if (colors_) {
            QColor s = colors_(index.row()).selected;
            if (s.isValid()) return s;
        }
        return {};
    case Qt::ToolTipRole:
        if (f->type() == db::FieldType::Memo) return displayText(index.row(), index.column());
        return {};
    default: return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The record indicator: the current record, and how it is being changed.
        db::Dataset* ds = dataset();
        // Rows other than the current one get an empty string; the base class would number them.
        if (role != Qt::DisplayRole || !ds || !ds->isActive() || section != ds->currentRow())
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        switch (ds->state()) {
        case db::DatasetState::Edit: return QStringLiteral("✎");
        case db::DatasetState::Insert: return QStringLiteral("✱");
        default: return QStringLiteral("▶");
        }
    }
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole: return columns_[section].title;
    case FieldNameRole: return columns_[section].field;
    default: return {};
    }
}

bool DatasetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size() ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // The title is stored in the column, so rebuildColumns carries it over while the field stays
    // shown.
    columns_[section].title = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

// An edit needs the column, the field and the dataset all open to writing. A lookup is writable
// only if each of its key fields exists, is a Data field and is not read-only, as those receive
// the value.
bool DatasetModel::writable(int column) const {
    db::Dataset* ds = dataset();
    db::Field* f = fieldAt(column);
    if (!ds || !f || columns_[column].readOnly || f->isReadOnly() || ds->isReadOnly()) return false;
    if (f->kind() == db::FieldKind::Lookup) {
        // Chosen from the lookup's list; what is written are the key fields.
        const db::LookupDef& l = f->lookup();
        if (!l.dataset || l.keyFields.isEmpty()) return false;
        for (const QString& k : l.keyFields) {
            db::Field* key = ds->findField(k);
            if (!key || key->isReadOnly() || key->kind() != db::FieldKind::Data) return false;
        }
        return true;
    }
    return f->kind() == db::FieldKind::Data;
}

QStringList DatasetModel::lookupChoices(int column, bool releer) const {
    db::Field* f = fieldAt(column);
    QStringList list;
    if (!f || f->kind() != db::FieldKind::Lookup || !f->lookup().dataset) return list;
    db::Dataset& l = *f->lookup().dataset;
    // A lookup opens with the first row that shows it: on an empty table
    // nothing has opened it yet, and rows added since it opened (a brand
    // typed in its own window) are read again when the list is offered.
    if (!l.isActive()) l.open();
    else if (releer && !l.isEditing()) l.refresh();
    while (l.canFetchMore()) l.fetchMore(500);
    db::Field& result = l.fieldByName(f->lookup().resultField);
    // One text per lookup row, in row order, with blanks and repeats kept: setLookup uses a
    // position in this list as a row number.
    for (int r = 0; r < l.rowCount(); ++r) list << formatValue(l.valueAt(r, result.index()), &result);
    return list;
}

// The key fields of the lookup row whose result shows `text`.
void DatasetModel::setLookup(db::Field& f, const QString& text) {
    const db::LookupDef& def = f.lookup();
    db::Dataset& l = *def.dataset;
    // This call also opens the lookup and reads all its rows, which the valueAt below relies on.
    const QStringList choices = lookupChoices(columnOf(f.name()));
    // The match is exact, including case, and the first row wins when two show the same text.
    const int row = choices.indexOf(text);
    db::Dataset& ds = f.dataset();
    for (int i = 0; i < def.keyFields.size(); ++i) {
        db::Field& key = ds.fieldByName(def.keyFields[i]);
        // Key fields pair up by position with the lookup's own key fields. A text found in no row
        // clears the keys, so emptying the cell removes the reference.
        if (row < 0) key.clear();
        else key.setValue(l.valueAt(row, l.fieldByName(def.lookupKeyFields.value(i)).index()));
    }
}

// Booleans are checkable but not editable, so they change through CheckStateRole without opening
// an editor. Blobs and picture columns can be selected but not typed into.
Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!writable(index.column())) return fl;
    db::Field* f = fieldAt(index.column());
    if (f->type() == db::FieldType::Boolean) return fl | Qt::ItemIsUserCheckable;
    if (f->type() == db::FieldType::Blob || columns_[index.column()].blobPicture) return fl;
    return fl | Qt::ItemIsEditable;
}

namespace {}  // namespace

// A label that merely repeats the field's name is remembered as empty, so the destructor does not
// turn that name into an explicit label.
CaptionWhileWriting::CaptionWhileWriting(db::Field& f, const QString& caption)
    : f_(f), old_(f.displayLabel() == f.name() ? QString() : f.displayLabel()) {
    if (!caption.isEmpty()) f_.setDisplayLabel(caption);
}

// Also runs when a refused write throws, so the temporary caption does not outlast the attempt.
CaptionWhileWriting::~CaptionWhileWriting() { f_.setDisplayLabel(old_); }

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Cleared before the early returns, so that a cell which cannot be written does not count as a
    // refused edit.
    refused_ = false;
    if (!index.isValid() || !writable(index.column())) return false;
    if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
    db::Dataset* ds = dataset();
    db::Field* f = fieldAt(index.column());
    // Comparing shown texts protects hidden digits: a float 3.14159 in a Money field is shown as
    // "3,14", and closing its editor untouched must not write 3,14 back. Booleans skip the test
    // because their text is "Sí" or "No", not that of the bool being passed.
    if (role == Qt::EditRole && displayText(index.row(), index.column()) == value.toString() &&
        f->type() != db::FieldType::Boolean)
        return true;  // nothing typed: the record stays as it is
    const bool ok = guard([&] {
        // Fields write to the current record, so the edited row has to become current before the
        // edit begins.
        if (ds->currentRow() != index.row()) ds->setCurrentRow(index.row());
        // Editing in place follows the data source's automatic edit.
        if (!ds->isEditing() && !source_->edit()) throw db::Abort();
        CaptionWhileWriting caption(*f, columns_[index.column()].title);
        if (role == Qt::CheckStateRole) {
            f->setAsBool(Qt::CheckState(value.toInt()) == Qt::Checked);
        } else if (f->kind() == db::FieldKind::Lookup) {
            setLookup(*f, value.toString());
        } else if (f->type() == db::FieldType::Boolean) {
            f->setAsBool(value.toBool());
        } else {
            f->setAsString(value.toString());
        }
    });
    refused_ = !ok;
    return ok;
}

// Needs a Data field, and a dataset of one of the two kinds that sort() knows how to order.
bool DatasetModel::canSort(int column) const {
    db::Field* f = fieldAt(column);
    if (!f || f->kind() != db::FieldKind::Data) return false;
    return qobject_cast<db::MemoryDataset*>(dataset()) || qobject_cast<db::TableDataset*>(dataset());
}

void DatasetModel::sort(int column, Qt::SortOrder order) {
    if (!canSort(column)) return;
    // The suffix ":D" asks for descending order: a field AMOUNT gives "AMOUNT" or "AMOUNT:D".
    const QString spec = fieldAt(column)->name() + (order == Qt::DescendingOrder ? ":D" : "");
    guard([&] {
        if (auto* m = qobject_cast<db::MemoryDataset*>(dataset())) m->setIndexFields(spec);
        else if (auto* t = qobject_cast<db::TableDataset*>(dataset())) t->setIndexName(spec);
    });
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
    db::Dataset* ds = dataset();
    if (parent.isValid() || !ds) return false;
    if (cap_ >= 0 && rows_ >= cap_) return false;
    // True also when the dataset already holds rows the views have not been told of; those need no
    // further read.
    return ds->rowCount() > rows_ || ds->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex& parent) {
    db::Dataset* ds = dataset();
    if (parent.isValid() || !ds) return;
    // The views hear of the new rows as insertions below, not as a reset.
    fetching_ = true;
    if (ds->rowCount() <= rows_) guard([&] { ds->fetchMore(fetchSize_); });
    fetching_ = false;
    // The count is taken again with the cap applied. From 100 known rows, a read up to 200 under a
    // cap of 150 inserts rows 100 to 149.
    const int now = datasetRows();
    if (now <= rows_) return;
    beginInsertRows({}, rows_, now - 1);
    rows_ = now;
    endInsertRows();
}

}  // namespace ui
