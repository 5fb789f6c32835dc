#pragma once
// Amounts as the user types and reads them, in the user's decimal format.

#include <QString>

#include <optional>

namespace finance {

// The amount typed ("17,5", "1.234,50", "-3"); nothing when it is no number.
std::optional<double> LeeImporte(const QString& texto);
// The same, refusing other text with the parser's message (a base::Error).
double ExigeImporte(const QString& texto);
// "###,###,##0.00": thousands grouped, two decimals.
QString FormateaSaldo(double importe);
// The amount as the user would type it ("17,5").
QString FormateaImporte(double importe);

}  // namespace finance
