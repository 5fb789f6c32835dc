#pragma once
// Tax percentages by type code: VAT, equivalence surcharge, withholding.

#include <QString>

namespace db {
class Connection;
}

#include <utility>

namespace utils {

// 0 when the code is not in its table. These read through the connection
// named "MAESTROS"; database failures reach the caller as db::Error.
double GetPorcentajeIVA(const QString& tipo);
double GetPorcentajeRE(const QString& tipo);
double GetPorcentajeIRPF(const QString& tipo);

double GetPorcentajeIVA(db::Connection& conn, const QString& tipo);
double GetPorcentajeRE(db::Connection& conn, const QString& tipo);
double GetPorcentajeIRPF(db::Connection& conn, const QString& tipo);

// A VAT code's and a surcharge code's percentages in one read (a document's
// pair), each 0 when its code is not in its table.
std::pair<double, double> GetPorcentajesIVAyRE(db::Connection& conn, const QString& tipoIVA, const QString& tipoRE);

// The connection named "MAESTROS"; throws utils::Error when there is none.
db::Connection& conexionMaestros();

}  // namespace utils
