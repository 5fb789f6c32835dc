/*
 * Shows the incident table in a dialog whose grid, memo and navigator share one data source of the
 * data module, so they work on the same current row. The constructor opens the dataset and done()
 * closes it; the destructor closes it only when done() never got that far. The right to delete is
 * tested when the controls are built and again when the bulk delete runs.
 */
#include "listings/incidents.h"

#include "core/startup/restrictions.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace listings {

TFIncidencias::TFIncidencias(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm), ds_(dm.TIncidencias) {
    setObjectName("TFIncidencias");
    setWindowTitle("Incidencias");
    db::DataSource* origen = dm.Origen("TIncidencias");

    auto* modelo = new ui::DatasetModel(origen, this);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGrid1");
    grid_->setDatasetModel(modelo);
    notas_ = new ui::DbMemo(this);
    notas_->setObjectName("DBMemo1");
    notas_->bind(origen, "NOTAS");
    navegador_ = new ui::DbNavigator(this);
    navegador_->setDataSource(origen);
    navegador_->setDeleteQuestion(QStringLiteral("¿Eliminar la incidencia?"));
    eliminarTodas_ = new QPushButton("Eliminar todas las incidencias", this);
    eliminarTodas_->setObjectName("bEliminarTodas");
    auto* ayuda = new QPushButton("A&yuda", this);
    auto* cerrar = new QPushButton("&Cerrar", this);
    connect(eliminarTodas_, &QPushButton::clicked, this, [this] { EliminarTodas(); });
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema("Incidencias.html"); }); });
    // accept() ends in done(), as reject() does on Escape, so both ways out close the dataset.
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    // A user who may not delete deletes no incident, one by one or all at once.
    if (!Restricciones.PuedeBorrar) {
        eliminarTodas_->setEnabled(false);
        if (QToolButton* b = navegador_->button(ui::DbNavigator::Delete)) b->hide();
    }

    auto* capa = new QVBoxLayout(this);
    capa->addWidget(grid_, 3);
    capa->addWidget(new QLabel("Comentarios", this));
    capa->addWidget(notas_, 1);
    auto* pie = new QHBoxLayout;
    pie->addWidget(navegador_);
    pie->addWidget(eliminarTodas_);
    pie->addStretch(1);
    pie->addWidget(ayuda);
    pie->addWidget(cerrar);
    capa->addLayout(pie);

    // F1 alone: Enter stays with the focused control (a line break in the memo).
    auto* teclas = new ui::KeyFilter(this);
    teclas->setEnterMovesFocus(false);
    teclas->onKey(QKeyCombination(Qt::Key_F1), [] { ui::guard([] { TFHelp::MuestraTema("Incidencias.html"); }); });
    new ui::PositionSaver(this, "FIncidencias");
    resize(760, 480);

    // The dataset is opened before its columns are chosen, and the widths come last because they
    // apply to those columns.
    ds_->open();
    modelo->setColumns({"FECHA", "USUARIO", "DOCUMENTO", "NUMERO", "INCIDENCIA"});
    grid_->applyColumnWidths();
}

TFIncidencias::~TFIncidencias() {
    // cerrada_ is set by done() alone. A window destroyed without it still closes the dataset, and
    // drops an unfinished edit first. After done() the dataset is left alone, even if it has been
    // opened again since.
    if (!cerrada_ && ds_->isActive()) {
        if (ds_->isEditing()) ds_->cancel();
        ds_->close();
    }
}

void TFIncidencias::EliminarTodas() {
    // Tested here too, because the method is public and can be called without the button.
    if (!Restricciones.PuedeBorrar) return;
    if (!ui::Messages::askYes(QStringLiteral("¿Borrar todas las incidencias?"))) return;
    ui::guard([this] {
        // The pending edit belongs to a row about to vanish. The DELETE goes through the
        // connection, not the dataset, so the rows must be read again afterwards.
        if (ds_->isEditing()) ds_->cancel();
        dm_.DatabaseMAESTROS.execute("DELETE FROM INCIDENCIAS");
        ds_->refresh();
    });
}

void TFIncidencias::done(int r) {
    // If closing fails, the window stays open and cerrada_ stays false, so closing can be tried
    // again.
    if (ds_->isActive() && !ui::guard([this] { ds_->close(); })) return;
    cerrada_ = true;
    QDialog::done(r);
}

}  // namespace listings
