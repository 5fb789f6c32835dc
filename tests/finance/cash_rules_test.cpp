// The cash rules on the data module's datasets: the change, the incident of
// a deleted movement, one cash movement per paid document (a delivery note
// without series too), the economic movement of a document per day, the
// views and their balance, collections and payments on account, and the
// emptying of the cash boxes in one transaction.

#include "finance_fixture.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "datamodule/areas/cash.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

using test::FinanceTest;

class ReglasCaja : public FinanceTest {
protected:
    dm::AreaCaja& caja() { return dm().Caja(); }
    // A cash movement booked as TFCaja books it, with `entregado` handed over.
    void paga(const QString& serie, int documento, double importe, std::optional<double> entregado = {}) {
        caja().EntradaCaja(serie, documento, importe, "Concepto", "CONTADO");
        if (entregado) dm().TCaja->fieldByName("ENTREGADO").setAsMoney(*entregado);
        dm().TCaja->post();
        caja().LiberaCaja();
    }
    qint64 movimientosCaja() { return count("SELECT COUNT(*) FROM MOVIMIENTOS_CAJAS"); }
};

TEST_F(ReglasCaja, TheChangeIsWhatWasHandedOverLessTheAmount) {
    struct Caso {
        double importe;
        std::optional<double> entregado;
        std::optional<double> cambio;
    };
    const Caso casos[] = {
        {23.40, 50.00, 26.60}, {-10.00, 20.00, 10.00}, {17.5, 20, 2.5}, {17.5, {}, {}}, {17.5, 0, {}},
    };
    int documento = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.importe);
        caja().EntradaCaja("A", ++documento, c.importe, "Pago", "CONTADO");
        db::Dataset& t = *dm().TCaja;
        if (c.entregado) t["ENTREGADO"].setAsMoney(*c.entregado);
        if (c.cambio) EXPECT_DOUBLE_EQ(t["calCambio"].asDouble(), *c.cambio) << "shown while typing";
        else EXPECT_TRUE(t["calCambio"].isNull());
        DB_ASSERT_NO_THROW(t.post());
        const db::Value guardado =
            scalar("SELECT CAMBIO FROM MOVIMIENTOS_CAJAS WHERE DOCUMENTO = :D", {{"D", documento}});
        // An empty change is stored as the money columns' default, 0.
        EXPECT_DOUBLE_EQ(guardado.asDouble(), c.cambio.value_or(0));
        caja().LiberaCaja();
    }
}

// Paying a document again edits its movement; an invoice, a delivery note
// (no series) and two notes of one day keep their own; an opening balance
// (document 0) is always a new one.
TEST_F(ReglasCaja, ADocumentHasOneCashMovement) {
    paga("A", 57, 100);
    paga("A", 57, 80);
    EXPECT_EQ(movimientosCaja(), 1);
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM MOVIMIENTOS_CAJAS"), 80);

    paga("", 57, 30);  // delivery note 57
    paga("", 57, 35);
    paga("", 58, 40);  // another note of the day
    EXPECT_EQ(movimientosCaja(), 3);
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM MOVIMIENTOS_CAJAS WHERE SERIE_FACTURA IS NULL AND DOCUMENTO = 57"), 35);
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM MOVIMIENTOS_CAJAS WHERE SERIE_FACTURA = 'A'"), 80);

    paga("", 0, 10);
    paga("", 0, 20);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS_CAJAS WHERE DOCUMENTO = 0"), 2);

    EXPECT_EQ(text("SELECT CAJA || '|' || FORMA_PAGO || '|' || CONCEPTO FROM MOVIMIENTOS_CAJAS WHERE ID = "
                   "(SELECT MIN(ID) FROM MOVIMIENTOS_CAJAS)"),
              "01|CONTADO|Concepto");
    // TCaja is back under the balances on its index.
    EXPECT_FALSE(dm().TCaja->isActive());
    EXPECT_EQ(static_cast<db::TableDataset*>(dm().TCaja)->indexName(), "IDX_MOVIMIENTOS_CAJAS");
    EXPECT_EQ(dm().TCaja->master(), dm().dsQCaja);
}

