/*
 * Two dialogs over the positions dataset of the data module. The first edits the generator rows
 * and the mask, rebuilds the positions through EjecutaTrabajo and GeneraPosiciones, and on closing
 * checks and stores the mask before it closes its datasets. The second lets the user search for a
 * position and leaves the chosen code in a public field for the caller. The datasets belong to the
 * module and outlive the windows, so each dialog has to settle their open state when it goes.
 */
#include "stock/positions_window.h"

#include "common/parameters.h"
#include "core/windows/help_viewer.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/dm.h"
#include "platform/db/close_unsaved.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "stock/job_runner.h"
#include "stock/positions.h"
#include "stock/window_bar.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace stock {

namespace {
const char* const kAyudaPosiciones = "PosicionesAlmacen.html";

ui::DataGrid* gridSobre(db::DataSource* origen, const QString& nombre, QWidget* dueno) {
    auto* g = new ui::DataGrid(dueno);
    g->setObjectName(nombre);
    g->setDatasetModel(new ui::DatasetModel(origen, g));
    g->setPostOnExit(true);
    return g;
}

// Closes a dataset of the window, a pending row through its close rule.
bool cierraDataset(db::Dataset* d) {
    // An inactive dataset counts as closed; false means the close failed and the guard has dealt
    // with the error.
    return !d->isActive() || ui::guard([d] { d->close(); });
}
}  // namespace

TFGenPosiciones::TFGenPosiciones(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), gen_(dm.TGenPos), pos_(dm.TSituaciones) {
    setObjectName("FGenPosiciones");
    setWindowTitle(QStringLiteral("Generador de Posiciones de Almacén"));
    db::DataSource* origenGen = dm.Origen("TGenPos");
    db::DataSource* origenPos = dm.Origen("TSituaciones");
    barra_ = new ui::TopBar(origenGen, this);
    QToolButton* eliminar = barra_->add("btnEliminar", "Eliminar", "Eliminar");
    QToolButton* generar = barra_->add("btnGenerar", "Generar", "Generar");
    QToolButton* verificar = barra_->add("btnVerificar", "Verificar", "Verificar");
    connect(eliminar, &QToolButton::clicked, this, [this] { Elimina(); });
    connect(generar, &QToolButton::clicked, this, [this] { Generar(); });
    connect(verificar, &QToolButton::clicked, this, [this] { Verificar(); });
    barra_->addHelpAndExit([] { TFHelp::MuestraTema(kAyudaPosiciones); }, this, "btnAyuda", "btnSalir", "Ayuda",
                           [this] { close(); });

    mascara_ = new QLineEdit(QString::fromLatin1(MascaraPosiciones::kDefecto), this);
    mascara_->setObjectName("eMascara");
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Máscara"), this));
    fila->addWidget(mascara_, 1);

    gridGen_ = gridSobre(origenGen, "DBGrid1", this);
    gridPos_ = gridSobre(origenPos, "DBGrid2", this);
    auto* cajaGen = new QGroupBox("Generador", this);
    (new QVBoxLayout(cajaGen))->addWidget(gridGen_);
    auto* cajaPos = new QGroupBox("Posiciones", this);
    (new QVBoxLayout(cajaPos))->addWidget(gridPos_);
    auto* cuerpo = new QHBoxLayout;
    cuerpo->addWidget(cajaGen, 1);
    cuerpo->addWidget(cajaPos, 1);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(barra_);
    v->addLayout(fila);
    v->addLayout(cuerpo, 1);

    // The navigator changes dataset with the focus, which is how one toolbar serves both grids and
    // how Elimina learns which record is meant.
    barra_->navigator()->followFocus(this, nullptr);
    auto* teclas = new ui::DataWindowKeys(this, barra_->navigator());
    teclas->setDeleteQuestion("Desea este registro ?");
    teclas->setHelp([] { MuestraAyuda(kAyudaPosiciones); });
    resize(760, 520);

    gen_->open();
    pos_->open();
    // The default mask stays in the editor when no mask has been stored.
    if (!Parametros.MascaraPosiciones.isEmpty()) mascara_->setText(Parametros.MascaraPosiciones);
    gridGen_->datasetModel()->setColumns({"POSICION1", "POSICION2", "POSICION3", "POSICION4"});
    gridPos_->datasetModel()->setColumns({"SITUACION", "APARATO"});
    gridGen_->applyColumnWidths();
    gridPos_->applyColumnWidths();
}

TFGenPosiciones::~TFGenPosiciones() {
    // cerrada_ is set only once done() has closed both datasets; a window destroyed by another
    // route closes them here.
    if (!cerrada_) db::closeUnsaved({gen_, pos_});
}

