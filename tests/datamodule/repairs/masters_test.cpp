// Customer, supplier, user, salesman and condition masters.

#include "repairs_fixture.h"

#include "common/parameters.h"
#include "core/utils/identifiers.h"
#include "datamodule/areas/customers.h"

using test::RepairsTest;
using ui::MessageKind;
using ui::Result;

namespace {

// Checks the rules of the master tables: defaults of new cards, what a deletion takes with it and
// records, duplicate tax numbers, templates and the questions asked on cancel. Most tests set
// Parametros or insert rows with SQL, then open a dataset and append, post, delete or cancel on
// it, so the data module's handlers do the work. Results are read back from the fields or with
// count and scalar. Several deletions also check that no transaction is left active, because a
// later save would otherwise join it.
class MastersTest : public RepairsTest {};

}  // namespace

TEST_F(MastersTest, NewCustomerAndSupplierDefaults) {
    Parametros.FormaDePago = "RECIBO";
    Parametros.Descuento = 3;
    Parametros.ForCliResguardo = "Resguardo propio";
    Parametros.ClientesReferencia2 = "Obra";
    // The part before the semicolon opens the account and the number after it is the width of the
    // zero-padded counter. With "430;5" and counter 12 the account is 430 plus 00012, that is
    // 43000012; "400;4" with 7 gives 4000007.
    Parametros.PrefijoCliente = "430;5";
    Parametros.PrefijoProveedor = "400;4";
    Parametros.TipoIVAFacturaCompra = "1";
    Parametros.TipoREFacturaCompra = "0";
    Parametros.TipoIRPFFacturaCompra = "2";
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('CUENTA CLIENTE', 12)");
    exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('CUENTA PROVEEDOR', 7)");
    // The cards are cancelled, yet the third case gets 13 and 8: a number is used up when the card
    // is started and is not given back. The second case has accounts turned off and must not move
    // the counters, or the third would get 14 and 9.
    const struct {
        bool cuentas;
        int confidencialidad;
        QString cliente, proveedor;
        // Without a value the field must stay null, which is what setting 2 gives; 0 and 1 give a
        // definite false and true.
        std::optional<bool> confidencial;
    } casos[] = {{true, 0, "43000012", "4000007", false},
                 {false, 1, "", "", true},
                 {true, 2, "43000013", "4000008", std::nullopt}};
    db::Dataset& C = *dm().TClientes;
    db::Dataset& P = *dm().TProveedores;
    C.open();
    P.open();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.confidencialidad);
        Parametros.GenerarCuentas = c.cuentas;
        Parametros.Confidencialidad = c.confidencialidad;
        // The defaults are filled in by the append itself, so they are checked before anything is
        // typed or posted. Parametros must therefore be set before this line.
        C.append();
        EXPECT_EQ(C["CODIGO_CONTABLE"].asString(), c.cliente);
        EXPECT_EQ(C["CONDICION"].asString(), "NORMAL");
        EXPECT_EQ(C["FORMA_PAGO"].asString(), "RECIBO");
        EXPECT_DOUBLE_EQ(C["DESCUENTO"].asDouble(), 3);
        EXPECT_EQ(C["TIPO_FACTURACION"].asString(), "F");
        EXPECT_EQ(C["FORMATO_RESGUARDO"].asString(), "Resguardo propio");
        EXPECT_EQ(C["NOMREF2"].asString(), "Obra");
        if (c.confidencial) EXPECT_EQ(C["CONFIDENCIALIDAD"].asBool(), *c.confidencial);
        else EXPECT_TRUE(C["CONFIDENCIALIDAD"].isNull());
        P.append();
        EXPECT_EQ(P["CODIGO_CONTABLE"].asString(), c.proveedor);
        // The purchases' taxes, as the supplier card shows them.
        EXPECT_EQ(P["TIPO_IVA"].asString() + P["TIPO_RE"].asString() + P["TIPO_IRPF"].asString(), "102");
        // Puts an empty handler on BeforeCancel for the rest of this pass, so that dropping the
        // two cards does not stop at a question.
        db::HandlerHook sinPregunta(C, db::DatasetEvent::BeforeCancel, {});
        db::HandlerHook sinPreguntaP(P, db::DatasetEvent::BeforeCancel, {});
        C.cancel();
        P.cancel();
    }
}

