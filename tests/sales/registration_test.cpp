// The sales area registers its windows kept for the run and the shipping
// chooser's entry point; the program makes them owned by its main window and
// any area reaches the chooser through the registry.

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "sales/delivery_address_search.h"
#include "sales/order_delivery_notes.h"
#include "sales/registration.h"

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
