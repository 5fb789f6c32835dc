// Calculated travel total, materials from the lines, the policy number to
// the customer card, the repair term of a device type and the IRIS object.

#include "repairs_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/repairs.h"

using test::RepairsTest;

namespace {

// Runs the repairs area's calculations against the fixture's database and compares them with
// figures worked out by hand. A test puts values on the current order through R() or inserts rows
// with exec, then calls the rule directly or saves the order, and reads the result from the
// fields, the tables or the globals. Parametros, vObjetoIRIS and EsPhilipsTV are shared by the
// whole process, so a value left in them can reach code that runs later.
class RepairCalcTest : public RepairsTest {};

}  // namespace

// The total is 2 x trips x (distance - free kilometres) x price per kilometre + the fixed charge,
// and 0 when the repair is not at the customer's home. First case: 2 x 2 x (30 - 10) x 0.40 + 5 =
// 37; second: 2 x 2 x (5 - 10) x 0.40 + 5 = -3.
TEST_F(RepairCalcTest, TravelTotalCountsEveryTripTwice) {
    const struct {
        const char* domicilio;
        int viajes;
        double distancia;
        int gratis;
        double precioKm, fijo, total;
    } casos[] = {
        {"S", 2, 30, 10, 0.40, 5, 37},
        {"S", 2, 5, 10, 0.40, 5, -3},  // free kilometres have no floor
        {"N", 2, 30, 10, 0.40, 5, 0},
        {"S", 0, 30, 10, 0.40, 5, 5},
    };
    // One unsaved order serves the whole table, because each case sets the six input fields again.
    nuevaOrden();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.total);
        R()["A_DOMICILIO"].setAsString(c.domicilio);
        R()["NUM_VIAJES"].setAsInt(c.viajes);
        R()["DISTANCIA"].setAsDouble(c.distancia);
        R()["C_KMGRATIS"].setAsInt(c.gratis);
        R()["C_PRECIOKM"].setAsMoney(c.precioKm);
        R()["C_PRECIO_DESPLAZAMIENTOS"].setAsMoney(c.fijo);
        EXPECT_DOUBLE_EQ(R()["calTotalDesplazamientos"].asDouble(), c.total);
    }
}

TEST_F(RepairCalcTest, MaterialsAreSummedFromTheShownLines) {
    int presupuestos = 0, reparaciones = 0;
    dm().Reparaciones().ReglasExternas.CalculosPresupuesto = [&] { ++presupuestos; };
    dm().Reparaciones().ReglasExternas.CalculosReparacion = [&] { ++reparaciones; };
    const int n = ordenGuardada();
    // MOSTRAR decides what counts: 'N' leaves a line out, while an empty value counts as shown.
    // The quote gives 10.5 + 2.25 = 12.75 without the 100, the repair 7 without the 3.
    for (const auto& [tabla, mostrar, importe] :
         {std::tuple{"LINEAS_PRES_REP", "S", 10.5}, std::tuple{"LINEAS_PRES_REP", "N", 100.0},
          std::tuple{"LINEAS_PRES_REP", "", 2.25}, std::tuple{"LINEAS_REPARACION", "S", 7.0},
          std::tuple{"LINEAS_REPARACION", "N", 3.0}})
        exec(QString("INSERT INTO %1 (ID, NUMERO, DESCRIPCION, UNIDADES, MOSTRAR, IMPORTE) "
                     "VALUES (GEN_ID(%1_ID_GEN, 1), :N, 'Línea', 1, :M, :I)")
                 .arg(tabla),
             {{"N", n}, {"M", mostrar}, {"I", importe}});
    muestra(n);
    dm().Reparaciones().RecalculaPresupuestoReparacion();
    // The recalculation puts the order in edit and leaves the new totals unsaved.
    EXPECT_EQ(R().state(), db::DatasetState::Edit);
    EXPECT_DOUBLE_EQ(R()["TP_MATERIALES"].asDouble(), 12.75);
    dm().Reparaciones().RecalculaFacturasReparacion();
    EXPECT_DOUBLE_EQ(R()["T_MATERIALES"].asDouble(), 7);
    EXPECT_EQ(presupuestos, 1);
    EXPECT_EQ(reparaciones, 1);
    EXPECT_FALSE(dm().TLineasPresupuesto->isActive());  // closed again

    // With "recalculate always", every save of a quoted and repaired order does it.
    Parametros.RecalcularSiempre = true;
    // A quote date and a repair date make the order both quoted and repaired, so one save calls
    // both rules once more.
    R()["F_PRESUPUESTO"].setAsDate(QDate::currentDate());
    R()["F_REPARACION"].setAsDate(QDate::currentDate());
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(presupuestos, 2);
    EXPECT_EQ(reparaciones, 2);
}

