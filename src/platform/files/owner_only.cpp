#include "platform/files/owner_only.h"

#include <QFileInfo>

namespace files {

bool openOwnerOnlyWhenNew(QSaveFile& f) {
    const bool isNew = !QFileInfo::exists(f.fileName());
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (isNew && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace files