TEST_F(ReglasCaja, ADeletedCashMovementIsRecordedAndEmptyingTheBoxesIsOneTransaction) {
    ParametrosUsuario.Caja = "01";
    paga("A", 125, 10);
    ParametrosUsuario.Caja = "02";
    paga("A", 126, 20);
    paga("", 0, 5);
    dm().QCaja->open();
    ASSERT_TRUE(dm().QCaja->locate("CAJA", {db::Value("02")}));
    dm().TCaja->open();
    ASSERT_TRUE(dm().TCaja->locate("DOCUMENTO", {db::Value(126)}));
    DB_ASSERT_NO_THROW(dm().TCaja->deleteRecord());
    EXPECT_EQ(text("SELECT DOCUMENTO || '|' || NUMERO || '|' || INCIDENCIA FROM INCIDENCIAS"),
              "MC|126|BORRADO MOVIMIENTO DE CAJA 02 - Doc. 126");
    dm().TCaja->close();
    dm().QCaja->close();

    exec("DELETE FROM INCIDENCIAS");
    EXPECT_EQ(caja().NumeroMovimientosCajas(), 2);
    // A failing insert of incidents leaves every movement where it was.
    exec("CREATE EXCEPTION BRV_NO 'no'");
    exec(
        "CREATE TRIGGER BRV_NO_INC FOR INCIDENCIAS BEFORE INSERT AS BEGIN "
        "IF (NEW.NUMERO = 0) THEN EXCEPTION BRV_NO; END");
    EXPECT_THROW(caja().BorraMovimientosCajas(), db::Error);
    EXPECT_EQ(movimientosCaja(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS"), 0);
    exec("DROP TRIGGER BRV_NO_INC");

    EXPECT_EQ(caja().BorraMovimientosCajas(), 2);
    EXPECT_EQ(movimientosCaja(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM INCIDENCIAS WHERE DOCUMENTO = 'MC' AND INCIDENCIA IN "
                    "('BORRADO MOVIMIENTO DE CAJA 01 - Doc. 125', 'BORRADO MOVIMIENTO DE CAJA 02 - Doc. 0')"),
              2);
}

class MovimientosEconomicos : public FinanceTest {
protected:
    dm::AreaCaja& caja() { return dm().Caja(); }
    dm::ApunteDocumento apunte(const QString& documento, double importe, const QDate& fecha, const QString& tipo = "V",
                               const QString& serie = "A") {
        return {"Cliente SL", serie, documento, "N/Fra Ventas" + documento, fecha, tipo, importe};
    }
    qint64 movimientos() { return count("SELECT COUNT(*) FROM MOVIMIENTOS"); }
};

// The same document booked twice on one day keeps one movement with the
// last amount; on another day it gets a second one; a delivery note
// without series keeps its own.
TEST_F(MovimientosEconomicos, ADocumentIsBookedOncePerDay) {
    const QDate hoy = QDate::currentDate();
    caja().ApuntaMovimiento(apunte("57", -100, hoy));
    caja().ApuntaMovimiento(apunte("57", -120, hoy));
    EXPECT_EQ(movimientos(), 1);
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM MOVIMIENTOS"), -120);
    caja().ApuntaMovimiento(apunte("57", -120, hoy.addDays(1)));
    EXPECT_EQ(movimientos(), 2);
    caja().ApuntaMovimiento(apunte("7", -30, hoy, "V", ""));
    caja().ApuntaMovimiento(apunte("8", -40, hoy, "V", ""));
    EXPECT_EQ(movimientos(), 4);
    EXPECT_EQ(text("SELECT EMPRESA || '|' || CAJA || '|' || DESCRIPCION FROM MOVIMIENTOS WHERE DOCUMENTO = '7'"),
              "Cliente SL|01|N/Fra Ventas7");
    // The selection record names the last document booked.
    EXPECT_EQ(dm().TWMovimientos->fieldByName("DOCUMENTO").asString(), "8");
    EXPECT_TRUE(dm().TWMovimientos->fieldByName("SERIE_FACTURA").isNull());
}

// The views select by customer, by document (one without series too) and
// by box and date; the balance sums what is shown.
TEST_F(MovimientosEconomicos, TheViewsAndTheirBalance) {
    const QDate hoy = QDate::currentDate();
    caja().ApuntaMovimiento(apunte("1", -100, hoy));
    caja().ApuntaMovimiento(apunte("2", -50, hoy.addDays(-3)));
    caja().ApuntaMovimiento(apunte("9", -30, hoy, "V", ""));
    exec(
        "INSERT INTO MOVIMIENTOS (FECHA, TIPO, DOCUMENTO, IMPORTE, EMPRESA, CAJA) "
        "VALUES (CURRENT_DATE, 'V', '1', -7, 'Otro SA', '02')");

    caja().VistaMovimientos(1);
    EXPECT_DOUBLE_EQ(caja().SaldoMovimientos(), -30) << "the note without series, last booked";
    EXPECT_TRUE(dm().TMovimientos->eof() || dm().TMovimientos->recNo() == dm().TMovimientos->recordCount())
        << "the walk leaves the last movement current";
    caja().SeleccionaCliente("Cliente SL");
    caja().VistaMovimientos(0);
    EXPECT_DOUBLE_EQ(caja().SaldoMovimientos(), -180);
    EXPECT_EQ(caja().Vista(), 0);

    // By box and date: today's of box 01.
    caja().ApuntaMovimiento(apunte("1", -100, hoy));
    caja().VistaMovimientos(2);
    EXPECT_DOUBLE_EQ(caja().SaldoMovimientos(), -130);
}

// "Cobro" books the opposite amount; "A Cuenta" the amount typed, positive
// on the sales side and negative on the purchase side; each today, in the
// user's box, and the view shows it.
TEST_F(MovimientosEconomicos, CollectionsAndPaymentsOnAccount) {
    const QDate hace = QDate::currentDate().addDays(-10);
    caja().ApuntaMovimiento(apunte("1", -100, hace));
    caja().VistaMovimientos(1);
    EXPECT_DOUBLE_EQ(caja().SaldoMovimientos(), -100);
    ParametrosUsuario.Caja = "03";
    caja().CobraMovimiento();
    EXPECT_DOUBLE_EQ(caja().SaldoMovimientos(), 0);
    EXPECT_EQ(text("SELECT DESCRIPCION || '|' || CAJA || '|' || IMPORTE FROM MOVIMIENTOS WHERE FECHA = CURRENT_DATE"),
              "Cobro N/Fra Ventas1|03|100.0000");

    struct Caso {
        const char* tipo;
        double esperado;
    };
    for (const Caso& c : {Caso{"V", 25}, Caso{"C", -25}}) {
        SCOPED_TRACE(c.tipo);
        exec("DELETE FROM MOVIMIENTOS");
        caja().ApuntaMovimiento(apunte("5", c.tipo == QString("V") ? -60 : 60, hace, c.tipo));
        caja().VistaMovimientos(1);
        caja().PagoACuenta(25);
        EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM MOVIMIENTOS WHERE DESCRIPCION = 'A cuenta N/Fra Ventas5'"),
                         c.esperado);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS"), 2);
    }
    caja().CobraMovimiento();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS WHERE DESCRIPCION STARTING WITH 'Pago '"), 1);
}

// A new movement takes the selection's document and customer and today;
// after its save the balance is asked for, and a failure there is no error
// of the save.
TEST_F(MovimientosEconomicos, ANewMovementTakesTheSelectionAndAsksForTheBalance) {
    caja().ApuntaMovimiento(apunte("4", -10, QDate::currentDate().addDays(-1)));
    caja().VistaMovimientos(1);
    int pedidos = 0;
    auto& slot = registry::entradas().TFMantenimientoMovimientos.CalculaSaldo;
    const auto antes = slot;
    slot = [&] {
        ++pedidos;
        throw std::runtime_error("la ventana no está abierta");
    };
    db::Dataset& m = *dm().TMovimientos;
    m.append();
    EXPECT_EQ(m["DOCUMENTO"].asString(), "4");
    EXPECT_EQ(m["EMPRESA"].asString(), "Cliente SL");
    EXPECT_EQ(m["FECHA"].asDate(), QDate::currentDate());
    m["IMPORTE"].setAsMoney(3);
    DB_ASSERT_NO_THROW(m.post());
    slot = antes;
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMIENTOS WHERE DOCUMENTO = '4' AND TIPO = 'V' AND SERIE_FACTURA = 'A'"), 2)
        << "the new one belongs to the document shown";
}

}  // namespace
