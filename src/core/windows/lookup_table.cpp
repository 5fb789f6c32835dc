/*
 * Turns what the database reports of a table into an InfoTabla and answers questions about it.
 * LeeTabla fills the structure from a table lookup and from the column descriptions of a SELECT.
 * The name checks, the uniqueness test and the two field-list builders then work on that copy.
 * Names that come from callers pass through compruebaColumna, which gives back the table's own
 * spelling or throws.
 */
#include "core/windows/lookup_table.h"

#include "core/utils/error.h"
#include "platform/db/connection.h"
#include "platform/db/table_metadata.h"

#include <algorithm>

namespace windows {

namespace {

constexpr int kSqlBlob = 520;
constexpr int kSqlText = 452;
constexpr int kSqlVarying = 448;

}  // namespace

ClaseColumna ClaseDe(const db::Column& c) {
    switch (c.type) {
    case db::Type::Date:
    case db::Type::Time:
    case db::Type::Timestamp: return ClaseColumna::Fecha;
    case db::Type::Blob: return ClaseColumna::Binaria;
    default: break;
    }
    // A blob of subtype 1 is searched like text; the other subtypes are not searchable. This comes
    // before the text test because it goes by the SQL type, whatever the general type is.
    if (c.sqlType == kSqlBlob) return c.subType == 1 ? ClaseColumna::Otra : ClaseColumna::Binaria;
    // One byte a character (NONE, ISO8859_1, WIN1252...) is the plain string
    // type; UTF-8 columns are wide strings.
    if (c.type == db::Type::Text && (c.sqlType == kSqlText || c.sqlType == kSqlVarying) && c.charLength == c.length &&
        c.charSet != 1)
        return ClaseColumna::TextoSimple;
    return ClaseColumna::Otra;
}

// Ignores outer blanks and letter case; callers rely on -1 for a missing column.
int InfoTabla::indice(const QString& columna) const {
    const QString w = columna.trimmed();
    for (size_t i = 0; i < columnas.size(); ++i)
        if (columnas[i].name.compare(w, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QString InfoTabla::compruebaColumna(const QString& columna) const {
    const int i = indice(columna);
    if (i < 0)
        throw utils::Error(QString("La tabla «%1» no tiene ninguna columna «%2».").arg(nombre, columna.trimmed()));
    return columnas[size_t(i)].name;
}

// The check runs first for its exception, so the -1 of a missing column never becomes a vector
// index. The reference is valid only while columnas is left unchanged.
const db::Column& InfoTabla::columna(const QString& nombre) const {
    compruebaColumna(nombre);
    return columnas[size_t(indice(nombre))];
}

bool InfoTabla::esUnico(const QStringList& campos) const {
    for (const QStringList& u : unicos) {
        // Extra fields do no harm: with a unique index on A and B, the fields A, B, C pass and A
        // alone fails. One nullable field rules the index out, since nulls may repeat.
        const bool cubre = std::all_of(u.begin(), u.end(), [&](const QString& c) {
            const int i = indice(c);
            return i >= 0 && !columnas[size_t(i)].nullable && campos.contains(c, Qt::CaseInsensitive);
        });
        if (cubre) return true;
    }
    return false;
}

InfoTabla LeeTabla(db::Connection& conn, const QString& tabla) {
    const auto info = db::findTableInfo(conn, tabla.trimmed().toUpper());
    if (!info) throw utils::Error(QString("No existe la tabla «%1».").arg(tabla.trimmed()));
    InfoTabla t;
    t.nombre = info->name;
    // The columns as a statement describes them (types, character sets),
    // named as the table has them (the alias of "*" is the column's name).
    db::Query q(conn, "SELECT * FROM " + db::quoteIdentifier(t.nombre));
    t.columnas = q.columns();
    // A column with no source field keeps the name the statement gave it.
    for (auto& c : t.columnas)
        if (!c.field.isEmpty()) c.name = c.field;
    t.clavePrimaria = info->primaryKey;
    // An index on an expression is unique in the computed value, which proves nothing about plain
    // columns.
    for (const db::IndexInfo& i : info->indexes)
        if (i.unique && !i.expression) t.unicos.append(i.fields);
    return t;
}

QStringList CamposIndice(db::Connection& conn, const InfoTabla& tabla, const QString& indice) {
    const auto info = db::tableInfo(conn, tabla.nombre);
    const db::IndexInfo* i = info->index(indice.trimmed());
    if (!i || i->fields.isEmpty())
        throw utils::Error(QString("La tabla «%1» no tiene ningún índice «%2».").arg(tabla.nombre, indice.trimmed()));
    QStringList campos;
    for (const QString& c : i->fields) campos << tabla.compruebaColumna(c);
    return campos;
}

// Blank entries are skipped, so "A; ;B" gives A and B, and an empty text gives an empty list.
QStringList CamposLista(const InfoTabla& tabla, const QString& lista) {
    QStringList campos;
    for (const QString& c : lista.split(';', Qt::SkipEmptyParts))
        if (!c.trimmed().isEmpty()) campos << tabla.compruebaColumna(c);
    return campos;
}

}  // namespace windows
