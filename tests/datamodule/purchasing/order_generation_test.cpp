// Order generation from the order pad: one open order per default
// supplier, a second run adds to it, rows without units go, articles
// without a default supplier wait on the pad; each supplier's order is
// written whole, the job stops between orders when asked, and the batch
// mode ends however the run ends.

#include "purchasing_fixture.h"

#include "datamodule/stock_ops.h"

#include <QDate>

namespace {

class OrderGenerationTest : public test::PurchasingTest {
protected:
    void bloc(const QString& articulo, double unidades, double coste = 2, const QString& referencia = {}) {
        exec(
            "INSERT INTO BLOCK_PEDIDOS (ID, FECHA, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, REFERENCIA_PROVEEDOR, "
            "COSTE) VALUES (GEN_ID(BLOCK_PEDIDOS_ID_GEN, 1), CURRENT_DATE, :C, :D, :U, :R, :P)",
            {{"C", articulo}, {"D", "Bloc " + articulo}, {"U", unidades}, {"R", referencia}, {"P", coste}});
    }
    QStringList lineas(const QString& proveedor) {
        db::Query q(conn(),
                    "SELECT L.ITEM || ':' || TRIM(L.CODIGO_RECAMBIO) || ':' || CAST(L.UNIDADES AS INTEGER) "
                    "FROM LINEAS_PEDIDOS_MAT L JOIN CABECERA_PEDIDO_MATERIAL P ON P.NUMERO = L.NUMERO "
                    "WHERE P.NOMBRE = :P ORDER BY L.NUMERO, L.ITEM");
        q.setParam("P", proveedor);
        q.execute();
        QStringList out;
        while (q.next()) out << q.value(0).asString();
        return out;
    }
    qint64 pedidos(const QString& proveedor) {
        return count("SELECT COUNT(*) FROM CABECERA_PEDIDO_MATERIAL WHERE NOMBRE = :P", {{"P", proveedor}});
    }
    QStringList enBloc() {
        db::Query q(conn(), "SELECT TRIM(CODIGO_RECAMBIO) FROM BLOCK_PEDIDOS ORDER BY CODIGO_RECAMBIO");
        q.execute();
        QStringList out;
        while (q.next()) out << q.value(0).asString();
        return out;
    }
};

TEST_F(OrderGenerationTest, UnPedidoPorProveedorQueLaSegundaPasadaAmplia) {
    bloc("A", 3, 2, "REF-A");
    bloc("B", 2);
    bloc("C", 4);
    bloc("D", 1);
    bloc("B", 0);
    int maximo = -1, hechos = -1;
    dm::ProgresoLote p;
    p.inicia = [&](int m) { maximo = m; };
    p.avanza = [&](int h) { hechos = h; };
    dm::ResultadoGeneraPedidos r;
    DB_ASSERT_NO_THROW(r = compras().GeneraPedidos(p));
    EXPECT_EQ(r.pedidosNuevos, 2);
    EXPECT_EQ(r.lineas, 3);
    EXPECT_EQ(r.descartadas, 1);
    EXPECT_EQ(r.sinProveedor, QStringList{"D"});
    EXPECT_FALSE(r.parado);
    EXPECT_EQ(maximo, 5);
    EXPECT_EQ(hechos, 4);  // the row left on the pad is not done

    EXPECT_EQ(lineas("PROV UNO"), (QStringList{"1:A:3", "2:B:2"}));
    EXPECT_EQ(lineas("PROV DOS"), QStringList{"1:C:4"});
    EXPECT_EQ(pedidos(""), 0);  // nothing ordered from nobody
    EXPECT_EQ(enBloc(), QStringList{"D"});
    const db::Row pedido = [&] {
        db::Query q(conn(), "SELECT FECHA, ALMACEN, EMITIDO FROM CABECERA_PEDIDO_MATERIAL WHERE NOMBRE = 'PROV UNO'");
        q.execute();
        return q.next() ? q.row() : db::Row();
    }();
    ASSERT_FALSE(pedido.empty());
    EXPECT_EQ(pedido[0].asDate(), QDate::currentDate());
    EXPECT_EQ(pedido[1].asString().trimmed(), "01");
    EXPECT_FALSE(pedido[2].asBool());
    EXPECT_EQ(scalar("SELECT REFERENCIA FROM LINEAS_PEDIDOS_MAT WHERE CODIGO_RECAMBIO = 'A'").asString(), "REF-A");
    EXPECT_EQ(num("SELECT COSTE FROM LINEAS_PEDIDOS_MAT WHERE CODIGO_RECAMBIO = 'A'"), 2);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "A"), 3);
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "C"), 4);

    // The open order takes the next run's lines; once issued, a new one is made.
    bloc("A", 5);
    DB_ASSERT_NO_THROW(r = compras().GeneraPedidos());
    EXPECT_EQ(r.pedidosNuevos, 0);
    EXPECT_EQ(lineas("PROV UNO"), (QStringList{"1:A:3", "2:B:2", "3:A:5"}));
    exec("UPDATE CABECERA_PEDIDO_MATERIAL SET EMITIDO = TRUE WHERE NOMBRE = 'PROV UNO'");
    bloc("B", 1);
    DB_ASSERT_NO_THROW(r = compras().GeneraPedidos());
    EXPECT_EQ(r.pedidosNuevos, 1);
    EXPECT_EQ(pedidos("PROV UNO"), 2);
    EXPECT_EQ(lineas("PROV UNO").last(), "1:B:1");
    EXPECT_FALSE(GenerandoLineas);
    EXPECT_TRUE(sinTransaccion());
    EXPECT_EQ(msgs->count(), 0);
}

