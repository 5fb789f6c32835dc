/*
 * Makes a table with one column per title and appends to it the rows of a query already executed;
 * the table is created without a parent, so the caller must give it one or delete it.
 */
#include "workshop/read_only_grid.h"

#include "platform/db/query.h"

#include <QHeaderView>
#include <QTableWidget>

namespace workshop {

QTableWidget* RejillaLectura(const QStringList& titulos) {
    auto* g = new QTableWidget(0, int(titulos.size()));
    g->setHorizontalHeaderLabels(titulos);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

void LlenaRejilla(QTableWidget* g, db::Query& q) {
    while (q.next()) {
        const int fila = g->rowCount();
        g->insertRow(fila);
        // Query columns are taken by position, so the SELECT must list them in the order of the
        // titles.
        for (int c = 0; c < g->columnCount(); ++c) g->setItem(fila, c, new QTableWidgetItem(q.value(c).asString()));
    }
    if (g->rowCount() > 0) g->selectRow(0);
}

}  // namespace workshop
