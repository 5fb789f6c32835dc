// The delivery-note generation from customer orders, from its window: the
// pending lines served from stock into one note per series and customer,
// through the delivery lines' rules (stock out of the note's warehouse, the
// order's lines served); a line without stock stays pending and is served
// by a later run; an order bound that is no number writes nothing.

#include "purchase_window_fixture.h"

#include "core/registry/openers.h"
#include "purchasing/sales_note_generation.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

class GeneraAlbaranesTest : public test::PurchaseWindowTest {
protected:
    void SetUp() override {
        PurchaseWindowTest::SetUp();
        for (const char* c : {"ANA", "LUIS"})
            exec("INSERT INTO CLIENTES (NOMBRE, RAZON_SOCIAL) VALUES (:C, :C)", {{"C", c}});
        exec("UPDATE ALMACENES SET STOCK = 4 WHERE CODIGO_ARTICULO = 'A'");
        pedido(1, "A", "ANA", {{"A", 10}, {"B", 3}});
        pedido(2, "A", "LUIS", {{"A", 2}});
    }
    void pedido(int numero, const char* serie, const char* cliente,
                std::initializer_list<std::pair<const char*, int>> lineas) {
        exec(
            "INSERT INTO CABECERAS_PEDIDOS (PEDIDO, SERIE_FACTURA, NOMBRE, RAZON_SOCIAL, FORMA_PAGO, DESCUENTO) "
            "VALUES (:P, :S, :C, :C, 'GIRO', 2.5)",
            {{"P", numero}, {"S", QString(serie)}, {"C", QString(cliente)}});
        for (const auto& [articulo, unidades] : lineas)
            exec(
                "INSERT INTO LINEAS_PEDIDOS (ID, PEDIDO, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, UNIDADES_SERVIDAS, "
                "PRECIO) VALUES (GEN_ID(LINEAS_PEDIDOS_ID_GEN, 1), :P, :A, :A, :U, 0, 10)",
                {{"P", numero}, {"A", QString(articulo)}, {"U", unidades}});
    }
    double servidas(int pedido, const char* articulo) {
        return num("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS WHERE PEDIDO = :P AND CODIGO_RECAMBIO = :A",
                   {{"P", pedido}, {"A", QString(articulo)}});
    }
};

TEST_F(GeneraAlbaranesTest, SirveLoQueHayEnStockUnAlbaranPorSerieYCliente) {
    auto v = abre<purchasing::TFGeneraAlbaranes>();
    v->findChild<QPushButton*>("btnVisualizar")->click();
    EXPECT_EQ(v->grid()->rowCount(), 3);
    v->findChild<QPushButton*>("btnGenerar")->click();
    // ANA: 4 of A (all the stock) and her 3 of B in one note; LUIS's A waits.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES"), 1) << msgs->texts().join("|").toStdString();
    EXPECT_EQ(scalar("SELECT NOMBRE FROM CABECERAS_ALBARANES").asString(), "ANA");
    EXPECT_EQ(scalar("SELECT SERIE_FACTURA FROM CABECERAS_ALBARANES").asString(), "A");
    EXPECT_EQ(scalar("SELECT FORMA_PAGO FROM CABECERAS_ALBARANES").asString(), "GIRO") << "the order's terms";
    EXPECT_EQ(num("SELECT DESCUENTO FROM CABECERAS_ALBARANES"), 2) << "the order's discount, whole";
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE PEDIDO = 1"), 2);
    EXPECT_EQ(num("SELECT BRUTO FROM CABECERAS_ALBARANES"), 70);
    EXPECT_EQ(servidas(1, "A"), 4);
    EXPECT_EQ(servidas(1, "B"), 3);
    EXPECT_EQ(servidas(2, "A"), 0);
    EXPECT_EQ(stock("A"), 0);
    EXPECT_EQ(stock("B"), 7);
    EXPECT_EQ(v->grid()->rowCount(), 2) << "what is still pending";
    const QString hecho =
        QStringLiteral("Albaranes generados: %1.").arg(scalar("SELECT MAX(ALBARAN) FROM CABECERAS_ALBARANES").asInt());
    EXPECT_TRUE(msgs->texts().contains(hecho)) << msgs->texts().join("|").toStdString();

    // Nothing in stock for what waits: it says so and writes nothing.
    msgs->clear();
    v->findChild<QPushButton*>("btnGenerar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES"), 1);
    EXPECT_TRUE(msgs->texts().contains(QStringLiteral(
        "No se ha generado ningún albarán: no hay stock de las unidades pendientes de los pedidos del rango.")))
        << msgs->texts().join("|").toStdString();

    // Stock came in: the rest of each order, a note for each customer.
    exec("UPDATE ALMACENES SET STOCK = 20 WHERE CODIGO_ARTICULO = 'A'");
    v->findChild<QPushButton*>("btnGenerar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES"), 3);
    EXPECT_EQ(servidas(1, "A"), 10);
    EXPECT_EQ(servidas(2, "A"), 2);
    EXPECT_EQ(stock("A"), 12);
    EXPECT_EQ(v->grid()->rowCount(), 0);
}

TEST_F(GeneraAlbaranesTest, ElRangoLimitaYUnNumeroQueNoLoEsNoEscribeNada) {
    auto v = abre<purchasing::TFGeneraAlbaranes>();
    v->pNum->setText("uno");
    v->findChild<QPushButton*>("btnGenerar")->click();
    EXPECT_TRUE(msgs->texts().contains(QStringLiteral("«uno» no es un número de pedido.")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES"), 0);
    // Only LUIS's order (number 2), in a series range that holds "A".
    v->pNum->setText("2");
    v->pSer->setText("A");
    v->uSer->setText("A");
    exec("UPDATE ALMACENES SET STOCK = 20 WHERE CODIGO_ARTICULO = 'A'");
    v->findChild<QPushButton*>("btnGenerar")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CABECERAS_ALBARANES"), 1);
    EXPECT_EQ(scalar("SELECT NOMBRE FROM CABECERAS_ALBARANES").asString(), "LUIS");
    EXPECT_EQ(servidas(1, "A"), 0);
}

// "&Pedido" opens the order of the row the grid stands on.
TEST_F(GeneraAlbaranesTest, ElBotonPedidoAbreElPedidoDeLaFila) {
    const registry::Entradas antes = registry::entradas();
    QList<int> abiertos;
    registry::entradas().TFPedidosClientes.MuestraPedidoCliente = [&](QWidget*, int pedido) {
        abiertos << pedido;
        return 1;
    };
    auto v = abre<purchasing::TFGeneraAlbaranes>();
    auto* pedido = v->findChild<QPushButton*>("btnPedido");
    ASSERT_TRUE(pedido);
    EXPECT_EQ(pedido->text(), "&Pedido");
    QTest::mouseClick(pedido, Qt::LeftButton);  // nothing shown yet: nothing opens
    EXPECT_TRUE(abiertos.isEmpty());
    QTest::mouseClick(v->findChild<QPushButton*>("btnVisualizar"), Qt::LeftButton);
    ASSERT_EQ(v->grid()->rowCount(), 3);
    const int fila = 2;
    QTest::mouseClick(v->grid()->viewport(), Qt::LeftButton, {},
                      v->grid()->visualRect(v->grid()->model()->index(fila, 1)).center());
    QTest::mouseClick(pedido, Qt::LeftButton);
    EXPECT_EQ(abiertos, QList<int>{v->grid()->item(fila, 2)->text().toInt()});
    EXPECT_EQ(abiertos.value(0), 2) << "LUIS's order";
    registry::entradas() = antes;
}

}  // namespace
