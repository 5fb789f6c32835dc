/*
 * Stores the payment forms, customer and articles before each sales test, then lets a test type an
 * invoice through the module's datasets and read it back with SQL, so the checks see what was
 * stored.
 */
#include "sales_fixture.h"

#include "common/parameters.h"

namespace test {

void SalesTest::SetUp() {
    DocumentosTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it is
    // checked here before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    Parametros.FormaDePagoFactura = "RECIBO";
    ponFormasPago(conn(), {kRecibo, {"GIRO", "G", "N"}, kContado});
    ponClientes(conn(), {{"C", {{"RAZON_SOCIAL", "Cliente SL"}, {"PLAZO1", 30}, {"PLAZO2", 60}, {"PLAZO3", 90}}}});
    ponArticulos(conn(), {{"A", articulo("Artículo A", 10), 10}, {"F", articulo("Frigorífico", 20, true, 0.5), 10}});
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

// A column name cannot be a bound parameter, so it goes into the SQL text; only the number is
// bound.
double SalesTest::deFactura(const QString& columna, int numero) {
    return num(QString("SELECT %1 FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'A' AND FACTURA = :N").arg(columna),
               {{"N", numero}});
}

qint64 SalesTest::vencimientos(int numero) {
    return count("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = 'A' AND NUMERO = :N",
                 {{"N", numero}});
}

}  // namespace test
