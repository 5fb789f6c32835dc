#pragma once

#include "platform/base/error.h"

#include <QString>

namespace net {

// A failed request or send; message() is Spanish, fit to show the user.
class Error : public base::Error {
public:
    Error(const QString& message, int curlCode = 0, int httpStatus = 0)
        : base::Error(message), curlCode_(curlCode), httpStatus_(httpStatus) {}
    int curlCode() const { return curlCode_; }
    int httpStatus() const { return httpStatus_; }  // 0 when no reply came

private:
    int curlCode_;
    int httpStatus_;
};

}  // namespace net
