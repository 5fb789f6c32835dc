#pragma once
// Tax percentages by type code: VAT, equivalence surcharge, withholding.

#include <QString>

namespace db {
class Connection;
}

namespace utils {

// 0 when the code is not in its table. These read through the connection
// named "MAESTROS"; database failures reach the caller as db::Error.
double GetPorcentajeIVA(const QString& tipo);
double GetPorcentajeRE(const QString& tipo);
double GetPorcentajeIRPF(const QString& tipo);

double GetPorcentajeIVA(db::Connection& conn, const QString& tipo);
double GetPorcentajeRE(db::Connection& conn, const QString& tipo);
double GetPorcentajeIRPF(db::Connection& conn, const QString& tipo);

// The connection named "MAESTROS"; throws utils::Error when there is none.
db::Connection& conexionMaestros();

}  // namespace utils
