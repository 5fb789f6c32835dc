#pragma once
// A failure of the backup program's own work (moving a backup, changing the
// schedule), with a message for the user.

#include <QString>

#include <stdexcept>

class BackupError : public std::runtime_error {
public:
    explicit BackupError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};
