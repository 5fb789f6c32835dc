#pragma once

#include <QString>

#include <stdexcept>

namespace net {

// A failed request or send; message() is Spanish, fit to show the user.
class Error : public std::runtime_error {
public:
    Error(const QString& message, int curlCode = 0, int httpStatus = 0)
        : std::runtime_error(message.toStdString()), message_(message), curlCode_(curlCode),
          httpStatus_(httpStatus) {}
    const QString& message() const { return message_; }
    int curlCode() const { return curlCode_; }
    int httpStatus() const { return httpStatus_; }  // 0 when no reply came

private:
    QString message_;
    int curlCode_;
    int httpStatus_;
};

}  // namespace net
