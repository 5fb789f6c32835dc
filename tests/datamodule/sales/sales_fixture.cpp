#include "sales_fixture.h"

#include "common/parameters.h"
#include "core/startup/restrictions.h"
#include "core/utils/regional.h"

namespace test {

void SalesTest::SetUp() {
    DMTest::SetUp();
    msgs = std::make_unique<ScriptedMessages>();
    utils::FormatoRegional f;
    f.decimalesMoneda = 2;
    utils::setFormatoRegional(f);
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    ParametrosUsuario.SerieVentas = "A";
    ParametrosUsuario.Almacen = "01";
    Parametros.TipoIVAFactura = "1";
    Parametros.FormaDePagoFactura = "RECIBO";
    ModificarFacturas = false;
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('RECIBO', 'P', 'S')");
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('GIRO', 'G', 'N')");
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('CONTADO', 'N', 'N')");
    exec("INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, PLAZO1, PLAZO2, PLAZO3) VALUES ('C', 'Cliente SL', 30, 60, 90)");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO, RECICLAJE) "
        "VALUES ('A', 'Artículo A', TRUE, '1', 10, 0)");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO, RECICLAJE) "
        "VALUES ('F', 'Frigorífico', TRUE, '1', 20, 0.5)");
    for (const char* a : {"A", "F"})
        exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', :C, 10)", {{"C", a}});
}

void SalesTest::TearDown() {
    msgs.reset();
    ModificarFacturas = false;
    DMTest::TearDown();
}

double SalesTest::stock(const QString& a) {
    return num("SELECT STOCK FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = :C", {{"C", a}});
}

double SalesTest::ventas(const QString& a) {
    return num("SELECT VENTAS_UNIDADES FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", a}});
}

void SalesTest::nuevaFactura(int numero, const QString& formaPago) {
    db::Dataset& F = *dm().TFacturas;
    if (!F.isActive()) F.open();
    F.append();
    F["FACTURA"].setAsInt(numero);
    F["NOMBRE"].setAsString("C");
    F["RAZON_SOCIAL"].setAsString("Cliente SL");
    F["FORMA_PAGO"].setAsString(formaPago);
    for (int n = 1; n <= 3; ++n) F[QString("PLAZO%1").arg(n)].setAsInt(30 * n);
    F.post();
    if (!dm().TLineasFactura->isActive()) dm().TLineasFactura->open();
}

void SalesTest::linea(db::Dataset& l, const QString& articulo, double unidades, double precio) {
    l.append();
    l["CODIGO_RECAMBIO"].setAsString(articulo);
    l["DESCRIPCION"].setAsString("Línea " + articulo);
    l["UNIDADES"].setAsDouble(unidades);
    l["PRECIO"].setAsMoney(precio);
    l.post();
}

double SalesTest::deFactura(const QString& columna, int numero) {
    return num(QString("SELECT %1 FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'A' AND FACTURA = :N").arg(columna),
               {{"N", numero}});
}

qint64 SalesTest::vencimientos(int numero) {
    return count("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = 'A' AND NUMERO = :N",
                 {{"N", numero}});
}

}  // namespace test
