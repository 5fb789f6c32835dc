/*
 * Builds the order toolbar, fills the window's editing key actions and carries both out on the
 * order, its lines or the list. Some buttons call the order editing directly, while the searches
 * and their keys meet in ejecuta. A search does not touch the list itself: busquedas_ returns a
 * step, aplica carries it out on destino_, and the filter button is then redrawn from busquedas_.
 * The data module, the pages and the list must exist before the binding is made.
 */
#include "workshop/tsat_editing.h"

#include "common/parameters.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/data_source.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "workshop/editing/list_search.h"
#include "workshop/editing/order_searches.h"
#include "workshop/editing/order_editing.h"
#include "workshop/editing/dm_operations.h"
#include "workshop/editing/order_pages.h"
#include "workshop/editing/master_table_window.h"
#include "workshop/repair_list.h"
#include "workshop/key_map.h"
#include "workshop/repair_panel.h"
#include "workshop/tsat.h"
#include "workshop/windows/repair_filter.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace workshop {

// The editing's state for the window's life.
class EdicionTSAT : public QObject {
public:
    explicit EdicionTSAT(TSAT& w);
    ~EdicionTSAT() override;

    void ejecuta(AccionTecla a);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void construyeBarra();
    void preparaListaParaAlta();
    void aplica(const PasoLista& paso);
    void filtraPorValorCampo();
    void buscaPorCampo(const QString& porDefecto);
    void muestraFiltro();
    void eliminaActual();
    db::Dataset* navegador() const;

    TSAT& w_;
    TPaginasOrden& paginas_;
    // Made with this object as its Qt parent, so it is not deleted by hand.
    EdicionOrden* edicion_;
    // Holds the state of the extra filter; the filter button only mirrors it.
    BusquedasOrden busquedas_;
    // What a search step acts on. The constructor body adds its callbacks, so no step may be
    // applied before that.
    ListaBusquedas destino_;
    // Null until construyeBarra makes it, and muestraFiltro uses it without a test.
    QToolButton* sbFiltrarPorValorCampo_ = nullptr;
    QToolButton* sbCodigoBarras_ = nullptr;
};

EdicionTSAT::EdicionTSAT(TSAT& w)
    : QObject(&w),
      w_(w),
      paginas_(*w.paginas()),
      edicion_(new EdicionOrden(*DM, *w.paginas(), this)),
      destino_{*w.lista(), {}, {}, w.ImgBloqueado} {
    setObjectName("EdicionTSAT");
    EnlazaVentanasPaginas(paginas_, DM->DatabaseMAESTROS, *DM->TReparaciones);
    // A process change asked for by the pages' rules goes through the window, the same road as its
    // own.
    paginas_.reglas().operaciones().CambiaProceso = [this](int proceso) { w_.CambiaProceso(proceso); };
    edicion_->preparaListaParaAlta = [this] { preparaListaParaAlta(); };
    // "Pulsar / Levantar todos los botones" pressed, with its rule.
    destino_.pulsaTodosProcesos = [this] {
        if (w_.sbActivaDesactivaProcesos) w_.sbActivaDesactivaProcesos->setChecked(true);
        for (QToolButton* b : w_.PanelFiltro->findChildren<QToolButton*>()) b->setChecked(true);
    };
    // Runs the window's own filter click to rebuild the list, then tells the step whether the
    // list's query ended up open.
    destino_.reconstruye = [this] {
        w_.SBFiltrosClick();
        return DM->QRep->isActive();
    };
    construyeBarra();
    if (w_.ImgBloqueado) w_.ImgBloqueado->installEventFilter(this);
    // The order's keys and options: the window's own (F9, cancel, refresh,
    // new, delete) act on the order and its lines here.
    std::vector<AccionesTeclas::Fila> filas;
    // Each row captures its action by value, so one handler, ejecuta, serves all the keys.
    for (AccionTecla a : {AccionTecla::BorraCampoActivo, AccionTecla::BuscaPorCodigoBarras, AccionTecla::BuscaPorNumero,
                          AccionTecla::BuscaPorNombre, AccionTecla::EntradaArticulo, AccionTecla::FiltraPorValorCampo,
                          AccionTecla::BuscaPorCampo, AccionTecla::Elimina, AccionTecla::EditaOGraba,
                          AccionTecla::Cancela, AccionTecla::Refresca, AccionTecla::Inserta})
        filas.push_back({a, [this, a] { ejecuta(a); }});
    w_.acciones().llena(this, nullptr, std::move(filas));

    // A saved or cancelled order gives the list back.
    connect(DM->dsTReparaciones, &db::DataSource::stateChanged, this, [this] {
        // The counterpart of preparaListaParaAlta, which disables the grid. Without it the list
        // would stay locked after a new order is posted or cancelled.
        if (!DM->TReparaciones->isEditing() && w_.lista()) w_.lista()->DBGrid1()->setEnabled(true);
    });
}

