// The main window's workshop side: the repair list and its filters, the
// process, state and technician buttons, the menus, the options pop-up and
// the key map. The decisions live in the workshop pieces; this file wires
// them to the window's controls and to the data module.

#include "workshop/tsat.h"

#include "common/parameters.h"
#include "core/registry/main_menu.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/restrictions.h"
#include "core/windows/help_viewer.h"
#include "core/windows/incident_register.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "platform/ui/toggle_panel.h"
#include "workshop/repair_flow.h"
#include "workshop/editing/dm_operations.h"
#include "workshop/editing/order_extras.h"
#include "workshop/editing/order_pages.h"
#include "workshop/repair_panel.h"
#include "workshop/tsat_attachments.h"
#include "workshop/tsat_commands.h"
#include "workshop/tsat_documents.h"
#include "workshop/tsat_editing.h"
#include "workshop/tsat_openers.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

using workshop::AccionTecla;

namespace {

// The list's splitter paints its bar red itself. A style sheet on the
// splitter would give everything below it a style of its own, and each
// change of the application's style would then re-style the whole window
// once per widget below it.
class TSATBarraRoja : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

class TSATSplitterBarraRoja : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new TSATBarraRoja(orientation(), this); }
};

// What the window itself does for a menu destination "#...".
const QStringList kAccionesPropias = {"#SeleccionarEstilo", "#Informacion", "#Indice", "#EstablecerOrdenadorPrincipal",
                                      "#PonerDepositario"};
}  // namespace

void TSAT::construyeTaller() {
    registry::ServiciosMenu menu;
    menu.disponible = [](const QString& d) {
        if (workshop::ComandosTSAT::Atiende(d)) return workshop::ComandosTSAT::Disponible(d);
        return kAccionesPropias.contains(d) || registry::FabricaVentanas::Existe(d);
    };
    menu.permitido = &OpcionPermitida;
    menu.ejecuta = [this](const QString& d) { EjecutaMenu(d); };
    registry::ConstruyeMenuPrincipal(menuBar(), std::move(menu));
    SeleccionarEstilo1 = findChild<QAction*>("SeleccionarEstilo1");
    Informacion1 = findChild<QAction*>("Informacion1");
    EstablecerMaestroCliente1 = findChild<QAction*>("EstablecerMaestroCliente1");

    pmOpciones = new QMenu(this);
    pmOpciones->setObjectName("pmOpciones");
    workshop::ConstruyeMenuOpciones(
        pmOpciones, [this](AccionTecla a) { EjecutaAccion(a); }, [this](AccionTecla a) { return OpcionDisponible(a); });

    teclas_ = new ui::KeyFilter(this);
    workshop::InstalaMapaTeclas(*teclas_, [this](AccionTecla a) { EjecutaAccion(a); });
    llenaAcciones();
}

bool TSAT::OpcionDisponible(AccionTecla a) const { return acciones_.disponible(a); }

void TSAT::sbPopUpMenuClick() { pmOpciones->popup(QCursor::pos()); }

db::Dataset* TSAT::datasetNavegador() const { return DM ? DM->TReparaciones : nullptr; }

void TSAT::EjecutaMenu(const QString& destino) {
    ui::guard([&] {
        if (destino == "#SeleccionarEstilo") SeleccionarEstiloClick();
        else if (destino == "#Informacion") InformacionClick();
        else if (destino == "#EstablecerOrdenadorPrincipal") EstablecerMaestroCliente1Click();
        else if (destino == "#Indice") TFHelp::MuestraTema(QString());
        else if (destino == "#PonerDepositario") PonerNombreDepositarioClick();
        else if (workshop::ComandosTSAT::Atiende(destino)) {
            if (auto* c = workshop::ComandosTSAT::de(*this)) c->Ejecuta(destino);
        } else {
            registry::FabricaVentanas::Abre(destino, this);
            // The title shows the user's warehouse and series, which these two change.
            if (destino == "TFSeleccionEmpresa" || destino == "TFSeleccionAlmacen") ActualizaBarraTitulo();
        }
    });
}

