// Receipt counters of the new-order popup, deleting with the user's right,
// clearing a field; against the upgraded schema.

#include "editing_fixture.h"
#include "platform/ui/support/scripted_messages.h"
#include "workshop/editing/order_commands.h"

#include <gtest/gtest.h>

namespace {

class ComandosTest : public test::EditingTest {};

TEST_F(ComandosTest, ReceiptCountersInAnyLetterCaseAndNoOther) {
    // The last three are near misses: one letter short, an unrelated name, and the word present
    // but not at the start. MATCHING lets a counter that already exists be updated instead of
    // inserted twice.
    for (const char* nombre : {"RESGUARDO", "Resguardo Tienda 2", "resguardoB", "RESGUARD", "FACTURA", "XRESGUARDO"})
        exec("UPDATE OR INSERT INTO CONTADORES (DOCUMENTO, SIGUIENTE) VALUES (:D, 1) MATCHING (DOCUMENTO)",
             {{"D", QString(nombre)}});
    QStringList c = workshop::ContadoresResguardo(dmConn());
    // Sorting makes the comparison independent of the order returned; it is case-sensitive, so
    // capitals come before small letters.
    c.sort();
    EXPECT_EQ(c, QStringList({"RESGUARDO", "Resguardo Tienda 2", "resguardoB"}));
}

TEST_F(ComandosTest, DeleteAsksAndNeedsTheRight) {
    exec("INSERT INTO REPARACIONES (NUMERO) VALUES (900020)");
    // Counts with a query of its own, so the checks look at the table and not at the dataset's
    // cursor.
    auto quedan = [&] { return scalar("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = 900020").asInt(); };
    db::TableDataset& orden = tabla("REPARACIONES");
    ASSERT_TRUE(orden.locate("NUMERO", {db::Value(900020)}));
    test::ScriptedMessages msgs;

    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaEliminar, ui::Result::No);
    EXPECT_FALSE(workshop::EliminaRegistro(orden, true));
    EXPECT_EQ(quedan(), 1);

    // The question comes before the check of the right: even a Yes is followed by the refusal, and
    // the row stays.
    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaEliminar, ui::Result::Yes);
    msgs.expect(ui::MessageKind::Information, workshop::kNoAutorizado, ui::Result::Ok);
    EXPECT_FALSE(workshop::EliminaRegistro(orden, false));
    EXPECT_EQ(quedan(), 1);

    msgs.expect(ui::MessageKind::Confirmation, workshop::kPreguntaEliminar, ui::Result::Yes);
    EXPECT_TRUE(workshop::EliminaRegistro(orden, true));
    EXPECT_EQ(quedan(), 0);
}

TEST_F(ComandosTest, DeletingWithALinesGridFocusedDeletesTheLine) {
    exec("INSERT INTO REPARACIONES (NUMERO) VALUES (900021)");
    exec("INSERT INTO LINEAS_REPARACION (ID, NUMERO, DESCRIPCION) VALUES (31, 900021, 'PANTALLA')");
    db::TableDataset& lineas = tabla("LINEAS_REPARACION");
    test::ScriptedMessages msgs;
    msgs.yes();
    EXPECT_TRUE(workshop::EliminaRegistro(lineas, true));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LINEAS_REPARACION WHERE ID = 31").asInt(), 0);
    // Only the dataset passed in loses a row; the order that owns the line must survive.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM REPARACIONES WHERE NUMERO = 900021").asInt(), 1);
}

TEST_F(ComandosTest, ClearingAFieldPutsTheOrderIntoEdit) {
    exec("INSERT INTO REPARACIONES (NUMERO, MODELO) VALUES (900022, 'X100')");
    db::TableDataset& orden = tabla("REPARACIONES");
    ASSERT_TRUE(orden.locate("NUMERO", {db::Value(900022)}));
    // The test never calls edit(), so the Edit state checked next has to come from BorraCampo,
    // which also leaves the change unposted.
    workshop::BorraCampo(orden, "MODELO");
    EXPECT_EQ(orden.state(), db::DatasetState::Edit);
    EXPECT_TRUE(orden["MODELO"].isNull());
}

}  // namespace
