// Document numbers: counters created on first use, series counters that
// must exist, numbers that stay taken, and several workstations at once.

#include "datamodule/support/dm_fixture.h"

#include "platform/db/query.h"
#include "platform/db/stored_procedure.h"

#include <QSet>

#include <thread>

using test::DMTest;

namespace {
// Checks how the data module hands out document numbers, comparing both the number a call returns
// and the next number the tables keep. GetNumero makes a missing counter itself, while
// GetNumeroSerie refuses a series that has no row. SIGUIENTE holds the number to be given next,
// one above the last one given. The later cases put a rollback, a reopened connection and
// competing attachments between calls on the same counter.
class CountersTest : public DMTest {};
}  // namespace

TEST_F(CountersTest, MissingCounterIsCreatedAndAdvances) {
    // Without its row the counter takes the first-use path: the calls give 1 and 2, which leaves 3
    // as the next number.
    exec("DELETE FROM CONTADORES WHERE DOCUMENTO = 'RESGUARDO'");
    int n = 0;
    EXPECT_TRUE(dm().GetNumero("RESGUARDO", n));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(dm().GetNumero("RESGUARDO", n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(scalar("SELECT SIGUIENTE FROM CONTADORES WHERE DOCUMENTO = 'RESGUARDO'").asInt(), 3);
}

TEST_F(CountersTest, SeriesCounterMustExist) {
    exec("DELETE FROM CONTADORES_SERIES WHERE DOCUMENTO = 'FACTURA VENTAS' AND SERIE = 'ZZ'");
    int n = 0;
    EXPECT_FALSE(dm().GetNumeroSerie("FACTURA VENTAS", "ZZ", n));
    // A refused call overwrites n with -1, so a caller can't mistake an old value for a number.
    EXPECT_EQ(n, -1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONTADORES_SERIES WHERE SERIE = 'ZZ'").asInt(), 0);
    // The stored value itself is the first one given: 41, then 42.
    exec("INSERT INTO CONTADORES_SERIES (DOCUMENTO, SERIE, SIGUIENTE) VALUES ('FACTURA VENTAS', 'ZZ', 41)");
    EXPECT_TRUE(dm().GetNumeroSerie("FACTURA VENTAS", "ZZ", n));
    EXPECT_EQ(n, 41);
    EXPECT_TRUE(dm().GetNumeroSerie("FACTURA VENTAS", "ZZ", n));
    EXPECT_EQ(n, 42);
}

// A save takes its number inside its own transaction (the datasets write in
// FDTransaction1): the number is committed at once, whatever the save does.
TEST_F(CountersTest, NumberStaysTakenWhenTheCallerRollsBack) {
    // Read by this test's own attachment: only what is committed.
    auto siguiente = [&] { return count("SELECT SIGUIENTE FROM CONTADORES WHERE DOCUMENTO = 'ALBARAN VENTAS'"); };
    int primero = 0, despues = 0;
    ASSERT_TRUE(dm().GetNumero("ALBARAN VENTAS", primero));
    EXPECT_EQ(siguiente(), primero + 1);
    dm().FDTransaction1.start();
    // Changes no value; it gives the caller's transaction a statement of its own before the number
    // is asked for.
    db::Query::exec(dmConn(), "UPDATE REPARACIONES SET NOTAS = NOTAS", {}, &dm().FDTransaction1);
    int dentro = 0;
    ASSERT_TRUE(dm().GetNumero("ALBARAN VENTAS", dentro));
    EXPECT_EQ(siguiente(), dentro + 1) << "seen by other workstations before the caller ends";
    dm().FDTransaction1.rollback();
    EXPECT_EQ(siguiente(), dentro + 1) << "still taken after the caller's rollback";
    ASSERT_TRUE(dm().GetNumero("ALBARAN VENTAS", despues));
    EXPECT_EQ(dentro, primero + 1);
    // With 7 as primero, dentro is 8 and despues 9: the rollback doesn't bring 8 back.
    EXPECT_EQ(despues, primero + 2);
}

TEST_F(CountersTest, CountersWorkAgainAfterTheConnectionIsReopened) {
    int a = 0, b = 0;
    ASSERT_TRUE(dm().GetNumero("PEDIDO VENTAS", a));
    // The same module object goes on to a second session, so its number calls must work there
    // without being set up again by the test.
    dm().DatabaseMAESTROS.close();
    dm().DatabaseMAESTROS.open(params());
    ASSERT_TRUE(dm().GetNumero("PEDIDO VENTAS", b));
    EXPECT_EQ(b, a + 1);
}

TEST_F(CountersTest, TwoWorkstationsNeverGetTheSameNumber) {
    auto otro = otroPuesto();
    for (TDM* m : {&dm(), otro.get()}) test::briefLockWait(m->TRProcedures);
    QSet<int> vistos;
    int n = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(dm().GetNumero("FACTURA COMPRAS", n));
        // The set drops duplicates, so 20 rounds of two calls reach 40 only if all the numbers
        // differ.
        vistos << n;
        ASSERT_TRUE(otro->GetNumero("FACTURA COMPRAS", n));
        vistos << n;
    }
    EXPECT_EQ(vistos.size(), 40);

    // And truly at once: a third attachment takes numbers on its own thread.
    std::vector<int> suyos;
    std::thread hilo([&] {
        // The connection is made and used on this thread alone, and suyos is left untouched by the
        // main thread until the join.
        db::Connection c(params());
        c.open();
        test::briefLockWait(c);
        db::StoredProcedure sp(c, "GET_NUMERO_DOCUMENTO");
        for (int i = 0; i < 40; ++i) {
            sp.setParam("NOMBRE_DOCUMENTO", "FACTURA COMPRAS");
            sp.execute();
            suyos.push_back(int(sp.param("NUMERO").asInt()));
        }
    });
    for (int i = 0; i < 40; ++i) {
        // EXPECT and not ASSERT: an ASSERT would return with hilo still joinable, and destroying
        // it then ends the whole process.
        EXPECT_TRUE(dm().GetNumero("FACTURA COMPRAS", n));
        vistos << n;
    }
    hilo.join();
    // Safe to read only after the join; 40 earlier numbers, 40 from this loop and 40 from the
    // thread make 120.
    for (int s : suyos) vistos << s;
    EXPECT_EQ(vistos.size(), 120);
}
