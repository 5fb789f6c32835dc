// Rules many datasets share: the cancel question, the close-time auto-post
// and what opening a dataset prepares.

#include "lines_fixture.h"

#include "core/utils/identifiers.h"

using test::LinesTest;

namespace {

class DatasetFamiliesTest : public LinesTest {};

}  // namespace

TEST_F(DatasetFamiliesTest, CancellingAsksAndNoKeepsTheChanges) {
    // The exact question of each dataset. They differ in capitals, in the opening question mark
    // and in the verb, and the expected message has to match the one its dataset asks.
    const std::pair<const char*, const char*> casos[] = {
        {"TFamilias", "¿Anular Cambios Efectuados?"},           {"TFormasDePago", "Anular los cambios efectuados?"},
        {"TAlbProv", "Anular los cambios efectuados?"},         {"TLineasAlbProv", "Anular los cambios efectuados?"},
        {"TLinAlbRecepcion", "Anular los cambios efectuados?"}, {"TSMS", "Anular los cambios efectuados?"},
        {"TAlbSalida", "¿Anular los cambios efectuados?"},      {"TClientes", "¿Anular los cambios efectuados?"},
        {"TProveedores", "¿Anular los cambios efectuados?"},    {"TFacProv", "¿Anular los cambios efectuados?"},
        {"TEstados", "¿Anular los cambios efectuados?"},        {"TNombresAlmacenes", "¿Cancelar cambios efectuados?"},
        {"TOperarios", "¿Cancelar cambios efectuados?"},        {"TFacturas", "¿Anular Cambios Efectuados?"},
        {"TPresupuestos", "¿Anular Cambios Efectuados?"},       {"TAlbaranes", "¿Anular Cambios Efectuados?"},
        {"TPedidos", "Anular los cambios efectuados?"},         {"TAlbVentas", "Anular los cambios efectuados?"},
    };
    msgs->acknowledgeNotices();
    for (const auto& [nombre, pregunta] : casos) {
        SCOPED_TRACE(nombre);
        db::Dataset* ds = dm().Dataset(nombre);
        // The dataset is looked up by its name as text, so a misspelt entry shows up here as a
        // null pointer and ends the test before it is used.
        ASSERT_NE(ds, nullptr);
        ds->open();
        ds->append();
        // The answer is queued before cancel() because the question is asked inside that call. No
        // turns into db::Abort, which stops the cancel and leaves the new record in Insert with
        // whatever was typed.
        msgs->expect(ui::MessageKind::Confirmation, QString::fromUtf8(pregunta), ui::Result::No);
        EXPECT_THROW(ds->cancel(), db::Abort);
        EXPECT_EQ(ds->state(), db::DatasetState::Insert);
        // The same record is cancelled a second time, which also shows that the refusal left it in
        // a state from which it can still be dropped.
        msgs->expect(ui::MessageKind::Confirmation, QString::fromUtf8(pregunta), ui::Result::Yes);
        ds->cancel();
        EXPECT_EQ(ds->state(), db::DatasetState::Browse);
        ds->close();
    }
}

TEST_F(DatasetFamiliesTest, SomeDatasetsSaveTheirPendingRecordWhenClosed) {
    auto& margenes = *dm().TMargenes;
    margenes.open();
    margenes.append();
    margenes["NOMBRE"].setAsString("NORMAL");
    // No post() comes before this: the close itself has to store the appended record.
    margenes.close();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MARGENES WHERE NOMBRE = 'NORMAL'").asInt(), 1);

    // Parcels and weight start at 0, so the 2 read at the end can only have come from the line.
    exec("INSERT INTO ALBARANES_SALIDA (NUMERO, BULTOS, KILOS) VALUES (1, 0, 0)");
    dm().TAlbSalida->open();
    auto& lineas = *dm().TLinAlbSalida;
    // Opened after its note, since the line takes the note's number as its key, and the save on
    // closing depends on that key.
    lineas.open();
    lineas.append();
    lineas["BULTOS"].setAsInt(2);
    lineas.close();  // its key (the note) is set: stored, with its effects
    // Nobody typed a shipping code: the save on closing fills in the same default as an ordinary
    // post would, and adds the line's parcels to the note.
    EXPECT_EQ(scalar("SELECT CODIGO_ENVIO FROM LINEAS_ALBARANES_SAL").asString(), "00");
    EXPECT_EQ(scalar("SELECT BULTOS FROM ALBARANES_SALIDA").asInt(), 2);
}

