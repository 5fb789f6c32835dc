#pragma once
// The table model of grids over a dataset: one column per field (every
// visible field, or a chosen list) with its label and display width,
// lookup and calculated columns, pictures, check boxes and pick lists,
// row colours from a callback, rows fetched as the grid scrolls up to a
// cap, and edits in place that go through the dataset and its rules.

#include "platform/db/data_source.h"
#include "platform/db/value.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace db {
class Field;
}

namespace ui {

// Header role: the field name of a column.
constexpr int FieldNameRole = Qt::UserRole + 1;
// Cell role: the background of a selected cell, when a row colour sets one.
constexpr int SelectedBackgroundRole = Qt::UserRole + 2;

struct RowColors {
    QColor background;  // invalid: the grid's own
    QColor selected;
};

struct GridColumn {
    QString field;
    QString title;
    int width = 0;        // pixels; 0 from the field's display width, see DatasetModel::defaultWidth
    bool hidden = false;  // taken out of the grid by the user (width 0)
    bool readOnly = false;
    QStringList pickList;  // fixed choices offered when the cell is edited
    // A picture drawn for the value, without text (state and process icons).
    std::function<QPixmap(const db::Value&)> picture;
    bool blobPicture = false;  // the field's bytes are a picture
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(db::DataSource* source, QObject* parent = nullptr);
    ~DatasetModel() override;

    db::DataSource* source() const { return source_; }
    db::Dataset* dataset() const;

    // The grid's columns: these fields in this order; an empty list means
    // every visible field of the dataset, rebuilt whenever it opens.
    void setColumns(const QStringList& fields);
    const QList<GridColumn>& columns() const { return columns_; }
    GridColumn& column(int i) { return columns_[i]; }
    int columnOf(const QString& field) const;  // -1 when not shown
    db::Field* fieldAt(int column) const;
    // Tells the views a column's definition changed.
    void columnChanged(int column);

    // Settings of a field that is not there yet (the dataset opens later)
    // are kept for its column.
    void setColumnTitle(const QString& field, const QString& title);
    void setColumnReadOnly(const QString& field, bool readOnly);
    void setPickList(const QString& field, const QStringList& items);
    void setPicture(const QString& field, std::function<QPixmap(const db::Value&)> picture);
    void setBlobPicture(const QString& field, bool on = true);

    // 8 pixels per character of the field's display width.
    static int defaultWidth(const db::Field& field);
    int width(int column) const;

    void setRowColors(std::function<RowColors(int row)> colors);
    // At most this many rows are read (-1: no cap).
    void setRecordCap(int cap);
    int recordCap() const { return cap_; }
    // Rows read at a time as the grid scrolls.
    void setFetchSize(int rows) { fetchSize_ = qMax(1, rows); }

    // The texts a lookup column offers (its lookup dataset's results), the
    // lookup opened when closed; `releer` reads an open one again.
    QStringList lookupChoices(int column, bool releer = false) const;

    // The cell's text as the grid shows it.
    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Orders table and memory datasets by the column's field; other
    // datasets (queries) are ordered by their window, which hears of the
    // title click from the grid.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool canSort(int column) const;
    // Whether the last edit through setData was refused (its message shown).
    bool lastEditRefused() const { return refused_; }
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The dataset moved to another record (the grid follows it).
    void currentRowChanged(int row);

private:
    void connectSource();
    void rebuildColumns();
    // The column of the field, or the settings kept for it until it is there.
    GridColumn& settingsOf(const QString& field);
    void settingsChanged(const QString& field);
    void reload();
    void recordChanged();
    bool writable(int column) const;
    void setLookup(db::Field& f, const QString& text);
    int datasetRows() const;
    db::Value valueAt(int row, int column) const;
    QPixmap blobPixmap(int row, int column) const;

    QPointer<db::DataSource> source_;
    QStringList chosen_;
    QList<GridColumn> columns_;
    QHash<QString, GridColumn> pending_;  // by upper-case field name
    bool refused_ = false;
    std::function<RowColors(int)> colors_;
    int cap_ = -1;
    int fetchSize_ = 100;
    int rows_ = 0;  // rows the views know of
    bool fetching_ = false;
    mutable QHash<QString, QPixmap> pictureCache_;
};

// While a value typed under a caption (a column title, an editor's label)
// is written, what the field refuses names that caption, as the user read
// it, not the column's name.
class CaptionWhileWriting {
public:
    CaptionWhileWriting(db::Field& f, const QString& caption);
    ~CaptionWhileWriting();
    CaptionWhileWriting(const CaptionWhileWriting&) = delete;
    CaptionWhileWriting& operator=(const CaptionWhileWriting&) = delete;

private:
    db::Field& f_;
    QString old_;
};

// How values are shown; the start-up sets them from the user's settings.
struct DisplayFormats {
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QChar decimalPoint = ',';
    int moneyDecimals = 2;
};
DisplayFormats& displayFormats();

// The text of a value as windows show it: dates in the date format,
// decimals with the decimal point and the field's scale (money with the
// money decimals), "Sí"/"No".
QString formatValue(const db::Value& value, const db::Field* field = nullptr);

}  // namespace ui
