/*
 * Reads and changes dBase tables through shapelib, with file hooks that make it open just the path
 * given. Opening locks the file when it is for writing, checks the header by hand, lets shapelib
 * open it and compares the field widths with the record length. Impl keeps shapelib's handle and a
 * second descriptor, which carries the lock and serves clear() for direct writes. append() formats
 * a whole record before it touches the file. After close(), reads give empty answers and writes
 * throw.
 */
#include "platform/files/dbf_table.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <shapefil.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace files {

namespace {

// shapelib derives the names it opens from the one it is given (".dbf",
// then ".DBF", and a ".cpg" beside it). Its file hooks make it open
// exactly our path and no code-page side file: the header's
// language-driver byte alone says how text is stored.
thread_local QByteArray tRutaReal;

// Both ".dbf" and ".DBF" lead to tRutaReal, whatever base name comes in; a ".cpg" gets null, as if
// it did not exist. The SAFile is really a FILE*, which append() relies on.
SAFile abreReal(const char* nombre, const char* modo) {
    const QByteArray n(nombre);
    if (!n.toLower().endsWith(".dbf")) return nullptr;
    return reinterpret_cast<SAFile>(std::fopen(tRutaReal.constData(), modo));
}
// shapelib removes a ".cpg" beside a table it creates; with this hook it deletes nothing.
int noBorra(const char*) { return 0; }
void sinAviso(const char*) {}

SAHooks hooks() {
    SAHooks h;
    SASetupDefaultHooks(&h);
    h.FOpen = abreReal;
    h.Remove = noBorra;
    h.Error = sinAviso;
    return h;
}

// The name shapelib is handed: ours with an extension it accepts.
QByteArray nombreParaShapelib(const QString& path) {
    // Has to be set on the same thread before each shapelib open or create, because abreReal()
    // takes the path from here.
    tRutaReal = QFile::encodeName(path);
    return QFile::encodeName(QFileInfo(path).completeBaseName()) + ".dbf";
}

DBFHandle abreDbf(const QString& path, const char* modo) {
    SAHooks h = hooks();
    return DBFOpenLL(nombreParaShapelib(path).constData(), modo, &h);
}

// Language-driver byte of the header to the code page of the text.
const char* paginaDeCodigos(int ldid) {
    // A byte that is not listed falls to windows-1252 too, instead of being refused.
    switch (ldid) {
    case 0x01: return "IBM437";
    case 0x02: return "IBM850";
    case 0x64: return "IBM852";
    case 0x65: return "IBM866";
    case 0x66: return "IBM865";
    case 0x67: return "IBM861";
    case 0xC8: return "windows-1250";
    case 0xC9: return "windows-1251";
    default: return "windows-1252";  // 0x03, 0x57, 0x58, 0x59 and none
    }
}

// Tested on the file's first byte; a value outside the list makes leeCabecera() refuse the file.
bool versionDbase(unsigned char b) {
    switch (b) {
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x8B:
    case 0xCB:
    case 0xE5:
    case 0xF5:
    case 0xFB: return true;
    default: return false;
    }
}

// Put together byte by byte, so the machine's own byte order does not matter. The casts come
// before the shifts to keep a top byte of 0x80 or more out of a sign bit.
quint32 le32(const char* p) {
    auto u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
quint16 le16(const char* p) {
    auto u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | u[1] << 8);
}

struct Cabecera {
    quint32 registros = 0;
    quint16 longitudCabecera = 0;
    quint16 longitudRegistro = 0;
};

// Reads and checks the fixed part of the header, so that a file of
// another kind is refused before shapelib looks into it.
Cabecera leeCabecera(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw FileError(QString("No se puede leer el fichero %1").arg(path));
    const QByteArray b = f.read(32);
    const FileError noDbase(QString("El fichero %1 no es un fichero dBase").arg(path));
    if (b.size() < 32 || !versionDbase(static_cast<unsigned char>(b[0]))) throw noDbase;
    Cabecera c{le32(b.constData() + 4), le16(b.constData() + 8), le16(b.constData() + 10)};
    // The least size the header implies: 97 bytes of header and 10 records of 25 need 347. The sum
    // is done in 64 bits, where the largest count and length still fit. A longer file, such as one
    // with an end mark, passes.
    const qint64 minimo = qint64(c.longitudCabecera) + qint64(c.registros) * c.longitudRegistro;
    // 33 is the 32 fixed bytes plus one; 2 is the deletion flag plus a field of one byte.
    if (c.longitudCabecera < 33 || c.longitudRegistro < 2 || f.size() < minimo) throw noDbase;
    return c;
}

// Works one way: a writer of 'N' may use an 'F' field, but asking for 'F' needs an 'F'.
bool tipoCompatible(char tiene, char pide) {
    if (pide == 'N') return tiene == 'N' || tiene == 'F';
    return tiene == pide;
}

QString nombreTipo(char t) {
    switch (t) {
    case 'C': return "texto";
    case 'N':
    case 'F': return "numérico";
    case 'L': return "lógico";
    case 'D': return "fecha";
    default: return QString("'%1'").arg(QChar(t));
    }
}

}  // namespace

