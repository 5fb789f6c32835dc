/*
 * Builds the dialogs that maintain document counters and the user's default invoice series.
 * VentanaContadores holds what the two counter windows share: it shows a dataset owned by the data
 * module, opens it or makes it read-only if needed, and puts those states back when it goes.
 * TFContadores adds handlers around editing and cancelling, while TFContadoresEmpresa adds a
 * button that runs TFNuevaSerie and passes its input to CreaSerie. TFSeleccionEmpresa works apart
 * from these: it lists the series and stores the current one in ParametrosUsuario. Button actions
 * that touch data run inside ui::guard.
 */
#include "invoicing/counters.h"

#include "common/parameter_table.h"
#include "common/parameters.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace invoicing {

// The result tells the caller how far the creation got, since the counters and the description are
// stored by separate statements. Errors raised by the procedure itself are not caught here and
// reach the caller.
AltaSerie CreaSerie(db::Connection& c, const QString& serieTecleada, const QString& descripcion) {
    // Trimming comes before the length test, so " A" is accepted as "A", while two blanks become
    // empty and give NoValida.
    const QString serie = serieTecleada.trimmed();
    if (serie.isEmpty() || serie.size() > 2) return AltaSerie::NoValida;
    // The counters through the procedure that holds their privilege.
    if (!c.scalar("EXECUTE PROCEDURE CREA_CONTADORES_SERIE (:S)", {{"S", serie}}).asBool()) return AltaSerie::Existe;
    // The counters stand without their description when it cannot be stored.
    try {
        // MATCHING (SERIE) makes this overwrite the description if SERIES already has a row for
        // the code, instead of failing on a duplicate.
        c.execute("UPDATE OR INSERT INTO SERIES (SERIE, DESCRIPCION_SERIE) VALUES (:S, :D) MATCHING (SERIE)",
                  {{"S", serie}, {"D", descripcion}});
    } catch (const db::Error&) {
        // Kept apart from Existe because the procedure has already succeeded: the series is usable
        // and only its text is missing.
        return AltaSerie::SinDescripcion;
    }
    return AltaSerie::Creada;
}

// ---- the counter windows --------------------------------------------------------

VentanaContadores::VentanaContadores(TDM& dm, const Definicion& d, QWidget* parent)
    : QDialog(parent), dm_(dm), datos_(dm.Dataset(d.dataset)), def_(d) {
    setObjectName(d.objeto);
    setWindowTitle(QString::fromUtf8(d.titulo));
    auto* capa = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    // The navigator comes without its delete button, so deleting with the mouse goes through
    // btnEliminar and the question in Elimina.
    navegador_ = new ui::DbNavigator(this, ui::DbNavigator::withoutDelete());
    navegador_->setDataSource(dm.Origen(d.dataset));
    barra->addWidget(navegador_);
    // A layout of its own, placed before the stretch, lets derived constructors add buttons later
    // through anadeBoton and still have them appear beside the navigator.
    botones_ = new QHBoxLayout;
    barra->addLayout(botones_);
    connect(anadeBoton("btnEliminar", "Eliminar Contador"), &QPushButton::clicked, this,
            [this] { ui::guard([this] { Elimina(); }); });
    barra->addStretch(1);
    auto* ayuda = new QPushButton("Indice de la Ayuda", this);
    ayuda->setObjectName("btnAyuda");
    ayuda->setAutoDefault(false);
    // The help topic is copied into the lambda because d is a reference to the definition passed
    // to the constructor, which need not outlive it.
    connect(ayuda, &QPushButton::clicked, this, [a = QString(d.ayuda)] { ui::guard([&] { TFHelp::MuestraTema(a); }); });
    auto* salir = new QPushButton("Salir", this);
    salir->setObjectName("btnSalir");
    salir->setAutoDefault(false);
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
    barra->addWidget(ayuda);
    barra->addWidget(salir);
    capa->addLayout(barra);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGridContadores");
    grid_->setDatasetModel(new ui::DatasetModel(dm.Origen(d.dataset), grid_));
    capa->addWidget(grid_, 1);
    teclas_ = new ui::DataWindowKeys(this, navegador_);
    // Deleting from the keyboard has its own wording, separate from the preguntaBoton text that
    // Elimina shows.
    teclas_->setDeleteQuestion(QString::fromUtf8(d.preguntaTeclado));
    teclas_->setHelp([a = QString(d.ayuda)] { TFHelp::MuestraTema(a); });

    if (!datos_->isActive()) {
        datos_->open();
        // Records that this window opened the dataset. One that was already open belongs to
        // someone else and must stay open when the window closes.
        abierto_ = true;
    }
    // The counters are changed by hand only by the administrator; the
    // engine refuses anyone else's writes, so they are not offered.
    if (!parametros_detalle::AdjuntaComoAdministrador(dm.DatabaseMAESTROS.params()) && !datos_->isReadOnly()) {
        datos_->setReadOnly(true);
        // Set only when the change was made here, so a dataset that was already read-only is still
        // read-only after the destructor.
        soloLectura_ = true;
    }
    ui::DatasetModel* m = grid_->datasetModel();
    m->setColumns(d.columnas);
    // Stops at the shorter of the two lists, so a definition with three columns and two titles
    // sets titles for the first two only.
    for (int i = 0; i < d.columnas.size() && i < d.titulos.size(); ++i) m->setColumnTitle(d.columnas[i], d.titulos[i]);
    grid_->applyColumnWidths();
    resize(480, 420);
}

