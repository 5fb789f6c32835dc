#pragma once

#include <QString>

#include <stdexcept>

namespace utils {

// A helper refused its input; message() is Spanish, fit to show the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace utils
