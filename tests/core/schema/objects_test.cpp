// What the upgrade steps create, on the current schema: counters, stock
// procedures and triggers, the repair-order and customer triggers, the
// events, and the rights of the roles.
#include "platform/db/event_alerter.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "support/database_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <latch>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Drives triggers and procedures with plain SQL and reads back the tables they change. The helpers
// use the fixture's connection unless given another, and a transaction passed to them must belong
// to the connection they are given.
class SchemaObjectsTest : public test::DatabaseTest {
protected:
    SchemaObjectsTest() : DatabaseTest("current") {}

    // Reads the first value as an integer, so it serves for single columns such as SIGUIENTE as
    // well as for COUNT(*).
    qint64 count(const QString& sql, const db::Params& p = {}) { return conn().scalar(sql, p).asInt(); }
    // Returns the first row and ignores the rest. With no rows the result is empty, so a caller
    // that isn't sure of a row must check empty() before indexing.
    db::Row row(const QString& sql, const db::Params& p = {}, db::Connection* c = nullptr,
                db::Transaction* t = nullptr) {
        db::Query q(c ? *c : conn(), sql);
        if (t) q.setTransaction(t);
        // Set for plain reads as well, because the same helper runs procedures that change data.
        q.setWritable(true);
        q.setParams(p);
        q.execute();
        if (!q.next()) return {};
        return q.row();
    }
    // GET_NUMERO_DOCUMENTO: NUMERO, RESULTADO, CREADO.
    db::Row numero(const QString& name, db::Connection* c = nullptr, db::Transaction* t = nullptr) {
        return row("EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO (:N)", {{"N", name}}, c, t);
    }
    // The stored value is the number to be given next: after 1 has been handed out it reads 2.
    qint64 siguiente(const QString& name) {
        return count("SELECT SIGUIENTE FROM CONTADORES WHERE DOCUMENTO = :N", {{"N", name}});
    }
    // Creates the settings row if there is none, then updates it without a condition. The
    // assignments are joined in as SQL text, and columns not named keep what an earlier call in
    // the same test set.
    void parametros(const QString& assignments) {
        if (count("SELECT COUNT(*) FROM PARAMETROS") == 0) conn().execute("INSERT INTO PARAMETROS (ID) VALUES (0)");
        conn().execute("UPDATE PARAMETROS SET " + assignments);
    }
    // extra and values are matching lists of columns and SQL values, without a leading comma. With
    // "PROCESO" and "4" the statement ends in MODELO, PROCESO) VALUES (:N, 'PHILIPS', 'TV',
    // '32PFL', 4). Both are put in by a single arg call, so a percent mark in one is not taken for
    // a placeholder of the other.
    void nuevaReparacion(int numero, const QString& extra = {}, const QString& values = {}) {
        conn().execute(QString("INSERT INTO REPARACIONES (NUMERO, MARCA, TIPO_APARATO, MODELO%1) "
                               "VALUES (:N, 'PHILIPS', 'TV', '32PFL'%2)")
                           .arg(extra.isEmpty() ? "" : ", " + extra, values.isEmpty() ? "" : ", " + values),
                       {{"N", numero}});
    }
    // Ordered by ID, so the last entry is the newest. The checks below find process changes under
    // P0, state changes under P9 and invoice changes under RP.
    QStringList incidencias(int numero, const QString& tipo) {
        db::Query q(conn(), "SELECT INCIDENCIA FROM REPARACIONES_INC WHERE NUMERO = :N AND TIPO = :T ORDER BY ID");
        q.setParams({{"N", numero}, {"T", tipo}});
        q.execute();
        QStringList out;
        while (q.next()) out << q.value(0).asString();
        return out;
    }
};

TEST_F(SchemaObjectsTest, DocumentCounters) {
    // The counter does not exist yet: the call creates it, hands out 1 and leaves 2 stored. The
    // second call hands out 2 with CREADO false and leaves 3.
    db::Row r = numero("RESGUARDO");
    EXPECT_EQ(r[0].asInt(), 1);
    EXPECT_TRUE(r[1].asBool());
    EXPECT_TRUE(r[2].asBool());
    EXPECT_EQ(siguiente("RESGUARDO"), 2);
    r = numero("RESGUARDO");
    EXPECT_EQ(r[0].asInt(), 2);
    EXPECT_FALSE(r[2].asBool());
    EXPECT_EQ(siguiente("RESGUARDO"), 3);

    // A number taken from an existing counter stays used after a rollback.
    conn().execute("UPDATE CONTADORES SET SIGUIENTE = 7 WHERE DOCUMENTO = 'RESGUARDO'");
    db::Transaction t(conn());
    t.start();
    // The caller gets 7 and rolls back, yet the next one gets 8. The increase therefore can't be
    // part of the caller's transaction.
    EXPECT_EQ(numero("RESGUARDO", nullptr, &t)[0].asInt(), 7);
    t.rollback();
    EXPECT_EQ(numero("RESGUARDO")[0].asInt(), 8);

    // A counter the procedure creates is there for everyone at once: the
    // numbers a caller that rolls back took stay used, like any others.
    t.start();
    EXPECT_EQ(numero("ALBARAN VENTAS", nullptr, &t)[0].asInt(), 1);
    EXPECT_EQ(numero("ALBARAN VENTAS", nullptr, &t)[0].asInt(), 2);
    t.rollback();
    // 1 and 2 were lost with the rollback and are not given again: a gap in the numbers is
    // accepted, a repeated number is not.
    EXPECT_EQ(numero("ALBARAN VENTAS")[0].asInt(), 3);
    // One the caller's own work made and has not committed advances with it.
    t.start();
    db::Query::exec(conn(), "INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('ALBARAN COMPRAS', 5)", {}, &t);
    // The new row is visible only inside this transaction, so it has to be advanced there. It then
    // disappears with the rollback, which is why the count below is 0.
    EXPECT_EQ(numero("ALBARAN COMPRAS", nullptr, &t)[0].asInt(), 5);
    t.rollback();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTADORES WHERE DOCUMENTO = 'ALBARAN COMPRAS'"), 0);

    // Series counters: a missing one is reported and not created.
    r = row("EXECUTE PROCEDURE GET_NUMERO_SERIE_DOCUMENTO ('FACTURA VENTAS', 'A1')");
    // In this procedure the second column is the result, false here, and the number is null.
    EXPECT_TRUE(r[0].isNull());
    EXPECT_FALSE(r[1].asBool());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CONTADORES_SERIES"), 0);
    conn().execute("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA VENTAS', 'A1', 40)");
    t.start();
    r = row("EXECUTE PROCEDURE GET_NUMERO_SERIE_DOCUMENTO ('FACTURA VENTAS', 'A1')", {}, nullptr, &t);
    t.rollback();
    EXPECT_EQ(r[0].asInt(), 40);
    EXPECT_TRUE(r[1].asBool());
    // The transaction that took 40 was rolled back, and the counter still moved on to 41, as with
    // the plain counters.
    EXPECT_EQ(count("SELECT SIGUIENTE FROM CONTADORES_SERIES"), 41);
}

