// Customer card upkeep, customers' devices and commercial conditions.

#include "repairs_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/customers.h"

using test::RepairsTest;

namespace {

// Drives the customer rules through the live datasets and the customer area of the data module,
// then checks the outcome in the fields or with SQL. Posting through a dataset runs the module's
// handlers, while rows put in with exec get only what the schema itself does, and several tests
// depend on that difference. Tests about orders start one with nuevaOrden, work on it through R(),
// and queue answers in msgs before the call that asks. The datasets a test posts to must be open
// first.
class CustomersTest : public RepairsTest {
protected:
    void nuevoCliente(const QString& nombre, const QString& distrito) {
        db::Dataset& C = *dm().TClientes;
        C.append();
        C["NOMBRE"].setAsString(nombre);
        C["DISTRITO"].setAsString(distrito);
        C["CIUDAD"].setAsString("BARCELONA");
        C["PROVINCIA"].setAsString("BARCELONA");
        C.post();
    }
};

}  // namespace

TEST_F(CustomersTest, SavedCardKeepsTheDistrictOfItsFirstThreeCharacters) {
    dm().TClientes->open();
    dm().TCliDir->open();
    nuevoCliente("PRIMERO", "08014");
    // The district row is keyed by the first three characters of the card's district, so "08014"
    // is looked up as '080'.
    EXPECT_EQ(scalar("SELECT CIUDAD FROM DISTRITOS_POSTALES WHERE DISTRITO = '080'").asString(), "BARCELONA");
    const qint64 distritos = count("SELECT COUNT(*) FROM DISTRITOS_POSTALES");
    // "08022" shortens to the same '080', so the row made by the first card serves and the count
    // must not grow.
    nuevoCliente("SEGUNDO", "08022");
    EXPECT_EQ(count("SELECT COUNT(*) FROM DISTRITOS_POSTALES"), distritos);
    nuevoCliente("SIN CODIGO", "");
    EXPECT_EQ(count("SELECT COUNT(*) FROM DISTRITOS_POSTALES"), distritos);
}

TEST_F(CustomersTest, MainAddressFollowsTheCard) {
    exec("INSERT INTO CLIENTES (NOMBRE, TELEFONO1) VALUES ('SIN DIRECCION', '1')");
    // Inserting the card already made a '00' address through the schema, so it is taken away here.
    // The '01' row added next shows that a secondary address does not stand in for the main one.
    exec("DELETE FROM CLIENTES_DIRECCIONES WHERE NOMBRE = 'SIN DIRECCION'");
    exec("INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO, CALLE) VALUES ('SIN DIRECCION', '01', 'Otra')");
    db::Dataset& C = *dm().TClientes;
    C.open();
    dm().TCliDir->open();
    ASSERT_TRUE(C.findKey({kCliente}));
    ASSERT_EQ(scalar("SELECT CALLE FROM CLIENTES_DIRECCIONES WHERE NOMBRE = :N AND CODIGO = '00'", {{"N", kCliente}})
                  .asString(),
              "Calle Mayor 1");  // made by the schema when the card was inserted
    // The contact is written to the address and to the card alike, so both agree before the edit
    // and any loss after the save comes from the save itself.
    exec("UPDATE CLIENTES_DIRECCIONES SET CONTACTO = 'SOLO EN LA DIRECCION' WHERE NOMBRE = :N", {{"N", kCliente}});
    exec("UPDATE CLIENTES SET CONTACTO = 'SOLO EN LA DIRECCION' WHERE NOMBRE = :N", {{"N", kCliente}});
    // The card was changed by SQL behind the open dataset, so it is read again before it is
    // edited.
    C.refresh();
    C.edit();
    C["TELEFONO1"].setAsString("915555555");
    DB_ASSERT_NO_THROW(C.post());
    // Only the phone was edited: the address row must take the new phone and still hold its street
    // and contact.
    db::Query q(conn(),
                "SELECT TELEFONO1, CALLE, CONTACTO FROM CLIENTES_DIRECCIONES WHERE NOMBRE = :N AND "
                "CODIGO = '00'");
    q.setParam("N", kCliente);
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).asString(), "915555555");
    EXPECT_EQ(q.value(1).asString(), "Calle Mayor 1");
    EXPECT_EQ(q.value(2).asString(), "SOLO EN LA DIRECCION");
    q.close();

    // A card without a main address row gets none.
    ASSERT_TRUE(C.findKey({QString("SIN DIRECCION")}));
    C.edit();
    C["TELEFONO1"].setAsString("2");
    DB_ASSERT_NO_THROW(C.post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_DIRECCIONES WHERE NOMBRE = 'SIN DIRECCION' AND CODIGO = '00'"), 0);
}

