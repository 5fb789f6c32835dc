/*
 * Shows messages and prompts and turns what happens to them into a Result or a text. The short
 * calls build a Message and pass it to show, which moves to the window thread if need be, fills in
 * what was left empty and hands it to the installed responder or, with none, to a DialogResponder
 * made for that one call. The responder is shared by all threads, while button captions are kept
 * per thread. guard stands at the other end: it runs a piece of work and turns its exceptions into
 * messages.
 */
#include "platform/ui/messages.h"
#include "platform/ui/message_captions.h"

#include "platform/db/error.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <QThread>

#include <exception>

namespace ui {

namespace {

// Not owned: whoever installs a responder keeps it alive until another, or nullptr, takes its
// place.
Responder* installed = nullptr;

QString defaultCaption(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return QStringLiteral("Error");
    case MessageKind::Warning: return QStringLiteral("Advertencia");
    case MessageKind::Confirmation: return QStringLiteral("Confirmación");
    case MessageKind::Information: return QStringLiteral("Información");
    case MessageKind::Notice:
    case MessageKind::Input:
    case MessageKind::Password: break;
    }
    // Notice, Input and Password end up here and carry the program's name.
    return QGuiApplication::applicationDisplayName();
}

QList<Result> defaultButtons(MessageKind kind) {
    switch (kind) {
    case MessageKind::Confirmation: return {Result::Yes, Result::No};
    case MessageKind::Input:
    case MessageKind::Password: return {Result::Ok, Result::Cancel};
    default: return {Result::Ok};
    }
}

// The role, not the place in the list, decides where the platform's layout puts a button; Retry,
// Ignore and None fall to ActionRole.
QMessageBox::ButtonRole roleOf(Result r) {
    switch (r) {
    case Result::Ok:
    case Result::Yes:
    case Result::YesToAll:
    case Result::All: return QMessageBox::AcceptRole;
    case Result::No:
    case Result::NoToAll: return QMessageBox::NoRole;
    case Result::Cancel:
    case Result::Abort:
    case Result::Close: return QMessageBox::RejectRole;
    default: return QMessageBox::ActionRole;
    }
}

// The button Escape or the close box stands for.
Result escapeOf(const QList<Result>& buttons) {
    // The first of these found in the message wins, whatever the order of its buttons: Yes, No,
    // Cancel gives Cancel; Yes, No gives No; Ok alone gives Ok.
    for (Result r : {Result::Cancel, Result::No, Result::Close, Result::Abort, Result::Ok})
        if (buttons.contains(r)) return r;
    return buttons.isEmpty() ? Result::Cancel : buttons.last();
}

}  // namespace

const char* kindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return "error";
    case MessageKind::Warning: return "warning";
    case MessageKind::Confirmation: return "confirmation";
    case MessageKind::Information: return "information";
    case MessageKind::Notice: return "notice";
    case MessageKind::Input: return "input";
    case MessageKind::Password: return "password";
    }
    return "?";
}

QString resultText(Result r) {
    switch (r) {
    case Result::None: return {};
    case Result::Ok: return QStringLiteral("Aceptar");
    case Result::Cancel: return QStringLiteral("Cancelar");
    case Result::Abort: return QStringLiteral("Anular");
    case Result::Retry: return QStringLiteral("Reintentar");
    case Result::Ignore: return QStringLiteral("Ignorar");
    case Result::Yes: return QStringLiteral("Sí");
    case Result::No: return QStringLiteral("No");
    case Result::All: return QStringLiteral("Todos");
    case Result::NoToAll: return QStringLiteral("No a todo");
    case Result::YesToAll: return QStringLiteral("Sí a todo");
    case Result::Close: return QStringLiteral("Cerrar");
    }
    return {};
}

