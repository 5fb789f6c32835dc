// Moving a repair order through processes, states and technicians on a
// real database: what each change writes, what it asks, what it sends.

#include "workshop/repair_flow.h"

#include "core/utils/processes.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/support/scripted_messages.h"
#include "support/database_fixture.h"

#include <gtest/gtest.h>

using namespace workshop;

namespace {

// Works on order 10, which starts in process 5 with three lines. The flow's services are replaced
// by lambdas that write to the members below, so each test compares what was saved in the database
// with what was called.
class FlujoTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        // The notice date, the storage position and the empty tax number are the starting values
        // that the tests later see copied, cleared or filled.
        conn().execute(
            "INSERT INTO REPARACIONES (NUMERO, PROCESO, ESTADO, F_AVISO, SITUACION_ALMACEN, NIF) "
            "VALUES (10, 5, 0, '2026-03-01', 'E-12', NULL)");
        for (const char* d : {"R", "N", "R"})
            conn().execute("INSERT INTO LINEAS_REPARACION (NUMERO, DESCRIPCION, DESCONTAR) VALUES (10, 'x', :D)",
                           {{"D", d}});
        rep_ = std::make_unique<db::TableDataset>(&conn(), "REPARACIONES");
        rep_->setFilter("NUMERO = :N", {{"N", 10}});
        rep_->open();
        lineas_ = std::make_unique<db::TableDataset>(&conn(), "LINEAS_REPARACION");
        lineas_->setFilter("NUMERO = :N", {{"N", 10}});
        lineas_->open();
        // Notes the DESCONTAR value of a line whenever it is about to be posted. The lines above
        // were inserted by SQL, past the dataset, so just the flow's own posts are recorded.
        lineas_->addHandler(db::DatasetEvent::BeforePost,
                            [this](db::Dataset& d) { repostadas_ << d["DESCONTAR"].asString(); });
    }

    // Builds a new flow for each call, over the same datasets and recorders. Tests can therefore
    // change the settings between two steps while the order keeps its state.
    FlujoReparacion flujo(AjustesFlujo a = {}) {
        ServiciosFlujo s;
        s.BorraSeries = [this](int n) { series_ << n; };
        // Hands out 42 even when it returns false, so a flow that ignored the result would store a
        // number and be noticed.
        s.GetNumero = [this](const QString& c, int& n) {
            contadores_ << c;
            n = 42;
            return numeroNif_;
        };
        // Process and state notices share one list, told apart by their letter: "P4" is process 4
        // and "E7" is state 7.
        s.EnviaAvisosProceso = [this](int p) { avisos_ << QString("P%1").arg(p); };
        s.EnviaAvisosEstado = [this](int e) { avisos_ << QString("E%1").arg(e); };
        s.CambioNumero = [this] { ++cambiosNumero_; };
        s.Refresca = [this] { ++refrescos_; };
        FlujoReparacion f(*rep_, lineas_.get(), s, a);
        // A fixed today, so that the dates written can be compared with constants.
        f.hoy = [] { return QDate(2026, 3, 15); };
        return f;
    }

    // Reads by SQL, past the dataset, so a value that was set but not posted does not count.
    db::Value guardado(const QString& columna) {
        return conn().scalar("SELECT " + columna + " FROM REPARACIONES WHERE NUMERO = 10");
    }

    std::unique_ptr<db::TableDataset> rep_, lineas_;
    QStringList repostadas_, contadores_, avisos_;
    QList<int> series_;
    int cambiosNumero_ = 0, refrescos_ = 0;
    bool numeroNif_ = true;
};

// Even a refused change refreshes the list and reports the number once, although nothing was
// written or sent.
TEST_F(FlujoTest, NoAlCambiarNoCambiaNadaPeroRefresca) {
    test::ScriptedMessages m;
    m.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Cambiar Estado?"), ui::Result::No);
    flujo().PulsaProceso(utils::Proceso::Reparar);
    EXPECT_EQ(guardado("PROCESO").asInt(), 5);
    EXPECT_EQ(refrescos_, 1);
    EXPECT_EQ(cambiosNumero_, 1);
    EXPECT_TRUE(avisos_.isEmpty());
}