TEST_F(SchemaObjectsTest, CountersNeverHandTheSameNumberToTwoAttachments) {
    // Makes the counter beforehand, so both connections below meet one that already exists.
    numero("PEDIDO VENTAS");
    auto other = newConnection();
    // Both callers inside open transactions at the same moment.
    db::Transaction ta(conn(), test::briefLockWait()), tb(*other, test::briefLockWait());
    ta.start();
    tb.start();
    // ta is still open when the other connection asks. If the first call left the counter row
    // locked in ta, the second would have to wait for it or fail.
    const qint64 a = numero("PEDIDO VENTAS", nullptr, &ta)[0].asInt();
    const qint64 b = numero("PEDIDO VENTAS", other.get(), &tb)[0].asInt();
    EXPECT_NE(a, b);
    // One caller commits and the other rolls back; the numbers they hold differ either way.
    ta.commit();
    tb.rollback();

    // Two attachments taking numbers as fast as they can.
    std::set<qint64> seen;
    // Guards both seen and errors, which the two threads share.
    std::mutex m;
    QStringList errors;
    // Each thread opens a connection of its own and passes it to row, so the fixture's connection
    // is not used from two threads. Errors are collected because an exception leaving a thread
    // function would end the program.
    auto take = [&](int n) {
        try {
            db::Connection c(params());
            c.open();
            test::briefLockWait(c);
            for (int i = 0; i < n; ++i) {
                const qint64 v = row("EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO ('PEDIDO VENTAS')", {}, &c)[0].asInt();
                std::lock_guard<std::mutex> g(m);
                seen.insert(v);
            }
        } catch (const db::Error& e) {
            std::lock_guard<std::mutex> g(m);
            errors << e.message();
        }
    };
    std::thread x(take, 150), y(take, 150);
    x.join();
    y.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    // Each thread takes 150 numbers. The set drops repeats, so a size of 300 means that no number
    // was given twice.
    EXPECT_EQ(seen.size(), 300u);
}

// Workstations saving their first documents of a new database at once: each
// takes the first numbers of a counter nobody has made yet, inside its own
// save, and none meets the others on the counter's key.
TEST_F(SchemaObjectsTest, FirstNumbersOfANewCounterTakenAtOnce) {
    // Six connections taking three numbers each make 18 in all, so the counter must end at 19.
    constexpr int kPuestos = 6;
    constexpr int kNumeros = 3;
    std::set<qint64> seen;
    std::mutex m;
    QStringList errors;
    std::latch listos(kPuestos);
    auto puesto = [&] {
        try {
            db::Connection c(params());
            c.open();
            db::Transaction t(c);
            t.start();
            // Every thread has its transaction open before the first number is asked for, so the
            // requests that find no counter come as close together as possible.
            listos.arrive_and_wait();
            for (int i = 0; i < kNumeros; ++i) {
                // Passing t takes the number inside the thread's own save, which stays open until
                // all three have been taken.
                const db::Row r = row("EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO ('SERIE')", {}, &c, &t);
                std::lock_guard<std::mutex> g(m);
                if (!r[1].asBool()) errors << "RESULTADO falso";
                seen.insert(r[0].asInt());
            }
            t.commit();
        } catch (const db::Error& e) {
            std::lock_guard<std::mutex> g(m);
            errors << e.message();
        }
    };
    std::vector<std::thread> hilos;
    for (int i = 0; i < kPuestos; ++i) hilos.emplace_back(puesto);
    for (std::thread& h : hilos) h.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_EQ(seen.size(), size_t(kPuestos * kNumeros));
    // 18 different numbers, the lowest 1, and a counter that ends at 19 together mean 1 to 18 with
    // no gap.
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(siguiente("SERIE"), kPuestos * kNumeros + 1);
}

