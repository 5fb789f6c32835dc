// The order generation under its progress window: the window shows while
// the pad is turned into orders, its "Cancelar" stops the job after the
// order being written, and what stays on the pad is told.

#include "purchasing/order_generation.h"

#include "common/parameters.h"
#include "datamodule/support/dm_fixture.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/support/scripted_messages.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Puts two units each of four articles on the pad. A, B and C have a default supplier of their
// own, so a full run writes three orders; D has none and can never leave the pad.
class GeneraPedidosVentanaTest : public test::DMTest {
protected:
    void SetUp() override {
        DMTest::SetUp();
        // These globals are shared by the tests of the program, so they start from their defaults
        // and only the warehouse is set.
        Parametros = TipoParametrosDefecto();
        ParametrosUsuario = TipoParametrosUsuario();
        ParametrosUsuario.Almacen = "01";
        for (const char* a : {"A", "B", "C", "D"})
            exec("INSERT INTO ARTICULOS (CODIGO_ARTICULO, DESCRIPCION_ARTICULO, CONTROL_STOCK) VALUES (:C, :C, TRUE)",
                 {{"C", a}});
        exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, DEFECTO) VALUES ('A', 'PROV UNO', TRUE)");
        exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, DEFECTO) VALUES ('B', 'PROV DOS', TRUE)");
        exec("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR, DEFECTO) VALUES ('C', 'PROV TRES', TRUE)");
        for (const char* a : {"A", "B", "C", "D"})
            exec(
                "INSERT INTO BLOCK_PEDIDOS (ID, CODIGO_RECAMBIO, UNIDADES, COSTE) "
                "VALUES (GEN_ID(BLOCK_PEDIDOS_ID_GEN, 1), :C, 2, 1)",
                {{"C", a}});
    }
    qint64 pedidos() { return count("SELECT COUNT(*) FROM CABECERA_PEDIDO_MATERIAL"); }
};

TEST_F(GeneraPedidosVentanaTest, CancelarParaTrasElPedidoEnCurso) {
    test::ScriptedMessages msgs;
    // Both messages are scripted before the run because GeneraPedidos does not return until they
    // have been answered. The warning about D is expected even though the job is stopped.
    msgs.expect(ui::MessageKind::Warning,
                QStringLiteral("Artículos sin proveedor por defecto; siguen en el bloc de pedidos: D"), ui::Result::Ok);
    msgs.expect(ui::MessageKind::Information,
                QStringLiteral("Generación de pedidos detenida. Lo que falta sigue en el bloc de pedidos."),
                ui::Result::Ok);
    QString titulo, texto;
    bool visible = false;
    // The user presses "Cancelar" as soon as the window shows.
    QTimer usuario;
    // A zero interval fires whenever events are processed, so the press can only happen if the
    // generation lets events through while it works.
    usuario.setInterval(0);
    QObject::connect(&usuario, &QTimer::timeout, [&] {
        auto* ventana = qobject_cast<ui::ProgressWindow*>(QApplication::activeModalWidget());
        // Keeps polling until the active modal window is the progress window and is on screen; a
        // message box fails the cast and is passed over.
        if (!ventana || !ventana->isVisible()) return;
        // Stopped before the click so that the press happens once; it also leaves the second run
        // below without a cancel.
        usuario.stop();
        visible = true;
        titulo = ventana->windowTitle();
        for (QLabel* l : ventana->findChildren<QLabel*>()) texto += l->text();
        for (QPushButton* b : ventana->findChildren<QPushButton*>())
            if (b->text() == "Cancelar" && b->isVisible()) b->click();
        if (!qEnvironmentVariableIsEmpty("BRENVO_CAPTURAS")) ventana->grab().save("/tmp/genera_pedidos.png");
    });
    usuario.start();
    const dm::ResultadoGeneraPedidos r = purchasing::GeneraPedidos(dm());
    QApplication::processEvents();
    EXPECT_TRUE(visible);
    EXPECT_EQ(titulo, QStringLiteral("Información"));
    EXPECT_EQ(texto, "Generando pedidos...");
    EXPECT_TRUE(r.parado);
    // The press lets the order being written finish: one order with its one line. Its article
    // leaves the pad, so three of the four rows remain, D among them.
    EXPECT_EQ(pedidos(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LINEAS_PEDIDOS_MAT"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM BLOCK_PEDIDOS"), 3);
    EXPECT_EQ(msgs.count(), 2);
    EXPECT_FALSE(QApplication::activeModalWidget());

    // Run again to the end: every order whole, D still waiting for a supplier.
    msgs.expect(ui::MessageKind::Warning,
                QStringLiteral("Artículos sin proveedor por defecto; siguen en el bloc de pedidos: D"), ui::Result::Ok);
    // Picks up what the stopped run left: two more orders make three in total, and the pad ends
    // with D alone.
    const dm::ResultadoGeneraPedidos fin = purchasing::GeneraPedidos(dm());
    EXPECT_FALSE(fin.parado);
    EXPECT_EQ(pedidos(), 3);
    EXPECT_EQ(scalar("SELECT CODIGO_RECAMBIO FROM BLOCK_PEDIDOS").asString(), "D");
}

}  // namespace
