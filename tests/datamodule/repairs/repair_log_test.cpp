// The incident log and the process and state change log of a repair order.
// The schema's repair-order trigger writes both logs too, with the database
// user; the save rule writes only what the trigger misses (a state going
// from or to empty), so each change is listed once.

#include "repairs_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/repairs.h"

#include <QCoreApplication>

using test::RepairsTest;

namespace {

// A stamp falls between two readings of the clock taken around what made it
// (from the whole second before: a stamp may drop its fraction), however
// long that took.
void expectStampedBetween(const QDateTime& stamp, const QDateTime& before, const QDateTime& after) {
    // A stamp stored as 10:00:00 may belong to an event at 10:00:00.750, so the lower bound drops
    // its milliseconds. The upper bound needs no such care: losing a fraction only moves a stamp
    // back.
    EXPECT_GE(stamp, before.addMSecs(-before.time().msec())) << stamp.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_LE(stamp, after) << stamp.toString(Qt::ISODateWithMs).toStdString();
}

// Turns the rows of the two log tables into plain values, so a test can compare a whole list,
// order and length included, with one EXPECT_EQ. Entrada is a row of REPARACIONES_INC, Cambio one
// of REPARACIONES_EST.
class RepairLogTest : public RepairsTest {
public:
    struct Entrada {
        QString tipo, texto, usuario;
        // EXPECT_EQ on a vector of entries needs this operator for the elements.
        bool operator==(const Entrada& o) const { return tipo == o.tipo && texto == o.texto && usuario == o.usuario; }
    };
    struct Cambio {
        int procesoInicial, procesoFinal, estadoInicial;
        // Kept optional because a null final state and a 0 are different results: a new order's
        // row has null, while a cleared state is logged as 0.
        std::optional<int> estadoFinal;
        bool operator==(const Cambio& o) const {
            return procesoInicial == o.procesoInicial && procesoFinal == o.procesoFinal &&
                   estadoInicial == o.estadoInicial && estadoFinal == o.estadoFinal;
        }
    };

protected:
    // The rows of order n after ID `desde`, in the order written.
    std::vector<Entrada> incidencias(int n, qint64 desde = 0) {
        db::Query q(conn(),
                    "SELECT TIPO, INCIDENCIA, USUARIO FROM REPARACIONES_INC WHERE NUMERO = :N AND ID > :D "
                    "ORDER BY ID");
        q.setParams({{"N", n}, {"D", desde}});
        q.execute();
        std::vector<Entrada> out;
        while (q.next()) out.push_back({q.value(0).asString(), q.value(1).asString(), q.value(2).asString()});
        return out;
    }
    std::vector<Cambio> cambios(int n, qint64 desde = 0) {
        db::Query q(conn(),
                    "SELECT PROCESO_INICIAL, PROCESO_FINAL, ESTADO_INICIAL, ESTADO_FINAL FROM "
                    "REPARACIONES_EST WHERE NUMERO = :N AND ID > :D ORDER BY ID");
        q.setParams({{"N", n}, {"D", desde}});
        q.execute();
        std::vector<Cambio> out;
        while (q.next())
            out.push_back({int(q.value(0).asInt()), int(q.value(1).asInt()), int(q.value(2).asInt()),
                           q.value(3).isNull() ? std::nullopt : std::optional<int>(int(q.value(3).asInt()))});
        return out;
    }
    // Highest ID so far, read before a step and passed on as the starting point to list just the
    // rows that step adds. An empty table gives 0 instead of null.
    qint64 ultimo(const char* tabla) {
        return scalar(QString("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(tabla)).asInt();
    }
    // The trigger signs its rows with the database login and the save rule with the application
    // user, PRUEBAS, so USUARIO tells which of the two wrote a row.
    QString baseDeDatos() { return conn().currentUser(); }
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints; without it a failed comparison shows raw bytes.
void PrintTo(const RepairLogTest::Entrada& e, std::ostream* os) {
    *os << "{" << e.tipo.toStdString() << ", " << e.texto.toStdString() << ", " << e.usuario.toStdString() << "}";
}
void PrintTo(const RepairLogTest::Cambio& c, std::ostream* os) {
    *os << "{" << c.procesoInicial << "->" << c.procesoFinal << ", " << c.estadoInicial << "->"
        << (c.estadoFinal ? std::to_string(*c.estadoFinal) : "null") << "}";
}

}  // namespace

// A new order has no earlier process, so its change row starts at -1 and has a null final state.
// The intake incident comes from the save rule, with the application user, and the process
// incident from the trigger.
TEST_F(RepairLogTest, NewOrderLogsItsEntryAndAChangeFromNoProcess) {
    const int n = ordenGuardada();
    EXPECT_EQ(incidencias(n), (std::vector<Entrada>{
                                  {"AA", "Entrada del Aviso. Proceso: Resguardo", "PRUEBAS"},
                                  {"P0", "Cambio Proceso de <vacio> a Resguardo", baseDeDatos()},  // trigger
                              }));
    EXPECT_EQ(cambios(n), (std::vector<Cambio>{{-1, 1, 0, std::nullopt}}));  // trigger
    EXPECT_FALSE(R()["F_CAMBIO_PROCESO_ESTADO"].isNull());
}

// Each case puts a new order at process 4 with a chosen state, saves one change through the
// dataset and lists what that save added. With both the old and the new state filled the trigger
// logs alone; when one of them is empty the rule adds the state incident, and the change row has 0
// for the empty side.
TEST_F(RepairLogTest, EachProcessAndStateChangeIsLoggedOnce) {
    const QString base = baseDeDatos();
    const struct {
        std::optional<int> estadoAntes;
        int proceso;
        std::optional<int> estado;
        std::vector<Entrada> incidencias;
        std::vector<Cambio> filas;
    } casos[] = {
        // Seen by the trigger: its rows only.
        {1, 6, 1, {{"P0", "Cambio Proceso de Reparar a Facturar", base}}, {{4, 6, 1, 1}}},
        {1, 4, 2, {{"P9", "Cambio Estado de Pendiente a Urgente", base}}, {{4, 4, 1, 2}}},
        {1,
         6,
         2,
         {{"P0", "Cambio Proceso de Reparar a Facturar", base}, {"P9", "Cambio Estado de Pendiente a Urgente", base}},
         {{4, 6, 1, 2}}},
        {1, 4, 1, {}, {}},
        // A state from or to empty the trigger does not see: the rule's rows.
        {std::nullopt, 4, 2, {{"P9", "Cambio Estado de  a Urgente", "PRUEBAS"}}, {{4, 4, 0, 2}}},
        {std::nullopt,
         6,
         2,
         {{"P9", "Cambio Estado de  a Urgente", "PRUEBAS"}, {"P0", "Cambio Proceso de Reparar a Facturar", base}},
         {{4, 6, 0, 2}}},
        {1, 4, std::nullopt, {{"P9", "Cambio Estado de Pendiente a ", "PRUEBAS"}}, {{4, 4, 1, 0}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QString("%1 -> %2/%3")
                         .arg(c.estadoAntes ? QString::number(*c.estadoAntes) : "vacío")
                         .arg(c.proceso)
                         .arg(c.estado ? QString::number(*c.estado) : "vacío")
                         .toStdString());
        const int n = ordenGuardada();
        // Set by SQL rather than through a save, so the save rule stays out of the starting point.
        // The trigger may still log it, which is why the highest IDs are read afterwards.
        exec("UPDATE REPARACIONES SET PROCESO = 4, ESTADO = :E WHERE NUMERO = :N",
             {{"N", n}, {"E", c.estadoAntes ? db::Value(*c.estadoAntes) : db::Value()}});
        const qint64 inc = ultimo("REPARACIONES_INC"), est = ultimo("REPARACIONES_EST");
        const QDateTime antes =
            scalar("SELECT F_CAMBIO_PROCESO_ESTADO FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asDateTime();
        muestra(n);
        R().edit();
        R()["PROCESO"].setAsInt(c.proceso);
        if (c.estado) R()["ESTADO"].setAsInt(*c.estado);
        else R()["ESTADO"].clear();
        DB_ASSERT_NO_THROW(R().post());
        EXPECT_EQ(incidencias(n, inc), c.incidencias);
        EXPECT_EQ(cambios(n, est), c.filas);
        const QDateTime despues =
            scalar("SELECT F_CAMBIO_PROCESO_ESTADO FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asDateTime();
        // A save that logs nothing must leave the change stamp as it was. Otherwise the stamp may
        // not go back; equal is accepted, as two changes can fall within the clock's resolution.
        if (c.incidencias.empty()) EXPECT_EQ(despues, antes);
        else EXPECT_GE(despues, antes);
    }
}

// The save writes its incident beside the order's row, not through the
// incidents grid: an open grid still shows it as stored, and loses it with
// a save whose own row cannot be stored.
TEST_F(RepairLogTest, TheOpenIncidentsGridShowsTheSavesIncidentAsStored) {
    db::Dataset& I = *dm().TReparacionesIncidencias;
    I.open();
    // Reads through the grid's own dataset, since a query on the table would not show what the
    // user sees. It leaves the cursor at the end, hence the I.last() before single fields are
    // read.
    auto filasAA = [&] {
        std::vector<std::pair<qint64, QString>> out;
        for (I.first(); !I.eof(); I.next())
            if (I["TIPO"].asString() == "AA") out.push_back({I["ID"].asInt(), I["INCIDENCIA"].asString()});
        return out;
    };
    const QDateTime antes = QDateTime::currentDateTime();
    const int n = ordenGuardada();
    const QDateTime despues = QDateTime::currentDateTime();
    const qint64 id = scalar("SELECT ID FROM REPARACIONES_INC WHERE NUMERO = :N AND TIPO = 'AA'", {{"N", n}}).asInt();
    // One row with the stored ID: the grid shows the database's row, not a second one of its own.
    EXPECT_EQ(filasAA(), (std::vector<std::pair<qint64, QString>>{{id, "Entrada del Aviso. Proceso: Resguardo"}}));
    I.last();
    EXPECT_EQ(I["USUARIO"].asString(), "PRUEBAS");
    expectStampedBetween(I["FECHA"].asDateTime(), antes, despues);

    // Its number taken: the row's own insert fails and the incident goes.
    nuevaOrden();
    R()["NUMERO"].setAsInt(n);
    EXPECT_THROW(R().post(), db::Error);
    // The rollback after a failed insert waits for the event loop, so it has to run before the
    // rows are counted.
    QCoreApplication::processEvents();
    // The one left belongs to the first order, which really has number n.
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = :N AND TIPO = 'AA'", {{"N", n}}), 1);
    EXPECT_TRUE(filasAA().empty());  // the grid of the order being typed
    msgs->yes();
    R().cancel();
}

// A type missing from its table is added with the save's incident.
TEST_F(RepairLogTest, TheIntakeIncidentAddsItsMissingType) {
    exec("DELETE FROM TIPOS_INCIDENCIAS WHERE CODIGO = 'AA'");
    const int n = ordenGuardada();
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM TIPOS_INCIDENCIAS WHERE CODIGO = 'AA'").asString(), "ALTA AVISO");
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = :N AND TIPO = 'AA'", {{"N", n}}), 1);
}

// The description is used when the code is new to TIPOS_INCIDENCIAS; the second call finds 98
// there, keeps SMS ENVIADO and still logs its incident.
TEST_F(RepairLogTest, NewKindIsCreatedOnceWithItsFirstDescription) {
    const int n = ordenGuardada();
    dm().Reparaciones().GuardaIncidencia(n, "98", "SMS ENVIADO", "PRUEBAS", "Aviso por SMS");
    dm().Reparaciones().GuardaIncidencia(n, "98", "OTRA DESCRIPCION", "PRUEBAS", "Segundo aviso");
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM TIPOS_INCIDENCIAS WHERE CODIGO = '98'").asString(), "SMS ENVIADO");
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = :N AND TIPO = '98'", {{"N", n}}), 2);
}

TEST_F(RepairLogTest, LoggingAgainstAnotherOrderLeavesTheDatasetAsItWas) {
    const int otra = ordenGuardada();
    ordenGuardada();
    // The starting point for the same check after the call: a rule that finds the incidents closed
    // must leave them closed.
    ASSERT_FALSE(dm().TReparacionesIncidencias->isActive());
    dm().Reparaciones().GuardaIncidencia(otra, "PA", "ENVIO REPARACION", "PRUEBAS", "Envío Reparación en Albarán 7");
    EXPECT_FALSE(dm().TReparacionesIncidencias->isActive());
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = :N AND TIPO = 'PA'", {{"N", otra}}), 1);
}

// Arguments go process before, process after, state before, state after. 4 to 4 with 2 to 2 writes
// no row; 4 to 5 with the same state writes one.
TEST_F(RepairLogTest, ChangeRowOnlyWhenSomethingChanged) {
    const int n = ordenGuardada();
    const qint64 est = ultimo("REPARACIONES_EST");
    dm().Reparaciones().GuardaCambioProcesoEstado(n, 4, 4, 2, 2);
    EXPECT_TRUE(cambios(n, est).empty());
    dm().Reparaciones().GuardaCambioProcesoEstado(n, 4, 5, 2, 2);
    EXPECT_EQ(cambios(n, est), (std::vector<Cambio>{{4, 5, 2, 2}}));
    EXPECT_FALSE(scalar("SELECT FECHA FROM REPARACIONES_EST WHERE ID > :D", {{"D", est}}).isNull());
}

TEST_F(RepairLogTest, RowsTypedByHandCarryTimeAndUser) {
    ordenGuardada();
    dm().TReparacionesIncidencias->open();
    const QDateTime antes = QDateTime::currentDateTime();
    // Time and user are filled in on append, before anything is posted, so the row can be
    // cancelled without having been stored.
    dm().TReparacionesIncidencias->append();
    const QDateTime despues = QDateTime::currentDateTime();
    EXPECT_EQ((*dm().TReparacionesIncidencias)["USUARIO"].asString(), "PRUEBAS");
    expectStampedBetween((*dm().TReparacionesIncidencias)["FECHA"].asDateTime(), antes, despues);
    dm().TReparacionesIncidencias->cancel();
}
