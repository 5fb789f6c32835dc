// Town and province lookups by postal code and by town, and combo lists.

#include "repairs_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/customers.h"

using test::RepairsTest;

namespace {

// Replaces the two dialogs of the lookups, the town pick list and the record search, with hooks
// that note what they were asked and answer from a member. A test sets eleccion or claveElegida
// first, makes the call, then reads ofrecidas or buscados. An empty answer stands for a cancelled
// dialog.
class TownsTest : public RepairsTest {
protected:
    void SetUp() override {
        RepairsTest::SetUp();
        int id = 0;
        // IDs follow the order of the list from 1, so LUGO is 4 and the second SANTIAGO, the one
        // with 15705, is 5.
        for (const auto& [pueblo, codigo] :
             {std::pair{"SANTIAGO", "15701"}, std::pair{"CONXO", "15701"}, std::pair{"LAVACOLLA", "15701"},
              std::pair{"LUGO", "27001"}, std::pair{"SANTIAGO", "15705"}})
            exec("INSERT INTO PUEBLOS (ID, PUEBLO, CODIGO_POSTAL) VALUES (:I, :P, :C)",
                 {{"I", ++id}, {"P", pueblo}, {"C", codigo}});
        exec("INSERT INTO PROVINCIAS (CODIGO, PROVINCIA) VALUES (15, 'A CORUÑA')");
        exec("INSERT INTO PROVINCIAS (CODIGO, PROVINCIA) VALUES (27, 'LUGO')");
        dm().Hooks.SeleccionaPoblacion = [this](const QStringList& lista, QString& pueblo) {
            ofrecidas << lista;
            pueblo = eleccion;
            // The hook returns 1 for a choice and 2 for a cancel.
            return eleccion.isEmpty() ? 2 : 1;
        };
        dm().Hooks.Localiza = [this](const QString& tabla, const QString& indice, const QString& valor,
                                     QString& clave) {
            buscados << QString("%1/%2/%3").arg(tabla, indice, valor);
            clave = claveElegida;
            return claveElegida.isEmpty() ? 2 : 1;
        };
        nuevaOrden();
        // Starts from blank fields, so that a town or province found later comes from the lookup
        // and not from the customer's address.
        for (const char* c : {"DISTRITO", "CIUDAD", "PROVINCIA"}) R()[c].clear();
    }

    QList<QStringList> ofrecidas;
    QString eleccion;
    QStringList buscados;
    QString claveElegida;
};

}  // namespace

// One town for the code is filled in without asking; several are offered in alphabetical order,
// whatever order they were stored in. The province is looked up apart from the town, by the first
// two digits: 15701 gives 15, A CORUÑA, even when the list is cancelled. A code without towns
// still shows the list, empty.
TEST_F(TownsTest, TownsFromThePostalCode) {
    Parametros.BuscarEnPueblos = true;
    const struct {
        const char* codigo;
        QString eleccion;
        bool lista;  // the pick list is shown
        QStringList ofrecidas;
        QString ciudad, provincia;
    } casos[] = {
        {"27001", "", false, {}, "LUGO", "LUGO"},
        {"15701", "CONXO", true, {"CONXO", "LAVACOLLA", "SANTIAGO"}, "CONXO", "A CORUÑA"},
        {"15701", "", true, {"CONXO", "LAVACOLLA", "SANTIAGO"}, "", "A CORUÑA"},  // cancelled: the province still
        {"99999", "", true, {}, "", ""},
        {"XX001", "", true, {}, "", ""},  // no province for a code that is no number
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        R()["CIUDAD"].clear();
        R()["PROVINCIA"].clear();
        ofrecidas.clear();
        eleccion = c.eleccion;
        dm().Clientes().BuscaCiudadProvincia(c.codigo, R());
        EXPECT_EQ(ofrecidas.size(), c.lista ? 1 : 0);
        // first() must not be called on an empty list, so a list that was never shown fails on the
        // size check alone.
        if (c.lista && !ofrecidas.isEmpty()) {
            EXPECT_EQ(ofrecidas.first(), c.ofrecidas);
        }
        EXPECT_EQ(R()["CIUDAD"].asString(), c.ciudad);
        EXPECT_EQ(R()["PROVINCIA"].asString(), c.provincia);
    }
}