TEST_F(MastersTest, CustomerKeyForTheAppIsTheFirstPhone) {
    db::Dataset& C = *dm().TClientes;
    C.open();
    C.append();
    C["NOMBRE"].setAsString("CON TELEFONO");
    C["TELEFONO1"].setAsString("600111222");
    DB_ASSERT_NO_THROW(C.post());
    C.edit();
    C["TELEFONO1"].setAsString("600999999");
    DB_ASSERT_NO_THROW(C.post());
    // The key is taken from the phone at the first save and then stays: after the change to
    // 600999999 it must still be 600111222.
    EXPECT_EQ(scalar("SELECT CLAVE_WP FROM CLIENTES WHERE NOMBRE = 'CON TELEFONO'").asString(), "600111222");
    C.append();
    C["NOMBRE"].setAsString("SIN TELEFONO");
    DB_ASSERT_NO_THROW(C.post());
    // A card saved without a phone must leave the key null.
    EXPECT_TRUE(scalar("SELECT CLAVE_WP FROM CLIENTES WHERE NOMBRE = 'SIN TELEFONO'").isNull());
}

TEST_F(MastersTest, DeletingACustomerTakesItsDetailsAndIsRecordedOnce) {
    exec("INSERT INTO CLIENTES_APARATOS (SERIE, CLIENTE) VALUES ('SN-1', :C)", {{"C", kCliente}});
    exec("INSERT INTO CLIENTES_DOCS (NOMBRE, DOCUMENTO, ARCHIVO) VALUES (:C, 'Contrato', 'contrato.pdf')",
         {{"C", kCliente}});
    exec(
        "INSERT INTO DESCUENTOS_FAMILIA (ID, NOMBRE, FAMILIA, DESCUENTO) "
        "VALUES (GEN_ID(DESCUENTOS_FAMILIA_ID_GEN, 1), :C, 'F1', 5)",
        {{"C", kCliente}});
    // A device of another customer, which must survive. It is the single row expected in the count
    // of the whole table further down.
    exec("INSERT INTO CLIENTES_APARATOS (SERIE, CLIENTE) VALUES ('SN-OTRO', 'OTRO')");
    db::Dataset& C = *dm().TClientes;
    C.open();
    ASSERT_TRUE(C.findKey({kCliente}));
    // One call on the card has to clear its addresses, devices, documents and family discounts as
    // well, each checked in the loop below.
    DB_ASSERT_NO_THROW(C.deleteRecord());
    for (const char* sql : {"SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = :C",
                            "SELECT COUNT(*) FROM CLIENTES_DIRECCIONES WHERE NOMBRE = :C",
                            "SELECT COUNT(*) FROM CLIENTES_APARATOS WHERE CLIENTE = :C",
                            "SELECT COUNT(*) FROM CLIENTES_DOCS WHERE NOMBRE = :C",
                            "SELECT COUNT(*) FROM DESCUENTOS_FAMILIA WHERE NOMBRE = :C"})
        EXPECT_EQ(count(sql, {{"C", kCliente}}), 0) << sql;
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_APARATOS"), 1);
    // The count must be exactly one: the deletion also removes rows from several detail tables,
    // but only the customer is recorded, under number 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS WHERE INCIDENCIA = :I AND NUMERO = 0",
                    {{"I", "BORRADO CLIENTE " + kCliente}}),
              1);
    // The card and its details go in one change, which must be finished by the time deleteRecord
    // returns.
    EXPECT_FALSE(dm().FDTransaction1.isActive());
}

