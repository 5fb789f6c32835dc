// Purchase lines as a user works them: an order's lines, delivery lines
// received into them (by their item) or straight into stock, edited and
// deleted; after each step the article's units on order, the order lines'
// received units, the stock, the cost and the entries are what the stored
// lines say.

#include "purchasing_fixture.h"

#include <functional>
#include <vector>

namespace {

class PurchaseLinesTest : public test::PurchasingTest {};

struct Medidas {
    double enPedido, recibidas1, recibidas2, stock, coste, entradas;
    bool operator==(const Medidas&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Medidas& m) {
    return os << "{en pedido " << m.enPedido << ", recibidas " << m.recibidas1 << "/" << m.recibidas2 << ", stock "
              << m.stock << ", coste " << m.coste << ", entradas " << m.entradas << "}";
}

TEST_F(PurchaseLinesTest, CadaPasoDejaPedidoRecibidoStockYCosteComoDicenLasLineas) {
    int pedido = 0, linea1 = 0, linea2 = 0, recepcion = 0, suelta = 0;
    db::Dataset& LA = *dm().TLineasAlbProv;
    db::Dataset& LP = *dm().TLineasPedidos;
    auto edita = [](db::Dataset& ds, int id, const char* campo, double valor) {
        ASSERT_TRUE(ds.locate("ID", {id}));
        ds.edit();
        ds[campo].setAsDouble(valor);
        ds.post();
    };
    auto borra = [](db::Dataset& ds, int id) {
        ASSERT_TRUE(ds.locate("ID", {id}));
        ds.deleteRecord();
    };
    struct Paso {
        const char* que;
        std::function<void()> haz;
        Medidas espera;
    };
    const std::vector<Paso> pasos = {
        {"pedidas 10 de A",
         [&] {
             pedido = nuevoPedido();
             linea1 = lineaPedido("A", 10);
         },
         {10, 0, 0, 10, 1, 0}},
        {"pedidas 5 más de A en otra línea", [&] { linea2 = lineaPedido("A", 5); }, {15, 0, 0, 10, 1, 0}},
        {"recibidas 3 de la segunda línea, a 2.50",
         [&] {
             nuevoAlbaran();
             recepcion = lineaAlbaran("A", 3, 2.5, pedido, 2);
         },
         {12, 0, 3, 13, 2.5, 3}},
        {"la recepción pasa a 5", [&] { edita(LA, recepcion, "UNIDADES", 5); }, {10, 0, 5, 15, 2.5, 5}},
        {"2 sin pedido, a 3", [&] { suelta = lineaAlbaran("A", 2, 3); }, {10, 0, 5, 17, 3, 7}},
        {"borrada la línea sin pedido", [&] { borra(LA, suelta); }, {10, 0, 5, 15, 3, 5}},
        {"coste real de 0.40 en la primera línea",
         [&] {
             dm().TLineasPedidos->applyMasterChange();
             edita(LP, linea1, "COSTE_REAL", 0.4);
         },
         {10, 0, 5, 15, 0.4, 5}},
        {"borrada la recepción", [&] { borra(LA, recepcion); }, {15, 0, 0, 10, 0.4, 0}},
        {"borrada la segunda línea del pedido", [&] { borra(LP, linea2); }, {10, 0, 0, 10, 0.4, 0}},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.que);
        msgs->acknowledgeNotices();
        DB_ASSERT_NO_THROW(p.haz());
        const Medidas m{deArticulo("UNIDADES_EN_PEDIDO", "A"),
                        linea1 ? deLineaPedido("COALESCE(RECIBIDAS, 0)", linea1) : 0,
                        linea2 ? deLineaPedido("COALESCE(RECIBIDAS, 0)", linea2) : 0,
                        stock("A"),
                        deArticulo("COSTE", "A"),
                        deArticulo("ACUMULADO_ENTRADAS", "A")};
        EXPECT_EQ(m, p.espera);
        EXPECT_TRUE(sinTransaccion());
    }
}

// Cancelling an edit of a delivery line gives nothing back and writes
// nothing: its after-save rules (the article's cost, the default supplier)
// do not run again.
TEST_F(PurchaseLinesTest, CancelarUnaEdicionNoVuelveAEscribirCosteNiProveedor) {
    nuevoAlbaran("PROV DOS");
    const int id = lineaAlbaran("B", 2, 4);
    ASSERT_EQ(deArticulo("COSTE", "B"), 4);
    ASSERT_EQ(scalar("SELECT PROVEEDOR FROM ARTICULOS_PROVEEDORES WHERE CODIGO = 'B' AND DEFECTO").asString(),
              "PROV DOS");
    // Meanwhile the article's cost and default supplier change elsewhere.
    exec("UPDATE ARTICULOS SET COSTE = 7 WHERE CODIGO_ARTICULO = 'B'");
    exec("UPDATE ARTICULOS_PROVEEDORES SET DEFECTO = (PROVEEDOR = 'PROV UNO') WHERE CODIGO = 'B'");

    db::Dataset& L = *dm().TLineasAlbProv;
    ASSERT_TRUE(L.locate("ID", {id}));
    L.edit();
    L["UNIDADES"].setAsDouble(9);
    L["PRECIO"].setAsMoney(9);
    msgs->expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::Yes);
    DB_ASSERT_NO_THROW(L.cancel());
    EXPECT_EQ(deArticulo("COSTE", "B"), 7);
    EXPECT_EQ(scalar("SELECT PROVEEDOR FROM ARTICULOS_PROVEEDORES WHERE CODIGO = 'B' AND DEFECTO").asString(),
              "PROV UNO");
    EXPECT_EQ(stock("B"), 12);
    EXPECT_EQ(deArticulo("ACUMULADO_ENTRADAS", "B"), 2);