// Undoes what the constructor did to the shared dataset. The closing part matters when the window
// is destroyed without passing through done, which otherwise has already cleared abierto_. A
// pending edit is dropped here, whereas done posts it.
VentanaContadores::~VentanaContadores() {
    if (soloLectura_) datos_->setReadOnly(false);
    if (abierto_ && datos_->isActive()) {
        if (datos_->isEditing()) datos_->cancel();
        datos_->close();
    }
}

// Accepting and rejecting both end here in QDialog, so leaving by either way saves the pending
// counter. The guard keeps a failed post from escaping; the dataset then remains in edit state,
// and the test after it keeps the dialog open.
void VentanaContadores::done(int r) {
    ui::guard([this] {
        if (datos_->isActive() && datos_->isEditing()) datos_->post();
    });
    if (datos_->isEditing()) return;  // the counter that cannot be saved stays on screen
    if (abierto_) {
        datos_->close();
        // Cleared so that the destructor does not close the dataset again if other code has opened
        // it in between.
        abierto_ = false;
    }
    QDialog::done(r);
}

// Creates a button in the row beside the navigator and returns it for the caller to connect. The
// object name is what boton() searches for, and autoDefault is off so that Enter in the dialog
// does not press it.
QPushButton* VentanaContadores::anadeBoton(const char* nombre, const char* texto) {
    auto* b = new QPushButton(QString::fromUtf8(texto), this);
    b->setObjectName(nombre);
    b->setAutoDefault(false);
    botones_->addWidget(b);
    return b;
}

QPushButton* VentanaContadores::boton(const QString& nombre) const { return findChild<QPushButton*>(nombre); }

void VentanaContadores::Elimina() {
    if (!datos_->isActive() || datos_->isEmpty()) return;
    if (!ui::Messages::askYes(QString::fromUtf8(def_.preguntaBoton))) return;
    // An edit in progress is abandoned before the delete. In TFContadores this cancel asks its own
    // question, and answering no throws db::Abort, so the delete below is not reached.
    if (datos_->isEditing()) datos_->cancel();
    datos_->deleteRecord();
}

