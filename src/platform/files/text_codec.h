#pragma once
// Text files the suite reads come as UTF-8 (with or without a byte-order
// mark) or, from older programs, as Windows-1252.

#include <QByteArray>
#include <QString>

namespace files {

bool isValidUtf8(const QByteArray& bytes);
QString decodeWindows1252(const QByteArray& bytes);
// Whether Windows-1252 has a byte for the character.
bool holdsWindows1252(char32_t c);
// One byte a character; a character the code page lacks is written '?'.
QByteArray encodeWindows1252(const QString& text);

// UTF-8 when the bytes are valid UTF-8 (a leading BOM is dropped), else Windows-1252.
QString decodeText(const QByteArray& bytes);

}  // namespace files