    // Answered No, the edit stays as typed.
    L.edit();
    L["UNIDADES"].setAsDouble(9);
    msgs->expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::No);
    EXPECT_THROW(L.cancel(), db::Abort);
    EXPECT_TRUE(L.isEditing());
    EXPECT_EQ(L["UNIDADES"].asDouble(), 9);
}

// An order line needs its units; one of an article the supplier does not
// sell asks once, and OK links them.
TEST_F(PurchaseLinesTest, UnidadesObligatoriasYArticuloDeOtroProveedor) {
    nuevoPedido("PROV DOS");
    db::Dataset& L = *dm().TLineasPedidos;
    L.append();
    L["CODIGO_RECAMBIO"].setAsString("A");
    msgs->expect(ui::MessageKind::Notice, "Debe introducir las unidades", ui::Result::Ok);
    EXPECT_THROW(L.post(), db::Abort);
    EXPECT_TRUE(L.isEditing());
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS_MAT"), 0);

    L["UNIDADES"].setAsDouble(2);
    msgs->expect(ui::MessageKind::Information, QStringLiteral("El artículo no es de este proveedor. ¿Desea asignarlo?"),
                 ui::Result::Ok);
    DB_ASSERT_NO_THROW(L.post());
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_PROVEEDORES WHERE CODIGO = 'A' AND PROVEEDOR = 'PROV DOS'"), 1);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 2);
    EXPECT_EQ(msgs->count(), 2);
}

// The storage position of an order line's article in the order's warehouse.
TEST_F(PurchaseLinesTest, SituacionDelArticuloEnElAlmacenDelPedido) {
    exec("UPDATE ALMACENES SET SITUACION = 'EST-3' WHERE ALMACEN = '01' AND CODIGO_ARTICULO = 'A'");
    nuevoPedido();
    lineaPedido("A", 1);
    lineaPedido("B", 1);
    db::Dataset& L = *dm().TLineasPedidos;
    L.first();
    EXPECT_EQ(L["calSITUACION"].asString(), "EST-3");
    L.next();
    EXPECT_EQ(L["calSITUACION"].asString(), "");
}

}  // namespace
