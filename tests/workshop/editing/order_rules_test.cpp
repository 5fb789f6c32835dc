// The field rules of the order's pages on a real order dataset; what they
// call in the data module is logged, the counters are the module's own.

#include "editing_fixture.h"
#include "platform/ui/support/scripted_messages.h"
#include "workshop/editing/order_rules.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

namespace {

using workshop::AjustesReglas;
using workshop::OperacionesOrden;
using workshop::ReglasOrden;

// Runs the rules directly, without any page. The operations they may call are replaced by ones
// that write a line in llamadas, and the members below are the answers of the windows a user would
// otherwise see, set by a test before it calls the rule.
class ReglasOrdenTest : public test::EditingTest {
protected:
    // Every operation logs itself; the lookup and choice windows answer as set.
    OperacionesOrden ops() {
        // Operations without a body here stay empty; a test that needs another one adds it to its
        // own copy.
        OperacionesOrden o;
        auto& l = llamadas;
        o.BuscaCiudadProvincia = [&l](const QString& c, db::Dataset&) { l << "BuscaCiudadProvincia(" + c + ")"; };
        o.BuscaCodigoProvincia = [&l](const QString& c, db::Dataset&) { l << "BuscaCodigoProvincia(" + c + ")"; };
        // Not logged: numbers come from the module's real counters, so the tests can check which
        // number was taken.
        o.GetNumero = [this](const QString& n, int& v) { return dm().GetNumero(n, v); };
        o.BuscaAparatoYCliente = [&l](const QString& s) { l << "BuscaAparatoYCliente(" + s + ")"; };
        o.BuscaAparatoCliente = [&l](const QString& s) { l << "BuscaAparatoCliente(" + s + ")"; };
        o.BuscaClientePoliza = [&l](const QString& s) { l << "BuscaClientePoliza(" + s + ")"; };
        o.CargaCondicion = [&l](const QString& s) { l << "CargaCondicion(" + s + ")"; };
        o.CargaCondicionesEmpresaGarantia = [&l](const QString& s) {
            l << "CargaCondicionesEmpresaGarantia(" + s + ")";
        };
        o.GetPlazoTipoAparato = [this](const QString& t) { return plazos.value(t); };
        o.EstableceTipoReparacion = [&l] { l << "EstableceTipoReparacion"; };
        o.CalculosPresupuesto = [&l] { l << "CalculosPresupuesto"; };
        o.CalculosReparacion = [&l] { l << "CalculosReparacion"; };
        o.PortesHalcourier = [&l](const QString& d, double p, double p2) {
            l << QString("PortesHalcourier(%1,%2,%3)").arg(d).arg(p).arg(p2);
        };
        // The column name passed in is ignored and NOMBRE is queried instead, so this serves only
        // tables with that column. The table's name is concatenated, the value is bound as a
        // parameter.
        o.ExisteRegistro = [this](const QString& t, const QString&, const QString& v) {
            return scalar("SELECT COUNT(*) FROM " + t + " WHERE NOMBRE = :V", {{"V", v}}).asInt() > 0;
        };
        o.CalculaDistancia = [&l](const QString& a, const QString& b, int d) {
            l << QString("CalculaDistancia(%1,%2,%3)").arg(a, b).arg(d);
            return 12.5;
        };
        // Answers as the lookup window would: claveLocalizada goes out through clave and the
        // result is 1, or 2 with an empty key when nothing is located.
        o.Localiza = [this](const QString& t, const QString& texto, QString& clave) {
            llamadas << "Localiza(" + t + "," + texto + ")";
            clave = claveLocalizada;
            return clave.isEmpty() ? 2 : 1;
        };
        // Logs how many catalogue rows were offered and returns the index of the chosen one; -1
        // stands for a cancelled choice.
        o.EscogeModelo = [this](const QList<workshop::ModeloCatalogo>& filas) {
            llamadas << QString("EscogeModelo(%1)").arg(filas.size());
            return modeloElegido;
        };
        o.CambiaProceso = [&l](int p) { l << QString("CambiaProceso(%1)").arg(p); };
        return o;
    }