TEST_F(SchemaObjectsTest, StockMoves) {
    // Two articles with equal stock in warehouse 01, one with stock control and one without, so
    // the same movement can be compared on both.
    conn().execute(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, CONTROL_STOCK, UNIDADES_EN_PEDIDO, UNIDADES_RESERVADAS) "
        "VALUES ('A', TRUE, 0, 0)");
    conn().execute(
        "INSERT INTO ARTICULOS (CODIGO_ARTICULO, CONTROL_STOCK, UNIDADES_EN_PEDIDO, UNIDADES_RESERVADAS) "
        "VALUES ('SIN', FALSE, 0, 0)");
    conn().execute("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'A', 3)");
    conn().execute("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'SIN', 3)");
    auto stock = [&](const char* art) {
        return conn()
            .scalar("SELECT STOCK FROM ALMACENES WHERE CODIGO_ARTICULO = :A", {{"A", QString(art)}})
            .asDouble();
    };
    // s, p and r are signs applied to the units, for stock, units on order and reserved units. A
    // call with 5, -1, 1, -1 takes 5 from stock, adds 5 on order and takes 5 from the reserved
    // ones.
    auto mueve = [&](const char* art, double u, int s, int p, int r) {
        conn().execute("EXECUTE PROCEDURE ACTUALIZA_STOCK (:A, '01', :U, :S, :P, :R)",
                       {{"A", QString(art)}, {"U", u}, {"S", s}, {"P", p}, {"R", r}});
    };
    parametros("STOCKNEGATIVO = FALSE");
    // Taking 5 from 3 would go below zero, but this article has no stock control: nothing is
    // refused and none of its three figures moves.
    DB_ASSERT_NO_THROW(mueve("SIN", 5, -1, 1, 1));
    EXPECT_EQ(stock("SIN"), 3);
    EXPECT_EQ(count("SELECT UNIDADES_EN_PEDIDO + UNIDADES_RESERVADAS FROM ARTICULOS WHERE CODIGO_ARTICULO = 'SIN'"), 0);
    try {
        // 3 - 5 would leave -2, which the setting forbids. The exception must leave the stock at
        // 3.
        mueve("A", 5, -1, 0, 0);
        ADD_FAILURE() << "SIN_STOCK esperado";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.exceptionName(), "SIN_STOCK");
        EXPECT_TRUE(e.message().contains("NO HAY STOCK DE ESTE ARTICULO EN EL ALMACEN"));
    }
    EXPECT_EQ(stock("A"), 3);
    parametros("STOCKNEGATIVO = TRUE");
    // The same movement is accepted once negative stock is allowed: 3 - 5 = -2. The article's own
    // total follows, being the sum of its single warehouse.
    DB_ASSERT_NO_THROW(mueve("A", 5, -1, 1, -1));
    EXPECT_EQ(stock("A"), -2);
    EXPECT_EQ(conn().scalar("SELECT STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A'").asDouble(), -2);
    // Pending and reserved units move once.
    db::Row r = row("SELECT UNIDADES_EN_PEDIDO, UNIDADES_RESERVADAS FROM ARTICULOS WHERE CODIGO_ARTICULO = 'A'");
    EXPECT_EQ(r[0].asDouble(), 5);
    EXPECT_EQ(r[1].asDouble(), -5);
}

TEST_F(SchemaObjectsTest, PendingUnitsOfAnArticle) {
    conn().execute(
        "INSERT INTO LINEAS_PEDIDOS_MAT (NUMERO, CODIGO_RECAMBIO, UNIDADES, RECIBIDAS, UDES_CANCELADAS) "
        "VALUES (1, 'R', 4, 1, 0)");
    conn().execute(
        "INSERT INTO LINEAS_PEDIDOS_MAT (NUMERO, CODIGO_RECAMBIO, UNIDADES, RECIBIDAS, UDES_CANCELADAS) "
        "VALUES (1, 'R', 2, 0, 0)");
    // This line gives no UDES_CANCELADAS, unlike the two before it, and its 9 units don't appear
    // in the totals expected below.
    conn().execute(
        "INSERT INTO LINEAS_PEDIDOS_MAT (NUMERO, CODIGO_RECAMBIO, UNIDADES, RECIBIDAS) VALUES (2, 'R', 9, 0)");
    nuevaReparacion(10, "PROCESO", "4");
    conn().execute(
        "INSERT INTO LINEAS_REPARACION (NUMERO, CODIGO_RECAMBIO, UNIDADES, DESCONTAR) VALUES (10, 'R', 3, 'R')");
    auto pendiente = [&] { return row("EXECUTE PROCEDURE CALC_PENDIENTE_ART ('R')")[0].asDouble(); };
    // The order lines give 4 - 1 = 3 and 2, and the repair line adds its 3 units, which makes 8.
    EXPECT_EQ(pendiente(), 8);
    // At process 8 the repair's 3 units no longer count, and 8 - 3 = 5 remain from the orders.
    conn().execute("UPDATE REPARACIONES SET PROCESO = 8 WHERE NUMERO = 10");
    EXPECT_EQ(pendiente(), 5);
    // An article with no lines still gives a row, so indexing it is valid, and it reads as 0.
    EXPECT_EQ(row("EXECUTE PROCEDURE CALC_PENDIENTE_ART ('NADA')")[0].asDouble(), 0);
}

