/*
 * Works out due dates and splits a total into up to five instalments. CalculaVencimientos takes
 * the number of instalments from the terms, shares out the amounts and then has
 * CalculaFechaVencimiento date each one from the same base date.
 */
#include "core/utils/due_dates.h"

#include "core/utils/error.h"
#include "core/utils/money.h"

#include <algorithm>

namespace utils {

QDate CalculaFechaVencimiento(int plazo, int diaPago1, int diaPago2, int diaPago3, const QDate& base) {
    if (!base.isValid()) throw Error("Falta la fecha de la que se calcula el vencimiento.");
    for (int d : {diaPago1, diaPago2, diaPago3})
        if (d < 0 || d > 31)
            throw Error(QString("El día de pago %1 no es válido: debe estar entre 1 y 31 (0 si no hay).").arg(d));

    const QDate r = base.addDays(plazo);
    // Without payment day 1 the other two are ignored.
    if (diaPago1 == 0) return r;
    const int day = r.day();
    // With payment days 5, 15 and 25, a date of 20 March moves to 25 March; with only 5 and 15 it
    // moves to 5 April.
    for (int d : {diaPago1, diaPago2, diaPago3}) {
        if (d <= 0) continue;
        const int target = std::min(d, r.daysInMonth());
        if (target >= day) return QDate(r.year(), r.month(), target);
    }
    const QDate next = QDate(r.year(), r.month(), 1).addMonths(1);
    return QDate(next.year(), next.month(), std::min(diaPago1, next.daysInMonth()));
}

Vencimientos CalculaVencimientos(double total, const QDate& base, const std::array<int, 5>& plazos,
                                 const std::array<int, 3>& diasPago) {
    Vencimientos v;
    int n = 1;
    // The last term above 0 decides, so terms 30, 0, 90, 0, 0 make three instalments, the second
    // due from the base date itself.
    for (int k = 1; k < 5; ++k)
        if (plazos[k] > 0) n = k + 1;
    v.numero = n;

    if (n == 1) {
        v.importes[0] = total;
    } else if (n == 2) {
        v.importes[0] = Redondea(total / 2);
        // The rest as it stands (a total of more decimals keeps them), without
        // the binary noise of the subtraction: 100.01 - 50.01 is 50.00.
        v.importes[1] = RedondeaDecimales(total - v.importes[0], 10);
    } else {
        // A total of 100 in three gives 33.33, 33.33 and 33.34: the last takes the rounding
        // difference so that the sum holds.
        const double share = Redondea(total / n);
        double sum = 0;
        for (int k = 0; k < n - 1; ++k) {
            v.importes[k] = share;
            sum += share;
        }
        v.importes[n - 1] = Redondea(total - sum);
    }
    for (int k = 0; k < n; ++k)
        v.fechas[k] = CalculaFechaVencimiento(plazos[k], diasPago[0], diasPago[1], diasPago[2], base);
    return v;
}

}  // namespace utils
