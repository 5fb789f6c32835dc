/*
 * Puts files in place by writing a partial file, flushing it and renaming it. copyWhole does this
 * in one call and refuses an existing target; WholeFile does it as a device, through open, write
 * and commit, and replaces one. In WholeFile an open fd_ means there is a partial file to drop,
 * and -1 means discard has nothing to do. Failures travel as errno values, saved before cleanup
 * calls that could change them, and end as text from writeFailure.
 */
#include "platform/files/whole_file.h"

#include "platform/files/file_error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Translates bit by bit, as Qt's flag values are not those of the system. Qt's separate User flags
// are not looked at.
mode_t modeOf(QFileDevice::Permissions p) {
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

// Closes the descriptor it holds, whatever happens.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

bool isDiskFull(int err) { return err == ENOSPC || err == EFBIG || err == EDQUOT; }

QString writeFailure(int err, const QString& folder) {
    if (isDiskFull(err)) return QStringLiteral("No queda espacio en el disco (%1)").arg(folder);
    return systemText(err);
}

bool renameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray o = QFile::encodeName(from), d = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, o.constData(), AT_FDCWD, d.constData(), RENAME_NOREPLACE) == 0) return true;
    // These two mean the rename flag is not supported here, so the next way is tried. Another
    // error, such as EEXIST, is the answer and stays in errno for the caller.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // File systems without that rename: a hard link fails when the target exists.
    if (::link(o.constData(), d.constData()) == 0) {
        ::unlink(o.constData());
        // Once the link is made both names lead to the same file, and removing the old one
        // completes the rename.
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    // Nor hard links: the rename of the system (one file system only).
    if (QFileInfo::exists(to)) {
        // The plain rename below would replace the target, so its existence is tested first. errno
        // is set by hand because copyWhole recognises this case by EEXIST.
        errno = EEXIST;
        return false;
    }
    return ::rename(o.constData(), d.constData()) == 0;
}

void copyWhole(const QString& from, const QString& to, const QString& partialSuffix,
               QFileDevice::Permissions permissions) {
    const QString folder = QFileInfo(to).absolutePath();
    const QString partial = to + partialSuffix;
    const QByteArray p = QFile::encodeName(partial);
    // Both descriptors close themselves when an exception leaves the function. Code that closes
    // out.fd itself must first or at once set it to -1, or the number would be closed twice.
    Fd in, out;
    in.fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) throw FileError(QStringLiteral("No se puede leer %1: %2").arg(from, systemText(errno)));
    ::unlink(p.constData());
    // O_EXCL refuses a name that already exists, so the copy goes to a file created here; the
    // unlink before it clears the remains of an earlier run.
    out.fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modeOf(permissions));
    if (out.fd < 0) throw FileError(writeFailure(errno, folder));
    // Takes the error by value because close and unlink may overwrite errno. It always throws, so
    // the code after a call to it does not run.
    auto fail = [&](int err) {
        ::close(out.fd);
        out.fd = -1;
        ::unlink(p.constData());
        throw FileError(writeFailure(err, folder));
    };
    // The mode asked for, whatever the process's umask took from it.
    if (::fchmod(out.fd, modeOf(permissions)) != 0) fail(errno);
    static constexpr size_t kBlock = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.get(), kBlock);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A failed read does not go through fail(), because its message must name the source
            // and not the destination folder.
            const int err = errno;
            ::close(out.fd);
            out.fd = -1;
            ::unlink(p.constData());
            throw FileError(QStringLiteral("No se puede leer %1: %2").arg(from, systemText(err)));
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            // A write may take fewer bytes than offered: if 4096 of 1048576 are taken, the next
            // call starts at offset 4096 with 1044480 left.
            const ssize_t w = ::write(out.fd, buffer.get() + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) fail(errno);
            done += w;
        }
    }
    // A full disk may show only here, when the data reaches it.
    if (::fsync(out.fd) != 0) fail(errno);
    // The descriptor is taken out of `out` before closing, so that its destructor does not close
    // it again. The result of close is checked because some file systems report a failed write
    // there.
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(p.constData());
        throw FileError(writeFailure(err, folder));
    }
    if (!renameWithoutReplacing(partial, to)) {
        const int err = errno;
        ::unlink(p.constData());
        if (err == EEXIST) throw FileError(QStringLiteral("ya existe un fichero %1").arg(to));
        throw FileError(writeFailure(err, folder));
    }
}

// The path is made absolute at once, so a later change of working directory does not separate the
// partial file from its target. "informe.pdf" is written as "informe.pdf.parcial" in the same
// folder, as the final rename needs one file system.
WholeFile::WholeFile(const QString& fileName)
    : fileName_(QFileInfo(fileName).absoluteFilePath()), partial_(fileName_ + QStringLiteral(".parcial")) {}

// After a successful commit fd_ is -1, so discard leaves the finished file alone.
WholeFile::~WholeFile() {
    discard();
    if (isOpen()) QIODevice::close();
}

bool WholeFile::open(OpenMode mode) {
    // ReadWrite contains the ReadOnly bit, so it is refused too.
    if (isOpen() || (mode & ReadOnly)) return false;
    const QByteArray p = QFile::encodeName(partial_);
    ::unlink(p.constData());
    // Unlike in copyWhole, the umask decides the final permissions: 0666 under umask 022 gives
    // 0644.
    fd_ = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) return fail(errno);
    error_.clear();
    return QIODevice::open(WriteOnly | Unbuffered);
}

// Writes all of `len` or fails. After a failure fd_ is -1, so later writes return -1 and commit
// returns false, with the first error kept.
qint64 WholeFile::writeData(const char* data, qint64 len) {
    if (fd_ < 0) return -1;
    for (qint64 done = 0; done < len;) {
        const ssize_t w = ::write(fd_, data + done, size_t(len - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            fail(errno);
            return -1;
        }
        done += w;
    }
    return len;
}

bool WholeFile::commit() {
    if (isOpen()) QIODevice::close();
    if (fd_ < 0) return false;
    // The flush comes before the rename, so the target name is not given to data the disk has yet
    // to accept.
    if (::fsync(fd_) != 0) return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        // discard removes the partial file only while fd_ is open, and fd_ is already -1 here, so
        // it has to be removed by hand.
        const int err = errno;
        ::unlink(QFile::encodeName(partial_).constData());
        return fail(err);
    }
    if (::rename(QFile::encodeName(partial_).constData(), QFile::encodeName(fileName_).constData()) != 0) {
        const int err = errno;
        ::unlink(QFile::encodeName(partial_).constData());
        return fail(err);
    }
    return true;
}

// The first failure is the one that says why; the partial file goes at once.
bool WholeFile::fail(int err) {
    if (error_.isEmpty()) error_ = writeFailure(err, QFileInfo(fileName_).absolutePath());
    discard();
    return false;
}

void WholeFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(QFile::encodeName(partial_).constData());
    }
}

void writeWhole(const QString& fileName, const QByteArray& bytes) {
    WholeFile f(fileName);
    // The steps stop at the first failure, and the destructor of f drops what was written.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) throw FileError(f.error());
}

}  // namespace files