// The spare-part and IRIS windows are the main window's rule hooks (tsat_hooks.cpp).
EdicionTSAT::~EdicionTSAT() = default;

// Called from the constructor after edicion_ exists, because the button handlers use it. An empty
// hint makes the caption serve as tooltip: "Editar" shows "Editar", while "Eliminar" shows
// "Eliminar reparación".
void EdicionTSAT::construyeBarra() {
    auto* barra = new QWidget;
    barra->setObjectName("PanelBotonesOrden");
    // It wraps onto a second row on a narrow screen rather than widen the window.
    auto* capa = new ui::FlowLayout(barra);
    capa->setContentsMargins(0, 0, 0, 2);
    // The kit's bar button, flat and text only as the window's other bars.
    auto boton = [barra, capa](const char* nombre, const QString& texto, const QString& ayuda = {}) {
        QToolButton* b = ui::toolButton(barra, nombre, texto, ayuda.isEmpty() ? texto : ayuda);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        capa->addWidget(b);
        return b;
    };

    QToolButton* aviso = boton("bbAviso", "Aviso", "Nueva reparación");
    auto* numeros = new QMenu(aviso);
    numeros->setObjectName("pmNumeros");
    aviso->setMenu(numeros);
    aviso->setPopupMode(QToolButton::MenuButtonPopup);
    // Refilled at each opening, so the menu shows the counters as they are then.
    connect(numeros, &QMenu::aboutToShow, this, [this, numeros] { edicion_->CargaContadores(*numeros); });
    connect(aviso, &QToolButton::clicked, this, [this] { edicion_->NuevaOrden(); });
    connect(boton("bbCopiar", QStringLiteral("Copiar Reparación")), &QToolButton::clicked, this,
            [this] { edicion_->CopiaReparacion(); });

    // Wraps a dataset operation as a click handler. The dataset is looked up at the click, not
    // when the bar is built, so Editar, Grabar and Cancelar act on whatever the navigator is on at
    // that moment. With no dataset, or a closed one, the click does nothing.
    auto enNavegador = [this](void (db::Dataset::*op)()) {
        return [this, op] {
            ui::guard([&] {
                if (db::Dataset* d = navegador(); d && d->isActive()) (d->*op)();
            });
        };
    };
    connect(boton("sbEditar", "Editar"), &QToolButton::clicked, this, enNavegador(&db::Dataset::edit));
    connect(boton("sbGrabar", "Grabar"), &QToolButton::clicked, this, enNavegador(&db::Dataset::post));
    connect(boton("sbCancelar", "Cancelar"), &QToolButton::clicked, this, enNavegador(&db::Dataset::cancel));
    QToolButton* eliminar = boton("sbEliminar", "Eliminar", QStringLiteral("Eliminar reparación"));
    eliminar->setProperty("tag", 6);
    connect(eliminar, &QToolButton::clicked, this, [this] { ui::guard([&] { eliminaActual(); }); });

    connect(boton("sbBuscarNumero", QStringLiteral("Buscar Nº"), QStringLiteral("Buscar Reparación por Número")),
            &QToolButton::clicked, this, [this] { ui::guard([&] { ejecuta(AccionTecla::BuscaPorNumero); }); });
    connect(boton("sbBuscarCodigoBarras", QStringLiteral("Buscar Cód. Barras"),
                  QStringLiteral("Buscar Reparación por Código de Barras")),
            &QToolButton::clicked, this, [this] { ui::guard([&] { ejecuta(AccionTecla::BuscaPorCodigoBarras); }); });
    sbFiltrarPorValorCampo_ = boton("sbFiltrarPorValorCampo", "Filtrar por campo");
    sbFiltrarPorValorCampo_->setCheckable(true);
    sbFiltrarPorValorCampo_->setProperty("tag", 20);
    connect(sbFiltrarPorValorCampo_, &QToolButton::clicked, this,
            [this] { ui::guard([&] { filtraPorValorCampo(); }); });
    sbCodigoBarras_ = boton("sbCodigoBarras", "Usar cód. barras", QStringLiteral("Utilizar código de barras"));
    sbCodigoBarras_->setCheckable(true);
    // The pages get a question rather than a value, so pressing the button takes effect without
    // telling them.
    paginas_.usaCodigoBarras = [this] { return sbCodigoBarras_->isChecked(); };
    // Must come after the filter button is made, as it sets that button's check and tooltip.
    muestraFiltro();

    // Position 0 puts the bar above what the panel already holds. Without a panel or a box layout
    // the bar still gets a parent, which keeps its buttons alive for the members that point at
    // them.
    if (auto* pv = qobject_cast<QBoxLayout*>(w_.Panel4 ? w_.Panel4->layout() : nullptr)) pv->insertWidget(0, barra);
    else barra->setParent(&paginas_);
}

