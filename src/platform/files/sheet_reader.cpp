#include "platform/files/sheet_reader.h"

#include "platform/files/file_error.h"
#include "platform/files/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <csv.h>
#include <freexl.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace files {

namespace {

[[noreturn]] void ficheroIlegible(const QString& fichero, const QString& motivo) {
    throw FileError(QStringLiteral("No se puede leer el fichero «%1»: %2").arg(fichero, motivo));
}

// The format's own limits: beyond them a reference names no cell.
constexpr int kFilasHoja = 1'048'576;
constexpr int kColumnasHoja = 16'384;

// What a workbook has taken so far, against its caps; each check comes
// before the memory is taken.
class Cuenta {
public:
    explicit Cuenta(const QString& fichero) : fichero_(fichero) {}
    const QString& fichero() const { return fichero_; }
    // False once the workbook holds more cells than its cap.
    bool caben(qint64 n) {
        celdas_ += n;
        return celdas_ <= kMaximoCeldas;
    }
    void celdas(qint64 n) {
        if (!caben(n)) demasiadasCeldas();
    }
    [[noreturn]] void demasiadasCeldas() const {
        ficheroIlegible(fichero_, QStringLiteral("tiene más de %1 celdas").arg(kMaximoCeldas));
    }
    // False once the workbook inflated beyond its cap.
    bool descomprime(qint64 n) {
        descomprimido_ += n;
        return descomprimido_ <= kMaximoDescomprimido;
    }
    [[noreturn]] void demasiadoGrande() const {
        ficheroIlegible(fichero_,
                        QStringLiteral("descomprimido ocupa más de %1 MB").arg(kMaximoDescomprimido / (1024 * 1024)));
    }

private:
    QString fichero_;
    qint64 celdas_ = 0;
    qint64 descomprimido_ = 0;
};

// An empty cell is not stored: a row is as long as its last cell.
void ponCelda(HojaCalculo& h, int fila, int columna, const QString& texto, Cuenta& cuenta) {
    if (fila < 0 || columna < 0 || texto.isEmpty()) return;
    if (fila >= kFilasHoja || columna >= kColumnasHoja)
        ficheroIlegible(cuenta.fichero(), QStringLiteral("nombra una celda fuera de la hoja (fila %1, columna %2)")
                                              .arg(qint64(fila) + 1)
                                              .arg(qint64(columna) + 1));
    const qint64 filas = qint64(h.filas.size());
    const qint64 largo = fila < filas ? h.filas[size_t(fila)].size() : 0;
    cuenta.celdas(std::max<qint64>(0, fila + 1 - filas) + std::max<qint64>(0, columna + 1 - largo));
    if (fila >= filas) h.filas.resize(size_t(fila) + 1);
    QStringList& f = h.filas[size_t(fila)];
    if (f.size() <= columna) f.resize(columna + 1);
    f[columna] = texto;
    h.columnas = std::max(h.columnas, columna + 1);
}

// ---- CSV ----

// libcsv's state between two rows (its ROW_NOT_BEGUN).
constexpr int kFilaSinEmpezar = 0;

struct LectorCsv {
    HojaCalculo* hoja;
    Cuenta* cuenta;
    QStringList fila;
    bool utf8;
    int linea = 0;           // the physical line being parsed, from 1
    int inicioFila = 0;      // the line the row being parsed began on
    bool controles = false;  // the row held control characters
    bool llena = false;      // the cap was reached: nothing more is kept
};

// libcsv calls these from C: they never throw, the parse loop does.
void csvCampo(void* s, size_t len, void* data) {
    auto* l = static_cast<LectorCsv*>(data);
    if (l->llena || !l->cuenta->caben(1)) {
        l->llena = true;
        return;
    }
    QByteArray b(static_cast<const char*>(s), qsizetype(len));
    // A NUL or another control character would cut or garble the text
    // further on: left out, and the line told.
    const qsizetype antes = b.size();
    b.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n'; });
    if (b.size() != antes) l->controles = true;
    l->fila << (l->utf8 ? QString::fromUtf8(b) : decodeWindows1252(b));
}

void csvFila(int, void* data) {
    auto* l = static_cast<LectorCsv*>(data);
    if (l->llena || !l->cuenta->caben(1)) {
        l->llena = true;
        return;
    }
    if (l->controles)
        l->hoja->avisos << QStringLiteral("Línea %1: tiene caracteres de control (un carácter nulo, por ejemplo)")
                               .arg(l->inicioFila);
    if (l->linea > l->inicioFila)
        l->hoja->avisos << QStringLiteral(
                               "Líneas %1 a %2: un texto entre comillas sigue en las líneas siguientes "
                               "(¿unas comillas sin cerrar?)")
                               .arg(l->inicioFila)
                               .arg(l->linea);
    l->controles = false;
    l->hoja->columnas = std::max(l->hoja->columnas, int(l->fila.size()));
    l->hoja->filas.push_back(std::move(l->fila));
    l->fila = {};
}

HojaCalculo leeCsv(const QString& fichero) {
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) ficheroIlegible(fichero, f.errorString());
    if (f.size() > kMaximoDescomprimido)
        ficheroIlegible(fichero, QStringLiteral("ocupa más de %1 MB").arg(kMaximoDescomprimido / (1024 * 1024)));
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Spreadsheets write ';' where the decimal separator is a comma.
    const QByteArray primera = bytes.left(bytes.indexOf('\n'));
    const char separador = primera.count(';') > primera.count(',') ? ';' : ',';
    const bool utf8 = isValidUtf8(bytes);
    HojaCalculo h;
    h.nombre = QFileInfo(fichero).completeBaseName();
    Cuenta cuenta(fichero);
    csv_parser p;
    if (csv_init(&p, CSV_APPEND_NULL) != 0) ficheroIlegible(fichero, "sin memoria");
    csv_set_delim(&p, static_cast<unsigned char>(separador));
    LectorCsv l{&h, &cuenta, {}, utf8};
    bool bien = true;
    try {
        // Line by line, so each row knows the lines it came from.
        for (qsizetype desde = 0; bien && desde < bytes.size();) {
            qsizetype fin = bytes.indexOf('\n', desde);
            fin = fin < 0 ? bytes.size() : fin + 1;
            ++l.linea;
            if (p.pstate == kFilaSinEmpezar) l.inicioFila = l.linea;
            bien = csv_parse(&p, bytes.constData() + desde, size_t(fin - desde), csvCampo, csvFila, &l) ==
                   size_t(fin - desde);
            desde = fin;
            if (l.llena) cuenta.demasiadasCeldas();
        }
        if (bien && p.pstate != kFilaSinEmpezar && p.quoted)
            h.avisos << QStringLiteral(
                            "Línea %1: unas comillas abren un texto que no se cierra hasta el final del fichero")
                            .arg(l.inicioFila);
        // The last row is the last line's, whatever it swallowed.
        const int ultima = l.linea;
        l.linea = l.inicioFila;
        bien = bien && csv_fini(&p, csvCampo, csvFila, &l) == 0;
        l.linea = ultima;
        if (l.llena) cuenta.demasiadasCeldas();
    } catch (...) {
        csv_free(&p);
        throw;
    }
    const QString error = QString::fromUtf8(csv_strerror(csv_error(&p)));
    csv_free(&p);
    if (!bien) ficheroIlegible(fichero, error);
    return h;
}

