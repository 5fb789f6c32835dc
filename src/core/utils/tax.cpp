#include "core/utils/tax.h"

#include "core/utils/error.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"

namespace utils {

namespace {

double percent(db::Connection& conn, const char* sql, const QString& tipo) {
    // A code longer than any key is in no table (and would overflow the parameter).
    if (tipo.size() > 64) return 0.0;
    // Asked for on every line of every document: kept prepared (scalar's
    // statements are), and read with its execution.
    return db::Query::scalar(conn, sql, {{"TIPO", tipo}}).asDouble();
}

constexpr const char* kIva = "SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = CAST(:TIPO AS VARCHAR(64))";
constexpr const char* kRe = "SELECT RE FROM TIPOS_DE_RE WHERE TIPO = CAST(:TIPO AS VARCHAR(64))";
constexpr const char* kIrpf = "SELECT IRPF FROM TIPO_IRPF WHERE TIPO = CAST(:TIPO AS VARCHAR(64))";

}  // namespace

db::Connection& conexionMaestros() {
    db::Connection* c = db::Connection::find("MAESTROS");
    if (!c || !c->isOpen()) throw Error("No hay conexión con la base de datos.");
    return *c;
}

double GetPorcentajeIVA(db::Connection& conn, const QString& tipo) { return percent(conn, kIva, tipo); }
double GetPorcentajeRE(db::Connection& conn, const QString& tipo) { return percent(conn, kRe, tipo); }
double GetPorcentajeIRPF(db::Connection& conn, const QString& tipo) { return percent(conn, kIrpf, tipo); }

double GetPorcentajeIVA(const QString& tipo) { return GetPorcentajeIVA(conexionMaestros(), tipo); }
double GetPorcentajeRE(const QString& tipo) { return GetPorcentajeRE(conexionMaestros(), tipo); }
double GetPorcentajeIRPF(const QString& tipo) { return GetPorcentajeIRPF(conexionMaestros(), tipo); }

}  // namespace utils