// An error in one supplier's order takes that order back whole and stops
// the run; the orders written before stay, and the batch mode ends.
TEST_F(OrderGenerationTest, UnErrorDeshaceElPedidoEnCursoYTerminaElModoLote) {
    bloc("A", 1);
    bloc("C", 2);
    exec("CREATE EXCEPTION BRV_FALLO 'fallo de prueba'");
    exec(
        "CREATE TRIGGER BRV_FALLO_C FOR LINEAS_PEDIDOS_MAT BEFORE INSERT AS BEGIN "
        "IF (NEW.CODIGO_RECAMBIO = 'C') THEN EXCEPTION BRV_FALLO; END");
    EXPECT_THROW(compras().GeneraPedidos(), db::Error);
    EXPECT_FALSE(GenerandoLineas);
    EXPECT_TRUE(sinTransaccion());
    EXPECT_EQ(lineas("PROV UNO"), QStringList{"1:A:1"});
    EXPECT_EQ(pedidos("PROV DOS"), 0);
    EXPECT_EQ(enBloc(), QStringList{"C"});
    EXPECT_EQ(deArticulo("UNIDADES_EN_PEDIDO", "C"), 0);
    EXPECT_FALSE(dm().TPedidos->isEditing());
    EXPECT_FALSE(dm().TLineasPedidos->isEditing());
}

// Asked to stop, the job ends after the order it is writing; the rest
// stays on the pad for the next run.
TEST_F(OrderGenerationTest, SeParaEntreUnPedidoYElSiguiente) {
    bloc("A", 1);
    bloc("B", 1);
    bloc("C", 1);
    int preguntas = 0;
    dm::ProgresoLote p;
    p.parar = [&] {
        ++preguntas;
        return true;
    };
    dm::ResultadoGeneraPedidos r;
    DB_ASSERT_NO_THROW(r = compras().GeneraPedidos(p));
    EXPECT_TRUE(r.parado);
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(lineas("PROV UNO"), (QStringList{"1:A:1", "2:B:1"}));
    EXPECT_EQ(pedidos("PROV DOS"), 0);
    EXPECT_EQ(enBloc(), QStringList{"C"});
    DB_ASSERT_NO_THROW(r = compras().GeneraPedidos());
    EXPECT_EQ(lineas("PROV DOS"), QStringList{"1:C:1"});
    EXPECT_TRUE(enBloc().isEmpty());
}

}  // namespace
