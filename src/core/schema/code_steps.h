#pragma once
// The two steps whose work is code rather than fixed statements.

#include <QString>

namespace db {
class Connection;
}

namespace schema {

// "cash-movements" (step 54) or "last-modification" (step 63).
void runCodeStep(db::Connection& conn, const QString& name);

// Step 54: series and payment form of every cash-box movement, taken from
// the document marker in its concept. Errors other than a failing lookup
// end the migration with their db::Error (what was written stays).
void MigraMovimientosCaja(db::Connection& conn);

// Step 63: ULTIMA_MODIFICACION and its trigger on every user table that
// lacks it, except VERSION and the tables whose name begins with "LG".
void AnadeUltimaModificacionTodas(db::Connection& conn);
void AnadeUltimaModificacion(db::Connection& conn, const QString& tabla);

}  // namespace schema
