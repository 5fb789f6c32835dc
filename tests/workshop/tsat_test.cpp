// The main window TSAT after its whole start-up on a real database: what
// the user's rights take away from it, and a process change through its
// buttons.

#include "core/startup/support/arranque_fixture.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/toggle_panel.h"
#include "workshop/fabrica_ventanas.h"
#include "workshop/modulo_datos.h"
#include "workshop/tsat.h"

#include <QAction>
#include <QTest>
#include <QToolBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class TSATTest : public test::ArranqueTest {
protected:
    void TearDown() override {
        sat_.reset();
        workshop::FabricaVentanas::Quita("TFMarcas");
        workshop::FabricaVentanas::Quita("TFModelos");
        ArranqueTest::TearDown();
    }

    // The whole start-up of the main window as `usuario_`.
    void arrancaSAT() {
        sat_ = std::make_unique<TSAT>();
        ASSERT_EQ(int(sat_->FormCreate(entorno({"Splash=N"}, usuario_, "secreta"))), int(ResultadoArranque::Completo))
            << msgs_->texts().join("|").toStdString() << " " << lineasLog().join("|").toStdString();
    }

    // Shows the window with every process filter down and waits until the
    // repair order follows the list to order `numero`.
    void muestraTodas(int numero) {
        sat_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sat_.get()));
        for (QToolButton* b : sat_->PanelFiltro->findChildren<QToolButton*>()) b->setChecked(true);
        sat_->SBFiltrosClick();
        db::Dataset& rep = *DM->TReparaciones;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return rep.isActive() && !rep.isEmpty() && rep["NUMERO"].asInt() == numero; }, 5000));
    }

    QAction* accion(const QString& nombre) const { return sat_->findChild<QAction*>(nombre); }
    QToolButton* botonProceso(const QString& nombre) const {
        for (QToolButton* b : sat_->panelProcesos->buttons())
            if (b->objectName() == nombre) return b;
        return nullptr;
    }

    std::unique_ptr<TSAT> sat_;
};

TEST_F(TSATTest, RightsTakeDeniedPartsAway) {
    // Two windows that exist; the user is denied one of them, a style change
    // and deleting. Technicians' panel and the archive button are taken away
    // in the user's row; the acceptance button was never granted.
    workshop::FabricaVentanas::Registra("TFMarcas", [](QWidget*) {});
    workshop::FabricaVentanas::Registra("TFModelos", [](QWidget*) {});
    for (const char* opcion : {"Marcas1", "SeleccionarEstilo1", "Borrar", "NoExiste1"})
        sql("INSERT INTO ACCESOS (USUARIO, OPCION) VALUES (:U, :O)",
            {{"U", usuario_}, {"O", QString(opcion)}});
    sql("UPDATE USUARIOS SET SBOPERARIOS = FALSE, BBARCHIVAR = FALSE WHERE USUARIO = :U", {{"U", usuario_}});
    sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, F_ENTRADA) VALUES (7, 1, 0, CURRENT_DATE)");
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());

    struct Caso {
        const char* accion;
        bool activa;
    };
    const Caso casos[] = {
        {"Marcas1", false},            // denied
        {"Modelos1", true},            // exists, not denied
        {"SeleccionarEstilo1", false}, // one of the window's own, denied
        {"Informacion1", true},
        {"Clientes1", false},          // no window yet
    };
    for (const Caso& c : casos) {
        QAction* a = accion(c.accion);
        ASSERT_TRUE(a) << c.accion;
        EXPECT_EQ(a->isEnabled(), c.activa) << c.accion;
    }
    // The technicians' panel is hidden and its page of the side bar closed.
    EXPECT_TRUE(sat_->scrbOperarios->isHidden());
    EXPECT_FALSE(sat_->AdvNavBar1->isItemEnabled(sat_->AdvNavBar1->indexOf(sat_->scrbOperarios)));

    // Process buttons built at the start-up get the rights of the user's row.
    ASSERT_EQ(sat_->panelProcesos->buttons().size(), 10);
    const std::pair<const char*, bool> botones[] = {
        {"bbResguardo", true}, {"bbPresupuestar", true}, {"bbAceptacion", false}, {"bbArchivar", false}};
    for (const auto& [nombre, activo] : botones) {
        QToolButton* b = botonProceso(nombre);
        ASSERT_TRUE(b) << nombre;
        EXPECT_EQ(b->isEnabled(), activo) << nombre;
    }

    // Deleting through the key map: asked, then refused, the order kept.
    EXPECT_EQ(sat_->moduloDatos()->TagReparaciones(), 0);
    ASSERT_NO_FATAL_FAILURE(muestraTodas(7));
    msgs_->clear();
    msgs_->expect(ui::MessageKind::Confirmation, QString::fromUtf8("¿Desea eliminar este dato?"), ui::Result::Yes);
    sat_->lista()->DBGrid1()->setFocus();
    QTest::keyClick(sat_->lista()->DBGrid1(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(msgs_->texts(), (QStringList{QString::fromUtf8("¿Desea eliminar este dato?"),
                                           QString::fromUtf8("No está autorizado")}));
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = 7").asInt(), 1);
}

TEST_F(TSATTest, ProcessButtonMovesTheCurrentOrder) {
    sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, F_ENTRADA, NOMBRE) "
        "VALUES (10, 5, 0, CURRENT_DATE, 'CLIENTE DIEZ')");
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    ASSERT_NO_FATAL_FAILURE(muestraTodas(10));

    // Declined: nothing changes.
    msgs_->clear();
    msgs_->expect(ui::MessageKind::Confirmation, QString::fromUtf8("¿Cambiar Estado?"), ui::Result::No);
    botonProceso("bbReparacion")->click();
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT PROCESO FROM REPARACIONES WHERE NUMERO = 10").asInt(), 5);

    msgs_->expect(ui::MessageKind::Confirmation, QString::fromUtf8("¿Cambiar Estado?"), ui::Result::Yes);
    botonProceso("bbReparacion")->click();
    EXPECT_EQ(msgs_->pending(), 0);
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT PROCESO FROM REPARACIONES WHERE NUMERO = 10").asInt(), 4);
    // The change's history row.
    db::Query h(conn(), "SELECT PROCESO_INICIAL, PROCESO_FINAL FROM REPARACIONES_EST WHERE NUMERO = 10");
    h.execute();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).asInt(), 5);
    EXPECT_EQ(h.value(1).asInt(), 4);
    EXPECT_FALSE(h.next());
    // The list was rebuilt and still holds the order, now in its new process.
    ASSERT_TRUE(DM->QRep->isActive());
    EXPECT_EQ((*DM->QRep)["PROCESO"].asInt(), 4);
    EXPECT_EQ(msgs_->texts(), (QStringList(2, QString::fromUtf8("¿Cambiar Estado?"))));
}

}  // namespace
