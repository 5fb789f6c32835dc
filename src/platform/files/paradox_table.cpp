#include "platform/files/paradox_table.h"

#include "platform/files/file_error.h"
#include "platform/files/text_codec.h"

extern "C" {
#include <paradox.h>
}

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iconv.h>
#include <mutex>

namespace files {

namespace {

// Paradox dates count days from 1 January of year 1.
constexpr qint64 kJulianDayOfDayZero = 1721425;
constexpr qint64 kMsPerDay = 86400000;

pxdoc_t* docOf(void* p) { return static_cast<pxdoc_t*>(p); }

void errorHandler(pxdoc_t*, int level, const char* msg, void* data) {
    if (level == PX_Warning || !data) return;
    *static_cast<QString*>(data) = QString::fromLocal8Bit(msg);
}

ParadoxType typeOf(char t) {
    switch (t) {
    case pxfAlpha: return ParadoxType::Alpha;
    case pxfDate: return ParadoxType::Date;
    case pxfShort: return ParadoxType::Short;
    case pxfLong: return ParadoxType::Long;
    case pxfCurrency: return ParadoxType::Currency;
    case pxfNumber: return ParadoxType::Number;
    case pxfLogical: return ParadoxType::Logical;
    case pxfMemoBLOb: return ParadoxType::Memo;
    case pxfBLOb: return ParadoxType::Blob;
    case pxfFmtMemoBLOb: return ParadoxType::FormattedMemo;
    case pxfOLE: return ParadoxType::Ole;
    case pxfGraphic: return ParadoxType::Graphic;
    case pxfTime: return ParadoxType::Time;
    case pxfTimestamp: return ParadoxType::Timestamp;
    case pxfAutoInc: return ParadoxType::AutoIncrement;
    case pxfBCD: return ParadoxType::Bcd;
    case pxfBytes: return ParadoxType::Bytes;
    default: return ParadoxType::Unknown;
    }
}

bool isBlob(ParadoxType t) {
    return t == ParadoxType::Memo || t == ParadoxType::Blob || t == ParadoxType::FormattedMemo ||
           t == ParadoxType::Ole || t == ParadoxType::Graphic;
}

// The old tables come from Windows, where names are compared without case.
QString findFile(const QString& folder, const QString& name) {
    QDir dir(folder);
    if (folder.isEmpty() || name.isEmpty() || !dir.exists()) return {};
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return {};
}

// Paradox integers are big-endian with the sign bit inverted; all bytes
// zero is a null. (pxlib's own reader of 4-byte integers tests 8 bytes on
// 64-bit machines and misses the nulls.)
bool paradoxInteger(const char* data, int size, qint64* value) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    bool any = false;
    for (int i = 0; i < size; ++i) any = any || p[i] != 0;
    if (!any) return false;
    quint64 u = 0;
    for (int i = 0; i < size; ++i) u = (u << 8) | p[i];
    const quint64 sign = quint64(1) << (8 * size - 1);
    *value = (u & sign) ? qint64(u & ~sign) : qint64(u | ~(sign - 1));
    return true;
}

quint32 le32(const unsigned char* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

int le16(const unsigned char* p) { return int(p[0]) | int(p[1]) << 8; }

// pxlib trusts the header: a wrong block size, block count or block link
// makes it read past the file or go round the block chain for ever. So the
// header and the chain of data blocks are checked against the file first.
// Header: record size (0), header size (2), block size in KB (5), records
// (6), blocks in the file (0x0C), first and last data block (0x0E, 0x10),
// fields (0x21), encryption (0x25, and 0x5C from file version 5, at 0x39).
// Each data block begins with the next and previous block numbers and the
// offset of its last record (-record size when empty). pxlib hangs on a
// wrong encryption value, which cannot be checked: enciphered tables are
// refused (their memos could not be read either).
QString checkHeader(std::FILE* f) {
    if (fseeko(f, 0, SEEK_END) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    const qint64 size = ftello(f);
    unsigned char h[0x78] = {};
    if (size < qint64(sizeof h) || fseeko(f, 0, SEEK_SET) != 0 || std::fread(h, 1, sizeof h, f) != sizeof h)
        return "el fichero es demasiado corto para ser una tabla Paradox";
    const int recordSize = le16(h), headerSize = le16(h + 2), sizeKb = h[5];
    const qint64 records = qint32(le32(h + 6));
    const int fileBlocks = le16(h + 0x0C), first = le16(h + 0x0E), last = le16(h + 0x10), fields = le16(h + 0x21);
    if (sizeKb != 1 && sizeKb != 2 && sizeKb != 3 && sizeKb != 4 && sizeKb != 8 && sizeKb != 16 && sizeKb != 32)
        return "la cabecera tiene un tamaño de bloque no válido";
    const int blockSize = sizeKb * 1024;
    if (headerSize < int(sizeof h) || headerSize > size) return "la cabecera tiene un tamaño no válido";
    if (fields < 1 || fields > 255) return "la cabecera tiene un número de campos no válido";
    if (recordSize < 1 || recordSize > blockSize - 6) return "la cabecera tiene un tamaño de registro no válido";
    if (headerSize + qint64(fileBlocks) * blockSize > size) return "la tabla está incompleta (faltan bloques)";
    if (records < 0) return "la cabecera tiene un número de registros no válido";
    const quint32 plain = 0xff00ff00u;  // what a table that is not enciphered holds at 0x25
    if (h[0x39] >= 5 ? le32(h + 0x25) != plain || le32(h + 0x5C) != 0 : le32(h + 0x25) != plain && le32(h + 0x25) != 0)
        return "la tabla está cifrada o su cabecera está dañada";
    if (records == 0) return {};
    if (first < 1 || first > fileBlocks || last < 1 || last > fileBlocks)
        return "la cabecera señala un bloque que no existe";
    std::vector<bool> seen(size_t(fileBlocks) + 1, false);
    qint64 counted = 0;
    int block = first, previous = 0;
    while (block != 0) {
        if (block > fileBlocks || seen[size_t(block)]) return "la cadena de bloques de datos está rota";
        seen[size_t(block)] = true;
        unsigned char b[6];
        if (fseeko(f, headerSize + qint64(block - 1) * blockSize, SEEK_SET) != 0 || std::fread(b, 1, 6, f) != 6)
            return "la tabla está incompleta (faltan bloques)";
        const int lastOffset = qint16(le16(b + 4));
        if (lastOffset < -recordSize || lastOffset + recordSize > blockSize - 6 || lastOffset % recordSize != 0)
            return "un bloque de datos tiene un tamaño no válido";
        counted += lastOffset / recordSize + 1;
        previous = block;
        block = le16(b);
    }
    if (previous != last || counted != records) return "los bloques de datos no concuerdan con la cabecera";
    return {};
}

}  // namespace

ParadoxTable::ParadoxTable(const QString& path) : path_(path) {
    try {
        open();
    } catch (...) {
        close();
        throw;
    }
}

void ParadoxTable::open() {
    static std::once_flag boot;
    std::call_once(boot, [] { PX_boot(); });
    const QString& path = path_;

    db_ = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!db_) fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (const QString bad = checkHeader(db_); !bad.isEmpty()) fail(bad);
    std::rewind(db_);
    pxdoc_t* d = PX_new3(errorHandler, nullptr, nullptr, nullptr, &lastError_);
    if (!d) fail("pxlib");
    doc_ = d;
    if (PX_open_fp(d, db_) < 0) fail(lastError_.isEmpty() ? "no es una tabla Paradox" : lastError_);

    pxhead_t* h = d->px_head;
    count_ = h->px_numrecords;
    codePage_ = h->px_doscodepage;
    int offset = 0;
    for (int i = 0; i < h->px_numfields; ++i) {
        const pxfield_t& f = h->px_fields[i];
        fields_.push_back({QString::fromLatin1(f.px_fname), typeOf(f.px_ftype), f.px_flen, f.px_fdc});
        offsets_.push_back(offset);
        offset += f.px_flen;
    }
    buffer_.resize(size_t(std::max(h->px_recordsize, offset)) + 1);

    if (codePage_ != 0 && codePage_ != 1252) {
        iconv_t cd = iconv_open("UTF-8", QByteArray("CP" + QByteArray::number(codePage_)).constData());
        if (cd != iconv_t(-1)) iconv_ = cd;
    }

    bool blobs = false;
    for (const auto& f : fields_) blobs = blobs || isBlob(f.type);
    if (blobs) {
        QFileInfo fi(path);
        QString mb = findFile(fi.absolutePath(), fi.completeBaseName() + ".mb");
        if (!mb.isEmpty()) mb_ = std::fopen(QFile::encodeName(mb).constData(), "rb");
    }
}

ParadoxTable::~ParadoxTable() { close(); }

void ParadoxTable::close() {
    if (doc_) {
        PX_close(docOf(doc_));
        PX_delete(docOf(doc_));
        doc_ = nullptr;
    }
    if (iconv_) iconv_close(iconv_t(iconv_));
    iconv_ = nullptr;
    if (mb_) std::fclose(mb_);
    mb_ = nullptr;
    if (db_) std::fclose(db_);
    db_ = nullptr;
}

void ParadoxTable::fail(const QString& what) const {
    throw FileError(QString("No se puede leer la tabla Paradox %1: %2").arg(QDir::toNativeSeparators(path_), what));
}

int ParadoxTable::fieldIndex(const QString& name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QString ParadoxTable::findTable(const QString& folder, const QString& name) { return findFile(folder, name + ".db"); }

QString ParadoxTable::decodeText(const QByteArray& bytes) const {
    if (!iconv_) return decodeWindows1252(bytes);
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    iconv(iconv_t(iconv_), nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(iconv_t(iconv_), &in, &inLeft, &o, &outLeft) != size_t(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;
        // A byte the code page does not define: keep it as Windows-1252.
        QByteArray one = decodeWindows1252(QByteArray(in, 1)).toUtf8();
        if (size_t(one.size()) > outLeft) break;
        std::memcpy(o, one.constData(), size_t(one.size()));
        o += one.size();
        outLeft -= size_t(one.size());
        ++in;
        --inLeft;
    }
    return QString::fromUtf8(out.constData(), o - out.constData());
}

std::vector<QVariant> ParadoxTable::record(int n) {
    if (n < 0 || n >= count_) fail(QString("no existe el registro %1").arg(n + 1));
    pxdoc_t* d = docOf(doc_);
    lastError_.clear();
    if (!PX_get_record(d, n, buffer_.data()))
        fail(lastError_.isEmpty() ? QString("registro %1").arg(n + 1) : lastError_);
    std::vector<QVariant> values;
    values.reserve(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) values.push_back(decode(fields_[i], buffer_.data() + offsets_[i]));
    return values;
}

QVariant ParadoxTable::decode(const ParadoxField& f, const char* data) {
    pxdoc_t* d = docOf(doc_);
    char* raw = const_cast<char*>(data);
    switch (f.type) {
    case ParadoxType::Alpha: {
        int len = 0;
        while (len < f.size && data[len] != '\0') ++len;
        if (len == 0) return {};
        return decodeText(QByteArray(data, len));
    }
    case ParadoxType::Short:
    case ParadoxType::Long:
    case ParadoxType::AutoIncrement: {
        qint64 v = 0;
        return paradoxInteger(data, f.size, &v) ? QVariant(v) : QVariant();
    }
    case ParadoxType::Date: {
        qint64 v = 0;
        if (!paradoxInteger(data, f.size, &v)) return {};
        return QDate::fromJulianDay(v + kJulianDayOfDayZero);
    }
    case ParadoxType::Time: {
        qint64 v = 0;
        if (!paradoxInteger(data, f.size, &v)) return {};
        return QTime::fromMSecsSinceStartOfDay(int(v % kMsPerDay));
    }
    case ParadoxType::Timestamp: {
        double v = 0;
        if (PX_get_data_double(d, raw, f.size, &v) <= 0) return {};
        auto ms = qint64(std::llround(v));
        qint64 days = ms / kMsPerDay;
        return QDateTime(QDate::fromJulianDay(days + kJulianDayOfDayZero),
                         QTime::fromMSecsSinceStartOfDay(int(ms - days * kMsPerDay)));
    }
    case ParadoxType::Number:
    case ParadoxType::Currency: {
        double v = 0;
        return PX_get_data_double(d, raw, f.size, &v) > 0 ? QVariant(v) : QVariant();
    }
    case ParadoxType::Logical: {
        char v = 0;
        return PX_get_data_byte(d, raw, f.size, &v) > 0 ? QVariant(v != 0) : QVariant();
    }
    case ParadoxType::Bcd: {
        char* v = nullptr;
        if (PX_get_data_bcd(d, reinterpret_cast<unsigned char*>(raw), f.decimals, &v) <= 0 || !v) return {};
        QString s = QString::fromLatin1(v).replace(',', '.');
        d->free(d, v);
        return s;
    }
    case ParadoxType::Bytes: {
        bool any = false;
        for (int i = 0; i < f.size && !any; ++i) any = data[i] != '\0';
        return any ? QVariant(QByteArray(data, f.size)) : QVariant();
    }
    case ParadoxType::Memo: {
        QByteArray b = readBlob(f, data);
        return b.isNull() ? QVariant() : QVariant(decodeText(b));
    }
    case ParadoxType::Blob:
    case ParadoxType::FormattedMemo:
    case ParadoxType::Ole:
    case ParadoxType::Graphic: {
        QByteArray b = readBlob(f, data);
        return b.isNull() ? QVariant() : QVariant(b);
    }
    case ParadoxType::Unknown: break;
    }
    return QByteArray(data, f.size);
}

// A blob field ends with a 10-byte pointer: offset in the .MB file with the
// entry index in its low byte, size, modification number. What fits in the
// field before the pointer is kept in the record itself. In the .MB file a
// blob fills whole blocks (type 2, header of 9 bytes) or an entry of a
// shared block (type 3, a table of 5-byte entries after a 12-byte header).
// Graphics carry 8 more bytes before their data, counted in the size.
QByteArray ParadoxTable::readBlob(const ParadoxField& f, const char* data) {
    const int leader = f.size - 10;
    if (leader < 0) return {};
    const auto* ptr = reinterpret_cast<const unsigned char*>(data + leader);
    const quint32 where = le32(ptr);
    const qint64 size = le32(ptr + 4);
    const bool graphic = f.type == ParadoxType::Graphic;
    const qint64 prefix = graphic ? 8 : 0;
    if (size <= prefix) return {};
    if (size <= leader) return QByteArray(data, int(size - prefix));

    const qint64 offset = where & 0xffffff00u;
    const int index = int(where & 0xffu);
    if (offset == 0) return {};
    if (!mb_) fail(QString("falta el fichero de campos memo (.MB) del campo %1").arg(f.name));
    if (docOf(doc_)->px_head->px_encryption != 0)
        fail(QString("la tabla está cifrada; no se puede leer el campo %1").arg(f.name));

    auto readAt = [&](qint64 pos, qint64 len) {
        QByteArray b(int(len), Qt::Uninitialized);
        if (fseeko(mb_, pos, SEEK_SET) != 0 || std::fread(b.data(), 1, size_t(len), mb_) != size_t(len))
            fail(QString("fichero .MB incompleto en el campo %1").arg(f.name));
        return b;
    };
    const QByteArray head = readAt(offset, 12);
    const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
    if (h[0] == 2) {
        if (le32(h + 3) != size) fail(QString("tamaño de blob inconsistente en el campo %1").arg(f.name));
        return readAt(offset + 9 + prefix, size - prefix);
    }
    if (h[0] == 3) {
        const QByteArray e = readAt(offset + 12 + index * 5, 5);
        const auto* entry = reinterpret_cast<const unsigned char*>(e.constData());
        if ((qint64(entry[1]) - 1) * 16 + entry[4] != size)
            fail(QString("tamaño de blob inconsistente en el campo %1").arg(f.name));
        return readAt(offset + qint64(entry[0]) * 16 + prefix, size - prefix);
    }
    fail(QString("bloque de blob no válido en el campo %1").arg(f.name));
}

}  // namespace files