TEST_F(FlujoTest, DeMaterialAReparacionRepostaSoloLasLineasRYAvisa) {
    test::ScriptedMessages m;
    m.yes();
    AjustesFlujo a;
    a.FechaEntradaDonde = 2;
    flujo(a).PulsaProceso(utils::Proceso::Reparar);
    EXPECT_EQ(guardado("PROCESO").asInt(), 4);
    EXPECT_EQ(guardado("F_ENTRADA").asDate(), QDate(2026, 3, 1));  // copied from the notice date
    // Order 10 has lines R, N and R. Leaving process 5 posts the two R lines again and leaves the
    // N line alone.
    EXPECT_EQ(repostadas_, (QStringList{"R", "R"}));
    EXPECT_EQ(avisos_, QStringList{"P4"});
    EXPECT_EQ(refrescos_, 1);
}

// The blocks build on each other and must keep their order: the one order moves from 5 to 2, 9, 6
// and 8, and the second block needs the entry date set by the first.
TEST_F(FlujoTest, EfectosDeCadaProceso) {
    {
        SCOPED_TRACE("presupuestar con fecha de entrada hoy");
        AjustesFlujo a;
        // With 1 the entry date is today, 15 March; with 2 it is taken from the notice date, 1
        // March.
        a.FechaEntradaDonde = 1;
        EXPECT_TRUE(flujo(a).CambiaProceso(utils::Proceso::Presupuestar));
        EXPECT_EQ(guardado("PRESUPUESTAR").asString(), "S");
        EXPECT_EQ(guardado("F_ENTRADA").asDate(), QDate(2026, 3, 15));
    }
    {
        SCOPED_TRACE("una fecha de entrada puesta no cambia");
        AjustesFlujo a;
        a.FechaEntradaDonde = 2;
        EXPECT_TRUE(flujo(a).CambiaProceso(utils::Proceso::ReparacionDomicilio));
        // Setting 2 would give 1 March if the date were copied again; 15 March shows that a date
        // already there is kept.
        EXPECT_EQ(guardado("F_ENTRADA").asDate(), QDate(2026, 3, 15));
    }
    {
        SCOPED_TRACE("facturar libera las series");
        EXPECT_TRUE(flujo().CambiaProceso(utils::Proceso::Facturar));
        EXPECT_EQ(series_, QList<int>{10});
    }
    {
        SCOPED_TRACE("entregada: fecha de entrega y sin posición");
        EXPECT_TRUE(flujo().CambiaProceso(utils::Proceso::Entregadas));
        EXPECT_EQ(guardado("F_ENTREGA").asDate(), QDate(2026, 3, 15));
        EXPECT_EQ(guardado("SITUACION_ALMACEN").asString(), "");
    }
    EXPECT_EQ(repostadas_, (QStringList{"R", "R"}));  // only the first move left process 5
    EXPECT_EQ(avisos_, (QStringList{"P2", "P9", "P6", "P8"}));
}

TEST_F(FlujoTest, UnaReglaQueRetieneElProcesoNoEnviaAvisos) {
    // A critical alert in the pre-save rule saves the order with its old process.
    rep_->addHandler(db::DatasetEvent::BeforePost,
                     [](db::Dataset& d) { d["PROCESO"].setAsInt(utils::Proceso::PendienteMaterial); });
    // The handler puts process 5 back while the order is being saved, so the result is false: what
    // was stored is not what was asked for.
    EXPECT_FALSE(flujo().CambiaProceso(utils::Proceso::Reparar));
    EXPECT_EQ(guardado("PROCESO").asInt(), 5);
    EXPECT_TRUE(avisos_.isEmpty());
    // The R lines are posted again all the same, although the order ended in its old process.
    EXPECT_EQ(repostadas_, (QStringList{"R", "R"}));
}

