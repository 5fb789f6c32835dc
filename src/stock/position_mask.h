#pragma once
// The mask of the storage position codes (MascaraPosiciones): literal text
// with one text field and then three integer fields, written as the old
// format texts were ("%s%2.2d%2.2d%2.2d"). It is parsed here and formatted
// by our own code: only "%[-][ancho][.precisión]s" followed by three
// "%[-][ancho][.precisión]d" (or "i"), and "%%" for a percent sign, are
// accepted, so a stored setting never reaches a printf-style formatter.

#include <QList>
#include <QString>

#include "platform/base/error.h"

namespace stock {

class ErrorMascara : public base::Error {
public:
    using base::Error::Error;
};

class MascaraPosiciones {
public:
    // The window's own text before the stored setting replaces it.
    static constexpr const char* kDefecto = "%s%2.2d%2.2d%2.2d";
    // Widths and precisions above this could never fit a position code.
    static constexpr int kMaximoAncho = 15;

    // ErrorMascara (with a Spanish message naming the fault) when `texto`
    // is not a mask of that form.
    static MascaraPosiciones analiza(const QString& texto);

    // The code of prefix `texto` and levels a, b, c.
    QString formatea(const QString& texto, qint64 a, qint64 b, qint64 c) const;

private:
    struct Campo {
        QString literal;  // the text before the field
        bool texto = false;
        bool izquierda = false;  // "-": padded on the right
        int ancho = 0;
        int precision = -1;
    };
    QList<Campo> campos_;
    QString cola_;  // text after the last field
};

}  // namespace stock
