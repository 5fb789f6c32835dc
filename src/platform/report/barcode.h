#pragma once
// Bar codes and QR codes drawn from libzint's vector output.

#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

namespace report {

struct BarcodeShape {
    QSizeF size;          // zint's units
    bool square = false;  // 2-D symbols keep their proportions
    std::vector<QRectF> bars;
    struct Label {
        QPointF pos;  // baseline point, per halign
        double size;
        int halign;  // 0 centre, 1 left, 2 right
        QString text;
    };
    std::vector<Label> labels;
};

// Null with a Spanish reason in *error when zint refuses the data.
std::shared_ptr<const BarcodeShape> makeBarcode(const QString& type, const QString& data, bool showText,
                                                QString* error);
bool isKnownBarcodeType(const QString& type);
void paintBarcode(QPainter& p, const BarcodeShape& shape, const QRectF& target);

}  // namespace report
