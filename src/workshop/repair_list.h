#pragma once
// The repair list's statement, built from the filters of the main window.
// Values enter as parameters; the conditions a user writes (the user's own
// restriction, the extra filter of the searches) are parsed into
// parameterized conditions over the repair table's columns, or refused.

#include "platform/db/sql_condition.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace workshop {

// A condition of the list over `columnas`, the columns of the repair table,
// in the grammar of db::parseCondition; literals become parameters named
// `prefijo` + 1, 2, ... A refused one throws db::ConditionError "El filtro
// de reparaciones no es válido: ...". A blank text gives an empty condition.
db::Condition ParseaCondicion(const QString& condicion, const QStringList& columnas, const QString& prefijo);

// Choice of a filter combo that has an "all" and a "none" item first.
enum class Seleccion { Todos, Ninguno, Valor };

struct FiltrosLista {
    QString selectListado;  // the select part (Parametros.sqlListado)
    QList<int> procesos;    // tags of the pressed process filters; none lists nothing
    QList<int> estados;     // tags of the pressed state filters; none: every state
    Seleccion operario = Seleccion::Todos;
    QString nombreOperario;
    Seleccion origen = Seleccion::Todos;
    QString nombreOrigen;
    QString filtroExtra;  // the searches' extra filter, as handed over
    int dias = 0;         // days back from `hoy`; 0 or less: no date limit
    QDate hoy;
    bool avanzado = false;  // "Aplicar Filtro Avanzado"
    QString cliente, empresaGarantia, marca, tipoAparato, modelo, agencia;
    QList<int> tiposReparacion;  // ticked tags among 1, 2, 3
    QString filtroUsuario;       // USUARIOS.FILTRO_REPARACIONES
    QString columnaOrden;        // empty or not a column: NUMERO
    bool descendente = false;
};

struct ConsultaLista {
    QString sql;
    db::Params params;
};

// "(1,2,4)", or "(0)" for an empty list.
QString ListaTags(const QList<int>& tags);

// The list's statement. Throws db::ConditionError for a filter it refuses.
ConsultaLista ConstruyeConsultaLista(const FiltrosLista& f, const QStringList& columnas);

// The statement of a search: the select part, the search's own condition
// and the user's restriction, which a search never drops.
ConsultaLista ConsultaBusqueda(const QString& selectListado, const db::Condition& condicion,
                               const QString& filtroUsuario, const QStringList& columnas,
                               const QString& columnaOrden = QStringLiteral("NUMERO"), bool descendente = false);

// The extra filter "(%s = %s)" of a field's value, as the hint shows it.
QString CondicionValorCampo(const QString& campo, const QString& valor);

// A row of the list is drawn light red (selected: dark red) when its
// promised date is today or earlier (an empty date counts as the oldest)
// and its process is still in the workshop (1 to 5 or 9).
bool FilaVencida(const QDate& prevista, int proceso, const QDate& hoy);
inline constexpr unsigned kColorVencida = 0xFFDDDD;
inline constexpr unsigned kColorVencidaSeleccionada = 0xB07B7B;

}  // namespace workshop
