// The repair order's own rules: new order, every save, after-save work,
// cancel, delete, loading a customer and the repair type.

#include "repairs_fixture.h"

#include "core/utils/processes.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include "common/parameters.h"

#include <QCoreApplication>

using test::RepairsTest;
using ui::MessageKind;
using ui::Result;

namespace {

// Takes repair orders through their life on a real data module: insert, post, edit, cancel and
// delete. The usual path is nuevaOrden or ordenGuardada, muestra to bring a stored order up, edit,
// set fields and post, then SQL that looks at the tables rather than the dataset. A save runs
// checks, side writes and after-save work around the order's own row, and several tests break it
// at a chosen point to see what stays. Parametros is set before the insert or save that reads it,
// and expected messages are queued in msgs before the call that shows them.
class RepairOrderTest : public RepairsTest {};

// The same question is asked before the save and, if declined, again after it, so one text serves
// both.
const QString kFicha = QStringLiteral("¿Desea crear una ficha para este cliente?");

}  // namespace

TEST_F(RepairOrderTest, NewOrderTakesItsNumberAndTheDefaults) {
    // The settings come before nuevaOrden because the insert reads them; values set later would
    // miss this order.
    Parametros.FormaDePago = "CONTADO";
    Parametros.Agencia = "SEUR";
    Parametros.Descuento = 5;
    Parametros.DPP = 2;
    Parametros.TipoRE = "R";
    Parametros.Cuenta = "700";
    Parametros.CuentaCliente = "4300";
    Parametros.ClientesReferencia1 = "Pedido";
    int focos = 0;
    dm().Hooks.FocoFechaPrevista = [&] { ++focos; };

    const int n = nuevaOrden();
    EXPECT_GT(n, 0);
    EXPECT_EQ(focos, 1);
    EXPECT_EQ(R()["F_AVISO"].asDate(), QDate::currentDate());
    EXPECT_FALSE(R()["H_AVISO"].isNull());
    EXPECT_TRUE(R()["F_ENTRADA"].isNull());  // FechaEntradaAuto is off
    EXPECT_EQ(R()["TIPO_REPARACION"].asString(), "1");
    EXPECT_EQ(R()["SERIE_FACTURA"].asString(), "RP");
    EXPECT_EQ(R()["SERIE_FACTURA_GARANTIA"].asString(), "RG");
    EXPECT_EQ(R()["FORMA_PAGO"].asString(), "CONTADO");
    EXPECT_EQ(R()["AGENCIA"].asString(), "SEUR");
    // The customer's side and the warranty's use the same field names, the second with _GARANTIA
    // added, and both start from the same settings.
    for (const QString& s : {QString(), QStringLiteral("_GARANTIA")}) {
        EXPECT_DOUBLE_EQ(R()["DESCUENTO" + s].asDouble(), 5);
        EXPECT_DOUBLE_EQ(R()["DPP" + s].asDouble(), 2);
        EXPECT_EQ(R()["TIPO_IVA" + s].asString(), "1");
        EXPECT_EQ(R()["TIPO_RE" + s].asString(), "R");
        EXPECT_EQ(R()["TIPO_FACTURACION" + s].asString(), "F");
    }
    EXPECT_EQ(R()["GRUPO_DE_VENTAS"].asString(), "700");
    EXPECT_EQ(R()["CODIGO_CONTABLE"].asString(), "4300");
    EXPECT_EQ(R()["ALMACEN"].asString(), "01");
    EXPECT_FALSE(R()["ALMACEN"].isReadOnly());
    // The commercial condition is loaded into the order.
    EXPECT_EQ(R()["CONDICION"].asString(), "NORMAL");
    EXPECT_EQ(R()["C_DESCRIPCION"].asString(), "Condición normal");
    EXPECT_EQ(R()["C_MESES_GARANTIA"].asInt(), 24);
    EXPECT_EQ(R()["NOMREF1"].asString(), "Pedido");
    EXPECT_FALSE(R()["TIPO_MODIFICADO"].asBool());
    EXPECT_EQ(R()["PROCESO"].asInt(), utils::Proceso::Resguardo);
    EXPECT_FALSE(R()["RECOGIDA"].asBool());
    EXPECT_FALSE(R()["ENTREGA"].asBool());
    // -1 in the snapshot stands for no earlier process; a new order has none to compare with.
    EXPECT_EQ(dm().Reparaciones().InstantaneaReparacion.Proceso, -1);
}

// The number and the default condition come in one statement: a condition
// that is not on file still gives the order its number, and no terms.
TEST_F(RepairOrderTest, AnUnknownDefaultConditionStillGivesTheNumber) {
    Parametros.Condicion = "OTRA";
    const int a = nuevaOrden();
    EXPECT_GT(a, 0);
    EXPECT_EQ(R()["CONDICION"].asString(), "OTRA");
    EXPECT_TRUE(R()["C_DESCRIPCION"].isNull());
    EXPECT_TRUE(R()["C_MESES_GARANTIA"].isNull());
    // Cancelling asks for confirmation, and this answers it in advance.
    msgs->yes();
    R().cancel();
    // The cancelled order used up number a, and it took exactly one: a + 1 follows.
    EXPECT_EQ(nuevaOrden(), a + 1);
}

TEST_F(RepairOrderTest, TwoWorkstationsGetDifferentNumbers) {
    // A second data module with its own connection acts as the other workstation. Numbers are
    // taken on insert, so b is read before its order is posted.
    TDM otro;
    otro.DatabaseMAESTROS.open(params());
    otro.ConfiguraDM();
    otro.TReparaciones->open();
    const int a = nuevaOrden();
    otro.TReparaciones->insert();
    const int b = int((*otro.TReparaciones)["NUMERO"].asInt());
    const int c = nuevaOrden();
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
}

// 0 answers no, 1 answers yes and 2 leaves the field null, which is neither.
TEST_F(RepairOrderTest, ConfidentialityFollowsTheSetting) {
    const struct {
        int parametro;
        std::optional<bool> esperado;
    } casos[] = {{0, false}, {1, true}, {2, std::nullopt}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.parametro);
        Parametros.Confidencialidad = c.parametro;
        nuevaOrden();
        if (c.esperado) EXPECT_EQ(R()["CONFIDENCIALIDAD"].asBool(), *c.esperado);
        else EXPECT_TRUE(R()["CONFIDENCIALIDAD"].isNull());
        msgs->yes();
        R().cancel();
    }
}

