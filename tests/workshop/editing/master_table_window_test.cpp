// The master-table windows the order's pages open, on the offscreen
// platform over the upgraded schema.

#include "editing_fixture.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "workshop/editing/master_table_window.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

using workshop::DefinicionVentana;
using workshop::TFTablaMaestra;

class VentanaTablaTest : public test::EditingTest {};

TEST_F(VentanaTablaTest, ChoosingAppendsEachDoubleClickedDescription) {
    exec("INSERT INTO TIPOS_AVERIA (CODIGO, DESCRIPCION) VALUES ('A', 'NO ENCIENDE')");
    exec("INSERT INTO TIPOS_AVERIA (CODIGO, DESCRIPCION) VALUES ('B', 'SIN SONIDO')");
    TFTablaMaestra w(dmConn(), DefinicionVentana("TFTiposAveria"));
    QString memo = "Cliente dice:";
    // The callback captures memo by reference, so each choice extends the text left by the one
    // before.
    w.PreparaEleccion([&](const QString& d) { memo = workshop::AnadeLinea(memo, d); });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* grid = w.grid();
    // Indexes count from zero: row 1 is the second record, 'B', which is why SIN SONIDO is
    // expected.
    const QModelIndex segunda = grid->model()->index(1, 1);
    grid->setCurrentIndex(segunda);
    emit grid->doubleClicked(segunda);
    // Choosing the same current row again must append it again; repeated descriptions are not
    // filtered out.
    w.EligeActual();
    EXPECT_EQ(memo, "Cliente dice:\nSIN SONIDO\nSIN SONIDO");
    EXPECT_EQ(workshop::AnadeLinea("", "X"), "X");
    // A line break is added only where one is needed: none before the first text, and no second
    // one after "A\n".
    EXPECT_EQ(workshop::AnadeLinea("A\n", "X"), "A\nX");
}

TEST_F(VentanaTablaTest, ConditionChoiceClosesWithIt) {
    exec("INSERT INTO CONDICIONES (CONDICION, C_DESCRIPCION) VALUES ('GAR', 'Garantía')");
    TFTablaMaestra w(dmConn(), DefinicionVentana("TFCondiciones"));
    EXPECT_EQ(w.windowTitle(), "Condiciones Comerciales");
    // Queued before the call because SeleccionaUno blocks until the window closes; the zero timer
    // fires once its event loop is running.
    QTimer::singleShot(0, &w, [&] { w.EligeActual(); });
    EXPECT_EQ(w.SeleccionaUno(), QDialog::Accepted);
    EXPECT_EQ(w.Seleccionada, "GAR");
    // Closed without a choice: nothing selected.
    QTimer::singleShot(0, &w, [&] { w.reject(); });
    // Same window as before, where Seleccionada held "GAR", so an empty value shows that a
    // rejected run drops the earlier choice.
    w.SeleccionaUno();
    EXPECT_TRUE(w.Seleccionada.isEmpty());
}

TEST_F(VentanaTablaTest, ShopsHandBackTheCurrentShopAndModelsSearchTheNearest) {
    exec("INSERT INTO TIENDAS (NOMBRE) VALUES ('ALCAMPO')");
    exec("INSERT INTO TIENDAS (NOMBRE) VALUES ('MEDIAMARKT')");
    TFTablaMaestra tiendas(dmConn(), DefinicionVentana("TFTiendas"));
    QString nombre = "MEDIAMARKT";
    // Runs while Posiciona has the window open: it checks the starting row, moves to the first
    // shop and then closes the window.
    QTimer::singleShot(0, &tiendas, [&] {
        EXPECT_EQ(tiendas.dataset()["NOMBRE"].asString(), "MEDIAMARKT");  // positioned on it
        tiendas.dataset().first();
        tiendas.reject();
    });
    tiendas.Posiciona(nombre);
    // The name is passed in and out: it comes back as the row the cursor was left on, even though
    // the window was rejected.
    EXPECT_EQ(nombre, "ALCAMPO");

    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'TV', 'A10')");
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'TV', 'K20')");
    TFTablaMaestra modelos(dmConn(), DefinicionVentana("TFModelos"));
    auto* busqueda = modelos.findChild<QLineEdit*>("EditBusqueda");
    ASSERT_NE(busqueda, nullptr);
    // No model starts with J, so the search lands on the next one in order: past A10, on K20.
    QTest::keyClicks(busqueda, "J");
    EXPECT_EQ(modelos.dataset()["MODELO"].asString(), "K20");
    EXPECT_THROW(DefinicionVentana("TFNinguna"), std::out_of_range);
}

}  // namespace