    // Days by device type. A type that is not in the map gives 0, which the rule treats as having
    // no term.
    QMap<QString, int> plazos;
    QString claveLocalizada;
    int modeloElegido = -1;
};

// The letter is added only when the setting is on, the order is being edited and the text is a
// number without its letter. An empty result means that the text stays as typed.
TEST_F(ReglasOrdenTest, TaxNumberTakesItsLetterOnceWhileEdited) {
    struct Caso {
        bool calcular;
        bool editando;
        QString texto;
        std::optional<QString> resultado;
    };
    // The dots are skipped when working out the letter but kept in the text, so 12.345.678 gets
    // the same Z as 12345678. A lower-case letter counts as already present.
    const Caso casos[] = {
        {true, true, "12345678", QString("12345678-Z")},
        {true, true, "12345678-Z", std::nullopt},  // a second exit adds nothing
        {true, true, "12345678-z", std::nullopt},
        {true, true, "12.345.678", QString("12.345.678-Z")},
        {true, true, "B1234567X", std::nullopt},  // not a number: kept as typed
        {true, false, "12345678", std::nullopt},
        {false, true, "12345678", std::nullopt},
    };
    for (const Caso& c : casos) {
        // The cases that are not editing use the table in browse, which is why the cancel at the
        // end of the loop depends on the state.
        db::Dataset& orden = c.editando ? ordenNueva() : tabla("REPARACIONES");
        AjustesReglas a;
        a.calcularNIF = c.calcular;
        ReglasOrden r(orden, dmConn(), ops(), a);
        EXPECT_EQ(r.SalidaNIF(c.texto, orden).texto, c.resultado) << c.texto.toStdString();
        if (orden.isEditing()) orden.cancel();
    }
}

// The postcode and the town each have their own lookup. The length decides for the town: MADRID,
// with six characters, is looked up, five characters are not, and an empty town still goes
// through.
TEST_F(ReglasOrdenTest, PostcodeAndTownLookups) {
    db::Dataset& orden = ordenNueva();
    ReglasOrden r(orden, dmConn(), ops(), {});
    r.SalidaDistrito("28001", orden);
    r.SalidaCiudad("MADRID", orden);
    r.SalidaCiudad("LUGOS", orden);  // five characters: taken for a postcode, no lookup
    r.SalidaCiudad("", orden);
    EXPECT_EQ(llamadas,
              QStringList({"BuscaCiudadProvincia(28001)", "BuscaCodigoProvincia(MADRID)", "BuscaCodigoProvincia()"}));
}

// Leaving the serial number on a new order either looks a device up or produces a number: a long
// serial finds device and customer, a short one with a name lists the customer's devices, and an
// empty one is filled in.
TEST_F(ReglasOrdenTest, SerialNumberOnInsert) {
    // Starts the counter at 41, so the last two cases, which both take from it, must give 41 and
    // then 42. Their order in the table matters.
    exec("UPDATE OR INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('SERIE', 41) MATCHING (DOCUMENTO)");
    struct Caso {
        QString serie, nombre;
        bool resguardoEnSerie;
        QStringList llamadas;
        QString serieFinal;
    };
    // Five characters is still short: AB123 does not search by serial, while ABC123456, with nine,
    // does. With resguardoEnSerie on, an empty serial takes the order's own number and leaves the
    // counter alone.
    const Caso casos[] = {
        {"ABC123456", "", false, {"BuscaAparatoYCliente(ABC123456)"}, "ABC123456"},
        {"AB123", "PEREZ", false, {"BuscaAparatoCliente(PEREZ)"}, "AB123"},  // exactly 5: the customer's devices
        {"AB123", "", false, {}, "AB123"},
        {"", "PEREZ", true, {"BuscaAparatoCliente(PEREZ)"}, "900001"},  // the order number
        {"", "", false, {}, "41"},                                      // the counter
        {"", "", false, {}, "42"},
    };
    for (const Caso& c : casos) {
        llamadas.clear();
        db::Dataset& orden = ordenNueva();
        AjustesReglas a;
        a.resguardoEnSerie = c.resguardoEnSerie;
        ReglasOrden r(orden, dmConn(), ops(), a);
        const auto s = r.SalidaSerie(c.serie, c.nombre);
        EXPECT_EQ(llamadas, c.llamadas) << c.serie.toStdString();
        // No returned text means that the typed serial stands, so the typed one is compared in
        // that case.
        EXPECT_EQ(s.texto.value_or(c.serie), c.serieFinal);
        // The rule writes the field itself only when it generated the number. A typed serial is
        // not written by it, so the field stays empty here.
        EXPECT_EQ(orden["SERIE"].asString(), c.serie.isEmpty() ? c.serieFinal : QString());
        orden.cancel();
    }
    // Not inserting: nothing at all.
    llamadas.clear();
    // An order being edited may already have its serial settled, so the same empty input that
    // filled a new order gives neither a text nor a lookup.
    db::Dataset& editada = ordenEditada();
    ReglasOrden r(editada, dmConn(), ops(), {});
    EXPECT_FALSE(r.SalidaSerie("", "PEREZ").texto);
    EXPECT_TRUE(llamadas.isEmpty());
}

// A number comes from the counter only if the setting is on and the field was left empty; a typed
// number such as G-77 is kept.
TEST_F(ReglasOrdenTest, WarrantyNumberFromItsCounterOnlyWhenAskedAndEmpty) {
    db::Dataset& orden = ordenNueva();
    AjustesReglas a;
    a.generarNumerosGarantia = true;
    ReglasOrden r(orden, dmConn(), ops(), a);
    EXPECT_FALSE(r.SalidaNumeroGarantia("G-77").texto);
    const auto s = r.SalidaNumeroGarantia("");
    // Fatal on purpose, because the next line dereferences the optional.
    ASSERT_TRUE(s.texto);
    EXPECT_EQ(orden["NUMERO_GARANTIA"].asString(), *s.texto);
    // ajustes() gives access to the settings in use, so the change takes effect on the same rules
    // object at its next call.
    r.ajustes().generarNumerosGarantia = false;
    EXPECT_FALSE(r.SalidaNumeroGarantia("").texto);
}

// Leaving the device type writes the type, loads the condition again and moves the expected date
// by the type's term in days.
TEST_F(ReglasOrdenTest, DeviceTypeSetsTypeConditionAndExpectedDate) {
    plazos = {{"TV", 7}, {"RADIO", 0}};
    db::Dataset& orden = ordenNueva();
    const QDate prevista(2026, 1, 5);
    // A fixed date set beforehand tells the two cases apart: RADIO, with term 0, must leave it
    // alone, and TV, with 7, must replace it with today plus seven days.
    orden["F_PREVISTA"].setAsDate(prevista);
    ReglasOrden r(orden, dmConn(), ops(), {});
    EXPECT_TRUE(r.CambioTipoAparato());
    r.SalidaTipoAparato("RADIO", "C1");
    EXPECT_EQ(orden["TIPO_APARATO"].asString(), "RADIO");
    EXPECT_EQ(orden["F_PREVISTA"].asDate(), prevista);  // no term: unchanged
    r.SalidaTipoAparato("TV", "C1");
    EXPECT_EQ(orden["F_PREVISTA"].asDate(), QDate::currentDate().addDays(7));
    // The condition is loaded on each exit, also when the term leaves the date unchanged.
    EXPECT_EQ(llamadas, QStringList({"CargaCondicion(C1)", "CargaCondicion(C1)"}));
}

// Covers the ways a model can be resolved: it is in the control's list, it has one catalogue row,
// the user picks among several, or it stays undefined with a message and, in strict mode, the
// focus returned.
TEST_F(ReglasOrdenTest, ModelExit) {
    // X100 exists under two brands and needs a choice; UNICO exists once and is taken without one.
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('SONY', 'TV', 'X100')");
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'MONITOR', 'X100')");
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('LG', 'TV', 'UNICO')");
    const QString noDefinido = workshop::kModeloNoDefinido;
    struct Caso {
        const char* nombre;
        QString texto;
        QString marcaPrevia;
        bool estricto;
        int elegido;
        bool mensaje, foco;
        QString marca, tipo;
    };
    // EN_LISTA has no catalogue row: being in the list passed to the rule is enough, even in
    // strict mode. For X100, index 1 gives the brand inserted first, so the rows are not offered
    // in the order of insertion. An empty model is accepted unless the mode is strict.
    const Caso casos[] = {
        {"in the list", "EN_LISTA", "", true, -1, false, false, "", ""},
        {"one catalogue row", "UNICO", "", false, -1, false, false, "LG", "TV"},
        {"two rows, the second chosen", "X100", "", false, 1, false, false, "SONY", "TV"},
        {"two rows, choice cancelled", "X100", "", false, -1, true, false, "", ""},
        {"two rows cancelled, strict", "X100", "", true, -1, true, true, "", ""},
        {"brand already set", "UNICO", "PHILIPS", false, -1, true, false, "PHILIPS", ""},
        {"unknown", "NADA", "", false, -1, true, false, "", ""},
        {"empty", "", "", false, -1, false, false, "", ""},
        {"empty, strict", "", "", true, -1, true, true, "", ""},
    };
    for (const Caso& c : casos) {
        test::ScriptedMessages msgs;
        // The message is scripted only for the cases that show it, and the count after the call
        // must match: 1 for those and 0 for the rest.
        if (c.mensaje) msgs.expect(ui::MessageKind::Information, noDefinido, ui::Result::Ok);
        db::Dataset& orden = ordenNueva();
        // With a brand already in the order only that brand's models count, so UNICO, listed under
        // another, is undefined and the order's brand is not overwritten.
        if (!c.marcaPrevia.isEmpty()) orden["MARCA"].setAsString(c.marcaPrevia);
        AjustesReglas a;
        a.modeloEstricto = c.estricto;
        modeloElegido = c.elegido;
        ReglasOrden r(orden, dmConn(), ops(), a);
        const auto s = r.SalidaModelo(c.texto, {"EN_LISTA"});
        EXPECT_EQ(s.recuperaFoco, c.foco) << c.nombre;
        EXPECT_EQ(msgs.count(), c.mensaje ? 1 : 0) << c.nombre;
        EXPECT_EQ(orden["MARCA"].asString(), c.marca) << c.nombre;
        EXPECT_EQ(orden["TIPO_APARATO"].asString(), c.tipo) << c.nombre;
        orden.cancel();
    }
}

