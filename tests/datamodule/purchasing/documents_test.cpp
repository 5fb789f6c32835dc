// Purchase documents' headers, the supplier's data, the loaders from an
// order into a delivery note and from a note into an invoice, and the
// deletions; a failure in the middle of a document leaves nothing of it.

#include "purchasing_fixture.h"

#include "common/parameters.h"
#include "platform/db/memory_dataset.h"

#include <QDate>

#include <functional>

namespace {

class DocumentsTest : public test::PurchasingTest {
protected:
    // Inserting a row of `tabla` whose CODIGO_RECAMBIO is `articulo` fails in the database.
    void fallaAlInsertar(const QString& tabla, const QString& articulo) {
        if (fallos_++ == 0) exec("CREATE EXCEPTION BRV_FALLO 'fallo de prueba'");
        exec(QString("CREATE TRIGGER BRV_FALLO_%3 FOR %1 BEFORE INSERT AS BEGIN "
                     "IF (NEW.CODIGO_RECAMBIO = '%2') THEN EXCEPTION BRV_FALLO; END")
                 .arg(tabla, articulo)
                 .arg(fallos_));
    }
    int fallos_ = 0;
};

struct Cabecera {
    const char* contador;
    std::function<db::Dataset&(TDM&)> cabecera;
    bool almacen;
    const char* error;  // without a number
};

const Cabecera kCabeceras[] = {
    {"PEDIDO ALMACEN", [](TDM& d) -> db::Dataset& { return *d.TPedidos; }, true, "No puedo obtener Número de Pedido"},
    {"ALBARAN COMPRAS", [](TDM& d) -> db::Dataset& { return *d.TAlbProv; }, true, "No puedo obtener Número de Albarán"},
    {"ALBARAN ENVIO", [](TDM& d) -> db::Dataset& { return *d.TAlbEnvio; }, false,
     "No puedo obtener Número de Albarán de Envío"},
    {"ALB RECEPCION", [](TDM& d) -> db::Dataset& { return *d.TAlbRecepcion; }, false,
     "No puedo obtener Número de Albarán de Recepción"},
};

// Every header takes the next number of its counter and today's date; the
// warehouse documents the user's warehouse.
TEST_F(DocumentsTest, CabecerasNumeradasPorSuContador) {
    for (const Cabecera& c : kCabeceras) {
        SCOPED_TRACE(c.contador);
        exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES (:D, 41)", {{"D", QString(c.contador)}});
        db::Dataset& cab = c.cabecera(dm());
        cab.open();
        cab.append();
        EXPECT_EQ(cab["NUMERO"].asInt(), 41);
        EXPECT_EQ(cab["FECHA"].asDate(), QDate::currentDate());
        if (c.almacen) {
            EXPECT_EQ(cab["ALMACEN"].asString(), "01");
        }
        {
            db::HandlerHook sinPregunta(cab, db::DatasetEvent::BeforeCancel, {});
            cab.cancel();
        }
        EXPECT_EQ(num("SELECT SIGUIENTE FROM CONTADORES WHERE DOCUMENTO = :D", {{"D", QString(c.contador)}}), 42);
    }
}

// Without a number from its counter a header is told so and cannot be stored.
TEST_F(DocumentsTest, SinNumeroNoSeGuardaLaCabecera) {
    exec(
        "CREATE OR ALTER PROCEDURE GET_NUMERO_DOCUMENTO (NOMBRE_DOCUMENTO TYPE OF NOMBRE_CORTO_DMN) "
        "RETURNS (NUMERO INTEGER, RESULTADO BOOLEAN, CREADO BOOLEAN) AS "
        "BEGIN NUMERO = NULL; RESULTADO = FALSE; CREADO = FALSE; END");
    for (const Cabecera& c : kCabeceras) {
        SCOPED_TRACE(c.contador);
        db::Dataset& cab = c.cabecera(dm());
        cab.open();
        msgs->expect(ui::MessageKind::Error, QString::fromUtf8(c.error), ui::Result::Ok);
        cab.append();
        EXPECT_TRUE(cab["NUMERO"].isNull());
        if (cab.findField("OBSERVACIONES")) cab["OBSERVACIONES"].setAsString("x");
        EXPECT_THROW(cab.post(), db::Error);
        db::HandlerHook sinPregunta(cab, db::DatasetEvent::BeforeCancel, {});
        cab.cancel();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERA_PEDIDO_MATERIAL"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES_ENTRADA"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALBARANES_ENVIO"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALBARANES_RECEPCION"), 0);
}