TEST_F(RepairCalcTest, PolicyNumberGoesToTheCustomerOnlyWhenChanged) {
    const int n = ordenGuardada();
    // A value the order does not have, so an unwanted copy would overwrite it and show.
    exec("UPDATE CLIENTES SET NUMERO_POLIZA = 'ANTIGUA' WHERE NOMBRE = :N", {{"N", kCliente}});
    auto poliza = [&] {
        return scalar("SELECT NUMERO_POLIZA FROM CLIENTES WHERE NOMBRE = :N", {{"N", kCliente}}).asString();
    };
    muestra(n);
    R().edit();
    R()["OBSERVACIONES"].setAsString("otro campo");
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(poliza(), "ANTIGUA");
    muestra(n);
    R().edit();
    R()["NUMERO_POLIZA"].setAsString("POL-1");
    // Setting the field raises the flag before the save; the save then copies the number and
    // lowers the flag again.
    EXPECT_TRUE(dm().Reparaciones().CambioPoliza);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(poliza(), "POL-1");
    EXPECT_FALSE(dm().Reparaciones().CambioPoliza);
    // A customer that does not exist: nothing, and no message.
    dm().Reparaciones().GuardaPolizaCliente("NADIE", "POL-2");
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NUMERO_POLIZA = 'POL-2'"), 0);
}

// A type with no term and a type not on file both give 0, so a caller cannot tell them apart.
TEST_F(RepairCalcTest, RepairTermOfADeviceType) {
    exec("INSERT INTO TIPOS_DE_APARATOS (TIPO_APARATO, PLAZO) VALUES ('TV', 15)");
    exec("INSERT INTO TIPOS_DE_APARATOS (TIPO_APARATO) VALUES ('RADIO')");
    EXPECT_EQ(dm().Reparaciones().GetPlazoTipoAparato("TV"), 15);
    EXPECT_EQ(dm().Reparaciones().GetPlazoTipoAparato("RADIO"), 0);
    EXPECT_EQ(dm().Reparaciones().GetPlazoTipoAparato("NO EXISTE"), 0);
}

// A model in area 6918 gives PhilipsTV with or without a CTG. For AZ100 the CTG decides: with one,
// the model leads to MAC M01 and that to IRIS AU, which makes Philips_AU; without one the result
// is STANDARD.
TEST_F(RepairCalcTest, IrisObjectOfTheCurrentDevice) {
    exec("INSERT INTO PHAREAS_NEGOCIO (CODIGO, CATEGORIA) VALUES (6918, 'TV')");
    exec("INSERT INTO PHAREAS_NEGOCIO (CODIGO, CATEGORIA) VALUES (1200, 'AUDIO')");
    exec("INSERT INTO PHAREAS_NEGOCIO_MODELOS (CLAIM_MODEL, CODIGO_AREA_NEGOCIO) VALUES ('32PFL', 6918)");
    exec("INSERT INTO PHAREAS_NEGOCIO_MODELOS (CLAIM_MODEL, CODIGO_AREA_NEGOCIO) VALUES ('AZ100', 1200)");
    exec("INSERT INTO PHCLAIM_MODELS (CLAIM_MODEL, MAC) VALUES ('AZ100', 'M01')");
    exec("INSERT INTO PHCLAIM_MODELS (CLAIM_MODEL, MAC) VALUES ('AZ200', 'M99')");
    exec("INSERT INTO PHMAG_IRIS (MAG, IRIS) VALUES ('M01', 'AU')");
    const struct {
        const char *modelo, *ctg;
        QString antes, despues;
        bool philipsTV;
    } casos[] = {
        {"32PFL", "1234", "X", "PhilipsTV", true},   {"32PFL", "", "X", "PhilipsTV", true},
        {"AZ100", "1234", "X", "Philips_AU", false}, {"AZ200", "1234", "X", "X", false},  // no IRIS for its MAC: kept
        {"AZ100", "", "X", "STANDARD", false},
    };
    nuevaOrden();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.despues.toStdString());
        R()["MODELO"].setAsString(c.modelo);
        R()["CTG"].setAsString(c.ctg);
        // X can come from none of the lookups, so finding it afterwards proves the object was left
        // alone.
        vObjetoIRIS = c.antes;
        dm().Reparaciones().EstableceObjetoIRIS();
        EXPECT_EQ(vObjetoIRIS, c.despues);
        EXPECT_EQ(EsPhilipsTV, c.philipsTV);
    }
    // Both are globals that would otherwise carry the last case into later tests.
    vObjetoIRIS.clear();
    EsPhilipsTV = false;
}

TEST_F(RepairCalcTest, ListHidesTheExpectedDate) {
    // Closed first so that the check follows a fresh open, whatever state the list was in.
    dm().QRep->close();
    dm().QRep->open();
    EXPECT_FALSE(dm().QRep->fieldByName("F_PREVISTA").isVisible());
}
