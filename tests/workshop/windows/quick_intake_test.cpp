// The quick intake: its drop-down lists and the orders it creates, each
// saved on its own and numbered from the chosen counter, told by count.

#include "windows_fixture.h"

#include "datamodule/areas/repairs.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/support/scripted_messages.h"
#include "workshop/windows/quick_intake.h"

#include <QLineEdit>
#include <QProgressBar>

#include <gtest/gtest.h>

using namespace workshop;

namespace {

// Seeds two customers, two counters and four models, enough for each list to have something to
// leave out or to merge. The window's methods are called directly, without showing it.
class EntradaRapidaTest : public test::VentanasTest {
protected:
    void SetUp() override {
        VentanasTest::SetUp();
        exec("INSERT INTO CLIENTES (NOMBRE) VALUES ('EMPRESA FLOTA')");
        exec("INSERT INTO CLIENTES (NOMBRE) VALUES ('OTRA COSA')");
        exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('RESGUARDO TALLER', 500)");
        exec("INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES ('PRESUPUESTO', 7)");
        for (const char* m : {"SONY;TV;KDL40", "SONY;TV;KDL50", "SONY;RADIO;ICF", "LG;TV;X1"}) {
            // The parts are brand, type and model, in that order, matching the columns of the
            // INSERT.
            const QStringList p = QString(m).split(';');
            exec("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES (:A, :B, :C)",
                 {{"A", p[0]}, {"B", p[1]}, {"C", p[2]}});
        }
        dm().TReparaciones->open();
    }
    // The brand has to be set before the type and the model, since a new brand empties both. The
    // unit count is passed as text so that a test can enter something that is not a number.
    void rellena(TFReciclado& w, const QString& unidades) {
        w.cbEmpresa->setEditText("EMPRESA FLOTA");
        w.cbMarca->setEditText("SONY");
        w.cbTipo->setEditText("TV");
        w.cbModelo->setEditText("KDL40");
        w.eSuReferencia->setText("LOTE-9");
        w.cbContador->setEditText("RESGUARDO TALLER");
        w.eUnidades->setText(unidades);
    }
    int ordenes() { return int(scalar("SELECT COUNT(*) FROM REPARACIONES").asInt()); }
};

}  // namespace

TEST_F(EntradaRapidaTest, ListsFollowTheChoices) {
    TFReciclado w(dm());
    // Three of the four catalogue rows are SONY, so the list must merge repeated brands.
    EXPECT_EQ(w.cbMarca->count(), 2);  // LG, SONY
    w.cbMarca->setEditText("SONY");
    EXPECT_EQ(w.Tipos(), (QStringList{"RADIO", "TV"}));
    w.cbTipo->setEditText("TV");
    // KDL50 is already entered, yet KDL40 is still offered: the model list is narrowed by brand
    // and type, not by the text in its own box.
    w.cbModelo->setEditText("KDL50");
    EXPECT_EQ(w.Modelos(), (QStringList{"KDL40", "KDL50"}));
    w.cbMarca->setEditText("LG");  // a new brand empties type and model
    EXPECT_TRUE(w.cbTipo->currentText().isEmpty());
    EXPECT_TRUE(w.cbModelo->currentText().isEmpty());
    // PRESUPUESTO also has a row in CONTADORES but must not be offered here.
    EXPECT_EQ(w.Contadores(), QStringList{"RESGUARDO TALLER"});
    // The typed text matches in lower case and in the middle of the name. antesDeAbrir is called
    // by hand to refill the list as if it were being opened, and the single match replaces the
    // typed text.
    w.cbEmpresa->setEditText("flo");
    w.cbEmpresa->antesDeAbrir();
    EXPECT_EQ(w.cbEmpresa->count(), 1);
    EXPECT_EQ(w.cbEmpresa->currentText(), "EMPRESA FLOTA");
}

