#pragma once
// Due dates of payments and the split of a total into instalments.

#include <QDate>

#include <array>

namespace utils {

// Base date + term, moved to the first of the payment days (tried in the
// order 1, 2, 3; 0 = none) that is not before it in that month, else to
// payment day 1 of the next month. A payment day beyond the month's last
// day means that last day. Payment days outside 0..31 throw utils::Error.
QDate CalculaFechaVencimiento(int plazo, int diaPago1, int diaPago2, int diaPago3, const QDate& base);

struct Vencimientos {
    std::array<double, 5> importes{};  // 0 past the last instalment
    std::array<QDate, 5> fechas{};     // invalid (no date) past the last instalment
    int numero = 0;                    // instalments
};

// As many instalments as the highest term above 0 says (at least one); each
// share rounded with Redondea, the last one taking the remainder.
Vencimientos CalculaVencimientos(double total, const QDate& base, const std::array<int, 5>& plazos,
                                 const std::array<int, 3>& diasPago);

}  // namespace utils