// Null when the navigator has no source or the source has no dataset; callers must test it.
db::Dataset* EdicionTSAT::navegador() const {
    db::DataSource* s = paginas_.navegador();
    return s ? s->dataset() : nullptr;
}

// Called back by the order editing for a new order. The process buttons and operator choice are
// reset only if the parameter asks for it, but an extra filter is dropped whenever busquedas_
// reports that it must be. The grid is locked in every case, until the order leaves editing.
void EdicionTSAT::preparaListaParaAlta() {
    if (Parametros.DesactivarFiltrosEnAlta) {
        for (QToolButton* b : w_.PanelFiltro->findChildren<QToolButton*>()) b->setChecked(true);
        if (w_.cbOperarios && w_.cbOperarios->count() > 0) w_.cbOperarios->setCurrentIndex(0);
    }
    if (busquedas_.NuevaOrden()) {
        w_.lista()->setFiltroExtra(QString());
        muestraFiltro();
    }
    w_.lista()->DBGrid1()->setEnabled(false);
}

// The common road of the searches. The button is refreshed last, so that it shows the state after
// the step.
void EdicionTSAT::aplica(const PasoLista& paso) {
    AplicaPasoLista(*DM, destino_, busquedas_, paso);
    muestraFiltro();
}

// Qt flips a checkable button on the click itself, before any handler runs, so the check is set
// again here from busquedas_. setChecked does not emit clicked, so this cannot start another
// search.
void EdicionTSAT::muestraFiltro() {
    sbFiltrarPorValorCampo_->setChecked(busquedas_.botonFiltroPulsado());
    sbFiltrarPorValorCampo_->setToolTip(busquedas_.hintFiltro());
}

// Works as a toggle on the state in busquedas_, not on the button's check, which the click has
// already flipped. Releasing the filter passes an empty condition and needs no order; pressing it
// builds the condition from the order's value in the active field, with NOMBRE as the default.
void EdicionTSAT::filtraPorValorCampo() {
    QString condicion;
    if (!busquedas_.botonFiltroPulsado()) {
        const QString campo = CampoBuscado(paginas_.campoActivo(), QStringLiteral("NOMBRE"));
        db::Dataset& orden = *DM->TReparaciones;
        // There is no value to filter by, so the button is put back as it was and the list is left
        // alone.
        if (!orden.isActive() || orden.isEmpty()) {
            muestraFiltro();
            return;
        }
        condicion = CondicionValorCampo(campo, orden[campo].asString());
    }
    aplica(busquedas_.AlternaFiltroCampo(condicion));
}

