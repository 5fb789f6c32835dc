// The stock tools on a fixture whose figures were spoiled: each rebuilds
// them from the warehouse rows and documents, in its own transaction, so
// a database failure in the middle or "Cancelar" leaves the old figures,
// and what the program's connection holds open is neither committed nor
// rolled back by them.

#include "stock/stock_tools.h"
#include "stock/stock_windows.h"
#include "stock_fixture.h"

#include "common/parameters.h"
#include "datamodule/dm.h"
#include "platform/db/transaction.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>

namespace {

class StockTools : public test::StockTest {
protected:
    void SetUp() override {
        StockTest::SetUp();
        if (IsSkipped()) return;
        ultimo_ = Parametros.UltimoInventario;
    }
    void TearDown() override {
        Parametros.UltimoInventario = ultimo_;
        StockTest::TearDown();
    }
    double stock(const QString& codigo) {
        return valor("SELECT STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", codigo}});
    }
    // The thirteen figures of an article, empty ones as -9999.
    std::vector<double> inventario(const QString& codigo) {
        db::Query q(conn(), "SELECT * FROM ARTICULOS_INVENTARIO WHERE CODIGO_ARTICULO = :C");
        q.setParam("C", codigo);
        q.execute();
        std::vector<double> r;
        if (!q.next()) return r;
        for (int k = 1; k <= 13; ++k) r.push_back(q.value(k).isNull() ? -9999 : q.value(k).asDouble());
        return r;
    }
    // A database failure when a statement writes a row of ARTICULOS that meets `condicion`.
    void fallaAlEscribir(const QString& condicion) {
        exec("CREATE EXCEPTION PRUEBA_FALLO 'fallo a mitad del proceso'");
        exec("CREATE TRIGGER PRUEBA_FALLO_ART FOR ARTICULOS ACTIVE BEFORE UPDATE POSITION 9 AS BEGIN IF (" + condicion +
             ") THEN EXCEPTION PRUEBA_FALLO; END");
    }
    QDate ultimo_;
};

// Totals spoiled: each becomes the sum of its warehouses, 0 without any;
// OK closes the window once done.
TEST_F(StockTools, TheTotalStockIsTheSumOfTheWarehouses) {
    articulo("A");
    articulo("B");
    stockEn("01", "A", 3);
    stockEn("02", "A", 4.5);
    exec("UPDATE ARTICULOS SET STOCK = 99");
    auto v = std::make_unique<stock::TFRecalculaStocks>(dm());
    muestra(v.get());
    v->botonOK()->click();
    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_EQ(v->proceso()->text(), "Proceso finalizado.");
    EXPECT_DOUBLE_EQ(stock("A"), 7.5);
    EXPECT_DOUBLE_EQ(stock("B"), 0);
}

// What the program's connection holds open stays open and uncommitted,
// and a failure in the middle leaves every total as it was.
TEST_F(StockTools, TheTotalStockLeavesTheConnectionsWorkAloneAndFailsAsAWhole) {
    articulo("A");
    articulo("B");
    stockEn("01", "A", 3);
    stockEn("01", "B", 2);
    exec("UPDATE ARTICULOS SET STOCK = 99");
    db::Transaction& principal = dmConn().defaultTransaction();
    principal.start();
    dmConn().execute("INSERT INTO NOMBRES_ALMACENES (ALMACEN, NOMBRE) VALUES ('09', 'PENDIENTE')");
    stock::RecalculaStockTotal(dmConn());
    EXPECT_TRUE(principal.isActive());
    EXPECT_EQ(count("SELECT COUNT(*) FROM NOMBRES_ALMACENES WHERE ALMACEN = '09'"), 0) << "not committed by the job";
    EXPECT_DOUBLE_EQ(stock("A"), 3);
    principal.commit();
    EXPECT_EQ(count("SELECT COUNT(*) FROM NOMBRES_ALMACENES WHERE ALMACEN = '09'"), 1) << "nor rolled back";

    exec("UPDATE ARTICULOS SET STOCK = 99");
    fallaAlEscribir("NEW.CODIGO_ARTICULO = 'B' AND NEW.STOCK <> OLD.STOCK");
    auto v = std::make_unique<stock::TFRecalculaStocks>(dm());
    muestra(v.get());
    v->botonOK()->click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.messages()[0].text.contains("fallo a mitad del proceso")) << msgs.messages()[0].text.toStdString();
    EXPECT_TRUE(v->isVisible());
    EXPECT_DOUBLE_EQ(stock("A"), 99);
    EXPECT_DOUBLE_EQ(stock("B"), 99);
}

