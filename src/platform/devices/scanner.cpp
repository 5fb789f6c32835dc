/*
 * Reads one page from a SANE device and turns it into a QImage. adquiere() opens the device,
 * applies the settings, starts the scan, collects the raw bytes and hands them to comoImagen(). A
 * local Dispositivo holds the handle, so a throw after opening still cancels and closes it. A
 * failed open, start or read becomes a base::Error, while fuentes() answers a failure with an
 * empty list.
 */
#include "platform/devices/scanner.h"

#include "platform/base/error.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QByteArray>

#include <cstring>
#include <vector>

namespace devices {

namespace {

QString textoEstado(SANE_Status s) { return QString::fromUtf8(sane_strstatus(s)); }

[[noreturn]] void falla(const QString& que, SANE_Status s) {
    throw base::Error(QStringLiteral("%1: %2").arg(que, textoEstado(s)));
}

// The device's handle, closed on every way out.
class Dispositivo {
public:
    explicit Dispositivo(const QString& nombre) {
        const SANE_Status s = sane_open(nombre.toUtf8().constData(), &h_);
        if (s != SANE_STATUS_GOOD) falla(QStringLiteral("No se puede abrir el escáner «%1»").arg(nombre), s);
    }
    // Cancelling comes first: it ends a scan stopped midway, and SANE wants it after a finished
    // page too.
    ~Dispositivo() {
        sane_cancel(h_);
        sane_close(h_);
    }
    SANE_Handle h() const { return h_; }

private:
    SANE_Handle h_ = nullptr;
};

// Option 0 holds the number of options, itself included, so the search runs from 1 to n - 1.
// Read-only or inactive options count as missing (-1).
int opcion(SANE_Handle h, const char* nombre, const SANE_Option_Descriptor** d) {
    SANE_Int n = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &n, nullptr) != SANE_STATUS_GOOD) return -1;
    for (SANE_Int i = 1; i < n; ++i) {
        const SANE_Option_Descriptor* o = sane_get_option_descriptor(h, i);
        if (o && o->name && std::strcmp(o->name, nombre) == 0 && SANE_OPTION_IS_SETTABLE(o->cap) &&
            SANE_OPTION_IS_ACTIVE(o->cap)) {
            *d = o;
            return i;
        }
    }
    return -1;
}

// Best effort: a missing option or a refused value does not stop the scan. The mode goes first
// because setting it can change which options are active.
void ajusta(SANE_Handle h, const AjustesEscaneo& a) {
    const SANE_Option_Descriptor* d = nullptr;
    if (!a.modo.isEmpty()) {
        const int i = opcion(h, SANE_NAME_SCAN_MODE, &d);
        if (i > 0 && d->type == SANE_TYPE_STRING) {
            QByteArray v = a.modo.toUtf8();
            // The backend may write back up to d->size bytes, so the buffer is at least that long:
            // "Gray" needs 5 with its zero, but gets 32 if that is the size.
            v.resize(qMax<qsizetype>(v.size() + 1, d->size), '\0');
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, v.data(), nullptr);
        }
    }
    if (a.resolucion > 0) {
        const int i = opcion(h, SANE_NAME_SCAN_RESOLUTION, &d);
        if (i > 0) {
            // SANE_Fixed has 16 fraction bits: 300 becomes 300 * 65536 = 19660800.
            SANE_Word v = d->type == SANE_TYPE_FIXED ? SANE_FIX(a.resolucion) : a.resolucion;
            sane_control_option(h, i, SANE_ACTION_SET_VALUE, &v, nullptr);
        }
    }
}