// A shop that exists is accepted without a search, a partial name is completed through the lookup,
// and an unknown one is kept after a message.
TEST_F(ReglasOrdenTest, PlaceOfPurchase) {
    exec("INSERT INTO TIENDAS (NOMBRE) VALUES ('MEDIAMARKT')");
    db::Dataset& orden = ordenNueva();
    ReglasOrden r(orden, dmConn(), ops(), {});
    EXPECT_FALSE(r.SalidaLugarCompra("MEDIAMARKT").texto);
    EXPECT_TRUE(llamadas.isEmpty());
    claveLocalizada = "MEDIAMARKT";
    // The completed name is both returned, for the control to show, and written to the order's
    // field.
    EXPECT_EQ(r.SalidaLugarCompra("MEDIA").texto, QString("MEDIAMARKT"));
    EXPECT_EQ(orden["LUGAR_COMPRA"].asString(), "MEDIAMARKT");
    // An empty key makes the lookup report that nothing was located, which leads to the message.
    claveLocalizada.clear();
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Information, workshop::kLugarCompraNoDefinido, ui::Result::Ok);
    orden["LUGAR_COMPRA"].setAsString("OTRA");
    r.SalidaLugarCompra("OTRA");
    EXPECT_EQ(orden["LUGAR_COMPRA"].asString(), "OTRA");  // kept as typed
}

