#pragma once
// Where a report takes its rows from. The engine reads rows only through
// this interface; the adapters over queries and datasets live beside it.

#include "platform/db/value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace report {

class DataSource {
public:
    virtual ~DataSource() = default;
    // Runs or rewinds the source; the first next() gives the first row.
    virtual void open() = 0;
    virtual bool next() = 0;
    virtual QStringList fieldNames() const = 0;
    virtual db::Value value(int field) const = 0;
    virtual void close() {}
};

// Rows held in memory: program-supplied values and tests.
class RowsSource : public DataSource {
public:
    RowsSource(QStringList fields, std::vector<std::vector<db::Value>> rows)
        : fields_(std::move(fields)), rows_(std::move(rows)) {}
    void open() override { pos_ = -1; }
    bool next() override { return ++pos_ < int(rows_.size()); }
    QStringList fieldNames() const override { return fields_; }
    db::Value value(int field) const override { return rows_.at(pos_).at(field); }

private:
    QStringList fields_;
    std::vector<std::vector<db::Value>> rows_;
    int pos_ = -1;
};

// Runs the SQL of a template's queries. Parameters are passed by name. A
// statement the backend refuses throws report::Error with the reason,
// worded to follow "la consulta \"qMain\" ...".
class SqlBackend {
public:
    virtual ~SqlBackend() = default;
    virtual std::unique_ptr<DataSource> run(const QString& sql, const db::Params& params) = 0;
};

}  // namespace report