TEST_F(FlujoTest, EstadosConSusEfectosYAvisos) {
    AjustesFlujo a;
    a.EstadosCambioEnDomicilio = "12";
    a.EstadoCanjeETCODomicilio = 7;
    a.ConfirmarSMSMAILEstados = true;
    // Asks for a confirmation at state 7 alone, so states 1, 0 and 3 need no scripted answer.
    a.ConfirmacionEnvio = [](int e) { return e == 7; };
    test::ScriptedMessages m;

    flujo(a).PulsaEstado(1);  // "1" is in "12": home delivery; no question
    EXPECT_EQ(guardado("ESTADO").asInt(), 1);
    EXPECT_TRUE(guardado("ENTREGA_EN_DOMICILIO").asBool());
    EXPECT_EQ(avisos_, QStringList{"E1"});

    m.expect(ui::MessageKind::Confirmation, QStringLiteral("¿Enviar comunicación al cliente?"), ui::Result::No);
    flujo(a).PulsaEstado(7);
    // The counter's 42 is padded with zeros to nine digits. Answering No holds back the notice,
    // not the state or its tax number.
    EXPECT_EQ(guardado("NIF").asString(), "000000042");
    EXPECT_EQ(avisos_, QStringList{"E1"});

    m.yes();
    flujo(a).PulsaEstado(7);  // the order has its tax number: no new one
    EXPECT_EQ(contadores_, QStringList{"NIF"});
    EXPECT_EQ(avisos_, (QStringList{"E1", "E7"}));

    flujo(a).PulsaEstado(0);  // "<ninguno>"
    // State 0 is saved like the others but sends nothing, so the two notices from before remain
    // the last.
    EXPECT_EQ(guardado("ESTADO").asInt(), 0);
    EXPECT_EQ(avisos_.size(), 2);

    a.ConfirmarSMSMAILEstados = false;
    flujo(a).PulsaEstado(3);
    EXPECT_EQ(avisos_.size(), 2);
    // PulsaEstado was called with 1, 7, 7, 0 and 3, and each call refreshed once, whether or not
    // it sent a notice.
    EXPECT_EQ(refrescos_, 5);
}

TEST_F(FlujoTest, ContadorSinNumeroDejaElNifVacio) {
    // The counter now reports failure. The state must still be saved, with the tax number left
    // empty.
    numeroNif_ = false;
    AjustesFlujo a;
    a.EstadoCanjeETCODomicilio = 7;
    flujo(a).PulsaEstado(7);
    EXPECT_EQ(guardado("ESTADO").asInt(), 7);
    EXPECT_TRUE(guardado("NIF").asString().isEmpty());
}

// A brand typed in but not yet posted has to be saved together with the technician. An empty name
// is stored as NULL, not as an empty text.
TEST_F(FlujoTest, OperarioConLasEdicionesPendientes) {
    rep_->edit();
    (*rep_)["MARCA"].setAsString("SONY");
    flujo().PulsaOperario("ANA");
    EXPECT_EQ(guardado("OPERARIO").asString(), "ANA");
    EXPECT_EQ(guardado("MARCA").asString(), "SONY");
    flujo().PulsaOperario("");  // "<ninguno>": listed again under "No Asignadas"
    EXPECT_TRUE(guardado("OPERARIO").isNull());
}

TEST_F(FlujoTest, UnaLineaQueNoSeGuardaSeCancelaYElCambioSigue) {
    lineas_->addHandler(db::DatasetEvent::BeforePost, [](db::Dataset& d) {
        // Refuses the edited line alone. Once the edit is cancelled the line reads 'x' again, so
        // posting the R lines afterwards does not run into this error.
        if (d["DESCRIPCION"].asString() == "cambiada") throw std::runtime_error("no");
    });
    lineas_->edit();
    (*lineas_)["DESCRIPCION"].setAsString("cambiada");
    test::ScriptedMessages m;
    m.yes();
    flujo().PulsaProceso(utils::Proceso::Reparar, lineas_.get());
    EXPECT_FALSE(lineas_->isEditing());
    EXPECT_EQ(guardado("PROCESO").asInt(), 4);
}

}  // namespace