// A new supplier invoice carries the purchase defaults and the user's
// series; a supplier not on file is offered a card once per save, built
// from the invoice; none while the instalments are being recalculated.
TEST_F(DocumentsTest, FacturaDeProveedorConSusValoresYFichaDelProveedor) {
    Parametros.CuentaFacturaCompra = "6000000";
    Parametros.TipoIVAFacturaCompra = "2";
    Parametros.TipoREFacturaCompra = "0";
    Parametros.TipoIRPFFacturaCompra = "1";
    Parametros.PagadaCompras = true;
    db::Dataset& F = *dm().TFacProv;
    F.open();
    F.append();
    EXPECT_EQ(F["FECHA"].asDate(), QDate::currentDate());
    EXPECT_EQ(F["GRUPO_GASTO"].asString(), "6000000");
    EXPECT_EQ(F["TIPO_IVA"].asString(), "2");
    EXPECT_EQ(F["TIPO_RE"].asString(), "0");
    EXPECT_EQ(F["TIPO_IRPF"].asString(), "1");
    EXPECT_TRUE(F["PAGADA"].asBool());
    EXPECT_EQ(F["SERIE"].asString(), "A");

    F["NUMERO"].setAsInt(1);
    F["NOMBRE"].setAsString("NUEVO");
    F["CALLE"].setAsString("Calle Nueva");
    F["FORMA_PAGO"].setAsString("GIRO");
    F["PLAZO1"].setAsInt(60);
    F["DIA_PAGO2"].setAsInt(15);
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea crear una ficha para este proveedor?"),
                 ui::Result::Cancel);
    DB_ASSERT_NO_THROW(F.post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PROVEEDORES WHERE NOMBRE = 'NUEVO'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_PROVEEDORES WHERE NUMERO = 1"), 1);

    F.edit();
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea crear una ficha para este proveedor?"),
                 ui::Result::Ok);
    DB_ASSERT_NO_THROW(F.post());
    EXPECT_EQ(scalar("SELECT CALLE FROM PROVEEDORES WHERE NOMBRE = 'NUEVO'").asString(), "Calle Nueva");
    EXPECT_EQ(scalar("SELECT FORMA_PAGO FROM PROVEEDORES WHERE NOMBRE = 'NUEVO'").asString(), "GIRO");
    EXPECT_EQ(num("SELECT PLAZO1 FROM PROVEEDORES WHERE NOMBRE = 'NUEVO'"), 60);
    EXPECT_EQ(num("SELECT DIA_PAGO2 FROM PROVEEDORES WHERE NOMBRE = 'NUEVO'"), 15);
    EXPECT_EQ(scalar("SELECT TIPO_IVA FROM PROVEEDORES WHERE NOMBRE = 'NUEVO'").asString(), "2");

    // Once on file, or while the instalments are recalculated, nothing is asked.
    F.edit();
    F.post();
    F.edit();
    F["NOMBRE"].setAsString("OTRO");
    ActualizandoFacturas = true;
    F.post();
    ActualizandoFacturas = false;
    EXPECT_EQ(msgs->count(), 2);

    // Opened again, the window is on the newest invoice.
    exec("INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO) VALUES ('A', 9)");
    F.close();
    F.open();
    EXPECT_EQ(F["NUMERO"].asInt(), 9);
    EXPECT_FALSE(F["FECHA"].editMask().isEmpty());
}

// The supplier's card into a document being edited; an unknown name goes
// through the lookup window; a document not being edited is left alone.
TEST_F(DocumentsTest, CargaProveedorDesdeSuFichaOLaVentanaDeBusqueda) {
    db::Dataset& A = *dm().TAlbProv;
    A.open();
    A.append();
    compras().CargaProveedor("PROV UNO", A);
    EXPECT_EQ(A["NOMBRE"].asString(), "PROV UNO");
    EXPECT_EQ(A["RAZON_SOCIAL"].asString(), "Proveedor Uno SL");
    EXPECT_EQ(A["NIF"].asString(), "B00000001");
    EXPECT_EQ(A["FORMA_PAGO"].asString(), "GIRO");
    EXPECT_EQ(A["PLAZO1"].asInt(), 30);
    EXPECT_EQ(A["DIA_PAGO1"].asInt(), 5);

    QString buscado;
    int respuesta = 2;
    dm().Hooks.Localiza = [&](const QString& tabla, const QString&, const QString& valor, QString& clave) {
        EXPECT_EQ(tabla, "PROVEEDORES");
        buscado = valor;
        clave = "PROV DOS";
        return respuesta;
    };
    compras().CargaProveedor("PROV", A);  // closed without a pick
    EXPECT_EQ(buscado, "PROV");
    EXPECT_EQ(A["NOMBRE"].asString(), "PROV UNO");
    respuesta = 1;
    compras().CargaProveedor("PROV", A);
    EXPECT_EQ(A["NOMBRE"].asString(), "PROV DOS");
    EXPECT_EQ(A["RAZON_SOCIAL"].asString(), "Proveedor Dos SA");
    A.post();

    buscado.clear();
    compras().CargaProveedor("PROV UNO", A);
    EXPECT_TRUE(buscado.isEmpty());
    EXPECT_EQ(A["NOMBRE"].asString(), "PROV DOS");
}

