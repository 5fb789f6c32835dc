// Repair and quote lines move the order's totals, the stock and the
// reservations; a quote is copied into the repair; the alert rules run on
// the stored order.

#include "repair_lines_fixture.h"

#include "common/parameters.h"
#include "core/utils/processes.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/rules/line_families.h"

#include <gtest/gtest.h>

namespace test {
namespace {

class RepairLines : public RepairLinesTest {
protected:
    void SetUp() override {
        RepairLinesTest::SetUp();
        for (const char* a : {"A1", "A2", "A3"}) {
            exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK) VALUES (:C, :C, TRUE)",
                 {{"C", QString(a)}});
            exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', :C, 10)", {{"C", QString(a)}});
        }
        numero = orden({{"ALMACEN", QString("01")},
                        {"C_TIPO_RECAMBIOS", QString("1")},
                        {"C_TIPO_TRABAJOS", QString("1")},
                        {"C_TIPO_PRECIO", QString("1")},
                        {"C_PRECIO_MANO_OBRA", db::Value::money(45)}});
        dm().TLineasReparacion->open();
        dm().TLineasPresupuesto->open();
    }

    void linea(db::Dataset& L, const char* articulo, double unidades, const char* descontar,
               const char* mostrar = "S") {
        L.append();
        L["CODIGO_RECAMBIO"].setAsString(articulo);
        L["DESCRIPCION"].setAsString(articulo);
        L["UNIDADES"].setAsDouble(unidades);
        L["PRECIO"].setAsMoney(10.0);
        if (descontar) L["DESCONTAR"].setAsString(descontar);
        L["MOSTRAR"].setAsString(mostrar);
        L.post();
    }
    double orden(const char* campo) {
        return scalar(QString("SELECT %1 FROM REPARACIONES WHERE NUMERO = :N").arg(campo), {{"N", numero}}).asDouble();
    }
    using RepairLinesTest::orden;

    int numero = 0;
};

TEST_F(RepairLines, StockLinesMoveStockSalesAndTheMaterials) {
    db::Dataset& L = *dm().TLineasReparacion;
    linea(L, "A1", 2, "S");
    EXPECT_DOUBLE_EQ(stock("A1"), 8);
    EXPECT_DOUBLE_EQ(deArticulo("VENTAS_UNIDADES", "A1"), 2);
    EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 20);
    EXPECT_DOUBLE_EQ(orden("F_MATERIALES"), 20);  // the customer's side follows

    // 2 units back and 3 out; the total loses the old amount and gains the new.
    L.edit();
    L["UNIDADES"].setAsDouble(3);
    L.post();
    EXPECT_DOUBLE_EQ(stock("A1"), 7);
    EXPECT_DOUBLE_EQ(deArticulo("VENTAS_UNIDADES", "A1"), 3);
    EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 30);

    // A line not shown in the materials still takes and gives back its stock.
    linea(L, "A2", 1, "S", "N");
    EXPECT_DOUBLE_EQ(stock("A2"), 9);
    EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 30);
    L.deleteRecord();
    EXPECT_DOUBLE_EQ(stock("A2"), 10);
    EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 30);

    L.first();
    L.deleteRecord();
    EXPECT_DOUBLE_EQ(stock("A1"), 10);
    EXPECT_DOUBLE_EQ(deArticulo("VENTAS_UNIDADES", "A1"), 0);
    EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 0);
}

// The save's stock read moves a line's sale (and the order's totals) when
// all its units are there; a line that a later step of its save changes is
// stored with the sale and the totals of what it then holds, not of what
// was read.
TEST_F(RepairLines, TheSaleMovedWithTheStockReadFollowsTheStoredLine) {
    const struct {
        double unidades;
        const char* descontar;
        const char* mostrar;
        double stock, ventas, pesetas, materiales;
    } casos[] = {
        {3, "S", "S", 7, 3, 30, 30},
        {2, "N", "S", 10, 0, 0, 20},
        {2, "S", "N", 8, 2, 20, 0},
    };
    db::Dataset& L = *dm().TLineasReparacion;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descontar);
        const db::Dataset::HandlerId cambia = L.addHandler(db::DatasetEvent::BeforePost, [&c](db::Dataset& x) {
            x["UNIDADES"].setAsDouble(c.unidades);
            x["IMPORTE"].setAsMoney(10 * c.unidades);
            x["DESCONTAR"].setAsString(c.descontar);
            x["MOSTRAR"].setAsString(c.mostrar);
        });
        // The second line of each case finds the rates of the order's types known.
        for (int vez = 0; vez < 2; ++vez) {
            SCOPED_TRACE(vez);
            DB_ASSERT_NO_THROW(linea(L, "A1", 2, "S"));
            EXPECT_DOUBLE_EQ(stock("A1"), c.stock);
            EXPECT_DOUBLE_EQ(deArticulo("VENTAS_UNIDADES", "A1"), c.ventas);
            EXPECT_DOUBLE_EQ(deArticulo("VENTAS_PESETAS", "A1"), c.pesetas);
            EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), c.materiales);
            EXPECT_DOUBLE_EQ(R()["T_MATERIALES"].asDouble(), c.materiales);
            DB_ASSERT_NO_THROW(L.deleteRecord());
            EXPECT_DOUBLE_EQ(stock("A1"), 10);
            EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 0);
        }
        L.removeHandler(cambia);
    }
}

