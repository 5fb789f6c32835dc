// The batch jobs of "&Utilidades" through the main window's menu: what each
// range deletion removes and keeps, its question with the count, one
// transaction per document (a failing one keeps its lines), the stop
// button, and the due dates and bills rebuilt.

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "datamodule/dm.h"
#include "platform/ui/progress_window.h"
#include "workshop/main_window/main_window_fixture.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using registry::Entradas;
using ui::MessageKind;
using ui::Result;

// Runs the batch jobs by triggering their real menu actions and then reads the tables back with
// SQL. A test fills the tables, queues the confirmation it expects together with its answer, and
// calls ejecuta, which can put a lambda in the registry slot where the job finds its range dialog.
// The question has to be queued before the trigger, because the job asks and works inside that
// call. The registry slots are shared by the whole process, so TearDown empties them and the next
// test starts without dialogs.
class LotesTest : public test::VentanaPrincipalTest {
protected:
    void SetUp() override {
        VentanaPrincipalTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so both are
        // checked here before the window is started.
        if (IsSkipped() || HasFatalFailure()) return;
        arranca();
    }
    void TearDown() override {
        auto& e = registry::entradas();
        // A slot left filled would keep its deletion enabled in later tests, and the first test
        // below needs all four empty.
        e.TSelAlbAmacenDlg.Pide = e.TSelPedidosAmacenDlg.Pide = e.TFSelAlbVentasEliminar.Pide =
            e.TFSelPedVentasEliminar.Pide = nullptr;
        VentanaPrincipalTest::TearDown();
    }
    // The dialog of the job answers OK with `rango`; the menu item runs.
    void ejecuta(const char* item, Entradas::PideRango* dialogo = nullptr, Entradas::RangoEliminacion rango = {}) {
        // With no dialogo the slot stays as it is. That serves the jobs that ask for no range and
        // the test that plants its own cancelling dialog. The lambda copies rango, so it stays
        // valid in the slot after this method returns.
        if (dialogo)
            *dialogo = [rango](QWidget*, Entradas::RangoEliminacion& r) {
                r = rango;
                return true;
            };
        auto* a = sat_->menuBar()->findChild<QAction*>(item);
        ASSERT_NE(a, nullptr) << item;
        // No menu is really opened here, so the signal that refreshes the items is emitted by
        // hand. It comes after the dialog is planted, because an empty slot leaves the deletion
        // disabled.
        for (QMenu* m : sat_->menuBar()->findChildren<QMenu*>()) emit m->aboutToShow();
        // QAction::trigger does nothing on a disabled action, so without this check a job that
        // never ran could look like one that deleted nothing. A failed ASSERT leaves only ejecuta;
        // the test goes on.
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
    }
    int cuenta(const QString& sql) { return int(valor(sql).asInt()); }
    // The defaults mean no series limits and the tick off, so rango(1, 10) asks for the numbers 1
    // to 10 with the narrower selection.
    static Entradas::RangoEliminacion rango(int p, int u, QString ps = {}, QString us = {}, bool todos = false) {
        return {p, u, ps, us, todos};
    }
};

TEST_F(LotesTest, SinSuDialogoLasEliminacionesNoSeOfrecen) {
    for (QMenu* m : sat_->menuBar()->findChildren<QMenu*>()) emit m->aboutToShow();
    for (const char* item : {"EliminarPedidosAlmacen1", "EliminarAlbaranesAlmacen1", "EliminarPedidosdeVenta1",
                             "EliminarAlbaranesdeVenta1"})
        EXPECT_FALSE(sat_->menuBar()->findChild<QAction*>(item)->isEnabled()) << item;
    // This job works on every due date and needs no range dialog, so empty slots do not disable
    // it.
    EXPECT_TRUE(sat_->menuBar()->findChild<QAction*>("GenerarFicherodeEfectos1")->isEnabled());
}