void TSAT::PonerNombreDepositarioClick() {
    if (!ui::Messages::askYes(QStringLiteral("¿Poner nombre de facturación en Depositario?"))) return;
    const qint64 n = DM->Reparaciones().PonNombreDepositario();
    ui::Messages::information(QString("%1 Modificaciones. Proceso finalizado").arg(n));
}

void TSAT::EjecutaAccion(AccionTecla a) {
    ui::guard([&] { acciones_.ejecuta(a); });
}

void TSAT::llenaAcciones() {
    using A = AccionTecla;
    // The navigator's dataset, read when the key comes: the data module may be made later.
    auto nav = [this] { return datasetNavegador(); };
    auto mueve = [nav](void (db::Dataset::*paso)()) {
        return [nav, paso] {
            if (db::Dataset* d = nav(); d && d->isActive()) (d->*paso)();
        };
    };
    auto delDataset = [nav](A a) { return [nav, a] { workshop::AccionDataset(a, nav()); }; };
    std::vector<workshop::AccionesTeclas::Fila> filas = {
        {A::Ayuda, [] { TFHelp::MuestraTema(QString()); }},
        {A::RegistrarIncidencia,
         [this, nav] {
             db::Dataset* d = nav();
             if (!d || !d->isActive() || d->isEmpty()) return;
             TFRegistroIncidencia f(&DM->DatabaseMAESTROS);
             f.registra("RP", int((*d)["NUMERO"].asInt()), QString(), false);
         }},
        {A::EditaOGraba, delDataset(A::EditaOGraba)},
        {A::Cancela, delDataset(A::Cancela)},
        {A::Refresca, delDataset(A::Refresca)},
        {A::Anterior, mueve(&db::Dataset::prior)},
        {A::Siguiente, mueve(&db::Dataset::next)},
        {A::Ultimo, mueve(&db::Dataset::last)},
        {A::Primero, mueve(&db::Dataset::first)},
        {A::Inserta,
         [nav] {
             if (db::Dataset* d = nav(); d && d->isActive()) d->insert();
         }},
        {A::Elimina,
         [nav] {
             db::Dataset* d = nav();
             if (!d || !d->isActive() || d->isEmpty()) return;
             if (!ui::Messages::askYes(QStringLiteral("¿Desea eliminar este dato?"))) return;
             if (d->property("Tag").toInt() == 1) d->deleteRecord();
             else ui::Messages::information(QStringLiteral("No está autorizado"));
         }},
        {A::AparatosCompatibles,
         [this] {
             if (auto* c = workshop::ComandosTSAT::de(*this)) c->MuestraAparatosCompatibles();
         },
         [] { return bool(registry::entradas().TFAparatosCompatibles.Muestra); }},
    };
    acciones_.llena(this, nullptr, std::move(filas));
    workshop::LlenaEntradas(*this);
}

// ---- list ---------------------------------------------------------------------

void TSAT::CargaConfiguracionPanel() {
    lista_->usuario = ParametrosUsuario.Usuario;
    lista_->CargaConfiguracionPanel();
}

void TSAT::VinculaEventosReparaciones() {
    // Beside the data module's own handlers, after them; they go with the window.
    enganches_.clear();
    enganches_.emplace_back(*DM->TReparaciones, db::DatasetEvent::BeforeRefresh,
                            [this](db::Dataset&) { RefresoReparaciones(); });
    enganches_.emplace_back(*DM->TReparaciones, db::DatasetEvent::AfterCancel,
                            [this](db::Dataset&) { lista_->DBGrid1()->setEnabled(true); });
    // After a save the list shows the saved order (a new one is not in it
    // yet). The rebuild waits for the save to end: it reopens the list the
    // order follows.
    enganches_.emplace_back(*DM->TReparaciones, db::DatasetEvent::AfterPost, [this](db::Dataset& d) {
        const int numero = int(d["NUMERO"].asInt());
        if (numero == 0 || reconstruccionPendiente_) return;
        reconstruccionPendiente_ = true;
        QTimer::singleShot(0, this, [this, numero] {
            reconstruccionPendiente_ = false;
            ui::guard([&] { MuestraReparacionGrabada(numero); });
        });
    });
}

