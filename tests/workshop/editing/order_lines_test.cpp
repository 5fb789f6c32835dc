// The grids' rules over real line, movement and order datasets: lookups
// by column, price kind, posting on leaving a grid, movement amounts and
// the stock blocking of marked lines through the module's stock moves.

#include "editing_fixture.h"
#include "datamodule/stock_ops.h"
#include "platform/ui/support/scripted_messages.h"
#include "workshop/editing/order_lines.h"

#include <gtest/gtest.h>

namespace {

using workshop::GridOrden;
using workshop::OperacionesLineas;
using workshop::ReglasLineas;

// The customer's price kind counts on a type 1 order alone; types 2 and 3 bring their own.
TEST(TipoPrecioLinea, FromTheCustomerOnlyWithoutWarranty) {
    struct Caso {
        QString tipoReparacion;
        int cliente;
        bool pvp;
        int esperado;
    };
    // With customer kind 4, type 1 gives 4, type 2 gives 2 and type 3 gives 3. The retail flag
    // turns types 1 and 3 into kind 1, but leaves type 2 at 2.
    const Caso casos[] = {
        {"1", 4, false, 4}, {"1", 3, true, 1},  {"2", 4, false, 2},
        {"2", 4, true, 2},  {"3", 4, false, 3}, {"3", 4, true, 1},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(workshop::TipoPrecioLinea(
                      c.tipoReparacion, [&] { return c.cliente; }, c.pvp),
                  c.esperado)
            << c.tipoReparacion.toStdString() << " " << c.pvp;
}

class LineasTest : public test::EditingTest {
protected:
    // Lookups and calculations are replaced by entries in llamadas, so a test can compare which
    // ran, in what order and with which arguments. Stock moves alone go to the real module, since
    // the blocking test checks the stored figures.
    OperacionesLineas ops() {
        OperacionesLineas o;
        // Refers to the fixture's member, not to a local copy, so the lambdas can go on using it
        // after ops returns.
        auto& l = llamadas;
        o.BuscaTipoPrecio = [](const QString&) { return 4; };
        o.BuscaRecambios = [&l](const QString& alm, db::Dataset&, int tp, bool sinStock, bool cb) {
            l << QString("BuscaRecambios(%1,%2,%3,%4)").arg(alm).arg(tp).arg(sinStock).arg(cb);
        };
        o.BuscaRecambiosporDescripcion = [&l](const QString& alm, db::Dataset&, int tp, bool sinStock) {
            l << QString("BuscaRecambiosporDescripcion(%1,%2,%3)").arg(alm).arg(tp).arg(sinStock);
        };
        o.BuscaIRIS = [&l](const QString& col, db::Dataset&) { l << "BuscaIRIS(" + col + ")"; };
        o.CalculosLinea = [&l](db::Dataset&) { l << "CalculosLinea"; };
        o.ActualizaStock = [this](const QString& a, const QString& c, double u, int s) {
            dm().Stock().ActualizaStock(a, c, u, s);
        };
        return o;
    }
};

TEST_F(LineasTest, ColumnExitLooksUpByColumnAndCalculates) {
    db::Dataset& orden = ordenEditada();
    orden["TIPO_REPARACION"].setAsString("1");
    // Differs from the "01" given to ReglasLineas below, to tell the two apart: repair lines
    // search the order's warehouse, quote lines the default one.
    orden["ALMACEN"].setAsString("02");
    db::TableDataset& lineas = tabla("LINEAS_REPARACION");
    struct Caso {
        GridOrden grid;
        QString columna;
        QString codigo;  // the line's CODIGO_RECAMBIO
        QStringList llamadas;
    };
    // The arguments read warehouse, price kind, whether articles without stock are allowed and,
    // for codes, whether barcodes are in use. A description search allows them for quote lines (1)
    // but not for repair lines (0). The line's calculation runs last in each case, even where
    // nothing is looked up.
    const Caso casos[] = {
        {GridOrden::LineasReparacion, "CODIGO_RECAMBIO", "", {"BuscaRecambios(02,4,1,1)", "CalculosLinea"}},
        {GridOrden::LineasPresupuesto, "CODIGO_RECAMBIO", "", {"BuscaRecambios(01,4,1,1)", "CalculosLinea"}},
        {GridOrden::LineasReparacion, "DESCRIPCION", "", {"BuscaRecambiosporDescripcion(02,4,0)", "CalculosLinea"}},
        {GridOrden::LineasPresupuesto, "DESCRIPCION", "", {"BuscaRecambiosporDescripcion(01,4,1)", "CalculosLinea"}},
        {GridOrden::LineasReparacion, "DESCRIPCION", "A-1", {"CalculosLinea"}},  // has a code: no search
        {GridOrden::LineasReparacion, "IRIS_SINTOMA", "", {"BuscaIRIS(IRIS_SINTOMA)", "CalculosLinea"}},
        {GridOrden::LineasPresupuesto, "IRIS_SINTOMA", "", {"CalculosLinea"}},
        {GridOrden::LineasReparacion, "UNIDADES", "", {"CalculosLinea"}},
    };
    ReglasLineas r(orden, ops(), "01", false);
    for (const Caso& c : casos) {
        llamadas.clear();
        lineas.append();
        if (!c.codigo.isEmpty()) lineas["CODIGO_RECAMBIO"].setAsString(c.codigo);
        r.SalidaColumna(c.grid, lineas, c.columna, true);
        EXPECT_EQ(llamadas, c.llamadas) << c.columna.toStdString();
        lineas.cancel();
    }
    // A browsing grid: nothing, and a warranty order looks up with kind 2.
    llamadas.clear();
    // The last cancel left the dataset browsing, which is the state this call needs: leaving a
    // column of a row nobody is editing must not search or calculate.
    r.SalidaColumna(GridOrden::LineasReparacion, lineas, "CODIGO_RECAMBIO", false);
    EXPECT_TRUE(llamadas.isEmpty());
    orden["TIPO_REPARACION"].setAsString("2");
    lineas.append();
    r.SalidaColumna(GridOrden::LineasReparacion, lineas, "CODIGO_RECAMBIO", false);
    // The stub would answer 4 for any customer, so a 2 shows that the order's type decided.
    EXPECT_EQ(r.tipoPrecio(), 2);
    lineas.cancel();
}

TEST_F(LineasTest, LeavingAGridPostsOnlyAFilledRow) {
    ordenEditada(900010);
    db::TableDataset& lineas = tabla("LINEAS_REPARACION");
    lineas.append();
    lineas["ID"].setAsInt(1);
    lineas["NUMERO"].setAsInt(900010);
    lineas["DESCRIPCION"].setAsString("");
    // Static, so it needs neither an order nor operations: grid kind and row are enough to decide
    // whether to post.
    ReglasLineas::SalidaGrid(GridOrden::LineasReparacion, lineas);
    EXPECT_TRUE(lineas.isEditing());  // empty description: left unposted
    lineas["DESCRIPCION"].setAsString("PANTALLA");
    ReglasLineas::SalidaGrid(GridOrden::LineasReparacion, lineas);
    EXPECT_FALSE(lineas.isEditing());
    // Read from the table, to show that the row was stored and not merely taken out of edit.
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM LINEAS_REPARACION WHERE ID = 1").asString(), "PANTALLA");

    db::TableDataset& mov = tabla("REPARACIONES_MOV");
    mov.append();
    mov["ID"].setAsInt(1);
    // What makes a row worth posting depends on the grid: a movement needs its code, and an ID
    // alone is not enough. The same row asked about as Estados is refused even with the code
    // filled in.
    EXPECT_FALSE(ReglasLineas::DebePublicar(GridOrden::Movimientos, mov));
    mov["CODIGO_MOVIMIENTO"].setAsString("M1");
    EXPECT_TRUE(ReglasLineas::DebePublicar(GridOrden::Movimientos, mov));
    EXPECT_FALSE(ReglasLineas::DebePublicar(GridOrden::Estados, mov));
    mov.cancel();
}

TEST_F(LineasTest, MovementAmountAndPaidFlag) {
    struct Caso {
        const char* unidades;
        const char* precio;
        const char* importe;  // after the exit; starts at 9
    };
    // The amount is units times price kept to four decimals, but a zero in either factor leaves it
    // alone, so an amount typed by hand is not wiped out.
    const Caso casos[] = {
        {"2", "10.5", "21.0000"},
        {"1.333", "0.3333", "0.4443"},  // 0.4442889 at four decimals
        {"0", "10", "9.0000"},          // no units: the amount stays
        {"3", "0", "9.0000"},
    };
    db::TableDataset& mov = tabla("REPARACIONES_MOV");
    for (const Caso& c : casos) {
        mov.append();
        mov["UNIDADES"].setAsString(c.unidades);
        mov["PRECIO"].setAsString(c.precio);
        // A start value that no product here yields, so an untouched amount can be told from a
        // calculated one.
        mov["IMPORTE"].setAsString("9");
        ReglasLineas::SalidaColumnaMovimiento(mov);
        EXPECT_EQ(mov["IMPORTE"].value().asDecimal(4).toString(), c.importe) << c.unidades << " x " << c.precio;
        mov.cancel();
    }
    exec("INSERT INTO REPARACIONES_MOV (ID, NUMERO, CODIGO_MOVIMIENTO, SALDADO) VALUES (5, 1, 'M1', FALSE)");
    // The row was inserted behind the dataset's back, and the toggle works on the current row, so
    // it has to be loaded first.
    mov.refresh();
    ReglasLineas::AlternaSaldado(mov);
    // The toggle puts the row into edit but does not save it; posting is left to the caller.
    EXPECT_TRUE(mov.isEditing());
    EXPECT_TRUE(mov["SALDADO"].asBool());
    mov.post();
    ReglasLineas::AlternaSaldado(mov);
    EXPECT_FALSE(mov["SALDADO"].asBool());
}

TEST_F(LineasTest, BlockingStockTakesMarkedLinesOnce) {
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK) VALUES ('A-1', 'PANTALLA', TRUE)");
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'A-1', 10)");
    // Two lines of the same article, of which just the first is marked with S. Taking both would
    // remove 3 + 5 = 8 units instead of 3.
    exec(
        "INSERT INTO LINEAS_REPARACION (ID, NUMERO, CODIGO_RECAMBIO, UNIDADES, DESCONTAR) "
        "VALUES (1, 7, 'A-1', 3, 'S')");
    exec(
        "INSERT INTO LINEAS_REPARACION (ID, NUMERO, CODIGO_RECAMBIO, UNIDADES, DESCONTAR) "
        "VALUES (2, 7, 'A-1', 5, 'N')");
    db::Dataset& orden = ordenEditada();
    orden["ALMACEN"].setAsString("01");
    db::TableDataset& lineas = tabla("LINEAS_REPARACION");
    ReglasLineas r(orden, ops(), "01", false);
    auto stock = [&] { return scalar("SELECT STOCK FROM ALMACENES WHERE ALMACEN = '01'").asDouble(); };

    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaBloqueaStock, ui::Result::No);
    // The result is the number of lines taken. Refusing the question gives 0 and leaves the stock
    // alone.
    EXPECT_EQ(r.BloqueaStock(lineas), 0);
    EXPECT_EQ(stock(), 10);

    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaBloqueaStock, ui::Result::Yes);
    EXPECT_EQ(r.BloqueaStock(lineas), 1);
    // 10 - 3 = 7: the unmarked line of 5 units is not counted.
    EXPECT_EQ(stock(), 7);
    // Changing the mark to N is what keeps a second run from taking the same units again.
    EXPECT_EQ(scalar("SELECT DESCONTAR FROM LINEAS_REPARACION WHERE ID = 1").asString(), "N");

    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaBloqueaStock, ui::Result::Yes);
    EXPECT_EQ(r.BloqueaStock(lineas), 0);  // already "N": not taken a second time
    EXPECT_EQ(stock(), 7);

    // The quote lines of this schema have no DESCONTAR column: nothing is marked.
    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaBloqueaStock, ui::Result::Yes);
    // The question still comes first, and then the missing column is treated as no marked lines,
    // not as an error.
    EXPECT_EQ(r.BloqueaStock(tabla("LINEAS_PRES_REP")), 0);
}