// The warning needs all of it together: the setting on, a position that exists, and a device in it
// other than the order's own.
TEST_F(ReglasOrdenTest, StoragePositionOccupiedByAnotherDevice) {
    exec("INSERT INTO SITUACIONES (SITUACION, APARATO) VALUES ('A1', 'SN-1')");
    exec("INSERT INTO SITUACIONES (SITUACION, APARATO) VALUES ('A2', NULL)");
    struct Caso {
        QString posicion, serie;
        bool unica, mensaje;
    };
    // A1 holds SN-1, so only SN-2 is warned. A2 exists but is free, ZZ does not exist, and an
    // empty position is not checked.
    const Caso casos[] = {
        {"A1", "SN-2", true, true},  {"A1", "SN-1", true, false},  {"A2", "SN-2", true, false},
        {"ZZ", "SN-2", true, false}, {"A1", "SN-2", false, false}, {"", "SN-2", true, false},
    };
    for (const Caso& c : casos) {
        test::ScriptedMessages msgs;
        if (c.mensaje) msgs.expect(ui::MessageKind::Information, workshop::kPosicionOcupada, ui::Result::Ok);
        db::Dataset& orden = ordenNueva();
        orden["SERIE"].setAsString(c.serie);
        AjustesReglas a;
        a.situacionUnica = c.unica;
        // The rules object is a temporary here; it works on the dataset passed to it, which
        // already carries the device's serial number.
        ReglasOrden(orden, dmConn(), ops(), a).SalidaSituacion(c.posicion);
        EXPECT_EQ(msgs.count(), c.mensaje ? 1 : 0) << c.posicion.toStdString() << " " << c.serie.toStdString();
        orden.cancel();
    }
}

