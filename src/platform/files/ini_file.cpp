/*
 * Keeps an INI file as a list of text lines and edits those lines, so comments, blank lines and
 * order survive a save. Values are looked up through findSection() and findKey(), which scan the
 * lines on each call, so there is no index to keep in step. Names match without regard to case,
 * and the first match wins. Changes stay in memory until save(); reload() drops them.
 */
#include "platform/files/ini_file.h"

#include "platform/files/owner_only.h"
#include "platform/files/text_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace files {

IniFile::IniFile(QString path) : path_(std::move(path)) { reload(); }

bool IniFile::exists() const { return QFileInfo::exists(path_); }

// A missing file gives no lines and is no error. One CRLF anywhere makes save() use CRLF
// throughout.
void IniFile::reload() {
    lines_.clear();
    eol_ = "\n";
    QFile f(path_);
    if (!f.exists()) return;
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QString("No se puede leer el fichero %1: %2").arg(path_, f.errorString()));
    QByteArray bytes = f.readAll();
    if (bytes.contains("\r\n")) eol_ = "\r\n";
    QString text = decodeText(bytes);
    // Pairs go before lone returns, or each CRLF would make two lines.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    lines_ = text.split('\n');
    // save() ends each line itself, so the empty piece after the final break is dropped: "a\n"
    // splits into "a" and "", and "a" stays.
    if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
}

// Text after the bracket is ignored and a missing bracket is accepted: "[ Red ] x" and "[Red" both
// give "Red".
QString IniFile::sectionName(const QString& line, bool* isHeader) {
    QString t = line.trimmed();
    *isHeader = t.startsWith('[');
    if (!*isHeader) return {};
    int close = t.indexOf(']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// The first '=' divides: "a = b=c" gives "a" and "b=c". A ';' marks a comment only at the start of
// a line; further on it belongs to the value.
bool IniFile::splitKey(const QString& line, QString* key, QString* value) {
    QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('[')) return false;
    int eq = t.indexOf('=');
    if (eq <= 0) return false;
    *key = t.left(eq).trimmed();
    if (value) *value = t.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

// `end` is the index of the next header, or the line count. With "[A]", "x=1", "[B]", section A
// has header 0 and end 2. Callers take a negative header as not found.
IniFile::Span IniFile::findSection(const QString& section) const {
    Span s;
    for (int i = 0; i < lines_.size(); ++i) {
        bool header;
        QString name = sectionName(lines_[i], &header);
        if (!header) continue;
        if (s.header >= 0) {
            s.end = i;
            return s;
        }
        if (name.compare(section, Qt::CaseInsensitive) == 0) s.header = i;
    }
    s.end = int(lines_.size());
    return s;
}

int IniFile::findKey(const Span& s, const QString& key) const {
    if (s.header < 0) return -1;
    for (int i = s.header + 1; i < s.end; ++i) {
        QString k;
        if (splitKey(lines_[i], &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const QString& l : lines_) {
        bool header;
        QString name = sectionName(l, &header);
        if (header && !out.contains(name, Qt::CaseInsensitive)) out << name;
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    Span s = findSection(section);
    if (s.header < 0) return out;
    for (int i = s.header + 1; i < s.end; ++i) {
        QString k;
        if (splitKey(lines_[i], &k, nullptr) && !out.contains(k, Qt::CaseInsensitive)) out << k;
    }
    return out;
}

bool IniFile::hasSection(const QString& section) const { return findSection(section).header >= 0; }

bool IniFile::hasKey(const QString& section, const QString& key) const {
    return findKey(findSection(section), key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& def) const {
    int i = findKey(findSection(section), key);
    if (i < 0) return def;
    QString k, v;
    splitKey(lines_[i], &k, &v);
    // One matching pair of quotes comes off; a single quote character alone stays.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.mid(1, v.size() - 2);
    return v;
}

// A missing key gives an empty text, which is no number, so it ends in `def` just as "abc" does.
int IniFile::intValue(const QString& section, const QString& key, int def) const {
    bool ok = false;
    int n = value(section, key).toInt(&ok);
    return ok ? n : def;
}

// Only numbers count: "true" gives `def`, and "2" is true.
bool IniFile::boolValue(const QString& section, const QString& key, bool def) const {
    return intValue(section, key, def ? 1 : 0) != 0;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    // A break would turn the rest of the value into a line of its own at the next reload.
    if (value.contains('\n') || value.contains('\r'))
        throw FileError(QString("El valor de %1 no puede contener saltos de línea").arg(key));
    Span s = findSection(section);
    int i = findKey(s, key);
    if (i >= 0) {
        QString k;
        splitKey(lines_[i], &k, nullptr);
        // The key keeps its spelling in the file; spaces around the '=' go.
        lines_[i] = k + "=" + value;
        return;
    }
    if (s.header < 0) {
        lines_ << "[" + section + "]" << key + "=" + value;
        return;
    }
    // After the section's last non-blank line, so blank separators stay last.
    int at = s.end;
    while (at > s.header + 1 && lines_[at - 1].trimmed().isEmpty()) --at;
    // With "[A]", "x=1", "", "[B]" the new line goes in at 2, above the blank one.
    lines_.insert(at, key + "=" + value);
}

void IniFile::setInt(const QString& section, const QString& key, int value) {
    setValue(section, key, QString::number(value));
}

void IniFile::setBool(const QString& section, const QString& key, bool value) {
    setValue(section, key, value ? "1" : "0");
}

void IniFile::removeKey(const QString& section, const QString& key) {
    int i = findKey(findSection(section), key);
    if (i >= 0) lines_.removeAt(i);
}

// Comments and blank lines up to the next header go with the section.
void IniFile::removeSection(const QString& section) {
    Span s = findSection(section);
    if (s.header < 0) return;
    lines_.erase(lines_.begin() + s.header, lines_.begin() + s.end);
}

void IniFile::save() const {
    QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath()))
        throw FileError(QString("No se puede crear la carpeta %1").arg(info.absolutePath()));
    QSaveFile f(path_);
    // QSaveFile replaces the old file only at commit(), so a failed write leaves it whole; with
    // the fallback it writes straight into the file where no temporary one can be made.
    f.setDirectWriteFallback(true);
    QString text;
    for (const QString& l : lines_) text += l + eol_;
    const bool opened = ownerOnly_ ? openOwnerOnlyWhenNew(f) : f.open(QIODevice::WriteOnly);
    if (!opened || f.write(text.toUtf8()) < 0 || !f.commit())
        throw FileError(QString("No se puede escribir el fichero %1: %2").arg(path_, f.errorString()));
}

}  // namespace files
