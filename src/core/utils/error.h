#pragma once

#include "platform/base/error.h"

#include <QString>

namespace utils {

// A helper refused its input; message() is Spanish, fit to show the user.
class Error : public base::Error {
public:
    using base::Error::Error;
};

}  // namespace utils
