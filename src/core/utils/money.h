#pragma once
// Money rounding and the price factor of a margin.

namespace utils {

// The value rounded to the currency decimals of the regional settings, half
// away from zero (1.125 -> 1.13, -1.125 -> -1.13).
double Redondea(double valor);

// Rounded to `decimales` (0 to 10) decimals, half away from zero.
double RedondeaDecimales(double valor, int decimales);
// Rounded to `decimales` decimals, halves to the even neighbour (6.5 -> 6).
double RedondeaPar(double valor, int decimales);

// Price = cost x factor: 1 + p/100, or 1 / (1 - p/100) when the margin is a
// share of the selling price (inverse rule; a margin of 100 or more has no
// price and throws utils::Error).
double CalculaFactorBeneficio(double margen, bool inverso);
// The same with the rule of the installed parameters.
double CalculaFactorBeneficio(double margen);

}  // namespace utils