// The repair type selects which of the brand's conditions is used: 1 the normal one, 2 the
// warranty one, 3 the third column. Type 2 also brings the brand's warranty company.
TEST_F(ReglasOrdenTest, BrandConditionAndWarrantyCompanyByRepairType) {
    exec(
        "INSERT INTO MARCAS (MARCA, CONDICION_NORMAL, CONDICION_GARANTIA, CONDICION_CADENCIA, EMPRESA_GARANTIA) "
        "VALUES ('SONY', 'NORMAL', 'GARAN', NULL, 'SONY SERVICE')");
    struct Caso {
        QString marca, tipo;
        QString condicion, empresa;
        QStringList llamadas;
    };
    // The order of the log matters for type 2: the company's conditions are loaded first and the
    // brand's condition after them. A null condition or a brand without a row leaves the previous
    // condition, which is still loaded.
    const Caso casos[] = {
        {"SONY", "1", "NORMAL", "", {"CargaCondicion(NORMAL)"}},
        {"SONY",
         "2",
         "GARAN",
         "SONY SERVICE",
         {"CargaCondicionesEmpresaGarantia(SONY SERVICE)", "CargaCondicion(GARAN)"}},
        {"SONY", "3", "PREVIA", "", {"CargaCondicion(PREVIA)"}},  // the brand has no value: kept
        {"NINGUNA", "2", "PREVIA", "", {"CargaCondicion(PREVIA)"}},
    };
    for (const Caso& c : casos) {
        llamadas.clear();
        db::Dataset& orden = ordenNueva();
        orden["MARCA"].setAsString(c.marca);
        orden["TIPO_REPARACION"].setAsString(c.tipo);
        orden["CONDICION"].setAsString("PREVIA");
        ReglasOrden(orden, dmConn(), ops(), {}).CargaEmpresaYCondicion("PREVIA");
        EXPECT_EQ(orden["CONDICION"].asString(), c.condicion) << c.tipo.toStdString();
        EXPECT_EQ(orden["EMPRESA_GARANTIA"].asString(), c.empresa);
        EXPECT_EQ(llamadas, c.llamadas);
        orden.cancel();
    }
}

// Selecting the claim kind moves the batch number to the second field and deselecting moves it
// back, but only into an empty field, so no number is overwritten.
TEST_F(ReglasOrdenTest, ClaimKindMovesTheBatchNumber) {
    struct Caso {
        bool seleccionada;
        db::Value lote1, lote2;
        db::Value fin1, fin2;
    };
    // In the last case there is nothing to bring back, and the empty second field must not wipe B1
    // from the first.
    const Caso casos[] = {
        {true, "B1", {}, {}, "B1"},
        {false, {}, "B2", "B2", {}},
        {true, "B1", "B2", "B1", "B2"},  // both filled: nothing moves
        {false, "B1", {}, "B1", {}},
    };
    for (const Caso& c : casos) {
        db::Dataset& orden = ordenNueva();
        orden["BATCH_NUMBER"].setValue(c.lote1);
        orden["BATCH_NUMBER2"].setValue(c.lote2);
        ReglasOrden(orden, dmConn(), ops(), {}).ClaseReclamacion(c.seleccionada);
        EXPECT_EQ(orden["BATCH_NUMBER"].value().asString(), c.fin1.asString());
        // Null is checked apart from the text, because a null field and an empty one both read as
        // an empty string.
        EXPECT_EQ(orden["BATCH_NUMBER"].isNull(), c.fin1.isNull());
        EXPECT_EQ(orden["BATCH_NUMBER2"].isNull(), c.fin2.isNull());
        orden.cancel();
    }
}

