/*
 * Builds the history tab out of grids and read-only editors bound to four queries of the data
 * module, and ties the life of those queries to the tab being current. The constructor makes the
 * widgets once and binds them while the queries may still be closed. From then on the tab widget's
 * change of page drives everything: entering the page opens the queries, leaving it closes them,
 * and the bound widgets follow their data sources.
 */
#include "workshop/editing/history_page.h"

#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "workshop/editing/order_pages.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace workshop {

namespace {

// One list for opening and closing, so a query added here is covered by both.
const char* const kConsultasHistorial[] = {"qReparaciones", "qLineasReparacion", "qReparacionesIncidencias",
                                           "qReparacionesDocumentos"};

using Columnas = QList<std::pair<const char*, const char*>>;

// The captions of a query's grid, once its columns exist (when it opens).
void tituloshistorial(ui::DatasetModel* modelo, const Columnas& columnas) {
    // An empty caption means that the column keeps the title the model gives it.
    for (const auto& [campo, titulo] : columnas)
        if (*titulo) modelo->setColumnTitle(campo, QString::fromUtf8(titulo));
}

ui::DataGrid* gridHistorial(TDM& dm, QObject* dueno, const char* nombre, const char* consulta,
                            const Columnas& columnas) {
    // Owned by `dueno`, not by the grid, so the model lives as long as the page object.
    auto* modelo = new ui::DatasetModel(dm.Origen(consulta), dueno);
    QStringList campos;
    for (const auto& [campo, titulo] : columnas) campos << campo;
    modelo->setColumns(campos);
    // `columnas` is captured by copy because the signal comes long after this call has returned.
    // With the model as context, the connection ends when the model is destroyed.
    QObject::connect(dm.Origen(consulta), &db::DataSource::activeChanged, modelo,
                     [modelo, columnas] { tituloshistorial(modelo, columnas); });
    auto* g = new ui::DataGrid;
    g->setObjectName(nombre);
    g->setDatasetModel(modelo);
    g->setMinimumHeight(110);
    return g;
}

}  // namespace

// Being a child of `paginas`, the object is destroyed with the pages and needs no other owner.
PaginaHistorial::PaginaHistorial(TDM& dm, TPaginasOrden& paginas) : QObject(&paginas), dm_(dm), paginas_(paginas) {
    setObjectName("PaginaHistorial");
    QWidget* pagina = paginas.widget(TPaginasOrden::Historial);
    // The page may be wrapped in a scroll area; the layout that counts is then that of the widget
    // inside it.
    if (auto* area = qobject_cast<QScrollArea*>(pagina)) pagina = area->widget();
    auto* capa = qobject_cast<QGridLayout*>(pagina->layout());
    if (!capa) capa = new QGridLayout(pagina);

    // The grid of repairs, the texts and the amounts share rows 0 and 1 in three columns; the
    // lines, incidents and documents go side by side in row 2.
    capa->addWidget(gridHistorial(dm, this, "DBGrid2", "qReparaciones",
                                  {{"NUMERO", "Número"},
                                   {"F_ENTRADA", "Entrada"},
                                   {"F_REPARACION", "Reparada"},
                                   {"F_ENTREGA", "Entregada"},
                                   {"OPERARIO", ""},
                                   {"F_FACTURA", "Facturada"}}),
                    0, 0, 2, 1);
    db::DataSource* historial = dm.Origen("qReparaciones");
    auto* textos = new QGroupBox(QStringLiteral("Reparación elegida"));
    auto* formTextos = new QFormLayout(textos);
    for (const auto& [campo, titulo] : {std::pair{"AVERIA", "Avería"},
                                        {"PRESUPUESTO", "Presupuesto"},
                                        {"REPARACION", "Reparación"},
                                        {"NOTAS", "Notas"}}) {
        auto* m = new ui::DbMemo;
        // The prefix keeps these names apart from editors named after the bare field: AVERIA
        // becomes HistAVERIA.
        m->setObjectName(QString("Hist") + campo);
        m->setReadOnly(true);
        m->setMaximumHeight(60);
        // Bound to the same source as the grid of repairs, so the texts follow the row chosen
        // there.
        m->bind(historial, campo);
        formTextos->addRow(QString::fromUtf8(titulo), m);
    }
    capa->addWidget(textos, 0, 1, 2, 1);
    auto* importes = new QGroupBox("Importes");
    auto* formImportes = new QFormLayout(importes);
    for (const auto& [campo, titulo] : {std::pair{"F_MATERIALES", "Materiales"},
                                        {"F_MANO_OBRA", "Mano de Obra"},
                                        {"F_DESPLAZAMIENTOS", "Desplazamientos"},
                                        {"F_PORTES_SALIDA", "Portes Salida"},
                                        {"F_PORTES_ENTRADA", "Portes Entrada"}}) {
        auto* e = new ui::DbEdit;
        e->setObjectName(QString("Hist") + campo);
        e->setFixedReadOnly(true);
        e->bind(historial, campo);
        formImportes->addRow(QString::fromUtf8(titulo), e);
    }
    capa->addWidget(importes, 0, 2, 2, 1);

    capa->addWidget(gridHistorial(dm, this, "DBGridHistLineas", "qLineasReparacion",
                                  {{"CODIGO_RECAMBIO", "Recambio"}, {"UNIDADES", "Udes."}}),
                    2, 0);
    capa->addWidget(gridHistorial(dm, this, "DBGridHistIncidencias", "qReparacionesIncidencias",
                                  {{"TIPO", ""}, {"FECHA", ""}, {"INCIDENCIA", ""}, {"USUARIO", ""}}),
                    2, 1);
    ui::DataGrid* documentos =
        gridHistorial(dm, this, "DBGridHistDocumentos", "qReparacionesDocumentos", {{"DESCRIPCION", ""}});
    capa->addWidget(documentos, 2, 2);
    connect(documentos, &QAbstractItemView::doubleClicked, this, [this] {
        ui::guard([this] {
            db::Dataset* d = dm_.Dataset("qReparacionesDocumentos");
            // A double click does nothing unless the query is open, has a row and somebody has
            // installed `abreDocumento`.
            if (d && d->isActive() && !d->isEmpty() && abreDocumento) abreDocumento((*d)["DOCUMENTO"].asString());
        });
    });

    connect(&paginas, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == TPaginasOrden::Historial) Muestra();
        else Oculta();
    });
}

void PaginaHistorial::Muestra() {
    ui::guard([this] {
        // A query that is already open is left as it is, without reading it again.
        for (const char* nombre : kConsultasHistorial)
            if (db::Dataset* d = dm_.Dataset(nombre); d && !d->isActive()) d->open();
        abierta_ = true;
    });
}

void PaginaHistorial::Oculta() {
    // The tab signal also arrives when moving between two other pages; the flag makes those
    // changes leave the queries alone.
    if (!abierta_) return;
    // Cleared before closing, so a failure while closing does not make the next change of page try
    // again.
    abierta_ = false;
    ui::guard([this] {
        for (const char* nombre : kConsultasHistorial)
            if (db::Dataset* d = dm_.Dataset(nombre); d && d->isActive()) d->close();
    });
}

}  // namespace workshop