// The expected date is the entry date plus PlazoReparacion: 4 March 2024 + 7 days = 11 March.
// Without an entry date there is nothing to count from and it stays empty, and a date typed by the
// user is kept.
TEST_F(RepairOrderTest, SaveFillsEntryAndExpectedDates) {
    const QDate hoy = QDate::currentDate();
    const struct {
        int automatica;
        QDate entrada, prevista;  // typed; invalid: none
        QDate esperadaEntrada, esperadaPrevista;
    } casos[] = {
        {1, {}, {}, hoy, hoy.addDays(7)},
        {0, {}, {}, {}, {}},
        {0, QDate(2024, 3, 4), {}, QDate(2024, 3, 4), QDate(2024, 3, 11)},
        {1, {}, QDate(2030, 1, 1), hoy, QDate(2030, 1, 1)},
    };
    Parametros.PlazoReparacion = 7;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.automatica);
        Parametros.FechaEntradaAuto = c.automatica;
        const int n = nuevaOrden();
        if (c.entrada.isValid()) R()["F_ENTRADA"].setAsDate(c.entrada);
        if (c.prevista.isValid()) R()["F_PREVISTA"].setAsDate(c.prevista);
        DB_ASSERT_NO_THROW(R().post());
        // Read from the table, since the dates have to be in the stored row and not just on
        // screen.
        EXPECT_EQ(scalar("SELECT F_ENTRADA FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asDate(),
                  c.esperadaEntrada);
        EXPECT_EQ(scalar("SELECT F_PREVISTA FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asDate(),
                  c.esperadaPrevista);
    }
}

// The save turns 1 and 3 into 2 and leaves 2, 0 and null as they are. No field is touched between
// edit and post, so the rule cannot depend on a change by the user.
TEST_F(RepairOrderTest, OutsideAlertIsMarkedSeenOnAnySave) {
    const struct {
        std::optional<int> antes, despues;
    } casos[] = {{1, 2}, {3, 2}, {2, 2}, {0, 0}, {std::nullopt, std::nullopt}};
    const int n = ordenGuardada();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.antes ? *c.antes : -1);
        exec("UPDATE REPARACIONES SET ALERTA_APP = :A WHERE NUMERO = :N",
             {{"A", c.antes ? db::Value(*c.antes) : db::Value()}, {"N", n}});
        muestra(n);
        R().edit();
        DB_ASSERT_NO_THROW(R().post());
        const db::Value v = scalar("SELECT ALERTA_APP FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}});
        if (c.despues) EXPECT_EQ(v.asInt(), *c.despues);
        else EXPECT_TRUE(v.isNull());
    }
}

// An empty SERIE is filled from the SERIE counter, here 500, and a typed one is kept.
// NUMERO_GARANTIA comes from its own counter, and only while GenerarNumerosGarantia is on.
TEST_F(RepairOrderTest, SerialAndWarrantyNumbersComeFromTheCounters) {
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('SERIE', 500)");
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('GARANTIA', 70)");
    const int a = nuevaOrden();
    R()["MARCA"].setAsString("SONY");
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(R()["SERIE"].asString(), "500");
    EXPECT_TRUE(R()["NUMERO_GARANTIA"].isNull());  // warranty numbers are off
    // The device is on the customer's list under its serial number.
    EXPECT_EQ(scalar("SELECT CLIENTE FROM CLIENTES_APARATOS WHERE SERIE = '500'").asString(), kCliente);

    Parametros.GenerarNumerosGarantia = true;
    nuevaOrden();
    R()["SERIE"].setAsString("ABC123");
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(R()["SERIE"].asString(), "ABC123");
    EXPECT_EQ(R()["NUMERO_GARANTIA"].asString(), "70");

    // Saved again with another brand: the device row follows.
    muestra(a);
    R().edit();
    R()["MARCA"].setAsString("LG");
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(scalar("SELECT MARCA FROM CLIENTES_APARATOS WHERE SERIE = '500'").asString(), "LG");
    // One row for serial 500 and one for ABC123: the change of brand updated the first row instead
    // of adding a third.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_APARATOS"), 2);
}

// In strict mode brand, type and model have to exist together in MODELOS: KDL99 or an empty brand
// stops the save. Otherwise the missing pieces are added, and MarcaAnyadida, TipoAparatoAnyadido
// and ModeloAnyadido tell which: KDL99 under SONY and TV adds the model, PHILIPS MONITOR X1 adds
// all three.
TEST_F(RepairOrderTest, StrictModelsRefuseUnknownDevicesOtherwiseTheyAreAdded) {
    exec("INSERT INTO MARCAS (MARCA) VALUES ('SONY')");
    exec("INSERT INTO TIPOS_DE_APARATOS (TIPO_APARATO) VALUES ('TV')");
    exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES ('SONY', 'TV', 'KDL40')");
    const struct {
        bool estricto;
        const char *marca, *tipo, *modelo;
        bool guardada;
        bool marcaNueva, tipoNuevo, modeloNuevo;
    } casos[] = {
        {true, "SONY", "TV", "KDL40", true, false, false, false},
        {true, "SONY", "TV", "KDL99", false, false, false, false},
        {true, "", "TV", "KDL40", false, false, false, false},
        {false, "SONY", "TV", "KDL99", true, false, false, true},
        {false, "PHILIPS", "MONITOR", "X1", true, true, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QString("%1 %2 %3 %4").arg(c.estricto).arg(c.marca, c.tipo, c.modelo).toStdString());
        Parametros.ModeloEstricto = c.estricto;
        const int n = nuevaOrden();
        R()["MARCA"].setAsString(c.marca);
        R()["TIPO_APARATO"].setAsString(c.tipo);
        R()["MODELO"].setAsString(c.modelo);
        if (c.guardada) {
            DB_ASSERT_NO_THROW(R().post());
            EXPECT_EQ(dm().Reparaciones().MarcaAnyadida, c.marcaNueva);
            EXPECT_EQ(dm().Reparaciones().TipoAparatoAnyadido, c.tipoNuevo);
            EXPECT_EQ(dm().Reparaciones().ModeloAnyadido, c.modeloNuevo);
            EXPECT_EQ(count("SELECT COUNT(*) FROM MODELOS WHERE MARCA = :M AND TIPO = :T AND MODELO = :O",
                            {{"M", c.marca}, {"T", c.tipo}, {"O", c.modelo}}),
                      1);
        } else {
            msgs->expect(MessageKind::Notice, "La Marca, Tipo y Modelo introducidos no existen.", Result::Ok);
            // The refusal is a db::Abort after the notice already shown, and the order stays in
            // insert so the user can correct it.
            EXPECT_THROW(R().post(), db::Abort);
            EXPECT_EQ(R().state(), db::DatasetState::Insert);
            // The save date is on the order even though nothing was stored, so a filled FUA is no
            // proof of a save.
            EXPECT_FALSE(R()["FUA"].isNull());
            EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}), 0);
            msgs->yes();
            R().cancel();
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM MARCAS WHERE MARCA = 'PHILIPS'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TIPOS_DE_APARATOS WHERE TIPO_APARATO = 'MONITOR'"), 1);
}