TEST_F(SchemaObjectsTest, RepairOrderTrigger) {
    // The trigger takes its defaults from these settings, so they must be in place before the
    // first order is inserted.
    parametros("RESGUARDOENSERIE = FALSE, GENERARNUMEROSGARANTIA = TRUE, PROCESOPORDEFECTO = 1, PLAZOREPARACION = 15");
    // The descriptions are needed because the incident texts name states by description and not by
    // number.
    conn().execute("INSERT INTO ESTADOS (ORDEN, TAG, DESCRIPCION) VALUES (2, 2, 'Esperando')");
    conn().execute("INSERT INTO ESTADOS (ORDEN, TAG, DESCRIPCION) VALUES (3, 3, 'Urgente')");
    conn().execute("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('SERIE', 500)");
    nuevaReparacion(1, "F_ENTRADA, DISTRITO, CIUDAD, PROVINCIA", "'2026-03-02', '28001', 'MADRID', 'MADRID'");
    // None of these columns was given in the insert; the trigger filled them in. The serial number
    // comes from the counter set to 500, and the guarantee number from one that starts at 1.
    db::Row r = row("SELECT SERIE, NUMERO_GARANTIA, PROCESO, F_PREVISTA, CREADAPOR FROM REPARACIONES WHERE NUMERO = 1");
    EXPECT_EQ(r[0].asString(), "500");
    EXPECT_EQ(r[1].asString(), "1");
    EXPECT_EQ(r[2].asInt(), 1);
    // The entry date of 2 March plus the 15 days of PLAZOREPARACION gives 17 March.
    EXPECT_EQ(r[3].asDate(), QDate(2026, 3, 17));
    EXPECT_EQ(r[4].asString(), conn().currentUser());
    // With strict models not switched on, an unknown model is added to the catalogue. The postal
    // district is added in the same way.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MODELOS WHERE MARCA = 'PHILIPS' AND TIPO = 'TV' AND MODELO = '32PFL'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DISTRITOS_POSTALES WHERE DISTRITO = '28001'"), 1);
    // The insert itself writes the first history row. -1 stands for no earlier process, and the
    // incident text shows that as <vacio>.
    r = row("SELECT PROCESO_INICIAL, PROCESO_FINAL, ESTADO_INICIAL FROM REPARACIONES_EST WHERE NUMERO = 1");
    EXPECT_EQ(r[0].asInt(), -1);
    EXPECT_EQ(r[1].asInt(), 1);
    EXPECT_EQ(r[2].asInt(), 0);
    EXPECT_EQ(incidencias(1, "P0"), QStringList{"Cambio Proceso de <vacio> a Resguardo"});
    EXPECT_TRUE(incidencias(1, "P9").isEmpty());

    // The serial number is the order's own number when the settings say so.
    parametros("RESGUARDOENSERIE = TRUE");
    // The counter would give a later number, so "2" can only come from the order's own number.
    nuevaReparacion(2);
    EXPECT_EQ(conn().scalar("SELECT SERIE FROM REPARACIONES WHERE NUMERO = 2").asString(), "2");

    // A state set from empty is no change; 2 to 3 is.
    conn().execute("UPDATE REPARACIONES SET ESTADO = 2 WHERE NUMERO = 1");
    // Still the single row written by the insert, as going from no state to 2 adds nothing to the
    // history.
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_EST WHERE NUMERO = 1"), 1);
    EXPECT_TRUE(incidencias(1, "P9").isEmpty());
    conn().execute("UPDATE REPARACIONES SET ESTADO = 3 WHERE NUMERO = 1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES_EST WHERE NUMERO = 1"), 2);
    EXPECT_EQ(incidencias(1, "P9"), QStringList{"Cambio Estado de Esperando a Urgente"});
    conn().execute("UPDATE REPARACIONES SET PROCESO = 4 WHERE NUMERO = 1");
    // The insert already left one P0 entry, so the new one is read from the end of the list.
    EXPECT_EQ(incidencias(1, "P0").last(), "Cambio Proceso de Resguardo a Reparar");
    EXPECT_EQ(conn().scalar("SELECT MODIFICADAPOR FROM REPARACIONES WHERE NUMERO = 1").asString(),
              conn().currentUser());

    // Invoicing for the first time is no change; 12 to 15 is.
    conn().execute("UPDATE REPARACIONES SET TIPO_FACTURACION = 'F' WHERE NUMERO = 1");
    // The type was set to F just before, which is where the F/ in the incident text comes from.
    conn().execute("UPDATE REPARACIONES SET FACTURA = 12 WHERE NUMERO = 1");
    EXPECT_TRUE(incidencias(1, "RP").isEmpty());
    conn().execute("UPDATE REPARACIONES SET FACTURA = 15 WHERE NUMERO = 1");
    EXPECT_EQ(incidencias(1, "RP"), QStringList{"Cambiada Factura F/12 POR F/15"});

    // Shelf places follow the order.
    conn().execute("INSERT INTO SITUACIONES (SITUACION) VALUES ('A1')");
    conn().execute("INSERT INTO SITUACIONES (SITUACION) VALUES ('B2')");
    // A shelf place records the device by its serial number, 500 for order 1, and not by the order
    // number.
    conn().execute("UPDATE SITUACIONES SET APARATO = '500' WHERE SITUACION = 'A1'");
    conn().execute("UPDATE REPARACIONES SET SITUACION_ALMACEN = 'A1' WHERE NUMERO = 1");
    conn().execute("UPDATE REPARACIONES SET SITUACION_ALMACEN = 'B2' WHERE NUMERO = 1");
    // Moving the order to B2 must both free A1 and fill B2, or the device would appear in two
    // places.
    EXPECT_TRUE(conn().scalar("SELECT APARATO FROM SITUACIONES WHERE SITUACION = 'A1'").isNull());
    EXPECT_EQ(conn().scalar("SELECT APARATO FROM SITUACIONES WHERE SITUACION = 'B2'").asString(), "500");

    // The policy number goes to the customer.
    conn().execute("INSERT INTO CLIENTES (NOMBRE) VALUES ('PEPE')");
    // The customer is found by the name stored in the order. The next update changes only the
    // policy number and still reaches PEPE.
    conn().execute("UPDATE REPARACIONES SET NOMBRE = 'PEPE', NUMERO_POLIZA = 'P-1' WHERE NUMERO = 1");
    conn().execute("UPDATE REPARACIONES SET NUMERO_POLIZA = 'P-2' WHERE NUMERO = 1");
    EXPECT_EQ(conn().scalar("SELECT NUMERO_POLIZA FROM CLIENTES WHERE NOMBRE = 'PEPE'").asString(), "P-2");

    // Strict models refuse an unknown model; nothing of the save remains.
    parametros("MODELOESTRICTO = TRUE");
    // Brand X with model Y is not in MODELOS. ADD_FAILURE sits inside the try so that an insert
    // which succeeds fails the test too.
    try {
        conn().execute("INSERT INTO REPARACIONES (NUMERO, MARCA, TIPO_APARATO, MODELO) VALUES (3, 'X', 'TV', 'Y')");
        ADD_FAILURE() << "MODELO_INEXISTENTE esperado";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.exceptionName(), "MODELO_INEXISTENTE");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = 3"), 0);
    // Without strict models, an order without a device is still saved.
    parametros("MODELOESTRICTO = FALSE");
    // Only the number is given. The trigger must cope with a missing brand, type and model, and
    // still stamp the time and set the administrative process to 0.
    DB_ASSERT_NO_THROW(conn().execute("INSERT INTO REPARACIONES (NUMERO) VALUES (4)"));
    EXPECT_FALSE(conn().scalar("SELECT ULTIMA_MODIFICACION FROM REPARACIONES WHERE NUMERO = 4").isNull());
    EXPECT_EQ(conn().scalar("SELECT PROCESO_ADMINISTRATIVO FROM REPARACIONES WHERE NUMERO = 4").asInt(), 0);
}