DbfRecord& DbfRecord::set(const QString& field, DbfValue value) {
    // A field set twice keeps its first place and spelling and takes the later value, so a record
    // holds each name once, whatever its case.
    for (auto& [n, v] : values_)
        if (n.compare(field, Qt::CaseInsensitive) == 0) {
            v = std::move(value);
            return *this;
        }
    values_.emplace_back(field, std::move(value));
    return *this;
}

struct DbfTable::Impl {
    DBFHandle h = nullptr;
    int fd = -1;  // the locked descriptor of a table open for writing
    Mode mode = Mode::Read;
    Cabecera cabecera;
    QByteArray codec;

    ~Impl() { cierra(); }
    // May run more than once. The handle goes first, because closing it can still write and that
    // has to happen under the lock.
    void cierra() {
        if (h) DBFClose(h);
        h = nullptr;
        if (fd >= 0) {
            flock(fd, LOCK_UN);
            ::close(fd);
        }
        fd = -1;
    }
};

DbfTable::DbfTable(const QString& path, Mode mode) : d_(std::make_unique<Impl>()), path_(path) {
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) throw FileError(QString("No se encuentra el fichero %1").arg(path));
    d_->mode = mode;
    if (mode == Mode::Write) {
        d_->fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (d_->fd < 0) throw FileError(QString("No se puede escribir en el fichero %1").arg(path));
        // LOCK_NB fails at once instead of waiting for the other holder. The lock belongs to this
        // open descriptor, so leeCabecera() and shapelib can open and close the same file without
        // releasing it.
        if (flock(d_->fd, LOCK_EX | LOCK_NB) != 0) {
            d_->cierra();
            throw FileError(QString("El fichero %1 está abierto en otro programa; ciérrelo y vuelva a "
                                    "intentarlo")
                                .arg(path));
        }
    }
    // Read after locking, so another program that takes the lock cannot change the header in
    // between. If anything below throws, Impl's destructor closes the handle and releases the
    // lock.
    d_->cabecera = leeCabecera(path);
    d_->h = abreDbf(path, mode == Mode::Write ? "rb+" : "rb");
    if (!d_->h) throw FileError(QString("El fichero %1 no es un fichero dBase").arg(path));

    int ancho = 1;  // the deletion flag
    for (int i = 0; i < DBFGetFieldCount(d_->h); ++i) {
        char nombre[XBASE_FLDNAME_LEN_READ + 1] = {};
        DbfField f;
        DBFGetFieldInfo(d_->h, i, nombre, &f.width, &f.decimals);
        f.name = QString::fromLatin1(nombre);
        f.type = DBFGetNativeFieldType(d_->h, i);
        ancho += f.width;
        fields_ << f;
    }
    // Fields of 10 and 8 bytes make a record of 19 with the flag. Another length in the header
    // means that field offsets and records would not line up.
    if (fields_.isEmpty() || ancho != d_->cabecera.longitudRegistro)
        throw FileError(QString("El fichero %1 no es un fichero dBase").arg(path));
    // Needs the open handle, from which languageDriver() takes the byte.
    d_->codec = paginaDeCodigos(languageDriver());
}

DbfTable::~DbfTable() = default;
DbfTable::DbfTable(DbfTable&&) noexcept = default;
DbfTable& DbfTable::operator=(DbfTable&&) noexcept = default;

