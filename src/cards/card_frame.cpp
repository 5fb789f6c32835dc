/*
 * Builds the shared window of a master card in two steps: the constructor makes the navigator, its
 * bar and the name list, then one of the monta overloads arranges them and attaches the keys. Each
 * overload ends in coloca, which takes the body either as a widget or as a layout. A card with its
 * own bar has to pass it to usaBarra between the two steps. The reference from teclas() is valid
 * only after monta, since coloca creates the object behind it.
 */
#include "cards/card_frame.h"

#include "cards/card_fields.h"
#include "core/registry/window_factory.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/top_bar.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace cards {

MarcoFicha::MarcoFicha(TDM& dm, const DefinicionFicha& d, QWidget* parent)
    : QDialog(parent), dm_(dm), origen_(dm.Origen(d.origen)), def_(d) {
    setObjectName(d.nombre);
    setWindowTitle(d.titulo);
    // In this branch barra_ stays null, so anadeBotones, which goes through barra_, must not be
    // called.
    if (d.barraPropia) {
        navegador_ = new ui::DbNavigator(this);
        navegador_->setObjectName("DBNavigator1");
        navegador_->setDataSource(origen_);
        navegador_->hide();
    } else {
        // The navigator without delete; the card's buttons, then help and exit.
        barra_ = new ui::TopBar(origen_, this);
        // The topic is copied into a QString owned by the callback, so it does not depend on the
        // definition staying alive.
        barra_->addHelpAndExit([ayuda = QString(d.ayuda)] { TFHelp::MuestraTema(ayuda); }, this);
        navegador_ = barra_->navigator();
    }
    if (d.lista) lista_ = CreaListaNombres(this, origen_, d.lista);
}

void MarcoFicha::monta(const QList<PaginaFicha>& tabla, const std::function<QWidget*()>& cabecera) {
    paginas_ = new QTabWidget(this);
    paginas_->setObjectName("PageControl1");
    // The pages are created here, before coloca calls cabecera, so the header may use widgets the
    // pages made, but not the reverse.
    for (const PaginaFicha& p : tabla) paginas_->addTab(p.crea(), p.titulo);
    coloca(paginas_, nullptr, cabecera);
}

void MarcoFicha::monta(QWidget* cuerpo, const std::function<QWidget*()>& cabecera) {
    coloca(cuerpo, nullptr, cabecera);
}

void MarcoFicha::monta(QLayout* cuerpo, const std::function<QWidget*()>& cabecera) {
    coloca(nullptr, cuerpo, cabecera);
}

// Takes the body in one of two forms: a null cuerpo selects capaCuerpo, which must then be set.
void MarcoFicha::coloca(QWidget* cuerpo, QLayout* capaCuerpo, const std::function<QWidget*()>& cabecera) {
    // The bar on top; below it the list, then the header over the pages or the body.
    auto* derecha = new QVBoxLayout;
    if (cabecera) derecha->addWidget(cabecera());
    if (cuerpo) derecha->addWidget(cuerpo, 1);
    else derecha->addLayout(capaCuerpo, 1);
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    // The cast gives both branches one pointer type. Without a top bar, propia_ must already be
    // set.
    capa->addWidget(barra_ ? static_cast<QWidget*>(barra_) : propia_);
    if (lista_) {
        auto* fila = new QHBoxLayout;
        fila->setContentsMargins(4, 4, 4, 4);
        fila->addWidget(lista_);
        fila->addLayout(derecha, 1);
        capa->addLayout(fila, 1);
    } else {
        capa->addLayout(derecha, 1);
    }

    // The navigator and the keys serve the focused grid's or edit's data,
    // the card's otherwise.
    navegador_->followFocus(this, origen_);
    teclas_ = new ui::DataWindowKeys(this, navegador_);
    if (!def_.preguntaTeclas.isEmpty()) teclas_->setDeleteQuestion(def_.preguntaTeclas);
    teclas_->setHelp([ayuda = QString(def_.ayuda)] { TFHelp::MuestraTema(ayuda); });
    resize(def_.ancho, def_.alto);
}

void MarcoFicha::muestraLista() {
    if (!lista_) return;
    ui::DatasetModel* m = lista_->datasetModel();
    m->setColumns({def_.columnaLista});
    m->setColumnTitle(def_.columnaLista, def_.tituloLista);
}

void MarcoFicha::anadeBotones(const QList<BotonFicha>& botones) {
    for (const BotonFicha& b : botones)
        barra_->add(b.nombre, QString::fromUtf8(b.texto), QString::fromUtf8(b.pista), b.accion, b.disponible);
}

// The memo belongs to the frame only until addTab takes it over as a page.
QWidget* MarcoFicha::paginaMemo(const char* columna) {
    auto* m = new ui::DbMemo(this);
    m->setObjectName(QString("DBMemo") + columna);
    m->bind(origen_, columna);
    return m;
}

// clase is captured as a bare pointer and read at each click, so it must outlive the button, as a
// string literal does.
QToolButton* MarcoFicha::botonMaestro(QWidget* dueno, const char* nombre, const char* pista, const char* clase) {
    auto* b = new QToolButton(dueno);
    b->setObjectName(nombre);
    b->setText("...");
    b->setToolTip(QString::fromUtf8(pista));
    connect(b, &QToolButton::clicked, this, [this, clase] { registry::FabricaVentanas::Abre(clase, this); });
    return b;
}

}  // namespace cards
