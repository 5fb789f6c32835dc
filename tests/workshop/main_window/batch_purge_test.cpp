// The purge of sales delivery notes and customer orders from "&Utilidades",
// through the main window's menu: each deleted document leaves its row in
// the incident register, as deleting it by hand does; delivered notes give
// no stock back and the orders they served stay served; a deleted order's
// pending units are no longer reserved; every document is one transaction,
// so a failure or the stop button leaves each document whole or gone with
// its incident.

#include "core/registry/openers.h"
#include "datamodule/dm.h"
#include "platform/ui/progress_window.h"
#include "workshop/main_window/main_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using registry::Entradas;
using ui::MessageKind;
using ui::Result;

class PurgaVentas : public test::VentanaPrincipalTest {
protected:
    void SetUp() override {
        VentanaPrincipalTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        arranca();
        // An article whose stock the rules would move: 7 in warehouse 01.
        sql("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK, UNIDADES_RESERVADAS) "
            "VALUES ('ART', 'Artículo', TRUE, 0)");
        sql("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'ART', 7)");
    }
    void TearDown() override {
        auto& e = registry::entradas();
        e.TFSelAlbVentasEliminar.Pide = e.TFSelPedVentasEliminar.Pide = nullptr;
        VentanaPrincipalTest::TearDown();
    }
    // The menu item, its dialog answering `rango` and the count's question
    // `pregunta` answered Yes.
    void purga(const char* item, Entradas::PideRango& dialogo, Entradas::RangoEliminacion rango,
               const QString& pregunta) {
        dialogo = [rango](QWidget*, Entradas::RangoEliminacion& r) {
            r = rango;
            return true;
        };
        msgs_->expect(MessageKind::Confirmation, pregunta, Result::Yes);
        for (QMenu* m : sat_->menuBar()->findChildren<QMenu*>()) emit m->aboutToShow();
        auto* a = sat_->menuBar()->findChild<QAction*>(item);
        ASSERT_TRUE(a && a->isEnabled()) << item;
        a->trigger();
    }
    void albaranes(Entradas::RangoEliminacion rango, int cuantos) {
        purga("EliminarAlbaranesdeVenta1", registry::entradas().TFSelAlbVentasEliminar.Pide, rango,
              QStringLiteral("Se van a eliminar %1 albaranes de venta con sus líneas. ¿Desea continuar?").arg(cuantos));
    }
    void albaran(int numero, bool facturada, double unidades, int pedido = 0) {
        sql("INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA, FACTURADA, NOMBRE, ALMACEN) "
            "VALUES (:A, 'A', :F, 'C', '01')",
            {{"A", numero}, {"F", facturada}});
        sql("INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, UNIDADES, PEDIDO) VALUES (:A, 'ART', :U, :P)",
            {{"A", numero}, {"U", unidades}, {"P", pedido ? db::Value(pedido) : db::Value()}});
    }
    QString lista(const QString& sql) { return valor(sql).asString(); }
    QString incidencias() {
        return lista(
            "SELECT LIST(DOCUMENTO || '|' || NUMERO || '|' || INCIDENCIA, ';') FROM "
            "(SELECT DOCUMENTO, NUMERO, INCIDENCIA FROM INCIDENCIAS ORDER BY NUMERO)");
    }
    // Stops the job as soon as its progress window shows.
    void paraAlMostrarse() {
        para_ = [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<ui::ProgressWindow*>(w); p && p->isVisible()) {
                    for (QPushButton* b : p->findChildren<QPushButton*>()) b->click();
                    return;
                }
            QTimer::singleShot(1, para_);
        };
        QTimer::singleShot(0, para_);
    }
    std::function<void()> para_;
};

// Invoiced notes go with their incident; the goods they delivered stay out
// of the stock and the order they served stays served. The tick takes the
// notes not invoiced too.
TEST_F(PurgaVentas, DeliveryNotesLeaveTheirIncidentAndNoStockComesBack) {
    sql("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, COMPLETO, NOMBRE) VALUES (5, TRUE, 'C')");
    sql("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) VALUES (5, 'ART', 3, 3)");
    albaran(1, true, 3, 5);
    albaran(2, false, 1);
    albaran(3, true, 2);

    albaranes({1, 10, "A", "A", false}, 2);
    EXPECT_EQ(lista("SELECT LIST(ALBARAN) FROM CABECERAS_ALBARANES"), "2");
    EXPECT_EQ(lista("SELECT LIST(ALBARAN) FROM LINEAS_ALBARANES"), "2");
    EXPECT_EQ(incidencias(), "AV|1|BORRADO ALBARAN DE VENTAS;AV|3|BORRADO ALBARAN DE VENTAS");
    EXPECT_DOUBLE_EQ(valor("SELECT STOCK FROM ALMACENES WHERE CODIGO_ARTICULO = 'ART'").asDouble(), 7);
    EXPECT_DOUBLE_EQ(valor("SELECT UNIDADES_SERVIDAS FROM LINEAS_PEDIDOS WHERE PEDIDO = 5").asDouble(), 3);
    EXPECT_DOUBLE_EQ(valor("SELECT UNIDADES_RESERVADAS FROM ARTICULOS WHERE CODIGO_ARTICULO = 'ART'").asDouble(), 0);
    EXPECT_TRUE(msgs_->texts().contains(QStringLiteral("Proceso finalizado con éxito.")));

    albaranes({1, 10, "A", "A", true}, 1);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CABECERAS_ALBARANES").asInt(), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM INCIDENCIAS WHERE DOCUMENTO = 'AV' AND NUMERO = 2").asInt(), 1);
    EXPECT_DOUBLE_EQ(valor("SELECT STOCK FROM ALMACENES WHERE CODIGO_ARTICULO = 'ART'").asDouble(), 7);
}