// The first save adds district 29001 with its town; the second finds it and must not add a row.
TEST_F(RepairOrderTest, APostalDistrictNewToItsTableIsKeptOnce) {
    for (int i = 0; i < 2; ++i) {
        nuevaOrden();
        R()["DISTRITO"].setAsString("29001");
        R()["CIUDAD"].setAsString("MALAGA");
        R()["PROVINCIA"].setAsString("MALAGA");
        DB_ASSERT_NO_THROW(R().post());
    }
    EXPECT_EQ(scalar("SELECT CIUDAD FROM DISTRITOS_POSTALES WHERE DISTRITO = '29001'").asString(), "MALAGA");
    EXPECT_EQ(count("SELECT COUNT(*) FROM DISTRITOS_POSTALES WHERE DISTRITO = '29001'"), 1);
}

// With the question answered Ok the card is written first, from the order's own fields, and the
// new account then goes back on the order.
TEST_F(RepairOrderTest, CustomerCardIsCreatedBeforeTheSaveOnRequest) {
    Parametros.GenerarCuentas = true;
    // The account number is the prefix followed by the counter padded to five digits: with the
    // counter at 12, 430 + 00012 = 43000012.
    Parametros.PrefijoCliente = "430;5";
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('CUENTA CLIENTE', 12)");
    nuevaOrden();
    R()["NOMBRE"].setAsString("NUEVO CLIENTE");
    R()["CALLE"].setAsString("Calle Nueva 3");
    R()["DISTRITO"].setAsString("08014");
    R()["CIUDAD"].setAsString("BARCELONA");
    R()["PROVINCIA"].setAsString("BARCELONA");
    R()["TELEFONO1"].setAsString("930000000");
    R()["NOTAS"].setAsString("notas de la orden");
    msgs->expect(MessageKind::Confirmation, kFicha, Result::Ok);
    DB_ASSERT_NO_THROW(R().post());

    db::Query q(conn(), "SELECT CODIGO_CONTABLE, CALLE, CLAVE_WP, NOTAS FROM CLIENTES WHERE NOMBRE = 'NUEVO CLIENTE'");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).asString(), "43000012");
    EXPECT_EQ(q.value(1).asString(), "Calle Nueva 3");
    EXPECT_EQ(q.value(2).asString(), "930000000");  // the customer's own save rule
    EXPECT_TRUE(q.value(3).isNull());               // notes are not copied
    q.close();
    EXPECT_EQ(R()["CODIGO_CONTABLE"].asString(), "43000012");
    // The order keeps its postal district; the card keeps the first three characters.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DISTRITOS_POSTALES WHERE DISTRITO IN ('08014', '080')"), 2);
    // The customers are left closed, so writing the card does not leave their dataset open behind
    // the user.
    EXPECT_FALSE(dm().TClientes->isActive());
    EXPECT_EQ(msgs->count(), 1);  // not asked again after the save
}

// A declined card does not stop the save. The question returns once the order is stored, and Ok
// then still creates the card; declined twice, the order stands without one.
TEST_F(RepairOrderTest, CustomerCardDeclinedIsOfferedAgainAfterTheSave) {
    const struct {
        Result antes, despues;
        bool ficha;
    } casos[] = {{Result::Cancel, Result::Cancel, false}, {Result::Cancel, Result::Ok, true}};
    int i = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(i);
        const QString nombre = QString("CLIENTE SIN FICHA %1").arg(++i);
        const int n = nuevaOrden();
        R()["NOMBRE"].setAsString(nombre);
        R()["NIF"].setAsString("12345678Z");
        msgs->expect(MessageKind::Confirmation, kFicha, c.antes);
        msgs->expect(MessageKind::Confirmation, kFicha, c.despues);
        DB_ASSERT_NO_THROW(R().post());
        EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = :N AND NIF = '12345678Z'", {{"N", nombre}}),
                  c.ficha ? 1 : 0);
    }
}

// A null name gives nothing to look up or to make a card from, so no message may appear.
TEST_F(RepairOrderTest, AnOrderWithoutCustomerNameAsksForNoCard) {
    nuevaOrden();
    R()["NOMBRE"].clear();
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(msgs->count(), 0);
}

