// The statements a repair order's save runs: its header, then three lines,
// each post its own change.

#include "repairs_fixture.h"

#include "support/statement_count.h"

#include <gtest/gtest.h>

namespace test {
namespace {

TEST_F(RepairsTest, StatementsOfARepairSave) {
    for (const char* a : {"A1", "A2", "A3"}) articulo(a, "01", 100);
    db::Dataset& L = *dm().TLineasReparacion;
    auto guarda = [&] {
        nuevaOrden();
        // The customer's postal district, as the card brings it.
        R()["DISTRITO"].setAsString("28001");
        R()["MARCA"].setAsString("PHILIPS");
        R()["TIPO_APARATO"].setAsString("TELEVISOR");
        R()["MODELO"].setAsString("M-1");
        R().post();
        if (!L.isActive()) L.open();
        for (const char* a : {"A1", "A2", "A3"}) {
            L.append();
            L["CODIGO_RECAMBIO"].setAsString(a);
            L["DESCRIPCION"].setAsString(a);
            L["UNIDADES"].setAsDouble(1);
            L["PRECIO"].setAsMoney(10.0);
            L["DESCONTAR"].setAsString("S");
            L["MOSTRAR"].setAsString("S");
            L.post();
        }
    };
    // The first save reads what the rest find prepared and known.
    DB_ASSERT_NO_THROW(guarda());
    quint64 n = 0;
    DB_ASSERT_NO_THROW(n = sentenciasDe(guarda));
    EXPECT_LE(n, 6u) << "a repair save with three lines ran " << n << " statements";
    EXPECT_DOUBLE_EQ(stock("01", "A1"), 98);
}

}  // namespace
}  // namespace test