// Orders go through their rules: the units still pending are no longer
// reserved, and each order leaves its incident.
TEST_F(PurgaVentas, CustomerOrdersFreeTheirReservationsAndLeaveTheirIncident) {
    sql("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, COMPLETO, NOMBRE) VALUES (1, TRUE, 'C')");
    sql("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) VALUES (1, 'ART', 4, 4)");
    sql("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, COMPLETO, NOMBRE) VALUES (2, FALSE, 'C')");
    sql("INSERT INTO LINEAS_PEDIDOS (PEDIDO, CODIGO_RECAMBIO, UNIDADES, UNIDADES_SERVIDAS) VALUES (2, 'ART', 5, 2)");
    sql("UPDATE ARTICULOS SET UNIDADES_RESERVADAS = 3 WHERE CODIGO_ARTICULO = 'ART'");  // order 2's pending units

    purga("EliminarPedidosdeVenta1", registry::entradas().TFSelPedVentasEliminar.Pide, {1, 10, {}, {}, false},
          QStringLiteral("Se van a eliminar 1 pedidos de venta con sus líneas. ¿Desea continuar?"));
    EXPECT_EQ(lista("SELECT LIST(PEDIDO) FROM CABECERAS_PEDIDOS"), "2");
    EXPECT_EQ(incidencias(), "PV|1|BORRADO PEDIDO DE VENTAS");
    EXPECT_DOUBLE_EQ(valor("SELECT UNIDADES_RESERVADAS FROM ARTICULOS WHERE CODIGO_ARTICULO = 'ART'").asDouble(), 3);

    purga("EliminarPedidosdeVenta1", registry::entradas().TFSelPedVentasEliminar.Pide, {1, 10, {}, {}, true},
          QStringLiteral("Se van a eliminar 1 pedidos de venta con sus líneas. ¿Desea continuar?"));
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CABECERAS_PEDIDOS").asInt(), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM LINEAS_PEDIDOS").asInt(), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM INCIDENCIAS WHERE DOCUMENTO = 'PV' AND NUMERO = 2").asInt(), 1);
    EXPECT_DOUBLE_EQ(valor("SELECT UNIDADES_RESERVADAS FROM ARTICULOS WHERE CODIGO_ARTICULO = 'ART'").asDouble(), 0);
    EXPECT_DOUBLE_EQ(valor("SELECT STOCK FROM ALMACENES WHERE CODIGO_ARTICULO = 'ART'").asDouble(), 7);
}

// A note whose incident cannot be written stays whole, and the job stops
// there; stopped by the user, every note is either whole or gone with its
// incident.
TEST_F(PurgaVentas, EachNoteIsOneTransaction) {
    for (int n : {1, 2, 3}) albaran(n, true, 1);
    sql("INSERT INTO LINEAS_ALBARANES (ALBARAN, CODIGO_RECAMBIO, UNIDADES) VALUES (50, 'ART', 1)");  // orphan
    sql("CREATE EXCEPTION E_INCIDENCIA_RETENIDA 'Incidencia retenida'");
    sql("GRANT USAGE ON EXCEPTION E_INCIDENCIA_RETENIDA TO PUBLIC");
    sql("CREATE TRIGGER T_RETIENE_INCIDENCIA FOR INCIDENCIAS BEFORE INSERT AS BEGIN "
        "IF (NEW.NUMERO = 2) THEN EXCEPTION E_INCIDENCIA_RETENIDA; END");
    albaranes({1, 10, "A", "A", false}, 3);
    EXPECT_EQ(lista("SELECT LIST(ALBARAN, ',') FROM (SELECT ALBARAN FROM CABECERAS_ALBARANES ORDER BY ALBARAN)"),
              "2,3");
    EXPECT_EQ(lista("SELECT LIST(ALBARAN, ',') FROM (SELECT ALBARAN FROM LINEAS_ALBARANES ORDER BY ALBARAN)"), "2,3,50")
        << "note 2 kept its lines; no clean-up after a failure";
    EXPECT_EQ(incidencias(), "AV|1|BORRADO ALBARAN DE VENTAS");
    EXPECT_TRUE(msgs_->texts().join("|").contains("Incidencia retenida")) << msgs_->texts().join("|").toStdString();

    sql("DROP TRIGGER T_RETIENE_INCIDENCIA");
    msgs_->clear();
    paraAlMostrarse();
    albaranes({1, 10, "A", "A", false}, 2);
    EXPECT_TRUE(msgs_->texts().join("|").contains("Proceso detenido")) << msgs_->texts().join("|").toStdString();
    EXPECT_GE(valor("SELECT COUNT(*) FROM CABECERAS_ALBARANES").asInt(), 1) << "stopped before the last";
    for (int n : {2, 3}) {
        SCOPED_TRACE(n);
        const bool queda = valor("SELECT COUNT(*) FROM CABECERAS_ALBARANES WHERE ALBARAN = :N", {{"N", n}}).asInt();
        EXPECT_EQ(valor("SELECT COUNT(*) FROM LINEAS_ALBARANES WHERE ALBARAN = :N", {{"N", n}}).asInt(), queda ? 1 : 0);
        EXPECT_EQ(valor("SELECT COUNT(*) FROM INCIDENCIAS WHERE NUMERO = :N", {{"N", n}}).asInt(), queda ? 0 : 1);
    }
}

}  // namespace