// Articles with stock control and stock in two warehouses end at 0 in
// both places: the warehouse rows' trigger must not take their stock off
// totals already at 0.
TEST_F(StockTools, TheResetAsksAndLeavesEveryStockAtZero) {
    articulo("A");
    articulo("B");
    exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, CONTROL_STOCK, STOCK) VALUES ('SIN', FALSE, 4)");
    stockEn("01", "A", 3);
    stockEn("02", "A", 4);
    stockEn("01", "B", 2);
    auto v = std::make_unique<stock::TFInicializarStocks>(dm());
    muestra(v.get());
    msgs.expect(ui::MessageKind::Confirmation,
                QStringLiteral("Todos los stocks se pondrán a CERO. ¿Desea proceder con el proceso?"), ui::Result::No);
    v->botonInicializar()->click();
    EXPECT_DOUBLE_EQ(stock("A"), 7);

    msgs.expect(ui::MessageKind::Confirmation,
                QStringLiteral("Todos los stocks se pondrán a CERO. ¿Desea proceder con el proceso?"), ui::Result::Yes);
    v->botonInicializar()->click();
    EXPECT_EQ(v->principal()->text(), "3");
    EXPECT_EQ(v->almacenes()->text(), "3");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE STOCK <> 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALMACENES WHERE STOCK <> 0"), 0);
}

// The stock file read into the grid and written into the warehouse rows,
// by article code, with the totals recalculated; a bad line names itself
// and leaves the stock as it was.
TEST_F(StockTools, TheStockFileIsReadAndWrittenIntoTheWarehouses) {
    articulo("A");
    articulo("B");
    stockEn("01", "A", 1);
    stockEn("01", "B", 1);
    const QString fichero = home_.filePath("stock.csv");
    auto escribe = [&](const QByteArray& texto) {
        QFile f(fichero);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    };
    escribe("alm,codigo,stock\r\n01,A,7\r\n01,B,3\r\n");
    auto v = std::make_unique<stock::TFLecturaStocks>(dm());
    muestra(v.get());
    teclea(v->fichero(), fichero);
    v->findChild<QPushButton*>("btnAbrir")->click();
    EXPECT_EQ(v->grid()->model()->rowCount(), 2);
    v->porArticulo()->click();
    v->recalcularTotal()->click();
    v->findChild<QPushButton*>("btnActualizar")->click();
    EXPECT_EQ(msgs.count(), 0) << msgs.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(valor("SELECT STOCK FROM ALMACENES WHERE CODIGO_ARTICULO = 'A'"), 7);
    EXPECT_DOUBLE_EQ(stock("A"), 7);
    EXPECT_DOUBLE_EQ(stock("B"), 3);

    escribe("01,A,9\n01,B\n");
    v->findChild<QPushButton*>("btnAbrir")->click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.messages()[0].text.contains(QStringLiteral("Línea 2"))) << msgs.messages()[0].text.toStdString();
    EXPECT_DOUBLE_EQ(stock("A"), 7);
}

// One fixture for every count of the recount, figures spoiled first.
class Pendientes : public StockTools {
protected:
    void SetUp() override {
        StockTools::SetUp();
        if (IsSkipped()) return;
        for (const char* a : {"A", "B", "C", "D"}) articulo(a);
        // Customer orders: A has 5 - 2 and 4 - 4 (served), B 3 with nothing served.
        exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) VALUES (1, 'A', 5, 2)");
        exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) VALUES (1, 'A', 4, 4)");
        exec("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, UNIDADES) VALUES (2, 'B', 3)");
        // Repairs: 10 open, 11 delivered (process 8) and not counted.
        exec("INSERT INTO REPARACIONES (NUMERO, TIPO_REPARACION, PROCESO) VALUES (10, '1', 3)");
        exec("INSERT INTO REPARACIONES (NUMERO, TIPO_REPARACION, PROCESO) VALUES (11, '1', 8)");
        auto lr = [&](int n, const char* a, double u, const char* d) {
            exec("INSERT INTO LINEAS_REPARACION (NUMERO, CODIGO_RECAMBIO, UNIDADES, DESCONTAR) VALUES (:N, :A, :U, :D)",
                 {{"N", n}, {"A", a}, {"U", u}, {"D", d}});
        };
        lr(10, "A", 1.2, "R");  // reserved 1.2 + 1.2 = 2.4: 2 whole units
        lr(10, "A", 1.2, "R");
        lr(11, "A", 50, "R");
        lr(10, "C", 2.6, "S");  // taken out: 3 whole units
        lr(11, "C", 50, "S");
        // Purchase orders: B 10 ordered, 4 received, 1 cancelled; D 5 ordered,
        // 1 received, 6 cancelled (more than pending: -2); D 2 fully received.
        auto lp = [&](const char* a, double u, double r, double c) {
            exec(
                "INSERT INTO LINEAS_PEDIDOS_MAT (NUMERO, CODIGO_RECAMBIO, UNIDADES, RECIBIDAS, UDES_CANCELADAS) "
                "VALUES (1, :A, :U, :R, :C)",
                {{"A", a}, {"U", u}, {"R", r}, {"C", c}});
        };
        lp("B", 10, 4, 1);
        lp("D", 5, 1, 6);
        lp("D", 2, 2, 0);
        // Invoices: B sold 7, and a credit line (negative) not counted.
        exec(
            "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, UNIDADES) VALUES ('01', 1, 'B', 7)");
        exec(
            "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, UNIDADES) VALUES ('01', 2, 'B', -2)");
        exec("UPDATE ARTICULOS SET UNIDADES_RESERVADAS = 77, UNIDADES_EN_PEDIDO = 77, VENTAS_UNIDADES = 77");
    }
    // Reserved, on order, sold.
    std::array<double, 3> cifras(const QString& codigo) {
        db::Query q(conn(),
                    "SELECT UNIDADES_RESERVADAS, UNIDADES_EN_PEDIDO, VENTAS_UNIDADES FROM ARTICULOS "
                    "WHERE CODIGO_ARTICULO = :C");
        q.setParam("C", codigo);
        q.execute();
        EXPECT_TRUE(q.next());
        return {q.value(0).asDouble(), q.value(1).asDouble(), q.value(2).asDouble()};
    }
};