void TSAT::MuestraReparacionGrabada(int numero) {
    if (DM->TReparaciones->isEditing()) return;  // the user is already at the next one
    preparaLista();
    if (lista_->RefresoReparacionesEn(numero)) return;
    // Said once, where it stays until the next message: not a question to answer.
    if (DM->QRep->isActive())
        statusBar()->showMessage(
            QStringLiteral("La reparación %1 está grabada, pero los filtros de la lista no la muestran.").arg(numero));
}

void TSAT::preparaLista() {
    lista_->sqlListado = Parametros.sqlListado;
    lista_->descendente = Parametros.Orden != 0;
    lista_->filtroUsuario = FiltroReparaciones;
}

void TSAT::RefresoReparaciones() {
    preparaLista();
    lista_->RefresoReparaciones();
}

void TSAT::refrescaReparaciones() {
    if (DM->TReparaciones->isActive()) DM->TReparaciones->refresh();
    else RefresoReparaciones();
}

void TSAT::OrdenaLista() { lista_->setColumnaOrden(2); }

void TSAT::CargaComboOperarios() {
    cbOperarios->clear();
    cbOperarios->addItems({"Todos los Operarios", "No Asignadas"});
    cbOperarios->addItems(tablas_.nombresOperarios.mid(1));
    const int i = cbOperarios->findText(ParametrosUsuario.Operario);
    cbOperarios->setCurrentIndex(i >= 0 ? i : 0);
}

void TSAT::CargaComboOrigenes() {
    cbFiltroOrigen->clear();
    cbFiltroOrigen->addItems({QStringLiteral("<Todos los orígenes>"), "<Sin Origen>"});
    cbFiltroOrigen->addItems(origenes_ ? *origenes_ : DM->Reparaciones().ListaMaestro(dm::ListaMaestros::Origenes));
    cbFiltroOrigen->setCurrentIndex(0);
}

// ---- buttons ----------------------------------------------------------------------

void TSAT::CargaBotonesProcesos() {
    tablas_ = workshop::LeeTablasTaller(DM->DatabaseMAESTROS);
    panelProcesos->setItems(tablas_.procesos);
    lista_->AsignaImagenes(tablas_);
    workshop::ConectaDocumentos(*this);
}

void TSAT::PersonalizaBotonesProcesos() {
    // The top bar's filters take the pictures and hints of their rows.
    const QList<ui::ToggleItem> filtros = workshop::ItemsFiltroProcesos(tablas_);
    for (const ui::ToggleItem& f : filtros)
        if (auto* b = PanelFiltro->findChild<QToolButton*>(f.name)) {
            b->setToolTip(f.hint);
            QPixmap p;
            if (!f.picture.isEmpty() && p.loadFromData(f.picture)) {
                b->setIcon(QIcon(p));
                b->setText(QString());
            }
        }
}

void TSAT::CargaBotonesEstados() {
    panelEstados->setItems(tablas_.estados);
    if (!panelEstados->buttons().isEmpty())
        panelEstados->buttons().front()->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    // A state without a picture shows its initial instead of a blank button.
    QList<ui::ToggleItem> filtros = tablas_.filtroEstados;
    for (ui::ToggleItem& f : filtros)
        if (f.picture.isEmpty()) f.caption = tablas_.descripcionEstado.value(f.tag).left(1).toUpper();
    sbFiltroEstados->setItems(filtros);
}

void TSAT::CargaBotonesOperarios() { panelOperarios->setItems(tablas_.operarios); }

