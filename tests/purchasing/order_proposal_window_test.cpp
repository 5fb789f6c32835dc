// The order proposal from minimum stock: what each article needs (its
// stock less what is reserved for customer orders and repairs, plus what
// is already on order, against its minimum), the supplier and family
// filters and their lists, the pad turned into orders from the window; and
// the dialogs that ask which orders to delete.

#include "purchase_window_fixture.h"

#include "core/registry/openers.h"
#include "core/startup/support/startup_fixture.h"
#include "purchasing/deletion_dialogs.h"
#include "purchasing/order_proposal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using purchasing::PropuestaPedidos;

class PropuestaPedidosTest : public test::PurchaseWindowTest {
protected:
    // Article A's figures: stock, minimum, units of an open customer order,
    // units reserved by a repair in `proceso`, units pending on a purchase order.
    void figuras(double stock, double minimo, double pedidoCliente, double reparacion, int proceso, double enPedido) {
        exec("UPDATE ARTICULOS SET STOCK = :S, STOCK_MINIMO = :M WHERE CODIGO_ARTICULO = 'A'",
             {{"S", stock}, {"M", minimo}});
        if (pedidoCliente > 0)
            exec(
                "INSERT INTO LINEAS_PEDIDOS (ID, PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) "
                "VALUES (GEN_ID(LINEAS_PEDIDOS_ID_GEN, 1), 1, 'A', :U + 1, 1)",
                {{"U", pedidoCliente}});
        if (reparacion > 0) {
            exec("INSERT INTO REPARACIONES (NUMERO, PROCESO) VALUES (50, :P)", {{"P", proceso}});
            exec(
                "INSERT INTO LINEAS_REPARACION (NUMERO, CODIGO_RECAMBIO, UNIDADES, DESCONTAR) VALUES (50, 'A', :U, 'R')",
                {{"U", reparacion}});
        }
        if (enPedido > 0) {
            exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, NOMBRE) VALUES (90, 'PROV UNO')");
            exec(
                "INSERT INTO LINEAS_PEDIDOS_MAT (ID, NUMERO, CODIGO_RECAMBIO, UNIDADES, RECIBIDAS, UDES_CANCELADAS) "
                "VALUES (GEN_ID(LINEAS_PEDIDOS_MAT_ID_GEN, 1), 90, 'A', :U + 3, 2, 1)",
                {{"U", enPedido}});
        }
    }
    double enBloc(const QString& articulo) {
        return num("SELECT COALESCE(SUM(UNIDADES), 0) FROM BLOCK_PEDIDOS WHERE CODIGO_RECAMBIO = :C",
                   {{"C", articulo}});
    }
};