TEST_F(Pendientes, TheRecountTicksEveryStageAndCountsTheDocuments) {
    auto v = std::make_unique<stock::TFRecalculoPendientes>(dm());
    muestra(v.get());
    v->botonRecalcular()->click();
    captura(v.get(), "pendientes");
    for (QCheckBox* c : v->etapas()) EXPECT_TRUE(c->isChecked()) << c->text().toStdString();
    EXPECT_EQ(msgs.count(), 0);
    using C = std::array<double, 3>;
    EXPECT_EQ(cifras("A"), (C{3 + 2, 0, 0}));
    EXPECT_EQ(cifras("B"), (C{3, 10 - 4 - 1, 7}));
    EXPECT_EQ(cifras("C"), (C{0, 0, 3})) << "repair outputs without invoice lines";
    EXPECT_EQ(cifras("D"), (C{0, 5 - 1 - 6, 0})) << "more cancelled than pending lowers it";
}

// A failure after other articles were written leaves every figure as it was.
TEST_F(Pendientes, AFailureInTheMiddleLeavesTheOldFigures) {
    fallaAlEscribir("NEW.CODIGO_ARTICULO = 'D' AND NEW.UNIDADES_EN_PEDIDO < 0");
    auto v = std::make_unique<stock::TFRecalculoPendientes>(dm());
    muestra(v.get());
    v->botonRecalcular()->click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.messages()[0].text.contains("fallo a mitad del proceso")) << msgs.messages()[0].text.toStdString();
    for (QCheckBox* c : v->etapas()) EXPECT_FALSE(c->isChecked()) << c->text().toStdString();
    using C = std::array<double, 3>;
    for (const char* a : {"A", "B", "C", "D"}) EXPECT_EQ(cifras(a), (C{77, 77, 77})) << a;
}

TEST_F(Pendientes, AStopBetweenStagesLeavesTheOldFigures) {
    auto v = std::make_unique<stock::TFRecalculoPendientes>(dm());
    muestra(v.get());
    QTimer usuario;
    cancelaAlEmpezar(usuario);
    v->botonRecalcular()->click();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Proceso detenido: no se ha cambiado nada.")});
    using C = std::array<double, 3>;
    for (const char* a : {"A", "B", "C", "D"}) EXPECT_EQ(cifras(a), (C{77, 77, 77})) << a;
}

