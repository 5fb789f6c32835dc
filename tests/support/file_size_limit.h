#pragma once
// A full disk for the files this process writes, without mounting one:
// while a FileSizeLimit lives, no file may grow past `bytes`
// (RLIMIT_FSIZE), and a write past it fails with EFBIG instead of raising
// SIGXFSZ. Files another process writes (a database server's) are not
// limited.

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        active_ = ::getrlimit(RLIMIT_FSIZE, &previous_) == 0;
        if (!active_) return;
        rlimit r = previous_;
        r.rlim_cur = bytes;
        active_ = (r.rlim_max == RLIM_INFINITY || bytes <= r.rlim_max) && ::setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    ~FileSizeLimit() {
        if (active_) ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

// A writable folder of this machine on another file system than `near`
// (/dev/shm or the user's runtime folder), or empty when there is none.
inline QString folderOnAnotherFileSystem(const QString& near) {
    struct stat here {};
    if (::stat(QFile::encodeName(near).constData(), &here) != 0) return {};
    QStringList candidates{"/dev/shm"};
    if (const QByteArray run = qgetenv("XDG_RUNTIME_DIR"); !run.isEmpty()) candidates << QString::fromLocal8Bit(run);
    for (const QString& c : candidates) {
        struct stat there {};
        if (::stat(QFile::encodeName(c).constData(), &there) != 0 || there.st_dev == here.st_dev) continue;
        if (::access(QFile::encodeName(c).constData(), W_OK) == 0) return c;
    }
    return {};
}

}  // namespace test
