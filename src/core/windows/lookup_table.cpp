#include "core/windows/lookup_table.h"

#include "core/utils/error.h"
#include "platform/db/connection.h"

#include <algorithm>

namespace ventanas {

namespace {

constexpr int kSqlBlob = 520;
constexpr int kSqlText = 452;
constexpr int kSqlVarying = 448;

}  // namespace

ClaseColumna ClaseDe(const db::Column& c)
{
    switch (c.type) {
    case db::Type::Date:
    case db::Type::Time:
    case db::Type::Timestamp:
        return ClaseColumna::Fecha;
    case db::Type::Blob:
        return ClaseColumna::Binaria;
    default:
        break;
    }
    if (c.sqlType == kSqlBlob) return c.subType == 1 ? ClaseColumna::Otra : ClaseColumna::Binaria;
    // One byte a character (NONE, ISO8859_1, WIN1252...) is the plain string
    // type; UTF-8 columns are wide strings.
    if (c.type == db::Type::Text && (c.sqlType == kSqlText || c.sqlType == kSqlVarying) && c.charLength == c.length &&
        c.charSet != 1)
        return ClaseColumna::TextoSimple;
    return ClaseColumna::Otra;
}

QString Identificador(const QString& nombre)
{
    QString n = nombre;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

int InfoTabla::indice(const QString& columna) const
{
    const QString w = columna.trimmed();
    for (size_t i = 0; i < columnas.size(); ++i)
        if (columnas[i].name.compare(w, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QString InfoTabla::compruebaColumna(const QString& columna) const
{
    const int i = indice(columna);
    if (i < 0) throw utils::Error(QString("La tabla «%1» no tiene ninguna columna «%2».").arg(nombre, columna.trimmed()));
    return columnas[size_t(i)].name;
}

const db::Column& InfoTabla::columna(const QString& nombre) const
{
    compruebaColumna(nombre);
    return columnas[size_t(indice(nombre))];
}

bool InfoTabla::esUnico(const QStringList& campos) const
{
    for (const QStringList& u : unicos) {
        const bool cubre = std::all_of(u.begin(), u.end(), [&](const QString& c) {
            const int i = indice(c);
            return i >= 0 && !columnas[size_t(i)].nullable && campos.contains(c, Qt::CaseInsensitive);
        });
        if (cubre) return true;
    }
    return false;
}

InfoTabla LeeTabla(db::Connection& conn, const QString& tabla)
{
    InfoTabla t;
    const QString nombre = tabla.trimmed().toUpper();
    const db::Value existe = db::Query::scalar(
        conn, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T", {{"T", nombre}});
    if (existe.isNull()) throw utils::Error(QString("No existe la tabla «%1».").arg(tabla.trimmed()));
    t.nombre = existe.asString();

    db::Query q(conn, "SELECT * FROM " + Identificador(t.nombre));
    t.columnas = q.columns();
    // Names as the table has them (the alias of "*" is the column's name).
    for (auto& c : t.columnas)
        if (!c.field.isEmpty()) c.name = c.field;

    db::Query pk(conn,
                 "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C "
                 "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                 "WHERE C.RDB$RELATION_NAME = :T AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                 "ORDER BY S.RDB$FIELD_POSITION");
    pk.setParam("T", t.nombre);
    pk.execute();
    while (pk.next()) t.clavePrimaria << pk.value(0).asString();

    db::Query u(conn,
                "SELECT TRIM(I.RDB$INDEX_NAME), TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I "
                "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                "WHERE I.RDB$RELATION_NAME = :T AND I.RDB$UNIQUE_FLAG = 1 AND I.RDB$EXPRESSION_BLR IS NULL "
                "ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION");
    u.setParam("T", t.nombre);
    u.execute();
    QString anterior;
    while (u.next()) {
        if (u.value(0).asString() != anterior || t.unicos.isEmpty()) {
            anterior = u.value(0).asString();
            t.unicos.append(QStringList());
        }
        t.unicos.last() << u.value(1).asString();
    }
    return t;
}

QStringList CamposIndice(db::Connection& conn, const InfoTabla& tabla, const QString& indice)
{
    db::Query q(conn,
                "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I "
                "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                "WHERE I.RDB$INDEX_NAME = :I AND I.RDB$RELATION_NAME = :T ORDER BY S.RDB$FIELD_POSITION");
    q.setParam("I", indice.trimmed().toUpper());
    q.setParam("T", tabla.nombre);
    q.execute();
    QStringList campos;
    while (q.next()) campos << tabla.compruebaColumna(q.value(0).asString());
    if (campos.isEmpty())
        throw utils::Error(QString("La tabla «%1» no tiene ningún índice «%2».").arg(tabla.nombre, indice.trimmed()));
    return campos;
}

QStringList CamposLista(const InfoTabla& tabla, const QString& lista)
{
    QStringList campos;
    for (const QString& c : lista.split(';', Qt::SkipEmptyParts))
        if (!c.trimmed().isEmpty()) campos << tabla.compruebaColumna(c);
    return campos;
}

}  // namespace ventanas