// Entering an amount remembers its value and leaving compares it with the new one. Recalculation
// needs both a difference and an order that has been modified.
TEST_F(ReglasOrdenTest, AmountsRecalculateOnlyWhenChangedOnAModifiedOrder) {
    db::Dataset& orden = ordenEditada();
    ReglasOrden r(orden, dmConn(), ops(), {});
    r.EntradaImporte(10);
    r.SalidaImporte(12);  // not modified yet
    EXPECT_TRUE(llamadas.isEmpty());
    // Writing a field marks the order as modified, which is the condition the first pair of calls
    // lacked.
    orden["DESCUENTO"].setAsDouble(12);
    r.EntradaImporte(12);
    r.SalidaImporte(12);  // the same value typed again
    EXPECT_TRUE(llamadas.isEmpty());
    r.EntradaImporte(12);
    r.SalidaImporte(15);
    // The home visit works the same way with a yes or no value: false on entry and true on exit
    // counts as a change.
    r.EntradaCambioDomicilio(false);
    r.SalidaCambioDomicilio(true);
    // Two changes, each running the quote's calculation and then the repair's, make four entries.
    EXPECT_EQ(llamadas,
              QStringList({"CalculosPresupuesto", "CalculosReparacion", "CalculosPresupuesto", "CalculosReparacion"}));
}

// The notice explains the labour amount according to the condition's price type: hours worked, a
// fixed price, the handling charge, or nothing when it was typed by hand.
TEST_F(ReglasOrdenTest, LabourNoticeSaysWhereTheLabourComesFrom) {
    // Amounts as the program shows them, in its Spanish locale.
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    db::Dataset& orden = ordenEditada();
    ReglasOrden r(orden, dmConn(), ops(), {});
    // presupuesto chooses whose hours are described: the quote has 1 h 30 min, so 1.5 × 30 =
    // 45,00, and the repair has 2 h, so 2 × 30 = 60,00. Type 3 shows the 12,50 of the handling
    // charge although a labour price of 55 is also set.
    struct Caso {
        const char* tipo;
        double precioHora, gestion;
        bool presupuesto;
        QString aviso;
    } casos[] = {
        {"1", 30, 0, true, "La mano de obra sale del tiempo: 1 h 30 min a 30,00 la hora = 45,00."},
        {"1", 30, 0, false, "La mano de obra sale del tiempo: 2 h 0 min a 30,00 la hora = 60,00."},
        {"1", 0, 0, true,
         "La mano de obra sale del tiempo, y la condición \"GENERAL\" no tiene precio hora: se queda en 0,00."},
        {"2", 55, 0, true, "La mano de obra es el precio fijo de la condición: 55,00."},
        {"3", 55, 12.5, true, "La mano de obra es la gestión de la condición: 12,50."},
        {"", 30, 0, true, ""},  // labour as typed
    };
    // Set once for all the cases; the labour amounts, 45 and 60, agree with the hours at 30. The
    // loop then changes only the condition's type and prices.
    orden["CONDICION"].setAsString("GENERAL");
    orden["P_HORAS"].setAsInt(1);
    orden["P_MINUTOS"].setAsInt(30);
    orden["TP_MANO_OBRA"].setAsDouble(45);
    orden["F_HORAS"].setAsInt(2);
    orden["F_MINUTOS"].setAsInt(0);
    orden["T_MANO_OBRA"].setAsDouble(60);
    for (const Caso& c : casos) {
        orden["C_TIPO_PRECIO"].setAsString(c.tipo);
        orden["C_PRECIO_MANO_OBRA"].setAsDouble(c.precioHora);
        orden["C_PRECIO_GESTION"].setAsDouble(c.gestion);
        EXPECT_EQ(r.AvisoManoObra(c.presupuesto), c.aviso) << c.tipo;
    }
    // The default locale is shared by the whole process, so the one saved at the start is put
    // back.
    QLocale::setDefault(antes);
}