// A line's save writes the order's totals with the rates its types had at
// the last line's save; when another workstation has changed a rate since,
// the order's tax is worked out with the new one.
TEST_F(RepairLines, ATaxRateChangedElsewhereCountsForTheNextLine) {
    exec("UPDATE OR INSERT INTO TIPOS_DE_IVA (TIPO, IVA) VALUES ('7', 21) MATCHING (TIPO)");
    exec("UPDATE REPARACIONES SET TIPO_IVA = '7' WHERE NUMERO = :N", {{"N", numero}});
    muestra(numero);
    db::Dataset& L = *dm().TLineasReparacion;
    linea(L, "A1", 1, "S");
    linea(L, "A2", 1, "S");
    EXPECT_DOUBLE_EQ(orden("F_MATERIALES"), 20);
    const double base = orden("F_BASE_IMPONIBLE");
    EXPECT_NEAR(orden("F_CUOTA_IVA"), base * 0.21, 0.005);

    exec("UPDATE TIPOS_DE_IVA SET IVA = 10 WHERE TIPO = '7'");
    linea(L, "A3", 1, "S");
    EXPECT_DOUBLE_EQ(orden("F_MATERIALES"), 30);
    const double nueva = orden("F_BASE_IMPONIBLE");
    EXPECT_NEAR(orden("F_CUOTA_IVA"), nueva * 0.10, 0.005);
    EXPECT_DOUBLE_EQ(R()["F_CUOTA_IVA"].asDouble(), orden("F_CUOTA_IVA"));
    EXPECT_DOUBLE_EQ(stock("A3"), 9);
}

// The order's totals start from the order as this workstation shows it;
// when another one has changed the stored order since, the line's save
// starts from what is stored instead. A failure part way leaves the order
// and the stock as they were and the line as typed.
TEST_F(RepairLines, TheOrderChangedElsewhereIsTheStartOfTheNextLine) {
    db::Dataset& L = *dm().TLineasReparacion;
    linea(L, "A1", 2, "S");
    EXPECT_DOUBLE_EQ(R()["T_MATERIALES"].asDouble(), 20);
    linea(L, "A2", 1, "S");
    EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 30);

    // Another workstation's line and its change of who pays the materials.
    exec("UPDATE REPARACIONES SET T_MATERIALES = T_MATERIALES + 5, C_TIPO_RECAMBIOS = '2' WHERE NUMERO = :N",
         {{"N", numero}});
    linea(L, "A3", 1, "S");
    EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 45);
    EXPECT_DOUBLE_EQ(orden("F_MATERIALES"), 0);  // the warranty company pays them now
    EXPECT_DOUBLE_EQ(orden("G_MATERIALES"), 45);
    EXPECT_DOUBLE_EQ(R()["T_MATERIALES"].asDouble(), 45);
    EXPECT_EQ(R()["C_TIPO_RECAMBIOS"].asString(), "2");
    EXPECT_FALSE(R().isEditing());

    bool falla = true;
    dm().LineasStock().FamiliaLineas(L)->alGuardar = [&falla](dm::Linea&) {
        if (falla) throw db::Error("Fallo a propósito");
    };
    exec("UPDATE REPARACIONES SET T_MATERIALES = T_MATERIALES + 5 WHERE NUMERO = :N", {{"N", numero}});
    EXPECT_THROW(linea(L, "A1", 4, "S"), db::Error);
    EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 50);
    EXPECT_DOUBLE_EQ(stock("A1"), 8);
    EXPECT_FALSE(R().isEditing());
    EXPECT_EQ(L.state(), db::DatasetState::Insert);
    EXPECT_DOUBLE_EQ(L["UNIDADES"].asDouble(), 4);
    falla = false;
    DB_ASSERT_NO_THROW(L.post());
    EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 90);
    EXPECT_DOUBLE_EQ(R()["T_MATERIALES"].asDouble(), 90);
    EXPECT_DOUBLE_EQ(stock("A1"), 4);
}