TEST_F(DatasetFamiliesTest, OpeningPreparesDatesIdentifiersAndTheNewestDocument) {
    // Ten header datasets checked in the same way: alta stores one document with the number bound
    // to :N, and clave is the field in which that number is read back.
    struct Documento {
        db::Dataset* ds;
        QString alta;  // inserts document :N
        QString clave;
    } documentos[] = {
        {dm().TPedClientes, "INSERT INTO CABECERAS_PEDIDOS (PEDIDO) VALUES (:N)", "PEDIDO"},
        {dm().TAlbSalida, "INSERT INTO ALBARANES_SALIDA (NUMERO) VALUES (:N)", "NUMERO"},
        {dm().TAlbEnvio, "INSERT INTO ALBARANES_ENVIO (NUMERO, OBSERVACIONES) VALUES (:N, '')", "NUMERO"},
        {dm().TAlbRecepcion, "INSERT INTO ALBARANES_RECEPCION (NUMERO) VALUES (:N)", "NUMERO"},
        {dm().TAlbProv, "INSERT INTO CABECERAS_ALBARANES_ENTRADA (NUMERO) VALUES (:N)", "NUMERO"},
        {dm().TFacturas, "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA) VALUES ('A', :N)", "FACTURA"},
        {dm().TPresupuestos, "INSERT INTO CABECERAS_PRESUPUESTOS (NUMERO) VALUES (:N)", "NUMERO"},
        {dm().TPedidos, "INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO) VALUES (:N)", "NUMERO"},
        {dm().TAlbVentas, "INSERT INTO CABECERAS_ALBARANES (ALBARAN) VALUES (:N)", "ALBARAN"},
        {dm().TAlbaranes, "INSERT INTO CABECERAS_ALBARANES_ALMACEN (NUMERO) VALUES (:N)", "NUMERO"},
    };
    for (const Documento& d : documentos) {
        SCOPED_TRACE(d.ds->name().toStdString());
        // Inserted by SQL while the dataset is closed, so 3 is the newest document and the one on
        // which open() must leave the cursor, not the first.
        for (int n : {1, 2, 3}) exec(d.alta, {{"N", n}});
        d.ds->open();
        EXPECT_EQ(d.ds->fieldByName(d.clave).asInt(), 3);
        // Closing matters for the orders and invoices, which are opened again below to see what
        // their opening does to the shipping addresses.
        d.ds->close();
    }
    // The orders' and invoices' shipping addresses follow the document open.
    dm().TPedClientes->open();
    EXPECT_EQ(dm().LKClientesDirecciones->master(), dm().dsPedClientes);
    EXPECT_TRUE(dm().LKClientesDirecciones->isActive());
    dm().TFacturas->open();
    // The orders are still open at this point: the lookup has one master at a time, and the
    // document opened last takes it over.
    EXPECT_EQ(dm().LKClientesDirecciones->master(), dm().dsFacturas);

    // Taken from the same function the application uses, so the test does not depend on one
    // particular date format.
    const QString mascara = utils::GetMascaraFecha();
    const std::pair<db::Dataset*, QStringList> fechas[] = {
        {dm().TMovimientos, {"FECHA"}},
        {dm().TTarifa, {"FECHA"}},
        {dm().TProveedores, {"F_ALTA", "F_BAJA"}},
        {dm().TPresupuestos, {"FECHA", "VALIDEZ"}},
        {dm().TPedidos, {"FECHA", "FECHA_ENTREGA"}},
        {dm().TRemesas, {"F_ENTRADA", "F_ABONO"}},
        {dm().TArticulos, {"FECHA_ULTIMA_ENTRADA", "FECHA_ULTIMO_PEDIDO"}},
    };
    // These datasets stay open after the loop. The checks below rely on it: TArticulos has to be
    // open for TFamilias to be active, and the RIESGO field is read from TProveedores.
    for (const auto& [ds, campos] : fechas) {
        SCOPED_TRACE(ds->name().toStdString());
        ds->open();
        for (const QString& c : campos) EXPECT_EQ(ds->fieldByName(c).editMask(), mascara) << c.toStdString();
    }
    EXPECT_TRUE(dm().TFamilias->isActive());  // opened with the articles
    dm().TArticulos->close();
    // Nothing in the test closes the families directly, so they have to go when the articles
    // close.
    EXPECT_FALSE(dm().TFamilias->isActive());
    EXPECT_FALSE(dm().TProveedores->fieldByName("RIESGO").isRequired());
    // The casts give the list a single element type; the members are pointers to different dataset
    // classes, from which the loop could not deduce one.
    for (db::Dataset* ds :
         {static_cast<db::Dataset*>(dm().TLinAlbSalida), static_cast<db::Dataset*>(dm().TLinPedClientes),
          static_cast<db::Dataset*>(dm().TLogins), static_cast<db::Dataset*>(dm().TLineasPresupuesto)}) {
        ds->open();
        // With ID not required, the dataset accepts a new row in which nobody has filled it in.
        EXPECT_FALSE(ds->fieldByName("ID").isRequired()) << ds->name().toStdString();
    }
}
