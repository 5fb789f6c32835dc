#pragma once
// A data module with articles A and B (cost 1, 10 units in warehouse 01)
// whose default supplier is "PROV UNO", article C of "PROV DOS", article D
// without a default supplier, the two suppliers' cards, the user's warehouse
// 01 and series "A", on the money documents' set-up.

#include "datamodule/areas/purchasing.h"
#include "datamodule/support/documents_fixture.h"

namespace test {

class PurchasingTest : public DocumentosTest {
protected:
    void SetUp() override;
    void TearDown() override;

    dm::AreaCompras& compras() { return dm().Compras(); }
    double stock(const QString& articulo, const QString& almacen = "01");
    double deArticulo(const QString& columna, const QString& articulo);
    bool sinTransaccion() { return !dm().DatabaseMAESTROS.defaultTransaction().isActive(); }

    // A new purchase order of `proveedor`, stored, with its lines open on it; its number.
    int nuevoPedido(const QString& proveedor = "PROV UNO");
    // A line appended to the current order and saved; its ID.
    int lineaPedido(const QString& articulo, double unidades, double coste = 1, double costeReal = 0);
    // A new purchase delivery note of `proveedor`, stored, with its lines open on it; its number.
    int nuevoAlbaran(const QString& proveedor = "PROV UNO");
    // A line appended to the current note and saved; its ID.
    int lineaAlbaran(const QString& articulo, double unidades, double precio, int pedido = 0, int item = 0);
    // A new supplier invoice (series "A", number `numero`), stored, its lines open.
    void nuevaFactura(int numero, const QString& proveedor = "PROV UNO");
    // The value of a column of order line ID.
    double deLineaPedido(const QString& columna, int id);
};

}  // namespace test
