/*
 * Rounds amounts to a number of decimals and turns a profit margin into the factor that takes a
 * cost to its price. The public rounding functions share one routine that works on decimal digits
 * and differ only in how they treat an exact half. The currency decimals and the margin rule are
 * read from the regional settings and the installed parameters at each call.
 */
#include "core/utils/money.h"

#include "core/utils/error.h"
#include "core/utils/parameters.h"
#include "core/utils/regional.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace utils {

namespace {

// Rounds on the decimal text of the value (15 significant digits, as the
// value is shown), so 1.125 is a true half and not 1.12499999...
double roundDecimal(double value, int decimals, bool halfEven) {
    // Zero has no digits to round, and infinities and NaN have no "e" part for the parsing below
    // to find.
    if (!std::isfinite(value) || value == 0) return value;
    decimals = std::clamp(decimals, 0, 10);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14);
    *res.ptr = 0;
    // buf: "d.ddddddddddddddde[+-]xx"
    char digits[16];
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, 14);
    digits[15] = 0;
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // For 1.125 with 2 decimals the exponent is 0 and keep is 3: units becomes 112 and the next
    // digit is 5 with only zeros after it, so the result is 113e-2, or 112e-2 with halves to even.
    const int keep = exponent + decimals + 1;  // digits left of the rounding point

    long long units = 0;
    if (keep >= 15) {
        // Beyond 18 digits units could overflow; nothing lies right of the rounding point, so the
        // 15-digit value is returned as it is.
        if (keep > 18) return std::strtod(buf, nullptr) * (value < 0 ? -1 : 1);
        units = std::atoll(digits);
        for (int i = 15; i < keep; ++i) units *= 10;
    } else if (keep >= 0) {
        for (int i = 0; i < keep; ++i) units = units * 10 + (digits[i] - '0');
        const int next = digits[keep] - '0';
        bool rest = false;
        for (int i = keep + 1; i < 15; ++i) rest = rest || digits[i] != '0';
        if (next > 5 || (next == 5 && (rest || !halfEven || units % 2 == 1))) ++units;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%s%llde-%d", value < 0 ? "-" : "", units, decimals);
    return std::strtod(text, nullptr);
}

}  // namespace

double RedondeaDecimales(double valor, int decimales) { return roundDecimal(valor, decimales, false); }
double RedondeaPar(double valor, int decimales) { return roundDecimal(valor, decimales, true); }
double Redondea(double valor) { return RedondeaDecimales(valor, formatoRegional().decimalesMoneda); }

double CalculaFactorBeneficio(double margen, bool inverso) {
    if (!inverso) return 1 + margen / 100;
    if (margen >= 100)
        throw Error(QString("Un margen del %1 % sobre el precio de venta no da ningún precio: "
                            "debe ser menor que 100.")
                        .arg(margen));
    // A margin of 20 gives 1 / 0.8 = 1.25: a cost of 80 sells at 100, and the 20 gained are 20 %
    // of that price.
    return 1 / (1 - margen / 100);
}

double CalculaFactorBeneficio(double margen) {
    return CalculaFactorBeneficio(margen, parametrosActuales().calculoBeneficioInverso);
}

}  // namespace utils