void TSAT::RecargaBotonesTaller() {
    ui::guard([this] {
        if (!DM) return;
        CargaBotonesProcesos();
        PersonalizaBotonesProcesos();
        CargaBotonesEstados();
        CargaBotonesOperarios();
        const QString operario = cbOperarios->currentText();
        CargaComboOperarios();
        if (const int i = cbOperarios->findText(operario); i >= 0) cbOperarios->setCurrentIndex(i);
        if (paginas_) paginas_->CargaComboOperarios(tablas_.nombresOperarios.mid(1));
        // The list draws the new pictures.
        if (lista_) lista_->DBGrid1()->viewport()->update();
    });
}

workshop::FlujoReparacion TSAT::flujo() {
    workshop::ServiciosFlujo s;
    s.GetNumero = [](const QString& c, int& n) { return DM->GetNumero(c, n); };
    s.Refresca = [this] { refrescaReparaciones(); };
    workshop::ConectaAvisosVentana(*this, s);
    workshop::AjustesFlujo a;
    a.FechaEntradaDonde = Parametros.FechaEntradaDonde;
    a.EstadosCambioEnDomicilio = Parametros.EstadosCambioEnDomicilio;
    a.EstadoCanjeETCODomicilio = Parametros.EstadoCanjeETCODomicilio;
    a.ConfirmarSMSMAILEstados = Parametros.ConfirmarSMSMAILEstados;
    a.ConfirmacionEnvio = [this](int e) { return tablas_.confirmacionEnvio.value(e); };
    return workshop::FlujoReparacion(*DM->TReparaciones, DM->TLineasReparacion, s, a);
}

void TSAT::sbBotonProcesoClick(int tag) {
    ui::guard([&] { flujo().PulsaProceso(tag, datasetNavegador()); });
}

void TSAT::CambiaProceso(int tag) {
    ui::guard([&] { flujo().CambiaProceso(tag); });
}

void TSAT::sbBotonEstadoClick(int tag) {
    ui::guard([&] { flujo().PulsaEstado(tag); });
}

void TSAT::sbBotonOperarioClick(int posicion) {
    ui::guard([&] { flujo().PulsaOperario(tablas_.nombresOperarios.value(posicion)); });
}

// ---- frame ----------------------------------------------------------------------

namespace {
QComboBox* combo(const QString& nombre, bool editable = true) {
    auto* c = new QComboBox;
    c->setObjectName(nombre);
    c->setEditable(editable);
    return c;
}
// A filter combo that reads its list each time it drops down, or, `unaVez`,
// the first time it is entered or dropped down.
class ComboFiltro : public QComboBox {
public:
    std::function<QStringList()> lista;
    bool unaVez = false;
    void showPopup() override {
        llena();
        QComboBox::showPopup();
    }

protected:
    void focusInEvent(QFocusEvent* e) override {
        if (unaVez) llena();
        QComboBox::focusInEvent(e);
    }

private:
    bool lleno_ = false;
    void llena() {
        if (!lista || (unaVez && lleno_)) return;
        ui::guard([this] {
            const QString texto = currentText();
            const QStringList items = lista();
            lleno_ = true;
            const QSignalBlocker b(this);
            clear();
            addItems(items);
            // No item chosen: the text typed stays the filter's.
            setCurrentIndex(-1);
            setEditText(texto);
        });
    }
};
QStringList leeLista(const QString& sql, const db::Params& p = {}) {
    db::Query q(DM->DatabaseMAESTROS, sql);
    q.setParams(p);
    q.execute();
    QStringList r;
    while (q.next()) r << q.value(0).asString();
    return r;
}
// The list a combo of the order's pages holds, filled now if it was not
// (one read for both); read when the pages have no such combo.
QStringList listaDePagina(workshop::TPaginasOrden* paginas, const QString& campo,
                          const std::function<QStringList()>& lee) {
    if (!paginas || !qobject_cast<QComboBox*>(paginas->control(campo))) return lee();
    return paginas->ListaCombo(campo);
}
QComboBox* comboFiltro(const QString& nombre, std::function<QStringList()> lista, bool unaVez = false) {
    auto* c = new ComboFiltro;
    c->setObjectName(nombre);
    c->setEditable(true);
    c->lista = std::move(lista);
    c->unaVez = unaVez;
    return c;
}
QCheckBox* casilla(const QString& nombre, const QString& texto, int tag = 0) {
    auto* c = new QCheckBox(texto);
    c->setObjectName(nombre);
    if (tag) c->setProperty("tag", tag);
    return c;
}
}  // namespace