TEST_F(RepairOrderTest, UpdateNoticeAndDocumentsOnlyForSavesThatChangeSomething) {
    dm().Reparaciones().IndicarActualizacion = true;
    QStringList documentos;
    // The document rules are replaced by a list that records the calls and their order: customer
    // side first, then warranty.
    dm().Reparaciones().ReglasExternas.GeneraFactura = [&] { documentos << "cliente"; };
    dm().Reparaciones().ReglasExternas.GeneraFacturaGarantia = [&] { documentos << "garantia"; };
    const int n = nuevaOrden();
    msgs->expect(MessageKind::Information, "Reparación actualizada", Result::Ok);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(documentos, QStringList({"cliente", "garantia"}));
    EXPECT_FALSE(R()["ULTIMA_MODIFICACION"].isNull());

    // A save that changes nothing: the save date only.
    const QDateTime fua = scalar("SELECT FUA FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asDateTime();
    const qint64 incidencias = count("SELECT COUNT(*) FROM REPARACIONES_INC");
    const qint64 cambios = count("SELECT COUNT(*) FROM REPARACIONES_EST");
    // Without its card the customer is unknown again, so the check before the save has a question
    // to ask and shows that it ran.
    exec("DELETE FROM CLIENTES WHERE NOMBRE = :N", {{"N", kCliente}});
    documentos.clear();
    muestra(n);
    R().edit();
    // The checks before the save still run; nothing after it.
    msgs->expect(MessageKind::Confirmation, kFicha, Result::Cancel);
    DB_ASSERT_NO_THROW(R().post());
    // Not earlier, rather than later: two saves may get the same time.
    EXPECT_GE(scalar("SELECT FUA FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asDateTime(), fua);
    EXPECT_TRUE(documentos.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_INC"), incidencias);
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_EST"), cambios);
    EXPECT_FALSE(dm().Reparaciones().ReparacionModificada);
    // The update notice of the first save and one card question from the second. A second notice,
    // or the offer after the save, would make it more.
    EXPECT_EQ(msgs->count(), 2);
}

// Moving to process 8 empties the position; going back to 7 puts the device in again, so the link
// follows the process at each save.
TEST_F(RepairOrderTest, StoragePositionIsTakenAndFreedAtDelivery) {
    exec("INSERT INTO SITUACIONES (SITUACION) VALUES ('E1')");
    auto aparato = [&] { return scalar("SELECT APARATO FROM SITUACIONES WHERE SITUACION = 'E1'"); };
    const int n = nuevaOrden();
    R()["SERIE"].setAsString("SN-77");
    R()["SITUACION_ALMACEN"].setAsString("E1");
    R()["PROCESO"].setAsInt(utils::Proceso::Reparar);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(aparato().asString(), "SN-77");
    for (const auto& [proceso, ocupada] : {std::pair{8, false}, std::pair{7, true}}) {
        SCOPED_TRACE(proceso);
        muestra(n);
        R().edit();
        R()["PROCESO"].setAsInt(proceso);
        DB_ASSERT_NO_THROW(R().post());
        if (ocupada) EXPECT_EQ(aparato().asString(), "SN-77");
        else EXPECT_TRUE(aparato().isNull());
    }
}

// The positions' "Verificar" rebuilds what the saves keep: a position
// holds the first order there not yet delivered, else nothing.
TEST_F(RepairOrderTest, PositionsCheckCountsOnlyOrdersNotDelivered) {
    exec("INSERT INTO SITUACIONES (SITUACION, APARATO) VALUES ('E1', 'VIEJO')");
    exec("INSERT INTO SITUACIONES (SITUACION, APARATO) VALUES ('E2', 'VIEJO')");
    for (const auto& [serie, situacion, proceso] : {std::tuple{"SN-1", "E1", int(utils::Proceso::Entregadas)},
                                                    std::tuple{"SN-2", "E2", int(utils::Proceso::Reparar)}}) {
        nuevaOrden();
        R()["SERIE"].setAsString(serie);
        R()["SITUACION_ALMACEN"].setAsString(situacion);
        R()["PROCESO"].setAsInt(proceso);
        DB_ASSERT_NO_THROW(R().post());
    }
    // Wipes what the saves above wrote, so the results below can only come from
    // VerificaPosiciones. E1 has just a delivered order and is emptied; E2 gets SN-2.
    exec("UPDATE SITUACIONES SET APARATO = 'VIEJO'");
    DB_ASSERT_NO_THROW(dm().Reparaciones().VerificaPosiciones());
    EXPECT_TRUE(scalar("SELECT APARATO FROM SITUACIONES WHERE SITUACION = 'E1'").isNull());
    EXPECT_EQ(scalar("SELECT APARATO FROM SITUACIONES WHERE SITUACION = 'E2'").asString(), "SN-2");
}

// The device's history ("Historial Aparato") lists the delivered orders of
// the shown order's serial number, and only those.
TEST_F(RepairOrderTest, TheDevicesHistoryListsItsDeliveredOrders) {
    // Filled in loop order: 0 is another device, 1 the delivered order wanted, 2 the shown order,
    // with the same serial but still in repair.
    QList<qint64> numeros;
    // The last one stays shown.
    for (const auto& [serie, proceso] :
         {std::pair{"SN-2", int(utils::Proceso::Entregadas)}, std::pair{"SN-1", int(utils::Proceso::Entregadas)},
          std::pair{"SN-1", int(utils::Proceso::Reparar)}}) {
        nuevaOrden();
        R()["SERIE"].setAsString(serie);
        R()["PROCESO"].setAsInt(proceso);
        DB_ASSERT_NO_THROW(R().post());
        numeros << R()["NUMERO"].asInt();
    }
    db::Dataset& h = *dm().qReparaciones;
    if (!h.isActive()) DB_ASSERT_NO_THROW(h.open());
    QList<qint64> vistos;
    for (h.first(); !h.eof(); h.next()) vistos << h["NUMERO"].asInt();
    EXPECT_EQ(vistos, QList<qint64>{numeros[1]});
}

// Another workstation holds a row an order's after-save work writes: the
// order itself is stored, so the user is told it was saved and what waits,
// and the next save, even without a change, finishes that work.
TEST_F(RepairOrderTest, AfterSaveWorkMeetingALockSaysTheOrderIsSavedAndFinishesOnTheNextSave) {
    exec("INSERT INTO SITUACIONES (SITUACION) VALUES ('E1')");
    Parametros.AlmacenSustitutos = "SU";
    articulo("PRESTAMO", "SU", 5);
    auto aparato = [&] { return scalar("SELECT APARATO FROM SITUACIONES WHERE SITUACION = 'E1'"); };
    auto otro = otroPuesto();
    db::Transaction suya(otro->DatabaseMAESTROS);
    suya.start();
    // An uncommitted update holds the row in Firebird until suya ends, even though APARATO was
    // null already.
    db::Query::exec(otro->DatabaseMAESTROS, "UPDATE SITUACIONES SET APARATO = NULL WHERE SITUACION = 'E1'", {}, &suya);
    // The workstation gives up waiting at once instead of after its lock wait.
    db::Transaction& propia = dm().FDTransaction1;
    const db::TransactionOptions antes = propia.options();
    // With wait off a locked row fails at once. The old options are kept to be put back for the
    // second half.
    db::TransactionOptions sinEspera = antes;
    sinEspera.wait = false;
    propia.setOptions(sinEspera);

    const int n = nuevaOrden();
    R()["SERIE"].setAsString("SN-77");
    R()["SITUACION_ALMACEN"].setAsString("E1");
    R()["PROCESO"].setAsInt(utils::Proceso::Reparar);
    R()["MODELO_SUSTUTUCION"].setAsString("PRESTAMO");
    // The message names the order and the work still open, and the save itself does not throw.
    msgs->expect(MessageKind::Warning,
                 QString("La reparación %1 se ha guardado, pero otro puesto tenía bloqueado un registro y no se ha "
                         "completado: ficha del cliente, stock del aparato de sustitución, facturas y albaranes, "
                         "situación en almacén y póliza del cliente. Vuelva a guardar la reparación para completarlo.")
                     .arg(n),
                 Result::Ok);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(msgs->pending(), 0);
    EXPECT_EQ(R().state(), db::DatasetState::Browse);
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}), 1);
    // What the after-save work writes went back together.
    EXPECT_DOUBLE_EQ(stock("SU", "PRESTAMO"), 5);
    EXPECT_TRUE(aparato().isNull());

    // Ending the other transaction frees the row, so the next save can go through.
    suya.rollback();
    propia.setOptions(antes);
    muestra(n);
    R().edit();
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(aparato().asString(), "SN-77");
    EXPECT_DOUBLE_EQ(stock("SU", "PRESTAMO"), 4);
    // Done once: a further save changes nothing.
    muestra(n);
    R().edit();
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_DOUBLE_EQ(stock("SU", "PRESTAMO"), 4);
}

// Stock follows the device lent, not the number of saves: 5 becomes 4 at the first save and stays
// there through four more, two with a change and two without. Lending another device brings the
// first back to 4 + 1 = 5 and takes the second from 5 to 4.
TEST_F(RepairOrderTest, SubstituteDeviceIsOutOnceOverSeveralSaves) {
    Parametros.AlmacenSustitutos = "SU";
    articulo("PRESTAMO", "SU", 5);
    articulo("PRESTAMO2", "SU", 5);
    const int n = nuevaOrden();
    R()["MODELO_SUSTUTUCION"].setAsString("PRESTAMO");
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_DOUBLE_EQ(stock("SU", "PRESTAMO"), 4);
    for (int i = 0; i < 2; ++i) {
        muestra(n);
        R().edit();
        R()["OBSERVACIONES"].setAsString(QString("vuelta %1").arg(i));
        DB_ASSERT_NO_THROW(R().post());
        muestra(n);
        R().edit();
        DB_ASSERT_NO_THROW(R().post());  // unchanged
    }
    EXPECT_DOUBLE_EQ(stock("SU", "PRESTAMO"), 4);
    // Another device lent instead: the first one comes back.
    muestra(n);
    R().edit();
    R()["MODELO_SUSTUTUCION"].setAsString("PRESTAMO2");
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_DOUBLE_EQ(stock("SU", "PRESTAMO"), 5);
    EXPECT_DOUBLE_EQ(stock("SU", "PRESTAMO2"), 4);
}

// A true from CompruebaAlertas cancels the change of process but not the save: the process returns
// to the earlier one and the other fields are stored.
TEST_F(RepairOrderTest, CriticalAlertsPutTheProcessBack) {
    bool critica = true;
    // Captured by reference, so changing critica later switches the alerts without setting the
    // rule again.
    dm().Reparaciones().ReglasExternas.CompruebaAlertas = [&] { return critica; };
    Parametros.ProcesoPorDefecto = 2;
    const int n = nuevaOrden();
    R()["PROCESO"].setAsInt(utils::Proceso::PendienteMaterial);
    msgs->expect(MessageKind::Error, "Hay errores críticos. Cambio de Proceso Cancelado", Result::Ok);
    DB_ASSERT_NO_THROW(R().post());
    // A new order has no earlier process: it keeps the default one.
    EXPECT_EQ(scalar("SELECT PROCESO FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asInt(), 2);

    critica = false;
    muestra(n);
    R().edit();
    R()["PROCESO"].setAsInt(utils::Proceso::Reparar);
    DB_ASSERT_NO_THROW(R().post());
    critica = true;
    muestra(n);
    R().edit();
    R()["PROCESO"].setAsInt(utils::Proceso::Facturar);
    R()["OBSERVACIONES"].setAsString("se guarda igual");
    msgs->expect(MessageKind::Error, "Hay errores críticos. Cambio de Proceso Cancelado", Result::Ok);
    DB_ASSERT_NO_THROW(R().post());
    // Facturar was refused, so the row keeps 4, the Reparar of the previous save.
    EXPECT_EQ(scalar("SELECT PROCESO FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asInt(), 4);
    EXPECT_EQ(scalar("SELECT OBSERVACIONES FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asString(),
              "se guarda igual");
}

// The record is made when an order that already had a document number gets another: F 120 to A 37
// writes one row. Going from none to 120 writes none, and saving A 37 again adds none.
TEST_F(RepairOrderTest, BillingChangeIsRecordedOnlyWhenADocumentWasSet) {
    const int n = ordenGuardada();
    auto registro = [&] {
        return count("SELECT COUNT(*) FROM INCIDENCIAS WHERE DOCUMENTO = 'RP' AND NUMERO = :N", {{"N", n}});
    };
    const struct {
        const char* tipo;
        int factura;
        qint64 registros;  // afterwards
        const char* texto;
    } pasos[] = {{"F", 120, 0, nullptr},  // the first document number records nothing
                 {"A", 37, 1, "Reparacion: Cambio F 120 por A 37"},
                 {"A", 37, 1, nullptr}};
    for (const auto& p : pasos) {
        SCOPED_TRACE(p.factura);
        muestra(n);
        R().edit();
        R()["TIPO_FACTURACION"].setAsString(p.tipo);
        R()["FACTURA"].setAsInt(p.factura);
        DB_ASSERT_NO_THROW(R().post());
        EXPECT_EQ(registro(), p.registros);
        if (p.texto) {
            EXPECT_EQ(
                scalar("SELECT FIRST 1 INCIDENCIA FROM INCIDENCIAS WHERE DOCUMENTO = 'RP' ORDER BY ID DESC").asString(),
                p.texto);
        }
    }
}

// Answering No raises db::Abort out of cancel, so code after the call does not run as if the edit
// were gone, and the typed text is still there.
TEST_F(RepairOrderTest, CancelAsksFirst) {
    const int n = ordenGuardada();
    muestra(n);
    R().edit();
    R()["OBSERVACIONES"].setAsString("cambio");
    msgs->expect(MessageKind::Confirmation, "Anular los cambios efectuados?", Result::No);
    EXPECT_THROW(R().cancel(), db::Abort);
    EXPECT_EQ(R().state(), db::DatasetState::Edit);
    EXPECT_EQ(R()["OBSERVACIONES"].asString(), "cambio");
    msgs->expect(MessageKind::Confirmation, "Anular los cambios efectuados?", Result::Yes);
    R().cancel();
    EXPECT_EQ(R().state(), db::DatasetState::Browse);
}

// ---- one transaction --------------------------------------------------------------

TEST_F(RepairOrderTest, AFailingSaveLeavesNoneOfItsSideWrites) {
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('SERIE', 900)");
    // The alert rule runs inside the save, so an error thrown here breaks it off part way.
    dm().Reparaciones().ReglasExternas.CompruebaAlertas = []() -> bool { throw db::Error("fallo de prueba"); };
    const int n = nuevaOrden();
    R()["NOMBRE"].setAsString("CLIENTE FALLIDO");
    R()["DISTRITO"].setAsString("41001");
    R()["MARCA"].setAsString("MARCA NUEVA");
    R()["TIPO_APARATO"].setAsString("TIPO NUEVO");
    R()["MODELO"].setAsString("MODELO NUEVO");
    msgs->expect(MessageKind::Confirmation, kFicha, Result::Ok);
    EXPECT_THROW(R().post(), db::Error);
    EXPECT_EQ(R().state(), db::DatasetState::Insert);
    // A transaction left open would go on holding whatever the failed save had locked.
    EXPECT_FALSE(dm().FDTransaction1.isActive());
    for (const char* sql : {"SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = :N",
                            "SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = :N",
                            "SELECT COUNT(*) FROM REPARACIONES_EST WHERE NUMERO = :N"})
        EXPECT_EQ(count(sql, {{"N", n}}), 0) << sql;
    for (const char* sql : {"SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'CLIENTE FALLIDO'",
                            "SELECT COUNT(*) FROM DISTRITOS_POSTALES WHERE DISTRITO = '41001'",
                            "SELECT COUNT(*) FROM CLIENTES_APARATOS WHERE SERIE = '900'",
                            "SELECT COUNT(*) FROM MARCAS WHERE MARCA = 'MARCA NUEVA'",
                            "SELECT COUNT(*) FROM TIPOS_DE_APARATOS WHERE TIPO_APARATO = 'TIPO NUEVO'",
                            "SELECT COUNT(*) FROM MODELOS WHERE MODELO = 'MODELO NUEVO'"})
        EXPECT_EQ(count(sql), 0) << sql;
    // The serial number taken stays taken.
    EXPECT_EQ(scalar("SELECT SIGUIENTE FROM CONTADORES WHERE DOCUMENTO = 'SERIE'").asInt(), 901);

    // Corrected, the same order saves with all of it.
    dm().Reparaciones().ReglasExternas.CompruebaAlertas = [] { return false; };
    // Without a serial the second save takes a new one; the rest of what was typed is still on the
    // order.
    R()["SERIE"].clear();
    // Asked again, because the first card went with the rollback.
    msgs->expect(MessageKind::Confirmation, kFicha, Result::Ok);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'CLIENTE FALLIDO'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}), 1);
}

// An order that cannot be identified must leave no trace: the district typed here is not kept and
// no transaction stays open.
TEST_F(RepairOrderTest, AnOrderWithoutNumberIsRefusedAndWritesNothing) {
    nuevaOrden();
    R()["NUMERO"].clear();
    R()["DISTRITO"].setAsString("41002");
    EXPECT_THROW(R().post(), db::Error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DISTRITOS_POSTALES WHERE DISTRITO = '41002'"), 0);
    EXPECT_FALSE(dm().FDTransaction1.isActive());
}

TEST_F(RepairOrderTest, SideWritesGoWhenTheOrdersOwnRowCannotBeStored) {
    const int existente = ordenGuardada();
    nuevaOrden();
    R()["NUMERO"].setAsInt(existente);  // taken: the row's own insert fails
    R()["NOMBRE"].setAsString("CLIENTE DUPLICADO");
    // The card is accepted so that there is a side write to undo.
    msgs->expect(MessageKind::Confirmation, kFicha, Result::Ok);
    EXPECT_THROW(R().post(), db::Error);
    // Back in the event loop, what the rules wrote is rolled back.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dm().FDTransaction1.isActive());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'CLIENTE DUPLICADO'"), 0);
    // Still in insert with the typed values, so the user can correct the number and save again.
    EXPECT_EQ(R().state(), db::DatasetState::Insert);
    msgs->yes();
    R().cancel();
}

// A shown alert that applies to the order (its process among the alert's,
// its repair type one the alert covers) may open the alert window after the
// serial number is taken: the counter keeps its own transaction, and a save
// rolled back leaves the number on the order. One that does not apply lets
// the save take it.
TEST_F(RepairOrderTest, AShownAlertThatAppliesKeepsTheSerialNumberInItsOwnTransaction) {
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('SERIE', 900)");
    const int existente = ordenGuardada();
    // The order is at process 1 and of the normal type, so an alert applies when [01] is among its
    // processes and NORMAL is set. The last row has both kinds set but no process, so it applies
    // to no order.
    const struct {
        const char* procesos;
        bool normal, garantia;
        bool propia;  // the counter in its own transaction
    } casos[] = {
        {"[01]", true, false, true},  {"[04][01]", true, true, true},
        {"[01]", false, true, false},  // a warranty alert; the order is not one
        {"[04]", true, false, false},  // another process
        {"", true, true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.procesos) + (c.normal ? " normal" : "") + (c.garantia ? " garantía" : ""));
        // The same ID is used in each case, so the alert of the case before has to go first.
        exec("DELETE FROM ALERTAS WHERE ID = 900");
        exec(
            "INSERT INTO ALERTAS (ID, MOSTRAR, NORMAL, GARANTIA, RECLAMACION, PROCESOS, TEXTO_ALERTA, NIVEL) "
            "VALUES (900, TRUE, :N, :G, FALSE, :P, 'Alerta de prueba', 1)",
            {{"N", c.normal}, {"G", c.garantia}, {"P", c.procesos}});
        nuevaOrden();
        R()["NUMERO"].setAsInt(existente);  // taken: the row's own insert fails
        EXPECT_THROW(R().post(), db::Error);
        QCoreApplication::processEvents();
        // A number taken in the counter's own transaction is already committed and stays on the
        // order; one taken with the save is given back and SERIE is null again.
        EXPECT_EQ(R()["SERIE"].isNull(), !c.propia);
        msgs->yes();
        R().cancel();
    }
}

// The serial number comes with the device's write when no window can wait
// for the user before the save commits: a save rolled back leaves the order
// without one and no device under it, and the next save's number is nobody
// else's. When a window can (here the update notice), the counter keeps its
// own transaction, so another workstation is not held on it meanwhile.
TEST_F(RepairOrderTest, TheSerialNumberIsTakenWithTheSaveOnlyWhenNoWindowWaits) {
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('SERIE', 900)");
    const int existente = ordenGuardada();
    // The stored order took 900, so its device is the one row the failed save below must not add
    // to.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_APARATOS WHERE SERIE = '900'"), 1);
    const int n = nuevaOrden();
    R()["NUMERO"].setAsInt(existente);  // taken: the row's own insert fails
    EXPECT_THROW(R().post(), db::Error);
    QCoreApplication::processEvents();
    EXPECT_TRUE(R()["SERIE"].isNull());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_APARATOS"), 1);
    R()["NUMERO"].setAsInt(n);
    DB_ASSERT_NO_THROW(R().post());
    const QString serie = R()["SERIE"].asString();
    EXPECT_NE(serie, "900");
    EXPECT_EQ(scalar("SELECT CLIENTE FROM CLIENTES_APARATOS WHERE SERIE = :S", {{"S", serie}}).asString(), kCliente);
    // No gap and no reuse: if this save got 901, the counter now stands at 902.
    EXPECT_EQ(scalar("SELECT SIGUIENTE FROM CONTADORES WHERE DOCUMENTO = 'SERIE'").asInt(), serie.toInt() + 1);

    // Another workstation takes a number while the notice is on screen,
    // without waiting: a held counter row fails it at once.
    db::Connection otra;
    otra.open(params());
    // Sits in front of the scripted responder: when a message is shown it takes a serial number as
    // another workstation, then passes the message on for the scripted answer. It only borrows
    // guion and conexion, which have to outlive it.
    struct OtroPuesto : ui::Responder {
        ui::Responder* guion;
        db::Connection* conexion;
        QStringList fallos;
        ui::Answer respond(const ui::Message& m) override {
            try {
                // Without waiting, a counter row held by the save fails here at once; a waiting
                // transaction would stand still, since the save itself is waiting for this answer.
                db::Transaction t(*conexion, db::TransactionOptions{.wait = false});
                db::Query q(*conexion, t, "EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO('SERIE')");
                q.execute();
                t.commit();
            } catch (const db::Error& e) {
                // Collected for the check after the save; thrown from here, the error would come
                // out of the message and disturb the save.
                fallos << e.message();
            }
            return guion->respond(m);
        }
    } puesto;
    puesto.guion = msgs.get();
    puesto.conexion = &otra;
    // From here to the reset the messages go through puesto, a local object, so msgs has to be put
    // back before the test ends.
    ui::Messages::setResponder(&puesto);
    dm().Reparaciones().IndicarActualizacion = true;
    nuevaOrden();
    msgs->expect(MessageKind::Information, "Reparación actualizada", Result::Ok);
    // A check that does not stop the test, so the responder is put back on the next line even if
    // the save throws.
    EXPECT_NO_THROW(R().post());
    ui::Messages::setResponder(msgs.get());
    EXPECT_TRUE(puesto.fallos.isEmpty()) << puesto.fallos.join("; ").toStdString();
    // Taken before the notice; the other workstation's is the next.
    EXPECT_EQ(R()["SERIE"].asString(), QString::number(serie.toInt() + 1));
    // With serie at 901, this order took 902, the other workstation 903, and 904 is next.
    EXPECT_EQ(scalar("SELECT SIGUIENTE FROM CONTADORES WHERE DOCUMENTO = 'SERIE'").asInt(), serie.toInt() + 3);
}

// The lines are deleted one by one through their dataset, so its BeforeDelete handlers run; a
// single DELETE statement would pass them by.
TEST_F(RepairOrderTest, DeleteTakesTheDetailsThroughTheirRulesAndLogsOnce) {
    const int n = ordenGuardada();
    for (int i = 0; i < 2; ++i)
        exec(
            "INSERT INTO LINEAS_REPARACION (ID, NUMERO, DESCRIPCION, UNIDADES) "
            "VALUES (GEN_ID(LINEAS_REPARACION_ID_GEN, 1), :N, 'Pieza', 1)",
            {{"N", n}});
    exec(
        "INSERT INTO REPARACIONES_MOV (ID, NUMERO, FECHA) VALUES (GEN_ID(REPARACIONES_MOV_ID_GEN, 1), :N, "
        "CURRENT_DATE)",
        {{"N", n}});
    int lineas = 0;
    db::HandlerHook regla(*dm().TLineasReparacion, db::DatasetEvent::BeforeDelete, [&](db::Dataset&) { ++lineas; });
    muestra(n);
    DB_ASSERT_NO_THROW(R().deleteRecord());
    EXPECT_EQ(lineas, 2);
    for (const char* t :
         {"REPARACIONES", "LINEAS_REPARACION", "REPARACIONES_INC", "REPARACIONES_MOV", "REPARACIONES_EST"})
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 WHERE NUMERO = :N").arg(t), {{"N", n}}), 0) << t;
    // INCIDENCIAS keeps its row after the order is gone, and one deletion makes one record, not
    // one per detail row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS WHERE DOCUMENTO = 'RP' AND NUMERO = :N AND "
                    "INCIDENCIA = 'BORRANDO REPARACION'",
                    {{"N", n}}),
              1);
    EXPECT_FALSE(dm().TLineasReparacion->isActive());  // closed again
}

TEST_F(RepairOrderTest, DeleteThatFailsPartWayDeletesNothing) {
    const int n = ordenGuardada();
    exec(
        "INSERT INTO LINEAS_REPARACION (ID, NUMERO, DESCRIPCION, UNIDADES) "
        "VALUES (GEN_ID(LINEAS_REPARACION_ID_GEN, 1), :N, 'Pieza', 1)",
        {{"N", n}});
    exec(
        "INSERT INTO REPARACIONES_MOV (ID, NUMERO, FECHA) VALUES (GEN_ID(REPARACIONES_MOV_ID_GEN, 1), :N, "
        "CURRENT_DATE)",
        {{"N", n}});
    // An error on the movement plays the part of a rule that refuses; whatever had been deleted by
    // then has to come back with the rollback.
    db::HandlerHook falla(*dm().TReparacionesMovimientos, db::DatasetEvent::BeforeDelete,
                          [](db::Dataset&) { throw db::Error("no se puede borrar el movimiento"); });
    muestra(n);
    EXPECT_THROW(R().deleteRecord(), db::Error);
    EXPECT_FALSE(dm().FDTransaction1.isActive());
    for (const char* t : {"REPARACIONES", "LINEAS_REPARACION", "REPARACIONES_MOV"})
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 WHERE NUMERO = :N").arg(t), {{"N", n}}), 1) << t;
}

// ---- customers into documents, repair type ------------------------------------------

TEST_F(RepairOrderTest, CargaClienteCopiesTheCardOrAsksTheLookup) {
    QStringList buscados;
    QString eleccion;
    // Takes the place of the lookup window: it notes what was asked for, then returns 1 with the
    // chosen key or 2 when nothing is picked.
    dm().Hooks.Localiza = [&](const QString& tabla, const QString&, const QString& valor, QString& clave) {
        buscados << tabla + ":" + valor;
        clave = eleccion;
        return eleccion.isEmpty() ? 2 : 1;
    };
    nuevaOrden();
    // Emptied so that a value found afterwards must have come from the card.
    R()["NOMBRE"].clear();
    R()["CONDICION"].clear();
    dm().Reparaciones().CargaCliente(kCliente, R());
    // A name on file is copied straight away, without the lookup.
    EXPECT_TRUE(buscados.isEmpty());
    EXPECT_EQ(R()["NOMBRE"].asString(), kCliente);
    EXPECT_EQ(R()["CALLE"].asString(), "Calle Mayor 1");
    EXPECT_EQ(R()["DEPOSITARIO"].asString(), kCliente);              // who left it: the customer
    EXPECT_EQ(R()["C_DESCRIPCION"].asString(), "Condición normal");  // its condition loaded
    EXPECT_TRUE(R()["NOTAS"].isNull());
    // A card without a sales account keeps the document's; one with its own brings it.
    for (const auto& [tarjeta, esperada] : {std::pair{"", "7000000"}, std::pair{"7000009", "7000009"}}) {
        exec("UPDATE CLIENTES SET GRUPO_DE_VENTAS = :G WHERE NOMBRE = :N",
             {{"G", *tarjeta ? db::Value(QString(tarjeta)) : db::Value()}, {"N", kCliente}});
        // Set again in both rounds, because the previous call may have replaced it.
        R()["GRUPO_DE_VENTAS"].setAsString("7000000");
        dm().Reparaciones().CargaCliente(kCliente, R());
        EXPECT_EQ(R()["GRUPO_DE_VENTAS"].asString(), esperada) << tarjeta;
    }

    // Not on file: the user picks one in the lookup, or nothing changes.
    R()["CALLE"].clear();
    dm().Reparaciones().CargaCliente("CLIENTE DESCONOCIDO", R());
    EXPECT_EQ(buscados, QStringList({"CLIENTES:CLIENTE DESCONOCIDO"}));
    EXPECT_TRUE(R()["CALLE"].isNull());
    eleccion = kCliente;
    // The key picked in the lookup, not the text typed, decides which card is copied.
    dm().Reparaciones().CargaCliente("CLIENTE DESC", R());
    EXPECT_EQ(R()["CALLE"].asString(), "Calle Mayor 1");
    // The post takes the order out of editing, which is the state the last call needs.
    R().post();

    // Not being edited: nothing happens.
    buscados.clear();
    dm().Reparaciones().CargaCliente("OTRO", R());
    EXPECT_TRUE(buscados.isEmpty());
}

TEST_F(RepairOrderTest, RepairTypeFromThePurchaseDate) {
    const QDate aviso(2024, 6, 1);
    const struct {
        int dias;  // purchase this many days before the notice; -1: no purchase date
        int garantia, inSitu;
        bool automatico, modificado;
        std::optional<Result> respuesta;  // the on-site question, when asked
        const char* tipo;
        const char* desplazamientos;
    } casos[] = {
        {609, 24, 0, true, false, {}, "2", "1"},   // 20 months
        {761, 24, 0, true, false, {}, "1", "1"},   // 25 months
        {731, 24, 0, true, false, {}, "2", "1"},   // 24 months and a day: still 24
        {760, 24, 0, true, false, {}, "2", "1"},   // a day short of 25
        {-1, 24, 0, true, false, {}, "1", "1"},    // no purchase date
        {609, 24, 0, true, true, {}, "3", "1"},    // set by hand
        {609, 24, 0, false, false, {}, "3", "1"},  // automatic type off
        {60, 24, 6, true, false, Result::Yes, "2", "2"}, {60, 24, 6, true, false, Result::No, "2", "1"},
        {400, 24, 6, true, false, {}, "2", "1"},  // past the on-site months
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dias);
        Parametros.TipoReparacionAutomatico = c.automatico;
        nuevaOrden();
        R()["F_AVISO"].setAsDate(aviso);
        if (c.dias >= 0) R()["FECHA_COMPRA"].setAsDate(aviso.addDays(-c.dias));
        R()["C_MESES_GARANTIA"].setAsInt(c.garantia);
        R()["C_MESES_IN_SITU"].setAsInt(c.inSitu);
        R()["C_TIPO_DESPLAZAMIENTOS"].setAsString("1");
        R()["TIPO_REPARACION"].setAsString("3");
        R()["TIPO_MODIFICADO"].setAsBool(c.modificado);
        // The question belongs to a purchase within C_MESES_IN_SITU months: 60 days is inside 6
        // months, 400 days is not. Yes moves the travel type from 1 to 2 and marks the conditions
        // as changed.
        if (c.respuesta)
            msgs->expect(MessageKind::Confirmation, "Garantía \"IN SITU\". ¿ Desplazamientos a cargo GARANTIA ?",
                         *c.respuesta);
        dm().Reparaciones().EstableceTipoReparacion();
        EXPECT_EQ(R()["TIPO_REPARACION"].asString(), c.tipo);
        EXPECT_EQ(R()["C_TIPO_DESPLAZAMIENTOS"].asString(), c.desplazamientos);
        EXPECT_EQ(R()["C_MODIFICADA"].asString(), c.respuesta == Result::Yes ? "S" : "");
        // A queued question still waiting would mean it was not asked.
        EXPECT_EQ(msgs->pending(), 0);
        msgs->yes();
        R().cancel();
    }
}