// The supplier columns both tables have are copied, those after a column
// one of them lacks too; NOMBRE also fills PROVEEDOR.
TEST_F(DocumentsTest, CopiaDatosProveedorPorGrupos) {
    db::TableDataset proveedor(&dmConn(), "PROVEEDORES");
    proveedor.setFilter("NOMBRE = 'PROV UNO'");
    proveedor.open();
    db::MemoryDataset destino;
    for (const char* c : {"PROVEEDOR", "RAZON_SOCIAL", "CALLE", "CIUDAD", "FORMA_PAGO", "CUENTA", "PLAZO1"})
        destino.addField(c, db::FieldType::String, 50);
    destino.open();
    destino.append();
    compras().CopiaDatosProveedor(proveedor, destino);
    EXPECT_EQ(destino["PROVEEDOR"].asString(), "PROV UNO");
    EXPECT_EQ(destino["RAZON_SOCIAL"].asString(), "Proveedor Uno SL");
    EXPECT_EQ(destino["CALLE"].asString(), "Calle Uno");
    EXPECT_EQ(destino["CIUDAD"].asString(), "MADRID");  // after DISTRITO, which it lacks
    EXPECT_EQ(destino["FORMA_PAGO"].asString(), "GIRO");
    EXPECT_TRUE(destino["CUENTA"].isNull());        // the suppliers have none
    EXPECT_EQ(destino["PLAZO1"].asString(), "30");  // without DIA_PAGO1
}

// An order's pending lines into a delivery note, each receiving into its
// own order line; an order with nothing pending adds nothing.
TEST_F(DocumentsTest, PedidoCargadoEnAlbaran) {
    const int pedido = nuevoPedido();
    const int a1 = lineaPedido("A", 10, 2);
    const int a2 = lineaPedido("A", 4, 3);
    const int b = lineaPedido("B", 5, 1);
    exec("UPDATE LINEAS_PEDIDOS_MAT SET RECIBIDAS = 5, UDES_CANCELADAS = 5 WHERE ID = :ID", {{"ID", b}});
    const int albaran = nuevoAlbaran();
    DB_ASSERT_NO_THROW(compras().CargaPedidoProveedorEnAlbaran(pedido));
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENTRADA WHERE ALBARAN = :N", {{"N", albaran}}), 2);
    EXPECT_EQ(deLineaPedido("RECIBIDAS", a1), 10);
    EXPECT_EQ(deLineaPedido("RECIBIDAS", a2), 4);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 0);
    EXPECT_EQ(stock("A"), 24);
    EXPECT_EQ(num("SELECT BRUTO FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N", {{"N", albaran}}), 32);
    EXPECT_EQ(dm().TLineasAlbProv->recordCount(), 2);

    // Everything received: a second load adds nothing.
    DB_ASSERT_NO_THROW(compras().CargaPedidoProveedorEnAlbaran(pedido));
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENTRADA WHERE ALBARAN = :N", {{"N", albaran}}), 2);
    EXPECT_TRUE(sinTransaccion());
}