void DbfTable::create(const QString& path, const QList<DbfField>& fields, int languageDriver) {
    if (QFileInfo::exists(path)) throw FileError(QString("El fichero %1 ya existe").arg(path));
    SAHooks hk = hooks();
    const QByteArray nombre = nombreParaShapelib(path);
    // shapelib reads "LDID/3" as driver byte 3 for the header, so no side file is needed to name
    // the code page.
    const QByteArray ldid = "LDID/" + QByteArray::number(languageDriver);
    DBFHandle h = DBFCreateLL(nombre.constData(), ldid.constData(), &hk);
    if (!h) throw FileError(QString("No se puede crear el fichero %1").arg(path));
    for (const DbfField& f : fields) {
        if (DBFAddNativeFieldType(h, f.name.toLatin1().constData(), f.type, f.width, f.decimals) < 0) {
            // Closed before it is removed, so no half-made table is left under that name to block
            // the next attempt.
            DBFClose(h);
            QFile::remove(path);
            throw FileError(QString("No se puede crear el campo %1 del fichero %2").arg(f.name, path));
        }
    }
    const QDate hoy = QDate::currentDate();
    // The year counts from 1900: 2025 is stored as 125.
    DBFSetLastModifiedDate(h, hoy.year() - 1900, hoy.month(), hoy.day());
    DBFClose(h);
}

// The result also serves as shapelib's field number, because the constructor fills fields_ in
// shapelib's order.
int DbfTable::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DbfTable::recordCount() const { return d_->h ? DBFGetRecordCount(d_->h) : 0; }

int DbfTable::languageDriver() const { return d_->h ? d_->h->iLanguageDriver : 0; }

// Widths and decimals are not compared; append() deals with them value by value.
void DbfTable::requireFields(const QList<DbfField>& needed) const {
    const QString nombre = QFileInfo(path_).fileName();
    for (const DbfField& n : needed) {
        int i = fieldIndex(n.name);
        if (i < 0) throw FileError(QString("El fichero %1 no tiene el campo %2").arg(nombre, n.name));
        if (!tipoCompatible(fields_[i].type, n.type))
            throw FileError(QString("El campo %1 del fichero %2 es de tipo %3 y debería ser de tipo %4")
                                .arg(n.name, nombre, nombreTipo(fields_[i].type), nombreTipo(n.type)));
    }
}

void DbfTable::clear() {
    if (d_->mode != Mode::Write || !d_->h)
        throw FileError(QString("El fichero %1 no está abierto para escribir").arg(path_));
    // shapelib cannot drop records: with the table closed, the count goes
    // to 0 and the file is cut after the header.
    DBFClose(d_->h);
    // Stays null until the reopening succeeds, so after a failed step later writes throw and
    // recordCount() gives 0. The lock's descriptor stays open all the while, which keeps other
    // writers out between closing and reopening.
    d_->h = nullptr;
    const QDate hoy = QDate::currentDate();
    const unsigned char fecha[3] = {static_cast<unsigned char>(hoy.year() - 1900),
                                    static_cast<unsigned char>(hoy.month()), static_cast<unsigned char>(hoy.day())};
    const unsigned char cero[4] = {0, 0, 0, 0};
    const char fin = 0x1A;
    const off_t largo = d_->cabecera.longitudCabecera;
    // Bytes 1 to 3 take the date and 4 to 7 the count. The end mark goes right after the header,
    // so a 97-byte header leaves a file of 98 bytes.
    if (pwrite(d_->fd, fecha, 3, 1) != 3 || pwrite(d_->fd, cero, 4, 4) != 4 || ftruncate(d_->fd, largo) != 0 ||
        pwrite(d_->fd, &fin, 1, largo) != 1)
        throw FileError(QString("No se puede vaciar el fichero %1").arg(path_));
    d_->cabecera.registros = 0;
    d_->h = abreDbf(path_, "rb+");
    if (!d_->h) throw FileError(QString("No se puede abrir el fichero %1").arg(path_));
}

