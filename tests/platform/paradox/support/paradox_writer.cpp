/*
 * Fixture tables are built in two passes. The first hands columns and rows to pxlib and notes
 * every value that pxlib cannot store properly. The second, run once pxlib has closed the table,
 * finds those records in the file and patches their bytes, appending blob data to the .MB file.
 * Both passes rely on rows being stored in the order they were inserted and on the column sizes
 * matching the record layout. Failures are thrown as std::runtime_error.
 */
#include "platform/paradox/support/paradox_writer.h"

extern "C" {
#include <paradox.h>
}

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <mutex>
#include <stdexcept>

namespace test {

namespace {

// Subtracting this from a Julian day makes 1 January of year 1 day 1. For example, 1 January 2000
// is Julian day 2451545 and is stored as 730120.
constexpr long kJulianDayOfDayZero = 1721425;

// pxlib is C: its messages are kept and reported after the call returns.
thread_local std::string lastError;

void errorHandler(pxdoc_t*, int level, const char* msg, void*) {
    if (level != PX_Warning) lastError = msg;
}

// Adds the last message kept by errorHandler, so it should be called right after the pxlib call
// that failed.
[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + (lastError.empty() ? "" : ": " + lastError));
}

// Converts text to the table's code page and throws when a character has no equivalent there, so a
// fixture cannot silently hold altered text.
QByteArray encode(const QString& text, int codePage) {
    QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open(QByteArray("CP" + QByteArray::number(codePage)).constData(), "UTF-8");
    if (cd == iconv_t(-1)) throw std::runtime_error("iconv: código de página no disponible");
    // The single-byte pages need no more bytes than UTF-8 does, so this size leaves room to spare.
    QByteArray out(utf8.size() * 2 + 4, '\0');
    char* in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    // Closed before the result is checked, so the descriptor is released on the throwing path too.
    iconv_close(cd);
    if (r == size_t(-1)) throw std::runtime_error("iconv: texto no representable en el código de página");
    // iconv moves the output pointer forward, so its distance from the start is the encoded
    // length. "Ñu" takes 3 bytes in UTF-8 and 2 in CP1252.
    out.truncate(int(o - out.data()));
    return out;
}

bool isLateBlob(int type) { return type == pxfGraphic || type == pxfBLOb || type == pxfOLE; }

// Writes the low byte first whatever the byte order of the machine.
void put32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xff);
}

// Appends a type-2 blob block to the .MB file; returns its offset.
quint32 appendBlob(QFile& mb, const QByteArray& data, bool graphic) {
    // A graphic has 8 extra bytes before its data. They stay zero here but count in the stored
    // size.
    const int prefix = graphic ? 8 : 0;
    const quint32 size = quint32(data.size() + prefix);
    const int header = 9 + prefix;
    // Rounds up to whole 4096-byte units. A 5000-byte graphic needs 17 + 5000 bytes, hence 2
    // units, and its size field says 5008.
    const int blocks = (header + data.size() + 4095) / 4096;
    // The block must start on a multiple of 4096, which keeps the low byte of the offset zero. The
    // record's pointer uses that byte for something else.
    qint64 offset = (mb.size() + 4095) / 4096 * 4096;
    QByteArray block(blocks * 4096, '\0');
    block[0] = 2;
    block[1] = char(blocks & 0xff);
    block[2] = char(blocks >> 8);
    put32(block.data() + 3, size);
    block[7] = 1;  // modification number
    std::memcpy(block.data() + header, data.constData(), size_t(data.size()));
    if (!mb.seek(offset) || mb.write(block) != block.size()) throw std::runtime_error("no se puede escribir el .MB");
    return quint32(offset);
}

// What pxlib's writer does not write: blobs other than memos, and nulls of
// long, date and time fields (it stores a zero).
struct LateBlob {
    // Index in the rows given, which is also the record number because rows are inserted in order.
    int row;
    int column;
    QByteArray data;  // null: the field is made null
};

