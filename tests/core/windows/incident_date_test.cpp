// The incident register writing and cancelling its row of INCIDENCIAS, and
// the date picker's result.

#include "lookup_fixture.h"

#include "common/parameters.h"
#include "core/windows/date_picker.h"
#include "core/windows/incident_register.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

namespace {

// Runs with a known user in the global parameters, because the register takes the name from there
// and not from an argument. The user is set after the base class has prepared itself and cleared
// before it cleans up.
class IncidentTest : public test::WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        ParametrosUsuario.Usuario = "MARTA";
    }
    void TearDown() override {
        ParametrosUsuario.Usuario.clear();
        WindowsTest::TearDown();
    }
    qint64 filas() { return conn().scalar("SELECT COUNT(*) FROM INCIDENCIAS").asInt(); }

    test::ScriptedMessages msgs;
};

TEST_F(IncidentTest, OkWritesTheRowWithTheFixedReasonAndTheComment) {
    TFRegistroIncidencia w;
    // Set a second back so that the lower bound still holds if the stored time has lost its
    // fraction of a second.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    const int r = modal(
        w, [&] { return w.registra("RP", 57, "BORRADO REPARACION", true); },
        [&] {
            // The last argument, true, locks the reason given by the caller, leaving the user the
            // comment to fill in. Date and user are read-only.
            EXPECT_FALSE(w.eIncidencia->isEnabled());
            EXPECT_TRUE(w.eFecha->isReadOnly());
            EXPECT_TRUE(w.eUsuario->isReadOnly());
            EXPECT_EQ(w.eUsuario->text(), "MARTA");
            EXPECT_EQ(w.eDocumento->text(), "RP");
            EXPECT_EQ(w.eNumero->text(), "57");
            QTest::keyClicks(w.mNotas, "Cliente no recoge");
        });
    EXPECT_EQ(r, 1);
    db::Query q(conn(), "SELECT FECHA, USUARIO, DOCUMENTO, NUMERO, INCIDENCIA, NOTAS FROM INCIDENCIAS");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_GE(q.value("FECHA").asDateTime(), antes);
    EXPECT_LE(q.value("FECHA").asDateTime(), QDateTime::currentDateTime());
    EXPECT_EQ(q.value("USUARIO").asString(), "MARTA");
    EXPECT_EQ(q.value("DOCUMENTO").asString(), "RP");
    EXPECT_EQ(q.value("NUMERO").asInt(), 57);
    EXPECT_EQ(q.value("INCIDENCIA").asString(), "BORRADO REPARACION");
    EXPECT_EQ(q.value("NOTAS").asString(), "Cliente no recoge");
    // A second row would mean that accepting the window had written the incident twice.
    EXPECT_FALSE(q.next());
}

TEST_F(IncidentTest, AnOpenReasonIsWhatTheUserTyped) {
    TFRegistroIncidencia w;
    modal(
        w, [&] { return w.registra("FV", 12, "CAMBIO", false); },
        [&] {
            EXPECT_TRUE(w.eIncidencia->isEnabled());
            // The field starts with the proposed reason, so it is selected first and the typing
            // replaces it instead of being added to it.
            w.eIncidencia->selectAll();
            QTest::keyClicks(w.eIncidencia, "Cambio de forma de pago");
        });
    EXPECT_EQ(conn().scalar("SELECT INCIDENCIA FROM INCIDENCIAS WHERE DOCUMENTO = 'FV' AND NUMERO = 12").asString(),
              "Cambio de forma de pago");
}

TEST_F(IncidentTest, CancelLeavesNoRow) {
    TFRegistroIncidencia w;
    const int r = modal(
        w, [&] { return w.registra("RP", 57, "BORRADO", true); }, [] {}, false);
    // Cancelling returns 2, not the 0 of QDialog::Rejected, so a caller must not treat a non-zero
    // result as consent.
    EXPECT_EQ(r, 2);
    EXPECT_EQ(filas(), 0);
}

TEST_F(IncidentTest, AReasonTooLongIsRefusedAndTheWindowStaysOpen) {
    TFRegistroIncidencia w;
    msgs.expect(ui::MessageKind::Error, "La incidencia no puede tener más de 50 caracteres.", ui::Result::Ok);
    bool abierta = false;
    // 51 characters, one over the limit of 50, passed in by the caller: the length is checked on
    // accepting, not just while typing.
    const int r = modal(
        w, [&] { return w.registra("RP", 1, QString(51, 'x'), false); },
        [&] {
            w.accept();
            // Read between accept and reject, because after reject the window is closed in either
            // case.
            abierta = w.isVisible();
            w.reject();
        });
    EXPECT_TRUE(abierta);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(filas(), 0);
}

TEST_F(IncidentTest, DatePickerStartsTodayOnMondayWeeksAndReturnsTheChosenDay) {
    struct Caso {
        Qt::Key tecla;
        int resultado;
    } casos[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto& c : casos) {
        TFSelFecha w;
        EXPECT_EQ(w.Calendario->selectedDate(), QDate::currentDate());
        EXPECT_EQ(w.Calendario->firstDayOfWeek(), Qt::Monday);
        // A fixed day other than the initial one, so that a picker returning today's date would
        // fail; February 29 also needs the leap year kept.
        const QDate dia(2024, 2, 29);
        const int r = modal(
            w, [&] { return w.exec(); },
            [&] {
                w.Calendario->setSelectedDate(dia);
                // The calendar handles its keys in an inner table view, so the key goes there and
                // not to the dialog.
                auto* vista = w.Calendario->findChild<QTableView*>();
                ASSERT_NE(vista, nullptr);
                QTest::keyClick(vista, c.tecla);
            });
        EXPECT_EQ(r, c.resultado);
        // Holds after Escape as well: Fecha gives the selected day even when the dialog was
        // rejected, so callers have to look at the result of exec first.
        EXPECT_EQ(w.Fecha(), dia);
    }
}

}  // namespace
