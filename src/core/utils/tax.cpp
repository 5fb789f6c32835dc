/*
 * Reads tax percentages from their code tables, one at a time or VAT and surcharge together. The
 * functions that take no connection look up the shared one by name and pass it to their
 * counterparts, so a missing or closed connection throws before any query is run.
 */
#include "core/utils/tax.h"

#include "core/utils/error.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"

namespace utils {

namespace {

double percent(db::Connection& conn, const char* sql, const QString& tipo) {
    // A code longer than any key is in no table (and would overflow the parameter).
    if (tipo.size() > 64) return 0.0;
    // Asked for on every line of every document: kept prepared (scalar's
    // statements are), and read with its execution.
    return db::Query::scalar(conn, sql, {{"TIPO", tipo}}).asDouble();
}

// The cast gives the parameter a width of its own, 64 characters, instead of the column's; the
// length test in percent relies on that same number.
constexpr const char* kIva = "SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = CAST(:TIPO AS VARCHAR(64))";
constexpr const char* kRe = "SELECT RE FROM TIPOS_DE_RE WHERE TIPO = CAST(:TIPO AS VARCHAR(64))";
constexpr const char* kIrpf = "SELECT IRPF FROM TIPO_IRPF WHERE TIPO = CAST(:TIPO AS VARCHAR(64))";

}  // namespace

// Looked up and tested on each call, so callers always receive a connection that was open at that
// moment.
db::Connection& conexionMaestros() {
    db::Connection* c = db::Connection::find("MAESTROS");
    if (!c || !c->isOpen()) throw Error("No hay conexión con la base de datos.");
    return *c;
}

double GetPorcentajeIVA(db::Connection& conn, const QString& tipo) { return percent(conn, kIva, tipo); }
double GetPorcentajeRE(db::Connection& conn, const QString& tipo) { return percent(conn, kRe, tipo); }
double GetPorcentajeIRPF(db::Connection& conn, const QString& tipo) { return percent(conn, kIrpf, tipo); }

std::pair<double, double> GetPorcentajesIVAyRE(db::Connection& conn, const QString& tipoIVA, const QString& tipoRE) {
    // An overlong code is sent as null: a comparison with null is never true, so its percentage
    // comes out as 0 while the other one is still read.
    auto codigo = [](const QString& t) { return t.size() > 64 ? db::Value() : db::Value(t); };
    // RDB$DATABASE is Firebird's one-row system table. With each lookup as a subquery, an unknown
    // code yields a null column and not a missing row, so it does not take the other percentage
    // with it.
    db::CachedQuery q(conn,
                      "SELECT (SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = CAST(:IVA AS VARCHAR(64))), "
                      "(SELECT RE FROM TIPOS_DE_RE WHERE TIPO = CAST(:RE AS VARCHAR(64))) FROM RDB$DATABASE");
    q->setParams({{"IVA", codigo(tipoIVA)}, {"RE", codigo(tipoRE)}});
    q->executeForFirstRow();
    std::pair<double, double> r{0.0, 0.0};
    if (q->next()) r = {q->value(0).asDouble(), q->value(1).asDouble()};
    q->close();
    return r;
}

double GetPorcentajeIVA(const QString& tipo) { return GetPorcentajeIVA(conexionMaestros(), tipo); }
double GetPorcentajeRE(const QString& tipo) { return GetPorcentajeRE(conexionMaestros(), tipo); }
double GetPorcentajeIRPF(const QString& tipo) { return GetPorcentajeIRPF(conexionMaestros(), tipo); }

}  // namespace utils
