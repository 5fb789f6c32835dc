/*
 * Holds two progress windows for long rebuilds and a chooser for one model among several. The
 * rebuild windows share a frame built by marcoGeneracion; the work itself is done by the customers
 * area of the data module, which calls back with its position so that the bar can move.
 * EscogeModelo wraps the chooser: it copies the rows into a memory dataset, runs the window over
 * it and turns the current record back into an index of the caller's list.
 */
#include "workshop/windows/models.h"

#include "core/windows/help_viewer.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/data_source.h"
#include "platform/db/memory_dataset.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace workshop {

namespace {
// The frame of the two generation windows: label, progress bar, buttons.
QProgressBar* marcoGeneracion(QDialog& d, const QStringList& botones, QList<QPushButton*>& creados) {
    auto* capa = new QVBoxLayout(&d);
    capa->addWidget(new QLabel(QStringLiteral("Generación desde Reparaciones"), &d));
    auto* p = new QProgressBar(&d);
    p->setValue(0);
    p->setMinimumWidth(320);
    capa->addWidget(p);
    auto* fila = new QHBoxLayout;
    for (const QString& t : botones) {
        auto* b = new QPushButton(t, &d);
        // Without this a focused button would take Enter for itself. With it, Enter goes to the
        // one button the caller makes the default.
        b->setAutoDefault(false);
        fila->addWidget(b);
        // The buttons come back in the order of their titles, and the callers connect them by
        // position: 0 runs, 1 closes, 2 shows the help. Reordering the titles means reordering
        // those connections.
        creados << b;
    }
    capa->addLayout(fila);
    return p;
}

// Tells whether the key was used up. On false the caller must pass the event to QDialog, or Escape
// and Enter would stop working in its window.
bool ayudaF1(QKeyEvent* e, const char* tema) {
    if (e->key() != Qt::Key_F1 || (e->modifiers() & Qt::ControlModifier)) return false;
    TFHelp::MuestraTema(tema);
    return true;
}
}  // namespace

TFGeneraModelos::TFGeneraModelos(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FGeneraModelos");
    setWindowTitle(QStringLiteral("Regeneración Modelos de Aparatos"));
    QList<QPushButton*> b;
    Progreso = marcoGeneracion(*this, {"OK", "&Cerrar", "A&yuda"}, b);
    b[0]->setDefault(true);
    // The window stays open after the run, with the bar where the last step left it; the count
    // Genera returns is not shown.
    connect(b[0], &QPushButton::clicked, this, [this] { ui::guard([&] { Genera(); }); });
    connect(b[1], &QPushButton::clicked, this, &QDialog::reject);
    connect(b[2], &QPushButton::clicked, this, [] { TFHelp::MuestraTema("RegenerarModelos.html"); });
}

int TFGeneraModelos::Genera() {
    return dm_.Clientes().RegeneraModelos([this](int posicion, int maximo) {
        // The maximum is known only from the callback, so the range is set again at each step. Qt
        // shows a range of 0 to 0 as a busy bar.
        Progreso->setRange(0, maximo);
        Progreso->setValue(posicion);
        // Lets the bar repaint during the run. Mouse and keyboard input is held back, so a second
        // OK or a close cannot cut in while the rebuild is at work.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void TFGeneraModelos::keyPressEvent(QKeyEvent* e) {
    if (!ayudaF1(e, "RegenerarModelos.html")) QDialog::keyPressEvent(e);
}

TFRegeneracionAparatosClientes::TFRegeneracionAparatosClientes(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FRegeneracionAparatosClientes");
    setWindowTitle(QStringLiteral("Generación Aparatos Clientes"));
    QList<QPushButton*> b;
    Progreso = marcoGeneracion(*this, {"OK", "Cancel", "A&yuda"}, b);
    b[0]->setDefault(true);
    connect(b[0], &QPushButton::clicked, this, [this] { ui::guard([&] { Regenera(); }); });
    connect(b[1], &QPushButton::clicked, this, &QDialog::reject);
    connect(b[2], &QPushButton::clicked, this, [] { TFHelp::MuestraTema("RegenerarAparatosClientes.html"); });
}

void TFRegeneracionAparatosClientes::Regenera() {
    dm_.Clientes().RegeneraAparatosCliente([this](int posicion, int maximo) {
        Progreso->setRange(0, maximo);
        Progreso->setValue(posicion);
        // As in Genera, the bar repaints but the user's input waits until the rebuild has
        // finished.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void TFRegeneracionAparatosClientes::keyPressEvent(QKeyEvent* e) {
    if (!ayudaF1(e, "RegenerarAparatosClientes.html")) QDialog::keyPressEvent(e);
}

TFEscogeModelo::TFEscogeModelo(db::DataSource* filas, QWidget* parent) : QDialog(parent) {
    setObjectName("FEscogeModelo");
    setWindowTitle(QStringLiteral("Selección Modelo"));
    resize(480, 300);
    auto* capa = new QVBoxLayout(this);
    Grid = new ui::DataGrid(this);
    Grid->setObjectName("Grid");
    // The grid owns the model and deletes it with itself. The data source stays the caller's and
    // must outlive the window.
    Grid->setDatasetModel(new ui::DatasetModel(filas, Grid));
    // The rows are here to be chosen, not changed; a double click therefore means OK instead of
    // opening an editor.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    capa->addWidget(Grid, 1);
    auto* fila = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    auto* cancelar = new QPushButton("Cancelar", this);
    auto* cerrar = new QPushButton("&Cerrar", this);
    auto* ayuda = new QPushButton("A&yuda", this);
    for (QPushButton* b : {ok, cancelar, cerrar, ayuda}) fila->addWidget(b);
    capa->addLayout(fila);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { TFHelp::MuestraTema("VentanaSeleccionModelo.html"); });
    connect(Grid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
}

void TFEscogeModelo::keyPressEvent(QKeyEvent* e) {
    if (!ayudaF1(e, "VentanaSeleccionModelo.html")) QDialog::keyPressEvent(e);
}

int EscogeModelo(const QList<ModeloCatalogo>& filas, QWidget* parent) {
    db::MemoryDataset ds;
    ds.addField("MODELO", db::FieldType::String, 18);
    ds.addField("MARCA", db::FieldType::String, 15);
    ds.addField("TIPO", db::FieldType::String, 15);
    ds.open();
    // The values must follow the order of the addField calls above: model, brand, type.
    for (const ModeloCatalogo& f : filas) ds.appendRecord({db::Value(f.modelo), db::Value(f.marca), db::Value(f.tipo)});
    // Starts on the first row, so OK without moving chooses index 0.
    ds.first();
    // The declaration order matters: locals are destroyed in reverse, so the window goes before
    // the source it shows, and the source before its dataset.
    db::DataSource fuente(&ds);
    TFEscogeModelo w(&fuente, parent);
    // An empty list gives -1 even after OK, as there is no row to point at.
    if (w.exec() != QDialog::Accepted || ds.isEmpty()) return -1;
    // Record numbers start at 1 and the list at 0: the third row is record 3 and returns 2. This
    // holds because the dataset was filled in the order of `filas`.
    return ds.recNo() - 1;
}

}  // namespace workshop