void TSAT::construyeLista() {
    // Top bar: the all-or-none toggle of the process filters after them, the options button.
    auto* barra = static_cast<QHBoxLayout*>(PanelSuperior->layout());
    sbActivaDesactivaProcesos =
        ui::toolButton(nullptr, "sbActivaDesactivaProcesos", "±", "Pulsar / Levantar todos los botones. ");
    sbActivaDesactivaProcesos->setCheckable(true);
    sbActivaDesactivaProcesos->setChecked(true);
    barra->insertWidget(barra->indexOf(PanelFiltro) + 1, sbActivaDesactivaProcesos);
    sbPopUpMenu = ui::toolButton(nullptr, "sbPopUpMenu", "Opciones", "Opciones disponibles");
    barra->insertWidget(barra->indexOf(SBSalir), sbPopUpMenu);

    // State bar.
    PanelFiltroEstados = new QWidget;
    PanelFiltroEstados->setObjectName("PanelFiltroEstados");
    PanelFiltroEstados->setFixedHeight(31);
    auto* be = new QHBoxLayout(PanelFiltroEstados);
    be->setContentsMargins(2, 1, 2, 1);
    sbActivarDesactivarEstados =
        ui::toolButton(nullptr, "sbActivarDesactivarEstados", "±", "Pulsar / Levantar todos los botones. ");
    sbActivarDesactivarEstados->setCheckable(true);
    be->addWidget(sbActivarDesactivarEstados);
    cbFiltroOrigen = combo("cbFiltroOrigen", false);
    cbFiltroOrigen->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    be->addWidget(cbFiltroOrigen);
    sbFiltroEstados = new ui::ToggleButtonPanel;
    sbFiltroEstados->setObjectName("sbFiltroEstados");
    sbFiltroEstados->setArrangement(ui::ToggleButtonPanel::Arrangement::Row);
    sbFiltroEstados->setCheckable(true);
    sbFiltroEstados->setButtonSize(QSize(25, 27));
    sbFiltroEstados->setIconSize(QSize(18, 18));
    be->addWidget(sbFiltroEstados);
    be->addStretch();
    static_cast<QVBoxLayout*>(centralWidget()->layout())->insertWidget(1, PanelFiltroEstados);

    // The list above the pages.
    auto* panel5 = findChild<QWidget*>("Panel5");
    auto* lv = new QVBoxLayout(panel5);
    lv->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new TSATSplitterBarraRoja(Qt::Vertical);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(2);
    lv->addWidget(Splitter1);
    ImgBloqueado = new QLabel("Lista de una búsqueda por número");
    ImgBloqueado->setObjectName("ImgBloqueado");
    ImgBloqueado->setToolTip("Pulse la imagen para restaurar los filtros establecidos.");
    ImgBloqueado->hide();

    Panel4 = new QWidget;
    Panel4->setObjectName("Panel4");
    auto* pv = new QVBoxLayout(Panel4);
    pv->setContentsMargins(5, 5, 5, 5);
    // Its place, until the order's pages take it (creaLista).
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName("PageControl1");
    pv->addWidget(PageControl1);

    // The list goes above the pages once the data module exists (creaLista).
    auto* arriba = new QWidget;
    arriba->setObjectName("PanelLista");
    auto* av = new QVBoxLayout(arriba);
    av->setContentsMargins(0, 0, 0, 0);
    av->addWidget(ImgBloqueado);
    Splitter1->addWidget(arriba);
    Splitter1->addWidget(Panel4);
    Splitter1->setSizes({356, 448});

    // The right column's buttons.
    const std::pair<QWidget*, ui::ToggleButtonPanel**> columnas[] = {
        {scrbProcesos, &panelProcesos}, {scrbEstados, &panelEstados}, {scrbOperarios, &panelOperarios}};
    for (const auto& [caja, panel] : columnas) {
        *panel = new ui::ToggleButtonPanel;
        (*panel)->setButtonSize(QSize(0, caja == scrbProcesos ? 48 : caja == scrbEstados ? 42 : 38));
        caja->layout()->addWidget(*panel);
        static_cast<QVBoxLayout*>(caja->layout())->addStretch();
    }
    connect(panelProcesos, &ui::ToggleButtonPanel::clicked, this, [this](int tag, bool) { sbBotonProcesoClick(tag); });
    connect(panelEstados, &ui::ToggleButtonPanel::clicked, this, [this](int tag, bool) { sbBotonEstadoClick(tag); });
    connect(panelOperarios, &ui::ToggleButtonPanel::clicked, this,
            [this](int pos, bool) { sbBotonOperarioClick(pos); });

    // Filters that rebuild at once.
    for (QToolButton* b : PanelFiltro->findChildren<QToolButton*>())
        connect(b, &QToolButton::clicked, this, [this] { SBFiltrosClick(); });
    connect(sbFiltroEstados, &ui::ToggleButtonPanel::clicked, this, [this] { SBFiltrosClick(); });
    connect(cbOperarios, &QComboBox::activated, this, [this] { SBFiltrosClick(); });
    connect(cbFiltroOrigen, &QComboBox::activated, this, [this] { SBFiltrosClick(); });
    connect(sbActivaDesactivaProcesos, &QToolButton::clicked, this, [this](bool on) {
        for (QToolButton* b : PanelFiltro->findChildren<QToolButton*>()) b->setChecked(on);
        SBFiltrosClick();
    });
    connect(sbActivarDesactivarEstados, &QToolButton::clicked, this, [this](bool on) {
        sbFiltroEstados->setAllChecked(on);
        SBFiltrosClick();
    });
    connect(sbPopUpMenu, &QToolButton::clicked, this, [this] { sbPopUpMenuClick(); });
}

