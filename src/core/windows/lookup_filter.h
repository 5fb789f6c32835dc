#pragma once
// The lookup window's conditions: its filter expressions ("OBJETO = 'TV' AND
// NOT BAJA = 1", in the grammar of db::parseCondition over the table's own
// columns) and its searches on one column.

#include "core/windows/lookup_table.h"
#include "platform/db/sql_condition.h"

#include <QString>

namespace windows {

// db::ConditionError "El filtro «...» no es válido: ..." when the text does
// not follow the grammar or names a column the table does not have.
db::Condition TraduceFiltro(const InfoTabla& tabla, const QString& filtro, const QString& prefijo = "F");

// The condition of the lookup's searches on one column, the typed text as
// the parameter :V. Exact: the column equals the text (read as a date for
// date and time columns, as a number for numbers). Approximate: dates as
// exact; plain one-byte strings equal in any letter case; everything else
// contains the text in any letter case. utils::Error when the text does not
// read as the column's type or the column cannot be searched.
db::Condition CondicionBusqueda(const db::Column& columna, const QString& texto, bool exacta);

}  // namespace windows
