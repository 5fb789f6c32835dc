// Two workstations paying one document: the second cash movement of a paid
// document is refused with a Spanish message and nothing is stored twice,
// whether the other workstation saved first while this one's cash window
// was open or both save at the same moment (the document's row is locked
// for the save). Paying a document again still edits its movement, and
// opening balances (document 0) are never refused.

#include "finance_fixture.h"

#include "common/parameters.h"
#include "datamodule/areas/cash.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using test::FinanceTest;

class CobroDoble : public FinanceTest {
protected:
    void SetUp() override {
        FinanceTest::SetUp();
        exec("INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, NOMBRE) VALUES ('A', 57, 'C')");
        exec("INSERT INTO CABECERAS_ALBARANES (ALBARAN, NOMBRE) VALUES (58, 'C')");
        exec("INSERT INTO FACTURAS_PROVEEDORES (SERIE, NUMERO) VALUES ('P1', 9)");
    }
    dm::AreaCaja& caja() { return dm().Caja(); }
    qint64 movimientos(const QString& serie, int documento) {
        return count("SELECT COUNT(*) FROM MOVIMIENTOS_CAJAS WHERE COALESCE(SERIE_FACTURA, '') = :S AND DOCUMENTO = :D",
                     {{"S", serie}, {"D", documento}});
    }
    // The cash window's post; the error it shows, empty when it saved.
    QString guarda() {
        try {
            dm().TCaja->post();
        } catch (const db::Error& e) {
            return e.message();
        }
        return {};
    }
};

// The other workstation stored the payment while this one's window was
// open: this one is refused and stays in the window to be abandoned.
TEST_F(CobroDoble, AMovementStoredMeanwhileRefusesThisOne) {
    struct Caso {
        const char* serie;
        int documento;
        const char* nombre;  // as the message names it
    };
    const Caso casos[] = {{"A", 57, "A/57"}, {"", 58, "58"}, {"P1", 9, "P1/9"}, {"A", 99, "A/99"}};
    std::unique_ptr<TDM> otro = otroPuesto();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        caja().EntradaCaja(c.serie, c.documento, 10, "Cobro", "CONTADO");
        otro->Caja().EntradaCaja(c.serie, c.documento, 12, "Cobro", "CONTADO");
        DB_ASSERT_NO_THROW(otro->TCaja->post());
        otro->Caja().LiberaCaja();
        EXPECT_EQ(guarda(), QStringLiteral("El documento %1 ya tiene su movimiento de caja: lo acaba de anotar otro "
                                           "puesto. Cierre la caja y vuelva a abrirla para modificarlo.")
                                .arg(c.nombre));
        EXPECT_TRUE(dm().TCaja->isEditing()) << "still in the window";
        caja().LiberaCaja();
        EXPECT_EQ(movimientos(c.serie, c.documento), 1);
        EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM MOVIMIENTOS_CAJAS WHERE DOCUMENTO = :D", {{"D", c.documento}}), 12);
    }

    // Opened again, the window edits the one there is; so does the other
    // workstation's edit of its own movement.
    caja().EntradaCaja("A", 57, 15, "Cobro", "CONTADO");
    EXPECT_EQ(guarda(), "");
    caja().LiberaCaja();
    otro->Caja().EntradaCaja("A", 57, 16, "Cobro", "CONTADO");
    DB_ASSERT_NO_THROW(otro->TCaja->post());
    otro->Caja().LiberaCaja();
    EXPECT_EQ(movimientos("A", 57), 1);
    EXPECT_DOUBLE_EQ(num("SELECT IMPORTE FROM MOVIMIENTOS_CAJAS WHERE DOCUMENTO = 57"), 16);

    // An edit moved onto a document that has its movement is refused too.
    caja().EntradaCaja("A", 57, 15, "Cobro", "CONTADO");
    dm().TCaja->fieldByName("DOCUMENTO").setAsInt(99);
    EXPECT_FALSE(guarda().isEmpty());
    caja().LiberaCaja();

    for (int i = 0; i < 2; ++i) {
        caja().EntradaCaja("", 0, 5, "Saldo inicial", "");
        EXPECT_EQ(guarda(), "");
        caja().LiberaCaja();
    }
    EXPECT_EQ(movimientos("", 0), 2);
}

// Both save at the same moment: this one waits for the other's save on the
// invoice's row, then finds its movement and is refused.
TEST_F(CobroDoble, TwoWorkstationsAtTheSameMoment) {
    caja().EntradaCaja("A", 57, 10, "Cobro", "CONTADO");
    QString mensaje;
    {
        test::PuestoQueRetiene otro(params(), dm().DatabaseMAESTROS.attachmentId(),
                                    [](db::Connection& c, db::Transaction& t) {
                                        dm::ReservaCobroDocumento(c, &t, "A", 57, 0);
                                        db::Query::exec(c,
                                                        "INSERT INTO MOVIMIENTOS_CAJAS (ID, CAJA, SERIE_FACTURA, "
                                                        "DOCUMENTO, IMPORTE) VALUES "
                                                        "(GEN_ID(MOVIMIENTOS_CAJAS_ID_GEN, 1), '02', 'A', 57, 12)",
                                                        {}, &t);
                                    });
        mensaje = guarda();
        ASSERT_TRUE(otro.termina());
    }
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("El documento A/57 ya tiene su movimiento de caja")))
        << mensaje.toStdString();
    caja().LiberaCaja();
    EXPECT_EQ(movimientos("A", 57), 1);
    EXPECT_EQ(text("SELECT CAJA FROM MOVIMIENTOS_CAJAS"), "02");
}

}  // namespace