void TSAT::creaLista() {
    workshop::ControlesLista c;
    c.PanelFiltro = PanelFiltro;
    c.sbFiltroEstados = sbFiltroEstados;
    c.cbOperarios = cbOperarios;
    c.cbFiltroOrigen = cbFiltroOrigen;
    c.eNumeroReparaciones = eNumeroReparaciones;
    c.eDiasReparaciones = eDiasReparaciones;
    c.ImgBloqueado = ImgBloqueado;
    lista_ = new workshop::PanelReparaciones(*DM, c, this);
    Splitter1->widget(0)->layout()->addWidget(lista_->DBGrid1());
    connect(lista_, &workshop::PanelReparaciones::reconstruir, this, [this] { SBFiltrosClick(); });

    // The order's pages take the placeholder's place; the advanced filter
    // moves onto theirs. Made in their panel: moving a whole page set into
    // the window afterwards would style every widget in it once more.
    paginas_ =
        new workshop::TPaginasOrden(*DM, workshop::OperacionesOrdenDM(*DM), workshop::OperacionesLineasDM(*DM), Panel4);
    // The advanced filter is made when its page is first shown.
    connect(paginas_, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == workshop::TPaginasOrden::FiltroAvanzado) ui::guard([this] { construyeFiltroAvanzado(); });
    });
    // A page made when first shown gets the user's rights and the stored captions.
    connect(paginas_, &workshop::TPaginasOrden::paginaConstruida, this, [this] {
        AplicaRestricciones(this);
        if (arrancado_ && DM) ui::guard([this] { DM->LeeTraduccionForm(this); });
    });
    Panel4->layout()->replaceWidget(PageControl1, paginas_);
    delete PageControl1;
    PageControl1 = paginas_;
    workshop::EnlazaEdicionOrden(*this);
    auto* extras = new workshop::ExtrasOrden(*DM, *paginas_);
    // F4 in the fault text starts the two-key entry, not a barcode search.
    paginas_->alConstruir(workshop::TPaginasOrden::Condiciones, [this, extras] {
        acciones_.llena(extras, paginas_->control("AVERIA"),
                        {{AccionTecla::BuscaPorCodigoBarras, [extras] { extras->ActivaTeclas(); }}});
    });
    // Ctrl+navigation moves the list while the list has the focus.
    auto mueveLista = [](void (db::Dataset::*paso)()) {
        return [paso] {
            if (DM && DM->QRep->isActive()) (DM->QRep->*paso)();
        };
    };
    acciones_.llena(lista_, lista_->DBGrid1(),
                    {{AccionTecla::Anterior, mueveLista(&db::Dataset::prior)},
                     {AccionTecla::Siguiente, mueveLista(&db::Dataset::next)},
                     {AccionTecla::Ultimo, mueveLista(&db::Dataset::last)},
                     {AccionTecla::Primero, mueveLista(&db::Dataset::first)}});
    workshop::ConectaAdjuntos(*this);
    workshop::ConectaComandos(*this);
}

