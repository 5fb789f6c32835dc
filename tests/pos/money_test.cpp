// The till's arithmetic: two decimals with exact halves to the even cent,
// whole units and percentages.

#include "pos/money.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    double valor;
    double dosDecimales;
    int entero;
};

TEST(DineroTPV, RoundsHalvesToEven) {
    // Halves go to the even neighbour: 12.345 gives 12.34 and 12.355 gives 12.36, 2.5 gives 2 and
    // 3.5 gives 4. The 0.00501 row expects 0.0 although it lies just above half a cent, while
    // 0.0051 expects 0.01: a tiny excess over the half must not push it up.
    const Caso casos[] = {
        {12.345, 12.34, 12},    {12.355, 12.36, 12},    {0.125, 0.12, 0},           {0.135, 0.14, 0},
        {-0.125, -0.12, 0},     {-12.355, -12.36, -12}, {1.005, 1.00, 1},           {2.5, 2.5, 2},
        {3.5, 3.5, 4},          {-2.5, -2.5, -2},       {12.089957, 12.09, 12},     {36.3, 36.3, 36},
        {32.67, 32.67, 33},     {0.0049, 0.0, 0},       {0.0051, 0.01, 0},          {0.00501, 0.0, 0},
        {112.525, 112.52, 113}, {19.535, 19.54, 20},    {9.9917 * 1.21, 12.09, 12},
    };
    for (const Caso& c : casos) {
        EXPECT_DOUBLE_EQ(pos::Redondea2(c.valor), c.dosDecimales) << c.valor;
        EXPECT_EQ(pos::Entero(c.valor), c.entero) << c.valor;
    }
}

TEST(DineroTPV, CurrencyKeepsFourDecimals) {
    // 12.09 / 1.21 is 9.99173..., kept as 9.9917; the last row of the table above multiplies that
    // by 1.21 and gets back to 12.09.
    EXPECT_DOUBLE_EQ(pos::Moneda(12.09 / 1.21), 9.9917);
    EXPECT_DOUBLE_EQ(pos::Moneda(12.10 / 1.21), 10.0);
    EXPECT_DOUBLE_EQ(pos::Moneda(0.00005), 0.0);
    EXPECT_DOUBLE_EQ(pos::Moneda(0.00015), 0.0002);
}

}  // namespace