TEST_F(MastersTest, DeletionsOfSuppliersUsersSalesmenAndConditions) {
    exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('PROVEEDOR X')");
    exec("INSERT INTO USUARIOS (USUARIO) VALUES ('OPERADOR')");
    exec("INSERT INTO ACCESOS (ID, USUARIO, OPCION) VALUES (GEN_ID(ACCESOS_ID_GEN, 1), 'OPERADOR', 'Clientes')");
    exec("INSERT INTO ACCESOS (ID, USUARIO, OPCION) VALUES (GEN_ID(ACCESOS_ID_GEN, 1), 'OPERADOR', 'Facturas')");
    exec("INSERT INTO COMERCIALES (COMERCIAL, NOMBRE) VALUES ('C1', 'JUAN')");
    exec("INSERT INTO CONDICIONES_TIPOS (CONDICION, TIPO) VALUES ('NORMAL', 'TV')");
    exec("INSERT INTO CONDICIONES_TIPOS (CONDICION, TIPO) VALUES ('NORMAL', 'RADIO')");
    // The check looks at the table itself for suppliers and salesmen, and at the dependent rows
    // for users and conditions. A null incidencia means that the record of the deletion is not
    // checked for that case. The salesman's record carries his name, not the code C1 used to find
    // him.
    const struct {
        db::Dataset* ds;
        std::vector<db::Value> clave;
        const char* comprobacion;  // nothing left
        const char* incidencia;    // recorded, with its document code
        const char* documento;
    } casos[] = {
        {dm().TProveedores,
         {QString("PROVEEDOR X")},
         "SELECT COUNT(*) FROM PROVEEDORES WHERE NOMBRE = 'PROVEEDOR X'",
         "BORRADO PROVEEDOR PROVEEDOR X",
         ""},
        {dm().TUsuarios,
         {QString("OPERADOR")},
         "SELECT COUNT(*) FROM ACCESOS WHERE USUARIO = 'OPERADOR'",
         nullptr,
         nullptr},
        {dm().TComerciales, {QString("C1")}, "SELECT COUNT(*) FROM COMERCIALES", "BORRADO COMERCIAL JUAN", "FM"},
        {dm().TCondiciones, {QString("NORMAL")}, "SELECT COUNT(*) FROM CONDICIONES_TIPOS", nullptr, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ds->name().toStdString());
        c.ds->open();
        ASSERT_TRUE(c.ds->findKey(c.clave));
        DB_ASSERT_NO_THROW(c.ds->deleteRecord());
        EXPECT_EQ(count(c.comprobacion), 0);
        if (c.incidencia) {
            // COALESCE lets a record stored with a null document code be compared too, since a
            // plain equality with null would never match.
            EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS WHERE INCIDENCIA = :I AND COALESCE(DOCUMENTO, '') = :D",
                            {{"I", c.incidencia}, {"D", c.documento}}),
                      1);
        }
        c.ds->close();
    }
}

TEST_F(MastersTest, AlertColourOfACustomer) {
    exec("INSERT INTO CLIENTES (NOMBRE, NIVEL_ALERTA) VALUES ('AMARILLO', 1)");
    exec("INSERT INTO CLIENTES (NOMBRE, NIVEL_ALERTA) VALUES ('ROJO', 2)");
    EXPECT_EQ(dm().Clientes().ColorAlertaCliente("AMARILLO"), utils::ColorNivelAlerta(1));
    EXPECT_EQ(dm().Clientes().ColorAlertaCliente("ROJO"), utils::ColorNivelAlerta(2));
    // A name with no card is not an error: it gets the colour of level 0.
    EXPECT_EQ(dm().Clientes().ColorAlertaCliente("NADIE"), utils::ColorNivelAlerta(0));
    // Closing the connection makes the lookup fail, so this has to be the last step of the test.
    // ROJO had its own colour a moment ago and now gets white, with no exception reaching the
    // caller.
    dm().DatabaseMAESTROS.close();  // the query fails: white
    EXPECT_EQ(dm().Clientes().ColorAlertaCliente("ROJO"), QColor(Qt::white));
}

TEST_F(MastersTest, PdfExportStartsInTheCopiesFolder) {
    Parametros.DirectorioCopiasPDF = "/srv/copias";
    const struct {
        QString fichero;
        bool dialogo;
    } casos[] = {{"/srv/copias/factura.pdf", false}, {"", true}, {"/srv/copias/", true}};
    // The starting folder is set in each case, but the dialog is left out only when the path names
    // a file. "/srv/copias/" ends at the folder, so the user still has to be asked.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fichero.toStdString());
        dm::TExportacionPDF e;
        e.FileName = c.fichero;
        dm().Clientes().frxPDFExport1BeforeExport(e);
        EXPECT_EQ(e.DefaultPath, "/srv/copias");
        EXPECT_EQ(e.ShowDialog, c.dialogo);
    }
}