void TSAT::CargaCombosPaginas() {
    if (!paginas_) return;
    // The others fill when first entered or dropped down. The origins, a
    // list that shows only what it holds, are read once for the top bar too;
    // the technicians are the buttons' own.
    origenes_ = DM->Reparaciones().ListaMaestro(dm::ListaMaestros::Origenes);
    paginas_->CargaComboOrigenes(*origenes_);
    paginas_->CargaComboOperarios(tablas_.nombresOperarios.mid(1));
}

void TSAT::SBFiltrosClick() {
    ui::guard([this] { refrescaReparaciones(); });
}

void TSAT::construyeFiltroAvanzado() {
    if (filtroAvanzado_ || !paginas_ || !lista_) return;
    filtroAvanzado_ = new QWidget;
    filtroAvanzado_->setObjectName("PanelFiltroAvanzado");
    auto* f = new QFormLayout(filtroAvanzado_);
    // The customers whose name holds the text typed, as a parameter.
    cbFiltroCliente = comboFiltro("cbFiltroCliente", [this] {
        const QString t = cbFiltroCliente->currentText();
        return t.isEmpty() ? leeLista("SELECT NOMBRE FROM CLIENTES ORDER BY NOMBRE")
                           : leeLista("SELECT NOMBRE FROM CLIENTES WHERE UPPER(NOMBRE) LIKE :T ORDER BY NOMBRE",
                                      {{"T", "%" + t.toUpper() + "%"}});
    });
    cbFiltroEmpresaGarantia =
        comboFiltro("cbFiltroEmpresaGarantia", [] { return leeLista("SELECT NOMBRE FROM CLIENTES ORDER BY NOMBRE"); });
    // The pages' brands and carriers, filled when first entered.
    cbFiltroMarca = comboFiltro(
        "cbFiltroMarca",
        [this] {
            return listaDePagina(paginas_, "MARCA", [] { return leeLista("SELECT MARCA FROM MARCAS ORDER BY MARCA"); });
        },
        true);
    // The types of the order's brand, or every device type.
    cbFiltroTipo = comboFiltro("cbFiltroTipo", [this] {
        if (Parametros.ModeloEstricto)
            return leeLista("SELECT DISTINCT TIPO FROM MODELOS WHERE MARCA = :M", {{"M", marcaOrden()}});
        return leeLista("SELECT DISTINCT TIPO_APARATO AS TIPO FROM TIPOS_DE_APARATOS");
    });
    cbFiltroModelo = comboFiltro("cbFiltroModelo", [] {
        db::Dataset& r = *DM->TReparaciones;
        const bool hay = r.isActive() && !r.isEmpty();
        return leeLista(
            "SELECT MODELO FROM MODELOS WHERE (MARCA = :M) AND (TIPO = :T)",
            {{"M", hay ? r["MARCA"].asString() : QString()}, {"T", hay ? r["TIPO_APARATO"].asString() : QString()}});
    });
    cbFiltroAgencia = comboFiltro(
        "cbFiltroAgencia",
        [this] {
            return listaDePagina(paginas_, "AGENCIA", [] {
                return QStringList{"LO RECOGERA"} + leeLista("SELECT AGENCIA FROM AGENCIAS ORDER BY AGENCIA");
            });
        },
        true);
    f->addRow("Cliente", cbFiltroCliente);
    f->addRow(QStringLiteral("Empresa Garantía"), cbFiltroEmpresaGarantia);
    f->addRow("Marca", cbFiltroMarca);
    f->addRow("Tipo", cbFiltroTipo);
    f->addRow("Modelo", cbFiltroModelo);
    f->addRow("Agencia", cbFiltroAgencia);
    auto* tipos = new QGroupBox(QStringLiteral(" Tipo Reparación "));
    auto* tl = new QHBoxLayout(tipos);
    cbFiltroNoGarantia = casilla("cbFiltroNoGarantia", QStringLiteral("No Garantía"), 1);
    cbFiltroGarantia = casilla("cbFiltroGarantia", QStringLiteral("Garantía"), 2);
    cbFiltroReclamacion = casilla("cbFiltroReclamacion", QStringLiteral("Reclamación"), 3);
    tl->addWidget(cbFiltroNoGarantia);
    tl->addWidget(cbFiltroGarantia);
    tl->addWidget(cbFiltroReclamacion);
    f->addRow(tipos);
    lbFiltroFamilias = new QListWidget;
    lbFiltroFamilias->setObjectName("lbFiltroFamilias");
    lbFiltroFamilias->setSelectionMode(QAbstractItemView::MultiSelection);
    f->addRow("Familias de Aparatos", lbFiltroFamilias);
    cbAplicarFiltroAvanzado = casilla("cbAplicarFiltroAvanzado", "Aplicar Filtro Avanzado");
    f->addRow(cbAplicarFiltroAvanzado);

    QWidget* pagina = paginas_->widget(workshop::TPaginasOrden::FiltroAvanzado);
    if (auto* area = qobject_cast<QScrollArea*>(pagina)) pagina = area->widget();
    if (!pagina->layout()) new QVBoxLayout(pagina);
    // Below the page's planner group.
    if (auto* rejilla = qobject_cast<QGridLayout*>(pagina->layout())) rejilla->addWidget(filtroAvanzado_, 1, 0);
    else pagina->layout()->addWidget(filtroAvanzado_);
    // Shown with its page now, not at the next turn of the event loop.
    filtroAvanzado_->show();

    // The list reads the filter from now on.
    workshop::ControlesLista& c = lista_->controles();
    c.cbAplicarFiltroAvanzado = cbAplicarFiltroAvanzado;
    c.cbFiltroCliente = cbFiltroCliente;
    c.cbFiltroEmpresaGarantia = cbFiltroEmpresaGarantia;
    c.cbFiltroMarca = cbFiltroMarca;
    c.cbFiltroTipo = cbFiltroTipo;
    c.cbFiltroModelo = cbFiltroModelo;
    c.cbFiltroAgencia = cbFiltroAgencia;
    c.cbFiltroNoGarantia = cbFiltroNoGarantia;
    c.cbFiltroGarantia = cbFiltroGarantia;
    c.cbFiltroReclamacion = cbFiltroReclamacion;
    CargaFiltroFamilias();
    // The window's stored captions reach the filter's boxes too.
    DM->LeeTraduccionForm(this);
}

QString TSAT::marcaOrden() const {
    auto* marca = paginas_ ? qobject_cast<QComboBox*>(paginas_->control("MARCA")) : nullptr;
    return marca ? marca->currentText() : QString();
}

void TSAT::CargaFiltroFamilias() {
    if (!lbFiltroFamilias) return;  // read when the filter is made
    lbFiltroFamilias->clear();
    lbFiltroFamilias->addItems(DM->Reparaciones().ListaMaestro(dm::ListaMaestros::Familias));
}
