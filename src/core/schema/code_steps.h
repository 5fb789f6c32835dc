#pragma once
// The two steps whose work is code rather than fixed statements.

#include <QString>

namespace db {
class Connection;
class Transaction;
}  // namespace db

namespace schema {

// "cash-movements" (step 54) or "last-modification" (step 63); `tra` is the
// step's transaction.
void runCodeStep(db::Connection& conn, db::Transaction& tra, const QString& name);

// Step 54: series and payment form of every cash-box movement, taken from
// the document marker in its concept. Errors other than a failing lookup
// end the migration with their db::Error (what was written stays).
void MigraMovimientosCaja(db::Connection& conn);

// Step 63: ULTIMA_MODIFICACION and its trigger on every user table that
// lacks it, except VERSION and the tables whose name begins with "LG". The
// columns and triggers are committed with the step.
void AnadeUltimaModificacionTodas(db::Connection& conn, db::Transaction& tra);
void AnadeUltimaModificacion(db::Connection& conn, db::Transaction& tra, const QString& tabla);

}  // namespace schema