TEST_F(SchemaObjectsTest, CustomerFirstAddressAndCardFromARepair) {
    // Inserting a customer creates its first address row, with code 00 and the address copied from
    // the customer.
    conn().execute(
        "INSERT INTO CLIENTES (NOMBRE, CALLE, DISTRITO, CIUDAD, PROVINCIA) "
        "VALUES ('SOLO', 'MAYOR 1', '28001', 'MADRID', 'MADRID')");
    db::Row r =
        row("SELECT CODIGO, CALLE, DISTRITO, CIUDAD, PROVINCIA FROM CLIENTES_DIRECCIONES WHERE NOMBRE = 'SOLO'");
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r[0].asString(), "00");
    EXPECT_EQ(r[1].asString(), "MAYOR 1");
    conn().execute("INSERT INTO CLIENTES (NOMBRE) VALUES ('DOS')");
    // Leaves DOS with addresses 01 and 02 but no 00. Changing the customer's street must then
    // neither fail nor add a third row.
    conn().execute("DELETE FROM CLIENTES_DIRECCIONES WHERE NOMBRE = 'DOS'");
    conn().execute("INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO) VALUES ('DOS', '01')");
    conn().execute("INSERT INTO CLIENTES_DIRECCIONES (NOMBRE, CODIGO) VALUES ('DOS', '02')");
    DB_ASSERT_NO_THROW(conn().execute("UPDATE CLIENTES SET CALLE = 'OTRA' WHERE NOMBRE = 'DOS'"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_DIRECCIONES WHERE NOMBRE = 'DOS'"), 2);

    // Ñ takes two bytes in UTF-8, so 100 of them check that the length holds in characters when
    // the name is copied from the order to the customer.
    const QString razon(100, QChar(u'Ñ'));
    nuevaReparacion(20, "NOMBRE, RAZON_SOCIAL, CALLE, TELEFONO1, CODIGO_CONTABLE, CONFIDENCIALIDAD",
                    "'NUEVO', :RS, 'SOL 3', '600000000', '430000001', TRUE");
    conn().execute("UPDATE REPARACIONES SET RAZON_SOCIAL = :RS WHERE NUMERO = 20", {{"RS", razon}});
    // The order's account is cleared first, so the value found there at the end can only have come
    // back from the new customer.
    conn().execute("UPDATE REPARACIONES SET CODIGO_CONTABLE = NULL WHERE NUMERO = 20");
    // A trigger made for this test sets the account when the customer is inserted. The procedure
    // must read the stored value and write it to the order, which then shows 430000099.
    conn().execute(
        "CREATE TRIGGER CUENTA_PRUEBA FOR CLIENTES ACTIVE BEFORE INSERT POSITION 5 AS "
        "BEGIN NEW.CODIGO_CONTABLE = '430000099'; END");
    DB_ASSERT_NO_THROW(conn().execute("EXECUTE PROCEDURE CREACLIENTEDESDEREPARACION (20)"));
    r = row("SELECT RAZON_SOCIAL, CALLE, TELEFONO1, CONFIDENCIALIDAD, F_ALTA FROM CLIENTES WHERE NOMBRE = 'NUEVO'");
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r[0].asString(), razon);
    EXPECT_EQ(r[1].asString(), "SOL 3");
    EXPECT_TRUE(r[3].asBool());
    EXPECT_EQ(r[4].asDate(), QDate::currentDate());
    EXPECT_EQ(conn().scalar("SELECT CODIGO_CONTABLE FROM REPARACIONES WHERE NUMERO = 20").asString(), "430000099");
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENTES_DIRECCIONES WHERE NOMBRE = 'NUEVO' AND CODIGO = '00'"), 1);
    // The customer exists after the first call, so a second one must raise an error.
    EXPECT_THROW(conn().execute("EXECUTE PROCEDURE CREACLIENTEDESDEREPARACION (20)"), db::Error);
}

