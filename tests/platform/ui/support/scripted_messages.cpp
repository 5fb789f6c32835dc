/*
 * Stands in for the real message boxes during a test. The constructor installs the object as
 * responder and the destructor puts the previous one back. In between, respond() answers each
 * message from the queue, compares it with what was scripted and records it. Faults are reported
 * as non-fatal failures and an answer is still returned, so the code under test runs on.
 */
#include "platform/ui/support/scripted_messages.h"

#include <gtest/gtest.h>

namespace ui {
// GoogleTest finds these by the argument's namespace, so they must stay in ui. None is printed
// apart, without asking resultText() for it.
void PrintTo(Result r, std::ostream* os) {
    *os << int(r) << " (" << (r == Result::None ? "None" : resultText(r).toStdString()) << ")";
}
void PrintTo(MessageKind k, std::ostream* os) { *os << kindName(k); }
}  // namespace ui

namespace test {

namespace {
std::string describe(const ui::Message& m) {
    return std::string(ui::kindName(m.kind)) + " \"" + m.text.toStdString() + "\"";
}
// Picks the least committing button: {Yes, No} gives No, while {Ok} matches none of the three and
// gives its last button, Ok.
ui::Result escapeAnswer(const QList<ui::Result>& buttons) {
    for (ui::Result r : {ui::Result::Cancel, ui::Result::No, ui::Result::Close})
        if (buttons.contains(r)) return r;
    return buttons.isEmpty() ? ui::Result::Cancel : buttons.last();
}
}  // namespace

ScriptedMessages::ScriptedMessages() : previous_(ui::Messages::setResponder(this)) {}

ScriptedMessages::~ScriptedMessages() {
    // Done first, so the responder is restored even when leftovers are reported.
    ui::Messages::setResponder(previous_);
    if (!allowUnused_ && !queue_.empty()) {
        ADD_FAILURE() << queue_.size() << " scripted answer(s) left unused; first expected: "
                      << (queue_.front().text ? queue_.front().text->toStdString() : std::string("any message"));
    }
}

ScriptedMessages& ScriptedMessages::reply(ui::Result result, const QString& value) {
    // The empty kind and text mean that neither is checked.
    queue_.push_back({std::nullopt, std::nullopt, {result, value}});
    return *this;
}

ScriptedMessages& ScriptedMessages::expect(ui::MessageKind kind, const QString& text, ui::Result result,
                                           const QString& value) {
    queue_.push_back({kind, text, {result, value}});
    return *this;
}

ScriptedMessages& ScriptedMessages::acknowledgeNotices(bool on) {
    acknowledge_ = on;
    return *this;
}

ScriptedMessages& ScriptedMessages::allowUnused(bool on) {
    allowUnused_ = on;
    return *this;
}

QStringList ScriptedMessages::texts() const {
    QStringList list;
    for (const auto& m : recorded_) list << m.text;
    return list;
}

void ScriptedMessages::clear() {
    queue_.clear();
    recorded_.clear();
}

ui::Answer ScriptedMessages::respond(const ui::Message& m) {
    ui::Answer answer;
    // One button means there is nothing to choose, so it counts as a notice, whatever its kind.
    if (acknowledge_ && m.buttons.size() == 1) {
        // A notice scripted all the same is taken off the queue, so the next
        // question gets its own answer.
        if (!queue_.empty() && queue_.front().text && *queue_.front().text == m.text) queue_.pop_front();
        answer.result = m.buttons.first();
    } else if (queue_.empty()) {
        ADD_FAILURE() << "Unanswered message: " << describe(m);
        answer.result = escapeAnswer(m.buttons);
    } else {
        // Copied before the pop, which destroys the queue's own entry.
        Scripted s = queue_.front();
        queue_.pop_front();
        if (s.kind && *s.kind != m.kind)
            ADD_FAILURE() << "Expected a " << ui::kindName(*s.kind) << " message, got " << describe(m);
        if (s.text && *s.text != m.text)
            ADD_FAILURE() << "Expected the message \"" << s.text->toStdString() << "\", got " << describe(m);
        if (!m.buttons.contains(s.answer.result))
            ADD_FAILURE() << "Scripted answer " << int(s.answer.result) << " is not a button of " << describe(m);
        answer = s.answer;
    }
    // Every path ends here, so failed and acknowledged messages are recorded too, with the answer
    // they got.
    recorded_.append({m.kind, m.caption, m.text, m.buttons, answer.result});
    return answer;
}

}  // namespace test