void TFGenPosiciones::Elimina() {
    db::Dataset* d = barra_->navigator()->dataset();
    if (!d || !d->isActive() || d->isEmpty()) return;
    if (!ui::Messages::askYes("Desea este registro ?")) return;
    ui::guard([d] { d->deleteRecord(); });
}

// Rebuilds from what is on screen: the pending generator row is posted because GeneraPosiciones
// reads the table with its own query and would miss an unposted one. If that post fails, the job
// does not start and the existing positions stay.
void TFGenPosiciones::Generar() {
    // A generator row being typed counts.
    if (gen_->isEditing() && !ui::guard([this] { gen_->post(); })) return;
    // The text comes from the editor, not from the stored setting, so a new mask can be tried
    // before it is saved. An invalid one throws inside the job.
    const QString texto = mascara_->text();
    EjecutaTrabajo(this, windowTitle(), nullptr,
                   [&](const Avance& a) { GeneraPosiciones(dm_.DatabaseMAESTROS, texto, a); });
    // The job writes with direct SQL behind the dataset's back, so the grid needs a refresh; it is
    // done whatever the outcome was.
    ui::guard([this] { pos_->refresh(); });
}

void TFGenPosiciones::Verificar() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard holds back errors from the work inside, so the line that restores the cursor is
    // reached after a failure too.
    ui::guard([this] {
        if (pos_->isEditing()) pos_->post();
        dm_.Reparaciones().VerificaPosiciones();
        pos_->refresh();
    });
    QApplication::restoreOverrideCursor();
}

// Each early return skips QDialog::done, which keeps the window open so that the user can correct
// the mask or the pending row.
void TFGenPosiciones::done(int r) {
    // Taking the focus away makes an open cell editor hand over its text before the datasets are
    // closed.
    if (QWidget* f = focusWidget()) f->clearFocus();
    const QString texto = mascara_->text();
    const bool guardada = ui::guard([&] {
        // Called only for its exception: a bad mask leaves the lambda here, before the setting is
        // touched.
        MascaraPosiciones::analiza(texto);
        // An unchanged mask needs no write, and returning here still counts as success for the
        // guard.
        if (texto == Parametros.MascaraPosiciones) return;
        Parametros.MascaraPosiciones = texto;
        Parametros.GuardaColumnas(dm_.DatabaseMAESTROS, {"MASCARAPOSICIONES"});
    });
    if (!guardada) return;
    if (!cierraDataset(gen_) || !cierraDataset(pos_)) return;
    cerrada_ = true;
    QDialog::done(r);
}

TVlocSituacion::TVlocSituacion(TDM& dm, QWidget* parent) : QDialog(parent), ds_(dm.TSituaciones) {
    setObjectName("VlocSituacion");
    setWindowTitle(QStringLiteral("Selección Posiciones"));
    busqueda_ = new QLineEdit(this);
    busqueda_->setObjectName("eBusqueda");
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel("Busqueda", this));
    fila->addWidget(busqueda_, 1);
    grid_ = gridSobre(dm.Origen("TSituaciones"), "DBGrid1", this);
    // The grid serves for choosing only, so its cells cannot be opened for editing.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("BitBtn1");
    auto* cancelar = new QPushButton("Cancelar", this);
    cancelar->setObjectName("BitBtn2");
    // Without this, Enter in the search box would press a button of the dialog while the user is
    // still searching.
    ok_->setAutoDefault(false);
    cancelar->setAutoDefault(false);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(ok_);
    botones->addWidget(cancelar);
    auto* v = new QVBoxLayout(this);
    v->addLayout(fila);
    v->addWidget(grid_, 1);
    v->addLayout(botones);
    resize(420, 460);

    // textEdited fires for typing but not for setText(), so only the user's own input moves the
    // current record.
    connect(busqueda_, &QLineEdit::textEdited, this, [this](const QString& t) {
        ui::guard([&] {
            if (ds_->isActive() && !ds_->isEmpty()) ds_->findNearest({db::Value(t)});
        });
    });
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (!ds_->isActive() || ds_->isEmpty()) return;
        // Copied before accept(), so the code is ready when the caller's exec() returns.
        SituacionSeleccionada = (*ds_)["SITUACION"].asString();
        accept();
    });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    // SITUACIONES has no object column: every position is offered.
    abrio_ = !ds_->isActive();
    ds_->open();
    grid_->datasetModel()->setColumns({"SITUACION", "APARATO"});
    grid_->applyColumnWidths();
    busqueda_->setFocus();
}

TVlocSituacion::~TVlocSituacion() {
    // The dataset is closed only if this window opened it; one that was already active, for
    // example under the generator window, is left open for its user.
    if (abrio_) db::closeUnsaved({ds_});
}

}  // namespace stock
