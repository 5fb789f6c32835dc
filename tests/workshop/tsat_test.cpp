// The main window TSAT after its whole start-up on a real database: what
// the user's rights take away from it, and a process change through its
// buttons.

#include "core/startup/support/arranque_fixture.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/toggle_panel.h"
#include "workshop/fabrica_ventanas.h"
#include "workshop/modulo_datos.h"
#include "workshop/panel_reparaciones.h"
#include "workshop/tsat.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <QToolBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class TSATTest : public test::ArranqueTest {
protected:
    void SetUp() override {
        ArranqueTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The upgrade creates the planner's tables without granting them to
        // the roles; the data module opens them at the start-up.
        for (const char* t : {"PLANNER", "PLANNER_RECURSOS"})
            sql(QString("GRANT SELECT, INSERT, DELETE, REFERENCES, UPDATE ON %1 TO TECNICO").arg(t));
    }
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
    // repair order follows the list to order `numero` (any order for 0).
    void muestraTodas(int numero) {
        sat_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sat_.get()));
        for (QToolButton* b : sat_->PanelFiltro->findChildren<QToolButton*>()) b->setChecked(true);
        sat_->SBFiltrosClick();
        db::Dataset& rep = *DM->TReparaciones;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return rep.isActive() && !rep.isEmpty() && (numero == 0 || rep["NUMERO"].asInt() == numero); }, 5000));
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
    msgs_->expect(ui::MessageKind::Confirmation, QString::fromUtf8("Desea eliminar este dato?"), ui::Result::Yes);
    sat_->lista()->DBGrid1()->setFocus();
    QTest::keyClick(sat_->lista()->DBGrid1(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(msgs_->texts(), (QStringList{QString::fromUtf8("Desea eliminar este dato?"),
                                           QString::fromUtf8("No está autorizado")}));
    EXPECT_EQ(db::Query::scalar(conn(), "SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = 7").asInt(), 1);
}

TEST_F(TSATTest, ProcessButtonMovesTheOrderPickedInTheList) {
    for (const auto& [numero, nombre] : {std::pair{10, "CLIENTE DIEZ"}, std::pair{11, "CLIENTE ONCE"}}) {
        sql("INSERT INTO CLIENTES (NOMBRE) VALUES (:C)", {{"C", QString(nombre)}});
        sql("INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, F_ENTRADA, NOMBRE) "
            "VALUES (:N, 5, 0, CURRENT_DATE, :C)",
            {{"N", numero}, {"C", QString(nombre)}});
    }
    sql("UPDATE USUARIOS SET BBREPARACION = TRUE WHERE USUARIO = :U", {{"U", usuario_}});
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    ASSERT_TRUE(botonProceso("bbReparacion")->isEnabled());
    ASSERT_NO_FATAL_FAILURE(muestraTodas(0));

    // A click on the other order's row: the order follows the list.
    db::Dataset& rep = *DM->TReparaciones;
    const int elegida = rep["NUMERO"].asInt() == 10 ? 11 : 10;
    const int otra = elegida == 10 ? 11 : 10;
    ui::DataGrid* grid = sat_->lista()->DBGrid1();
    const int colNumero = grid->datasetModel()->columnOf("NUMERO");
    ASSERT_GE(colNumero, 0);
    int fila = -1;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, colNumero).data().toInt() == elegida) fila = r;
    ASSERT_GE(fila, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(fila, colNumero)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rep["NUMERO"].asInt() == elegida; }, 5000));

    // Declined: nothing changes.
    msgs_->clear();
    msgs_->expect(ui::MessageKind::Confirmation, QString::fromUtf8("¿Cambiar Estado?"), ui::Result::No);
    botonProceso("bbReparacion")->click();
    const QString proceso = "SELECT PROCESO FROM REPARACIONES WHERE NUMERO = :N";
    EXPECT_EQ(db::Query::scalar(conn(), proceso, {{"N", elegida}}).asInt(), 5);

    msgs_->expect(ui::MessageKind::Confirmation, QString::fromUtf8("¿Cambiar Estado?"), ui::Result::Yes);
    botonProceso("bbReparacion")->click();
    EXPECT_EQ(msgs_->pending(), 0);
    EXPECT_EQ(db::Query::scalar(conn(), proceso, {{"N", elegida}}).asInt(), 4);
    EXPECT_EQ(db::Query::scalar(conn(), proceso, {{"N", otra}}).asInt(), 5);
    // The order's history: its entry, then the change.
    db::Query h(conn(), "SELECT PROCESO_INICIAL, PROCESO_FINAL FROM REPARACIONES_EST WHERE NUMERO = :N ORDER BY ID");
    h.setParam("N", elegida);
    h.execute();
    QList<std::pair<int, int>> historia;
    while (h.next()) {
        const std::pair fila{int(h.value(0).asInt()), int(h.value(1).asInt())};
        // The database's trigger and the order's save both write the change today.
        if (!historia.contains(fila)) historia << fila;
    }
    EXPECT_EQ(historia, (QList<std::pair<int, int>>{{-1, 5}, {5, 4}}));
    // The list was rebuilt and still stands on the order, now in its new process.
    ASSERT_TRUE(DM->QRep->isActive());
    EXPECT_EQ((*DM->QRep)["NUMERO"].asInt(), elegida);
    EXPECT_EQ((*DM->QRep)["PROCESO"].asInt(), 4);
    EXPECT_EQ(msgs_->texts(), (QStringList(2, QString::fromUtf8("¿Cambiar Estado?"))));
}

