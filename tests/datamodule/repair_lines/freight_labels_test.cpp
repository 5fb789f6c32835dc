// Courier freight from the rate table, the order's amounts on the order
// itself, and label rows of document lines.

#include "repair_lines_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/error.h"

#include <gtest/gtest.h>

namespace test {
namespace {

class Freight : public RepairLinesTest {
protected:
    // The base SetUp resets Parametros and EsSATPhilips, so it has to run before the two settings
    // below or they would be lost.
    void SetUp() override {
        RepairLinesTest::SetUp();
        EsSATPhilips = true;
        Parametros.Halcourier = "HALCOURIER";
        // Only the first element names std::tuple: the list's type is deduced from it and the
        // later brace lists convert to that type, so its three numbers must stay doubles.
        for (const auto& [peso, peninsula, baleares] :
             {std::tuple{1.0, 5.0, 8.0}, {5.0, 9.0, 14.0}, {10.0, 15.0, 22.0}})
            exec("INSERT INTO TARIFAPORTESHC (PESO, PENINSULA, BALEARES) VALUES (:P, :N, :B)",
                 {{"P", peso}, {"N", db::Value::money(peninsula)}, {"B", db::Value::money(baleares)}});
    }

    // T_PORTES_SALIDA after the freight of an order (which had 99.00).
    double portes(const QString& agencia, const QString& tipo, bool domicilio, const QString& distrito, double peso,
                  double peso2) {
        // The 99.00 stored here tells "left alone" from "set to zero": a result of 99 means the
        // freight code did not write, 0 means it wrote that no band applies.
        orden({{"AGENCIA", agencia},
               {"TIPO_REPARACION", tipo},
               {"ENTREGA_EN_DOMICILIO", domicilio},
               {"T_PORTES_SALIDA", db::Value::money(99)}});
        R().edit();
        dm().Reparaciones().PortesHalcourier(distrito, peso, peso2);
        // The amount is read before cancel(), which throws the edit away. The empty BeforeCancel
        // handler has to be in place before that call and lasts until the method returns.
        const double r = R()["T_PORTES_SALIDA"].asDouble();
        db::HandlerHook sinReglas(R(), db::DatasetEvent::BeforeCancel, {});
        R().cancel();
        return r;
    }
};

TEST_F(Freight, ByWeightBands) {
    struct Caso {
        const char* nombre;
        const char* agencia;
        const char* tipo;
        bool domicilio;
        const char* distrito;
        double peso, peso2, esperado;
    } casos[] = {
        {"a light parcel to the mainland", "HALCOURIER", "2", false, "28001", 0.5, 0, 5},
        {"a band's own weight takes the next band", "HALCOURIER", "2", false, "28001", 1.0, 0, 9},
        {"two parcels to the Balearic Islands", "HALCOURIER", "2", false, "07001", 0.5, 3, 22},
        {"home exchange charges the first parcel only", "HALCOURIER", "2", true, "07001", 0.5, 3, 8},
        {"above every band", "HALCOURIER", "2", false, "28001", 12, 0, 0},
        {"no weight", "HALCOURIER", "2", false, "28001", 0, 0, 0},
        {"another carrier keeps its freight", "SEUR", "2", false, "28001", 0.5, 0, 99},
        {"a repair out of warranty keeps it", "HALCOURIER", "1", false, "28001", 0.5, 0, 99},
    };
    // Each call of portes stores a new order under the next number, so no case sees the amounts of
    // the one before.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_DOUBLE_EQ(portes(c.agencia, c.tipo, c.domicilio, c.distrito, c.peso, c.peso2), c.esperado);
    }
}

// Each step takes away one condition for the freight and expects the stored 99.00 to survive, with
// a parcel that would otherwise cost 5.00.
TEST_F(Freight, OnlyForAPhilipsAgentWithItsRateTable) {
    EsSATPhilips = false;
    EXPECT_DOUBLE_EQ(portes("HALCOURIER", "2", false, "28001", 0.5, 0), 99);
    EsSATPhilips = true;
    // Carrier setting and order's carrier are both empty here, so a bare comparison would find
    // them equal. The 99.00 shows that an empty setting switches the freight off.
    Parametros.Halcourier.clear();
    EXPECT_DOUBLE_EQ(portes("", "2", false, "28001", 0.5, 0), 99);
    Parametros.Halcourier = "HALCOURIER";
    // An empty rate table is not the same as a weight above every band: here the amount stays at
    // 99.00, there it becomes 0.
    exec("DELETE FROM TARIFAPORTESHC");
    EXPECT_DOUBLE_EQ(portes("HALCOURIER", "2", false, "28001", 0.5, 0), 99);
}

TEST_F(Freight, OrderAmountsOnTheOrder) {
    // The order's own columns through the plain calculations, taxes from the table.
    exec("UPDATE OR INSERT INTO TIPOS_DE_IVA (TIPO, IVA) VALUES ('7', 21) MATCHING (TIPO)");
    // The order below names this address through DEPOSITARIO and CODIGO_ENVIO. Its district 07010
    // is what leads to the Balearic price.
    exec("INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO, DISTRITO) VALUES ('DEP', '01', '07010')");
    orden({{"TIPO_IVA", QString("7")},
           {"TIPO_IVA_GARANTIA", QString("7")},
           {"C_TIPO_PRECIO", QString("1")},
           {"C_PRECIO_MANO_OBRA", db::Value::money(30)},
           {"F_HORAS", 1},
           {"F_MINUTOS", 30},
           {"C_TIPO_TRABAJOS", QString("1")},
           {"C_TIPO_PORTES_SALIDA", QString("2")},
           {"T_MATERIALES", db::Value::money(10)},
           {"C_TIPO_RECAMBIOS", QString("1")},
           {"AGENCIA", QString("HALCOURIER")},
           {"TIPO_REPARACION", QString("2")},
           {"DEPOSITARIO", QString("DEP")},
           {"CODIGO_ENVIO", QString("01")},
           {"PESO", 2.0},
           {"PESO2", 0.0}});
    // No edit() comes before this call, so the calculation itself must put the order into edit
    // state. The check that follows is an ASSERT because the later field writes need that state.
    dm().Reparaciones().CalculosReparacion();
    ASSERT_TRUE(R().isEditing());
    // Labour is 1.5 h x 30.00 = 45.00; with 10.00 of parts the gross is 55.00, and 21 % VAT
    // (11.55) brings it to 66.55. The outbound carriage is missing from the customer's side
    // because its payer code is "2".
    EXPECT_DOUBLE_EQ(R()["T_MANO_OBRA"].asDouble(), 45);
    EXPECT_DOUBLE_EQ(R()["F_BRUTO"].asDouble(), 55);
    EXPECT_DOUBLE_EQ(R()["F_LIQUIDO"].asDouble(), 66.55);
    // Balearic freight of a 2 kg parcel, paid by the warranty company.
    EXPECT_DOUBLE_EQ(R()["T_PORTES_SALIDA"].asDouble(), 14);
    EXPECT_DOUBLE_EQ(R()["G_PORTES_SALIDA"].asDouble(), 14);
    // The warranty side carries the carriage alone: 14.00 plus 21 % VAT (2.94) is 16.94.
    EXPECT_DOUBLE_EQ(R()["G_LIQUIDO"].asDouble(), 16.94);
    EXPECT_EQ(dm().Reparaciones().GetFactorGarantia("C_TIPO_PORTES_SALIDA"), 1);
    EXPECT_EQ(dm().Reparaciones().GetFactorCliente("C_TIPO_PORTES_SALIDA"), 0);

    // No quote date: the quote side is left alone.
    R()["P_LIQUIDO"].setAsMoney(3.0);
    dm().Reparaciones().CalculosPresupuesto();
    EXPECT_DOUBLE_EQ(R()["P_LIQUIDO"].asDouble(), 3);
    // With a quote date the quote side is calculated and the 3.00 is overwritten: 2 h x 30.00 =
    // 60.00, plus 21 % VAT is 72.60. The 10.00 in T_MATERIALES belongs to the repair and does not
    // enter the quote.
    R()["F_PRESUPUESTO"].setAsDate(QDate(2026, 1, 10));
    R()["P_HORAS"].setAsInt(2);
    dm().Reparaciones().CalculosPresupuesto();
    EXPECT_DOUBLE_EQ(R()["P_LIQUIDO"].asDouble(), 72.6);
    db::HandlerHook sinReglas(R(), db::DatasetEvent::BeforeCancel, {});
    R().cancel();
}

// Label rows are kept per operator in ETIART. The data holds one old row of the test user, which a
// new run must replace, and one of another operator, which must survive.
class Labels : public RepairLinesTest {
protected:
    void SetUp() override {
        RepairLinesTest::SetUp();
        exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, PRECIO) VALUES ('A1', 'Artículo uno', 10)");
        exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO) VALUES ('A2', 'Artículo dos')");
        // Document 5 has a priced article, a line with no units and a code that is not in
        // ARTICULOS. Document 6 is there to show up in the counts if the filter by document fails.
        for (const auto& [albaran, codigo, unidades] :
             {std::tuple{5, "A1", 3.0}, {5, "A2", 0.0}, {5, "NOEXISTE", 1.0}, {6, "A1", 9.0}})
            exec("INSERT INTO LINEAS_ALBARANES_ENTRADA (ALBARAN, CODIGO_RECAMBIO, UNIDADES) VALUES (:A, :C, :U)",
                 {{"A", albaran}, {"C", QString(codigo)}, {"U", unidades}});
        exec("INSERT INTO ETIART (OPERADOR, CODIGO_ARTICULO) VALUES ('PRUEBAS', 'VIEJA')");
        exec("INSERT INTO ETIART (OPERADOR, CODIGO_ARTICULO) VALUES ('OTRO', 'SUYA')");
    }
    // The condition is pasted after AND, so the default "1 = 1" keeps the statement valid when all
    // the user's rows are wanted. PRUEBAS is the user that the base SetUp puts in
    // ParametrosUsuario.
    qint64 mias(const QString& donde = "1 = 1") {
        return count("SELECT COUNT(*) FROM ETIART WHERE OPERADOR = 'PRUEBAS' AND " + donde);
    }
};