TEST_F(MastersTest, DuplicateTaxNumbersOnlyForNewCards) {
    exec("UPDATE CLIENTES SET NIF = '12345678Z' WHERE NOMBRE = :C", {{"C", kCliente}});
    exec("INSERT INTO PROVEEDORES (NOMBRE, NIF) VALUES ('PROVEEDOR X', 'B12345678')");
    db::Dataset& C = *dm().TClientes;
    db::Dataset& P = *dm().TProveedores;
    C.open();
    P.open();
    // The number does exist, but no card is being added, so the answer is false: the check depends
    // on the state of the dataset as well as on the table.
    EXPECT_FALSE(dm().Clientes().TestNifDuplicadoCliente("12345678Z"));  // browsing
    C.append();
    EXPECT_TRUE(dm().Clientes().TestNifDuplicadoCliente("12345678Z"));
    EXPECT_FALSE(dm().Clientes().TestNifDuplicadoCliente("00000000T"));
    // Silences the question on cancel, since the unfinished card has to be dropped before an
    // existing one can be looked up.
    db::HandlerHook sinPregunta(C, db::DatasetEvent::BeforeCancel, {});
    C.cancel();
    ASSERT_TRUE(C.findKey({kCliente}));
    C.edit();
    // When an existing card is edited the number found is its own, so it must not be reported as a
    // duplicate.
    EXPECT_FALSE(dm().Clientes().TestNifDuplicadoCliente("12345678Z"));
    P.append();
    EXPECT_TRUE(dm().Clientes().TestNifDuplicadoProveedor("B12345678"));
    db::HandlerHook sinPreguntaP(P, db::DatasetEvent::BeforeCancel, {});
    P.cancel();
    // The same number was reported just before; cancelling the new supplier card ends the insert
    // state and with it the check.
    EXPECT_FALSE(dm().Clientes().TestNifDuplicadoProveedor("B12345678"));
}

TEST_F(MastersTest, CustomersOwnTemplates) {
    exec(
        "UPDATE CLIENTES SET FORMATO_RESGUARDO = 'R', FORMATO_REPARACION = 'P', FORMATO_FACTURA_REPARACIO = 'FR', "
        "FORMATO_ALBARAN = 'A', FORMATO_FACTURA = 'F' WHERE NOMBRE = :C",
        {{"C", kCliente}});
    const dm::TFormatosCliente f = dm().Clientes().getFormatosCliente(kCliente);
    // The five letters differ from each other, so a template read from the wrong column would show
    // up here. Note that the repair invoice comes from FORMATO_FACTURA_REPARACIO and the sales one
    // from FORMATO_FACTURA.
    EXPECT_EQ(QStringList({f.Resguardo, f.Reparacion, f.FacturaReparacion, f.Albaran, f.FacturaVentas}),
              QStringList({"R", "P", "FR", "A", "F"}));
    // A customer who is not found gives a structure of empty names instead of an error, so callers
    // can test each name for being empty.
    const dm::TFormatosCliente nadie = dm().Clientes().getFormatosCliente("NADIE");
    EXPECT_TRUE(
        (nadie.Resguardo + nadie.Reparacion + nadie.FacturaReparacion + nadie.Albaran + nadie.FacturaVentas).isEmpty());
}

// Masks and required flags belong to the field objects and are set when each dataset opens, so
// every table is opened before its fields are examined.
TEST_F(MastersTest, OpenTimeFieldSetUp) {
    db::Dataset& C = *dm().TClientes;
    C.open();
    EXPECT_FALSE(C["F_ALTA"].editMask().isEmpty());
    EXPECT_FALSE(C["RIESGO"].isRequired());
    exec("INSERT INTO USUARIOS (USUARIO) VALUES ('OPERADOR')");
    dm().TUsuarios->open();
    dm().TAccesos->open();
    // With the flag off, the dataset does not itself refuse a row whose ID has not been filled in.
    EXPECT_FALSE((*dm().TAccesos)["ID"].isRequired());
    dm().TArticulos->open();
    dm().TAlmacenes->open();
    EXPECT_FALSE((*dm().TAlmacenes)["FECHA_RECUENTO"].editMask().isEmpty());
}

TEST_F(MastersTest, MasterTablesAskBeforeDroppingEdits) {
    // The wording is listed per table because it is not uniform: three of the questions begin with
    // the opening mark and three do not.
    const struct {
        db::Dataset* tabla;
        const char* campo;
        QString pregunta;
    } casos[] = {
        {dm().TCodigosPostales, "DISTRITO", "¿Anular los cambios efectuados?"},
        {dm().TComerciales, "NOMBRE", "Anular los cambios efectuados?"},
        {dm().TCondiciones, "CONDICION", "Anular los cambios efectuados?"},
        {dm().TContadoresSeries, "DOCUMENTO", "¿Anular los cambios efectuados?"},
        {dm().TCuentasRemesas, "CODIGO", "¿Anular los cambios efectuados?"},
        {dm().TDocumentos, "DOCUMENTO", "Anular los cambios efectuados?"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tabla->name().toStdString());
        db::Dataset& t = *c.tabla;
        t.open();
        t.append();
        // A value is typed so that there is something to lose, and so that the refusal can be
        // shown to keep it.
        t[c.campo].setAsString("X1");
        // Answering No must stop the cancel by throwing db::Abort, with the record still in Insert
        // and "X1" still in its field. Answering Yes to the same question then lets the cancel
        // through to Browse.
        msgs->expect(MessageKind::Confirmation, c.pregunta, Result::No);
        EXPECT_THROW(t.cancel(), db::Abort);  // the silent cancel of the operation
        EXPECT_EQ(t.state(), db::DatasetState::Insert);
        EXPECT_EQ(t[c.campo].asString(), "X1");
        msgs->expect(MessageKind::Confirmation, c.pregunta, Result::Yes);
        t.cancel();
        EXPECT_EQ(t.state(), db::DatasetState::Browse);
        // Closed so that each table is left as it was found before the next one is tried.
        t.close();
    }
}

