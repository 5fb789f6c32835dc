// The customer card as the main program reaches it: from the main menu's
// "Clientes" and from the options' "Mostrar Cliente" on the current order,
// through the whole start-up of the main window, on a database at the
// current version.

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/support/startup_fixture.h"
#include "customers/customer_card.h"
#include "customers/registration.h"
#include "datamodule/dm.h"
#include "platform/ui/bound_editors.h"
#include "workshop/tsat.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ClientesDesdeSAT : public test::ArranqueTest {
protected:
    void SetUp() override {
        ArranqueTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        concedeTablasPlanificador();
    }
    void TearDown() override {
        sat_.reset();
        registry::FabricaVentanas::Quita("TFClientes");
        registry::entradas() = registry::Entradas{};
        ArranqueTest::TearDown();
    }
    std::unique_ptr<TSAT> sat_;
};

TEST_F(ClientesDesdeSAT, TheMenuAndTheOrderOpenTheCardOnTheCustomer) {
    sql("INSERT INTO CLIENTES (NOMBRE, CIUDAD) VALUES ('ANA', 'MURCIA')");
    sql("INSERT INTO CLIENTES (NOMBRE, CIUDAD) VALUES ('PEPE', 'LORCA')");
    sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, F_ENTRADA, NOMBRE) VALUES (7, 1, 0, CURRENT_DATE, 'PEPE')");
    customers::RegistraVentanas();
    sat_ = std::make_unique<TSAT>();
    ASSERT_EQ(int(sat_->FormCreate(entorno({"Splash=N"}, usuario_, "secreta"))), int(ResultadoArranque::Completo))
        << msgs_->texts().join("|").toStdString();
    sat_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sat_.get()));
    for (QToolButton* b : sat_->PanelFiltro->findChildren<QToolButton*>()) b->setChecked(true);
    sat_->SBFiltrosClick();
    db::Dataset& rep = *DM->TReparaciones;
    ASSERT_TRUE(QTest::qWaitFor([&] { return rep.isActive() && !rep.isEmpty() && rep["NUMERO"].asInt() == 7; }, 5000));

    // "Clientes" from the menu: the card opens, the user edits it and saves it with F9.
    QAction* clientes = sat_->findChild<QAction*>("Clientes1");
    ASSERT_TRUE(clientes);
    QMenu* menu = sat_->menuBar()->findChild<QMenu*>("Auxiliares1");
    ASSERT_TRUE(menu);
    menu->popup(QPoint(0, 0));
    menu->close();
    ASSERT_TRUE(clientes->isEnabled());
    QString abierta;
    test::AlAbrir<customers::TFClientes>([&](customers::TFClientes* v) {
        abierta = v->windowTitle() + " " + v->clientes()["NOMBRE"].asString();
        v->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v));
        ui::DbEdit* ciudad = v->edit("CIUDAD");
        ciudad->setFocus();
        // The program's data sources do not edit by themselves: F9 first.
        EXPECT_TRUE(ciudad->isReadOnly());
        QTest::keyClick(ciudad, Qt::Key_F9);
        EXPECT_FALSE(ciudad->isReadOnly());
        ciudad->selectAll();
        QTest::keyClicks(ciudad, "CIEZA");    // five letters: no town lookup
        QTest::keyClick(ciudad, Qt::Key_F9);  // saves
        v->boton("btnSalir")->click();
    });
    clientes->trigger();
    EXPECT_EQ(abierta, "Ficha de Cliente ANA");
    EXPECT_EQ(conn().scalar("SELECT CIUDAD FROM CLIENTES WHERE NOMBRE = 'ANA'").asString(), "CIEZA");
    EXPECT_FALSE(DM->TClientes->isActive()) << "the card closes what it opened";

    // "Mostrar Cliente" (Ctrl+L) on the order: the card on the order's customer.
    QAction* mostrar = nullptr;
    for (QAction* a : sat_->pmOpciones->actions())
        if (a->text().section('\t', 0, 0) == QLatin1String("Mostrar Cliente")) mostrar = a;
    ASSERT_TRUE(mostrar);
    sat_->pmOpciones->popup(QPoint(0, 0));
    sat_->pmOpciones->close();
    ASSERT_TRUE(mostrar->isEnabled());
    test::AlAbrir<customers::TFClientes>([&](customers::TFClientes* v) {
        abierta = v->clientes()["NOMBRE"].asString() + " " + v->clientes()["CIUDAD"].asString();
        v->reject();
    });
    mostrar->trigger();
    EXPECT_EQ(abierta, "PEPE LORCA");
}

}  // namespace