// Opens the filter window with the list's user filter and the state of the delivered button. Only
// a result of 1 changes the list; with any other the current search stays.
void EdicionTSAT::buscaPorCampo(const QString& porDefecto) {
    TVLocFiltro v(*DM, &w_);
    v.filtroUsuario = w_.lista()->filtroUsuario;
    const bool entregadas = w_.sbEntregadas && w_.sbEntregadas->isChecked();
    if (v.SeleccionaFiltro(DM->dsTReparaciones, CampoBuscado(paginas_.campoActivo(), porDefecto), entregadas, {}) == 1)
        aplica(busquedas_.CondicionElegida(v.FiltroSeleccionado));
}

void EdicionTSAT::eliminaActual() {
    // The rights mark the order's dataset (the access row "Borrar" denies it).
    edicion_->puedeBorrar = DM->TReparaciones->property("Tag").toInt() == 1;
    // The permission is read afresh at each deletion. An unset "Tag" converts to 0, not 1, so
    // deletion is denied unless the rights have been marked.
    edicion_->EliminaActual();
}

void EdicionTSAT::ejecuta(AccionTecla a) {
    db::Dataset* nav = navegador();
    const bool orden = nav == DM->TReparaciones;
    switch (a) {
    case AccionTecla::BorraCampoActivo: edicion_->BorraCampoActivo(); break;
    case AccionTecla::BuscaPorCodigoBarras: aplica(busquedas_.PideCodigoBarras()); break;
    case AccionTecla::BuscaPorNumero: aplica(busquedas_.PideNumero()); break;
    // The page is changed first so that the name editor is on view when it gets the focus. The
    // reset step is applied before the window opens, so cancelling the window does not bring the
    // earlier search back.
    case AccionTecla::BuscaPorNombre:
        paginas_.setCurrentIndex(TPaginasOrden::Resguardo);
        if (QWidget* nombre = paginas_.control("NOMBRE")) nombre->setFocus();
        aplica(busquedas_.ReiniciaParaNombre());
        buscaPorCampo(QStringLiteral("NOMBRE"));
        break;
    case AccionTecla::BuscaPorCampo: buscaPorCampo(QStringLiteral("NUMERO")); break;
    case AccionTecla::EntradaArticulo: edicion_->ArticuloRapido(); break;
    case AccionTecla::FiltraPorValorCampo: filtraPorValorCampo(); break;
    case AccionTecla::Elimina: eliminaActual(); break;
    // The order needs its own creation routine and a line grid goes through the pages; a plain
    // insert is left for other open datasets.
    case AccionTecla::Inserta:
        if (orden) edicion_->NuevaOrden();
        else if (const auto g = paginas_.gridNavegador()) paginas_.NuevaLinea(*g);
        else if (nav && nav->isActive()) nav->insert();
        break;
    // Refreshing the order means rebuilding the list with its filters; other datasets take the
    // general action.
    case AccionTecla::Refresca:
        if (orden) w_.SBFiltrosClick();
        else AccionDataset(a, nav);
        break;
    // EditaOGraba and Cancela arrive here, for the order as well as its lines.
    default: AccionDataset(a, nav); break;
    }
}

// Returning true consumes the press on the lock image; other events go on to their widget.
bool EdicionTSAT::eventFilter(QObject* o, QEvent* e) {
    if (o == w_.ImgBloqueado && e->type() == QEvent::MouseButtonPress) {
        ui::guard([&] { aplica(busquedas_.RestauraFiltros()); });
        return true;
    }
    return false;
}

// The constructor dereferences all three, so a missing one gives null and no toolbar or keys.
EdicionTSAT* EnlazaEdicionOrden(TSAT& ventana) {
    if (!DM || !ventana.paginas() || !ventana.lista()) return nullptr;
    return new EdicionTSAT(ventana);
}

}  // namespace workshop