TFContadores::TFContadores(TDM& dm, QWidget* parent)
    : VentanaContadores(dm,
                        {"FContadores",
                         "Contadores",
                         "TContadores",
                         {"DOCUMENTO", "SIGUIENTE"},
                         {"Documento", "Siguiente"},
                         "Desea eliminar este Contador ?",
                         "¿Desea eliminar este Contador?",
                         "ContadoresMaestros.html"},
                        parent) {
    // A counter is edited as the database has it now: the procedures move it meanwhile.
    releer_ = db::ScopedHandler(*datos_, db::DatasetEvent::BeforeEdit, [](db::Dataset& d) {
        if (!d.isEmpty()) d.refreshRecord();
    });
    // Throwing db::Abort from BeforeCancel is what stops the cancel and leaves the typed changes
    // in place. Both handlers are kept in members so that they last as long as the window.
    anular_ = db::ScopedHandler(*datos_, db::DatasetEvent::BeforeCancel, [](db::Dataset&) {
        if (!ui::Messages::askYes(QStringLiteral("¿Anular los cambios efectuados?"))) throw db::Abort();
    });
}

TFContadoresEmpresa::TFContadoresEmpresa(TDM& dm, QWidget* parent)
    : VentanaContadores(dm,
                        {"FContadoresEmpresa",
                         "Contadores Series",
                         "TContadoresSeries",
                         {"DOCUMENTO", "SERIE", "SIGUIENTE"},
                         {"Documento", "Serie", "Siguiente"},
                         "Desea eliminar este Contador de Serie ?",
                         "¿Desea eliminar este Contador de Serie?",
                         "ContadoresSeriesDocumentos.html"},
                        parent) {
    connect(anadeBoton("btnNuevaSerie", "Crear nuevos contadores"), &QPushButton::clicked, this,
            [this] { ui::guard([this] { NuevaSerie(); }); });
}

// Runs the dialog, creates the series and moves the grid to it. An invalid or existing series
// returns early with the list untouched; a series without its description still goes on to the
// refresh, because its counters exist.
void TFContadoresEmpresa::NuevaSerie() {
    TFNuevaSerie d(this);
    if (d.exec() != QDialog::Accepted) return;
    const QString serie = d.eSerie->text().trimmed();
    // Pending changes are saved before anything is created; if the post throws, no series is made.
    if (datos_->isEditing()) datos_->post();
    switch (CreaSerie(dm_.DatabaseMAESTROS, serie, d.eDescripcion->text())) {
    case AltaSerie::NoValida: ui::Messages::error(QStringLiteral("La serie debe tener uno o dos caracteres.")); return;
    case AltaSerie::Existe: ui::Messages::error(QString("La serie %1 ya existe.").arg(serie)); return;
    case AltaSerie::SinDescripcion:
        ui::Messages::error(QStringLiteral("No se pudo guardar la descripción de la serie %1.").arg(serie));
        break;
    case AltaSerie::Creada: break;
    }
    datos_->refresh();
    // The key is document plus series, so for series "A" the cursor goes to the row "FACTURA
    // VENTAS", "A" among the new counters.
    datos_->findKey({db::Value(QString("FACTURA VENTAS")), db::Value(serie)});
}

