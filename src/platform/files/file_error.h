#pragma once
// A file that cannot be read or written; the message is meant for the user.

#include <QString>

#include <stdexcept>

namespace files {

class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

}  // namespace files
