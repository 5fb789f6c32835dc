#pragma once
// The read-only row grids of the small choosers the rules open: whole rows
// selected, one at a time, filled from a query.

#include <QStringList>

class QTableWidget;

namespace db {
class Query;
}

namespace workshop {

QTableWidget* RejillaLectura(const QStringList& titulos);
// Every row of the executed query, one column per title; the first row current.
void LlenaRejilla(QTableWidget* g, db::Query& q);

}  // namespace workshop
