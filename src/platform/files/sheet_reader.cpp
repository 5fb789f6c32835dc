#include "platform/files/sheet_reader.h"

#include "platform/files/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <csv.h>
#include <freexl.h>

#include <stdexcept>

namespace files {

namespace {

[[noreturn]] void ficheroIlegible(const QString& fichero, const QString& motivo) {
    throw std::runtime_error(
        QString::fromUtf8("No se puede leer el fichero «%1»: %2").arg(fichero, motivo).toStdString());
}

void ponCelda(HojaCalculo& h, int fila, int columna, const QString& texto) {
    if (fila < 0 || columna < 0) return;
    if (int(h.filas.size()) <= fila) h.filas.resize(size_t(fila) + 1);
    QStringList& f = h.filas[size_t(fila)];
    while (f.size() <= columna) f << QString();
    f[columna] = texto;
    h.columnas = std::max(h.columnas, columna + 1);
}

// ---- CSV ----

struct LectorCsv {
    HojaCalculo* hoja;
    QStringList fila;
    bool utf8;
};

void csvCampo(void* s, size_t len, void* data) {
    auto* l = static_cast<LectorCsv*>(data);
    const QByteArray b(static_cast<const char*>(s), qsizetype(len));
    l->fila << (l->utf8 ? QString::fromUtf8(b) : decodeWindows1252(b));
}

void csvFila(int, void* data) {
    auto* l = static_cast<LectorCsv*>(data);
    l->hoja->columnas = std::max(l->hoja->columnas, int(l->fila.size()));
    l->hoja->filas.push_back(std::move(l->fila));
    l->fila = {};
}

HojaCalculo leeCsv(const QString& fichero) {
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) ficheroIlegible(fichero, f.errorString());
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Spreadsheets write ';' where the decimal separator is a comma.
    const QByteArray primera = bytes.left(bytes.indexOf('\n'));
    const char separador = primera.count(';') > primera.count(',') ? ';' : ',';
    const bool utf8 = decodeText(bytes) == QString::fromUtf8(bytes);
    HojaCalculo h;
    h.nombre = QFileInfo(fichero).completeBaseName();
    csv_parser p;
    if (csv_init(&p, CSV_APPEND_NULL) != 0) ficheroIlegible(fichero, "sin memoria");
    csv_set_delim(&p, static_cast<unsigned char>(separador));
    LectorCsv l{&h, {}, utf8};
    const size_t leidos = csv_parse(&p, bytes.constData(), size_t(bytes.size()), csvCampo, csvFila, &l);
    const bool bien = leidos == size_t(bytes.size()) && csv_fini(&p, csvCampo, csvFila, &l) == 0;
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
            freexl_worksheet_dimensions(libro, &filas, &columnas) != FREEXL_OK) {
            freexl_close(libro);
            ficheroIlegible(fichero, QString("la hoja %1 está dañada").arg(i + 1));
        }
        h.filas.resize(filas);
        h.columnas = columnas;
        for (unsigned int r = 0; r < filas; ++r) {
            QStringList& fila = h.filas[r];
            fila.reserve(columnas);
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
                fila << texto;
            }
        }
        hojas.push_back(std::move(h));
    }
    freexl_close(libro);
    return hojas;
}

// ---- xlsx ----

// The workbook's zip through minizip's unzip API: the one zip library of the
// program (the report exports' writer binds to it too).
class ZipXlsx {
public:
    explicit ZipXlsx(const QString& fichero)
        : fichero_(fichero), z_(unzOpen64(QFile::encodeName(fichero).constData())) {
        if (!z_) ficheroIlegible(fichero, "no es un libro de Excel");
    }
    ~ZipXlsx() { unzClose(z_); }
    ZipXlsx(const ZipXlsx&) = delete;
    ZipXlsx& operator=(const ZipXlsx&) = delete;

