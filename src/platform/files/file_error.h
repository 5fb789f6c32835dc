#pragma once
// A file that cannot be read or written; the message is meant for the user.

#include "platform/base/error.h"

#include <QString>

namespace files {

class FileError : public base::Error {
public:
    using base::Error::Error;
};

}  // namespace files
