// The incident log and the process and state change log of a repair order.
// The schema's repair-order trigger writes both logs too, with the database
// user: each change leaves the rule's rows and the trigger's.

#include "repairs_fixture.h"

#include "common/parameters.h"

using test::RepairsTest;

namespace {

class RepairLogTest : public RepairsTest {
public:
    struct Entrada {
        QString tipo, texto, usuario;
        bool operator==(const Entrada& o) const { return tipo == o.tipo && texto == o.texto && usuario == o.usuario; }
    };
    struct Cambio {
        int procesoInicial, procesoFinal, estadoInicial;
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
    qint64 ultimo(const char* tabla) {
        return scalar(QString("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(tabla)).asInt();
    }
    QString baseDeDatos() { return conn().currentUser(); }
};

void PrintTo(const RepairLogTest::Entrada& e, std::ostream* os) {
    *os << "{" << e.tipo.toStdString() << ", " << e.texto.toStdString() << ", " << e.usuario.toStdString() << "}";
}
void PrintTo(const RepairLogTest::Cambio& c, std::ostream* os) {
    *os << "{" << c.procesoInicial << "->" << c.procesoFinal << ", " << c.estadoInicial << "->"
        << (c.estadoFinal ? std::to_string(*c.estadoFinal) : "null") << "}";
}

}  // namespace

TEST_F(RepairLogTest, NewOrderLogsItsEntryAndAChangeFromNoProcess) {
    const int n = ordenGuardada();
    EXPECT_EQ(incidencias(n), (std::vector<Entrada>{
                                  {"AA", "Entrada del Aviso. Proceso: Resguardo", "PRUEBAS"},
                                  {"P0", "Cambio Proceso de <vacio> a Resguardo", baseDeDatos()},  // trigger
                              }));
    EXPECT_EQ(cambios(n), (std::vector<Cambio>{{-1, 1, 0, 0}, {-1, 1, 0, std::nullopt}}));
    EXPECT_FALSE(R()["F_CAMBIO_PROCESO_ESTADO"].isNull());
}

TEST_F(RepairLogTest, ProcessAndStateChangesAreLogged) {
    const struct {
        int proceso, estado;
        std::vector<Entrada> regla;  // then the trigger's copy of each
        std::vector<Cambio> filas;
    } casos[] = {
        {6, 1, {{"P0", "Cambio Proceso de Reparar a Facturar", "PRUEBAS"}}, {{4, 6, 1, 1}, {4, 6, 1, 1}}},
        {4, 2, {{"P9", "Cambio Estado de Pendiente a Urgente", "PRUEBAS"}}, {{4, 4, 1, 2}, {4, 4, 1, 2}}},
        {6,
         2,
         {{"P0", "Cambio Proceso de Reparar a Facturar", "PRUEBAS"},
          {"P9", "Cambio Estado de Pendiente a Urgente", "PRUEBAS"}},
         {{4, 6, 1, 2}, {4, 6, 1, 2}}},
        {4, 1, {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QString("%1/%2").arg(c.proceso).arg(c.estado).toStdString());
        const int n = ordenGuardada();
        exec("UPDATE REPARACIONES SET PROCESO = 4, ESTADO = 1 WHERE NUMERO = :N", {{"N", n}});
        const qint64 inc = ultimo("REPARACIONES_INC"), est = ultimo("REPARACIONES_EST");
        const QDateTime antes =
            scalar("SELECT F_CAMBIO_PROCESO_ESTADO FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asDateTime();
        muestra(n);
        R().edit();
        R()["PROCESO"].setAsInt(c.proceso);
        R()["ESTADO"].setAsInt(c.estado);
        DB_ASSERT_NO_THROW(R().post());
        std::vector<Entrada> esperadas = c.regla;
        for (const Entrada& e : c.regla) esperadas.push_back({e.tipo, e.texto, baseDeDatos()});
        EXPECT_EQ(incidencias(n, inc), esperadas);
        EXPECT_EQ(cambios(n, est), c.filas);
        const QDateTime despues =
            scalar("SELECT F_CAMBIO_PROCESO_ESTADO FROM REPARACIONES WHERE NUMERO = :N", {{"N", n}}).asDateTime();
        if (c.regla.empty()) EXPECT_EQ(despues, antes);
        else EXPECT_GE(despues, antes);
    }
}

TEST_F(RepairLogTest, NewKindIsCreatedOnceWithItsFirstDescription) {
    const int n = ordenGuardada();
    dm().GuardaIncidencia(n, "98", "SMS ENVIADO", "PRUEBAS", "Aviso por SMS");
    dm().GuardaIncidencia(n, "98", "OTRA DESCRIPCION", "PRUEBAS", "Segundo aviso");
    EXPECT_EQ(scalar("SELECT DESCRIPCION FROM TIPOS_INCIDENCIAS WHERE CODIGO = '98'").asString(), "SMS ENVIADO");
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = :N AND TIPO = '98'", {{"N", n}}), 2);
}

TEST_F(RepairLogTest, LoggingAgainstAnotherOrderLeavesTheDatasetAsItWas) {
    const int otra = ordenGuardada();
    ordenGuardada();
    ASSERT_FALSE(dm().TReparacionesIncidencias->isActive());
    dm().GuardaIncidencia(otra, "PA", "ENVIO REPARACION", "PRUEBAS", "Envío Reparación en Albarán 7");
    EXPECT_FALSE(dm().TReparacionesIncidencias->isActive());
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_INC WHERE NUMERO = :N AND TIPO = 'PA'", {{"N", otra}}), 1);
}

TEST_F(RepairLogTest, ChangeRowOnlyWhenSomethingChanged) {
    const int n = ordenGuardada();
    const qint64 est = ultimo("REPARACIONES_EST");
    dm().GuardaCambioProcesoEstado(n, 4, 4, 2, 2);
    EXPECT_TRUE(cambios(n, est).empty());
    dm().GuardaCambioProcesoEstado(n, 4, 5, 2, 2);
    EXPECT_EQ(cambios(n, est), (std::vector<Cambio>{{4, 5, 2, 2}}));
    EXPECT_FALSE(scalar("SELECT FECHA FROM REPARACIONES_EST WHERE ID > :D", {{"D", est}}).isNull());
}

TEST_F(RepairLogTest, RowsTypedByHandCarryTimeAndUser) {
    ordenGuardada();
    dm().TReparacionesIncidencias->open();
    dm().TReparacionesIncidencias->append();
    EXPECT_EQ((*dm().TReparacionesIncidencias)["USUARIO"].asString(), "PRUEBAS");
    EXPECT_LE(qAbs((*dm().TReparacionesIncidencias)["FECHA"].asDateTime().secsTo(QDateTime::currentDateTime())), 5);
    dm().TReparacionesIncidencias->cancel();
}
