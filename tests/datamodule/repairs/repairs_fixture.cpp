/*
 * Puts the data module in a known state before each repair test and gives the tests short ways to
 * create and show orders and to set stock. Settings and base rows go in first, then the module is
 * configured and its datasets opened on an empty list. Orders are made through the TReparaciones
 * dataset, so its own rules apply, while articles and stock are written by SQL. The parameters are
 * globals, which is why they are reset both before and after each test.
 */
#include "repairs_fixture.h"

#include "common/parameters.h"
#include "platform/db/query_dataset.h"

namespace test {

const QString RepairsTest::kCliente = QStringLiteral("CLIENTE UNO");

void RepairsTest::SetUp() {
    DMTest::SetUp();
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    ParametrosUsuario.Usuario = "PRUEBAS";
    ParametrosUsuario.Almacen = "01";
    ParametrosUsuario.SerieReparacion = "RP";
    ParametrosUsuario.SerieGarantia = "RG";
    Parametros.ProcesoPorDefecto = 1;
    Parametros.Condicion = "NORMAL";
    Parametros.TipoIVA = "1";
    Parametros.TipoFacturacion = "F";

    exec(
        "INSERT INTO CONDICIONES (CONDICION, C_DESCRIPCION, C_MESES_GARANTIA, C_MESES_IN_SITU, C_PRECIO_MANO_OBRA) "
        "VALUES ('NORMAL', 'Condición normal', 24, 0, 20)");
    exec(
        "INSERT INTO CLIENTES (NOMBRE, CALLE, DISTRITO, CIUDAD, PROVINCIA, TELEFONO1, CONDICION, NOTAS) "
        "VALUES (:N, 'Calle Mayor 1', '28001', 'MADRID', 'MADRID', '910000000', 'NORMAL', 'no se copia')",
        {{"N", kCliente}});
    exec("INSERT INTO ESTADOS (ORDEN, DESCRIPCION, TAG) VALUES (1, 'Pendiente', 1)");
    exec("INSERT INTO ESTADOS (ORDEN, DESCRIPCION, TAG) VALUES (2, 'Urgente', 2)");

    msgs = std::make_unique<ScriptedMessages>();
    // Comes after the settings, the rows and the scripted messages, so that they are in place for
    // whatever the configuration reads or shows.
    dm_->ConfiguraDM();
    // No order is numbered -1, so the list opens empty and the orders start with nothing to
    // follow.
    dm_->QRep->setSql("SELECT * FROM REPARACIONES WHERE NUMERO = -1");
    dm_->QRep->open();
    dm_->TReparaciones->open();
}

void RepairsTest::TearDown() {
    msgs.reset();
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    DMTest::TearDown();
}

void RepairsTest::muestra(int numero) {
    dm_->QRep->setSql(QString("SELECT * FROM REPARACIONES WHERE NUMERO = %1").arg(numero));
    dm_->QRep->open();
    // Reopening the list is followed by an explicit master change, so TReparaciones is on the
    // order when this returns.
    dm_->TReparaciones->applyMasterChange();
}

int RepairsTest::nuevaOrden() {
    R().insert();
    R()["NOMBRE"].setAsString(kCliente);
    // The number is already there in insert state, before any post.
    return int(R()["NUMERO"].asInt());
}

int RepairsTest::ordenGuardada() {
    const int n = nuevaOrden();
    R().post();
    return n;
}

void RepairsTest::articulo(const QString& codigo, const QString& almacen, double existencias) {
    // Matching on the code lets a test call this again for another warehouse or another stock
    // without a duplicate article.
    exec(
        "UPDATE OR INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK) "
        "VALUES (:C, :C, TRUE) MATCHING (CODIGO_ARTICULO)",
        {{"C", codigo}});
    exec(
        "UPDATE OR INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES (:A, :C, :S) "
        "MATCHING (ALMACEN, CODIGO_ARTICULO)",
        {{"A", almacen}, {"C", codigo}, {"S", existencias}});
}

double RepairsTest::stock(const QString& almacen, const QString& codigo) {
    return scalar("SELECT STOCK FROM ALMACENES WHERE ALMACEN = :A AND CODIGO_ARTICULO = :C",
                  {{"A", almacen}, {"C", codigo}})
        .asDouble();
}

}  // namespace test
