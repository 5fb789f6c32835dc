#pragma once
// Files that appear whole or not at all: written under a partial name beside
// their target and given its name only once complete, so that a full disk or
// a job cut short leaves nothing that looks finished. And the user's words
// for a write that failed.

#include <QFileDevice>
#include <QIODevice>
#include <QString>

namespace files {

// A write refused because the disk (or the file's size limit) is full.
bool isDiskFull(int err);

// "No queda espacio en el disco (folder)" for a full disk; else the
// system's text for `err` (no final stop: the caller's sentence goes on).
QString writeFailure(int err, const QString& folder);

// Renames within one file system, never replacing `to`. False with errno
// set otherwise: EEXIST when `to` exists, EXDEV when the two lie on
// different file systems (nothing is copied).
bool renameWithoutReplacing(const QString& from, const QString& to);

// Copies `from` into `to` + `partialSuffix` (created with `permissions`),
// every write checked and the data flushed to the disk, then gives it the
// name `to`, never replacing a file there. FileError with the reason when
// anything fails; the partial file is removed then and `from` stays.
void copyWhole(const QString& from, const QString& to, const QString& partialSuffix,
               QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner);

// A file written whole or not at all, for writers that need a device (the
// PDF writer): its bytes go to a partial file beside it, each write checked
// (Qt's own save file loses a failure to write its last buffered bytes, or
// a short write, and puts a truncated file in place); commit() flushes them
// to the disk and gives the file its name, replacing one there. Dropped
// uncommitted, nothing is left. error() says why it failed, in the user's
// words.
class WholeFile : public QIODevice {
public:
    explicit WholeFile(const QString& fileName);
    ~WholeFile() override;

    bool open(OpenMode mode) override;  // WriteOnly only
    bool commit();
    QString error() const { return error_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    bool fail(int err);
    void discard();

    QString fileName_, partial_;
    int fd_ = -1;
    QString error_;
};

// The whole of `bytes` into `fileName`, as WholeFile writes it; FileError
// with the reason otherwise.
void writeWhole(const QString& fileName, const QByteArray& bytes);

}  // namespace files
