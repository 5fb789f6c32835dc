// The application-wide key filter: the keypad's decimal key and the
// cash-sale keys F11 and F6.

#include "common/parameters.h"
#include "core/startup/keyboard_filter.h"
#include "platform/ui/support/scripted_messages.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace {

// A control that counts the F-key releases that reach it.
class Receptor : public QLineEdit {
public:
    // Reset to 0 for each case in CashKeysAskOnReleaseAndPassOn, so 1 at the end means this
    // round's release got through the filter.
    int liberadas = 0;

protected:
    void keyReleaseEvent(QKeyEvent* e) override {
        // Only the key is looked at, so an auto-repeated release would count too. The base class
        // still gets the event afterwards.
        if (e->key() == Qt::Key_F11 || e->key() == Qt::Key_F6) ++liberadas;
        QLineEdit::keyReleaseEvent(e);
    }
};

class Teclado : public ::testing::Test {
protected:
    // ParametrosUsuario is a global that the tests write to. It is put back to its defaults before
    // and after each test, so a SimboloDecimal or Contados set in one cannot reach the next.
    void SetUp() override { ParametrosUsuario = TipoParametrosUsuario(); }
    void TearDown() override { ParametrosUsuario = TipoParametrosUsuario(); }
    // Declared before campo_, so the filter is built first and destroyed last: it exists for the
    // whole life of the field whose keys it handles.
    TFiltroTeclado filtro_;
    Receptor campo_;
};

TEST_F(Teclado, KeypadDecimalTypesTheUsersSymbol) {
    struct Caso {
        int simbolo;
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        QString escrito;
    };
    // Symbol 0 turns either keypad key into a point, 1 turns either into a comma, and 2 keeps the
    // character of the key pressed. With symbol 1, the keypad's period after "12" must therefore
    // give "12,".
    const Caso casos[] = {
        {0, Qt::Key_Comma, Qt::KeypadModifier, "."},
        {0, Qt::Key_Period, Qt::KeypadModifier, "."},
        {1, Qt::Key_Period, Qt::KeypadModifier, ","},
        {1, Qt::Key_Comma, Qt::KeypadModifier, ","},
        {2, Qt::Key_Period, Qt::KeypadModifier, "."},
        {2, Qt::Key_Comma, Qt::KeypadModifier, ","},
        // The main keyboard's keys are left alone.
        {1, Qt::Key_Period, Qt::NoModifier, "."},
        {0, Qt::Key_Comma, Qt::NoModifier, ","},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.simbolo);
        ParametrosUsuario.SimboloDecimal = c.simbolo;
        campo_.setText("12");
        campo_.setCursorPosition(2);
        QTest::keyClick(&campo_, c.tecla, c.mods);
        EXPECT_EQ(campo_.text(), "12" + c.escrito);
    }
}

TEST_F(Teclado, NumLockOffLeavesTheKeypadDelete) {
    ParametrosUsuario.SimboloDecimal = 1;
    campo_.setText("123");
    // The cursor stands after the "1", so a real Delete removes the "2" and leaves "13". Had the
    // filter taken the key for the decimal one, the text would be "1,23".
    campo_.setCursorPosition(1);
    QTest::keyClick(&campo_, Qt::Key_Delete, Qt::KeypadModifier);
    EXPECT_EQ(campo_.text(), "13");
}

TEST_F(Teclado, CashKeysAskOnReleaseAndPassOn) {
    struct Caso {
        bool contados;
        Qt::Key tecla;
        std::optional<ui::Result> respuesta;  // nothing: no question
        int facturas, albaranes;
    };
    // Both keys ask with the same words, so only the counters tell them apart: F11 answered Yes
    // runs CreaFacturaContado, F6 runs CreaAlbaranContado. With Contados off nothing is asked and
    // neither runs.
    const Caso casos[] = {
        {true, Qt::Key_F11, ui::Result::Yes, 1, 0}, {true, Qt::Key_F6, ui::Result::Yes, 0, 1},
        {true, Qt::Key_F11, ui::Result::No, 0, 0},  {false, Qt::Key_F11, std::nullopt, 0, 0},
        {false, Qt::Key_F6, std::nullopt, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(int(c.tecla));
        test::ScriptedMessages msgs;
        if (c.respuesta) msgs.expect(ui::MessageKind::Confirmation, "¿Crear factura de contado?", *c.respuesta);
        int facturas = 0, albaranes = 0;
        // The callbacks capture this round's local counters by reference, so they have to be
        // assigned again in each round before a key is sent.
        filtro_.CreaFacturaContado = [&] { ++facturas; };
        filtro_.CreaAlbaranContado = [&] { ++albaranes; };
        ParametrosUsuario.Contados = c.contados;
        campo_.liberadas = 0;
        QTest::keyPress(&campo_, c.tecla);
        EXPECT_EQ(msgs.count(), 0);  // nothing on the press
        QTest::keyRelease(&campo_, c.tecla);
        EXPECT_EQ(msgs.count(), c.respuesta ? 1 : 0);
        EXPECT_EQ(facturas, c.facturas);
        EXPECT_EQ(albaranes, c.albaranes);
        // The release must reach the control whatever happened before: question accepted, refused
        // or not asked.
        EXPECT_EQ(campo_.liberadas, 1);
    }
}

TEST_F(Teclado, HeldF11AsksOnce) {
    ParametrosUsuario.Contados = true;
    test::ScriptedMessages msgs;
    msgs.expect(ui::MessageKind::Confirmation, "¿Crear factura de contado?", ui::Result::No);
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the event as auto-repeat. Three such press and release pairs
        // imitate a key held down, and none of them may raise the question.
        QKeyEvent p(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, QString(), true);
        QKeyEvent r(QEvent::KeyRelease, Qt::Key_F11, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&campo_, &p);
        QCoreApplication::sendEvent(&campo_, &r);
    }
    EXPECT_EQ(msgs.count(), 0);
    // QTest sends a release without the auto-repeat mark, which stands for the finger leaving the
    // key; this one asks.
    QTest::keyRelease(&campo_, Qt::Key_F11);
    EXPECT_EQ(msgs.count(), 1);
}

TEST_F(Teclado, AFailingCashWindowIsReported) {
    ParametrosUsuario.Contados = true;
    test::ScriptedMessages msgs;
    msgs.yes().acknowledgeNotices();
    // The Yes answer lets this callback run and throw. The exception has to end as a second
    // message with its own text, because Qt does not support exceptions that escape from event
    // handling.
    filtro_.CreaFacturaContado = [] { throw std::runtime_error("Sin cliente de contado"); };
    QTest::keyRelease(&campo_, Qt::Key_F11);
    EXPECT_EQ(msgs.texts(), (QStringList{"¿Crear factura de contado?", "Sin cliente de contado"}));
}

}  // namespace