// The counter starts at 500, so three units take 500, 501 and 502 and leave 503 as the next
// number.
TEST_F(EntradaRapidaTest, CreatesTheOrdersFromTheChosenCounter) {
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Information, QStringLiteral("Creadas 3 reparaciones."), ui::Result::Ok);
    TFReciclado w(dm());
    rellena(w, "3");
    EXPECT_EQ(w.GenerarReparaciones(), 3);
    // The chosen counter is also left in the data module's repairs area, so the choice reaches
    // beyond this window.
    EXPECT_EQ(dm().Reparaciones().NombreContadorResguardo, "RESGUARDO TALLER");
    EXPECT_EQ(w.Progreso->value(), 3);
    db::Query q(dmConn(),
                "SELECT NUMERO, PROCESO, NOMBRE, MARCA, TIPO_APARATO, MODELO, SU_REFERENCIA "
                "FROM REPARACIONES ORDER BY NUMERO");
    q.execute();
    QStringList filas;
    while (q.next()) {
        QStringList f;
        // The seven values follow the SELECT list and are joined by spaces, so the 4 after the
        // number is PROCESO.
        for (int i = 0; i < 7; ++i) f << q.value(i).asString();
        filas << f.join(' ');
    }
    EXPECT_EQ(filas,
              (QStringList{"500 4 EMPRESA FLOTA SONY TV KDL40 LOTE-9", "501 4 EMPRESA FLOTA SONY TV KDL40 LOTE-9",
                           "502 4 EMPRESA FLOTA SONY TV KDL40 LOTE-9"}));
    EXPECT_EQ(scalar("SELECT SIGUIENTE FROM CONTADORES WHERE DOCUMENTO = 'RESGUARDO TALLER'").asInt(), 503);
}

// A count that is not a number is refused with a message quoting it. The result is 0, the number
// of orders created, and the table stays empty.
TEST_F(EntradaRapidaTest, RefusedCountCreatesNothing) {
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Error, QStringLiteral("tres no es un número."), ui::Result::Ok);
    TFReciclado w(dm());
    rellena(w, "tres");
    EXPECT_EQ(w.GenerarReparaciones(), 0);
    EXPECT_EQ(ordenes(), 0);
}

// The run must not be one transaction: the third order fails, yet the two before it remain, and
// the message and the return value both say 2.
TEST_F(EntradaRapidaTest, AFailureStopsTheRunAndKeepsTheOrdersBefore) {
    exec("CREATE EXCEPTION E_PRUEBA 'tercera orden rechazada'");
    // The trigger picks its victim by number. With the counter starting at 500, number 502 is the
    // third order; another starting value would move the failure or avoid it.
    exec(
        "CREATE TRIGGER T_PRUEBA FOR REPARACIONES BEFORE INSERT AS BEGIN "
        "IF (NEW.NUMERO = 502) THEN EXCEPTION E_PRUEBA; END");
    test::ScriptedMessages msgs;
    // The error notice is not scripted with its full text. It is acknowledged here and searched
    // for the trigger's message after the run.
    msgs.acknowledgeNotices();
    // The order left half-inserted is cancelled as the module asks.
    msgs.expect(ui::MessageKind::Confirmation, "Anular los cambios efectuados?", ui::Result::Yes);
    TFReciclado w(dm());
    rellena(w, "3");
    // The closing count is still shown after a failure, so it is scripted as well.
    msgs.expect(ui::MessageKind::Information, QStringLiteral("Creadas 2 reparaciones."), ui::Result::Ok);
    EXPECT_EQ(w.GenerarReparaciones(), 2);
    EXPECT_TRUE(msgs.texts().join('|').contains("tercera orden rechazada")) << msgs.texts().join('|').toStdString();
    // The first two were saved and stay; the third is nowhere.
    EXPECT_EQ(scalar("SELECT LIST(NUMERO, ',') FROM (SELECT NUMERO FROM REPARACIONES ORDER BY NUMERO)").asString(),
              "500,501");
    // The bar counts saved orders, so it stops at 2 of 3.
    EXPECT_EQ(w.Progreso->value(), 2);
    // The shared order table must not be left in the middle of an insert, or whoever uses it next
    // would inherit the rejected record.
    EXPECT_FALSE(dm().TReparaciones->isEditing());
}
