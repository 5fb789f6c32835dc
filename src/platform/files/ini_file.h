#pragma once
// Settings files with the rules of Windows profile files: "[SECTION]" lines
// and "key=value" lines; sections and keys compared without regard to case;
// blanks around keys and values ignored, a value in matching quotes read
// without them; the first of repeated sections or keys wins. Values are
// stored as written (no escaping). A rewrite keeps every other line, its
// order and its comments. Files are read as UTF-8 or Windows-1252 and
// written as UTF-8.

#include "platform/files/file_error.h"

#include <QString>
#include <QStringList>

namespace files {

class IniFile {
public:
    // Reads the file when it exists; a missing file is an empty one.
    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    bool exists() const;
    void reload();

    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;

    // The default only when the key is missing; an empty value stays empty.
    QString value(const QString& section, const QString& key, const QString& def = {}) const;
    // A value that is not a whole number gives the default.
    int intValue(const QString& section, const QString& key, int def = 0) const;
    // Whole numbers: non-zero is true.
    bool boolValue(const QString& section, const QString& key, bool def = false) const;

    // Changes the value in place, or adds the key at the end of its section,
    // or the section at the end of the file. A value holding a line break is
    // refused (it would add lines to the file).
    void setValue(const QString& section, const QString& key, const QString& value);
    void setInt(const QString& section, const QString& key, int value);
    void setBool(const QString& section, const QString& key, bool value);  // "1" / "0"
    void removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);

    // Writes the file (and its missing folders); FileError when it cannot.
    void save() const;
    // A file holding secrets: save() creates it owner-only (0600).
    void setOwnerOnly(bool on) { ownerOnly_ = on; }

private:
    struct Span {
        int header = -1;  // line of "[SECTION]"
        int end = 0;      // one past the section's last line
    };
    Span findSection(const QString& section) const;
    int findKey(const Span& s, const QString& key) const;  // line index or -1
    static QString sectionName(const QString& line, bool* isHeader);
    static bool splitKey(const QString& line, QString* key, QString* value);

    QString path_;
    QStringList lines_;
    QString eol_ = "\n";
    bool ownerOnly_ = false;
};

}  // namespace files