// The purchase is 30 days old and the on-site term 6 months, so the question comes back on the
// second save. Answering No then does not undo the earlier Yes: the field stays 2.
TEST_F(RepairOrderTest, OnSiteQuestionAtEverySave) {
    Parametros.TipoReparacionAutomatico = true;
    const int n = nuevaOrden();
    R()["FECHA_COMPRA"].setAsDate(QDate::currentDate().addDays(-30));
    R()["C_MESES_IN_SITU"].setAsInt(6);
    const QString pregunta = "Garantía \"IN SITU\". ¿ Desplazamientos a cargo GARANTIA ?";
    msgs->expect(MessageKind::Confirmation, pregunta, Result::Yes);
    DB_ASSERT_NO_THROW(R().post());
    muestra(n);
    R().edit();
    msgs->expect(MessageKind::Confirmation, pregunta, Result::No);
    DB_ASSERT_NO_THROW(R().post());
    EXPECT_EQ(scalar("SELECT C_TIPO_DESPLAZAMIENTOS FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asString(), "2");
}

TEST_F(RepairOrderTest, ScrollLocksTheWarehouseWhileTheOrderHasLines) {
    int clave = 0;
    // Receives the number of the order shown, so clave tells that the handler passed it on.
    dm().Hooks.ClaveReparacion = [&](int n) { clave = n; };
    const int n = ordenGuardada();
    dm().TLineasReparacion->open();
    // Called directly, as inserting the line below does not move the cursor.
    dm().Reparaciones().TReparacionesAfterScroll();
    EXPECT_EQ(clave, n);
    EXPECT_FALSE(R()["ALMACEN"].isReadOnly());
    exec(
        "INSERT INTO LINEAS_REPARACION (ID, NUMERO, DESCRIPCION, UNIDADES) "
        "VALUES (GEN_ID(LINEAS_REPARACION_ID_GEN, 1), :N, 'Pieza', 1)",
        {{"N", n}});
    // The line went in by SQL; until the dataset is refreshed the handler would still see an order
    // without lines.
    dm().TLineasReparacion->refresh();
    dm().Reparaciones().TReparacionesAfterScroll();
    EXPECT_TRUE(R()["ALMACEN"].isReadOnly());
}

// The one list of an order's detail rows (deleting an order, the history
// deletion) names every table that hangs from an order by its number.
TEST_F(RepairOrderTest, DetailListNamesEveryTableOfAnOrdersRows) {
    QStringList tablas;
    // Upper case and, further down, sorting make the two lists comparable; the order in which
    // details are deleted is not looked at here.
    for (const db::TableDataset* d : dm().Reparaciones().DetallesReparacion()) tablas << d->tableName().toUpper();
    // The catalogue gives the user tables whose name starts with REPARACIONES_, leaving out system
    // tables and views, so a new one missing from the list fails the test. TRIM removes the
    // padding of Firebird's name columns.
    db::Query q(conn(),
                "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                "AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_NAME STARTING WITH 'REPARACIONES_'");
    q.execute();
    // These two hang from an order as well but do not have the prefix; another such table would
    // have to be added here by hand.
    QStringList esperadas{"LINEAS_REPARACION", "LINEAS_PRES_REP"};
    while (q.next()) esperadas << q.value(0).asString();
    tablas.sort();
    esperadas.sort();
    EXPECT_EQ(tablas, esperadas);
}