TEST_F(TSATTest, RulesAskTheirQuestionsThroughTheWindowsOfTheMainWindow) {
    sql("INSERT INTO CLIENTES (NOMBRE) VALUES ('ROSA NUÑEZ')");
    for (const char* serie : {"SN-2", "SN-1"})
        sql("INSERT INTO CLIENTES_APARATOS (SERIE, CLIENTE, MARCA, MODELO, TIPO_APARATO) "
            "VALUES (:S, 'ROSA NUÑEZ', 'SONY', 'KD55', 'TELEVISOR')",
            {{"S", QString(serie)}});
    ASSERT_NO_FATAL_FAILURE(arrancaSAT());
    TDMHooks& h = DM->Hooks;

    // Answers the next modal window with OK, after picking row `fila`, and
    // remembers its caption.
    QString titulo;
    auto aceptaFila = [&](int fila) {
        QTimer::singleShot(0, [&titulo, fila] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            titulo = d->windowTitle();
            if (auto* t = d->findChild<QTableWidget*>()) t->selectRow(fila);
            if (auto* l = d->findChild<QListWidget*>()) l->setCurrentRow(fila);
            d->accept();
        });
    };

    QString serie = "viejo";
    EXPECT_EQ(h.SeleccionaAparatoCliente("NADIE", serie), 2);  // no customer: no window
    EXPECT_TRUE(serie.isEmpty());
    aceptaFila(1);
    EXPECT_EQ(h.SeleccionaAparatoCliente(QString::fromUtf8("ROSA NUÑEZ"), serie), 1);
    EXPECT_EQ(titulo, QString::fromUtf8("Selección Aparatos Clientes"));
    EXPECT_EQ(serie, "SN-2");  // rows by serial number

    QString poblacion;
    aceptaFila(1);
    EXPECT_EQ(h.SeleccionaPoblacion({"ALCALA", "ALMERIA"}, poblacion), 1);
    EXPECT_EQ(titulo, QString::fromUtf8("Seleccione Población"));
    EXPECT_EQ(poblacion, "ALMERIA");
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(h.SeleccionaPoblacion({"ALCALA"}, poblacion), 2);
    EXPECT_EQ(poblacion, "ALMERIA");

    h.ClaveReparacion(77);
    EXPECT_EQ(sat_->Clave, 77);
}

}  // namespace