// ---- xls ----

std::vector<HojaCalculo> leeXls(const QString& fichero) {
    const void* libro = nullptr;
    if (freexl_open(QFile::encodeName(fichero).constData(), &libro) != FREEXL_OK) {
        if (libro) freexl_close(libro);
        ficheroIlegible(fichero, "no es un libro de Excel");
    }
    std::unique_ptr<const void, void (*)(const void*)> cierra(libro, [](const void* l) { freexl_close(l); });
    Cuenta cuenta(fichero);
    std::vector<HojaCalculo> hojas;
    unsigned int cuantas = 0;
    freexl_get_info(libro, FREEXL_BIFF_SHEET_COUNT, &cuantas);
    for (unsigned short i = 0; i < cuantas; ++i) {
        HojaCalculo h;
        const char* nombre = nullptr;
        if (freexl_get_worksheet_name(libro, i, &nombre) == FREEXL_OK && nombre) h.nombre = QString::fromUtf8(nombre);
        unsigned int filas = 0;
        unsigned short columnas = 0;
        if (freexl_select_active_worksheet(libro, i) != FREEXL_OK ||
            freexl_worksheet_dimensions(libro, &filas, &columnas) != FREEXL_OK)
            ficheroIlegible(fichero, QStringLiteral("la hoja %1 está dañada").arg(i + 1));
        for (unsigned int r = 0; r < filas; ++r) {
            for (unsigned short c = 0; c < columnas; ++c) {
                FreeXL_CellValue v;
                QString texto;
                if (freexl_get_cell_value(libro, r, c, &v) == FREEXL_OK) {
                    switch (v.type) {
                    case FREEXL_CELL_INT: texto = QString::number(v.value.int_value); break;
                    case FREEXL_CELL_DOUBLE: texto = QString::number(v.value.double_value, 'g', 15); break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME: texto = QString::fromUtf8(v.value.text_value); break;
                    default: break;
                    }
                }
                ponCelda(h, int(r), int(c), texto, cuenta);
            }
        }
        hojas.push_back(std::move(h));
    }
    return hojas;
}

