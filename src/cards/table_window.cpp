/*
 * Shows one dataset in a grid and ties its opening and closing to the life of the window. The
 * constructor builds the bar, grid and keys from the definition, then opens the dataset if it was
 * closed and remembers having done so. done saves or leaves the pending row and closes the
 * dataset, while the destructor covers a window destroyed without passing through done.
 */
#include "cards/table_window.h"

#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/close_unsaved.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "platform/ui/window_positions.h"

#include <QVBoxLayout>

#include <stdexcept>

namespace cards {

VentanaTabla::VentanaTabla(TDM& dm, const DefinicionTabla& d, QWidget* parent)
    : QDialog(parent), dm_(dm), ds_(dm.Dataset(d.dataset)), origen_(dm.Origen(d.dataset)), def_(d) {
    // Both pointers are used unchecked from here on, so an unknown name stops the construction at
    // once.
    if (!ds_ || !origen_) throw std::out_of_range(("el módulo de datos no tiene " + d.dataset).toStdString());
    setObjectName(d.nombre);
    setWindowTitle(d.titulo);
    const QString ayuda = d.ayuda;
    barra_ = new ui::TopBar(origen_, this, d.botones);
    navegador_ = barra_->navigator();
    // The callback calls the virtual Elimina, so a derived window's override also serves this
    // button.
    if (!d.botonEliminar.isEmpty()) barra_->add(d.botonEliminar, "Eliminar", d.pistaEliminar, [this] { Elimina(); });
    barra_->addHelpAndExit([ayuda] { TFHelp::MuestraTema(ayuda); }, this, "btnAyuda", "btnSalir", d.pistaAyuda);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGrid1");
    modelo_ = new ui::DatasetModel(origen_, this);
    grid_->setDatasetModel(modelo_);
    grid_->setPostOnExit(d.guardaAlSalirFila);
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(barra_);
    cuerpo_ = new QHBoxLayout;
    cuerpo_->setContentsMargins(0, 0, 0, 0);
    cuerpo_->addWidget(grid_, 1);
    capa->addLayout(cuerpo_, 1);

    teclas_ = new ui::DataWindowKeys(this, navegador_);
    if (!d.preguntaTeclas.isEmpty()) teclas_->setDeleteQuestion(d.preguntaTeclas);
    teclas_->setHelp([ayuda] { ui::guard([&] { TFHelp::MuestraTema(ayuda); }); });
    if (d.guardaPosicion) new ui::PositionSaver(this, d.clavePosicion.isEmpty() ? d.nombre : d.clavePosicion);
    resize(d.ancho, d.alto);
    // Must be read before open(): afterwards the dataset is active anyway, and one opened here
    // would be left open under dejaAbierto.
    abrio_ = !ds_->isActive();
    ui::guard([&] {
        if (!ds_->isActive()) ds_->open();
        modelo_->setColumns(d.columnas);
        for (const auto& [columna, titulo] : d.titulos) modelo_->setColumnTitle(columna, titulo);
        grid_->applyColumnWidths();
    });
}

VentanaTabla::~VentanaTabla() {
    // After a completed done the dataset may already be in use by another window, so it is not
    // touched again.
    if (!cerrada_ && cierraAlSalir()) db::closeUnsaved({ds_});
}

void VentanaTabla::Elimina() {
    if (!ds_->isActive() || ds_->isEmpty()) return;
    if (!ui::Messages::askYes(def_.preguntaBoton)) return;
    ds_->deleteRecord();
}

void VentanaTabla::done(int r) {
    if (!def_.guardaAlSalir)
        if (QWidget* f = focusWidget()) f->clearFocus();
    // A pending row goes through the close rule; one the database refuses keeps the window.
    if (!ui::guard([this] {
            // The post has to precede the close. If either throws, done returns early, with
            // cerrada_ still false and the window open.
            if (def_.guardaAlSalir && ds_->isActive() && ds_->isEditing()) ds_->post();
            if (ds_->isActive() && cierraAlSalir()) ds_->close();
        }))
        return;
    cerrada_ = true;
    QDialog::done(r);
}

}  // namespace cards
