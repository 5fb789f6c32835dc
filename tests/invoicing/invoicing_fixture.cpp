/*
 * Seeds the database and global parameters that invoicing tests start from, and reads the
 * resulting invoices back as compact strings that a test can compare with an expected list.
 */
#include "invoicing_fixture.h"

#include "common/parameters.h"
#include "platform/db/query.h"

namespace test {

void InvoicingTest::SetUp() {
    DocumentosTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the seeding below would still run.
    if (IsSkipped() || HasFatalFailure()) return;
    ParametrosUsuario.Usuario = "SYSDBA";
    Parametros.TipoREFactura = "0";
    Parametros.FormaDePagoFactura = "CONTADO";
    // Must match the code of the CONTADO client inserted below.
    Parametros.ClienteContado = "CONTADO";
    ponFormasPago(conn(), {kContado, kRecibo});
    ponSerie(conn(), "A", "Serie general", {"FACTURA VENTAS", "FACTURA COMPRAS"});
    // The clients differ on purpose-relevant fields: ANA pays by RECIBO with terms 30 and 60,
    // while CARLOS alone has TIPO_RE 1 and DISTRIBUIDOR set.
    ponClientes(
        conn(),
        {{"ANA",
          {{"RAZON_SOCIAL", "Ana Ruiz SL"},
           {"CALLE", "Calle Luna 3"},
           {"CIUDAD", "Madrid"},
           {"NIF", "B11111111"},
           {"FORMA_PAGO", "RECIBO"},
           {"TIPO_IVA", "1"},
           {"TIPO_RE", "0"},
           {"PLAZO1", 30},
           {"PLAZO2", 60},
           {"EMAIL", "ana@example.com"}}},
         {"BERTA", {{"RAZON_SOCIAL", "Berta Gil"}, {"FORMA_PAGO", "CONTADO"}, {"TIPO_IVA", "1"}, {"TIPO_RE", "0"}}},
         {"CARLOS",
          {{"RAZON_SOCIAL", "Carlos Distribuciones"},
           {"FORMA_PAGO", "CONTADO"},
           {"TIPO_IVA", "1"},
           {"TIPO_RE", "1"},
           {"DISTRIBUIDOR", true}}},
         {"CONTADO",
          {{"RAZON_SOCIAL", "Clientes de contado"}, {"FORMA_PAGO", "CONTADO"}, {"TIPO_IVA", "1"}, {"TIPO_RE", "0"}}}});
    ponArticulos(conn(), {{"A", articulo("Artículo A", 10), 100}, {"B", articulo("Batería B", 25.5), 100}});
}

QStringList InvoicingTest::facturas() {
    QStringList out;
    // Only series A is read, and the ordering keeps list comparisons stable.
    db::Query q(conn(),
                "SELECT FACTURA, NOMBRE, LIQUIDO FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'A' "
                "ORDER BY FACTURA");
    q.execute();
    // Invoice 7 for Berta Gil with LIQUIDO 12.1 gives "7:Berta Gil:12.10"; no rows give an empty
    // list.
    while (q.next())
        out << QString("%1:%2:%3")
                   .arg(q.value(0).asInt())
                   .arg(q.value(1).asString())
                   .arg(q.value(2).asDouble(), 0, 'f', 2);
    return out;
}

}  // namespace test