QImage comoImagen(const SANE_Parameters& p, const QByteArray& datos, int lineas) {
    const int ancho = p.pixels_per_line, bpl = p.bytes_per_line;
    if (ancho <= 0 || lineas <= 0) throw base::Error(QStringLiteral("El escáner no ha enviado ninguna imagen."));
    QImage img(ancho, lineas, p.format == SANE_FRAME_GRAY ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    for (int y = 0; y < lineas; ++y) {
        // Rows are bytes_per_line apart, which can be more than the pixels fill.
        const auto* fila = reinterpret_cast<const uchar*>(datos.constData()) + qsizetype(y) * bpl;
        for (int x = 0; x < ancho; ++x) {
            if (p.format == SANE_FRAME_GRAY) {
                uchar g = 0;
                // Eight pixels to a byte, leftmost in the top bit: pixel 10 is in byte 1 under
                // mask 0x20.
                if (p.depth == 1) g = (fila[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;  // 1 is black
                else if (p.depth == 16) g = fila[2 * x + 1];
                else g = fila[x];
                img.scanLine(y)[x] = g;
            } else {
                // Of 16-bit samples the second byte is used, the high one on little-endian
                // machines: bytes 1, 3 and 5 of each six.
                const int paso = p.depth == 16 ? 6 : 3, byte = p.depth == 16 ? 1 : 0;
                const uchar* c = fila + qsizetype(x) * paso;
                reinterpret_cast<QRgb*>(img.scanLine(y))[x] = qRgb(c[byte], c[paso / 3 + byte], c[2 * paso / 3 + byte]);
            }
        }
    }
    return img;
}

}  // namespace

Escaner::Escaner() {
    SANE_Int version = 0;
    cargado_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

Escaner::~Escaner() {
    if (cargado_) sane_exit();
}

QList<FuenteEscaner> Escaner::fuentes() const {
    QList<FuenteEscaner> l;
    if (!cargado_) return l;
    const SANE_Device** lista = nullptr;
    // Local scanners only: no other machine is asked.
    if (sane_get_devices(&lista, SANE_TRUE) != SANE_STATUS_GOOD || !lista) return l;
    for (int i = 0; lista[i]; ++i)
        l << FuenteEscaner{QString::fromUtf8(lista[i]->name),
                           QString::fromUtf8(lista[i]->vendor) + " " + QString::fromUtf8(lista[i]->model)};
    return l;
}

QImage Escaner::adquiere(const QString& nombre, const AjustesEscaneo& ajustes,
                         const std::function<bool()>& parar) const {
    if (!cargado_) throw base::Error(QStringLiteral("No hay soporte de escáner en este equipo."));
    Dispositivo d(nombre);
    ajusta(d.h(), ajustes);
    SANE_Status s = sane_start(d.h());
    if (s != SANE_STATUS_GOOD) falla(QStringLiteral("No se puede empezar a escanear"), s);
    // Asked after sane_start; before it the figures are only an estimate.
    SANE_Parameters p{};
    s = sane_get_parameters(d.h(), &p);
    if (s != SANE_STATUS_GOOD) falla(QStringLiteral("El escáner no da el tamaño de la imagen"), s);
    // Devices that send each colour as a separate frame are refused, as one frame is read below.
    if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB)
        throw base::Error(QStringLiteral("El escáner envía la imagen en un formato que no se puede leer."));
    QByteArray datos;
    // `lines` is -1 when the height is not known beforehand, so it only sizes the buffer.
    if (p.lines > 0) datos.reserve(qsizetype(p.lines) * p.bytes_per_line);
    std::vector<SANE_Byte> bloque(64 * 1024);
    for (;;) {
        if (parar && parar()) throw base::Error(QStringLiteral("Escaneo interrumpido."));
        SANE_Int leidos = 0;
        s = sane_read(d.h(), bloque.data(), SANE_Int(bloque.size()), &leidos);
        if (s == SANE_STATUS_EOF) break;
        if (s != SANE_STATUS_GOOD) falla(QStringLiteral("Error al leer del escáner"), s);
        datos.append(reinterpret_cast<const char*>(bloque.data()), leidos);
    }
    // The height comes from what arrived: 1000 bytes at 300 a line make 3 lines, and the last 100
    // are left out.
    const int lineas = p.bytes_per_line > 0 ? int(datos.size() / p.bytes_per_line) : 0;
    return comoImagen(p, datos, lineas);
}

}  // namespace devices