TEST_F(LotesTest, AlbaranesDeAlmacenDelIntervaloConSusLineasTrasPreguntarCuantos) {
    for (int n : {1, 2, 3}) {
        sql("INSERT INTO CABECERAS_ALBARANES_ALMACEN (NUMERO) VALUES (:N)", {{"N", n}});
        for (int l = 0; l < 2; ++l) sql("INSERT INTO LINEAS_ALBARANES_ALM (NUMERO) VALUES (:N)", {{"N", n}});
    }
    // Makes seven lines in all: two for note 1, three for note 2 and two for note 3. The range 1
    // to 2 must take five and leave two.
    sql("INSERT INTO LINEAS_ALBARANES_ALM (NUMERO) VALUES (2)");  // one more, of the range
    auto& dlg = registry::entradas().TSelAlbAmacenDlg.Pide;

    msgs_->expect(MessageKind::Confirmation,
                  QStringLiteral("Se van a eliminar 2 albaranes de almacén con sus líneas. ¿Desea continuar?"),
                  Result::No);
    ejecuta("EliminarAlbaranesAlmacen1", &dlg, rango(1, 2));
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM CABECERAS_ALBARANES_ALMACEN"), 3) << "No deletes nothing";

    msgs_->expect(MessageKind::Confirmation,
                  QStringLiteral("Se van a eliminar 2 albaranes de almacén con sus líneas. ¿Desea continuar?"),
                  Result::Yes);
    ejecuta("EliminarAlbaranesAlmacen1", &dlg, rango(1, 2));
    // LIST returns the numbers joined as text. With one note left that text is "3", so the 3 here
    // is the number of the surviving note and not a count.
    EXPECT_EQ(cuenta("SELECT LIST(NUMERO) FROM CABECERAS_ALBARANES_ALMACEN"), 3);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM LINEAS_ALBARANES_ALM"), 2);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM LINEAS_ALBARANES_ALM WHERE NUMERO <> 3"), 0);
    EXPECT_TRUE(msgs_->texts().contains(QStringLiteral("Proceso finalizado con éxito.")));

    // 0 to 0 finds nothing: no question, nothing deleted.
    msgs_->clear();
    ejecuta("EliminarAlbaranesAlmacen1", &dlg, rango(0, 0));
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM CABECERAS_ALBARANES_ALMACEN"), 1);
    // The whole list is compared, so the clear above is needed. It shows that an empty range still
    // ends with the closing message and puts no question first.
    EXPECT_EQ(msgs_->texts(), QStringList{QStringLiteral("Proceso finalizado con éxito.")});

    // The dialog cancelled: nothing is asked or done.
    msgs_->clear();
    dlg = [](QWidget*, Entradas::RangoEliminacion&) { return false; };
    // Called without a dialog argument, so that ejecuta does not overwrite the cancelling lambda
    // just planted.
    ejecuta("EliminarAlbaranesAlmacen1");
    EXPECT_TRUE(msgs_->texts().isEmpty());
}

TEST_F(LotesTest, AlbaranesDeVentaSinLaMarcaSoloLosFacturadosDeLaSerieYLasLineasHuerfanas) {
    // Each note but the first fails one condition of the range 1 to 10, series A, tick off: 2 is
    // not invoiced, 3 is of series B and 11 is above the range. Only note 1 goes, hence the count
    // of 1 in the question.
    const struct {
        int albaran;
        const char* serie;
        bool facturada;
    } albaranes[] = {{1, "A", true}, {2, "A", false}, {3, "B", true}, {11, "A", true}};
    for (const auto& a : albaranes) {
        sql("INSERT INTO CABECERAS_ALBARANES (ALBARAN, SERIE_FACTURA, FACTURADA, NOMBRE) VALUES (:A, :S, :F, 'C')",
            {{"A", a.albaran}, {"S", a.serie}, {"F", a.facturada}});
        sql("INSERT INTO LINEAS_ALBARANES (ALBARAN) VALUES (:A)", {{"A", a.albaran}});
    }
    sql("INSERT INTO LINEAS_ALBARANES (ALBARAN) VALUES (50)");  // of a note deleted long ago
    msgs_->expect(MessageKind::Confirmation,
                  QStringLiteral("Se van a eliminar 1 albaranes de venta con sus líneas. ¿Desea continuar?"),
                  Result::Yes);
    ejecuta("EliminarAlbaranesdeVenta1", &registry::entradas().TFSelAlbVentasEliminar.Pide, rango(1, 10, "A", "A"));
    EXPECT_EQ(
        valor("SELECT LIST(ALBARAN, ',') FROM (SELECT ALBARAN FROM CABECERAS_ALBARANES ORDER BY ALBARAN)").asString(),
        "2,3,11");
    EXPECT_EQ(
        valor("SELECT LIST(ALBARAN, ',') FROM (SELECT ALBARAN FROM LINEAS_ALBARANES ORDER BY ALBARAN)").asString(),
        "2,3,11");
}

