#pragma once
// A dataset over one table: all its columns (declared fields first), in the
// order of a named index or of a field list, optionally restricted by a
// parameterized condition and by a master's current record. Rows are read
// as they are needed; a search on a table not read to the end runs as a
// keyed SELECT and reads on from the record found (a window that grows both
// ways, records of one index value always together), so finds on large
// tables never read the whole table. Repointed at another table, index or
// connection definition while closed, the same object serves as the
// scratch table of the rules.

#include "platform/db/sql_dataset.h"

namespace db {

class TableDataset : public SqlDataset {
    Q_OBJECT
public:
    explicit TableDataset(Connection* connection = nullptr, const QString& table = {}, QObject* parent = nullptr);

    void setTableName(const QString& table);  // while closed
    QString tableName() const { return table_; }

    // An index of the table ("PK_CLIENTES", "IDX_FAC_CLI_VEN_SN") or a list
    // of its fields ("FORM;CONTROL", "FECHA:D" for descending). Empty: the
    // primary key. Switched while open, the rows are read again in the new
    // order and the current record stays current.
    void setIndexName(const QString& index);
    QString indexName() const { return indexSpec_; }
    QStringList indexFields() const override;

    // A condition on the table's columns written by code, values only as
    // :NAME parameters ("FORM = :FORM"), never text a user typed.
    // Applies from the next open or refresh.
    void setFilter(const QString& condition, const Params& params = {});
    QString filter() const { return filter_; }

protected:
    void doOpen() override;
    void doRequery() override;
    int seekRow(const QStringList& fields, const std::vector<Value>& values, const SearchOptions& o,
                bool nearest) override;
    bool fetchRows(int count) override;
    bool fetchedAll() const override { return windowed_ ? windowEnd_ : SqlDataset::fetchedAll(); }
    int fetchRowsBefore(int count) override;
    bool startsAtFirstRow() const override { return !windowed_ || atStart_; }
    void reloadFromStart() override;
    bool reloadAtEnd() override;
    int countAllRows() override;
    bool seekIdentity(const std::vector<Value>& key) override;

private:
    struct OrderColumn {
        QString column;
        int field = -1;
        bool descending = false;
    };
    void bindFields();
    void resolveOrder();
    void startMain();
    bool linkIsEmpty() const;
    QString baseCondition(Params& params) const;
    QString orderBy(bool reverse) const;
    // `ordered` false: the condition picks one record, which needs no order.
    QString selectSql(const QString& condition, bool reverse, int first, const QString& list,
                      bool ordered = true) const;
    // Order position conditions over the first `n` order columns.
    QString positionCondition(const std::vector<Value>& key, size_t n, bool after, bool inclusive,
                              Params& params) const;
    QString equalCondition(const QStringList& fields, const std::vector<Value>& values, const SearchOptions& o,
                           Params& params) const;
    // The index values and the key of the first record matching `condition`.
    struct Match {
        std::vector<Value> index;
        std::vector<Value> key;
        bool found() const { return !index.empty(); }
    };
    Match firstMatch(const QString& condition, const Params& params, bool ordered = true);
    void openWindow(const std::vector<Value>& indexValues);
    std::vector<Record> readOrdered(const QString& condition, const Params& params, bool reverse, int count);
    std::vector<Record> readBatch(const std::vector<Value>& from, size_t n, bool inclusive, bool backward, int count,
                                  bool& more);
    // A batch of the rows that meet `condition`, cut as readBatch cuts its own.
    std::vector<Record> readBatchWhere(const QString& condition, const Params& params, bool backward, int count,
                                       bool& more);
    std::vector<Record> cutBatch(std::vector<Record> got, bool backward, int count, bool& more);
    std::vector<Record> readFrom(Query& q);
    // The window of the records whose first index fields equal `values`
    // (a plain search on the index), its statement kept by the shape of the
    // values and run with them bound; false when the values cannot go into
    // such a statement.
    bool readKeyed(const QStringList& fields, const std::vector<Value>& values, std::vector<Record>& got, bool& more);
    void installWindow(std::vector<Record> got, bool more);
    int rowOfGroup(const std::vector<Value>& indexValues);
    int rowOfRecord(const Match& m);
    QStringList orderFieldNames() const;

    QString table_;
    QString filter_;
    Params filterParams_;
    std::shared_ptr<const TableInfo> info_;
    QString selectList_;
    QString matchList_;  // index and key columns, for keyed SELECTs
    std::vector<int> matchFields_;
    std::vector<OrderColumn> order_;
    QStringList indexFieldNames_;
    QStringList linkColumns_;
    QStringList linkedBy_;  // the detail fields linkColumns_ were found for
    void bindLinks();
    // readKeyed's statements, by the number of values, which of them are
    // null and the number of link values; dropped on open and with the filter.
    std::map<QByteArray, Query*> keyedFinds_;
    bool windowed_ = false;   // the rows are a window read by keyed SELECTs
    bool atStart_ = false;    // ...that reaches back to the first record
    bool windowEnd_ = false;  // ...and on to the last
};

}  // namespace db
