/*
 * Edits the alert rules of the table ALERTAS, in a grid and in bound editors over the same data
 * source, so both always work on the current row. The list of processes is the exception: its
 * ticks are stored together as one text in the field PROCESOS and are copied by hand in both
 * directions. muestraProcesos goes from field to ticks, procesosCambiados from ticks to field, and
 * the flag cargando_ keeps either from setting off the other.
 */
#include "admin/alerts_window.h"

#include "admin/window_helpers.h"
#include "core/windows/help_viewer.h"
#include "platform/db/close_unsaved.h"
#include "platform/db/connection.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

namespace {
constexpr const char* kTema = "ConfigurarAlertas.html";
}

TFAlertas::TFAlertas(db::Connection& c, QWidget* parent) : QDialog(parent) {
    setObjectName("FAlertas");
    setWindowTitle("Alertas");
    // The window owns this dataset, while the connection is only borrowed and has to outlive the
    // window.
    ds_ = std::make_unique<db::TableDataset>(&c, "ALERTAS");
    ds_->setObjectName("TAlertas");
    ds_->setIndexName("ID");
    origen_ = new db::DataSource(ds_.get(), this);

    procesos_ = new QListWidget;
    procesos_->setObjectName("cbProcesos");
    procesos_->setMaximumHeight(150);
    // The first column is the text shown and the second the stage number behind each tick. ORDEN
    // fixes the list order, and with it the order of the numbers in the stored text.
    LlenaListaMarcada(procesos_, c, "SELECT DESCRIPCION, TAG FROM PROCESOS ORDER BY ORDEN");
    auto* nivel = new ui::DbRadioGroup(" Nivel de Alerta ");
    nivel->setObjectName("rgNivel");
    // Captions and stored values are matched by position: choosing "Media" writes "2" to NIVEL.
    nivel->setItems({"Baja", "Media", "Alta"}, {"1", "2", "3"});
    nivel->bind(origen_, "NIVEL");
    auto* tipos = new QGroupBox(QStringLiteral(" Tipos Reparación "));
    auto* ft = new QVBoxLayout(tipos);
    struct Casilla {
        const char* texto;
        const char* campo;
    };
    for (const Casilla& k :
         {Casilla{"No garantía", "NORMAL"}, Casilla{"Garantía", "GARANTIA"}, Casilla{"Reclamación", "RECLAMACION"}}) {
        auto* b = new ui::DbCheckBox(QString::fromUtf8(k.texto));
        b->setObjectName(QString("cb") + k.campo);
        b->bind(origen_, k.campo);
        ft->addWidget(b);
    }
    auto* mostrar = new ui::DbCheckBox("Mostrar Alerta");
    mostrar->setObjectName("cbMOSTRAR");
    mostrar->bind(origen_, "MOSTRAR");

    auto* arriba = new QHBoxLayout;
    auto* lp = new QVBoxLayout;
    lp->addWidget(new QLabel("Alertar en los  procesos"));
    lp->addWidget(procesos_);
    arriba->addLayout(lp, 1);
    arriba->addWidget(nivel);
    arriba->addWidget(tipos);
    arriba->addWidget(mostrar, 0, Qt::AlignTop);

    auto* barra = new ui::TopBar(origen_, this);
    auto* modelo = new ui::DatasetModel(origen_, this);
    grid_ = new ui::DataGrid;
    grid_->setObjectName("DBGrid1");
    grid_->setDatasetModel(modelo);
    grid_->setPostOnExit(true);
    auto* caja = new QGroupBox("Alertas del Sistema");
    auto* fc = new QVBoxLayout(caja);
    fc->addWidget(grid_);

    auto* cerrar = new QPushButton("Cerrar");
    cerrar->setObjectName("btnCerrar");
    auto* ayuda = new QPushButton("Ayuda");
    ayuda->setObjectName("btnAyuda");
    // Keeps Enter in an editor from closing the window or opening the help, as auto-default
    // buttons in a QDialog would.
    for (QPushButton* b : {cerrar, ayuda}) b->setAutoDefault(false);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kTema); }); });
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(cerrar);
    botones->addWidget(ayuda);

    auto* v = new QVBoxLayout(this);
    v->addWidget(barra);
    v->addLayout(arriba);
    v->addWidget(caja, 1);
    v->addLayout(botones);
    auto* teclas = new ui::DataWindowKeys(this, barra->navigator());
    teclas->setHelp([] { TFHelp::MuestraTema(kTema); });
    resize(980, 620);

    // The list is not a bound editor, so these connections stand in for the binding: a move to
    // another row or a reload of the data fills the ticks again.
    connect(origen_, &db::DataSource::scrolled, this, [this] { muestraProcesos(); });
    connect(origen_, &db::DataSource::dataChanged, this, [this] { muestraProcesos(); });
    connect(origen_, &db::DataSource::recordChanged, this, [this](db::Field* f) {
        // A change to another named field leaves the ticks alone; a null field names none in
        // particular, so the ticks are read again.
        if (!f || f->name() == QLatin1String("PROCESOS")) muestraProcesos();
    });
    // itemChanged also fires when the program sets a tick, which is why procesosCambiados checks
    // cargando_.
    connect(procesos_, &QListWidget::itemChanged, this, [this] { procesosCambiados(); });

    ds_->open();
    modelo->setColumns({"ID", "NORMAL", "GARANTIA", "RECLAMACION", "PROCESOS", "TEXTO_ALERTA", "NIVEL", "MOSTRAR"});
    grid_->applyColumnWidths();
    muestraProcesos();
}

TFAlertas::~TFAlertas() { db::closeUnsaved({ds_.get()}); }

// Reads the ticks on screen and not the field. With only stages 3 and 12 ticked, in that order,
// the text is "[03,12]".
QString TFAlertas::TextoProcesos() const { return TextoMarcados(procesos_); }

// With the dataset closed or without rows an empty text is passed, so no ticks of an earlier rule
// remain. Without the flag, each tick set here would come back as a user's change and put the row
// into edit mode.
void TFAlertas::muestraProcesos() {
    if (cargando_) return;
    cargando_ = true;
    MarcaDeTexto(procesos_, ds_->isActive() && !ds_->isEmpty() ? (*ds_)["PROCESOS"].asString() : QString());
    cargando_ = false;
}

// The flag is raised before edit(), since a signal sent by edit() or by the assignment would
// otherwise reload the ticks from the old field value and lose the one just made. If edit()
// returns false, the field is not written.
void TFAlertas::procesosCambiados() {
    if (cargando_) return;
    cargando_ = true;
    ui::guard([this] {
        if (origen_->edit()) (*ds_)["PROCESOS"].setAsString(TextoProcesos());
    });
    cargando_ = false;
}

// The window closes only when GuardaYCierra returns true for the rules; otherwise it stays open.
void TFAlertas::done(int r) {
    if (GuardaYCierra({ds_.get()})) QDialog::done(r);
}

}  // namespace admin
