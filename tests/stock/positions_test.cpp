// Warehouses and storage positions through their windows on the data
// module: the warehouse list and its delete questions, the user's warehouse
// chosen and saved, positions generated from the mask typed in (a hostile
// mask refused with the positions kept), the devices found again by
// "Verificar", and the chooser the repair order opens.

#include "stock/positions.h"
#include "stock/positions_window.h"
#include "stock/registration.h"
#include "stock/warehouses_window.h"
#include "stock_fixture.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/top_bar.h"
#include "platform/ui/db_navigator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

using stock::TFAlmacenes;
using stock::TFGenPosiciones;
using stock::TFSeleccionAlmacen;
using stock::TVlocSituacion;

// Fixture shared by the window tests: each starts with warehouses 01 and 02 in the table and an
// empty mask in memory. Parametros and ParametrosUsuario are globals that outlive a test, so the
// values they held are kept here and put back afterwards.
class Almacenes : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // here before the inserts below run.
        if (IsSkipped()) return;
        mascara_ = Parametros.MascaraPosiciones;
        almacen_ = ParametrosUsuario.Almacen;
        // With no mask in memory, a test that opens the generator window sees its default text,
        // unless it sets a mask itself first.
        Parametros.MascaraPosiciones.clear();
        exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('01', 'CENTRAL')");
        exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('02', 'TIENDA')");
    }
    void TearDown() override {
        Parametros.MascaraPosiciones = mascara_;
        ParametrosUsuario.Almacen = almacen_;
        StockTest::TearDown();
    }
    // Reads the table with its own query, not through the window's dataset, so the tests compare
    // what is really stored. The ORDER BY lets them match whole lists.
    QStringList posiciones() {
        db::Query q(conn(), "SELECT SITUACION FROM SITUACIONES ORDER BY SITUACION");
        q.execute();
        QStringList r;
        while (q.next()) r << q.value(0).asString();
        return r;
    }
    QString mascara_, almacen_;
};

TEST_F(Almacenes, TheListAsksBeforeDeletingFromTheButtonAndFromCtrlDelete) {
    auto v = std::make_unique<TFAlmacenes>(dm());
    muestra(v.get());
    ASSERT_TRUE(dm().TNombresAlmacenes->isActive());
    // A new warehouse typed into the grid, saved with F9.
    v->barra()->navigator()->run(ui::DbNavigator::Insert);
    (*dm().TNombresAlmacenes)["ALMACEN"].setAsString("03");
    (*dm().TNombresAlmacenes)["NOMBRE"].setAsString("FURGONETA");
    // The fields above were set on the dataset directly, so the grid needs the focus before it is
    // sent the key that stores the row.
    v->grid()->setFocus();
    QTest::keyClick(v->grid(), Qt::Key_F9);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NOMBRES_ALMACENES WHERE ALMACEN = '03'"), 1);

    // The button: "No" keeps it, "Yes" deletes it.
    ASSERT_TRUE(dm().TNombresAlmacenes->locate("ALMACEN", {db::Value("03")}));
    // The question is asked while click() is still running, so its answer must be queued
    // beforehand. The text is matched too: the button and Ctrl+Delete word their questions
    // differently.
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar este Almacen ?", ui::Result::No);
    v->findChild<QToolButton*>("btnEliminar")->click();
    // The two warehouses of SetUp plus 03: answering "No" removed nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NOMBRES_ALMACENES"), 3);
    msgs.expect(ui::MessageKind::Confirmation, "Desea eliminar este Almacen ?", ui::Result::Yes);
    v->findChild<QToolButton*>("btnEliminar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM NOMBRES_ALMACENES WHERE ALMACEN = '03'"), 0);

    // Ctrl+Delete asks its own question.
    ASSERT_TRUE(dm().TNombresAlmacenes->locate("ALMACEN", {db::Value("02")}));
    msgs.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este Almacén?"), ui::Result::Yes);
    QTest::keyClick(v->grid(), Qt::Key_Delete, Qt::ControlModifier);
    // Only 01 is left, since 03 went with the button and 02 with the key.
    EXPECT_EQ(count("SELECT COUNT(*) FROM NOMBRES_ALMACENES"), 1);
    v->close();
    EXPECT_FALSE(dm().TNombresAlmacenes->isActive());
}

