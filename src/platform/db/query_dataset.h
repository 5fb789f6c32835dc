#pragma once
// A dataset over a SELECT set at run time, with :NAME parameters that a
// master's current record can fill, and an optional cap on the rows read.
// It writes back only when its columns come from one table and include that
// table's key (or setUpdateTable names the table); setReadOnly closes that.
// execute() runs a statement that returns no rows, for the scratch queries.

#include "platform/db/sql_dataset.h"

namespace db {

class QueryDataset : public SqlDataset {
    Q_OBJECT
public:
    explicit QueryDataset(Connection* connection = nullptr, const QString& sql = {}, QObject* parent = nullptr);

    void setSql(const QString& sql);  // closes the dataset
    QString sql() const { return sql_; }

    void setParam(const QString& name, const Value& v);
    void setParams(const Params& params);
    Value param(const QString& name) const;
    QStringList paramNames();
    void clearParams() { params_.clear(); }

    // The table changes are written to; empty: the single table the columns come from.
    void setUpdateTable(const QString& table) { updateTable_ = table; }

    // Runs a statement that returns no rows on the update transaction
    // (committed by itself unless that transaction was started); returns
    // the rows it affected.
    qint64 execute();

protected:
    void doOpen() override;
    void doRequery() override;

private:
    Query& prepared();
    void startQuery();

    QString sql_;
    Params params_;
    QString updateTable_;
};

}  // namespace db
