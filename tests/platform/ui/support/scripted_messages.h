#pragma once
// The scripted responder of ui::Messages for tests. While one lives, every
// message box is recorded (kind, caption, text) and answered from a queue
// instead of being shown. A message that nothing in the queue answers, an
// answer that does not fit the box, or answers left over at the end fail
// the current test.
//
//   test::ScriptedMessages msgs;
//   msgs.expect(ui::MessageKind::Confirmation, "¿Borrar todas las incidencias?", ui::Result::Yes);
//   window.deleteAll();
//   EXPECT_EQ(msgs.count(), 1);

#include "platform/ui/messages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <ostream>

namespace ui {
void PrintTo(Result r, std::ostream* os);
void PrintTo(MessageKind k, std::ostream* os);
}  // namespace ui

namespace test {

struct RecordedMessage {
    ui::MessageKind kind;
    QString caption;
    QString text;
    QList<ui::Result> buttons;
    ui::Result answer;
};

class ScriptedMessages : public ui::Responder {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    // Answers the next message, whatever it says.
    ScriptedMessages& reply(ui::Result result, const QString& value = {});
    ScriptedMessages& yes() { return reply(ui::Result::Yes); }
    ScriptedMessages& no() { return reply(ui::Result::No); }
    ScriptedMessages& ok() { return reply(ui::Result::Ok); }
    ScriptedMessages& cancel() { return reply(ui::Result::Cancel); }
    ScriptedMessages& type(const QString& text) { return reply(ui::Result::Ok, text); }
    // Answers the next message, which must be of this kind with exactly this text.
    ScriptedMessages& expect(ui::MessageKind kind, const QString& text, ui::Result result, const QString& value = {});
    // Answers every message with a single button (errors, notices...) by
    // itself, without taking from the queue; questions still need it.
    ScriptedMessages& acknowledgeNotices(bool on = true);
    // Leftover answers at the end are not a failure.
    ScriptedMessages& allowUnused(bool on = true);

    const QList<RecordedMessage>& messages() const { return recorded_; }
    QStringList texts() const;
    int count() const { return int(recorded_.size()); }
    int pending() const { return int(queue_.size()); }
    void clear();

    ui::Answer respond(const ui::Message& message) override;

private:
    struct Scripted {
        std::optional<ui::MessageKind> kind;
        std::optional<QString> text;
        ui::Answer answer;
    };
    std::deque<Scripted> queue_;
    QList<RecordedMessage> recorded_;
    ui::Responder* previous_;
    bool acknowledge_ = false;
    bool allowUnused_ = false;
};

}  // namespace test