// Typing into a stored warehouse's name changes it, with no edit button
// pressed first; "✔" stores it.
TEST_F(Almacenes, AStoredWarehouseTakesTheNameTypedIntoItsRow) {
    auto v = std::make_unique<TFAlmacenes>(dm());
    muestra(v.get());
    ui::DataGrid* g = v->grid();
    ui::DatasetModel* m = g->datasetModel();
    // Row 1 is the second warehouse. The assert below makes sure of that before anything is typed
    // into it.
    const QModelIndex nombre = m->index(1, m->columnOf("NOMBRE"));
    ASSERT_EQ(nombre.data().toString(), "TIENDA");
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(nombre).center());
    // The focus widget is looked up again for each character, so if the first key opens an editor
    // that takes the focus, the rest go there. The typed text must replace the old name: appending
    // would give TIENDATIENDA CENTRO.
    for (const QChar c : QString("TIENDA CENTRO")) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    QTest::mouseClick(v->barra()->navigator()->button(ui::DbNavigator::Post), Qt::LeftButton);
    // Back in Browse means the post went through. On failure the messages shown are printed, which
    // tell why it did not.
    EXPECT_EQ(dm().TNombresAlmacenes->state(), db::DatasetState::Browse) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(scalar("SELECT NOMBRE FROM NOMBRES_ALMACENES WHERE ALMACEN = '02'").asString(), "TIENDA CENTRO");
    v->close();
}

TEST_F(Almacenes, TheChosenWarehouseBecomesTheUsersAndIsSaved) {
    ParametrosUsuario.Usuario = "SYSDBA";
    ParametrosUsuario.Almacen = "01";
    // The stored row and the value in memory both start at 01, so finding 02 in each at the end
    // proves that both were changed.
    exec("INSERT INTO PARAMETROS_USUARIO (USUARIO, ALMACEN) VALUES ('SYSDBA', '01')");
    auto v = std::make_unique<TFSeleccionAlmacen>(dm());
    muestra(v.get());
    ui::DatasetModel* modelo = v->grid()->datasetModel();
    // The user's warehouse stands out.
    EXPECT_EQ(modelo->data(modelo->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::cyan));
    // A cell without a background of its own gives an empty variant, which converts to an invalid
    // colour.
    EXPECT_FALSE(modelo->data(modelo->index(1, 0), Qt::BackgroundRole).value<QColor>().isValid());
    EXPECT_EQ(modelo->headerData(0, Qt::Horizontal).toString(), "ALM");

    // Moving down in the grid must also move the dataset's current row, as the next check confirms
    // before OK is pressed.
    QTest::keyClick(v->grid(), Qt::Key_Down);
    EXPECT_EQ((*dm().TNombresAlmacenes)["ALMACEN"].asString(), "02");
    v->botonOK()->click();
    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(ParametrosUsuario.Almacen, "02");
    EXPECT_EQ(scalar("SELECT ALMACEN FROM PARAMETROS_USUARIO WHERE USUARIO = 'SYSDBA'").asString(), "02");
    v.reset();
    EXPECT_FALSE(dm().TNombresAlmacenes->isActive());
}

