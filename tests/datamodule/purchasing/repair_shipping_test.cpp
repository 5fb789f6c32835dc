// Repair shipping and reception notes: a repair sent out has the outside
// service as its technician while away; one that comes back moves on with
// the fault and repair texts of the reception, written into the order's row
// without the order's own save rules.

#include "purchasing_fixture.h"

#include "common/parameters.h"
#include "core/utils/processes.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/query_dataset.h"

namespace {

class RepairShippingTest : public test::PurchasingTest {
protected:
    void SetUp() override {
        PurchasingTest::SetUp();
        Parametros.ProcesoPorDefecto = 1;
        exec("INSERT INTO CLIENTES (NOMBRE) VALUES ('CLIENTE')");
        dm().ConfiguraDM();
        dm().QRep->setSql("SELECT * FROM REPARACIONES WHERE NUMERO = -1");
        dm().QRep->open();
        dm().TReparaciones->open();
    }
    void orden(int numero, int proceso) {
        exec("INSERT INTO REPARACIONES (NUMERO, NOMBRE, PROCESO, ESTADO) VALUES (:N, 'CLIENTE', :P, 0)",
             {{"N", numero}, {"P", proceso}});
    }
    void muestra(int numero) {
        dm().QRep->setSql(QString("SELECT * FROM REPARACIONES WHERE NUMERO = %1").arg(numero));
        dm().QRep->open();
        dm().TReparaciones->applyMasterChange();
    }
    db::Value deOrden(const QString& columna, int numero) {
        return scalar(QString("SELECT %1 FROM REPARACIONES WHERE NUMERO = :N").arg(columna), {{"N", numero}});
    }
    QStringList incidencias(int numero, const QString& tipo) {
        db::Query q(conn(), "SELECT INCIDENCIA FROM REPARACIONES_INC WHERE NUMERO = :N AND TIPO = :T ORDER BY ID");
        q.setParams({{"N", numero}, {"T", tipo}});
        q.execute();
        QStringList out;
        while (q.next()) out << q.value(0).asString();
        return out;
    }
    int nuevoEnvio() {
        db::Dataset& A = *dm().TAlbEnvio;
        A.open();
        A.append();
        A["SAT"].setAsString("SERVICIO EXT");
        A["OBSERVACIONES"].setAsString("envío");
        A.post();
        dm().TLinAlbEnvio->open();
        dm().TLinAlbEnvio->applyMasterChange();
        return int(A["NUMERO"].asInt());
    }
    int nuevaRecepcion() {
        db::Dataset& A = *dm().TAlbRecepcion;
        A.open();
        A.append();
        A["SAT"].setAsString("SERVICIO EXT");
        A.post();
        dm().TLinAlbRecepcion->open();
        dm().TLinAlbRecepcion->applyMasterChange();
        return int(A["NUMERO"].asInt());
    }
    void recibe(int resguardo, const QString& averia, const QString& reparacion) {
        db::Dataset& L = *dm().TLinAlbRecepcion;
        L.append();
        L["RESGUARDO"].setAsInt(resguardo);
        L["AVERIA"].setAsString(averia);
        L["REPARACION"].setAsString(reparacion);
        L.post();
    }
};

TEST_F(RepairShippingTest, EnvioPoneAlServicioComoTecnicoMientrasEstaFuera) {
    orden(10, 4);
    const int envio = nuevoEnvio();
    db::Dataset& L = *dm().TLinAlbEnvio;
    L.append();
    L["RESGUARDO"].setAsInt(10);
    DB_ASSERT_NO_THROW(L.post());
    EXPECT_EQ(deOrden("OPERARIO", 10).asString(), "SERVICIO EXT");
    EXPECT_EQ(incidencias(10, "PA"), QStringList{QStringLiteral("Envío Reparación en Albarán %1").arg(envio)});
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM TIPOS_INCIDENCIAS WHERE CODIGO = 'PA'").asString(), "ENVIO REPARACION");

    // An edit cancelled is saved instead: the repair keeps its technician, no second entry.
    L.edit();
    DB_ASSERT_NO_THROW(L.cancel());
    EXPECT_EQ(deOrden("OPERARIO", 10).asString(), "SERVICIO EXT");
    EXPECT_EQ(incidencias(10, "PA").size(), 1);

    DB_ASSERT_NO_THROW(L.deleteRecord());
    EXPECT_TRUE(deOrden("OPERARIO", 10).isNull());

    // A line of an order that does not exist changes no order and logs nothing.
    L.append();
    L["RESGUARDO"].setAsInt(99);
    DB_ASSERT_NO_THROW(L.post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = 99"), 0);
    EXPECT_TRUE(sinTransaccion());
}

// Received: 2 to 3, 4 to 6, others stay; the texts come with it, once per
// saved line, and one entry in the order's log. The order's save rules do
// not run: no critical alert holds it, the parts' serials stay registered.
// The main window's order shows what it got.
TEST_F(RepairShippingTest, RecepcionAvanzaElProcesoSinLasReglasDeLaOrden) {
    orden(20, 2);
    orden(40, 4);
    orden(50, 5);
    exec("INSERT INTO ARTICULOS_SERIES (CODIGO_ARTICULO, SERIE, STOCK) VALUES ('A', 'SN-40', 1)");
    exec(
        "INSERT INTO LINEAS_REPARACION (ID, NUMERO, CODIGO_RECAMBIO, NSERIE, UNIDADES) "
        "VALUES (GEN_ID(LINEAS_REPARACION_ID_GEN, 1), 40, 'A', 'SN-40', 1)");
    int alertas = 0;
    dm().Reparaciones().ReglasExternas.CompruebaAlertas = [&] {
        ++alertas;
        return true;  // critical: the order's own save would refuse the change
    };
    muestra(40);  // the main window shows one of them

    const int recepcion = nuevaRecepcion();
    for (int n : {20, 40, 50}) DB_ASSERT_NO_THROW(recibe(n, "Fuente", "Cambio de fuente"));
    EXPECT_EQ(deOrden("PROCESO", 20).asInt(), utils::Proceso::PendienteAceptacion);
    EXPECT_EQ(deOrden("PROCESO", 40).asInt(), utils::Proceso::Facturar);
    EXPECT_EQ(deOrden("PROCESO", 50).asInt(), utils::Proceso::PendienteMaterial);
    EXPECT_EQ(deOrden("AVERIA", 50).asString(), "Fuente");
    EXPECT_EQ(deOrden("REPARACION", 50).asString(), "Cambio de fuente");
    for (int n : {20, 40, 50})
        EXPECT_EQ(incidencias(n, "PA"),
                  QStringList{QStringLiteral("Recepción Reparación en Albarán %1").arg(recepcion)});
    EXPECT_EQ(alertas, 0);
    EXPECT_EQ(msgs->count(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_SERIES WHERE SERIE = 'SN-40'"), 1);
    EXPECT_EQ((*dm().TReparaciones)["NUMERO"].asInt(), 40);
    EXPECT_EQ((*dm().TReparaciones)["PROCESO"].asInt(), utils::Proceso::Facturar);
    EXPECT_EQ((*dm().TReparaciones)["REPARACION"].asString(), "Cambio de fuente");
    EXPECT_FALSE(dm().TReparaciones->isEditing());

    // Saved again: the texts again, the process on only from 2 or 4, no second entry.
    db::Dataset& L = *dm().TLinAlbRecepcion;
    ASSERT_TRUE(L.locate("RESGUARDO", {20}));
    L.edit();
    L["AVERIA"].setAsString("Condensador");
    DB_ASSERT_NO_THROW(L.post());
    EXPECT_EQ(deOrden("PROCESO", 20).asInt(), utils::Proceso::PendienteAceptacion);
    EXPECT_EQ(deOrden("AVERIA", 20).asString(), "Condensador");
    EXPECT_EQ(incidencias(20, "PA").size(), 1);

    // A line of an order that does not exist changes nothing and logs nothing.
    DB_ASSERT_NO_THROW(recibe(99, "X", "Y"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = 99"), 0);
    EXPECT_TRUE(sinTransaccion());
}

// Deleting the notes takes their lines; a reception's repair keeps what it got.
TEST_F(RepairShippingTest, BorrarLasNotas) {
    orden(70, 2);
    nuevoEnvio();
    db::Dataset& L = *dm().TLinAlbEnvio;
    L.append();
    L["RESGUARDO"].setAsInt(70);
    L.post();
    DB_ASSERT_NO_THROW(dm().TAlbEnvio->deleteRecord());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_ENV"), 0);
    EXPECT_TRUE(deOrden("OPERARIO", 70).isNull());

    nuevaRecepcion();
    recibe(70, "A", "B");
    DB_ASSERT_NO_THROW(dm().TAlbRecepcion->deleteRecord());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES_REC"), 0);
    EXPECT_EQ(deOrden("PROCESO", 70).asInt(), utils::Proceso::PendienteAceptacion);
    EXPECT_EQ(deOrden("REPARACION", 70).asString(), "B");
}

}  // namespace
