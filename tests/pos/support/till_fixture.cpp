#include "pos/support/till_fixture.h"

#include "common/parameters.h"
#include "pos/settings.h"
#include "platform/db/query.h"

namespace test {

void TillTest::SetUp() {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    exec("INSERT INTO SERIES (SERIE, DESCRIPCION_SERIE) VALUES ('01', 'Tienda')");
    exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA VENTAS', '01', 40)");
    exec("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('01', 'Central')");
    exec(
        "INSERT INTO CLIENTES (NOMBRE, RIESGO, DESCUENTO, DPP, BANCO, DIA_PAGO1) "
        "VALUES ('CLIENTE TPV', 0, 0, 0, 'Banco de la caja', 5)");
    exec(
        "UPDATE OR INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO, AGENCIA) VALUES ('CLIENTE TPV', '00', 'SEUR') "
        "MATCHING (NOMBRE, CODIGO)");
    // A1 under stock control with 10 in warehouse 01; A2 has a substitute;
    // A3 has no stock control; A4 is under control without a stock row.
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_CORTA, PRECIO, CONTROL_STOCK) "
        "VALUES ('A1', 'Cable', 10, TRUE)");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_CORTA, PRECIO, CONTROL_STOCK, SUSTITUTO) "
        "VALUES ('A2', 'Viejo', 5, TRUE, 'A1')");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_CORTA, PRECIO, CONTROL_STOCK) "
        "VALUES ('A3', 'Servicio', 7, FALSE)");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_CORTA, PRECIO, CONTROL_STOCK) "
        "VALUES ('A4', 'Pila', 2, TRUE)");
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'A1', 10)");
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'A2', 10)");
    exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'A3', 10)");

    Parametros = TipoParametrosDefecto();
    Parametros.TipoIVA = "1";
    Parametros.TipoRE = "0";
    Parametros.TipoIVAFactura = "1";
    ParametrosTPV = TipoParametrosTPV();
    ParametrosTPV.Usuario = "CAJERA";
    ParametrosTPV.SerieDeFacturas = "01";
    ParametrosTPV.Almacen = "01";
    ParametrosTPV.ClienteTiquet = "CLIENTE TPV";
    ParametrosTPV.FormaDePago = "CONTADO";
    ParametrosTPV.SubcuentaDeVentas = "70000000";
    ParametrosTPV.PagadaPorDefecto = true;
    dm_ = otraCaja();
}

std::unique_ptr<pos::TDM> TillTest::otraCaja() {
    auto caja = std::make_unique<pos::TDM>();
    caja->Hoy = [this] { return hoy_; };
    caja->DatabaseMAESTROS.open(params());
    caja->CargaIVA();
    caja->AbreDatasets();
    return caja;
}

void TillTest::TearDown() {
    dm_.reset();
    DatabaseTest::TearDown();
}

void TillTest::vende(pos::TDM& caja, const QString& codigo, const QString& descripcion, double unidades, double precio,
                     double descuento) {
    caja.TLin.append();
    caja.TLin["UNIDADES"].setAsDouble(unidades);
    caja.TLin["TICKET"].setAsInt(caja.vTicket);
    caja.TLin["SERIE_FACTURA"].setAsString(ParametrosTPV.SerieDeFacturas);
    caja.TLin["FACTURA"].setAsInt(caja.vFacturaTiquet);
    if (!codigo.isEmpty()) caja.TLin["CODIGO_RECAMBIO"].setAsString(codigo);
    caja.TLin["DESCRIPCION"].setAsString(descripcion);
    caja.TLin["PRECIO"].setAsMoney(precio);
    caja.TLin["DESCUENTO"].setAsDouble(descuento);
    caja.TLin.post();
}

double TillTest::stock(const QString& codigo) {
    return numero("SELECT COALESCE(SUM(STOCK), 0) FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = :C",
                  {{"C", codigo}});
}

double TillTest::ventasUnidades(const QString& codigo) {
    return numero("SELECT COALESCE(VENTAS_UNIDADES, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", codigo}});
}

double TillTest::ventasImporte(const QString& codigo) {
    return numero("SELECT COALESCE(VENTAS_PESETAS, 0) FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", codigo}});
}

}  // namespace test