// The example of the generator: prefix A with counts 2, 3 and 1 makes
// twelve positions; the occupancy is lost until "Verificar" runs, which
// takes only repairs not delivered.
TEST_F(Almacenes, GenerarBuildsThePositionsOfTheMaskAndVerificarFindsTheDevices) {
    // The first two counts run from 1 and the last from 0 up to its value, so this row gives 2 x 3
    // x 2 = 12 codes. Row B gives 1 x 1 x 1 = 1, and row C none because its first count is 0: 13
    // in all, with VIEJA gone.
    exec("INSERT INTO GENERADOR_POSICIONES (POSICION1, POSICION2, POSICION3, POSICION4) VALUES ('A', 2, 3, 1)");
    exec("INSERT INTO GENERADOR_POSICIONES (POSICION1, POSICION2, POSICION3, POSICION4) VALUES ('B', 1, 1, 0)");
    exec("INSERT INTO GENERADOR_POSICIONES (POSICION1, POSICION2, POSICION3, POSICION4) VALUES ('C', 0, 5, 5)");
    exec("INSERT INTO SITUACIONES (SITUACION, APARATO) VALUES ('VIEJA', 'X1')");
    auto v = std::make_unique<TFGenPosiciones>(dm());
    muestra(v.get());
    EXPECT_EQ(v->mascara()->text(), "%s%2.2d%2.2d%2.2d");
    v->findChild<QToolButton*>("btnGenerar")->click();
    EXPECT_EQ(posiciones(), QStringList({"A010100", "A010101", "A010200", "A010201", "A010300", "A010301", "A020100",
                                         "A020101", "A020200", "A020201", "A020300", "A020301", "B010100"}));
    EXPECT_EQ(dm().TSituaciones->recordCount(), 13) << "the grid shows them";
    captura(v.get(), "posiciones");

    exec(
        "INSERT INTO REPARACIONES (NUMERO, TIPO_REPARACION, PROCESO, SERIE, SITUACION_ALMACEN) "
        "VALUES (901, '1', 1, 'SN-901', 'A010200')");
    exec(
        "INSERT INTO REPARACIONES (NUMERO, TIPO_REPARACION, PROCESO, SERIE, SITUACION_ALMACEN) "
        "VALUES (902, '1', 8, 'SN-902', 'A020100')");
    // Every position gets a wrong device first, so the checks show that "Verificar" clears the 12
    // without a pending repair as well as filling in A010200.
    exec("UPDATE SITUACIONES SET APARATO = 'OTRO'");
    v->findChild<QToolButton*>("btnVerificar")->click();
    EXPECT_EQ(scalar("SELECT APARATO FROM SITUACIONES WHERE SITUACION = 'A010200'").asString(), "SN-901");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SITUACIONES WHERE APARATO IS NOT NULL"), 1) << "delivered ones free theirs";

    // Closing stores the mask typed.
    teclea(v->mascara(), "%s-%d-%d-%d");
    v->close();
    EXPECT_EQ(scalar("SELECT MASCARAPOSICIONES FROM PARAMETROS WHERE ID = 0").asString(), "%s-%d-%d-%d");
    EXPECT_FALSE(dm().TGenPos->isActive());
    EXPECT_FALSE(dm().TSituaciones->isActive());
}