// Points the blob fields of the rows at blocks appended to the .MB file.
void addLateBlobs(const QString& path, const QString& mbPath, const std::vector<ParadoxColumn>& columns,
                  const std::vector<LateBlob>& blobs) {
    if (blobs.empty()) return;
    pxdoc_t* d = PX_new3(errorHandler, nullptr, nullptr, nullptr, nullptr);
    FILE* fp = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!fp || PX_open_fp(d, fp) < 0) fail("no se puede releer la tabla");
    const int headerSize = d->px_head->px_headersize;
    const int blockSize = d->px_head->px_maxtablesize * 1024;
    const int recordSize = d->px_head->px_recordsize;
    // The first 6 bytes of each block are its header, and a record is not split between blocks.
    const int perBlock = (blockSize - 6) / recordSize;
    std::vector<QByteArray> records;
    // Keeps the records as pxlib reads them, to compare with the bytes found at the computed
    // positions.
    for (int r = 0; r < d->px_head->px_numrecords; ++r) {
        QByteArray rec(recordSize, '\0');
        PX_get_record(d, r, rec.data());
        records.push_back(rec);
    }
    PX_close(d);
    PX_delete(d);
    std::fclose(fp);

    // A table without blob columns has no .MB file. Then mb stays closed, and the entries can only
    // be nulls, which do not use it.
    QFile db(path), mb(mbPath);
    if (!db.open(QIODevice::ReadWrite) || (QFile::exists(mbPath) && !mb.open(QIODevice::ReadWrite)))
        throw std::runtime_error("no se pueden abrir la tabla y su .MB");
    for (const LateBlob& b : blobs) {
        // With 48-byte records and 2048-byte blocks, 42 fit in each. Row 100 is then in the third
        // block at place 16, at the header size + 4096 + 6 + 768.
        const qint64 at = headerSize + qint64(b.row / perBlock) * blockSize + 6 + qint64(b.row % perBlock) * recordSize;
        db.seek(at);
        // Guards against patching the wrong bytes if the blocks are not laid out in row order.
        if (db.read(recordSize) != records[size_t(b.row)])
            throw std::runtime_error("registro no encontrado en el fichero");
        int fieldOffset = 0;
        for (int c = 0; c < b.column; ++c) fieldOffset += columns[size_t(c)].size;
        const ParadoxColumn& col = columns[size_t(b.column)];
        if (b.data.isNull()) {
            // All zero bytes stand for null in these fields, which differs from the zero value
            // that pxlib writes.
            const QByteArray zeros(col.size, '\0');
            db.seek(at + fieldOffset);
            db.write(zeros);
            // The kept copy has to follow the file, because a row can have several entries and the
            // next one compares the whole record again.
            records[size_t(b.row)].replace(fieldOffset, col.size, zeros);
            continue;
        }
        const bool graphic = col.type == pxfGraphic;
        const quint32 offset = appendBlob(mb, b.data, graphic);
        QByteArray pointer(10, '\0');
        // The pointer holds the offset, the size and the modification number, which matches the
        // one in the block. The low byte 0xff marks a blob with a block of its own, so offset
        // 0x1000 is stored as 0x10FF.
        put32(pointer.data(), offset | 0xffu);
        put32(pointer.data() + 4, quint32(b.data.size() + (graphic ? 8 : 0)));
        pointer[8] = 1;
        // The pointer takes the last 10 bytes of the field, after any part of the data kept in the
        // record.
        db.seek(at + fieldOffset + col.size - 10);
        db.write(pointer);
        records[size_t(b.row)].replace(fieldOffset + col.size - 10, 10, pointer);
    }
}

}  // namespace