// Two copies give 3 x 2 = 6 rows for A1, none for A2 with its 0 units, and 1 x 2 = 2 for the
// unknown code: 8 in all.
TEST_F(Labels, UnitsTimesCopiesPerLine) {
    msgs->expect(ui::MessageKind::Input, QStringLiteral("Nº de Etiquetas"), ui::Result::Ok, "2");
    dm().LineasStock().GeneraEtiquetasAlbaranes("LINEAS_ALBARANES_ENTRADA", "ALBARAN", 5);
    EXPECT_EQ(mias(), 8);
    EXPECT_EQ(mias("CODIGO_ARTICULO = 'A1' AND DESCRIPCION_ARTICULO = 'Artículo uno' AND PRECIO = 10"), 6);
    // An article that is not on file still gives its labels, with the user alone.
    EXPECT_EQ(mias("CODIGO_ARTICULO IS NULL AND DESCRIPCION_ARTICULO IS NULL"), 2);
    EXPECT_EQ(mias("CODIGO_ARTICULO = 'VIEJA'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ETIART WHERE OPERADOR = 'OTRO'"), 1);
}

// Zero or a negative number gives no labels, yet the user's old rows still go. Text that is not a
// number, or no text, counts as one copy: 3 + 0 + 1 = 4 rows. The last two cases also show that a
// run replaces the previous one, or the final count would be 8.
TEST_F(Labels, CopiesTyped) {
    struct Caso {
        const char* respuesta;
        qint64 filas;
    } casos[] = {{"-1", 0}, {"0", 0}, {"abc", 4}, {"", 4}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.respuesta);
        msgs->reply(ui::Result::Ok, c.respuesta);
        dm().LineasStock().GeneraEtiquetasAlbaranes("LINEAS_ALBARANES_ENTRADA", "ALBARAN", 5);
        EXPECT_EQ(mias(), c.filas);
    }
}

// Table and column names are checked before anything else happens: the user is not asked for the
// number of copies and the old label row is still there after both calls.
TEST_F(Labels, OnlyTheProgramsOwnLineTables) {
    EXPECT_THROW(dm().LineasStock().GeneraEtiquetasAlbaranes("LINEAS_ALBARANES_ENTRADA", "ALBARAN = 5 OR 1", 5),
                 db::Error);
    EXPECT_THROW(dm().LineasStock().GeneraEtiquetasAlbaranes("ETIART", "ID", 5), db::Error);
    EXPECT_EQ(mias(), 1);  // nothing removed
    EXPECT_EQ(msgs->count(), 0);
}

}  // namespace
}  // namespace test
