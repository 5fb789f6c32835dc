// The positions mask: what the stored format texts give, and every mask
// that is not one text field and three integer fields refused before
// anything is formatted (pointer, count and width tricks included).

#include "stock/position_mask.h"
#include "stock/positions.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using stock::ErrorMascara;
using stock::MascaraPosiciones;

struct CasoFormato {
    const char* mascara;
    const char* prefijo;
    int a, b, c;
    const char* codigo;
};

TEST(MascaraPosicionesTest, FormatsAsTheStoredFormatTextsDo) {
    const CasoFormato casos[] = {
        {"%s%2.2d%2.2d%2.2d", "A", 1, 1, 0, "A010100"},
        {"%s%2.2d%2.2d%2.2d", "A", 2, 3, 1, "A020301"},
        // 100 or more takes three digits.
        {"%s%2.2d%2.2d%2.2d", "B", 100, 2, 3, "B1000203"},
        {"%s-%d-%d-%d", "PAS", 1, 22, 0, "PAS-1-22-0"},
        {"%-3s|%3d%i%.3d", "A", 1, 2, 3, "A  |  12003"},
        {"%.2s%d%d%d", "ABC", 1, 2, 3, "AB123"},
        {"P%%%s%d%d%dZ", "X", 1, 2, 3, "P%X123Z"},
        {"%5.2s%-3d%d%d", "ABC", 1, 2, 3, "   AB1  23"},
    };
    for (const CasoFormato& c : casos) {
        SCOPED_TRACE(c.mascara);
        const MascaraPosiciones m = MascaraPosiciones::analiza(QString::fromUtf8(c.mascara));
        EXPECT_EQ(m.formatea(c.prefijo, c.a, c.b, c.c), QString::fromUtf8(c.codigo));
    }
}

TEST(MascaraPosicionesTest, RefusesEveryOtherMask) {
    const char* const malas[] = {
        "",                   // no field
        "%s%d%d",             // three fields
        "%s%d%d%d%d",         // five
        "%s%d%d%d%s",         // text after the numbers
        "%d%s%d%d",           // number first
        "%s%s%d%d",           // two texts
        "%n%d%d%d",           // writes through a pointer
        "%s%n%d%d",           //
        "%s%x%d%d",           // other conversions
        "%s%p%d%d",           //
        "%s%f%d%d",           //
        "%s%ld%d%d",          // length modifiers
        "%s%lld%d%d",         //
        "%s%*d%d%d",          // width from an argument
        "%s%.*d%d%d",         //
        "%s%1$d%d%d",         // argument indices
        "%0:s%d%d%d",         //
        "%s%999999999d%d%d",  // widths no code holds
        "%s%16d%d%d",         //
        "%s%.16d%d%d",        //
        "%s%d%d%",            // ends inside a field
        "%s%d%d%d%",          //
        "%s%+d%d%d",          // flags of other formatters
        "%s%#d%d%d",          //
        "%s% d%d%d",          //
    };
    for (const char* m : malas) {
        SCOPED_TRACE(m);
        try {
            MascaraPosiciones::analiza(QString::fromUtf8(m));
            ADD_FAILURE() << "accepted";
        } catch (const ErrorMascara& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("La máscara de posiciones \""))) << e.what();
        }
    }
}

// The generation order and its edge cases, without a database.
TEST(MascaraPosicionesTest, GeneratorRowsGiveEachCodeOnceInOrder) {
    const MascaraPosiciones m = MascaraPosiciones::analiza(MascaraPosiciones::kDefecto);
    auto codigos = [&](const QList<stock::FilaGenerador>& filas) {
        QStringList r;
        stock::RecorrePosiciones(m, filas, [&](const QString& c) {
            r << c;
            return true;
        });
        return r;
    };
    EXPECT_EQ(codigos({{"A", 2, 3, 1}}),
              QStringList({"A010100", "A010101", "A010200", "A010201", "A010300", "A010301", "A020100", "A020101",
                           "A020200", "A020201", "A020300", "A020301"}));
    EXPECT_EQ(codigos({{"B", 1, 2, 0}}), QStringList({"B010100", "B010200"}));
    EXPECT_TRUE(codigos({{"C", 0, 3, 1}, {"D", 2, 0, 1}, {"E", 1, 1, -1}}).isEmpty());
    // Two rows giving the same codes: each once.
    const MascaraPosiciones corta = MascaraPosiciones::analiza("%.1s%d%d%d");
    QStringList r;
    stock::RecorrePosiciones(corta, {{"A1", 1, 1, 1}, {"A2", 1, 2, 0}}, [&](const QString& c) {
        r << c;
        return true;
    });
    EXPECT_EQ(r, QStringList({"A110", "A111", "A120"}));
}

}  // namespace
