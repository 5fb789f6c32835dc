#include "platform/report/query_source.h"

namespace report {

QuerySource::QuerySource(std::unique_ptr<db::Query> query) : query_(std::move(query)) {}

void QuerySource::open()
{
    query_->close();
    query_->execute();
    names_.clear();
    for (const db::Column& c : query_->columns())
        names_ << c.name;
}

bool QuerySource::next() { return query_->next(); }

db::Value QuerySource::value(int field) const { return query_->row().at(field); }

void QuerySource::close() { query_->close(); }

std::unique_ptr<DataSource> ConnectionBackend::run(const QString& sql, const db::Params& params)
{
    auto q = std::make_unique<db::Query>(conn_, sql);
    // The template may hold values for parameters the SQL no longer uses.
    for (const auto& [name, value] : params)
        if (q->hasParam(name))
            q->setParam(name, value);
    return std::make_unique<QuerySource>(std::move(q));
}

}  // namespace report
