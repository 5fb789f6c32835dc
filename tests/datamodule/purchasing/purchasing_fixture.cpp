/*
 * Seeds a small purchasing world for each test and drives the order, delivery note and invoice
 * datasets much as a user would. The helpers that make a header post it, open its lines dataset if
 * needed and apply the master change, so the new document becomes the current one. The line
 * helpers then append to whichever document is current, so a header must come first. Figures are
 * read back with SQL from the stored rows, not from the datasets.
 */
#include "purchasing_fixture.h"

#include "common/parameters.h"

namespace test {

void PurchasingTest::SetUp() {
    DocumentosTest::SetUp();
    // A skip or fatal failure in the base only returns from the base's own SetUp, so without this
    // check the inserts below would still run.
    if (IsSkipped() || HasFatalFailure()) return;
    ParametrosUsuario.Usuario = "PRUEBAS";
    ActualizandoFacturas = false;
    exec(
        "INSERT INTO PROVEEDORES (NOMBRE, RAZON_SOCIAL, CALLE, CIUDAD, NIF, FORMA_PAGO, TIPO_IVA, PLAZO1, DIA_PAGO1) "
        "VALUES ('PROV UNO', 'Proveedor Uno SL', 'Calle Uno', 'MADRID', 'B00000001', 'GIRO', '1', 30, 5)");
    exec("INSERT INTO PROVEEDORES (NOMBRE, RAZON_SOCIAL) VALUES ('PROV DOS', 'Proveedor Dos SA')");
    for (const char* a : {"A", "B", "C", "D"}) {
        exec(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, TIPO_IVA, PRECIO, COSTE) "
            "VALUES (:C, :D, TRUE, '1', 10, 1)",
            {{"C", a}, {"D", QString("Artículo ") + a}});
        // Every article starts with 10 units in warehouse 01 and cost 1; the tests' expected
        // figures build on these, as when 4 received units of A give 14.
        exec("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', :C, 10)", {{"C", a}});
    }
    exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, DEFECTO) VALUES ('A', 'PROV UNO', TRUE)");
    exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, DEFECTO) VALUES ('B', 'PROV UNO', TRUE)");
    exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, DEFECTO) VALUES ('C', 'PROV DOS', TRUE)");
    // D has a supplier but no default one, which is the case that order generation leaves on the
    // pad.
    exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, DEFECTO) VALUES ('D', 'PROV DOS', FALSE)");
}

void PurchasingTest::TearDown() {
    // These globals outlive the test, and tests change them, so they go back to their defaults
    // here.
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    DocumentosTest::TearDown();
}

double PurchasingTest::stock(const QString& articulo, const QString& almacen) {
    return num("SELECT STOCK FROM ALMACENES WHERE ALMACEN = :W AND CODIGO_ARTICULO = :C",
               {{"W", almacen}, {"C", articulo}});
}

double PurchasingTest::deArticulo(const QString& columna, const QString& articulo) {
    return num(QString("SELECT %1 FROM ARTICULOS WHERE CODIGO_ARTICULO = :C").arg(columna), {{"C", articulo}});
}

// The column goes into the SQL as text because a parameter cannot stand for one, so an expression
// such as COALESCE(RECIBIDAS, 0) works too.
double PurchasingTest::deLineaPedido(const QString& columna, int id) {
    return num(QString("SELECT %1 FROM LINEAS_PEDIDOS_MAT WHERE ID = :ID").arg(columna), {{"ID", id}});
}

int PurchasingTest::nuevoPedido(const QString& proveedor) {
    db::Dataset& P = *dm().TPedidos;
    if (!P.isActive()) P.open();
    P.append();
    P["NOMBRE"].setAsString(proveedor);
    P.post();
    if (!dm().TLineasPedidos->isActive()) dm().TLineasPedidos->open();
    dm().TLineasPedidos->applyMasterChange();
    return int(P["NUMERO"].asInt());
}

int PurchasingTest::lineaPedido(const QString& articulo, double unidades, double coste, double costeReal) {
    db::Dataset& L = *dm().TLineasPedidos;
    // Numbers the line after the highest stored item: 1 in an empty order, 3 after items 1 and 2.
    const qint64 item = scalar("SELECT COALESCE(MAX(ITEM), 0) + 1 FROM LINEAS_PEDIDOS_MAT WHERE NUMERO = :N",
                               {{"N", (*dm().TPedidos)["NUMERO"].value()}})
                            .asInt();
    L.append();
    L["ITEM"].setAsInt(item);
    L["CODIGO_RECAMBIO"].setAsString(articulo);
    L["DESCRIPCION"].setAsString("Pedido " + articulo);
    L["UNIDADES"].setAsDouble(unidades);
    L["COSTE"].setAsMoney(coste);
    if (costeReal != 0) L["COSTE_REAL"].setAsMoney(costeReal);
    L.post();
    return int(L["ID"].asInt());
}

int PurchasingTest::nuevoAlbaran(const QString& proveedor) {
    db::Dataset& A = *dm().TAlbProv;
    if (!A.isActive()) A.open();
    A.append();
    A["NOMBRE"].setAsString(proveedor);
    A["TIPO_IVA"].setAsString("1");
    A.post();
    if (!dm().TLineasAlbProv->isActive()) dm().TLineasAlbProv->open();
    dm().TLineasAlbProv->applyMasterChange();
    return int(A["NUMERO"].asInt());
}

// The item is the order line's ITEM, not its ID; left at 0, order and item stay unset and the line
// is received without an order.
int PurchasingTest::lineaAlbaran(const QString& articulo, double unidades, double precio, int pedido, int item) {
    db::Dataset& L = *dm().TLineasAlbProv;
    L.append();
    L["CODIGO_RECAMBIO"].setAsString(articulo);
    L["DESCRIPCION"].setAsString("Albarán " + articulo);
    L["UNIDADES"].setAsDouble(unidades);
    L["PRECIO"].setAsMoney(precio);
    if (pedido) L["PEDIDO"].setAsInt(pedido);
    if (item) L["ITEM"].setAsInt(item);
    L.post();
    return int(L["ID"].asInt());
}

// The caller chooses the invoice number here, while orders and notes return theirs after the post.
void PurchasingTest::nuevaFactura(int numero, const QString& proveedor) {
    db::Dataset& F = *dm().TFacProv;
    if (!F.isActive()) F.open();
    F.append();
    F["NUMERO"].setAsInt(numero);
    F["NOMBRE"].setAsString(proveedor);
    F.post();
    if (!dm().TLineasFacProv->isActive()) dm().TLineasFacProv->open();
    dm().TLineasFacProv->applyMasterChange();
}

}  // namespace test