// The inventory of March: a receipt of February lowers positions 1 to 3, a
// delivery note not invoiced of March raises 1 to 4, two invoices of
// January with the same number in two series raise 1 and 2 once each;
// other years and invoiced notes count nothing; positions above 4 stay empty.
class Inventario : public StockTools {
protected:
    void SetUp() override {
        StockTools::SetUp();
        if (IsSkipped()) return;
        articulo("A", 10);
        articulo("B", 5.4);  // 5 whole units
        exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, FECHA) VALUES (1, '2025-02-10')");
        exec("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO, FECHA) VALUES (2, '2024-12-30')");
        auto recibe = [&](int pedido, const char* a, double r, double coste, const db::Value& real) {
            exec(
                "INSERT INTO LINEAS_PEDIDOS_MAT (NUMERO, CODIGO_RECAMBIO, UNIDADES, RECIBIDAS, COSTE, COSTE_REAL) "
                "VALUES (:N, :A, :R, :R, :C, :CR)",
                {{"N", pedido}, {"A", a}, {"R", r}, {"C", coste}, {"CR", real}});
        };
        recibe(1, "A", 4, 10, db::Value());
        recibe(2, "A", 100, 1, db::Value());
        recibe(1, "B", 3, 2, 1.5);
        exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, FECHA, FACTURADA) VALUES (1, '2025-03-02', FALSE)");
        exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, FECHA, FACTURADA) VALUES (2, '2025-03-02', TRUE)");
        exec("INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, UNIDADES) VALUES (1, 'A', 2)");
        exec("INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, UNIDADES) VALUES (2, 'A', 50)");
        for (const char* serie : {"01", "02"}) {
            exec("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FECHA) VALUES (:S, 7, '2025-01-20')",
                 {{"S", serie}});
            exec(
                "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, UNIDADES) VALUES (:S, 7, 'A', 1)",
                {{"S", serie}});
        }
        exec("UPDATE ARTICULOS SET COSTE_DIV = 99");
        exec("INSERT INTO ARTICULOS_INVENTARIO (CODIGO_ARTICULO, STOCK_INICIAL) VALUES ('VIEJO', 1)");
        Parametros.UltimoInventario = QDate(2024, 12, 31);
        exec("UPDATE PARAMETROS SET ULTIMOINVENTARIO = '2024-12-31' WHERE ID = 0");
    }
    double coste(const QString& codigo) {
        return valor("SELECT COSTE_DIV FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", codigo}});
    }
    static constexpr double N = -9999;
};

TEST_F(Inventario, MarchFiguresFollowTheDocumentsOfTheYear) {
    auto v = std::make_unique<stock::TFRecalculoInventario>(dm());
    v->hoy = QDate(2025, 3, 15);
    muestra(v.get());
    EXPECT_EQ(v->ultima()->text(), QStringLiteral("Ultima actualización: 31/12/2024"));
    v->botonRecalcular()->click();
    EXPECT_EQ(msgs.count(), 0);
    EXPECT_EQ(inventario("A"), (std::vector<double>{10, 10, 8, 12, N, N, N, N, N, N, N, N, N}));
    EXPECT_EQ(inventario("B"), (std::vector<double>{2, 2, 2, 5, N, N, N, N, N, N, N, N, N}));
    EXPECT_TRUE(inventario("VIEJO").empty());
    EXPECT_DOUBLE_EQ(coste("A"), 10) << "no real cost: the order's cost";
    EXPECT_DOUBLE_EQ(coste("B"), 1.5) << "the real cost when there is one";
    EXPECT_EQ(scalar("SELECT ULTIMOINVENTARIO FROM PARAMETROS WHERE ID = 0").asDate(), QDate(2025, 3, 15));
    EXPECT_EQ(Parametros.UltimoInventario, QDate(2025, 3, 15));
    EXPECT_EQ(v->ultima()->text(), QStringLiteral("Ultima actualización: 31/12/2024")) << "as opened";
}

TEST_F(Inventario, JanuaryFillsPositionsOneAndTwoOnly) {
    stock::RecalculaInventario(dmConn(), QDate(2025, 1, 31), 2);
    EXPECT_EQ(inventario("A"), (std::vector<double>{10, 10, N, N, N, N, N, N, N, N, N, N, N}));
}

TEST_F(Inventario, AFailureInTheMiddleLeavesThePreviousInventory) {
    articulo("ROTO", 1);
    exec("CREATE EXCEPTION PRUEBA_FALLO 'fallo a mitad del proceso'");
    exec(
        "CREATE TRIGGER PRUEBA_FALLO_INV FOR ARTICULOS_INVENTARIO ACTIVE BEFORE INSERT POSITION 9 AS BEGIN "
        "IF (NEW.CODIGO_ARTICULO = 'ROTO') THEN EXCEPTION PRUEBA_FALLO; END");
    auto v = std::make_unique<stock::TFRecalculoInventario>(dm());
    v->hoy = QDate(2025, 3, 15);
    muestra(v.get());
    v->botonRecalcular()->click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.messages()[0].text.contains("fallo a mitad del proceso")) << msgs.messages()[0].text.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_INVENTARIO"), 1);
    EXPECT_EQ(inventario("VIEJO").at(0), 1);
    EXPECT_DOUBLE_EQ(coste("A"), 99);
    EXPECT_EQ(scalar("SELECT ULTIMOINVENTARIO FROM PARAMETROS WHERE ID = 0").asDate(), QDate(2024, 12, 31));
    EXPECT_EQ(Parametros.UltimoInventario, QDate(2024, 12, 31));
}

}  // namespace
