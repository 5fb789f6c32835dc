// The table-in-a-grid frame over the data module's sales representatives:
// the dataset it opened closes with it, on leaving and when freed; one
// found open (another window's) stays open when the definition says so;
// a dataset the data module lacks is refused before anything is built.

#include "cards/table_window.h"

#include "datamodule/dm.h"
#include "cards/support/cards_fixture.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <memory>
#include <stdexcept>

namespace {

cards::DefinicionTabla definicion(const char* dataset, bool dejaAbierto) {
    cards::DefinicionTabla d{
        dataset,           "FPrueba", "Tabla de Prueba", {"COMERCIAL", "NOMBRE"}, {}, ui::DbNavigator::withoutDelete(),
        "Comerciales.html"};
    d.guardaPosicion = false;
    d.dejaAbierto = dejaAbierto;
    return d;
}

class VentanaTabla : public test::CardsTest {};

TEST_F(VentanaTabla, ClosesWhatItOpenedAndLeavesOpenWhatItFoundWhenAsked) {
    struct Caso {
        bool abierto;      // open before the window
        bool dejaAbierto;  // the definition's
        bool saliendo;     // left by "Salir" (else freed without leaving)
        bool abiertoDespues;
    };
    const Caso casos[] = {
        {false, false, true, false}, {false, true, true, false},  {true, false, true, false},
        {true, true, true, true},    {false, true, false, false}, {true, true, false, true},
    };
    db::Dataset* ds = dm().TComerciales;
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.abierto << c.dejaAbierto << c.saliendo);
        if (c.abierto) ds->open();
        else ds->close();
        auto v = std::make_unique<cards::VentanaTabla>(dm(), definicion("TComerciales", c.dejaAbierto), nullptr);
        v->show();
        EXPECT_TRUE(ds->isActive());
        if (c.saliendo) {
            QToolButton* salir = v->findChild<QToolButton*>("btnSalir");
            ASSERT_TRUE(salir);
            QTest::mouseClick(salir, Qt::LeftButton);
            EXPECT_FALSE(v->isVisible());
        }
        v.reset();
        EXPECT_EQ(ds->isActive(), c.abiertoDespues);
    }
    ds->close();
}

TEST_F(VentanaTabla, ADatasetTheDataModuleLacksIsRefused) {
    EXPECT_THROW(cards::VentanaTabla(dm(), definicion("TNoExiste", false), nullptr), std::out_of_range);
}

}  // namespace
