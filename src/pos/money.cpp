#include "pos/money.h"

#include <cmath>
#include <cstdlib>

namespace pos {

namespace {

// Ten-thousandths of a value already at currency precision: rounding the
// product takes the binary noise off (1.005 is 1.00499999...).
long long diezmilesimas(double v) { return std::llround(v * 10000.0); }

// q = n / d with an exact half to the even neighbour.
long long divideAlPar(long long n, long long d) {
    long long q = n / d;
    long long r = n % d;
    const long long doble = 2 * std::llabs(r);
    if (doble > d || (doble == d && (q % 2 != 0))) q += (n < 0 ? -1 : 1);
    return q;
}

}  // namespace

double Moneda(double v) {
    // Half of a ten-thousandth goes to the even neighbour as well.
    const double escalado = v * 10000.0;
    const double abajo = std::floor(escalado);
    const double resto = escalado - abajo;
    double u;
    if (std::fabs(resto - 0.5) < 1e-7) u = std::fmod(abajo, 2.0) == 0 ? abajo : abajo + 1;
    else u = std::round(escalado);
    return u / 10000.0;
}

double Redondea2(double v) { return double(divideAlPar(diezmilesimas(Moneda(v)), 100)) / 100.0; }

int Entero(double v) { return int(divideAlPar(diezmilesimas(Moneda(v)), 10000)); }

}  // namespace pos