Answer Messages::show(Message message) {
    // A message from a worker thread is shown by the window thread; the
    // worker waits for the answer.
    QCoreApplication* app = QCoreApplication::instance();
    // The thread test comes first because a blocking queued call to one's own thread would wait
    // for itself. The window thread must be running its event loop, or the worker waits on.
    // Capturing by reference holds, as this frame stays until the call is done.
    if (app && QThread::currentThread() != app->thread()) {
        Answer answer;
        QMetaObject::invokeMethod(
            app, [&] { answer = show(message); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    if (message.caption.isEmpty()) message.caption = defaultCaption(message.kind);
    // Buttons come before the default button, since first() needs a list that is not empty. All of
    // it is done ahead of the responder, so a script gets the same completed message as the
    // dialogs.
    if (message.buttons.isEmpty()) message.buttons = defaultButtons(message.kind);
    if (message.defaultButton == Result::None) message.defaultButton = message.buttons.first();
    if (installed) return installed->respond(message);
    DialogResponder dialogs;
    return dialogs.respond(message);
}

void Messages::error(const QString& text) { show({MessageKind::Error, text, {}, {}, {}, {}}); }
void Messages::warning(const QString& text) { show({MessageKind::Warning, text, {}, {}, {}, {}}); }
void Messages::information(const QString& text) { show({MessageKind::Information, text, {}, {}, {}, {}}); }
void Messages::notice(const QString& text) { show({MessageKind::Notice, text, {}, {}, {}, {}}); }

Result Messages::confirm(const QString& text, Buttons buttons) {
    QList<Result> list;
    switch (buttons) {
    case Buttons::YesNo: list = {Result::Yes, Result::No}; break;
    case Buttons::OkCancel: list = {Result::Ok, Result::Cancel}; break;
    case Buttons::YesNoCancel: list = {Result::Yes, Result::No, Result::Cancel}; break;
    }
    // No default is passed, so show takes the first button: Yes, or Ok for OkCancel.
    return ask(MessageKind::Confirmation, text, list);
}

Result Messages::ask(MessageKind kind, const QString& text, QList<Result> buttons, Result defaultButton) {
    return show({kind, text, {}, std::move(buttons), defaultButton, {}}).result;
}

std::optional<QString> Messages::input(const QString& caption, const QString& prompt, const QString& value) {
    Answer a = show({MessageKind::Input, prompt, caption, {}, {}, value});
    // An Ok with nothing typed still returns a text, an empty one; only a result other than Ok
    // gives nullopt.
    if (a.result != Result::Ok) return std::nullopt;
    return a.value;
}

std::optional<QString> Messages::password(const QString& caption, const QString& prompt) {
    Answer a = show({MessageKind::Password, prompt, caption, {}, {}, {}});
    if (a.result != Result::Ok) return std::nullopt;
    return a.value;
}

Responder* Messages::setResponder(Responder* responder) {
    Responder* previous = installed;
    installed = responder;
    return previous;
}

Responder* Messages::responder() { return installed; }

Answer DialogResponder::respond(const Message& m) {
    if (refuseOffscreen_ && QGuiApplication::platformName() == QLatin1String("offscreen"))
        qFatal("ui::Messages: %s message without a responder: %s", kindName(m.kind), qPrintable(m.text));

    QWidget* parent = QApplication::activeWindow();
    if (m.kind == MessageKind::Input || m.kind == MessageKind::Password) {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(m.caption);
        dialog.setLabelText(m.text);
        dialog.setTextValue(m.value);
        dialog.setTextEchoMode(m.kind == MessageKind::Password ? QLineEdit::Password : QLineEdit::Normal);
        dialog.setOkButtonText(resultText(Result::Ok));
        dialog.setCancelButtonText(resultText(Result::Cancel));
        // Escape and the close box end up here too, the same as the Cancel button.
        if (dialog.exec() != QDialog::Accepted) return {Result::Cancel, {}};
        return {Result::Ok, dialog.textValue()};
    }

    QMessageBox box(parent);
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    switch (m.kind) {
    case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QList<QPair<QAbstractButton*, Result>> map;
    const QStringList captions = ButtonCaptions::current();
    for (qsizetype i = 0; i < m.buttons.size(); ++i) {
        const Result r = m.buttons[i];
        // Captions go by position and a missing one falls back to the result's text: with only
        // "Pagada" set, Yes and No read "Pagada" and "No".
        QPushButton* b = box.addButton(captions.value(i, resultText(r)), roleOf(r));
        map.append({b, r});
        if (r == m.defaultButton) box.setDefaultButton(b);
        if (r == escapeOf(m.buttons)) box.setEscapeButton(b);
    }
    box.exec();
    for (const auto& [button, result] : map)
        if (box.clickedButton() == button) return {result, {}};
    // Reached when no button of the map was clicked; the answer is then the same as for Escape.
    return {escapeOf(m.buttons), {}};
}

namespace {
thread_local QStringList currentCaptions;
}  // namespace

// Swaps the new captions in and keeps the old, so scopes nest. They must end in reverse order on
// the thread that began them, as local variables do.
ButtonCaptions::ButtonCaptions(QStringList captions) : previous_(std::exchange(currentCaptions, std::move(captions))) {}

ButtonCaptions::~ButtonCaptions() { currentCaptions = std::move(previous_); }

QStringList ButtonCaptions::current() { return currentCaptions; }

namespace {

std::function<void(const QString&)>& connectionLost() {
    static std::function<void(const QString&)> handler;
    return handler;
}

}  // namespace

void setConnectionLostHandler(std::function<void(const QString& message)> handler) {
    connectionLost() = std::move(handler);
}

// The order of the handlers matters, as the first that fits is taken: db::Error is a base::Error
// and has to come before it, or a lost connection would not reach its handler. An empty work
// throws bad_function_call and is shown as a standard exception.
bool guard(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const db::Abort&) {
    } catch (const db::Error& e) {
        if (e.isConnectionLost() && connectionLost()) connectionLost()(e.message());
        else Messages::error(e.userMessage());
    } catch (const base::Error& e) {
        Messages::error(e.message());
    } catch (const std::exception& e) {
        Messages::error(QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace ui