// The price from the cost and the margin as the settings say; the price
// with VAT to the cent (15,125 is 15,13).
TEST_F(SchemaObjectsTest, ArticlePrices) {
    // Type 9 is added here at 10 percent. Type 1 comes with the schema, and the prices expected
    // below work out at 21 percent.
    conn().execute("INSERT INTO TIPOS_DE_IVA (TIPO, IVA) VALUES ('9', 10)");
    struct Case {
        const char* settings;
        // Null leaves the article with the type it got on insert.
        const char* tipo;  // VAT type given on update
        double coste, margen, precio, conIva;
    };
    // On cost the price is 10 x 1.25 = 12.5, and x 1.21 gives 15.125, rounded to 15.13. With the
    // inverse setting it is 10 / (1 - 0.25) = 13.3333, and 16.13 with VAT. With the calculation
    // off the given price of 7 stays, which is 8.47 at 21 percent and 7.7 at 10.
    const Case cases[] = {
        {"CALCULOBENEFICIO = TRUE, CALCULOBENEFICIOINVERSO = FALSE, TIPOIVA = '1'", nullptr, 10, 25, 12.5, 15.13},
        {"CALCULOBENEFICIO = TRUE, CALCULOBENEFICIOINVERSO = TRUE, TIPOIVA = '1'", nullptr, 10, 25, 13.3333, 16.13},
        {"CALCULOBENEFICIO = TRUE, CALCULOBENEFICIOINVERSO = FALSE, TIPOIVA = '1'", nullptr, 10, 12.5, 11.25, 13.61},
        {"CALCULOBENEFICIO = FALSE, TIPOIVA = '1'", nullptr, 10, 25, 7, 8.47},
        {"CALCULOBENEFICIO = FALSE, TIPOIVA = '1'", "9", 10, 25, 7, 7.7},
        {"CALCULOBENEFICIO = FALSE, TIPOIVA = '1'", "Z", 10, 25, 7, 7},  // unknown type: no VAT
    };
    int n = 0;
    for (const Case& c : cases) {
        // Settings are written before the insert because the trigger reads them while the row is
        // being saved.
        parametros(c.settings);
        const QString code = QString("ART%1").arg(++n);
        conn().execute(
            "INSERT INTO ARTICULOS (CODIGO_ARTICULO, TIPO_IVA, COSTE, BENEFICIO_PVP, PRECIO) "
            "VALUES (:C, '3', :K, :B, 7)",
            {{"C", code}, {"K", c.coste}, {"B", c.margen}});
        // The insert asked for type 3 and the article has 1: a new article takes its VAT type from
        // the settings, whatever the statement says.
        EXPECT_EQ(conn().scalar("SELECT TIPO_IVA FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", code}}).asString(),
                  "1");
        // On update the type given is kept, and the price with VAT is worked out again from it.
        if (c.tipo)
            conn().execute("UPDATE ARTICULOS SET TIPO_IVA = :T WHERE CODIGO_ARTICULO = :C",
                           {{"T", QString(c.tipo)}, {"C", code}});
        db::Row r =
            row("SELECT PRECIO, PRECIO_CON_IVA, TIPO_IVA FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", code}});
        EXPECT_NEAR(r[0].asDouble(), c.precio, 0.0001) << c.settings << " " << c.margen;
        EXPECT_NEAR(r[1].asDouble(), c.conIva, 0.0001) << c.settings << " " << (c.tipo ? c.tipo : "");
        if (c.tipo) {
            EXPECT_EQ(r[2].asString(), c.tipo);
        }
    }
    // Equivalence, barcode from the code, new family.
    parametros("CODIGO_A_CODIGO_BARRAS = TRUE");
    // B1 gives neither barcode nor equivalence, so both become its own code, and its unknown
    // family is created. B2 gives both, and they must be kept as given.
    conn().execute("INSERT INTO ARTICULOS (CODIGO_ARTICULO, FAMILIA) VALUES ('B1', 'NUEVA')");
    conn().execute("INSERT INTO ARTICULOS (CODIGO_ARTICULO, CODIGO_BARRAS, EQUIVALENCIA) VALUES ('B2', '8400', 'B1')");
    db::Row r = row("SELECT EQUIVALENCIA, CODIGO_BARRAS FROM ARTICULOS WHERE CODIGO_ARTICULO = 'B1'");
    EXPECT_EQ(r[0].asString(), "B1");
    EXPECT_EQ(r[1].asString(), "B1");
    r = row("SELECT EQUIVALENCIA, CODIGO_BARRAS FROM ARTICULOS WHERE CODIGO_ARTICULO = 'B2'");
    EXPECT_EQ(r[0].asString(), "B1");
    EXPECT_EQ(r[1].asString(), "8400");
    EXPECT_FALSE(conn().scalar("SELECT TPV FROM FAMILIAS WHERE FAMILA = 'NUEVA'").asBool());
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAMILIAS WHERE FAMILA = 'NUEVA'"), 1);
}

TEST_F(SchemaObjectsTest, WarehouseStockTotals) {
    conn().execute("INSERT INTO ARTICULOS (CODIGO_ARTICULO, CONTROL_STOCK, STOCK) VALUES ('S', TRUE, 0)");
    conn().execute("INSERT INTO ARTICULOS (CODIGO_ARTICULO, CONTROL_STOCK, STOCK) VALUES ('N', FALSE, 0)");
    // Reads the total held on the article, which the warehouse triggers keep up to date.
    auto total = [&](const char* a) {
        return conn().scalar("SELECT STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = :A", {{"A", QString(a)}}).asDouble();
    };
    conn().execute("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'S', 5)");
    conn().execute("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'N', 5)");
    EXPECT_EQ(total("S"), 5);
    // The same 5 units are stored for N, but without stock control they don't reach the article's
    // total.
    EXPECT_EQ(total("N"), 0);
    conn().execute("UPDATE ALMACENES SET STOCK = 3 WHERE CODIGO_ARTICULO = 'S'");
    EXPECT_EQ(total("S"), 3);
    // Deleting the warehouse row brings the total back to 0 and leaves an incident that names the
    // article and the warehouse.
    conn().execute("DELETE FROM ALMACENES WHERE CODIGO_ARTICULO = 'S'");
    EXPECT_EQ(total("S"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS WHERE INCIDENCIA = 'ELIMINACION ARTICULO' "
                    "AND NOTAS = 'ELIMINADO ARTICULO S DEL ALMACEN 01'"),
              1);

    // Deleting an article clears its rows; one incident per warehouse.
    conn().execute("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'S', 1)");
    // A second warehouse, so that deleting the article must leave two incidents. With the one from
    // the earlier deletion that makes the 3 counted below.
    conn().execute("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('02', 'S', 2)");
    conn().execute("INSERT INTO ARTICULOS_PROVEEDORES (CODIGO, PROVEEDOR) VALUES ('S', 'PROV')");
    conn().execute("INSERT INTO ARTICULOS_MODELOS (CODIGO_ARTICULO, MODELO) VALUES ('S', 'M')");
    DB_ASSERT_NO_THROW(conn().execute("DELETE FROM ARTICULOS WHERE CODIGO_ARTICULO = 'S'"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS WHERE INCIDENCIA = 'ELIMINACION ARTICULO'"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALMACENES WHERE CODIGO_ARTICULO = 'S'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_PROVEEDORES WHERE CODIGO = 'S'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS_MODELOS WHERE CODIGO_ARTICULO = 'S'"), 0);
}

