#include "invoicing_fixture.h"

#include "common/parameters.h"
#include "core/startup/restrictions.h"
#include "core/utils/regional.h"
#include "core/utils/wiring.h"
#include "platform/db/query.h"

namespace test {

void InvoicingTest::SetUp() {
    qputenv("BRENVO_HOME", home_.path().toLocal8Bit());
    utils::conectaParametros();  // as the start-up does
    DMTest::SetUp();
    msgs = std::make_unique<ScriptedMessages>();
    utils::FormatoRegional f;
    f.decimalesMoneda = 2;
    utils::setFormatoRegional(f);
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    ParametrosUsuario.Usuario = "SYSDBA";
    ParametrosUsuario.SerieVentas = "A";
    ParametrosUsuario.Almacen = "01";
    Parametros.TipoIVAFactura = "1";
    Parametros.TipoREFactura = "0";
    Parametros.FormaDePagoFactura = "CONTADO";
    Parametros.ClienteContado = "CONTADO";
    ModificarFacturas = false;
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('CONTADO', 'N', 'N')");
    exec("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('RECIBO', 'P', 'S')");
    exec("INSERT INTO SERIES (SERIE, DESCRIPCION_SERIE) VALUES ('A', 'Serie general')");
    for (const char* d : {"FACTURA VENTAS", "FACTURA COMPRAS"})
        exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES (:D, 'A', 1)", {{"D", QString(d)}});
    exec(
        "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, CALLE, CIUDAD, NIF, FORMA_PAGO, TIPO_IVA, TIPO_RE, PLAZO1, "
        "PLAZO2, EMAIL) VALUES ('ANA', 'Ana Ruiz SL', 'Calle Luna 3', 'Madrid', 'B11111111', 'RECIBO', '1', '0', 30, "
        "60, 'ana@example.com')");
    exec(
        "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, FORMA_PAGO, TIPO_IVA, TIPO_RE) "
        "VALUES ('BERTA', 'Berta Gil', 'CONTADO', '1', '0')");
    exec(
        "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, FORMA_PAGO, TIPO_IVA, TIPO_RE, DISTRIBUIDOR) "
        "VALUES ('CARLOS', 'Carlos Distribuciones', 'CONTADO', '1', '1', TRUE)");
    exec(
        "INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL, FORMA_PAGO, TIPO_IVA, TIPO_RE) "
        "VALUES ('CONTADO', 'Clientes de contado', 'CONTADO', '1', '0')");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO, RECICLAJE) "
        "VALUES ('A', 'Artículo A', TRUE, '1', 10, 0)");
    exec(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO, RECICLAJE) "
        "VALUES ('B', 'Batería B', TRUE, '1', 25.5, 0)");
    for (const char* a : {"A", "B"})
        exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', :C, 100)", {{"C", QString(a)}});
}

void InvoicingTest::TearDown() {
    msgs.reset();
    ModificarFacturas = false;
    DMTest::TearDown();
    qunsetenv("BRENVO_HOME");
}

int InvoicingTest::albaran(const QString& cliente, const QList<std::tuple<QString, double, double>>& lineas,
                           const QString& serie, const QString& tipoRe) {
    db::Dataset& A = *dm().TAlbVentas;
    db::Dataset& L = *dm().TLinAlbVentas;
    if (!A.isActive()) A.open();
    if (!L.isActive()) L.open();
    A.append();
    A["NOMBRE"].setAsString(cliente);
    dm().CargaCliente(cliente, A);
    A["SERIE_FACTURA"].setAsString(serie);
    A["TIPO_RE"].setAsString(tipoRe);
    A.post();
    L.applyMasterChange();
    for (const auto& [articulo, unidades, precio] : lineas) {
        L.append();
        L["CODIGO_RECAMBIO"].setAsString(articulo);
        L["DESCRIPCION"].setAsString("Línea " + articulo);
        L["UNIDADES"].setAsDouble(unidades);
        L["PRECIO"].setAsMoney(precio);
        L.post();
    }
    return int(A["ALBARAN"].asInt());
}

QStringList InvoicingTest::facturas() {
    QStringList out;
    db::Query q(conn(),
                "SELECT FACTURA, NOMBRE, LIQUIDO FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = 'A' "
                "ORDER BY FACTURA");
    q.execute();
    while (q.next())
        out << QString("%1:%2:%3")
                   .arg(q.value(0).asInt())
                   .arg(q.value(1).asString())
                   .arg(q.value(2).asDouble(), 0, 'f', 2);
    return out;
}

double InvoicingTest::stock(const QString& a) {
    return num("SELECT STOCK FROM ALMACENES WHERE ALMACEN = '01' AND CODIGO_ARTICULO = :C", {{"C", a}});
}

}  // namespace test