// A handler after the data module's refusing the deletion (a window's own
// question answered No) ends the change the module's rule began: nothing of
// it stays open for the next save to join, and the details are still there.
// The same for a save refused after the order's rule began its change.
TEST_F(MastersTest, ARefusalAfterTheRulesBeganLeavesNoChangeOpen) {
    exec("INSERT INTO USUARIOS (USUARIO) VALUES ('OPERADOR')");
    exec("INSERT INTO ACCESOS (ID, USUARIO, OPCION) VALUES (GEN_ID(ACCESOS_ID_GEN, 1), 'OPERADOR', 'Clientes')");
    exec("INSERT INTO CONDICIONES_TIPOS (CONDICION, TIPO) VALUES ('NORMAL', 'TV')");
    // Both tables have detail rows that the module deletes along with the master, so a change is
    // already under way when the later handler refuses.
    const struct {
        db::Dataset* ds;
        QString clave;
        const char* detalles;
    } casos[] = {
        {dm().TUsuarios, "OPERADOR", "SELECT COUNT(*) FROM ACCESOS WHERE USUARIO = 'OPERADOR'"},
        {dm().TCondiciones, "NORMAL", "SELECT COUNT(*) FROM CONDICIONES_TIPOS WHERE CONDICION = 'NORMAL'"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ds->name().toStdString());
        c.ds->open();
        ASSERT_TRUE(c.ds->findKey({c.clave}));
        {
            // The handler lives only inside this block. Once it is gone, the second deleteRecord
            // below meets no refusal.
            db::ScopedHandler no(*c.ds, db::DatasetEvent::BeforeDelete, [](db::Dataset&) { throw db::Abort(); });
            EXPECT_THROW(c.ds->deleteRecord(), db::Abort);
        }
        // Checked before the count: an active transaction here would mean that the refused
        // deletion was still pending.
        EXPECT_FALSE(dmConn().defaultTransaction().isActive());
        // The detail row must be back, which shows that the change was undone and not committed
        // halfway.
        EXPECT_EQ(count(c.detalles), 1);
        // Asked again without the refusal: gone, and committed.
        DB_ASSERT_NO_THROW(c.ds->deleteRecord());
        EXPECT_EQ(count(c.detalles), 0);
        EXPECT_FALSE(dmConn().defaultTransaction().isActive());
        c.ds->close();
    }

    db::Dataset& P = *dm().TPedClientes;
    P.open();
    P.append();
    P["NOMBRE"].setAsString("CLIENTE NUEVO");
    // The order names a customer without a card and a district of its own, so saving it sets off
    // the rules that add rows to other tables.
    P["DISTRITO"].setAsString("28999");
    {
        db::ScopedHandler no(P, db::DatasetEvent::BeforePost, [](db::Dataset&) { throw db::Abort(); });
        // The notice about the new card is expected even though the save is refused, which shows
        // that the module's rule ran before the handler that throws.
        msgs->expect(MessageKind::Information, "Se va ha crear una ficha para este cliente", Result::Ok);
        EXPECT_THROW(P.post(), db::Abort);
    }
    // The refused save must end its change just as the refused deletions did, or the next save
    // would carry it along.
    EXPECT_FALSE(dmConn().defaultTransaction().isActive());
    EXPECT_EQ(count("SELECT COUNT(*) FROM DISTRITOS_POSTALES WHERE DISTRITO = '28999'"), 0);
    // The refusal may leave the order in edit, so it is dropped here to avoid handing an
    // unfinished record to the fixture's clean-up.
    if (P.isEditing()) P.cancel();
}
