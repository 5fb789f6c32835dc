#pragma once
// Money and quantities in the till. Amounts are currency values of four
// decimals; "rounded to two decimals" takes the cents with an exact half
// going to the even neighbour (12.345 -> 12.34, 12.355 -> 12.36), unlike
// the main program's rounding. Units and discount percentages count as
// whole numbers, rounded the same way.

namespace pos {

double Moneda(double v);     // to currency precision (four decimals)
double Redondea2(double v);  // to two decimals
int Entero(double v);        // to a whole number

}  // namespace pos