TEST_F(PropuestaPedidosTest, LoQueFaltaHastaElMinimo) {
    struct Caso {
        const char* nombre;
        double stock, minimo, pedidoCliente, reparacion;
        int proceso;
        double enPedido, propuesto;
    };
    const Caso casos[] = {
        {"reservado y en pedido", 5, 10, 3, 0, 0, 4, 4}, {"lo pedido ya lo cubre", 5, 10, 3, 0, 0, 8, 0},
        {"la reparación reserva", 5, 10, 0, 2, 3, 0, 7}, {"una reparación entregada no reserva", 5, 10, 0, 2, 8, 0, 5},
        {"en el mínimo", 10, 10, 0, 0, 0, 0, 0},         {"sin mínimo", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        for (const char* t : {"BLOCK_PEDIDOS", "LINEAS_PEDIDOS", "LINEAS_REPARACION", "REPARACIONES",
                              "LINEAS_PEDIDOS_MAT", "CABECERA_PEDIDO_MATERIAL"})
            exec(QString("DELETE FROM %1").arg(t));
        figuras(c.stock, c.minimo, c.pedidoCliente, c.reparacion, c.proceso, c.enPedido);
        DB_ASSERT_NO_THROW(PropuestaPedidos(dm(), "Todos", "Todas"));
        EXPECT_EQ(enBloc("A"), c.propuesto);
        EXPECT_EQ(enBloc("B"), 0) << "B has no minimum";
    }
    // Again: the pad keeps one row per article, with the new figures.
    exec("UPDATE ARTICULOS SET STOCK = 1, STOCK_MINIMO = 10 WHERE CODIGO_ARTICULO = 'A'");
    PropuestaPedidos(dm(), "Todos", "Todas");
    PropuestaPedidos(dm(), "Todos", "Todas");
    EXPECT_EQ(count("SELECT COUNT(*) FROM BLOCK_PEDIDOS WHERE CODIGO_RECAMBIO = 'A'"), 1);
    EXPECT_EQ(enBloc("A"), 9);
    EXPECT_EQ(scalar("SELECT REFERENCIA_PROVEEDOR FROM BLOCK_PEDIDOS").asString(), "RA-1");
    EXPECT_EQ(num("SELECT COSTE FROM BLOCK_PEDIDOS"), 2.5);
}

// From the window: the filters' lists, a supplier and a family chosen, and
// the pad turned into the supplier's order.
TEST_F(PropuestaPedidosTest, LaVentanaGeneraLosPedidosDelProveedor) {
    exec("INSERT INTO PROVEEDORES (NOMBRE) VALUES ('TODOS LOS REPUESTOS')");
    exec("INSERT INTO FAMILIAS (FAMILA) VALUES ('MANDOS')");
    exec("INSERT INTO FAMILIAS (FAMILA) VALUES ('PANTALLAS')");
    exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, STOCK, STOCK_MINIMO) VALUES ('C', 'C', 0, 3)");
    exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, PRECIO, DEFECTO) VALUES ('C', 'PROV DOS', 7, TRUE)");
    exec("UPDATE ARTICULOS SET STOCK = 0, STOCK_MINIMO = 2, FAMILIA = 'MANDOS' WHERE CODIGO_ARTICULO IN ('A', 'B')");
    exec("UPDATE ARTICULOS SET FAMILIA = 'PANTALLAS' WHERE CODIGO_ARTICULO = 'B'");
    auto v = abre<purchasing::TFSelPedidos>();
    auto lista = [](QComboBox* c) {
        c->showPopup();
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        c->hidePopup();
        return l;
    };
    EXPECT_EQ(v->proveedor()->currentText(), "Todos");
    EXPECT_EQ(v->familia()->currentText(), "Todas");
    // "Todos" in the box is a text like any other.
    EXPECT_EQ(lista(v->proveedor()), QStringList({"Todos", "TODOS LOS REPUESTOS"}));
    v->proveedor()->setEditText("uno");
    EXPECT_EQ(lista(v->proveedor()), QStringList({"Todos", "PROV UNO"}));
    EXPECT_EQ(v->proveedor()->currentText(), "Todos") << "the first item is selected";
    v->familia()->setEditText("");
    EXPECT_EQ(lista(v->familia()), QStringList({"Todas", "MANDOS", "PANTALLAS"}));

    // PROV UNO's articles of family MANDOS only: A.
    v->proveedor()->setEditText("PROV UNO");
    v->familia()->setEditText("MANDOS");
    v->findChild<QPushButton*>("btnGenerar")->click();
    const qint64 pedido = scalar("SELECT NUMERO FROM CABECERA_PEDIDO_MATERIAL WHERE NOMBRE = 'PROV UNO'").asInt();
    ASSERT_GT(pedido, 0) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(num("SELECT SUM(UNIDADES) FROM LINEAS_PEDIDOS_MAT WHERE NUMERO = :N AND CODIGO_RECAMBIO = 'A'",
                  {{"N", pedido}}),
              2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS_MAT"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BLOCK_PEDIDOS"), 0) << "the pad is emptied by the orders";
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 2);

    // Every supplier and family: B for PROV UNO, C for PROV DOS; A is on order now.
    v->proveedor()->setEditText("Todos");
    v->familia()->setEditText("Todas");
    v->findChild<QPushButton*>("btnGenerar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS_MAT WHERE CODIGO_RECAMBIO = 'A'"), 1);
    EXPECT_EQ(num("SELECT SUM(UNIDADES) FROM LINEAS_PEDIDOS_MAT WHERE CODIGO_RECAMBIO = 'B'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS_MAT L JOIN CABECERA_PEDIDO_MATERIAL P ON P.NUMERO = L.NUMERO "
                    "WHERE L.CODIGO_RECAMBIO = 'C' AND P.NOMBRE = 'PROV DOS' AND L.UNIDADES = 3 AND L.COSTE = 7"),
              1);
}

// The deletion dialogs hand their range to the caller on OK only; a
// number that is not one keeps the dialog open.
TEST_F(PropuestaPedidosTest, LosDialogosDeEliminacionSoloPreguntan) {
    registry::Entradas& e = registry::entradas();
    struct Caso {
        bool clientes;
        const char *primero, *ultimo;
        bool marca, acepta, esperado;
    };
    const Caso casos[] = {
        {false, "10", "20", false, true, true},
        {true, "3", "7", true, true, true},
        {true, "3", "7", false, false, false},
    };
    for (const Caso& c : casos) {
        test::AlAbrir<purchasing::RangoPedidosDlg>([c](purchasing::RangoPedidosDlg* d) {
            EXPECT_EQ(d->pNum->text(), "0");
            EXPECT_EQ(d->uNum->text(), "0");
            EXPECT_EQ(d->cbBorrarNoCompletos != nullptr, c.clientes);
            d->pNum->setText(c.primero);
            d->uNum->setText(c.ultimo);
            if (d->cbBorrarNoCompletos) d->cbBorrarNoCompletos->setChecked(c.marca);
            c.acepta ? d->accept() : d->reject();
        });
        registry::Entradas::RangoEliminacion r;
        const auto& pide = c.clientes ? e.TFSelPedVentasEliminar.Pide : e.TSelPedidosAmacenDlg.Pide;
        ASSERT_TRUE(pide);
        EXPECT_EQ(pide(nullptr, r), c.esperado);
        if (!c.esperado) continue;
        EXPECT_EQ(r.primero, QString(c.primero).toInt());
        EXPECT_EQ(r.ultimo, QString(c.ultimo).toInt());
        EXPECT_EQ(r.tambienPendientes, c.marca);
    }
    // "diez" is no number: said, and the dialog stays until cancelled.
    msgs->clear();
    bool seguia = false;
    test::AlAbrir<purchasing::RangoPedidosDlg>([&seguia](purchasing::RangoPedidosDlg* d) {
        d->pNum->setText("diez");
        d->accept();
        seguia = d->isVisible();
        d->reject();
    });
    registry::Entradas::RangoEliminacion r;
    EXPECT_FALSE(e.TSelPedidosAmacenDlg.Pide(nullptr, r));
    EXPECT_TRUE(seguia);
    EXPECT_TRUE(msgs->texts().contains(QStringLiteral("Los números de pedido deben ser números enteros.")));
}

}  // namespace