TEST_F(SchemaObjectsTest, StopOrderAndConnectionEvents) {
    // The table must hold its row from the start, because programs are told to stop by an update,
    // and an update of no rows would notify nobody.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PARAR_PROGRAMAS WHERE PARAR = FALSE"), 1);
    db::EventAlerter alerter(conn());
    alerter.setNames({"PARAR_PROGRAMAS", "NUEVA CONEXION", "CIERRE CONEXION"});
    // Both spies are connected before start, so no signal can be sent before they listen.
    QSignalSpy spy(&alerter, &db::EventAlerter::alert);
    QSignalSpy armed(&alerter, &db::EventAlerter::armed);
    alerter.start();
    ASSERT_TRUE(armed.wait(10000));  // a connection made before would be in the baseline
    // Reads all the alerts recorded so far, so an event that arrived while another was awaited is
    // still found.
    auto names = [&] {
        QStringList n;
        for (const auto& args : spy) n << args.at(0).toString();
        return n;
    };
    auto waitFor = [&](const QString& name) {
        // Waits at most 20 times 500 ms, about 10 seconds, and looks at the names before each wait
        // so that it stops once the event is there.
        for (int i = 0; i < 20 && !names().contains(name); ++i) spy.wait(500);
        return names().contains(name);
    };
    auto other = newConnection();
    EXPECT_TRUE(waitFor("NUEVA CONEXION"));
    // The value was FALSE already; the update alone is enough to send the event, and no program is
    // told to stop.
    other->execute("UPDATE PARAR_PROGRAMAS SET PARAR = FALSE");
    EXPECT_TRUE(waitFor("PARAR_PROGRAMAS"));
    other->close();
    EXPECT_TRUE(waitFor("CIERRE CONEXION"));
}

TEST_F(SchemaObjectsTest, RolesHaveTheRightsTheGrantsGive) {
    const QString user = "TECNICO_PRUEBA";
    db::ConnectionParams p = params();
    // With a server the user must exist before it can connect. Otherwise the name in the
    // connection parameters is all that is used.
    if (test::useServer()) {
        conn().execute(QString("CREATE OR ALTER USER %1 PASSWORD 'clave1'").arg(user));
        p.password = "clave1";
    }
    // The role has to be granted before the connection below asks for it.
    conn().execute(QString("GRANT TECNICO TO %1").arg(user));
    conn().execute("INSERT INTO ARTICULOS (CODIGO_ARTICULO, CONTROL_STOCK) VALUES ('A', TRUE)");
    // With no units in stock and negative stock forbidden, taking a single unit at the end of the
    // test is enough to raise SIN_STOCK.
    conn().execute("INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', 'A', 0)");
    parametros("STOCKNEGATIVO = FALSE");
    p.user = user;
    p.role = "TECNICO";
    db::Connection tecnico(p);
    DB_ASSERT_NO_THROW(tecnico.open());
    // Checked first, because the cases below mean something only if the connection really runs
    // under the role.
    EXPECT_EQ(tecnico.currentRole(), "TECNICO");

    struct Case {
        const char* sql;
        bool allowed;
    };
    // The role may read the stop order but not give it, may write to the tables of its daily work
    // and run their procedures, and may not change the schema.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM PARAR_PROGRAMAS", true},
        {"UPDATE PARAR_PROGRAMAS SET PARAR = TRUE", false},
        {"INSERT INTO CLIENTES_DOCS (NOMBRE, DOCUMENTO, ARCHIVO) VALUES ('C', 'D', 'F')", true},
        {"INSERT INTO PARAMETROS_PANEL (USUARIO, CAMPO) VALUES ('U', 'NUMERO')", true},
        {"INSERT INTO MARGENES_FAMILIAS (NOMBRE, FAMILIA) VALUES ('M', 'F')", true},
        {"INSERT INTO APERTURAS_CAJON (USUARIO) VALUES ('U')", true},
        {"SELECT COUNT(*) FROM PLANNER", true},
        {"INSERT INTO PLANNER_RECURSOS (RECURSO, OPERARIO) VALUES (1, 'PEPE')", true},
        {"EXECUTE PROCEDURE CALC_PENDIENTE_ART ('A')", true},
        {"EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO ('RESGUARDO')", true},
        {"INSERT INTO REPARACIONES (NUMERO) VALUES (77)", true},
        {"DROP TABLE FESTIVOS", false},
    };
    // Each statement has its own try, so a refusal doesn't stop the remaining cases, and the
    // database's message is shown with a wrong result.
    for (const Case& c : cases) {
        bool ok = true;
        QString why;
        try {
            db::Query q(tecnico, c.sql);
            q.setWritable(true);
            q.execute();
        } catch (const db::Error& e) {
            ok = false;
            why = e.message();
        }
        EXPECT_EQ(ok, c.allowed) << c.sql << " " << why.toStdString();
    }
    // The stock exception reaches the workshop role as itself.
    try {
        // 0 - 1 would be negative. The exception name shows that the role got as far as the stock
        // check and was not turned away for lack of rights.
        tecnico.execute("EXECUTE PROCEDURE ACTUALIZA_STOCK ('A', '01', 1, -1, 0, 0)");
        ADD_FAILURE() << "SIN_STOCK esperado";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.exceptionName(), "SIN_STOCK") << e.message().toStdString();
    }
    // Closed before the user is dropped, so no session of that user is still open.
    tecnico.close();
    if (test::useServer()) conn().execute(QString("DROP USER %1").arg(user));
}