TEST_F(CustomersTest, KnownSerialFillsDeviceAndCustomerOfANewOrder) {
    exec(
        "INSERT INTO CLIENTES_APARATOS (SERIE, MARCA, MODELO, TIPO_APARATO, CLIENTE) "
        "VALUES ('SN-1', 'SONY', 'KDL40', 'TV', :C)",
        {{"C", kCliente}});
    // The serial fills in the device on a new order, and the customer only if no name was typed:
    // with "OTRO" already there the brand and type arrive but the name stays. The third case is a
    // saved order under edit, which must get nothing.
    const struct {
        bool nueva;
        QString nombre;
        bool aparato;
        QString cliente;
    } casos[] = {{true, "", true, kCliente}, {true, "OTRO", true, "OTRO"}, {false, "", false, ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nueva);
        if (c.nueva) {
            nuevaOrden();
        } else {
            muestra(ordenGuardada());
            R().edit();
        }
        R()["NOMBRE"].setAsString(c.nombre);
        // Emptied so that a brand found after the call can only have come from the device lookup.
        R()["MARCA"].clear();
        dm().Clientes().BuscaAparatoYCliente("SN-1");
        EXPECT_EQ(R()["MARCA"].asString(), c.aparato ? "SONY" : "");
        EXPECT_EQ(R()["TIPO_APARATO"].asString(), c.aparato ? "TV" : "");
        EXPECT_EQ(R()["NOMBRE"].asString(), c.cliente);
        // Queued for the question that cancelling the order asks, so it has to come before the
        // cancel.
        msgs->yes();
        R().cancel();
    }
}

TEST_F(CustomersTest, DeviceChooserAndPolicyNumberFindTheCustomer) {
    exec("INSERT INTO CLIENTES (NOMBRE, NUMERO_POLIZA, CALLE) VALUES ('B ASEGURADO', 'P-7', 'Calle B')");
    // Both customers share policy P-7 and B is inserted first, so expecting A below shows that the
    // choice does not follow the order of insertion.
    exec("INSERT INTO CLIENTES (NOMBRE, NUMERO_POLIZA, CALLE) VALUES ('A ASEGURADO', 'P-7', 'Calle A')");
    exec("INSERT INTO CLIENTES_APARATOS (SERIE, MARCA, CLIENTE) VALUES ('SN-A', 'LG', 'A ASEGURADO')");
    QStringList preguntados;
    QString eleccion;
    // Stands in for the chooser window: it notes who was asked about and returns 1 with a serial,
    // or 2 when nothing is chosen. It captures eleccion by reference, so assigning that variable
    // later changes the answer without setting the hook again.
    dm().Hooks.SeleccionaAparatoCliente = [&](const QString& cliente, QString& serie) {
        preguntados << cliente;
        serie = eleccion;
        return eleccion.isEmpty() ? 2 : 1;
    };
    nuevaOrden();
    R()["NOMBRE"].clear();
    dm().Clientes().BuscaClientePoliza("");  // nobody's
    EXPECT_TRUE(preguntados.isEmpty());
    dm().Clientes().BuscaClientePoliza("P-7");
    EXPECT_EQ(R()["NOMBRE"].asString(), "A ASEGURADO");  // the first one
    EXPECT_EQ(R()["CALLE"].asString(), "Calle A");
    EXPECT_EQ(preguntados, QStringList({"A ASEGURADO"}));
    EXPECT_TRUE(R()["MARCA"].isNull());  // no device chosen

    eleccion = "SN-A";
    // Called directly this time, with a serial to choose: the order takes both the serial and the
    // brand stored for that device.
    dm().Clientes().BuscaAparatoCliente("A ASEGURADO");
    EXPECT_EQ(R()["SERIE"].asString(), "SN-A");
    EXPECT_EQ(R()["MARCA"].asString(), "LG");
}