TEST_F(RepairLines, ReservedAndPlainLines) {
    db::Dataset& L = *dm().TLineasReparacion;
    // The stock at the save decides: a line on an article with none is a reservation.
    exec("UPDATE ALMACENES SET STOCK = 0 WHERE CODIGO_ARTICULO = 'A1'");
    linea(L, "A1", 2, "R");
    EXPECT_DOUBLE_EQ(deArticulo("UNIDADES_RESERVADAS", "A1"), 2);
    EXPECT_DOUBLE_EQ(stock("A1"), 0);
    linea(L, "A2", 4, "N");
    EXPECT_DOUBLE_EQ(stock("A2"), 10);
    EXPECT_DOUBLE_EQ(deArticulo("UNIDADES_RESERVADAS", "A2"), 0);
    EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 60);
    L.first();
    L.deleteRecord();
    EXPECT_DOUBLE_EQ(deArticulo("UNIDADES_RESERVADAS", "A1"), 0);

    // Negative stock allowed: nothing is reserved.
    Parametros.StockNegativo = true;
    linea(L, "A3", 2, "R");
    EXPECT_DOUBLE_EQ(deArticulo("UNIDADES_RESERVADAS", "A3"), 0);
}

TEST_F(RepairLines, QuoteLinesMoveTheQuotedMaterials) {
    R().edit();
    R()["F_PRESUPUESTO"].setAsDate(QDate(2026, 1, 5));
    R().post();
    db::Dataset& P = *dm().TLineasPresupuesto;
    linea(P, "A1", 1, nullptr);
    linea(P, "A2", 2, nullptr, "N");
    EXPECT_DOUBLE_EQ(orden("TP_MATERIALES"), 10);
    EXPECT_DOUBLE_EQ(orden("P_BRUTO"), 10);
    P.first();
    P.deleteRecord();
    EXPECT_DOUBLE_EQ(orden("TP_MATERIALES"), 0);
    EXPECT_DOUBLE_EQ(stock("A1"), 10);
}

TEST_F(RepairLines, QuoteOfThreeLinesCopiedToTheRepair) {
    linea(*dm().TLineasReparacion, "A3", 1, "S");
    ASSERT_DOUBLE_EQ(stock("A3"), 9);
    db::Dataset& P = *dm().TLineasPresupuesto;
    linea(P, "A1", 1, nullptr);
    linea(P, "A2", 2, nullptr);
    linea(P, "A3", 3, nullptr);
    R().edit();
    R()["P_MANO_OBRA"].setAsMoney(45.0);
    R()["P_HORAS"].setAsInt(1);
    R()["P_OTROS_GASTOS"].setAsMoney(5.0);
    R()["C_PRECIO_DESPLAZAMIENTOS"].setAsMoney(12.0);
    R()["P_DESPLAZAMIENTOS"].setAsMoney(30.0);
    R()["PRESUPUESTO"].setAsString("Cambiar fuente");
    R().post();

    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Borrar recambios actuales?"), ui::Result::Yes);
    dm().Reparaciones().CargaDatosPresupuesto();

    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_REPARACION WHERE NUMERO = :N", {{"N", numero}}), 3);
    // The deleted line gave its unit back; the copies took theirs through the stock check.
    EXPECT_DOUBLE_EQ(stock("A1"), 9);
    EXPECT_DOUBLE_EQ(stock("A2"), 8);
    EXPECT_DOUBLE_EQ(stock("A3"), 7);
    EXPECT_DOUBLE_EQ(orden("T_MATERIALES"), 60);
    EXPECT_DOUBLE_EQ(orden("T_MANO_OBRA"), 45);
    EXPECT_DOUBLE_EQ(orden("F_OTROS_GASTOS"), 5);
    EXPECT_DOUBLE_EQ(orden("F_HORAS"), 1);
    EXPECT_DOUBLE_EQ(orden("C_PRECIO_DESPLAZAMIENTOS"), 12);
    EXPECT_EQ(scalar("SELECT REPARACION FROM REPARACIONES WHERE NUMERO = :N", {{"N", numero}}).asString(),
              "Cambiar fuente");
    EXPECT_EQ(scalar("SELECT F_REPARACION FROM REPARACIONES WHERE NUMERO = :N", {{"N", numero}}).asDate(),
              QDate::currentDate());
    // The quote lines reserve nothing, so copying them releases nothing.
    for (const char* a : {"A1", "A2", "A3"}) EXPECT_DOUBLE_EQ(deArticulo("UNIDADES_RESERVADAS", a), 0) << a;
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PRES_REP WHERE NUMERO = :N", {{"N", numero}}), 3);
}

