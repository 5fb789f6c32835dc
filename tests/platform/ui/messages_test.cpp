/*
 * Checks message boxes from the caller's side and from the screen's. Calls on ui::Messages reach
 * the current responder, which test::ScriptedMessages becomes for as long as it lives, answering
 * from its queue in order. The DialogResponder tests open real boxes instead; respond() blocks in
 * a modal loop, so each queues a zero timer first, and that timer works the box from inside the
 * loop. Other tests cover the script's own faults, the exceptions ui::guard turns into messages,
 * and an error raised with no responder set.
 */
#include "platform/ui/messages.h"
#include "platform/ui/message_captions.h"
#include "platform/ui/support/scripted_messages.h"

#include "platform/db/error.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using ui::MessageKind;
using ui::Messages;
using ui::Result;

TEST(ScriptedMessages, RecordsEveryMessageAndAnswersInOrder) {
    test::ScriptedMessages msgs;
    // Each call below takes one entry: yes for confirm, cancel for askOk, ok for the error, "Juan"
    // for the input, cancel for the password.
    msgs.yes().cancel().ok().type("Juan").cancel();

    EXPECT_EQ(Messages::confirm("¿Borrar todas las incidencias?"), Result::Yes);
    EXPECT_FALSE(Messages::askOk("¿Desea crear una ficha para este cliente?"));
    Messages::error("No puedo obtener Número de Albarán");
    EXPECT_EQ(Messages::input("Personalización Columnas", "Título Columna"), QString("Juan"));
    // Cancelling gives no value at all, which a caller can tell from an empty text accepted with
    // Ok.
    EXPECT_EQ(Messages::password("Introduzca contraseña", "Password:"), std::nullopt);

    ASSERT_EQ(msgs.count(), 5);
    const auto& m = msgs.messages();
    EXPECT_EQ(m[0].kind, MessageKind::Confirmation);
    // confirm() was given only a text, so this caption and the Yes and No buttons are its
    // defaults.
    EXPECT_EQ(m[0].caption, "Confirmación");
    EXPECT_EQ(m[0].buttons, (QList<Result>{Result::Yes, Result::No}));
    EXPECT_EQ(m[1].buttons, (QList<Result>{Result::Ok, Result::Cancel}));
    EXPECT_EQ(m[2].kind, MessageKind::Error);
    EXPECT_EQ(m[2].text, "No puedo obtener Número de Albarán");
    EXPECT_EQ(m[3].kind, MessageKind::Input);
    EXPECT_EQ(m[3].caption, "Personalización Columnas");
    EXPECT_EQ(m[3].text, "Título Columna");
    EXPECT_EQ(m[4].kind, MessageKind::Password);
    EXPECT_EQ(m[4].answer, Result::Cancel);
}

TEST(ScriptedMessages, ExpectChecksKindAndText) {
    test::ScriptedMessages msgs;
    msgs.expect(MessageKind::Information, "No hay stock de este artículo.", Result::Ok);
    Messages::information("No hay stock de este artículo.");
    // Nothing pending means the entry was used up; a mismatch in kind, text or button would
    // already have failed the test.
    EXPECT_EQ(msgs.pending(), 0);
}

TEST(ScriptedMessages, AcknowledgesNoticesWithoutTakingFromTheQueue) {
    test::ScriptedMessages msgs;
    // The warning has a single button and is answered without the queue, so the No is still there
    // for the question. Without this setting the warning would take the No. Both messages are
    // recorded either way.
    msgs.acknowledgeNotices().no();
    Messages::warning("Aviso");
    EXPECT_EQ(Messages::confirm("¿Seguir?"), Result::No);
    EXPECT_EQ(msgs.texts(), (QStringList{"Aviso", "¿Seguir?"}));
}

// The responder must turn a forgotten or wrong script into a test failure.
TEST(ScriptedMessages, FailsTheTestOnScriptFaults) {
    // The macro wants exactly one non-fatal failure containing the given text, so each script
    // below is wrong in one respect only. The responder lives inside the braces because its
    // destructor can fail too. Here the queue is empty and the box offers Yes and No, so the
    // fallback answer is No.
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedMessages msgs;
            EXPECT_EQ(Messages::confirm("¿Borrar?"), Result::No);  // safe answer
        },
        "Unanswered message: confirmation \"¿Borrar?\"");
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedMessages msgs;
            msgs.expect(MessageKind::Confirmation, "¿Borrar?", Result::Yes);
            Messages::confirm("¿Anular?");
        },
        "Expected the message \"¿Borrar?\"");
    // The text matches and Ok fits an error box, which leaves the kind as the only difference.
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedMessages msgs;
            msgs.expect(MessageKind::Warning, "x", Result::Ok);
            Messages::error("x");
        },
        "Expected a warning message");
    // The plain yes() checks neither kind nor text, but Yes is not offered by an Ok and Cancel
    // box.
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedMessages msgs;
            msgs.yes();
            Messages::confirm("¿Crear ficha?", ui::Buttons::OkCancel);
        },
        "is not a button of");
    // No message is ever raised, so the failure comes from the destructor at the closing brace.
    EXPECT_NONFATAL_FAILURE(
        {
            test::ScriptedMessages msgs;
            msgs.expect(MessageKind::Confirmation, "¿Borrar?", Result::Yes);
        },
        "left unused; first expected: ¿Borrar?");
}

