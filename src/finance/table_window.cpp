/*
 * Builds a dialog over one data-module dataset from a definition, with navigator and grid model on
 * the same data source. The constructor opens the dataset, done() closes it, and cerrada_ tells
 * the destructor whether that close succeeded.
 */
#include "finance/table_window.h"

#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/close_unsaved.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace finance {

VentanaTabla::VentanaTabla(TDM& dm, const DefinicionTabla& d, QWidget* parent)
    : QDialog(parent), dm_(dm), ds_(dm.Dataset(d.dataset)) {
    setObjectName(d.nombre);
    setWindowTitle(d.titulo);
    db::DataSource* origen = dm.Origen(d.dataset);
    navegador_ = new ui::DbNavigator(this, d.botones);
    navegador_->setDataSource(origen);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGrid1");
    auto* modelo = new ui::DatasetModel(origen, this);
    modelo->setColumns(d.columnas);
    for (const auto& [columna, titulo] : d.titulos) modelo->setColumnTitle(columna, titulo);
    grid_->setDatasetModel(modelo);
    // An own copy for the two lambdas, which run long after d may be gone.
    const QString ayuda = d.ayuda;
    auto* bAyuda = new QPushButton("Ayuda", this);
    bAyuda->setObjectName("btnAyuda");
    auto* salir = new QPushButton("Salir", this);
    salir->setObjectName("btnSalir");
    // In a QDialog, Enter would otherwise press an auto-default button, and Salir closes the
    // window.
    for (QPushButton* b : {bAyuda, salir}) b->setAutoDefault(false);
    connect(bAyuda, &QPushButton::clicked, this, [ayuda] { ui::guard([ayuda] { TFHelp::MuestraTema(ayuda); }); });
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);

    auto* barra = new QHBoxLayout;
    barra->addWidget(navegador_);
    barra->addStretch(1);
    barra->addWidget(bAyuda);
    barra->addWidget(salir);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(barra);
    capa->addWidget(grid_, 1);

    teclas_ = new ui::DataWindowKeys(this, navegador_);
    teclas_->setHelp([ayuda] { TFHelp::MuestraTema(ayuda); });
    new ui::PositionSaver(this, d.nombre);
    resize(760, 460);
    // An already active dataset is used as it stands, without reopening.
    ui::guard([this] {
        if (!ds_->isActive()) ds_->open();
        grid_->applyColumnWidths();
    });
}

// Covers a window destroyed without a completed done().
VentanaTabla::~VentanaTabla() {
    if (!cerrada_) db::closeUnsaved({ds_});
}

// Salir and Esc both arrive here through QDialog. Focus is dropped first, so whatever an editor
// does on losing it happens with the dataset still open. If closing fails, the dialog stays open
// and cerrada_ stays false.
void VentanaTabla::done(int r) {
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (!ui::guard([this] {
            if (ds_->isActive()) ds_->close();
        }))
        return;
    cerrada_ = true;
    QDialog::done(r);
}

}  // namespace finance
