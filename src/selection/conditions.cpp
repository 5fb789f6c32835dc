/*
 * Gathers the filter conditions of a listing and puts them into its main query. Each condition
 * goes through agregaTexto, which checks its parameters and keeps text, values and table in step;
 * agrega first adds the table's alias, or wraps the text in an EXISTS for a linked detail. Links
 * must be in place before the conditions that rely on them. AplicaCondiciones then has
 * ReconstruyeSQL join the texts into the query and sets the values.
 */
#include "selection/conditions.h"

#include <algorithm>

#include "core/utils/sql_text.h"
#include "platform/db/sql_condition.h"
#include "platform/report/report.h"

#include <QRegularExpression>

#include <stdexcept>

namespace seleccion {

Condiciones::Condiciones(QStringList aliasTablas) : alias_(std::move(aliasTablas)) {}

QString Condiciones::alias(const QString& tabla) const {
    // A line without "=" (a table without alias) has no value, as a list of
    // name=value pairs reads it.
    const QString clave = tabla.trimmed().toUpper() + '=';
    for (const QString& l : alias_)
        if (l.startsWith(clave)) return l.mid(clave.size());
    return {};
}

bool Condiciones::nombra(const QString& tabla) const {
    const QString t = tabla.trimmed().toUpper();
    // The '=' and the '.' end the name, so MOV is not taken for MOV_EXTRA=E.
    for (const QString& l : alias_)
        if (l.startsWith(t + '=') || l == t + '.') return true;
    return false;
}

void Condiciones::enlaza(const QString& detalle, const QString& principal, const QString& columna) {
    enlaces_.append({detalle.trimmed().toUpper(), principal.trimmed().toUpper(), columna});
}

// The pointer is into enlaces_, so it holds only until the next enlaza; a detail linked twice
// gives its first link.
const Condiciones::Enlace* Condiciones::enlaceDe(const QString& tabla) const {
    const QString t = tabla.trimmed().toUpper();
    for (const Enlace& e : enlaces_)
        if (e.detalle == t) return &e;
    return nullptr;
}

bool Condiciones::admite(const QString& tabla) const {
    return tieneAlias(tabla) || (!nombra(tabla) && enlaceDe(tabla));
}

void Condiciones::agrega(const QString& tabla, const QString& texto, const QList<db::Value>& valores) {
    const Enlace* e = nombra(tabla) ? nullptr : enlaceDe(tabla);
    if (!e) {
        agregaTexto('(' + alias(tabla) + texto, valores);
        // agregaTexto has just appended an empty table; naming it here lets todasDe count the
        // condition as the table's own.
        tablas_.last() = tabla.trimmed().toUpper();
        return;
    }
    // Inside the subquery an unqualified column is the detail's own.
    const QString principal = tieneAlias(e->principal) ? alias(e->principal) : e->principal + '.';
    QStringList enlace;
    for (const QString& par : e->columna.split(',', Qt::SkipEmptyParts)) {
        const QStringList lados = par.split('=');
        // With detail MOV and main alias F., "SERIE=S,NUMERO=N" gives MOV.SERIE = F.S AND
        // MOV.NUMERO = F.N; a lone NUMERO serves for both sides.
        const QString det = lados.first().trimmed(), pri = lados.value(1, det).trimmed();
        enlace << e->detalle + '.' + det + " = " + principal + pri;
    }
    agregaTexto(QString("(EXISTS (SELECT 1 FROM %1 WHERE %2 AND (%3))").arg(e->detalle, enlace.join(" AND "), texto),
                valores);
}

void Condiciones::agregaTexto(const QString& condicion, const QList<db::Value>& valores) {
    const QStringList nombres = report::sqlParamNames(condicion);
    if (nombres.size() != valores.size())
        throw std::logic_error("una condición del listado no tiene tantos valores como parámetros");
    QString sql = condicion;
    for (int i = 0; i < nombres.size(); ++i) {
        for (const auto& [nombre, valor] : valores_)
            if (nombre.compare(nombres[i], Qt::CaseInsensitive) == 0)
                throw std::logic_error("dos condiciones del listado usan el mismo parámetro");
        if (valores[i].type() == db::Type::Text) {
            // The word boundary keeps :P1 from matching inside :P10.
            const QRegularExpression marca(':' + QRegularExpression::escape(nombres[i]) + "\\b");
            sql.replace(marca, db::parameterSql(nombres[i], valores[i]));
        }
        valores_.emplace_back(nombres[i], valores[i]);
    }
    lista_ << sql;
    tablas_ << QString();
}

// A whole text or an EXISTS condition makes this false, as its table is empty; with no conditions
// it is true.
bool Condiciones::todasDe(const QString& tabla) const {
    const QString t = tabla.trimmed().toUpper();
    return std::all_of(tablas_.begin(), tablas_.end(), [&](const QString& x) { return x == t; });
}

void Condiciones::describe(const QString& titulo, const QString& valor) { descripcion_ << titulo + ": " + valor; }

QStringList ReconstruyeSQL(QStringList sql, const QStringList& condiciones) {
    if (condiciones.isEmpty()) return sql;
    QStringList cola;
    // This comes before "WHERE" is appended, since the query's own conditions and tail are put
    // back after it.
    const QStringList where = utils::SeparaClausulas(sql, cola);
    sql << "WHERE";
    if (!where.isEmpty()) sql << where << "AND";
    for (int i = 0; i < condiciones.size(); ++i) {
        if (i > 0) sql << " AND ";
        sql << condiciones[i];
    }
    sql << cola;
    return sql;
}

void AplicaCondiciones(report::ReportQuery& qMain, const Condiciones& c) {
    if (c.vacia()) return;
    qMain.setSqlLines(ReconstruyeSQL(qMain.sqlLines(), c.lista()));
    for (const auto& [nombre, valor] : c.valores()) qMain.setParam(nombre, valor);
}

}  // namespace seleccion