void writeParadoxTable(const QString& path, const std::vector<ParadoxColumn>& columns,
                       const std::vector<std::vector<QVariant>>& rows, int codePage) {
    static std::once_flag boot;
    // PX_boot is run once per process, however many tables the tests write.
    std::call_once(boot, [] { PX_boot(); });
    pxdoc_t* d = PX_new3(errorHandler, nullptr, nullptr, nullptr, nullptr);
    const int n = int(columns.size());
    // Taken from the document's own allocator because pxlib holds on to the array after the table
    // is created, so it is not freed here.
    auto* fields = static_cast<pxfield_t*>(d->malloc(d, sizeof(pxfield_t) * size_t(n), "fields"));
    bool blobs = false;
    for (int i = 0; i < n; ++i) {
        fields[i].px_fname = PX_strdup(d, columns[size_t(i)].name.toLatin1().constData());
        fields[i].px_ftype = char(columns[size_t(i)].type);
        fields[i].px_flen = columns[size_t(i)].size;
        fields[i].px_fdc = columns[size_t(i)].decimals;
        const int t = columns[size_t(i)].type;
        blobs = blobs || t == pxfMemoBLOb || t == pxfFmtMemoBLOb || isLateBlob(t);
    }
    const QByteArray file = QFile::encodeName(path);
    if (PX_create_file(d, fields, n, file.constData(), pxfFileTypNonIndexDB) < 0)
        fail("no se puede crear la tabla Paradox");
    PX_set_value(d, "codepage", float(codePage));
    QFileInfo fi(path);
    // The blob file sits beside the table with the same base name, so Tipos.db goes with Tipos.MB.
    const QString mbPath = fi.absolutePath() + "/" + fi.completeBaseName() + ".MB";
    if (blobs && PX_set_blob_file(d, QFile::encodeName(mbPath).constData()) < 0) fail("no se puede crear el .MB");

    std::vector<LateBlob> late;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<pxval_t*> vals(static_cast<size_t>(n));
        // Owns the encoded bytes that the pxlib values point to, so it must live until the record
        // is inserted.
        std::vector<QByteArray> keep(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            pxval_t* v = static_cast<pxval_t*>(std::calloc(1, sizeof(pxval_t)));
            vals[size_t(i)] = v;
            const int t = columns[size_t(i)].type;
            // A row shorter than the column list is filled up with nulls.
            const QVariant& x = i < int(rows[r].size()) ? rows[r][size_t(i)] : QVariant();
            v->type = t;
            v->isnull = x.isNull() ? 1 : 0;
            // These nulls are also queued, to be zeroed in the file afterwards.
            if (x.isNull() && (t == pxfLong || t == pxfDate || t == pxfTime)) late.push_back({int(r), i, {}});
            if (x.isNull()) continue;
            switch (t) {
            case pxfAlpha:
            case pxfMemoBLOb:
            case pxfFmtMemoBLOb:
            case pxfBCD:
            case pxfBytes:
                keep[size_t(i)] =
                    x.typeId() == QMetaType::QByteArray ? x.toByteArray() : encode(x.toString(), codePage);
                if (t == pxfAlpha) keep[size_t(i)].truncate(columns[size_t(i)].size);  // pxlib writes past the field
                v->value.str.val = keep[size_t(i)].data();
                v->value.str.len = int(keep[size_t(i)].size());
                break;
            case pxfDate: v->value.lval = x.toDate().toJulianDay() - kJulianDayOfDayZero; break;
            // Milliseconds since midnight, so 9:30:05 is 34205000.
            case pxfTime: v->value.lval = x.toTime().msecsSinceStartOfDay(); break;
            case pxfTimestamp: {
                QDateTime dt = x.toDateTime();
                // Days and time of day together in milliseconds. 30 November 2009 at 17:45:12 is
                // 733741 * 86400000 + 63912000, which a double holds exactly.
                v->value.dval = double(dt.date().toJulianDay() - kJulianDayOfDayZero) * 86400000.0 +
                                dt.time().msecsSinceStartOfDay();
                break;
            }
            case pxfNumber:
            case pxfCurrency: v->value.dval = x.toDouble(); break;
            case pxfLogical: v->value.lval = x.toBool() ? 1 : 0; break;
            default:
                if (isLateBlob(t)) {
                    late.push_back({int(r), i, x.toByteArray()});
                    // pxlib writes the field as null, and addLateBlobs later puts the real pointer
                    // in its place.
                    v->isnull = 1;
                } else {
                    v->value.lval = long(x.toLongLong());
                }
            }
        }
        if (PX_insert_record(d, vals.data()) < 0) fail("pxlib no escribe el registro");
        for (pxval_t* v : vals) std::free(v);
    }
    // The table must be closed before the second pass, which opens the same file again and patches
    // it.
    PX_close(d);
    PX_delete(d);
    addLateBlobs(path, mbPath, columns, late);
}

// These sizes are the widths in the record. addLateBlobs adds them up to find a field, so a wrong
// one would shift every column after it.
ParadoxColumn alpha(const QString& name, int size) { return {name, pxfAlpha, size}; }
ParadoxColumn longInt(const QString& name) { return {name, pxfLong, 4}; }
ParadoxColumn shortInt(const QString& name) { return {name, pxfShort, 2}; }
ParadoxColumn autoInc(const QString& name) { return {name, pxfAutoInc, 4}; }
ParadoxColumn number(const QString& name) { return {name, pxfNumber, 8}; }
ParadoxColumn currency(const QString& name) { return {name, pxfCurrency, 8}; }
ParadoxColumn logical(const QString& name) { return {name, pxfLogical, 1}; }
ParadoxColumn date(const QString& name) { return {name, pxfDate, 4}; }
ParadoxColumn time(const QString& name) { return {name, pxfTime, 4}; }
ParadoxColumn timestamp(const QString& name) { return {name, pxfTimestamp, 8}; }
// With the default leader of 10 the field takes 20 bytes: 10 for the start of the text and 10 for
// the pointer.
ParadoxColumn memo(const QString& name, int leader) { return {name, pxfMemoBLOb, 10 + leader}; }
ParadoxColumn graphic(const QString& name) { return {name, pxfGraphic, 10}; }
ParadoxColumn binary(const QString& name) { return {name, pxfBLOb, 10}; }

}  // namespace test
