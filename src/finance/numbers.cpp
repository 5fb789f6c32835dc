/*
 * Turns typed text into amounts and amounts into text, using the decimal separator of the regional
 * format; the thousands separator is derived from it. ExigeImporte adds an exception to LeeImporte
 * for callers that cannot go on without a number.
 */
#include "finance/numbers.h"

#include "core/utils/regional.h"
#include "platform/base/error.h"

#include <QRegularExpression>

#include <cmath>

namespace finance {

namespace {
QChar separadorMiles(QChar decimal) { return decimal == ',' ? QChar('.') : QChar(','); }
}  // namespace

std::optional<double> LeeImporte(const QString& texto) {
    const QChar decimal = utils::formatoRegional().separadorDecimal;
    QString t = texto.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Thousands separators only between groups of three digits.
    static const QRegularExpression grupos("^[-+]?\\d{1,3}(\\%1\\d{3})+(\\%2\\d*)?$");
    // With a decimal comma "1.234,50" matches, loses its point and is read as 1234.50. "1.23" does
    // not match, keeps its point and is refused below, not taken for 123.
    const QRegularExpression miles(grupos.pattern().arg(separadorMiles(decimal)).arg(decimal));
    if (miles.match(t).hasMatch()) t.remove(separadorMiles(decimal));
    if (decimal != '.') {
        if (t.contains('.')) return std::nullopt;
        t.replace(decimal, '.');
    }
    static const QRegularExpression numero("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$");
    if (!numero.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

double ExigeImporte(const QString& texto) {
    const std::optional<double> v = LeeImporte(texto);
    if (!v) throw base::Error(QStringLiteral("'%1' no es un importe válido").arg(texto.trimmed()));
    return *v;
}

QString FormateaSaldo(double importe) {
    const QChar decimal = utils::formatoRegional().separadorDecimal;
    // Rounding to whole cents first lets carries reach the units: -1234.567 gives 123457 cents and
    // "-1.234,57". The sign also depends on the cents, so -0.001 shows no minus.
    const qint64 centimos = qint64(std::llround(std::fabs(importe) * 100));
    QString entero = QString::number(centimos / 100);
    for (int i = entero.size() - 3; i > 0; i -= 3) entero.insert(i, separadorMiles(decimal));
    const QString signo = centimos != 0 && importe < 0 ? "-" : "";
    return signo + entero + decimal + QString("%1").arg(centimos % 100, 2, 10, QChar('0'));
}

QString FormateaImporte(double importe) {
    QString t = QString::number(importe, 'f', 2);
    while (t.contains('.') && (t.endsWith('0') || t.endsWith('.'))) t.chop(1);
    return t.replace('.', utils::formatoRegional().separadorDecimal);
}

}  // namespace finance