TEST_F(LotesTest, PedidosDeVentaUnaTransaccionPorPedidoYElQueFallaConservaSusLineas) {
    for (int p : {1, 2, 3}) {
        // Orders 1 and 2 are complete and 3 is not. The first run has the tick on and counts all
        // three; the second has it off and must leave 3.
        sql("INSERT INTO CABECERAS_PEDIDOS (PEDIDO, COMPLETO, NOMBRE) VALUES (:P, :C, 'C')", {{"P", p}, {"C", p != 3}});
        sql("INSERT INTO LINEAS_PEDIDOS (PEDIDO) VALUES (:P)", {{"P", p}});
    }
    sql("INSERT INTO LINEAS_PEDIDOS (PEDIDO) VALUES (40)");
    // Order 2 cannot go: its lines must stay with it, and the job stops there.
    sql("CREATE EXCEPTION E_PEDIDO_RETENIDO 'Pedido retenido'");
    // Firebird checks the USAGE privilege on exceptions, so the grant lets the trigger raise this
    // one whichever user the job connects as.
    sql("GRANT USAGE ON EXCEPTION E_PEDIDO_RETENIDO TO PUBLIC");
    sql("CREATE TRIGGER T_RETIENE FOR CABECERAS_PEDIDOS BEFORE DELETE AS BEGIN "
        "IF (OLD.PEDIDO = 2) THEN EXCEPTION E_PEDIDO_RETENIDO; END");
    msgs_->expect(MessageKind::Confirmation,
                  QStringLiteral("Se van a eliminar 3 pedidos de venta con sus líneas. ¿Desea continuar?"),
                  Result::Yes);
    ejecuta("EliminarPedidosdeVenta1", &registry::entradas().TFSelPedVentasEliminar.Pide, rango(1, 10, {}, {}, true));
    // Order 1 was already committed when 2 failed, so it stays deleted. Order 3 could have been
    // deleted but is still there, which shows that the job did not go on past the failure.
    EXPECT_EQ(valor("SELECT LIST(PEDIDO, ',') FROM (SELECT PEDIDO FROM CABECERAS_PEDIDOS ORDER BY PEDIDO)").asString(),
              "2,3");
    EXPECT_EQ(valor("SELECT LIST(PEDIDO, ',') FROM (SELECT PEDIDO FROM LINEAS_PEDIDOS ORDER BY PEDIDO)").asString(),
              "2,3,40")
        << "order 2 rolled back whole; no clean-up after a failure";
    EXPECT_TRUE(msgs_->texts().join("|").contains("Pedido retenido")) << msgs_->texts().join("|").toStdString();
    EXPECT_FALSE(msgs_->texts().contains(QStringLiteral("Proceso finalizado con éxito.")));

    // Without the tick only the complete ones; the lines left without order go.
    sql("DROP TRIGGER T_RETIENE");
    msgs_->clear();
    msgs_->expect(MessageKind::Confirmation,
                  QStringLiteral("Se van a eliminar 1 pedidos de venta con sus líneas. ¿Desea continuar?"),
                  Result::Yes);
    ejecuta("EliminarPedidosdeVenta1", &registry::entradas().TFSelPedVentasEliminar.Pide, rango(1, 10));
    EXPECT_EQ(valor("SELECT LIST(PEDIDO, ',') FROM CABECERAS_PEDIDOS").asString(), "3");
    EXPECT_EQ(valor("SELECT LIST(PEDIDO, ',') FROM LINEAS_PEDIDOS").asString(), "3");
}

TEST_F(LotesTest, ElBotonDeParadaDetieneEntreDocumentos) {
    for (int n : {1, 2}) sql("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO) VALUES (:N)", {{"N", n}});
    msgs_->expect(MessageKind::Confirmation,
                  QStringLiteral("Se van a eliminar 2 pedidos de almacén con sus líneas. ¿Desea continuar?"),
                  Result::Yes);
    // Stop pressed as soon as the progress window shows.
    std::function<void()> para = [&para] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<ui::ProgressWindow*>(w); p && p->isVisible()) {
                for (QPushButton* b : p->findChildren<QPushButton*>()) b->click();
                return;
            }
        QTimer::singleShot(1, para);
    };
    // Scheduled before the job starts, because ejecuta does not return until the job ends. The
    // callback runs when the job lets events through.
    QTimer::singleShot(0, para);
    ejecuta("EliminarPedidosAlmacen1", &registry::entradas().TSelPedidosAmacenDlg.Pide, rango(1, 2));
    // How many documents go before the stop is noticed depends on timing, so the test only asks
    // that one of the two remains.
    EXPECT_GE(cuenta("SELECT COUNT(*) FROM CABECERA_PEDIDO_MATERIAL"), 1) << "stopped before the last";
    EXPECT_TRUE(msgs_->texts().join("|").contains("Proceso detenido")) << msgs_->texts().join("|").toStdString();
}