TEST_F(SchemaObjectsTest, CurrentSchemaHoldsWhatTheStepsCreate) {
    // Says where an object is listed: the system table, the column that holds its name, and the
    // name itself.
    struct Object {
        const char* catalogue;
        const char* column;
        const char* name;
    };
    const Object objects[] = {
        {"RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "ACTUALIZA_STOCK"},
        {"RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "CALC_PENDIENTE_ART"},
        {"RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME", "SIN_STOCK"},
        {"RDB$FIELDS", "RDB$FIELD_NAME", "RAZON_SOCIAL_DMN"},
        {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "APERTURAS_CAJON_ID_GEN"},
        {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "CLIENTES_DOCS_ID_GEN"},
        {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "PROVEEDOR_DOCS_ID_GEN"},
        {"RDB$INDICES", "RDB$INDEX_NAME", "IDX_PROVEEDORES_RAZON_SOCIAL"},
        {"RDB$INDICES", "RDB$INDEX_NAME", "IDX_ALB_PRO_VEN"},
        {"RDB$INDICES", "RDB$INDEX_NAME", "IDX_FAC_PRO_VEN_SN"},
        {"RDB$INDICES", "RDB$INDEX_NAME", "IDX_LIN_PED_CLI_COD"},
        {"RDB$INDICES", "RDB$INDEX_NAME", "IDX_PLANNER"},
        {"RDB$INDICES", "RDB$INDEX_NAME", "IDX_NOMBRE"},
    };
    // Table and column names can't be bound as parameters, so they are put into the text, while
    // the object's name is bound.
    for (const Object& o : objects)
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1 WHERE %2 = :N").arg(o.catalogue, o.column),
                        {{"N", QString(o.name)}}),
                  1)
            << o.name;
    // The descending orders of the repair list and of the delivery-note
    // window's last note read along an index from version 1 on, which no
    // step drops or deactivates; the till's last ticket of the day along
    // the one step 76 makes; the invoice window's last invoice along step 78's.
    const char* const descendentes[][3] = {{"IDX_REPARACIONES_NUMERO_DESC", "REPARACIONES", "NUMERO"},
                                           {"IDX_CABECERAS_ALBARANES_DESC", "CABECERAS_ALBARANES", "ALBARAN"},
                                           {"IDX_LINEAS_FACTURAS_TICKET", "LINEAS_FACTURAS", "TICKET"},
                                           {"IDX_CABECERAS_FACTURAS_DESC", "CABECERAS_FACTURAS", "FACTURA"}};
    // In Firebird an index type of 1 means descending. RDB$INDEX_INACTIVE may be null for an
    // active index, so null is read as 0. The join with the segments makes sure the index covers
    // the expected column.
    for (const auto& [indice, tabla, columna] : descendentes)
        EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = "
                        "I.RDB$INDEX_NAME WHERE I.RDB$INDEX_NAME = :I AND I.RDB$RELATION_NAME = :T "
                        "AND I.RDB$INDEX_TYPE = 1 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 AND S.RDB$FIELD_NAME = :C",
                        {{"I", QString(indice)}, {"T", QString(tabla)}, {"C", QString(columna)}}),
                  1)
            << indice;
    const char* tables[] = {"CLIENTES_DOCS",    "PROVEEDOR_DOCS",     "APERTURAS_CAJON",
                            "PARAMETROSECPLUS", "SUBCUENTAS_IVA",     "SWP",
                            "FESTIVOS",         "PARAMETROS_PANEL",   "PLANNER",
                            "PLANNER_RECURSOS", "PARAMETROS_PLANNER", "MARGENES_FAMILIAS",
                            "PARAR_PROGRAMAS"};
    for (const char* t : tables)
        EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N", {{"N", QString(t)}}), 1)
            << t;
    const char* triggers[] = {
        "REPARACIONES_BIU",   "REPARACIONES_BIU1",     "REPARACIONES_AU", "CLIENTES_AIU",
        "BUI_PROCESOS",       "BUI_ESTADOS",           "ARTICULOS_BIU",   "ARTICULOS_BD",
        "ALMACENES_BIU",      "ALMACENES_BD",          "CONEXION_NUEVA",  "CIERRE_CONEXION",
        "PARAR_PROGRAMAS_AU", "BI_APERTURAS_CAJON_ID", "ESTADOS_BIU1",    "CLIENTES_DIRECCIONES_BIU1",
        "ARTICULOST"};
    // A trigger must be active as well as present, since one that was switched off would still be
    // listed.
    for (const char* t : triggers)
        EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = :N AND RDB$TRIGGER_INACTIVE = 0",
                        {{"N", QString(t)}}),
                  1)
            << t;
    // Every business name is of the one domain; the later tables have no time stamp.
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = 'RAZON_SOCIAL' "
                    "AND RDB$FIELD_SOURCE = 'RAZON_SOCIAL_DMN'"),
              12);
    // Expecting 0 also covers a stamp column added to one of these tables by mistake.
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = 'ULTIMA_MODIFICACION' "
                    "AND RDB$RELATION_NAME IN ('PARAR_PROGRAMAS', 'MARGENES_FAMILIAS', 'VERSION')"),
              0);
    // These rows come from the upgrade steps themselves, as the test inserts nothing into the
    // table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SUBCUENTAS_IVA"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ALERTAS WHERE ID = 47 AND NIVEL = 3 AND PROCESOS = '[07]'"), 1);
    // The catalogue gives the length in bytes and a UTF-8 character can take four, so 8000 bytes
    // are 2000 characters.
    EXPECT_EQ(conn()
                  .scalar("SELECT RDB$FIELD_LENGTH / 4 FROM RDB$FIELDS f JOIN RDB$RELATION_FIELDS r "
                          "ON r.RDB$FIELD_SOURCE = f.RDB$FIELD_NAME WHERE r.RDB$RELATION_NAME = 'PARAMETROS' "
                          "AND r.RDB$FIELD_NAME = 'SQL_LISTADO'")
                  .asInt(),
              2000);

    // The drawer log stamps its own time; margins by family number their rows.
    conn().execute(
        "INSERT INTO APERTURAS_CAJON (FECHA_HORA, USUARIO, MOTIVO) VALUES ('2001-01-01 10:00', 'U', 'Cambio')");
    // The insert gave a date in 2001, so a year after 2020 shows that the trigger replaced it with
    // the current time.
    EXPECT_GT(conn().scalar("SELECT FECHA_HORA FROM APERTURAS_CAJON").asDateTime().date().year(), 2020);
    conn().execute("INSERT INTO MARGENES_FAMILIAS (NOMBRE, FAMILIA) VALUES ('M', 'F')");
    // The insert gave no ID, so a value here was filled in by the database.
    EXPECT_FALSE(conn().scalar("SELECT ID FROM MARGENES_FAMILIAS").isNull());
}

}  // namespace