TEST_F(CustomersTest, DeviceTableIsRebuiltFromTheOrders) {
    // SN-1 comes up in two orders with different customers and brands. The rebuild must leave one
    // row for it, with the data of the later order, TERCERO and PHILIPS.
    for (const auto& [serie, nombre, marca] :
         {std::tuple{"SN-1", "PRIMERO", "SONY"}, std::tuple{"SN-2", "SEGUNDO", "LG"},
          std::tuple{"SN-1", "TERCERO", "PHILIPS"}}) {
        nuevaOrden();
        R()["NOMBRE"].setAsString(nombre);
        R()["SERIE"].setAsString(serie);
        R()["MARCA"].setAsString(marca);
        msgs->cancel().cancel();  // no cards
        R().post();
    }
    // Emptied after the orders are saved, so that the rows counted below come from the rebuild
    // alone.
    exec("DELETE FROM CLIENTES_APARATOS");
    std::vector<std::pair<int, int>> avances;
    dm().Clientes().RegeneraAparatosCliente([&](int pos, int max) { avances.push_back({pos, max}); });
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_APARATOS"), 2);
    EXPECT_EQ(scalar("SELECT CLIENTE FROM CLIENTES_APARATOS WHERE SERIE = 'SN-1'").asString(), "TERCERO");
    EXPECT_EQ(scalar("SELECT MARCA FROM CLIENTES_APARATOS WHERE SERIE = 'SN-1'").asString(), "PHILIPS");
    // Progress starts at zero and then moves once per order, so three orders give four calls. The
    // maximum counts the orders, not the two devices that result.
    EXPECT_EQ(avances, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_FALSE(dm().FDTransaction1.isActive());
}

TEST_F(CustomersTest, ConditionOfTheOrderWithItsDeviceTypeOverrides) {
    exec(
        "INSERT INTO CONDICIONES (CONDICION, C_DESCRIPCION, C_MESES_GARANTIA, C_PRECIO_MANO_OBRA, "
        "C_PRECIO_PRESUPUESTO, C_FORMATO_IMPRESION) VALUES ('TALLER', 'Taller', 6, 30, 12, 'FMT')");
    // This row overrides the months, labour price and estimate price for TV only. The description
    // and print format have no value here and must still come from the condition itself.
    exec(
        "INSERT INTO CONDICIONES_TIPOS (CONDICION, TIPO, C_MESES_GARANTIA, C_PRECIO_MANO_OBRA, "
        "C_PRECIO_PRESUPUESTO) VALUES ('TALLER', 'TV', 12, 45, 15)");
    // A TV under TALLER gets 12 months and 45 for labour from its type row, while a RADIO has no
    // such row and falls back to 6 and 30. The last two cases must keep the 24 months and 20 that
    // the new order started with.
    const struct {
        const char* condicion;
        const char* tipo;
        const char* modificada;
        int meses;
        double manoObra, presupuesto;
        QString descripcion;
    } casos[] = {
        {"TALLER", "TV", "", 12, 45, 15, "Taller"},
        {"TALLER", "RADIO", "", 6, 30, 12, "Taller"},
        {"TALLER", "TV", "S", 24, 20, 0, "Condición normal"},  // changed by hand: kept
        {"NINGUNA", "TV", "", 24, 20, 0, "Condición normal"},  // no such condition: kept
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.condicion) + " " + c.tipo);
        nuevaOrden();
        R()["TIPO_APARATO"].setAsString(c.tipo);
        R()["C_MODIFICADA"].setAsString(c.modificada);
        dm().Clientes().CargaCondicion(c.condicion);
        EXPECT_EQ(R()["C_MESES_GARANTIA"].asInt(), c.meses);
        EXPECT_DOUBLE_EQ(R()["C_PRECIO_MANO_OBRA"].asDouble(), c.manoObra);
        EXPECT_EQ(R()["C_DESCRIPCION"].asString(), c.descripcion);
        // Only the cases that really load a condition are checked for the estimate price, the
        // format and the mark of a manual change, which loading must leave unset.
        if (QString(c.modificada).isEmpty() && QString(c.condicion) == "TALLER") {
            EXPECT_DOUBLE_EQ(R()["C_PRECIO_PRESUPUESTO"].asDouble(), c.presupuesto);
            EXPECT_EQ(R()["C_FORMATO_IMPRESION"].asString(), "FMT");
            EXPECT_EQ(R()["C_MODIFICADA"].asString(), "");
        }
        msgs->yes();
        R().cancel();
    }
    // An order not being edited is left alone.
    dm().Clientes().CargaCondicion("TALLER");
}