    // A part of the workbook, uncompressed; empty when an optional one is missing.
    QByteArray parte(const QString& nombre, bool obligatoria) {
        if (unzLocateFile(z_, nombre.toUtf8().constData(), 1) != UNZ_OK) {
            if (obligatoria) ficheroIlegible(fichero_, QString::fromUtf8("falta su parte «%1»").arg(nombre));
            return {};
        }
        if (unzOpenCurrentFile(z_) != UNZ_OK)
            ficheroIlegible(fichero_, QString::fromUtf8("no se abre «%1»").arg(nombre));
        QByteArray datos;
        char trozo[65536];
        int leidos = 0;
        while ((leidos = unzReadCurrentFile(z_, trozo, sizeof trozo)) > 0) {
            // A part that grows without end is a damaged or hostile file.
            if (datos.size() + leidos > kMaximoParte) {
                unzCloseCurrentFile(z_);
                ficheroIlegible(fichero_, QString::fromUtf8("la parte «%1» es demasiado grande").arg(nombre));
            }
            datos.append(trozo, leidos);
        }
        const bool bien = leidos == 0 && unzCloseCurrentFile(z_) == UNZ_OK;
        if (!bien) ficheroIlegible(fichero_, QString::fromUtf8("«%1» está dañada").arg(nombre));
        return datos;
    }

private:
    static constexpr qsizetype kMaximoParte = qsizetype(512) * 1024 * 1024;
    QString fichero_;
    unzFile z_;
};

// "C12" -> column 2 (from 0); -1 when it is not a reference.
int columnaDeReferencia(QStringView ref) {
    int c = 0, letras = 0;
    for (QChar ch : ref) {
        if (ch >= 'A' && ch <= 'Z') {
            c = c * 26 + (ch.unicode() - 'A' + 1);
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

HojaCalculo leeHojaXlsx(const QByteArray& xml, const QStringList& compartidas, const QString& fichero) {
    HojaCalculo h;
    QXmlStreamReader x(xml);
    int fila = -1, columna = -1;
    QString tipo;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        const auto n = x.name();
        if (n == QLatin1String("row")) {
            bool ok = false;
            const int r = x.attributes().value("r").toInt(&ok);
            fila = ok ? r - 1 : fila + 1;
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
                    ficheroIlegible(fichero, QString("la celda %1%2 nombra un texto que no existe")
                                                 .arg(LetraColumna(columna))
                                                 .arg(fila + 1));
                ponCelda(h, fila, columna, compartidas[i]);
            } else if (tipo == QLatin1String("b")) {
                ponCelda(h, fila, columna, v == QLatin1String("1") ? "VERDADERO" : "FALSO");
            } else {
                ponCelda(h, fila, columna, v);
            }
        } else if (n == QLatin1String("is")) {
            ponCelda(h, fila, columna, textoElemento(x));
        }
    }
    if (x.hasError()) ficheroIlegible(fichero, x.errorString());
    // Rows are as wide as the widest one.
    for (QStringList& f : h.filas)
        while (f.size() < h.columnas) f << QString();
    return h;
}

std::vector<HojaCalculo> leeXlsx(const QString& fichero) {
    ZipXlsx zip(fichero);
    QStringList compartidas;
    {
        QXmlStreamReader x(zip.parte("xl/sharedStrings.xml", false));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) compartidas << textoElemento(x);
        }
    }
    // Relation id -> part, then the sheets in the workbook's order.
    QHash<QString, QString> partes;
    {
        QXmlStreamReader x(zip.parte("xl/_rels/workbook.xml.rels", true));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                QString destino = x.attributes().value("Target").toString();
                destino = destino.startsWith('/') ? destino.mid(1) : "xl/" + destino;
                partes.insert(x.attributes().value("Id").toString(), destino);
            }
        }
    }
    std::vector<HojaCalculo> hojas;
    QXmlStreamReader x(zip.parte("xl/workbook.xml", true));
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement() || x.name() != QLatin1String("sheet")) continue;
        QString id;
        for (const QXmlStreamAttribute& a : x.attributes())
            if (a.name() == QLatin1String("id")) id = a.value().toString();
        const QString nombre = x.attributes().value("name").toString();
        const QString parte = partes.value(id);
        if (parte.isEmpty()) continue;
        HojaCalculo h = leeHojaXlsx(zip.parte(parte, true), compartidas, fichero);
        h.nombre = nombre;
        hojas.push_back(std::move(h));
    }
    if (x.hasError()) ficheroIlegible(fichero, x.errorString());
    return hojas;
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
