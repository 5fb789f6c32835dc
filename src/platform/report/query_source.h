#pragma once
// The report's data source over a db::Query, and the backend that runs a
// template's queries on a connection.

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/data_source.h"

namespace report {

class QuerySource : public DataSource {
public:
    // Takes the query as it is: SQL and parameters already set.
    explicit QuerySource(std::unique_ptr<db::Query> query);
    void open() override;
    bool next() override;
    QStringList fieldNames() const override { return names_; }
    db::Value value(int field) const override;
    void close() override;

private:
    std::unique_ptr<db::Query> query_;
    QStringList names_;
};

class ConnectionBackend : public SqlBackend {
public:
    explicit ConnectionBackend(db::Connection& connection) : conn_(connection) {}
    std::unique_ptr<DataSource> run(const QString& sql, const db::Params& params) override;

private:
    db::Connection& conn_;
};

}  // namespace report
