/*
 * Lists the warehouses for editing and lets the user choose a default one. The list is the generic
 * table window, driven wholly by a definition built here. The chooser is a read-only grid over the
 * same dataset, TNombresAlmacenes, and may find it already open, so it remembers whether it opened
 * it. Accepting writes the code to the user's parameters in memory, saves them, and restores the
 * old code if saving fails.
 */
#include "stock/warehouses_window.h"

#include "common/parameters.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/close_unsaved.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "stock/window_bar.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace stock {

namespace {
const char* const kAyudaAlmacenes = "Almacenes.html";
const char* const kAyudaSeleccion = "SeleccionarAlmacen.html";
}  // namespace

namespace {
// Describes the table window. The navigator comes without its delete button; deletion has a button
// of its own, with one question for the button and another for the keys.
cards::DefinicionTabla definicionAlmacenes() {
    cards::DefinicionTabla d{"TNombresAlmacenes",   "FAlmacenes", "Almacenes",
                             {"ALMACEN", "NOMBRE"}, {},           ui::DbNavigator::withoutDelete(),
                             kAyudaAlmacenes};
    d.pistaAyuda = "Ayuda";
    d.botonEliminar = "btnEliminar";
    d.preguntaBoton = "Desea eliminar este Almacen ?";
    d.preguntaTeclas = QStringLiteral("¿Desea eliminar este Almacén?");
    // Leaving a row saves it, with no separate step for the user.
    d.guardaAlSalirFila = true;
    d.guardaPosicion = false;
    d.ancho = 520;
    d.alto = 420;
    return d;
}
}  // namespace

TFAlmacenes::TFAlmacenes(TDM& dm, QWidget* parent) : cards::VentanaTabla(dm, definicionAlmacenes(), parent) {}

TFSeleccionAlmacen::TFSeleccionAlmacen(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm), ds_(dm.TNombresAlmacenes) {
    setObjectName("FSeleccionAlmacen");
    setWindowTitle(QStringLiteral("Selección Almacén"));
    auto* texto = new QLabel(QStringLiteral("Seleccione el almacén por defecto y pulse OK"), this);
    auto* modelo = new ui::DatasetModel(dm.Origen("TNombresAlmacenes"), this);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGrid1");
    grid_->setDatasetModel(modelo);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The user's warehouse stands out, except where the cursor is.
    modelo->setRowColors([this](int fila) {
        ui::RowColors c;
        db::Field* f = ds_->findField("ALMACEN");
        // Both codes are trimmed, so a stored "01 " still matches "01".
        if (f && ds_->valueAt(fila, f->index()).asString().trimmed() == ParametrosUsuario.Almacen.trimmed()) {
            c.background = QColor(Qt::cyan);
        }
        return c;
    });

    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("BitBtn1");
    auto* cerrar = new QPushButton("&Cerrar", this);
    cerrar->setObjectName("BitBtn2");
    auto* ayuda = new QPushButton("A&yuda", this);
    ayuda->setObjectName("BitBtn3");
    // Otherwise Enter in the dialog would press one of these buttons.
    for (QPushButton* b : {ok_, cerrar, ayuda}) b->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, [this] { Acepta(); });
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { MuestraAyuda(kAyudaSeleccion); });
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(ok_);
    botones->addWidget(cerrar);
    botones->addWidget(ayuda);

    auto* v = new QVBoxLayout(this);
    v->addWidget(texto);
    v->addWidget(grid_, 1);
    v->addLayout(botones);
    auto* teclas = new ui::KeyFilter(this, this);
    teclas->onKey(QKeyCombination(Qt::Key_F1), [] { MuestraAyuda(kAyudaSeleccion); });
    resize(420, 380);

    // Must be read before open(), after which the dataset is active in either case.
    abrio_ = !ds_->isActive();
    ds_->open();
    modelo->setColumns({"ALMACEN", "NOMBRE"});
    modelo->setColumnTitle("ALMACEN", "ALM");
    grid_->applyColumnWidths();
    // Opens on the user's warehouse.
    if (!ParametrosUsuario.Almacen.isEmpty()) ds_->locate("ALMACEN", {db::Value(ParametrosUsuario.Almacen)});
}

TFSeleccionAlmacen::~TFSeleccionAlmacen() {
    // A dataset that was open before this window stays open for whoever opened it.
    if (abrio_) db::closeUnsaved({ds_});
}

// With no row there is nothing to choose and the window stays open.
void TFSeleccionAlmacen::Acepta() {
    if (!ds_->isActive() || ds_->isEmpty()) return;
    const QString anterior = ParametrosUsuario.Almacen;
    const bool ok = ui::guard([this] {
        // Guarda takes its data from ParametrosUsuario itself, so the new code has to be there
        // before the call.
        ParametrosUsuario.Almacen = (*ds_)["ALMACEN"].asString();
        ParametrosUsuario.Guarda(dm_.DatabaseMAESTROS);
    });
    if (!ok) {
        // Saving failed and the error has been shown: the old code returns, so the session does
        // not work with a warehouse that was not saved.
        ParametrosUsuario.Almacen = anterior;
        return;
    }
    accept();
}

}  // namespace stock