// ---- xlsx ----

// The workbook's zip through minizip's unzip API: the one zip library of the
// program (the report exports' writer binds to it too). Parts are read as a
// stream, never whole, their sizes counted against the workbook's cap.
class ZipXlsx {
public:
    explicit ZipXlsx(const QString& fichero) : cuenta_(fichero), z_(unzOpen64(QFile::encodeName(fichero).constData())) {
        if (!z_) ficheroIlegible(fichero, "no es un libro de Excel");
    }
    ~ZipXlsx() { unzClose(z_); }
    ZipXlsx(const ZipXlsx&) = delete;
    ZipXlsx& operator=(const ZipXlsx&) = delete;

    Cuenta& cuenta() { return cuenta_; }

    // Reads the part through `lee`, which parses its XML; an optional part
    // that is missing is not read.
    void parte(const QString& nombre, bool obligatoria, const std::function<void(QXmlStreamReader&)>& lee) {
        const QString& fichero = cuenta_.fichero();
        if (unzLocateFile(z_, nombre.toUtf8().constData(), 1) != UNZ_OK) {
            if (obligatoria) ficheroIlegible(fichero, QStringLiteral("falta su parte «%1»").arg(nombre));
            return;
        }
        // What the zip says the part inflates to counts before a byte is
        // inflated: a bomb is refused at once. minizip never inflates more
        // than that, and a part that holds more fails its check.
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(z_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            ficheroIlegible(fichero, QStringLiteral("«%1» está dañada").arg(nombre));
        if (!cuenta_.descomprime(
                qint64(std::min<ZPOS64_T>(info.uncompressed_size, ZPOS64_T(kMaximoDescomprimido) + 1))))
            cuenta_.demasiadoGrande();
        if (unzOpenCurrentFile(z_) != UNZ_OK) ficheroIlegible(fichero, QStringLiteral("no se abre «%1»").arg(nombre));
        Parte p(*this, qint64(info.uncompressed_size));
        p.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QXmlStreamReader x(&p);
        try {
            lee(x);
        } catch (...) {
            unzCloseCurrentFile(z_);
            throw;
        }
        const bool cerrada = unzCloseCurrentFile(z_) == UNZ_OK;
        if (p.estado == Parte::Danada || (!x.hasError() && p.estado == Parte::Fin && !cerrada))
            ficheroIlegible(fichero, QStringLiteral("«%1» está dañada").arg(nombre));
        if (x.hasError()) ficheroIlegible(fichero, errorXml(x, nombre));
    }

private:
    // The part being read, as the XML reader's device.
    class Parte : public QIODevice {
    public:
        enum Estado { Leyendo, Fin, Danada };
        Parte(ZipXlsx& zip, qint64 declarado) : zip_(zip), quedan_(declarado) {}
        bool isSequential() const override { return true; }
        Estado estado = Leyendo;

    protected:
        qint64 readData(char* datos, qint64 maximo) override {
            if (estado != Leyendo) return -1;
            const int n = unzReadCurrentFile(zip_.z_, datos, unsigned(std::min<qint64>(maximo, 1 << 20)));
            if (n < 0) estado = Danada;
            else if (n == 0) estado = Fin;
            else if ((quedan_ -= n) < 0) estado = Danada;
            return estado == Leyendo ? n : (estado == Fin ? 0 : -1);
        }
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        ZipXlsx& zip_;
        qint64 quedan_;  // of what the zip declared
    };

    static QString errorXml(const QXmlStreamReader& x, const QString& parte) {
        QString que;
        switch (x.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError: que = QStringLiteral("termina antes de tiempo"); break;
        case QXmlStreamReader::NotWellFormedError: que = QStringLiteral("no es un XML bien formado"); break;
        case QXmlStreamReader::UnexpectedElementError: que = QStringLiteral("tiene un elemento inesperado"); break;
        default: que = QStringLiteral("no se puede interpretar"); break;
        }
        return QStringLiteral("la parte «%1» %2 (línea %3, columna %4)")
            .arg(parte, que)
            .arg(x.lineNumber())
            .arg(x.columnNumber());
    }

    Cuenta cuenta_;
    unzFile z_;
};

// "C12" -> column 2 (from 0); -1 when it is not a reference; a column
// beyond the format's last is kColumnasHoja.
int columnaDeReferencia(QStringView ref) {
    int c = 0, letras = 0;
    for (QChar ch : ref) {
        if (ch >= 'A' && ch <= 'Z') {
            c = std::min(c * 26 + (ch.unicode() - 'A' + 1), kColumnasHoja + 1);
            ++letras;
        } else {
            break;
        }
    }
    return letras ? c - 1 : -1;
}

// The text of an <si> or <is> element: every <t> inside, rich runs included.
QString textoElemento(QXmlStreamReader& x) {
    QString t;
    const QString fin = x.name().toString();
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("t")) t += x.readElementText();
        else if (x.isStartElement() && (x.name() == QLatin1String("rPh") || x.name() == QLatin1String("phoneticPr")))
            x.skipCurrentElement();
        else if (x.isEndElement() && x.name() == fin) break;
    }
    return t;
}