TEST_F(TownsTest, TownFromThePostalDistrictsWhenNotFromTowns) {
    exec("INSERT INTO DISTRITOS_POSTALES (DISTRITO, CIUDAD, PROVINCIA) VALUES ('46001', 'VALENCIA', 'VALENCIA')");
    dm().Clientes().BuscaCiudadProvincia("46001", R());
    EXPECT_EQ(R()["CIUDAD"].asString(), "VALENCIA");
    EXPECT_EQ(R()["PROVINCIA"].asString(), "VALENCIA");
    dm().Clientes().BuscaCiudadProvincia("46999", R());  // not found: unchanged
    EXPECT_EQ(R()["CIUDAD"].asString(), "VALENCIA");
    // This path takes the town straight from the district's row and never shows the pick list.
    EXPECT_TRUE(ofrecidas.isEmpty());

    // A supplier card the same way; a card not being edited is left alone.
    db::Dataset& P = *dm().TProveedores;
    P.open();
    P.append();
    dm().Clientes().BuscaCiudadProvincia("46001", P);
    EXPECT_EQ(P["CIUDAD"].asString(), "VALENCIA");
    // An empty handler takes the place of the question asked before a cancel, so no answer has to
    // be scripted.
    db::HandlerHook sinPregunta(P, db::DatasetEvent::BeforeCancel, {});
    P.cancel();
    // The card is no longer in edit, and the call must return without trying to write to it, which
    // would throw.
    dm().Clientes().BuscaCiudadProvincia("46001", P);
}

// The name alone cannot tell the two SANTIAGO rows apart, so the key returned by the search
// decides: 5 leads to 15705, where the first row would have given 15701.
TEST_F(TownsTest, PostalCodeFromATownSharedByTwoCodes) {
    claveElegida = "5";  // the second SANTIAGO
    dm().Clientes().BuscaCodigoProvincia("SANTIAGO", R());
    EXPECT_EQ(buscados, QStringList({"PUEBLOS/IDX_PUEBLOS_PUEBLO/SANTIAGO"}));
    EXPECT_EQ(R()["CIUDAD"].asString(), "SANTIAGO");
    EXPECT_EQ(R()["DISTRITO"].asString(), "15705");
    EXPECT_EQ(R()["PROVINCIA"].asString(), "A CORUÑA");

    // With the postal code filled, leaving the town does nothing.
    buscados.clear();
    dm().Clientes().BuscaCodigoProvincia("LUGO", R());
    EXPECT_TRUE(buscados.isEmpty());
    EXPECT_EQ(R()["DISTRITO"].asString(), "15705");

    // No choice in the lookup: nothing changes.
    R()["DISTRITO"].clear();
    claveElegida.clear();
    dm().Clientes().BuscaCodigoProvincia("LUGO", R());
    // One search was made, so the district stayed empty because of the cancelled choice and not
    // because the lookup was skipped.
    EXPECT_EQ(buscados.size(), 1);
    EXPECT_TRUE(R()["DISTRITO"].isNull());
}

TEST_F(TownsTest, ComboListsFromTheProgramsOwnListsOnly) {
    // RDB$DATABASE always has one row, so each pass inserts one family unless it is already there.
    // The second A is skipped; the blank one is stored, and the list must leave it out.
    for (const char* f : {"B", "A", "A", ""})
        exec(
            "INSERT INTO FAMILIAS (FAMILA) SELECT :F FROM RDB$DATABASE WHERE NOT EXISTS "
            "(SELECT 1 FROM FAMILIAS WHERE FAMILA = :F)",
            {{"F", f}});
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('SONY', 'TV', 'B1')");
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'TV', 'A1')");
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'RADIO', 'A1')");
    // Starts with an entry of its own to show that the call replaces the list and does not add to
    // it.
    QStringList lista{"lo que había"};
    dm().Clientes().CargaComboTabla("FAMILIAS", "FAMILA", lista);
    EXPECT_EQ(lista, QStringList({"A", "B"}));
    // Table and column names are accepted in any case, and the model A1, stored under two types,
    // is listed once.
    dm().Clientes().CargaComboTabla("Modelos", "Modelo", lista);
    EXPECT_EQ(lista, QStringList({"A1", "B1"}));
    EXPECT_FALSE(dm().TRManual.isActive());
    // CLIENTES is a real table and NOMBRE a real column, yet both calls are refused: the table has
    // to be one of the accepted lists, and the column name is checked as well.
    EXPECT_THROW(dm().Clientes().CargaComboTabla("CLIENTES", "NOMBRE", lista), db::Error);
    EXPECT_THROW(dm().Clientes().CargaComboTabla("MODELOS", "MODELO FROM MODELOS; --", lista), db::Error);
}
