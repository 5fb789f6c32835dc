#pragma once
// Files that hold secrets (passwords, even enciphered): a file that does not
// exist yet is created readable and writable by its owner only. A file that
// exists keeps the permissions it has.

#include <QSaveFile>

namespace files {

// Opens `f` for writing; when its file is new, its permissions become 0600
// before anything is written. False when it cannot be opened.
bool openOwnerOnlyWhenNew(QSaveFile& f);

}  // namespace files