class Alerts : public RepairLinesTest {
protected:
    void regla(int id, int nivel, const char* procesos = "[01]") {
        exec(
            "UPDATE ALERTAS SET MOSTRAR = TRUE, NORMAL = TRUE, GARANTIA = TRUE, PROCESOS = :P, NIVEL = :N WHERE ID = :ID",
            {{"P", QString(procesos)}, {"N", nivel}, {"ID", id}});
    }
};

TEST_F(Alerts, TheStoredOrderAndTheProcessChange) {
    regla(38, 2);          // no street
    regla(18, 3, "[02]");  // no repair date, in process 2 only
    regla(23, 3, "[01][02]");
    exec("INSERT INTO REPARACIONES (NUMERO, RMA, MARCA) VALUES (900, 'O''R 1', 'SONY')");
    orden({{"TIPO_REPARACION", QString("1")},
           {"PROCESO", utils::Proceso::Resguardo},
           {"RMA", QString("O'R 1")},
           {"MARCA", QString("LG")}});

    // In its own process: a street missing is no reason to refuse.
    EXPECT_FALSE(dm().Reparaciones().CompruebaAlertas({}));
    EXPECT_TRUE(dm().Reparaciones().UltimasAlertas.contains("Falta la calle del cliente"));
    EXPECT_TRUE(dm().Reparaciones().PermiteCambioProceso(utils::Proceso::Resguardo));
    // Process 2 needs the repair date.
    EXPECT_FALSE(dm().Reparaciones().PermiteCambioProceso(utils::Proceso::Presupuestar));
    EXPECT_TRUE(dm().Reparaciones().UltimasAlertas.contains(QStringLiteral("Falta la fecha de reparación")));

    // The same RMA of the same brand on another order, quote and all.
    R().edit();
    R()["MARCA"].setAsString("SONY");
    R()["CALLE"].setAsString("Mayor 1");
    EXPECT_TRUE(dm().Reparaciones().CompruebaAlertas({}));
    EXPECT_TRUE(dm().Reparaciones().UltimasAlertas.contains("RMA repetido para la misma marca"));
    db::HandlerHook sinReglas(R(), db::DatasetEvent::BeforeCancel, {});
    R().cancel();

    // New masters are reported, never blocking.
    exec("UPDATE ALERTAS SET MOSTRAR = FALSE");
    regla(5, 3);
    dm::TDatosAlertas nuevos;
    nuevos.ModeloNuevo = true;
    EXPECT_TRUE(dm().Reparaciones().PermiteCambioProceso(utils::Proceso::Resguardo, nuevos));
    EXPECT_TRUE(dm().Reparaciones().UltimasAlertas.contains("Generada nueva Modelo: "));
}

TEST_F(Alerts, TechnicianConditionAndPhilipsTables) {
    regla(46, 3);
    regla(45, 3);
    Parametros.EmpresaPhillips = "PHILIPS IBERICA";
    exec("INSERT INTO OPERARIOS (OPERARIO, APP_USER) VALUES ('TEC', 'tec')");
    exec("INSERT INTO OPERARIOS (OPERARIO) VALUES ('SINUSUARIO')");
    exec("INSERT INTO CONDICIONES (CONDICION) VALUES ('NORMAL')");
    exec("INSERT INTO PHCLAIM_MODELS (CLAIM_MODEL, CTG) VALUES ('M1', 'C1')");
    struct Caso {
        const char* operario;
        const char* condicion;
        const char* modelo;
        bool bloquea;
    } casos[] = {
        {"TEC", "RARA", "M1", true},
        {"TEC", "NORMAL", "M1", false},
        {"SINUSUARIO", "RARA", "M1", false},
        {"SINUSUARIO", "NORMAL", "M9", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.operario << " " << c.condicion << " " << c.modelo);
        orden({{"TIPO_REPARACION", QString("1")},
               {"PROCESO", utils::Proceso::Resguardo},
               {"OPERARIO", QString(c.operario)},
               {"CONDICION", QString(c.condicion)},
               {"MODELO", QString(c.modelo)},
               {"EMPRESA_GARANTIA", QString("PHILIPS IBERICA")}});
        EXPECT_EQ(dm().Reparaciones().CompruebaAlertas({}), c.bloquea);
    }
}

}  // namespace
}  // namespace test
