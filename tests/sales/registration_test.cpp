// The sales area registers its windows kept for the run and the shipping
// chooser's entry point; the program makes them owned by its main window and
// any area reaches the chooser through the registry.

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "sales/delivery_address_search.h"
#include "sales/order_delivery_notes.h"
#include "sales/registration.h"
#include "sales/bulk_deletion.h"
#include "platform/ui/support/scripted_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include "platform/db/query.h"
#include "support/database_fixture.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

class VentanasVentasTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        conn().setDefinitionName("MAESTROS");
        registry::FabricaVentanas::QuitaPermanentes();
        registry::entradas() = registry::Entradas{};
    }
    void TearDown() override {
        principal_.reset();
        registry::FabricaVentanas::QuitaPermanentes();
        registry::entradas() = registry::Entradas{};
        DatabaseTest::TearDown();
    }
    std::unique_ptr<QWidget> principal_ = std::make_unique<QWidget>();
};

TEST_F(VentanasVentasTest, ElSelectorDeDireccionesSeAlcanzaPorElRegistro) {
    db::Query::exec(conn(), "INSERT INTO CLIENTES (NOMBRE) VALUES ('PEPE')");
    db::Query::exec(conn(),
                    "INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO, CALLE, AGENCIA) "
                    "VALUES ('PEPE', '01', 'Mayor 1', 'SEUR')");
    db::Query::exec(conn(),
                    "INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO, CALLE, AGENCIA) "
                    "VALUES ('PEPE', '02', 'Sol 2', 'MRW')");
    sales::RegistraVentanas();
    auto& busca = registry::entradas().TFBuscaDirEnvio.Busca;
    ASSERT_TRUE(busca);
    QString codigo = "x", agencia = "x";
    EXPECT_EQ(busca("PEPE", codigo, agencia), 2) << "not made before the main window starts";

    registry::FabricaVentanas::CreaPermanentes(principal_.get());
    ASSERT_TRUE(FBuscaDirEnvio && FListadoAlbaranesPedido);
    EXPECT_EQ(FBuscaDirEnvio->parentWidget(), principal_.get());
    EXPECT_EQ(registry::FabricaVentanas::Permanente("TFListadoAlbaranesPedido"), FListadoAlbaranesPedido);

    // The user goes down to the address "02" once the window is up (a new
    // customer has an address of its own as well) and accepts it.
    QTimer espera;
    QObject::connect(&espera, &QTimer::timeout, [&] {
        QTableWidget* g = FBuscaDirEnvio->DBGrid1;
        if (!FBuscaDirEnvio->isVisible() || g->rowCount() < 2) return;
        espera.stop();
        g->setFocus();
        for (int i = 0; i < g->rowCount() && g->item(g->currentRow(), 0)->text() != "02"; ++i)
            QTest::keyClick(g, Qt::Key_Down);
        QTest::mouseClick(FBuscaDirEnvio->BitBtn1, Qt::LeftButton);
    });
    espera.start(10);
    EXPECT_EQ(busca("PEPE", codigo, agencia), 1);
    EXPECT_EQ(codigo, "02");
    EXPECT_EQ(agencia, "MRW");

    // Gone with the main window: the globals forget them.
    principal_.reset();
    EXPECT_FALSE(FBuscaDirEnvio);
    EXPECT_FALSE(FListadoAlbaranesPedido);
    EXPECT_EQ(busca("PEPE", codigo, agencia), 2);
}

}  // namespace

namespace {

// The bulk-deletion dialog only asks: the range typed comes back on OK, a
// number that is not one is refused with the dialog still open, Cancel
// gives nothing.
TEST_F(VentanasVentasTest, TheBulkDeletionDialogAsksForTheRange) {
    test::ScriptedMessages msgs;
    msgs.acknowledgeNotices();
    sales::RegistraVentanas();
    auto& pide = registry::entradas().TFSelAlbVentasEliminar.Pide;
    ASSERT_TRUE(pide);
    struct Caso {
        const char* nombre;
        const char* primero;
        bool cancela;
        bool resultado;
        int avisos;
    };
    const Caso casos[] = {
        {"rango", "10", false, true, 0},
        {"no es un número", "diez", false, false, 1},
        {"cancelado", "10", true, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        msgs.clear();
        bool abierto = false;
        QTimer::singleShot(50, [&] {
            auto* d = qobject_cast<sales::TFSelAlbVentasEliminar*>(QApplication::activeModalWidget());
            if (!d) return;
            EXPECT_EQ(d->pNum->text(), "0");
            EXPECT_FALSE(d->cbBorrarNoFactuados->isChecked());
            d->pNum->setText(c.primero);
            d->uNum->setText("20");
            d->pSer->setText("A");
            d->uSer->setText("A");
            d->cbBorrarNoFactuados->setChecked(true);
            QTest::mouseClick(c.cancela ? d->CancelBtn : d->OKBtn, Qt::LeftButton);
            abierto = d->isVisible();
            if (abierto) d->reject();
        });
        registry::Entradas::RangoEliminacion r;
        EXPECT_EQ(pide(principal_.get(), r), c.resultado);
        EXPECT_EQ(msgs.count(), c.avisos);
        EXPECT_EQ(abierto, c.avisos > 0) << "a refused number keeps the dialog open";
        if (c.resultado) {
            EXPECT_EQ(r.primero, 10);
            EXPECT_EQ(r.ultimo, 20);
            EXPECT_EQ(r.primeraSerie, "A");
            EXPECT_EQ(r.ultimaSerie, "A");
            EXPECT_TRUE(r.tambienPendientes);
        }
    }
}

}  // namespace