// With the process step on, the button asks for a change to process 3 and leaves the dataset
// alone; with it off, it writes today's date in the order.
TEST_F(ReglasOrdenTest, QuoteDateButtonMovesToProcessThreeEvenInBrowse) {
    db::TableDataset& lista = tabla("REPARACIONES");
    exec("INSERT INTO REPARACIONES (NUMERO) VALUES (900003)");
    // The row came in through SQL, so the list is refreshed to have a current order for the rules
    // to work on.
    lista.refresh();
    AjustesReglas a;
    a.pasoProceso = true;
    ReglasOrden r(lista, dmConn(), ops(), a);
    r.FechaPresupuestoHoy();
    EXPECT_EQ(llamadas, QStringList({"CambiaProceso(3)"}));
    EXPECT_EQ(lista.state(), db::DatasetState::Browse);

    db::Dataset& orden = ordenEditada();
    ReglasOrden(orden, dmConn(), ops(), {}).FechaPresupuestoHoy();
    EXPECT_EQ(orden["F_PRESUPUESTO"].asDate(), QDate::currentDate());
    ReglasOrden(orden, dmConn(), ops(), {}).FechaHoy("F_REPARACION");
    EXPECT_EQ(orden["F_REPARACION"].asDate(), QDate::currentDate());
    // Still one entry: with the step off the date buttons write their field and ask for no process
    // change.
    EXPECT_EQ(llamadas.size(), 1);
}

// The distance goes from the workshop's postcode to the shipping one, or to the order's DISTRITO
// when the shipping value is null: first 28001, then 41001. The quote is calculated again after
// each.
TEST_F(ReglasOrdenTest, DistanceToTheShippingAddressOrTheOrdersPostcode) {
    db::Dataset& orden = ordenNueva();
    orden["DISTRITO"].setAsString("28001");
    AjustesReglas a;
    a.distritoTaller = "08001";
    ReglasOrden r(orden, dmConn(), ops(), a);
    r.Distancia(db::Value());
    r.Distancia(db::Value("41001"));
    EXPECT_EQ(llamadas, QStringList({"CalculaDistancia(08001,28001,2)", "CalculosPresupuesto",
                                     "CalculaDistancia(08001,41001,2)", "CalculosPresupuesto"}));
    // 12.5 is what the logged operation returns, so this shows that its result reached the field.
    EXPECT_DOUBLE_EQ(orden["DISTANCIA"].asDouble(), 12.5);
    orden["PESO"].setAsDouble(3.5);
    // Leaving the weight asks for the carriage to the postcode given, with the PESO just set, 3.5.
    r.SalidaPeso("41001");
    EXPECT_EQ(llamadas.last(), "PortesHalcourier(41001,3.5,0)");
}

// Of the three calls only the last one looks the customer up: the first already has a name, the
// second has no policy number.
TEST_F(ReglasOrdenTest, PolicyLookupOnlyForANewOrderWithoutName) {
    db::Dataset& orden = ordenNueva();
    ReglasOrden r(orden, dmConn(), ops(), {});
    r.SalidaPoliza("P-1", "PEREZ");
    r.SalidaPoliza("", "");
    r.SalidaPoliza("P-1", "");
    EXPECT_EQ(llamadas, QStringList({"BuscaClientePoliza(P-1)"}));
}