TFNuevaSerie::TFNuevaSerie(QWidget* parent) : QDialog(parent) {
    setObjectName("FNuevaSerie");
    setWindowTitle("Nueva Serie");
    auto* l = new QFormLayout(this);
    eSerie = new QLineEdit(this);
    eSerie->setObjectName("eSerie");
    // Matches the upper limit CreaSerie checks. An empty or blank code can still be accepted here
    // and is turned down there.
    eSerie->setMaxLength(2);
    eDescripcion = new QLineEdit(this);
    eDescripcion->setObjectName("eDescripcion");
    eDescripcion->setMaxLength(30);
    l->addRow(QStringLiteral("Serie (Dos dígitos)"), eSerie);
    l->addRow(QStringLiteral("Descripción"), eDescripcion);
    auto* b = new QDialogButtonBox(this);
    b->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("btnOK");
    b->addButton("Cancelar", QDialogButtonBox::RejectRole)->setObjectName("btnCancelar");
    connect(b, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addRow(b);
}

// ---- the user's default series -------------------------------------------------

TFSeleccionEmpresa::TFSeleccionEmpresa(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FSeleccionEmpresa");
    setWindowTitle(QStringLiteral("Selección Series"));
    auto* capa = new QVBoxLayout(this);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGridSeries");
    grid_->setDatasetModel(new ui::DatasetModel(dm.Origen("TSeries"), grid_));
    // The grid serves only to choose a row: the buttons act on the dataset's current record, so
    // cell editing is switched off.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setPostOnExit(false);
    capa->addWidget(grid_, 1);
    const char* textos[] = {"Serie por defecto para facturas de ventas",
                            "Serie por defecto para facturas de Reparaciones",
                            "Serie por defecto para facturas de Garantías"};
    // The index is captured by value and is the same number SeriePorDefecto expects, so the order
    // of textos must follow the order of its cases: btnSerie1 passes 1, the repairs series.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(textos[i]), this);
        b->setObjectName(QString("btnSerie%1").arg(i));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { ui::guard([this, i] { SeriePorDefecto(i); }); });
        capa->addWidget(b);
    }
    auto* pie = new QHBoxLayout;
    auto* cerrar = new QPushButton("&Cerrar", this);
    cerrar->setObjectName("btnCerrar");
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto* ayuda = new QPushButton("A&yuda", this);
    ayuda->setObjectName("btnAyuda");
    connect(ayuda, &QPushButton::clicked, this,
            [] { ui::guard([] { TFHelp::MuestraTema("SeleccionarSeriesFacturas.html"); }); });
    pie->addStretch(1);
    pie->addWidget(cerrar);
    pie->addWidget(ayuda);
    capa->addLayout(pie);
    // The provider returns no dataset, so the key handler has none to act on and is used here for
    // the help topic.
    auto* teclas = new ui::DataWindowKeys(this, std::function<db::Dataset*()>([] { return nullptr; }));
    teclas->setHelp([] { TFHelp::MuestraTema("SeleccionarSeriesFacturas.html"); });
    db::Dataset& s = *dm.TSeries;
    if (!s.isActive()) {
        s.open();
        abierto_ = true;
    }
    ui::DatasetModel* m = grid_->datasetModel();
    m->setColumns({"SERIE", "DESCRIPCION_SERIE"});
    m->setColumnTitle("SERIE", "SER");
    m->setColumnTitle("DESCRIPCION_SERIE", "DESCRIPCION");
    grid_->applyColumnWidths();
    resize(420, 380);
}

TFSeleccionEmpresa::~TFSeleccionEmpresa() {
    if (abierto_ && dm_.TSeries->isActive()) dm_.TSeries->close();
}

// Closes TSeries only if this dialog opened it. Clearing the flag leaves nothing for the
// destructor, which covers a dialog destroyed without being finished.
void TFSeleccionEmpresa::done(int r) {
    if (abierto_) {
        dm_.TSeries->close();
        abierto_ = false;
    }
    QDialog::done(r);
}

void TFSeleccionEmpresa::SeriePorDefecto(int cual) {
    db::Dataset& s = *dm_.TSeries;
    if (!s.isActive() || s.isEmpty()) return;
    const QString serie = s["SERIE"].asString();
    // A reference to the chosen setting, so the assignment below changes ParametrosUsuario itself.
    // Every value other than 0 and 1 falls to the warranty series.
    QString& destino = cual == 0   ? ParametrosUsuario.SerieVentas
                       : cual == 1 ? ParametrosUsuario.SerieReparacion
                                   : ParametrosUsuario.SerieGarantia;
    destino = serie;
    // Stores the parameters at once through the main connection, so the choice does not depend on
    // how the dialog is closed.
    ParametrosUsuario.Guarda(dm_.DatabaseMAESTROS);
}

QPushButton* TFSeleccionEmpresa::boton(const QString& nombre) const { return findChild<QPushButton*>(nombre); }

}  // namespace invoicing
