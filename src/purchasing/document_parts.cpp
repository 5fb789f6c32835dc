/*
 * Puts together the button bars, line grids and query lists that the purchase windows share. A
 * grid gets its object name first, because both layout file paths derive from it, then its model
 * and columns, and last either a saved layout or capped widths. A saved layout is loaded only over
 * an open dataset, so a window prepares its grids while it is being built and sets the columns
 * again after opening its data. The list dialog shows a query's rows as text and keeps the first
 * column of the current row when it closes.
 */
#include "purchasing/document_parts.h"

#include "core/utils/folders.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"

#include <QAbstractItemView>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace purchasing {

void AnadeBotones(ui::TopBar* barra, std::initializer_list<BotonBarra> botones) {
    for (const BotonBarra& b : botones)
        barra->add(b.nombre, QString::fromUtf8(b.texto), QString::fromUtf8(b.pista), b.accion);
}

ui::DataGrid* GridDe(QWidget* dueno, db::DataSource* origen, const QString& nombre, const QStringList& columnas,
                     const std::vector<std::pair<QString, QString>>& titulos) {
    auto* g = new ui::DataGrid(dueno);
    g->setObjectName(nombre);
    g->setDatasetModel(new ui::DatasetModel(origen, g));
    g->setSortOnTitleClick(false);
    PreparaGrid(g, columnas, titulos);
    return g;
}

void PreparaGrid(ui::DataGrid* g, const QStringList& columnas,
                 const std::vector<std::pair<QString, QString>>& titulos) {
    g->setLayoutFiles(utils::GetFicheroGrid(g->objectName()), utils::GetFicheroGridOriginal(g->objectName()));
    ColumnasDe(g, columnas, titulos);
}

void ColumnasDe(ui::DataGrid* g, const QStringList& columnas, const std::vector<std::pair<QString, QString>>& titulos) {
    ui::DatasetModel* m = g->datasetModel();
    m->setColumns(columnas);
    for (const auto& [campo, titulo] : titulos) m->setColumnTitle(campo, titulo);
    g->applyColumnWidths();
    // Comes last so that a saved layout replaces the default widths just applied.
    DisenoUsuario(g);
}

void DisenoUsuario(ui::DataGrid* g) {
    ui::DatasetModel* m = g->datasetModel();
    const QString usuario = utils::GetFicheroGrid(g->objectName()),
                  fabrica = utils::GetFicheroGridOriginal(g->objectName());
    // The factory file is copied only while the user has none, so a layout the user has saved is
    // not replaced by it.
    if (!QFile::exists(usuario) && QFile::exists(fabrica)) QFile::copy(fabrica, usuario);
    // With the dataset closed or absent, the call falls through to the width cap even if a layout
    // file exists; calling ColumnasDe() after opening loads it.
    if (QFile::exists(usuario) && m->dataset() && m->dataset()->isActive()) {
        g->loadLastLayout();
        return;
    }
    // A long description would push the units and amounts out of sight.
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (g->columnWidth(c) > 200) g->setColumnWidth(c, 200);
}

ListaDocumentos::ListaDocumentos(const QString& titulo, bool elige, QWidget* parent) : QDialog(parent) {
    setWindowTitle(titulo);
    lista_ = new QTableWidget(this);
    lista_->setObjectName("DBGrid1");
    lista_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lista_->setSelectionMode(QAbstractItemView::SingleSelection);
    lista_->verticalHeader()->hide();
    capa_ = new QVBoxLayout(this);
    capa_->addWidget(lista_, 1);
    botones_ = new QHBoxLayout;
    botones_->addStretch(1);
    capa_->addLayout(botones_);
    // The result code differs between the two modes: a choosing list can return Accepted, while a
    // viewing list ends in Rejected through its only button.
    if (elige) {
        auto* ok = new QPushButton("Ok", this);
        ok->setObjectName("btnOk");
        ok->setDefault(true);
        auto* cancelar = new QPushButton("Cancelar", this);
        cancelar->setObjectName("btnCancelar");
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
        connect(lista_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
        botones_->addWidget(ok);
        botones_->addWidget(cancelar);
    } else {
        auto* cerrar = new QPushButton("Cerrar", this);
        cerrar->setObjectName("btnCerrar");
        connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
        botones_->addWidget(cerrar);
    }
    resize(520, 360);
}

void ListaDocumentos::Carga(TDM& dm, const QString& sql, const db::Params& params, const QStringList& titulos) {
    // clear() drops the cells and headers but keeps the row count, so the rows are removed too
    // before a reload.
    lista_->clear();
    lista_->setRowCount(0);
    db::Query q(dm.DatabaseMAESTROS, sql);
    q.setParams(params);
    q.execute();
    const int columnas = q.columnCount();
    lista_->setColumnCount(columnas);
    // Titles match the columns by position. With three columns and the titles {"CODIGO", ""}, the
    // first shows CODIGO and the other two keep the names the query gives them.
    QStringList cabeceras;
    for (int c = 0; c < columnas; ++c)
        cabeceras << (c < titulos.size() && !titulos.at(c).isEmpty() ? titulos.at(c) : q.column(c).name);
    lista_->setHorizontalHeaderLabels(cabeceras);
    while (q.next()) {
        const int fila = lista_->rowCount();
        lista_->insertRow(fila);
        for (int c = 0; c < columnas; ++c) {
            const db::Value& v = q.value(c);
            // Dates get a fixed day-first form whatever the system locale. The text stored here is
            // also what done() reads back as the chosen number.
            const QString texto = v.type() == db::Type::Date ? v.asDate().toString("dd/MM/yyyy") : v.asString();
            lista_->setItem(fila, c, new QTableWidgetItem(texto));
        }
    }
    // Making the first row current lets an immediate OK choose it; an empty list has no current
    // row.
    if (lista_->rowCount() > 0) lista_->setCurrentCell(0, 0);
    lista_->resizeColumnsToContents();
}

// accept(), reject() and closing the window all end here, so the choice is stored even on Cancel,
// and a caller has to look at the result code as well. The cell text "1024" gives 1024; text that
// is not a whole number gives 0, as an empty list does.
void ListaDocumentos::done(int r) {
    const int fila = lista_->currentRow();
    elegido_ = fila >= 0 && lista_->item(fila, 0) ? lista_->item(fila, 0)->text().toLongLong() : 0;
    QDialog::done(r);
}

}  // namespace purchasing
