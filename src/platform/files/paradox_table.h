#pragma once
// Paradox tables (.DB, with their .MB blob file) read through pxlib. The
// files are only ever opened for reading. Text is converted from the
// table's code page; blobs (memos, graphics, binary) are read from the .MB
// file by our own code, because pxlib's blob-file opening is broken in the
// packaged version.

#include <QString>
#include <QVariant>

#include <cstdio>
#include <vector>

namespace files {

enum class ParadoxType {
    Alpha,
    Date,
    Short,
    Long,
    Currency,
    Number,
    Logical,
    Memo,
    Blob,
    FormattedMemo,
    Ole,
    Graphic,
    Time,
    Timestamp,
    AutoIncrement,
    Bcd,
    Bytes,
    Unknown,
};

struct ParadoxField {
    QString name;
    ParadoxType type = ParadoxType::Unknown;
    int size = 0;      // bytes in the record
    int decimals = 0;  // BCD only
};

class ParadoxTable {
public:
    // Opens a .DB file and the .MB file of the same name beside it, when
    // there is one. FileError (Spanish message) when it cannot be read.
    explicit ParadoxTable(const QString& path);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    const QString& path() const { return path_; }
    const std::vector<ParadoxField>& fields() const { return fields_; }
    int fieldIndex(const QString& name) const;  // without regard to case; -1 when absent
    int recordCount() const { return count_; }
    int codePage() const { return codePage_; }

    // Record `n` (0-based), one value per field; a null QVariant for a null
    // value. Alpha and memo: QString; short, long, auto-increment: qint64;
    // logical: bool; number, currency: double; date: QDate; time: QTime;
    // timestamp: QDateTime; BCD: QString ("-123.45"); blob, graphic, OLE,
    // formatted memo, bytes: QByteArray. FileError when it cannot be read.
    std::vector<QVariant> record(int n);

    // The file of table `name` in `folder` ("<name>.db" without regard to
    // case); empty when there is none.
    static QString findTable(const QString& folder, const QString& name);

private:
    void open();
    void close();
    QVariant decode(const ParadoxField& f, const char* data);
    QByteArray readBlob(const ParadoxField& f, const char* data);
    QString decodeText(const QByteArray& bytes) const;
    [[noreturn]] void fail(const QString& what) const;

    QString path_;
    void* doc_ = nullptr;  // pxdoc_t
    std::FILE* db_ = nullptr;
    std::FILE* mb_ = nullptr;
    std::vector<ParadoxField> fields_;
    std::vector<int> offsets_;
    std::vector<char> buffer_;
    int count_ = 0;
    int codePage_ = 0;
    void* iconv_ = nullptr;  // iconv_t from the code page, when not Windows-1252
    QString lastError_;      // pxlib's last message
};

}  // namespace files