// The job's progress window: "Información", its label reading "Estado del
// Proceso" as it comes up and the job's work once it walks the records.
TEST_F(LotesTest, LaVentanaDeProgresoDiceElEstadoDelProcesoYLuegoSuTrabajo) {
    sql("INSERT INTO CABECERA_PEDIDO_MATERIAL (NUMERO) VALUES (1)");
    msgs_->expect(MessageKind::Confirmation,
                  QStringLiteral("Se van a eliminar 1 pedidos de almacén con sus líneas. ¿Desea continuar?"),
                  Result::Yes);
    struct Mira : QObject {
        QStringList visto;
        bool eventFilter(QObject* o, QEvent* e) override {
            // The filter sits on the application and sees the events of every object, so the
            // object name picks out the progress window. The label is read at the moment of
            // showing and of hiding, which gives its first and last texts.
            if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && o->objectName() == "TFEstadoProceso")
                if (auto* w = qobject_cast<QWidget*>(o))
                    if (auto* l = w->findChild<QLabel*>())
                        visto << QString("%1 %2: %3")
                                     .arg(e->type() == QEvent::Show ? "abre" : "cierra", w->windowTitle(), l->text());
            // Returning false lets the event go on to its window; true would swallow it.
            return false;
        }
    } mira;
    qApp->installEventFilter(&mira);
    ejecuta("EliminarPedidosAlmacen1", &registry::entradas().TSelPedidosAmacenDlg.Pide, rango(1, 1));
    qApp->removeEventFilter(&mira);
    EXPECT_EQ(mira.visto, (QStringList{QStringLiteral("abre Información: Estado del Proceso"),
                                       QStringLiteral("cierra Información: Eliminando pedidos de almacén ...")}));
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM CABECERA_PEDIDO_MATERIAL"), 0);
}

TEST_F(LotesTest, VencimientosYEfectosDeTodasLasFacturasSeRehacen) {
    sql("INSERT INTO CLIENTES (NOMBRE) VALUES ('C')");
    sql("INSERT INTO FORMAS_DE_PAGO (FORMA_PAGO, EMITIR_RECIBO, REMESAR) VALUES ('RECIBO', 'P', 'S')");
    // Only the first element names std::tuple; the second takes its type from it. The two terms,
    // 30 and 0, cover a deferred due date and an immediate one.
    for (const auto& [factura, bruto, plazo] : {std::tuple{1, 100, 30}, {2, 200, 0}})
        sql("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, ALMACEN, NOMBRE, TIPO_IVA, FORMA_PAGO, BRUTO, "
            "FECHA, PLAZO1) VALUES ('A', :F, '01', 'C', '1', 'RECIBO', :B, CURRENT_DATE, :P)",
            {{"F", factura}, {"B", bruto}, {"P", plazo}});
    msgs_->expect(MessageKind::Confirmation,
                  QStringLiteral("¿Desea proceder con el recálculo de vencimientos?\n(2 facturas de venta)"),
                  Result::Yes);
    ejecuta("RecalcularVencimientosFacturasVentas1");
    EXPECT_DOUBLE_EQ(valor("SELECT LIQUIDO FROM CABECERAS_FACTURAS WHERE FACTURA = 1").asDouble(), 121);
    // Each gross amount gains 21% tax: 100 becomes 121 and 200 becomes 242, so the due dates must
    // add up to 363.
    EXPECT_DOUBLE_EQ(valor("SELECT SUM(IMPORTE) FROM FACTURAS_CLIENTES_VENCIMIENTOS").asDouble(), 121 + 242);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM EFECTOS"), cuenta("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS"));

    // The bills rebuilt: a due date whose invoice is gone gets none.
    sql("DELETE FROM EFECTOS");
    sql("INSERT INTO FACTURAS_CLIENTES_VENCIMIENTOS (SERIE, NUMERO, NEFECTO, IMPORTE, VENCIMIENTO) "
        "VALUES ('B', 9, 1, 50, CURRENT_DATE)");
    // Counted after the stray due date of B/9 is added. The question therefore includes it, while
    // the bills made are one fewer.
    const int fechas = cuenta("SELECT COUNT(*) FROM FACTURAS_CLIENTES_VENCIMIENTOS");
    msgs_->expect(MessageKind::Confirmation,
                  QStringLiteral("¿Desea generar de nuevo todos los efectos?\n(se borrarán 0 efectos y se "
                                 "generarán de %1 vencimientos)")
                      .arg(fechas),
                  Result::Ok);
    ejecuta("GenerarFicherodeEfectos1");
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM EFECTOS"), fechas - 1);
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM EFECTOS WHERE SERIE_FACTURA = 'B'"), 0);
    // The stray due date's 50 must not be in this sum, which stays at 363.
    EXPECT_DOUBLE_EQ(valor("SELECT SUM(LIQUIDO) FROM EFECTOS").asDouble(), 121 + 242);
    // The due dates follow their invoice again.
    EXPECT_NE(DM->TFacCliVen->master(), nullptr);
    // The flag is global and outlives the job, so it has to be down again once the job ends.
    EXPECT_FALSE(ActualizandoFacturas);
}

}  // namespace
