#include "admin/translations_window.h"

#include "admin/window_helpers.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/close_unsaved.h"
#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "platform/ui/window_positions.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace admin {

namespace {
constexpr const char* kTema = "CambiarTitulosEtiquetas.html";
}

TFTraduccion::TFTraduccion(TDM& dm, QWidget* parent) : QDialog(parent) {
    setObjectName("FTraduccion");
    setWindowTitle("Traducciones");
    ds_ = dm.Dataset("TTRaducciones");
    db::DataSource* origen = dm.Origen("TTRaducciones");
    barra_ = new ui::TopBar(origen, this);
    QToolButton* borrar = barra_->add("btnBorrar", "Eliminar", "Eliminar");
    connect(borrar, &QToolButton::clicked, this, [this] { BotonBorrar(); });
    barra_->addHelpAndExit([] { TFHelp::MuestraTema(kTema); }, this, "btnAyuda", "btnSalir", "Indice de la Ayuda",
                           [this] { close(); });
    auto* modelo = new ui::DatasetModel(origen, this);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGrid1");
    grid_->setDatasetModel(modelo);
    grid_->setPostOnExit(true);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(barra_);
    v->addWidget(grid_, 1);
    teclas_ = new ui::DataWindowKeys(this, barra_->navigator());
    teclas_->setDeleteQuestion(QStringLiteral("¿Desea eliminar esta entrada?"));
    teclas_->setHelp([] { TFHelp::MuestraTema(kTema); });
    new ui::PositionSaver(this, "FTraduccion");
    resize(700, 440);
    ds_->open();
    modelo->setColumns({"FORM", "ORIGINAL", "NUEVO", "CONTROL"});
    grid_->applyColumnWidths();
}

TFTraduccion::~TFTraduccion() { db::closeUnsaved({ds_}); }

void TFTraduccion::BotonBorrar() {
    if (!ui::Messages::askYes("Desea eliminar esta entrada ?")) return;
    ui::guard([this] { ds_->deleteRecord(); });
}

void TFTraduccion::done(int r) {
    if (GuardaYCierra({ds_})) QDialog::done(r);
}

}  // namespace admin