void leeHojaXlsx(QXmlStreamReader& x, HojaCalculo& h, const QStringList& compartidas, Cuenta& cuenta) {
    int fila = -1, columna = -1;
    QString tipo;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        const auto n = x.name();
        if (n == QLatin1String("row")) {
            bool ok = false;
            const qint64 r = x.attributes().value("r").toLongLong(&ok);
            fila = ok ? int(std::clamp<qint64>(r - 1, -1, std::numeric_limits<int>::max() - 1)) : fila + 1;
            columna = -1;
        } else if (n == QLatin1String("c")) {
            const auto ref = x.attributes().value("r");
            const int c = ref.isEmpty() ? -1 : columnaDeReferencia(ref);
            columna = c >= 0 ? c : columna + 1;
            tipo = x.attributes().value("t").toString();
        } else if (n == QLatin1String("v")) {
            const QString v = x.readElementText();
            if (tipo == QLatin1String("s")) {
                bool ok = false;
                const int i = v.toInt(&ok);
                if (!ok || i < 0 || i >= compartidas.size())
                    ficheroIlegible(cuenta.fichero(), QString("la celda %1%2 nombra un texto que no existe")
                                                          .arg(LetraColumna(columna))
                                                          .arg(fila + 1));
                ponCelda(h, fila, columna, compartidas[i], cuenta);
            } else if (tipo == QLatin1String("b")) {
                ponCelda(h, fila, columna, v == QLatin1String("1") ? "VERDADERO" : "FALSO", cuenta);
            } else {
                ponCelda(h, fila, columna, v, cuenta);
            }
        } else if (n == QLatin1String("is")) {
            ponCelda(h, fila, columna, textoElemento(x), cuenta);
        }
    }
}

std::vector<HojaCalculo> leeXlsx(const QString& fichero) {
    ZipXlsx zip(fichero);
    QStringList compartidas;
    zip.parte("xl/sharedStrings.xml", false, [&](QXmlStreamReader& x) {
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                zip.cuenta().celdas(1);
                compartidas << textoElemento(x);
            }
        }
    });
    // Relation id -> part, then the sheets in the workbook's order.
    QHash<QString, QString> partes;
    zip.parte("xl/_rels/workbook.xml.rels", true, [&](QXmlStreamReader& x) {
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                QString destino = x.attributes().value("Target").toString();
                destino = destino.startsWith('/') ? destino.mid(1) : "xl/" + destino;
                partes.insert(x.attributes().value("Id").toString(), destino);
            }
        }
    });
    QList<QPair<QString, QString>> hojas;  // name, part
    zip.parte("xl/workbook.xml", true, [&](QXmlStreamReader& x) {
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement() || x.name() != QLatin1String("sheet")) continue;
            QString id;
            for (const QXmlStreamAttribute& a : x.attributes())
                if (a.name() == QLatin1String("id")) id = a.value().toString();
            const QString parte = partes.value(id);
            if (!parte.isEmpty()) hojas.append({x.attributes().value("name").toString(), parte});
        }
    });
    std::vector<HojaCalculo> libro;
    for (const auto& [nombre, parte] : hojas) {
        HojaCalculo h;
        h.nombre = nombre;
        zip.parte(parte, true, [&](QXmlStreamReader& x) { leeHojaXlsx(x, h, compartidas, zip.cuenta()); });
        libro.push_back(std::move(h));
    }
    return libro;
}

}  // namespace

QString LetraColumna(int columna) {
    QString s;
    for (int c = columna + 1; c > 0; c = (c - 1) / 26) s.prepend(QChar('A' + (c - 1) % 26));
    return s;
}

std::vector<HojaCalculo> LeeLibro(const QString& fichero) {
    if (!QFileInfo(fichero).isFile()) ficheroIlegible(fichero, "no existe");
    const QString ext = QFileInfo(fichero).suffix().toUpper();
    if (ext == QLatin1String("CSV")) return {leeCsv(fichero)};
    // A workbook of either format, whatever its extension says.
    QFile f(fichero);
    QByteArray cabeza;
    if (f.open(QIODevice::ReadOnly)) cabeza = f.read(4);
    if (cabeza.startsWith("PK")) return leeXlsx(fichero);
    return leeXls(fichero);
}

}  // namespace files
