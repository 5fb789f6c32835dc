/*
 * Turns file bytes into text and text into Windows-1252 bytes. decodeText tries UTF-8 first and
 * falls back to the single-byte table, which has a result for every byte, so decoding never
 * reports a failure. kHigh serves both directions: indexed by byte when decoding, searched for the
 * character when encoding.
 */
#include "platform/files/text_codec.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <iterator>

namespace files {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned bytes, which
// Windows maps to the C1 control of the same value.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

bool isValidUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec.decode(bytes);
    return !dec.hasError();
}

QString decodeWindows1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        // 0x80 takes entry 0 and gives U+20AC; 0x81 finds a 0 there and becomes U+0081.
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0) out.append(QChar(kHigh[b - 0x80]));
        else out.append(QChar(char16_t(b)));
    }
    return out;
}

bool holdsWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
    for (char16_t h : kHigh)
        if (h != 0 && h == c) return true;
    return false;
}

QByteArray encodeWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(char(c));
            continue;
        }
        // U+2019 sits at index 18, so it becomes 0x92. U+0000 was handled above and cannot match
        // the 0 entries.
        const auto* h = std::find(std::begin(kHigh), std::end(kHigh), c);
        out.append(h != std::end(kHigh) ? char(0x80 + (h - kHigh)) : '?');
    }
    return out;
}

QString decodeText(const QByteArray& bytes) {
    QByteArray b = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    if (isValidUtf8(b)) return QString::fromUtf8(b);
    return decodeWindows1252(b);
}

}  // namespace files