TEST(ScriptedMessages, RestoresThePreviousResponder) {
    test::ScriptedMessages outer;
    {
        // The inner responder remembers the outer one and puts it back when it goes. This holds
        // only if responders are destroyed in the reverse order of their creation, as nested
        // scopes do.
        test::ScriptedMessages inner;
        EXPECT_EQ(Messages::responder(), &inner);
    }
    EXPECT_EQ(Messages::responder(), &outer);
}

TEST(MessagesGuard, ShowsErrorsAndSwallowsAborts) {
    test::ScriptedMessages msgs;
    // Two messages are scripted for three exceptions: the Abort must stay silent. If it raised a
    // message, that would use up the first entry and fail on its text.
    msgs.expect(MessageKind::Error, "violation of PRIMARY or UNIQUE KEY", Result::Ok)
        .expect(MessageKind::Error, "Albarán facturado. No se puede modificar.", Result::Ok);

    // guard() answers true when the body runs to its end and false when it threw, whether or not a
    // message was shown.
    EXPECT_TRUE(ui::guard([] {}));
    EXPECT_FALSE(ui::guard([] { throw db::Abort(); }));
    EXPECT_FALSE(ui::guard([] { throw db::Error("violation of PRIMARY or UNIQUE KEY"); }));
    EXPECT_FALSE(ui::guard([] { throw std::runtime_error("Albarán facturado. No se puede modificar."); }));
    EXPECT_EQ(msgs.count(), 2);
}

// The real boxes: Spanish buttons that map back to the system's results.
TEST(DialogResponder, MapsTheClickedButtonToItsResult) {
    struct Case {
        Result click;
        QString caption;
    };
    for (const Case& c : {Case{Result::No, "No"}, Case{Result::Yes, "Sí"}, Case{Result::Cancel, "Cancelar"}}) {
        ui::DialogResponder dialogs(false);
        ui::Message m{MessageKind::Confirmation,
                      "¿Crear factura de contado?",
                      "Confirmación",
                      {Result::Yes, Result::No, Result::Cancel},
                      Result::Yes,
                      {}};
        QString seen;
        // Queued before respond(), which does not return until the box closes. An ASSERT in here
        // leaves only the lambda, not the test.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == c.caption) b->click();
        });
        EXPECT_EQ(dialogs.respond(m).result, c.click) << c.caption.toStdString();
        EXPECT_EQ(seen, "¿Crear factura de contado?");
    }
}

// Buttons with captions of their own still answer their results.
TEST(DialogResponder, ButtonsWithTheirOwnCaptions) {
    for (const auto& [caption, result] : {std::pair{"Pagada", Result::Yes}, std::pair{"Pendiente", Result::No},
                                          std::pair{"Cancelar", Result::Cancel}}) {
        ui::DialogResponder dialogs(false);
        ui::Message m;
        m.kind = MessageKind::Confirmation;
        m.text = "Por favor, establezca el estado de pago de la factura";
        m.buttons = {Result::Yes, Result::No, Result::Cancel};
        // The captions go by position: Pagada for Yes, Pendiente for No, Cancelar for Cancel. The
        // object is not passed to respond(); it takes effect by being alive during the call.
        const ui::ButtonCaptions captions({"Pagada", "Pendiente", "Cancelar"});
        QStringList seen;
        // The caption is copied into the capture, because C++17 does not let a lambda capture a
        // structured binding by name.
        QTimer::singleShot(0, [&, caption = QString(caption)] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // All captions are collected before any click, since the click closes the box.
            for (QAbstractButton* b : box->buttons()) seen << b->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == caption) QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(dialogs.respond(m).result, result) << caption;
        // Sorted because the order of buttons in a message box depends on the platform's style.
        seen.sort();
        EXPECT_EQ(seen, (QStringList{"Cancelar", "Pagada", "Pendiente"}));
    }
}

TEST(DialogResponder, PasswordBoxMasksAndReturnsTheText) {
    ui::DialogResponder dialogs(false);
    // Starts as Normal, so the Password value checked at the end can only have been read from the
    // box's own edit.
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>();
        mode = edit->echoMode();
        edit->setText("secreto");
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "Aceptar") b->click();
    });
    ui::Answer a = dialogs.respond(
        {MessageKind::Password, "Password:", "Introduzca contraseña", {Result::Ok, Result::Cancel}, Result::Ok, {}});
    EXPECT_EQ(mode, QLineEdit::Password);
    EXPECT_EQ(a.result, Result::Ok);
    EXPECT_EQ(a.value, "secreto");
}

TEST(DialogResponderDeathTest, RefusesToWaitOnAScreenlessPlatform) {
    // This style runs the test binary afresh for the child process instead of going on from a bare
    // fork, which is unreliable once threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No ScriptedMessages lives here. The process has to end with the message's text on stderr, so
    // a test that forgot its script fails at once and does not hang on a box.
    EXPECT_DEATH(Messages::error("Sin guion"), "without a responder: Sin guion");
}
