/*
 * Turns the main window's filters into the repair list's SQL text and parameters; running it is
 * left to the caller. The full list joins its conditions with AND, while a search keeps just its
 * own condition and the user's restriction. Conditions written as text pass through the parser
 * first, and a refused one leaves as an exception, so no partial statement is returned. A
 * placeholder and its parameter are added together and need names unique within the statement.
 */
#include "workshop/repair_list.h"

#include "core/utils/processes.h"

#include <QRegularExpression>

namespace workshop {

namespace {

// A column name cannot travel as a parameter, so the pattern decides what may enter ORDER BY as
// text. It accepts capitals only: the caller converts the name first.
bool esNombreLlano(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return re.match(s).hasMatch();
}

void anade(QString& sql, db::Params& params, const db::Condition& f) {
    // The parentheses keep an OR inside the added condition from widening the ones before it.
    sql += QStringLiteral(" AND (%1)").arg(f.sql);
    params.insert(params.end(), f.params.begin(), f.params.end());
}

void anadeIgual(QString& sql, db::Params& params, const QString& columna, const QString& nombre, const QString& valor) {
    sql += QStringLiteral(" AND (%1 = :%2)").arg(columna, nombre);
    params.emplace_back(nombre, db::Value(valor));
}

// " marca " with descendente gives " ORDER BY MARCA DESC". A name that fails the pattern, or is
// absent from a non-empty `columnas`, becomes NUMERO and keeps the direction; with an empty
// `columnas` the pattern alone decides.
QString orden(const QString& columna, bool descendente, const QStringList& columnas) {
    const QString c = columna.trimmed().toUpper();
    const bool valida = esNombreLlano(c) && (columnas.isEmpty() || columnas.contains(c, Qt::CaseInsensitive));
    return QStringLiteral(" ORDER BY %1%2").arg(valida ? c : QStringLiteral("NUMERO"), descendente ? " DESC" : " ASC");
}

}  // namespace

db::Condition ParseaCondicion(const QString& condicion, const QStringList& columnas, const QString& prefijo) {
    try {
        return db::parseCondition(
            condicion, db::ConditionColumns(columnas, QStringLiteral("la columna «%1» no existe en las reparaciones")),
            prefijo);
    } catch (const db::ConditionError& e) {
        throw db::ConditionError(QStringLiteral("El filtro de reparaciones no es válido: %1.").arg(e.message()));
    }
}

QString ListaTags(const QList<int>& tags) {
    // IN needs at least one value to be valid SQL, so an empty list still yields one.
    if (tags.isEmpty()) return QStringLiteral("(0)");
    QStringList s;
    for (int t : tags) s << QString::number(t);
    return "(" + s.join(',') + ")";
}

ConsultaLista ConstruyeConsultaLista(const FiltrosLista& f, const QStringList& columnas) {
    ConsultaLista r;
    QString& w = r.sql;
    // This condition is present even with no process pressed, so each later one can start with "
    // AND ".
    w = QStringLiteral("(PROCESO IN %1)").arg(ListaTags(f.procesos));
    if (!f.estados.isEmpty()) w += QStringLiteral(" AND (ESTADO IN %1)").arg(ListaTags(f.estados));
    if (f.operario == Seleccion::Ninguno) w += QStringLiteral(" AND (OPERARIO IS NULL)");
    else if (f.operario == Seleccion::Valor) anadeIgual(w, r.params, "OPERARIO", "OPERARIO", f.nombreOperario);
    // The prefixes FX here and FU below keep the two parsed conditions' parameters apart, as in
    // FX1 and FU1.
    const db::Condition extra = ParseaCondicion(f.filtroExtra, columnas, "FX");
    if (!extra.empty()) anade(w, r.params, extra);
    // No origin covers both NULL and the empty text, whereas no technician above means NULL alone.
    if (f.origen == Seleccion::Ninguno) w += QStringLiteral(" AND ((ORIGEN IS NULL) OR (ORIGEN = ''))");
    else if (f.origen == Seleccion::Valor) anadeIgual(w, r.params, "ORIGEN", "ORIGEN", f.nombreOrigen);
    if (f.dias > 0) {
        w += QStringLiteral(" AND (F_ENTRADA >= :DESDE)");
        // With `hoy` on 10 March and 7 days, DESDE is 3 March, and that day is included. An
        // invalid `hoy` falls back on the system date.
        r.params.emplace_back("DESDE", db::Value((f.hoy.isValid() ? f.hoy : QDate::currentDate()).addDays(-f.dias)));
    }
    if (f.avanzado) {
        // The "A_" prefix gives these parameters names of their own, such as A_MARCA; an empty
        // combo adds no condition.
        const std::pair<QString, const QString*> combos[] = {
            {"NOMBRE", &f.cliente}, {"EMPRESA_GARANTIA", &f.empresaGarantia},
            {"MARCA", &f.marca},    {"TIPO_APARATO", &f.tipoAparato},
            {"MODELO", &f.modelo},  {"AGENCIA", &f.agencia}};
        for (const auto& [columna, valor] : combos)
            if (!valor->isEmpty()) anadeIgual(w, r.params, columna, "A_" + columna, *valor);
        // The column is text: the tags go as texts, so a stray value in a row
        // cannot make the comparison fail.
        if (f.tiposReparacion.size() == 1) {
            anadeIgual(w, r.params, "TIPO_REPARACION", "TIPO_REPARACION", QString::number(f.tiposReparacion.front()));
        } else if (f.tiposReparacion.size() > 1) {
            QStringList nombres;
            for (int i = 0; i < f.tiposReparacion.size(); ++i) {
                // The number is the position, not the tag: tags 1 and 3 give :TIPO_REPARACION1 =
                // "1" and :TIPO_REPARACION2 = "3".
                const QString n = QStringLiteral("TIPO_REPARACION%1").arg(i + 1);
                nombres << ":" + n;
                r.params.emplace_back(n, db::Value(QString::number(f.tiposReparacion[i])));
            }
            w += QStringLiteral(" AND (TIPO_REPARACION IN (%1))").arg(nombres.join(','));
        }
    }
    const db::Condition usuario = ParseaCondicion(f.filtroUsuario, columnas, "FU");
    if (!usuario.empty()) anade(w, r.params, usuario);
    r.sql = f.selectListado + " WHERE " + w + orden(f.columnaOrden, f.descendente, columnas);
    return r;
}

ConsultaLista ConsultaBusqueda(const QString& selectListado, const db::Condition& condicion,
                               const QString& filtroUsuario, const QStringList& columnas, const QString& columnaOrden,
                               bool descendente) {
    ConsultaLista r;
    QStringList partes;
    if (!condicion.empty()) {
        partes << "(" + condicion.sql + ")";
        r.params = condicion.params;
    }
    const db::Condition usuario = ParseaCondicion(filtroUsuario, columnas, "FU");
    if (!usuario.empty()) {
        partes << "(" + usuario.sql + ")";
        r.params.insert(r.params.end(), usuario.params.begin(), usuario.params.end());
    }
    r.sql = selectListado + " ";
    // With neither a search condition nor a user restriction there is no WHERE, and the select
    // part runs unfiltered.
    if (!partes.isEmpty()) r.sql += "WHERE " + partes.join(" AND ");
    r.sql += orden(columnaOrden, descendente, columnas);
    return r;
}

QString CondicionValorCampo(const QString& campo, const QString& valor) {
    // Doubling the quotes keeps them inside the literal: 3' in MODELO gives (MODELO = '3'''). Both
    // texts go in through one arg call, so a "%1" within the value is not replaced.
    return QStringLiteral("(%1 = '%2')").arg(campo, QString(valor).replace('\'', "''"));
}

bool FilaVencida(const QDate& prevista, int proceso, const QDate& hoy) {
    // The range relies on the numeric order of the process constants; renumbering them changes
    // which rows are coloured.
    const bool enTaller = (proceso >= utils::Proceso::Resguardo && proceso <= utils::Proceso::PendienteMaterial) ||
                          proceso == utils::Proceso::ReparacionDomicilio;
    return enTaller && (!prevista.isValid() || prevista <= hoy);
}

}  // namespace workshop
