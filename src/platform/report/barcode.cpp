/*
 * Turns a type name and its data into a BarcodeShape with the help of zint, and paints such a
 * shape into a rectangle. makeBarcode copies zint's rectangles and texts into the shape and frees
 * the symbol, so the shape stands on its own and can be painted at different sizes. paintBarcode
 * only scales from zint's units to the target.
 */
#include "platform/report/barcode.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <zint.h>

namespace report {

namespace {

struct TypeName {
    const char* name;
    int symbology;
    bool square;
};
// Names match exactly, case included. ean13 and ean8 share BARCODE_EANX, where zint picks the
// variant from the number of digits, so the name alone does not fix the length.
const TypeName kTypes[] = {
    {"code128", BARCODE_CODE128, false},
    {"code39", BARCODE_CODE39, false},
    {"ean13", BARCODE_EANX, false},
    {"ean8", BARCODE_EANX, false},
    {"upca", BARCODE_UPCA, false},
    {"itf14", BARCODE_ITF14, false},
    {"interleaved2of5", BARCODE_C25INTER, false},
    {"qr", BARCODE_QRCODE, true},
    {"datamatrix", BARCODE_DATAMATRIX, true},
};

const TypeName* find(const QString& type) {
    for (const TypeName& t : kTypes)
        if (type == QLatin1String(t.name)) return &t;
    return nullptr;
}

}  // namespace

bool isKnownBarcodeType(const QString& type) { return find(type) != nullptr; }

std::shared_ptr<const BarcodeShape> makeBarcode(const QString& type, const QString& data, bool showText,
                                                QString* error) {
    const TypeName* t = find(type);
    if (!t) {
        if (error) *error = QStringLiteral("tipo de código de barras desconocido \"%1\"").arg(type);
        return nullptr;
    }
    zint_symbol* sym = ZBarcode_Create();
    sym->symbology = t->symbology;
    sym->input_mode = UNICODE_MODE;
    // 2-D types never get text, whatever showText says.
    sym->show_hrt = showText && !t->square ? 1 : 0;
    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(sym, reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                     int(utf8.size()), 0);
    // Codes below ZINT_ERROR are warnings and still leave a symbol to draw. errtxt belongs to the
    // symbol, so it is copied before the delete.
    if (rc >= ZINT_ERROR) {
        if (error)
            *error = QStringLiteral("código de barras no válido \"%1\": %2").arg(data, QString::fromUtf8(sym->errtxt));
        ZBarcode_Delete(sym);
        return nullptr;
    }
    auto shape = std::make_shared<BarcodeShape>();
    shape->size = QSizeF(sym->vector->width, sym->vector->height);
    shape->square = t->square;
    // The shape carries no colour and is painted black, so rectangles of other colours are left
    // out.
    for (zint_vector_rect* r = sym->vector->rectangles; r; r = r->next)
        if (r->colour <= 0 || r->colour == 7) shape->bars.emplace_back(r->x, r->y, r->width, r->height);
    for (zint_vector_string* s = sym->vector->strings; s; s = s->next)
        shape->labels.push_back({QPointF(s->x, s->y), s->fsize, s->halign,
                                 QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length)});
    ZBarcode_Delete(sym);
    return shape;
}

void paintBarcode(QPainter& p, const BarcodeShape& shape, const QRectF& target) {
    if (shape.size.isEmpty()) return;
    double sx = target.width() / shape.size.width(), sy = target.height() / shape.size.height();
    QPointF origin = target.topLeft();
    // One scale for both axes keeps the modules square: a 50 x 50 shape in a 40 x 20 target gives
    // 0.8 and 0.4, takes 0.4, and is centred with 10 free on each side.
    if (shape.square) {
        const double s = std::min(sx, sy);
        origin +=
            QPointF((target.width() - s * shape.size.width()) / 2, (target.height() - s * shape.size.height()) / 2);
        sx = sy = s;
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QRectF& r : shape.bars)
        p.drawRect(QRectF(origin.x() + r.x() * sx, origin.y() + r.y() * sy, r.width() * sx, r.height() * sy));
    p.setPen(Qt::black);
    for (const BarcodeShape::Label& l : shape.labels) {
        QFont f("DejaVu Sans");
        // A font's pixel size must be above zero, so tiny targets are held at 1.
        f.setPixelSize(std::max(1, int(l.size * sy * 0.9)));
        p.setFont(f);
        const QFontMetricsF fm(f, p.device());
        const double w = fm.horizontalAdvance(l.text);
        double x = origin.x() + l.pos.x() * sx;
        if (l.halign == 0) x -= w / 2;
        else if (l.halign == 2) x -= w;
        p.drawText(QPointF(x, origin.y() + l.pos.y() * sy), l.text);
    }
    p.restore();
}

}  // namespace report
