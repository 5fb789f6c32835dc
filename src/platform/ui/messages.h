#pragma once
// Every message box of the suite goes through ui::Messages, so rules and
// windows can be driven without a screen: tests install a responder that
// answers from a script (test::ScriptedMessages, library ui_test_support,
// "platform/ui/support/scripted_messages.h").

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace ui {

// Dialog results with the values the rest of the system compares
// (1 = OK, 2 = Cancel, 6 = Yes, 7 = No ...), never Qt's own codes.
enum class Result : int {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    All = 8,
    NoToAll = 9,
    YesToAll = 10,
    Close = 11,
};

enum class MessageKind {
    Error,
    Warning,
    Confirmation,
    Information,
    Notice,    // plain message with the program's title
    Input,     // text prompt
    Password,  // text prompt, characters masked
};

const char* kindName(MessageKind kind);  // "error", "warning", ... for test output
QString resultText(Result r);            // button caption: "Aceptar", "Sí", ...

struct Message {
    MessageKind kind = MessageKind::Notice;
    QString text;     // the message, or the prompt of an input box
    QString caption;  // empty: the kind's usual caption
    QList<Result> buttons;
    Result defaultButton = Result::None;
    QString value;  // input boxes: the proposed text
};

struct Answer {
    Result result = Result::None;
    QString value;  // input boxes: the typed text
};

// Who answers the messages: the real dialogs, or a test script.
class Responder {
public:
    virtual ~Responder() = default;
    virtual Answer respond(const Message& message) = 0;
};

enum class Buttons { YesNo, OkCancel, YesNoCancel };

class Messages {
public:
    static void error(const QString& text);
    static void warning(const QString& text);
    static void information(const QString& text);
    static void notice(const QString& text);

    // Returns the pressed button: Yes/No, Ok/Cancel or Yes/No/Cancel.
    static Result confirm(const QString& text, Buttons buttons = Buttons::YesNo);
    static bool askYes(const QString& text) { return confirm(text) == Result::Yes; }
    static bool askOk(const QString& text) { return confirm(text, Buttons::OkCancel) == Result::Ok; }
    // A warning or other kind with its own buttons.
    static Result ask(MessageKind kind, const QString& text, QList<Result> buttons,
                      Result defaultButton = Result::None);

    // Input boxes: the typed text, nothing when the user cancels.
    static std::optional<QString> input(const QString& caption, const QString& prompt, const QString& value = {});
    static std::optional<QString> password(const QString& caption, const QString& prompt);

    static Answer show(Message message);

    // Installs a responder (nullptr: the real dialogs); returns the previous one.
    static Responder* setResponder(Responder* responder);
    static Responder* responder();
};

// The real dialogs, in Spanish. On the screenless platform of the tests a
// modal box would wait for ever, so there it stops the program with the
// message instead, unless told otherwise.
class DialogResponder : public Responder {
public:
    explicit DialogResponder(bool refuseOffscreen = true) : refuseOffscreen_(refuseOffscreen) {}
    Answer respond(const Message& message) override;

private:
    bool refuseOffscreen_;
};

// Runs `work`, showing what it throws: db::Abort silently, the suite's own
// errors (base::Error: db::Error with Firebird's message, every refusal of
// a rule or a file) with their Spanish message, other exceptions with their
// text. True when `work`
// ran to its end. Windows wrap their slots in it so nothing escapes into
// the event loop.
bool guard(const std::function<void()>& work);

// Who answers, in guard, a lost database connection (watchConnection);
// unset, its message is shown as any other error.
void setConnectionLostHandler(std::function<void(const QString& message)> handler);

}  // namespace ui
