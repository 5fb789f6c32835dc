#pragma once
// A failure of the backup program's own work (moving a backup, changing the
// schedule), with a message for the user.

#include "platform/base/error.h"

namespace backup {

class BackupError : public base::Error {
public:
    using base::Error::Error;
};

}  // namespace backup