// A delivery note into an invoice: its lines with units, the note marked
// invoiced by the invoice's series and number; a note invoiced once is
// not billed again.
TEST_F(DocumentsTest, AlbaranCargadoEnFactura) {
    const int albaran = nuevoAlbaran();
    lineaAlbaran("A", 2, 5);
    lineaAlbaran("B", 0, 7);
    db::Dataset& LA = *dm().TLineasAlbProv;
    LA.append();
    LA["CODIGO_RECAMBIO"].setAsString("PORTES");
    LA["UNIDADES"].setAsDouble(1);
    LA["PRECIO"].setAsMoney(3);
    LA["TIPO_IVA"].setAsString("0");
    LA["DESCUENTO"].setAsDouble(0);
    LA.post();
    exec("UPDATE LINEAS_ALBARANES_ENTRADA SET DESCUENTO = 10 WHERE CODIGO_RECAMBIO = 'A'");

    nuevaFactura(7);
    DB_ASSERT_NO_THROW(compras().CargaAlbaranProveedorEnFactura(albaran));
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS_PRO WHERE SERIE = 'A' AND FACTURA = 7"), 2);
    EXPECT_EQ(num("SELECT IMPORTE FROM LINEAS_FACTURAS_PRO WHERE CODIGO_RECAMBIO = 'A'"), 9);
    EXPECT_EQ(num("SELECT ALBARAN FROM LINEAS_FACTURAS_PRO WHERE CODIGO_RECAMBIO = 'A'"), albaran);
    EXPECT_EQ(num("SELECT BRUTO FROM FACTURAS_PROVEEDORES WHERE SERIE = 'A' AND NUMERO = 7"), 9);
    EXPECT_EQ(num("SELECT GASTOS FROM FACTURAS_PROVEEDORES WHERE SERIE = 'A' AND NUMERO = 7"), 3);
    const db::Row nota = [&] {
        db::Query q(conn(), "SELECT FACTURADO, SERIE, FACTURA FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N");
        q.setParam("N", albaran);
        q.execute();
        return q.next() ? q.row() : db::Row();
    }();
    ASSERT_FALSE(nota.empty());
    EXPECT_TRUE(nota[0].asBool());
    EXPECT_EQ(nota[1].asString().trimmed(), "A");
    EXPECT_EQ(nota[2].asInt(), 7);

    nuevaFactura(8);
    msgs->expect(ui::MessageKind::Notice, QStringLiteral("El albarán %1 ya está facturado.").arg(albaran),
                 ui::Result::Ok);
    compras().CargaAlbaranProveedorEnFactura(albaran);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS_PRO WHERE FACTURA = 8"), 0);
    compras().CargaAlbaranProveedorEnFactura(999);  // no such note: nothing
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS_PRO WHERE FACTURA = 8"), 0);
    EXPECT_TRUE(sinTransaccion());
}

// A line failing half way through a loader leaves nothing of the load: no
// lines, no received units, no stock, no totals, no invoiced mark.
TEST_F(DocumentsTest, UnFalloAMitadDeDocumentoNoDejaNada) {
    const int pedido = nuevoPedido();
    const int a = lineaPedido("A", 3);
    lineaPedido("B", 2);
    const int albaran = nuevoAlbaran();
    fallaAlInsertar("LINEAS_ALBARANES_ENTRADA", "B");
    EXPECT_THROW(compras().CargaPedidoProveedorEnAlbaran(pedido), db::Error);
    EXPECT_TRUE(sinTransaccion());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENTRADA"), 0);
    EXPECT_EQ(deLineaPedido("COALESCE(RECIBIDAS, 0)", a), 0);
    EXPECT_EQ(stock("A"), 10);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 3);
    EXPECT_EQ(num("SELECT COALESCE(BRUTO, 0) FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N", {{"N", albaran}}), 0);
    EXPECT_FALSE(dm().TLineasAlbProv->isEditing());
    EXPECT_EQ(dm().TLineasAlbProv->recordCount(), 0);

    lineaAlbaran("A", 1, 1);
    lineaAlbaran("C", 1, 1);
    nuevaFactura(3);
    fallaAlInsertar("LINEAS_FACTURAS_PRO", "C");
    EXPECT_THROW(compras().CargaAlbaranProveedorEnFactura(albaran), db::Error);
    EXPECT_TRUE(sinTransaccion());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS_PRO"), 0);
    EXPECT_FALSE(
        scalar("SELECT COALESCE(FACTURADO, FALSE) FROM CABECERAS_ALBARANES_ENTRADA WHERE NUMERO = :N", {{"N", albaran}})
            .asBool());
    EXPECT_EQ(num("SELECT COALESCE(BRUTO, 0) FROM FACTURAS_PROVEEDORES WHERE NUMERO = 3"), 0);
}

