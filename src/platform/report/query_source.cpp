#include "platform/report/query_source.h"

#include "platform/report/template.h"

namespace report {

QuerySource::QuerySource(std::unique_ptr<db::Query> query, std::unique_ptr<db::Transaction> transaction)
    : transaction_(std::move(transaction)), query_(std::move(query)) {}

QuerySource::~QuerySource() {
    query_.reset();
    if (transaction_ && transaction_->isActive()) {
        try {
            transaction_->rollback();
        } catch (...) {
        }
    }
}

void QuerySource::open() {
    query_->close();
    query_->execute();
    names_.clear();
    for (const db::Column& c : query_->columns()) names_ << c.name;
}

bool QuerySource::next() { return query_->next(); }

db::Value QuerySource::value(int field) const { return query_->row().at(field); }

void QuerySource::close() { query_->close(); }

namespace {

// The first word of the statement, past blanks and comments.
QString firstWord(const QString& sql) {
    qsizetype i = 0;
    for (;;) {
        while (i < sql.size() && sql[i].isSpace()) ++i;
        if (sql.mid(i, 2) == "--") {
            i = sql.indexOf('\n', i);
            if (i < 0) return {};
        } else if (sql.mid(i, 2) == "/*") {
            i = sql.indexOf("*/", i + 2);
            if (i < 0) return {};
            i += 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < sql.size() && (sql[j].isLetter() || sql[j] == '_')) ++j;
    return sql.mid(i, j - i).toUpper();
}

}  // namespace

std::unique_ptr<DataSource> ConnectionBackend::run(const QString& sql, const db::Params& params) {
    db::TransactionOptions o;
    o.readOnly = true;
    auto t = std::make_unique<db::Transaction>(conn_, o);
    auto q = std::make_unique<db::Query>(conn_, *t, sql);
    const QString word = firstWord(sql);
    // Blocks and procedure calls are refused by their text as well: only a
    // statement that is a query may print.
    if ((word != "SELECT" && word != "WITH") || !q->isSelect())
        throw Error(QStringLiteral("no es una consulta SELECT y los formatos de impresión solo leen datos"));
    // The template may hold values for parameters the SQL no longer uses.
    for (const auto& [name, value] : params)
        if (q->hasParam(name)) q->setParam(name, value);
    return std::make_unique<QuerySource>(std::move(q), std::move(t));
}

}  // namespace report
