/*
 * Builds the dialog that edits the legal texts, with one memo per tab, each bound to its own
 * column of the same dataset of the data module. The memos write through one shared data source,
 * so there is no load or store code here. Saving hangs on closing: the Salir button goes to accept
 * and Escape to reject, and both end in done(), which refuses to close while GuardaYCierra reports
 * failure.
 */
#include "admin/legal_texts.h"

#include "admin/window_helpers.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/close_unsaved.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace admin {

namespace {
constexpr const char* kTema = "TextosLegales.html";
}

TFTextosLegales::TFTextosLegales(TDM& dm, QWidget* parent) : QDialog(parent) {
    setObjectName("FTextosLegales");
    setWindowTitle("Textos Legales");
    ds_ = dm.Dataset("TTExtosLegales");
    db::DataSource* origen = dm.Origen("TTExtosLegales");
    origen->setAutoEdit(true);
    auto* paginas = new QTabWidget;
    paginas->setObjectName("PageControl1");
    struct Pagina {
        const char* titulo;
        const char* campo;
    };
    for (const Pagina& p : {Pagina{"Resguardo", "TEXTO_RESGUARDO"}, Pagina{"Reparación", "TEXTO_REPARACION"},
                            Pagina{"Presupuesto", "TEXTO_PRESUPUESTO"}, Pagina{"Conf. Factura", "CONF_FACTURA"},
                            Pagina{"Conf. Presupuesto", "CONF_PRESUPUESTO"}}) {
        auto* m = new ui::DbMemo;
        m->setObjectName(QString("DBMemo") + p.campo);
        m->bind(origen, p.campo);
        paginas->addTab(m, QString::fromUtf8(p.titulo));
    }
    auto* ayuda = new QPushButton("&Ayuda");
    ayuda->setObjectName("btnAyuda");
    auto* salir = new QPushButton("&Salir");
    salir->setObjectName("btnSalir");
    // Keeps Enter from triggering either button, as QDialog would otherwise make an auto-default
    // one its default.
    for (QPushButton* b : {ayuda, salir}) b->setAutoDefault(false);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kTema); }); });
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(ayuda);
    botones->addWidget(salir);
    auto* v = new QVBoxLayout(this);
    v->addWidget(paginas, 1);
    v->addLayout(botones);
    new ui::PositionSaver(this, "FTextosLegales");
    resize(700, 480);
    // The dataset comes from the data module and may already be open, in which case its current
    // state is kept.
    if (!ds_->isActive()) ds_->open();
}

TFTextosLegales::~TFTextosLegales() { db::closeUnsaved({ds_}); }

// The result code r plays no part in saving and just goes on to the base class once GuardaYCierra
// returns true.
void TFTextosLegales::done(int r) {
    if (GuardaYCierra({ds_})) QDialog::done(r);
}

void TFTextosLegales::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ui::guard([] { TFHelp::MuestraTema(kTema); });
        return;
    }
    // Escape closes through done(), which saves.
    QDialog::keyPressEvent(e);
}

}  // namespace admin