// A mask that would reach a formatter's pointer or width tricks is refused
// with its message, by "Generar" and by closing: nothing changes, the window stays.
TEST_F(Almacenes, AHostileMaskIsRefusedAndThePositionsKept) {
    exec("INSERT INTO GENERADOR_POSICIONES (POSICION1, POSICION2, POSICION3, POSICION4) VALUES ('A', 1, 1, 0)");
    exec("INSERT INTO SITUACIONES (SITUACION, APARATO) VALUES ('VIEJA', 'X1')");
    Parametros.MascaraPosiciones = "%s%2.2d%2.2d%2.2d";
    // The mask is stored as well as held in memory, so each refused close below can be checked to
    // have left the row as it was.
    exec("UPDATE PARAMETROS SET MASCARAPOSICIONES = '%s%2.2d%2.2d%2.2d' WHERE ID = 0");
    auto v = std::make_unique<TFGenPosiciones>(dm());
    muestra(v.get());
    for (const char* hostil : {"%s%n%d%d", "%s%999999999d%d%d", "%s%s%s%s"}) {
        SCOPED_TRACE(hostil);
        teclea(v->mascara(), hostil);
        // Cleared before each action, so that a count of 1 belongs to that action alone.
        msgs.clear();
        v->findChild<QToolButton*>("btnGenerar")->click();
        ASSERT_EQ(msgs.count(), 1);
        EXPECT_EQ(msgs.messages()[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(msgs.messages()[0].text.contains(QString::fromUtf8(hostil)))
            << msgs.messages()[0].text.toStdString();
        EXPECT_EQ(posiciones(), QStringList({"VIEJA"}));
        // The device is checked as well as the code, because a regenerated position would lose it.
        EXPECT_EQ(scalar("SELECT APARATO FROM SITUACIONES").asString(), "X1");

        msgs.clear();
        v->close();
        EXPECT_EQ(msgs.count(), 1);
        // The next round types into this same window, so it depends on the close having been
        // refused.
        EXPECT_TRUE(v->isVisible()) << "the window stays";
        EXPECT_EQ(scalar("SELECT MASCARAPOSICIONES FROM PARAMETROS WHERE ID = 0").asString(), "%s%2.2d%2.2d%2.2d");
    }
    // A code longer than the column is refused as a whole: the old positions stay.
    teclea(v->mascara(), "%s%15d%d%d");
    // This mask is well formed, as a width of 15 is accepted, but its code is not: A, 15
    // characters, 1 and 0 make 18, over the limit of 15.
    msgs.clear();
    v->findChild<QToolButton*>("btnGenerar")->click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.messages()[0].text.contains(QStringLiteral("tiene más de 15 caracteres")))
        << msgs.messages()[0].text.toStdString();
    EXPECT_EQ(posiciones(), QStringList({"VIEJA"}));
    teclea(v->mascara(), "%s%2.2d%2.2d%2.2d");
    v->close();
    EXPECT_FALSE(v->isVisible());
}

// "Cancelar" of the progress window stops the generation with nothing changed.
TEST_F(Almacenes, StoppingTheGenerationKeepsTheOldPositions) {
    // These counts give 20 x 20 x 21 = 8400 codes, so there is a long run to interrupt.
    exec("INSERT INTO GENERADOR_POSICIONES (POSICION1, POSICION2, POSICION3, POSICION4) VALUES ('A', 20, 20, 20)");
    exec("INSERT INTO SITUACIONES (SITUACION) VALUES ('VIEJA')");
    auto v = std::make_unique<TFGenPosiciones>(dm());
    muestra(v.get());
    QTimer usuario;
    // Armed before the click, because the generation runs inside click() and the cancel has to
    // arrive while it is under way.
    cancelaAlEmpezar(usuario);
    v->findChild<QToolButton*>("btnGenerar")->click();
    EXPECT_EQ(posiciones(), QStringList({"VIEJA"}));
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Proceso detenido: no se ha cambiado nada.")});
}

// The repair order's chooser: every position, the search moving to the
// nearest code, OK handing the code back through the registry's slot.
TEST_F(Almacenes, TheChooserHandsBackThePositionPicked) {
    for (const char* s : {"A0101", "A0102", "B0101", "C0101"})
        exec("INSERT INTO SITUACIONES (SITUACION) VALUES (:S)", {{"S", s}});
    auto v = std::make_unique<TVlocSituacion>(dm());
    muestra(v.get());
    EXPECT_EQ(dm().TSituaciones->recordCount(), 4);
    QTest::keyClicks(v->busqueda(), "B");
    EXPECT_EQ((*dm().TSituaciones)["SITUACION"].asString(), "B0101");
    // The search text is now B1. B0101 sorts before it, as 0 comes before 1, so the next code is
    // C0101.
    QTest::keyClicks(v->busqueda(), "1");
    EXPECT_EQ((*dm().TSituaciones)["SITUACION"].asString(), "C0101") << "nearest at or after B1";
    v->botonOK()->click();
    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(v->SituacionSeleccionada, "C0101");
    v.reset();
    EXPECT_FALSE(dm().TSituaciones->isActive());

    // Through the slot, as the main window calls it; "Cancelar" chooses nothing.
    TDM* anterior = DM;
    // The slot is handed no data module, so the global one points at the test's while it is used
    // and is put back at the end.
    DM = &dm();
    stock::RegistraVentanas();
    // A value that no position has, to show that cancelling leaves the caller's string untouched.
    QString elegida = "SIN CAMBIO";
    // Selecciona does not return until the dialog closes, so the press is queued first and runs
    // from the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<TVlocSituacion*>(QApplication::activeModalWidget());
        if (w) w->findChild<QPushButton*>("BitBtn2")->click();
    });
    EXPECT_FALSE(registry::entradas().TVlocSituacion.Selecciona(nullptr, elegida));
    EXPECT_EQ(elegida, "SIN CAMBIO");
    QTimer::singleShot(0, [] {
        auto* w = qobject_cast<TVlocSituacion*>(QApplication::activeModalWidget());
        if (!w) return;
        // A complete code lands exactly on its position, so OK returns A0102 and not a neighbour.
        QTest::keyClicks(w->busqueda(), "A0102");
        w->botonOK()->click();
    });
    EXPECT_TRUE(registry::entradas().TVlocSituacion.Selecciona(nullptr, elegida));
    EXPECT_EQ(elegida, "A0102");
    DM = anterior;
}

}  // namespace
