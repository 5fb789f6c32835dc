#pragma once
// The report's data source over a db::Query, and the backend that runs a
// template's queries on a connection.

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/data_source.h"

namespace report {

class QuerySource : public DataSource {
public:
    // Takes the query as it is: SQL and parameters already set; with the
    // transaction it runs in, when the source owns that too.
    explicit QuerySource(std::unique_ptr<db::Query> query, std::unique_ptr<db::Transaction> transaction = {});
    ~QuerySource() override;
    void open() override;
    bool next() override;
    QStringList fieldNames() const override { return names_; }
    db::Value value(int field) const override;
    void close() override;

private:
    std::unique_ptr<db::Transaction> transaction_;  // outlives the query
    std::unique_ptr<db::Query> query_;
    QStringList names_;
};

// Template queries only read: each runs in a read-only transaction of its
// own, and a statement other than a SELECT (a selectable procedure
// included) is refused with report::Error before it runs, as is one that
// calls a generator (GEN_ID, NEXT VALUE FOR), itself or through a view,
// procedure or function it names: generators move outside transactions.
class ConnectionBackend : public SqlBackend {
public:
    explicit ConnectionBackend(db::Connection& connection) : conn_(connection) {}
    std::unique_ptr<DataSource> run(const QString& sql, const db::Params& params) override;

private:
    db::Connection& conn_;
};

}  // namespace report
