/*
 * Turns what the user types in the lookup window into SQL conditions with parameters.
 * TraduceFiltro has a whole filter expression parsed against the table's columns, while
 * CondicionBusqueda builds a comparison for one column from its class and type. Values travel as
 * parameters and column names are quoted, so typed text does not become part of the SQL.
 */
#include "core/windows/lookup_filter.h"

#include "core/utils/error.h"
#include "core/utils/identifiers.h"
#include "core/utils/regional.h"
#include "platform/db/query.h"
#include "platform/db/table_metadata.h"

namespace windows {

db::Condition TraduceFiltro(const InfoTabla& tabla, const QString& filtro, const QString& prefijo) {
    QStringList columnas;
    for (const db::Column& c : tabla.columnas) columnas << c.name;
    try {
        return db::parseCondition(filtro, db::ConditionColumns(columnas, "la tabla no tiene ninguna columna «%1»"),
                                  prefijo);
    } catch (const db::ConditionError& e) {
        // Thrown again as the same type, with the whole filter quoted in the message, so callers
        // still catch db::ConditionError.
        throw db::ConditionError(QString("El filtro «%1» no es válido: %2.").arg(filtro.trimmed(), e.message()));
    }
}

db::Condition CondicionBusqueda(const db::Column& c, const QString& texto, bool exacta) {
    const QString col = db::quoteIdentifier(c.name);
    const QString t = texto.trimmed();
    const ClaseColumna clase = ClaseDe(c);
    if (clase == ClaseColumna::Binaria)
        throw utils::Error(QString("No se puede buscar en la columna «%1».").arg(c.name));
    if (clase == ClaseColumna::Fecha) {
        if (c.type == db::Type::Time) {
            // Seconds are optional: "9:05" fails the first pattern and is read by the second as
            // 9:05:00.
            QTime h = QTime::fromString(t, "H:mm:ss");
            if (!h.isValid()) h = QTime::fromString(t, "H:mm");
            if (!h.isValid()) throw utils::Error(QString("«%1» no es una hora válida.").arg(t));
            return {col + " = :V", {{"V", h}}};
        }
        const QDate d = utils::LeeFechaCorta(t);
        // A moment matches the whole day it falls on.
        if (c.type == db::Type::Timestamp) return {"CAST(" + col + " AS DATE) = :V", {{"V", d}}};
        return {col + " = :V", {{"V", d}}};
    }
    // The length limit below leaves 2 characters for the percent signs of the approximate search.
    // Exact searches on numbers skip it and go on to the number conversion.
    const bool numero = c.type == db::Type::Integer || c.type == db::Type::Decimal || c.type == db::Type::Float;
    // No column holds a text this long, and the engine refuses a parameter
    // that long: it matches nothing.
    if (t.size() > db::kMaxTextParameter - 2 && !(exacta && numero)) return {"1 = 0", {}};
    if (exacta) {
        if (!numero) return {col + " = " + db::parameterSql("V", t), {{"V", t}}};
        bool ok = false;
        db::Value v;
        // The whole text must convert: "12a" or "12.5" is refused for an integer column.
        if (c.type == db::Type::Integer) v = t.toLongLong(&ok);
        else v = db::Decimal::fromString(t, &ok);
        if (!ok) throw utils::Error(QString("«%1» no es un número.").arg(t));
        return {col + " = :V", {{"V", v}}};
    }
    if (clase == ClaseColumna::TextoSimple)
        return {"UPPER(" + col + ") = UPPER(" + db::parameterSql("V", t) + ")", {{"V", t}}};
    QString patron = t;
    // The cast writes decimals with a point, so with a comma as regional separator "3,5" becomes
    // "3.5" and finds 13.50.
    if (numero) patron.replace(utils::formatoRegional().separadorDecimal, '.');
    const QString expr = c.type == db::Type::Text ? col : "CAST(" + col + " AS VARCHAR(64))";
    // An empty text gives "%%", which matches every value that is not null.
    patron = '%' + patron + '%';
    return {"UPPER(" + expr + ") LIKE UPPER(" + db::parameterSql("V", patron) + ")", {{"V", patron}}};
}

}  // namespace windows
