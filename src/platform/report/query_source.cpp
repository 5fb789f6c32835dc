#include "platform/report/query_source.h"

#include "platform/report/template.h"

#include <QSet>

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

// The statement's words and signs, upper case, past strings, quoted names
// and comments.
QStringList tokens(const QString& sql) {
    QStringList out;
    const qsizetype n = sql.size();
    auto palabra = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == "--") {
            i = sql.indexOf('\n', i);
            if (i < 0) break;
        } else if (sql.mid(i, 2) == "/*") {
            i = sql.indexOf("*/", i + 2);
            if (i < 0) break;
            i += 2;
        } else if (c == '\'' || c == '"') {
            // A quote doubled inside stays inside.
            QString dentro;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) ++j;
                    else break;
                }
                dentro += sql[j];
            }
            // A text is only its quote; a quoted name keeps its quote before it.
            out << (c == '"' ? QString(c) + dentro : QString(c));
            i = j + 1;
        } else if (palabra(c)) {
            qsizetype j = i;
            while (j < n && palabra(sql[j])) ++j;
            out << sql.mid(i, j - i).toUpper();
            i = j;
        } else {
            out << QString(c);
            ++i;
        }
    }
    return out;
}

// GEN_ID(...) or NEXT VALUE FOR: a generator moves outside any transaction,
// so a read-only one does not stop it.
bool callsGenerator(const QString& sql) {
    const QStringList t = tokens(sql);
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1String("GEN_ID") && i + 1 < t.size() && t[i + 1] == QLatin1String("(")) return true;
        if (t[i] == QLatin1String("NEXT") && i + 2 < t.size() && t[i + 1] == QLatin1String("VALUE") &&
            t[i + 2] == QLatin1String("FOR"))
            return true;
    }
    return false;
}

// A view, procedure or function the statement names that calls a
// generator, however deep: the catalogue's dependencies, followed from the
// statement's names.
bool reachesGenerator(db::Connection& c, db::Transaction& t, const QStringList& palabras) {
    constexpr int kGenerador = 14;
    constexpr qsizetype kLargoNombre = 63;  // the catalogue's names
    QSet<QString> vistos;
    QStringList pendientes;
    for (const QString& p : palabras) {
        if (p.isEmpty() || !(p[0].isLetter() || p[0] == '"')) continue;
        const QString nombre = p[0] == '"' ? p.mid(1) : p;
        if (nombre.size() <= kLargoNombre && !vistos.contains(nombre)) {
            vistos.insert(nombre);
            pendientes << nombre;
        }
    }
    constexpr qsizetype kPorConsulta = 200;
    while (!pendientes.isEmpty()) {
        const QStringList lote = pendientes.mid(0, kPorConsulta);
        pendientes.remove(0, lote.size());
        QStringList marcas;
        db::Params params;
        for (qsizetype i = 0; i < lote.size(); ++i) {
            marcas << QString(":N%1").arg(i);
            params.emplace_back(QString("N%1").arg(i), lote[i]);
        }
        // Views (1), procedures (5), functions (15), packages (18, 19).
        db::Query q(c, t,
                    "SELECT DISTINCT TRIM(RDB$DEPENDED_ON_NAME), RDB$DEPENDED_ON_TYPE FROM RDB$DEPENDENCIES "
                    "WHERE RDB$DEPENDENT_TYPE IN (1, 5, 15, 18, 19) AND RDB$DEPENDENT_NAME IN (" +
                        marcas.join(", ") + ")");
        q.setParams(params);
        q.execute();
        while (q.next()) {
            if (q.value(1).asInt() == kGenerador) return true;
            const QString nombre = q.value(0).asString();
            if (!vistos.contains(nombre)) {
                vistos.insert(nombre);
                pendientes << nombre;
            }
        }
    }
    return false;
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
    if (callsGenerator(sql) || reachesGenerator(conn_, *t, tokens(sql)))
        throw Error(QStringLiteral("llama a un generador y los formatos de impresión no cambian contadores"));
    // The template may hold values for parameters the SQL no longer uses.
    for (const auto& [name, value] : params)
        if (q->hasParam(name)) q->setParam(name, value);
    return std::make_unique<QuerySource>(std::move(q), std::move(t));
}

}  // namespace report
