/*
 * Turns one value read from an old table into what the record copy should do with the target
 * column: assign a value, leave the column out, or let a generator fill it. ConvierteValor picks
 * the rule by source type. Text and Bcd values go on to desdeTexto, the one place where the target
 * type decides the parsing. Text that cannot be read as the target type ends in an
 * ErrorConversion, whose message quotes it. Nothing here keeps state between calls.
 */
#include "tools/converter/coercion.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

namespace converter {

namespace {

using files::ParadoxType;
using Accion = ValorDestino::Accion;

ValorDestino asigna(db::Value v) { return {Accion::Asigna, std::move(v)}; }
ValorDestino omite() { return {Accion::Omite, {}}; }

[[noreturn]] void noConvierte(const QString& texto, const char* tipo) {
    throw ErrorConversion(QString("\"%1\" no es %2").arg(texto, QString::fromUtf8(tipo)));
}

QDate leeFecha(const QString& t) {
    static const QRegularExpression dmy(R"(^(\d{1,2})[/.\-](\d{1,2})[/.\-](\d{2}|\d{4})$)");
    static const QRegularExpression ymd(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)");
    // The two patterns cannot both match: this one needs four digits before the first separator,
    // the other at most two.
    if (auto m = ymd.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (auto m = dmy.match(t); m.hasMatch()) {
        int year = m.captured(3).toInt();
        // "5/3/49" gives 2049 and "5/3/50" gives 1950; a year written with four digits is kept as
        // it is.
        if (m.captured(3).size() == 2)
            year += year < 50 ? 2000 : 1900;  // two-digit years as the old program wrote them
        // Impossible dates such as 31/02/2020 match the pattern but give an invalid QDate, so
        // callers must test isValid().
        return QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    }
    return {};
}

QTime leeHora(const QString& t) {
    for (const char* f : {"H:mm:ss", "H:mm", "H:mm:ss.zzz"}) {
        QTime h = QTime::fromString(t, QString::fromLatin1(f));
        if (h.isValid()) return h;
    }
    return {};
}

// Text into a column of another type; empty text leaves the column out.
ValorDestino desdeTexto(const QString& bruto, db::Type destino) {
    const QString t = bruto.trimmed();
    // These targets have an answer for empty text too, so they are settled before the empty test
    // below.
    switch (destino) {
    case db::Type::Integer: {
        bool ok = false;
        qint64 n = t.toLongLong(&ok);
        return asigna(db::Value(ok ? n : qint64(0)));
    }
    case db::Type::Text:
    case db::Type::Blob:
    case db::Type::Null: return asigna(db::Value(bruto));
    default: break;
    }
    if (t.isEmpty()) return omite();
    switch (destino) {
    case db::Type::Decimal:
    case db::Type::Float: {
        QString n = t;
        // "1.234,5" loses its dots and becomes "1234.5". Without a comma the dots stay, so "1.234"
        // is read as 1.234.
        if (n.contains(',')) n = n.remove('.').replace(',', '.');  // "1.234,5" as the old program showed it
        bool ok = false;
        double d = n.toDouble(&ok);
        if (!ok) noConvierte(t, "un número");
        return asigna(db::Value(d));
    }
    case db::Type::Date: {
        QDate d = leeFecha(t);
        if (!d.isValid()) noConvierte(t, "una fecha");
        return asigna(db::Value(d));
    }
    case db::Type::Time: {
        QTime h = leeHora(t);
        if (!h.isValid()) noConvierte(t, "una hora");
        return asigna(db::Value(h));
    }
    case db::Type::Timestamp: {
        // "5/3/99 14:30" splits into a date and a time; a date alone gets midnight, and parts
        // after the second are ignored.
        const QStringList partes = t.split(' ', Qt::SkipEmptyParts);
        QDate d = leeFecha(partes.value(0));
        QTime h = partes.size() > 1 ? leeHora(partes.value(1)) : QTime(0, 0);
        if (!d.isValid() || !h.isValid()) noConvierte(t, "una fecha y hora");
        return asigna(db::Value(QDateTime(d, h)));
    }
    case db::Type::Boolean: {
        const QString u = t.toUpper();
        if (QStringList{"S", "SI", "SÍ", "Y", "YES", "T", "TRUE", "V", "1"}.contains(u)) return asigna(db::Value(true));
        if (QStringList{"N", "NO", "F", "FALSE", "0"}.contains(u)) return asigna(db::Value(false));
        noConvierte(t, "un valor lógico");
    }
    default: break;
    }
    return asigna(db::Value(bruto));
}

}  // namespace

ValorDestino ConvierteValor(ParadoxType origen, const QVariant& valor, db::Type destino, bool destinoGenerado) {
    switch (origen) {
    case ParadoxType::Alpha:
    case ParadoxType::Memo: return desdeTexto(valor.toString(), destino);
    case ParadoxType::Short:
    case ParadoxType::Long: return asigna(db::Value(valor.toLongLong()));
    case ParadoxType::AutoIncrement:
        if (destinoGenerado) return {Accion::Genera, {}};
        return asigna(db::Value(valor.toLongLong()));
    case ParadoxType::Logical: return asigna(db::Value(valor.toBool()));
    case ParadoxType::Number: return asigna(db::Value(valor.toDouble()));
    case ParadoxType::Currency: return asigna(db::Value::money(valor.toDouble()));
    case ParadoxType::Date: return valor.isNull() ? omite() : asigna(db::Value(valor.toDate()));
    case ParadoxType::Time: return valor.isNull() ? omite() : asigna(db::Value(valor.toTime()));
    case ParadoxType::Timestamp: return valor.isNull() ? omite() : asigna(db::Value(valor.toDateTime()));
    // The null test comes first because desdeTexto sees only a string and would turn a null into 0
    // or empty text.
    case ParadoxType::Bcd: return valor.isNull() ? omite() : desdeTexto(valor.toString(), destino);
    case ParadoxType::Blob:
    case ParadoxType::FormattedMemo:
    case ParadoxType::Ole:
    case ParadoxType::Graphic:
    case ParadoxType::Bytes:
    case ParadoxType::Unknown: break;
    }
    return valor.isNull() ? omite() : asigna(db::Value(valor.toByteArray()));
}

}  // namespace converter