// Deleting a document deletes its lines through their rules: what they
// received leaves the stock again; the order and the invoice leave their
// incident, the invoice whatever is done in the incident window.
TEST_F(DocumentsTest, BorradosConSusLineasEIncidencias) {
    QStringList incidencias;
    bool cancela = false;
    dm().Hooks.RegistraIncidencia = [&](const QString& doc, int num, const QString& texto, bool fijo) {
        EXPECT_TRUE(fijo);
        incidencias << QString("%1 %2 %3").arg(doc).arg(num).arg(texto);
        if (cancela) throw db::Abort();
    };
    const int pedido = nuevoPedido();
    const int id = lineaPedido("A", 6);
    exec("UPDATE LINEAS_PEDIDOS_MAT SET RECIBIDAS = 0 WHERE ID = :ID", {{"ID", id}});
    nuevoAlbaran();
    lineaAlbaran("A", 4, 1, pedido, 1);
    ASSERT_EQ(stock("A"), 14);
    ASSERT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 2);
    dm().TLineasPedidos->refresh();
    DB_ASSERT_NO_THROW(dm().TPedidos->deleteRecord());
    EXPECT_EQ(stock("A"), 14);  // the note's 4 units stay with the note
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS_MAT"), 0);

    // The note: asked first; No keeps it.
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este albarán?"), ui::Result::No);
    EXPECT_THROW(dm().TAlbProv->deleteRecord(), db::Abort);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENTRADA"), 1);
    msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este albarán?"), ui::Result::Yes);
    DB_ASSERT_NO_THROW(dm().TAlbProv->deleteRecord());
    EXPECT_EQ(stock("A"), 10);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENTRADA"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES_ENTRADA"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALB_PROV_VENTOS"), 0);

    nuevaFactura(5);
    db::Dataset& L = *dm().TLineasFacProv;
    L.append();
    L["CODIGO_RECAMBIO"].setAsString("A");
    L["UNIDADES"].setAsDouble(2);
    L["PRECIO"].setAsMoney(10);
    L.post();
    exec(
        "INSERT INTO FACTURAS_PROVEEDORES_VTOS (ID, SERIE, NUMERO, NEFECTO, IMPORTE) "
        "VALUES (GEN_ID(FACTURAS_PRO_VTO_ID_GEN, 1), 'A', 5, 9, 1)");
    const double entradas = deArticulo("ACUMULADO_ENTRADAS", "A");
    cancela = true;
    DB_ASSERT_NO_THROW(dm().TFacProv->deleteRecord());
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_PROVEEDORES"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_FACTURAS_PRO"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FACTURAS_PROVEEDORES_VTOS"), 0);
    EXPECT_EQ(deArticulo("ACUMULADO_ENTRADAS", "A"), entradas - 2);
    EXPECT_EQ(incidencias, (QStringList{QString("PA %1 BORRADO PEDIDO DE ALMACEN").arg(pedido),
                                        "FC 5 BORRADA FACTURA DE COMPRAS "}));
    EXPECT_TRUE(sinTransaccion());
}

// Units received through a delivery note leave the stock once, whichever of
// the order and the note is deleted first: the note's stay with the note
// when the order goes, the order's own (received by hand) with the order.
TEST_F(DocumentsTest, UnidadesRecibidasSalenUnaVezBorreseAntesPedidoOAlbaran) {
    struct Caso {
        const char* que;
        bool pedidoPrimero;
        double trasElPrimero;
    } casos[] = {{"el pedido primero", true, 14}, {"el albarán primero", false, 11}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const int pedido = nuevoPedido();
        const int linea = lineaPedido("A", 6);
        nuevoAlbaran();
        lineaAlbaran("A", 4, 1, pedido, 1);
        db::Dataset& LP = *dm().TLineasPedidos;
        LP.refresh();
        ASSERT_TRUE(LP.locate("ID", {linea}));
        LP.edit();
        LP["RECIBIDAS"].setAsDouble(5);  // one more, received by hand
        DB_ASSERT_NO_THROW(LP.post());
        ASSERT_EQ(stock("A"), 15);
        auto borraPedido = [&] { DB_ASSERT_NO_THROW(dm().TPedidos->deleteRecord()); };
        auto borraAlbaran = [&] {
            msgs->expect(ui::MessageKind::Confirmation, QStringLiteral("¿Desea eliminar este albarán?"),
                         ui::Result::Yes);
            DB_ASSERT_NO_THROW(dm().TAlbProv->deleteRecord());
        };
        if (c.pedidoPrimero) borraPedido();
        else borraAlbaran();
        EXPECT_EQ(stock("A"), c.trasElPrimero);
        if (c.pedidoPrimero) borraAlbaran();
        else borraPedido();
        EXPECT_EQ(stock("A"), 10);
        EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 0);
        EXPECT_EQ(
            count("SELECT COUNT(*) FROM LINEAS_PEDIDOS_MAT") + count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENTRADA"),
            0);
        EXPECT_TRUE(sinTransaccion());
    }
}

}  // namespace
