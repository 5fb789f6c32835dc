/*
 * Shows, for one make and model, the repairs not yet delivered and the stock per warehouse, in two
 * read-only grids. The constructor creates the queries without SQL and ties each to its grid.
 * Carga gives them their text and parameters and opens them, and Muestra does this before running
 * the window modally. Closing the window closes both queries, so the next call loads current data.
 */
#include "articles/compatible_devices.h"

#include "core/utils/processes.h"
#include "platform/db/data_source.h"
#include "platform/db/query_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/window_positions.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace articles {

namespace {

// A read-only list of its own: the data module's shared queries stay free
// for the rules while the window is up.
db::QueryDataset* listaCompatibles(db::Connection& c, const char* nombre, QObject* dueno) {
    auto* q = new db::QueryDataset(&c, {}, dueno);
    q->setName(nombre);
    q->setReadOnly(true);
    return q;
}

// The data source and the model are created as children of the grid, so they are destroyed with
// it; the query belongs to the window.
ui::DataGrid* rejillaCompatibles(const char* nombre, db::QueryDataset* q, QWidget* dueno) {
    auto* g = new ui::DataGrid(dueno);
    g->setObjectName(nombre);
    g->setDatasetModel(new ui::DatasetModel(new db::DataSource(q, g), g));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

}  // namespace

TFAparatosCompatibles::TFAparatosCompatibles(db::Connection& conn, QWidget* parent) : QDialog(parent) {
    setObjectName("FAparatosCompatibles");
    setWindowTitle("Aparatos Compatibles");
    Q = listaCompatibles(conn, "Q", this);
    Q1 = listaCompatibles(conn, "Q1", this);
    lblModelo = new QLabel(this);
    lblModelo->setObjectName("lblModelo");
    QFont f = lblModelo->font();
    f.setBold(true);
    lblModelo->setFont(f);
    gridQ_ = rejillaCompatibles("DBGridReparaciones", Q, this);
    gridQ1_ = rejillaCompatibles("DBGridAlmacen", Q1, this);
    auto* cerrar = new QPushButton("&Cerrar", this);
    cerrar->setObjectName("btnCerrar");
    connect(cerrar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    auto* v = new QVBoxLayout(this);
    v->addWidget(lblModelo);
    v->addWidget(new QLabel("Reparaciones", this));
    v->addWidget(gridQ_, 1);
    v->addWidget(new QLabel(QStringLiteral("Almacén"), this));
    v->addWidget(gridQ1_, 1);
    auto* pie = new QHBoxLayout;
    pie->addStretch(1);
    pie->addWidget(cerrar);
    v->addLayout(pie);
    resize(720, 520);
    new ui::PositionSaver(this, "FAparatosCompatibles");
}

// Carga can be used without showing the window, and then done() never runs, so the queries are
// closed here as well.
TFAparatosCompatibles::~TFAparatosCompatibles() {
    Q->close();
    Q1->close();
}

void TFAparatosCompatibles::Carga(const QString& AMarca, const QString& AModelo) {
    lblModelo->setText(QString("%1-%2").arg(AMarca, AModelo));
    Q->close();
    // IS DISTINCT FROM keeps the repairs whose PROCESO is null; a plain <> would drop them.
    Q->setSql(
        "SELECT NUMERO, MARCA, MODELO, SITUACION_ALMACEN FROM REPARACIONES "
        "WHERE MARCA = :MARCA AND MODELO = :MODELO AND PROCESO IS DISTINCT FROM :ENTREGADAS ORDER BY NUMERO");
    Q->setParams({{"MARCA", AMarca}, {"MODELO", AModelo}, {"ENTREGADAS", utils::Proceso::Entregadas}});
    Q->open();
    Q1->close();
    // The LEFT JOIN keeps a warehouse that has no entry in NOMBRES_ALMACENES; its name is then
    // null.
    Q1->setSql(
        "SELECT A.ALMACEN, N.NOMBRE, A.CODIGO_ARTICULO, R.DESCRIPCION_ARTICULO, A.SITUACION, A.STOCK "
        "FROM ALMACENES A JOIN ARTICULOS R ON R.CODIGO_ARTICULO = A.CODIGO_ARTICULO "
        "LEFT JOIN NOMBRES_ALMACENES N ON N.ALMACEN = A.ALMACEN "
        "WHERE A.CODIGO_ARTICULO = :CODIGO ORDER BY A.ALMACEN");
    // A device is stored as an article whose code is make, hyphen and model: "X" and "100" look
    // for "X-100".
    Q1->setParams({{"CODIGO", AMarca + "-" + AModelo}});
    Q1->open();
    for (ui::DataGrid* g : {gridQ_, gridQ1_}) g->applyColumnWidths();
}

int TFAparatosCompatibles::Muestra(const QString& AMarca, const QString& AModelo) {
    Carga(AMarca, AModelo);
    return exec();
}

// The button, Escape and the title bar's close all end here, so neither query stays open behind a
// closed window.
void TFAparatosCompatibles::done(int r) {
    Q->close();
    Q1->close();
    QDialog::done(r);
}

}  // namespace articles
