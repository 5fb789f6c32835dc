#include "selection/conditions.h"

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

void Condiciones::agrega(const QString& tabla, const QString& texto, const QList<db::Value>& valores) {
    agregaTexto('(' + alias(tabla) + texto, valores);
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
            const QRegularExpression marca(':' + QRegularExpression::escape(nombres[i]) + "\\b");
            sql.replace(marca, db::parameterSql(nombres[i], valores[i]));
        }
        valores_.emplace_back(nombres[i], valores[i]);
    }
    lista_ << sql;
}

void Condiciones::describe(const QString& titulo, const QString& valor) { descripcion_ << titulo + ": " + valor; }

QStringList ReconstruyeSQL(QStringList sql, const QStringList& condiciones) {
    if (condiciones.isEmpty()) return sql;
    QStringList cola;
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
