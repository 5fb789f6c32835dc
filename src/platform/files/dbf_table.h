#pragma once
// dBase III tables (.dbf) through shapelib's DBF API: open an existing
// table, empty it keeping its header (field definitions, code page),
// append records, read them back for display; create a table from a field
// list. Text is stored in the code page that the header's language-driver
// byte names (Windows-1252 when it names none). Errors are
// files::FileError with a message for the user.

#include "platform/files/file_error.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace files {

struct DbfField {
    QString name;     // at most 10 characters
    char type = 'C';  // 'C' text, 'N'/'F' number, 'L' logical, 'D' date; others are only read
    int width = 0;
    int decimals = 0;
};

// What a record puts into a field; a field the record leaves out stays blank.
using DbfValue = std::variant<QString, double, qint64, bool, QDate>;

class DbfRecord {
public:
    DbfRecord& set(const QString& field, DbfValue value);
    const std::vector<std::pair<QString, DbfValue>>& values() const { return values_; }

private:
    std::vector<std::pair<QString, DbfValue>> values_;
};

class DbfTable {
public:
    enum class Mode { Read, Write };

    // Read: nothing is locked. Write: the file is locked against other
    // writers while the table is open.
    DbfTable(const QString& path, Mode mode);
    ~DbfTable();
    DbfTable(DbfTable&&) noexcept;
    DbfTable& operator=(DbfTable&&) noexcept;

    // A new, empty table (replacing none: an existing file is an error).
    static void create(const QString& path, const QList<DbfField>& fields, int languageDriver = kWindows1252);
    static constexpr int kWindows1252 = 0x03;

    const QString& path() const { return path_; }
    const QList<DbfField>& fields() const { return fields_; }
    int fieldIndex(const QString& name) const;  // without regard to case; -1 when missing
    int recordCount() const;
    int languageDriver() const;

    // The fields a writer needs, with the types it writes ('C', 'N', 'L',
    // 'D'; 'N' accepts 'F' too): a missing field or one of another type is
    // an error naming it.
    void requireFields(const QList<DbfField>& needed) const;

    // Drops every record; the header stays byte for byte but for the
    // record count and the date of the last update.
    void clear();
    // Appends one record and updates the header, so what is written stays
    // in the file whatever happens afterwards.
    void append(const DbfRecord& record);

    bool isDeleted(int record) const;
    // A field's stored text, decoded, without the padding blanks.
    QString text(int record, int field) const;

    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    QString path_;
    QList<DbfField> fields_;
};

}  // namespace files