// The second argument stands for the selected row, which gets a darker shade of the same colour:
// green 255 falls to 128 when paid, and red likewise when unpaid.
TEST(ColoresGrid, PaidFlagAndReservedLines) {
    EXPECT_EQ(workshop::ColorSaldado(true, false).fondo, QColor(0, 255, 0));
    EXPECT_EQ(workshop::ColorSaldado(true, true).fondo, QColor(0, 128, 0));
    EXPECT_EQ(workshop::ColorSaldado(false, false).fondo, QColor(255, 0, 0));
    EXPECT_EQ(workshop::ColorSaldado(false, true).fondo, QColor(128, 0, 0));
    EXPECT_TRUE(workshop::ColorSaldado(false, true).sinTexto);
    const auto reservada = workshop::ColorLineaReparacion("R", false);
    EXPECT_EQ(reservada.fondo, QColor(255, 255, 0));
    EXPECT_EQ(reservada.texto, QColor(255, 0, 0));
    // An invalid colour means the row has none of its own. Selection wins over the reserved
    // yellow, and a line marked S is not coloured at all.
    EXPECT_FALSE(workshop::ColorLineaReparacion("R", true).fondo.isValid());
    EXPECT_FALSE(workshop::ColorLineaReparacion("S", false).fondo.isValid());
    EXPECT_EQ(workshop::DestinoArticuloRapido(GridOrden::LineasPresupuesto), GridOrden::LineasPresupuesto);
    // A quickly added article goes to the quote when that is the grid in use. From the movements
    // grid, or with no grid at all, it goes to the repair lines.
    EXPECT_EQ(workshop::DestinoArticuloRapido(GridOrden::Movimientos), GridOrden::LineasReparacion);
    EXPECT_EQ(workshop::DestinoArticuloRapido(std::nullopt), GridOrden::LineasReparacion);
}

}  // namespace
