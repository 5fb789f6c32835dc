#pragma once
// Small pictures for the tests' table rows: a square of one colour as PNG bytes.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

inline QByteArray png(QColor color) {
    QImage i(8, 8, QImage::Format_RGB32);
    i.fill(color);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    i.save(&buf, "PNG");
    return b;
}
