#pragma once
// The one base of the suite's own errors: a Spanish message fit to show the
// user as it stands. ui::guard shows any of them; each layer derives its own
// kind only where callers must tell it apart or it carries more (codes).

#include <QString>

#include <stdexcept>

namespace base {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace base
