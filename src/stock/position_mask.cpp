/*
 * Turns a mask text into four fields plus a tail, and later joins them with a prefix and three
 * numbers to make a code. Parsing does all the checking and throws on the first fault, so
 * formatting can rely on one text field followed by three integers. With the default mask, prefix
 * "A" and levels 1, 2, 3 give "A010203".
 */
#include "stock/position_mask.h"

namespace stock {

namespace {

[[noreturn]] void mascaraMala(const QString& texto, const QString& motivo) {
    throw ErrorMascara(QStringLiteral("La máscara de posiciones \"%1\" no es válida: %2. Debe tener un campo de "
                                      "texto y tres numéricos, como \"%3\".")
                           .arg(texto, motivo, QString::fromLatin1(MascaraPosiciones::kDefecto)));
}

// Up to two digits at `i` (kMaximoAncho at most); -1 when there are none.
int leeNumero(const QString& texto, qsizetype& i) {
    int n = -1;
    int cifras = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // number; the limit of 128 keeps only ASCII ones.
    while (i < texto.size() && texto[i].isDigit() && texto[i].unicode() < 128) {
        if (++cifras > 2) mascaraMala(texto, QStringLiteral("un ancho o precisión de más de dos cifras"));
        n = (n < 0 ? 0 : n * 10) + (texto[i].unicode() - '0');
        ++i;
    }
    if (n > MascaraPosiciones::kMaximoAncho)
        mascaraMala(texto, QStringLiteral("un ancho o precisión mayor que %1").arg(MascaraPosiciones::kMaximoAncho));
    return n;
}

// Pads but never cuts: a value longer than the width comes back whole, and width 0 adds nothing.
QString rellena(const QString& s, int ancho, bool izquierda) {
    if (s.size() >= ancho) return s;
    return izquierda ? s.leftJustified(ancho, ' ') : s.rightJustified(ancho, ' ');
}

}  // namespace

MascaraPosiciones MascaraPosiciones::analiza(const QString& texto) {
    MascaraPosiciones m;
    QString literal;
    qsizetype i = 0;
    while (i < texto.size()) {
        const QChar ch = texto[i++];
        if (ch != '%') {
            literal += ch;
            continue;
        }
        // Tested before a field is begun, so the percent sign joins the pending literal: "A%%%s"
        // gives the literal "A%" and then the text field.
        if (i < texto.size() && texto[i] == '%') {
            literal += '%';
            ++i;
            continue;
        }
        Campo c;
        c.literal = literal;
        literal.clear();
        if (i < texto.size() && texto[i] == '-') {
            c.izquierda = true;
            ++i;
        }
        c.ancho = qMax(0, leeNumero(texto, i));
        if (i < texto.size() && texto[i] == '.') {
            ++i;
            // A point without digits means precision 0, which empties a text field; the default
            // -1, no point at all, leaves the text uncut.
            c.precision = qMax(0, leeNumero(texto, i));
        }
        if (i >= texto.size()) mascaraMala(texto, QStringLiteral("termina en medio de un campo"));
        const QChar tipo = texto[i++];
        const bool primero = m.campos_.isEmpty();
        if (tipo == 's') {
            if (!primero) mascaraMala(texto, QStringLiteral("el campo de texto debe ser el primero"));
            c.texto = true;
        } else if (tipo == 'd' || tipo == 'i') {
            if (primero) mascaraMala(texto, QStringLiteral("el primer campo debe ser de texto (%s)"));
        } else {
            mascaraMala(texto, QStringLiteral("el campo \"%%1\" no está permitido").arg(tipo));
        }
        if (m.campos_.size() == 4) mascaraMala(texto, QStringLiteral("tiene más de cuatro campos"));
        m.campos_ << c;
    }
    // The type checks above already fix the order, so a count of four is enough to prove the form.
    if (m.campos_.size() != 4) mascaraMala(texto, QStringLiteral("tiene %1 campos").arg(m.campos_.size()));
    m.cola_ = literal;
    return m;
}

QString MascaraPosiciones::formatea(const QString& texto, qint64 a, qint64 b, qint64 c) const {
    const qint64 numeros[3] = {a, b, c};
    QString r;
    for (int n = 0; n < campos_.size(); ++n) {
        const Campo& f = campos_[n];
        r += f.literal;
        QString v;
        if (f.texto) {
            v = f.precision >= 0 ? texto.left(f.precision) : texto;
        } else {
            // Field 0 is the text, so field n takes number n - 1.
            const qint64 x = numeros[n - 1];
            v = QString::number(x < 0 ? -x : x);
            // Zeros go in before the sign and do not count it: -5 with precision 2 becomes "-05".
            if (f.precision > v.size()) v = v.rightJustified(f.precision, '0');
            if (x < 0) v.prepend('-');
        }
        r += rellena(v, f.ancho, f.izquierda);
    }
    return r + cola_;
}

}  // namespace stock