void DbfTable::append(const DbfRecord& record) {
    if (d_->mode != Mode::Write || !d_->h)
        throw FileError(QString("El fichero %1 no está abierto para escribir").arg(path_));
    const QString nombre = QFileInfo(path_).fileName();
    QStringEncoder enc(d_->codec.constData());

    // Every field is formatted first, so a value that does not fit leaves
    // the file without a partial record.
    std::vector<std::pair<int, QByteArray>> campos;
    for (const auto& [campo, valor] : record.values()) {
        int i = fieldIndex(campo);
        if (i < 0) throw FileError(QString("El fichero %1 no tiene el campo %2").arg(nombre, campo));
        const DbfField& f = fields_[i];
        const auto noAdmite = [&] {
            return FileError(QString("El campo %1 del fichero %2 es de tipo %3 y no admite ese valor")
                                 .arg(f.name, nombre, nombreTipo(f.type)));
        };
        QByteArray bytes;
        if (const QString* s = std::get_if<QString>(&valor)) {
            if (f.type != 'C') throw noAdmite();
            bytes = enc.encode(*s);
            // The bytes go to shapelib as a C string, which a zero inside would end early.
            bytes.replace('\0', ' ');
            // Text that is too long is cut without an error, and the width counts encoded bytes,
            // not characters. Numbers that are too wide throw instead.
            bytes.truncate(f.width);
        } else if (std::holds_alternative<double>(valor) || std::holds_alternative<qint64>(valor)) {
            if (f.type != 'N' && f.type != 'F') throw noAdmite();
            const double x =
                std::holds_alternative<double>(valor) ? std::get<double>(valor) : double(std::get<qint64>(valor));
            // Integers for a field without decimals bypass the double, which holds them exactly
            // only up to 2^53.
            QString t = std::holds_alternative<qint64>(valor) && f.decimals == 0
                            ? QString::number(std::get<qint64>(valor))
                            : QString::number(x, 'f', f.decimals);
            // With two decimals -0.004 gives "-0.00" and is stored as "0.00".
            if (t.startsWith('-') && std::all_of(t.begin() + 1, t.end(), [](QChar c) { return c == '0' || c == '.'; }))
                t.remove(0, 1);  // no "-0.00"
            if (t.size() > f.width)
                throw FileError(QString("El valor %1 no cabe en el campo %2 del fichero %3").arg(t, f.name, nombre));
            bytes = t.rightJustified(f.width, ' ').toLatin1();
        } else if (const bool* b = std::get_if<bool>(&valor)) {
            if (f.type != 'L') throw noAdmite();
            bytes = *b ? "T" : "F";
        } else {
            if (f.type != 'D') throw noAdmite();
            const QDate& fecha = std::get<QDate>(valor);
            // An invalid date leaves the field blank.
            bytes = fecha.isValid() ? fecha.toString("yyyyMMdd").toLatin1() : QByteArray();
        }
        campos.emplace_back(i, bytes);
    }
    // shapelib adds a record only when a field is written, so a record without values is made by
    // writing blanks to field 0.
    if (campos.empty()) campos.emplace_back(0, QByteArray());

    // Taken once, before the loop: the first write to record n, one past the last, adds it, and
    // the other fields must land in that same record although the count has grown.
    const int n = DBFGetRecordCount(d_->h);
    for (auto& [i, bytes] : campos)
        if (!DBFWriteAttributeDirectly(d_->h, n, i, bytes.data()))
            throw FileError(QString("No se puede escribir en el fichero %1").arg(path_));
    const QDate hoy = QDate::currentDate();
    DBFSetLastModifiedDate(d_->h, hoy.year() - 1900, hoy.month(), hoy.day());
    // Flushes the record and rewrites the count and the date, which is why the date is set first.
    DBFUpdateHeader(d_->h);
    // The stream's error flag also shows failed writes that the calls above did not report.
    if (std::ferror(reinterpret_cast<FILE*>(d_->h->fp)))
        throw FileError(QString("No se puede escribir en el fichero %1").arg(path_));
}

bool DbfTable::isDeleted(int record) const { return d_->h && DBFIsRecordDeleted(d_->h, record); }

QString DbfTable::text(int record, int field) const {
    // A closed table, a record out of range or a bad field number such as the -1 of fieldIndex()
    // gives an empty string.
    if (!d_->h || record < 0 || record >= recordCount() || field < 0 || field >= fields_.size()) return {};
    const char* s = DBFReadStringAttribute(d_->h, record, field);
    if (!s) return {};
    QStringDecoder dec(d_->codec.constData());
    // Decoding copies the text out of shapelib's buffer, which the next read reuses. Both ends are
    // trimmed, so a right-justified "   12.50" comes back as "12.50".
    return QString(dec.decode(QByteArrayView(s))).trimmed();
}

void DbfTable::close() {
    // A moved-from table has no Impl, and closing it does nothing.
    if (d_) d_->cierra();
}

}  // namespace files