// The result tells the caller whether to open the customer's notes. That needs the setting on, a
// customer that is found and notes that are not empty.
TEST_F(ReglasOrdenTest, CustomerButtonLoadsTheCustomerAndAsksForItsNotes) {
    exec("INSERT INTO CLIENTES (NOMBRE, NOTAS) VALUES ('CON NOTAS', 'Paga tarde')");
    exec("INSERT INTO CLIENTES (NOMBRE, NOTAS) VALUES ('SIN NOTAS', '')");
    struct Caso {
        QString nombre;
        bool mostrarNotas, abreFacturas;
    };
    const Caso casos[] = {
        {"CON NOTAS", true, true}, {"SIN NOTAS", true, false}, {"CON NOTAS", false, false}, {"NADIE", true, false}};
    for (const Caso& c : casos) {
        llamadas.clear();
        db::Dataset& orden = ordenNueva();
        orden["NOMBRE"].setAsString(c.nombre);
        OperacionesOrden o = ops();
        // ops() leaves this operation empty, so it is added here to log the name it is asked to
        // load.
        o.CargaCliente = [this](const QString& n, db::Dataset&) { llamadas << "CargaCliente(" + n + ")"; };
        AjustesReglas a;
        a.mostrarNotasClientes = c.mostrarNotas;
        EXPECT_EQ(ReglasOrden(orden, dmConn(), o, a).BuscaCliente(), c.abreFacturas) << c.nombre.toStdString();
        // The customer is loaded in all four cases, also when the name is not in the table; only
        // the answer about the notes differs.
        EXPECT_EQ(llamadas, QStringList({"CargaCliente(" + c.nombre + ")"}));
        // The shipping code is set to 00 whether or not the customer was found.
        EXPECT_EQ(orden["CODIGO_ENVIO"].asString(), "00");
        orden.cancel();
    }
}

// Entering the company name copies the customer's name into it while it is empty. The depositary
// already has a value and is left as it is.
TEST_F(ReglasOrdenTest, CompanyNameAndDepositaryTakeTheCustomerName) {
    db::Dataset& orden = ordenNueva();
    orden["NOMBRE"].setAsString("PEREZ");
    orden["DEPOSITARIO"].setAsString("TIENDA");
    ReglasOrden(orden, dmConn(), ops(), {}).EntradaRazonSocial();
    EXPECT_EQ(orden["RAZON_SOCIAL"].asString(), "PEREZ");
    EXPECT_EQ(orden["DEPOSITARIO"].asString(), "TIENDA");
}

// Two of the three pages reported are hidden only when the order's warranty company is the special
// one and the device is of another brand. No dataset is involved: the function works from the
// values passed to it.
TEST(PaginasMarca, HiddenForThePhilipsCompanyWithAnotherBrand) {
    const QStringList paginas = {
        "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "TabSheetHistorial", "tsFiltroAvanzado", "tsPhilips"};
    struct Caso {
        QString empresa, marca, tipo;
        int activa;
        QList<bool> visibles;
        bool aPrimera;
        QString portes;
    };
    // Index 10 is tsFiltroAvanzado, so in the first case the hidden page was the active one and
    // the first page must take its place; index 3 stays where it is. The carriage caption changes
    // only for repair type 2 with that same company.
    const Caso casos[] = {
        {"PHILIPS SAT", "SONY", "1", 10, {false, false, true}, true, "Portes"},
        {"PHILIPS SAT", "PHILIPS", "2", 10, {true, true, true}, false, "T/Udad."},
        {"OTRA", "SONY", "2", 9, {true, true, true}, false, "Portes"},
        {"PHILIPS SAT", "SONY", "2", 3, {false, false, true}, false, "T/Udad."},
    };
    for (const Caso& c : casos) {
        const auto r =
            workshop::CalculaPaginasMarca(paginas, c.activa, c.empresa, c.marca, c.tipo, "PHILIPS SAT", "PHILIPS");
        EXPECT_EQ(r.visibles, c.visibles);
        EXPECT_EQ(r.activaAPrimera, c.aPrimera);
        EXPECT_EQ(r.portes, c.portes);
    }
    // The second value has an inclusive limit: 90 still allows automatic editing and 91 does not.
    // With the first value false even 1 is refused.
    EXPECT_FALSE(ReglasOrden::PermiteAutoEdicion(true, 91));
    EXPECT_TRUE(ReglasOrden::PermiteAutoEdicion(true, 90));
    EXPECT_FALSE(ReglasOrden::PermiteAutoEdicion(false, 1));
}

}  // namespace
