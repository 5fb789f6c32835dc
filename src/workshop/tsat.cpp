#include "workshop/tsat.h"
#include "core/utils/processes.h"
#include "workshop/windows/company_headers.h"
#include "workshop/process_buttons.h"

#include "core/output/template_chooser.h"
#include "core/registry/main_menu.h"
#include "core/startup/keyboard_filter.h"
#include "core/startup/session.h"
#include "core/startup/splash.h"
#include "core/startup/startup_log.h"
#include "core/startup/style_picker.h"
#include "core/startup/version.h"
#include "core/utils/folders.h"
#include "core/utils/messages.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/dm.h"
#include "platform/db/table_dataset.h"
#include "platform/db/table_metadata.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/connection_watch.h"
#include "platform/ui/messages.h"
#include "workshop/editing/order_pages.h"
#include "workshop/startup_module.h"
#include "workshop/tsat_attachments.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TSAT* SAT = nullptr;

namespace {

// The series table is not among them: the series window, its only user,
// opens it when it opens and closes it after.
const std::pair<Paso, const char*> kTablasArranque[] = {
    {Paso::TablaReparaciones, "TReparaciones"},
    {Paso::TablaLineasPresupuesto, "TLineasPresupuesto"},
    {Paso::TablaLineasReparacion, "TLineasReparacion"},
    {Paso::TablaReparacionesDocumentos, "TReparacionesDocumentos"},
    {Paso::TablaReparacionesIncidencias, "TReparacionesIncidencias"},
    {Paso::TablaReparacionesMovimientos, "TReparacionesMovimientos"},
    {Paso::TablaReparacionesEstados, "TReparacionesEstados"},
    {Paso::TablaPlanner, "TPlanner"},
    {Paso::TablaRecursosPlanner, "LKPlanner_Recursos"},
    {Paso::TablaLKSituaciones, "LKSituaciones"},
    {Paso::TablaLKTiposAparatos, "lkTiposAparatos"},
    {Paso::TablaLKCliDirRep, "LKCliDirRep"},
    {Paso::QueryAreasNegocio, "qAreasNegocio"},
    {Paso::QueryCTG, "qCTG"},
};

// The tables of the start-up's datasets and of the lookups of their fields
// (the list's among them).
void leeCatalogoArranque() {
    QStringList tablas;
    auto anade = [&](db::Dataset* d) {
        if (auto* t = qobject_cast<db::TableDataset*>(d)) tablas << t->tableName();
    };
    // The window's stored captions, read at one of the last steps, too.
    QStringList nombres{"QRep", "TTRaducciones"};
    for (const auto& [paso, nombre] : kTablasArranque) nombres << nombre;
    for (const QString& nombre : nombres) {
        db::Dataset* d = DM->Dataset(nombre);
        if (!d) continue;
        anade(d);
        for (const db::Field* f : d->fields())
            if (f->kind() == db::FieldKind::Lookup) anade(f->lookup().dataset);
    }
    db::readTableInfo(DM->DatabaseMAESTROS, tablas);
}

QWidget* caja(const QString& nombre) {
    auto* w = new QWidget;
    w->setObjectName(nombre);
    new QVBoxLayout(w);
    return w;
}

QLineEdit* edicion(const QString& nombre, const QString& texto) {
    auto* e = new QLineEdit(texto);
    e->setObjectName(nombre);
    e->setFixedWidth(56);
    return e;
}

// The start-up's face of the window: the top bar's controls, and the
// order's number and notes on the pages.
class ArranqueTSAT : public VentanaArranque {
public:
    explicit ArranqueTSAT(TSAT& w) : w_(w) {}
    QWidget* ventana() override { return &w_; }
    QLineEdit* edicionMaximoReparaciones() override { return w_.eNumeroReparaciones; }
    QLineEdit* edicionDiasReparaciones() override { return w_.eDiasReparaciones; }
    QWidget* panelFiltro() override { return w_.PanelFiltro; }
    QAbstractButton* botonEntregadas() override { return w_.sbEntregadas; }
    void fijaNumeroSoloLectura(bool soloLectura) override {
        if (auto* e = qobject_cast<ui::DbEdit*>(w_.paginas() ? w_.paginas()->control("NUMERO") : nullptr))
            e->setFixedReadOnly(soloLectura);
    }
    // The notes are on a page made when first shown: they show or not then.
    QWidget* memoNotas() override {
        if (auto* p = w_.paginas(); p && !p->construida(workshop::TPaginasOrden::Condiciones))
            p->alConstruir(workshop::TPaginasOrden::Condiciones, [p] {
                if (QWidget* n = p->control("NOTAS")) n->setVisible(ParametrosUsuario.NotasVisibles);
            });
        return w_.paginas() && w_.paginas()->construida(workshop::TPaginasOrden::Condiciones)
                   ? w_.paginas()->control("NOTAS")
                   : nullptr;
    }

private:
    TSAT& w_;
};

}  // namespace

TSAT::TSAT(QWidget* parent) : QMainWindow(parent) {
    setObjectName("SAT");
    construyeFrame();
    construyeTaller();
    construyeLista();
    creaAccesoDirecto = [](const QString& argumentos) {
        utils::CreaAccesosDirectosPrograma(QCoreApplication::applicationFilePath(), argumentos, GetDirectorioPrograma(),
                                           kNombreProducto);
    };
}

TSAT::~TSAT() {
    // The window's helpers go while the window is still whole, before the
    // data module's close (which saves a pending edit) could reach them.
    for (const char* ayudante : {"AdjuntosTSAT", "ComandosTSAT", "EdicionTSAT"})
        delete findChild<QObject*>(ayudante, Qt::FindDirectChildrenOnly);
    if (dm_) QuitaGanchosReglas();
    if (SAT == this) {
        ui::unwatchConnection();
        SAT = nullptr;
    }
}

void TSAT::construyeFrame() {
    // Centred on the main screen; a smaller screen gets the whole window, not a cut one.
    QSize tamano(1264, 804);
    if (QScreen* pantalla = QGuiApplication::primaryScreen()) {
        // Its frame and title bar, drawn by the window manager, must fit
        // too: the size leaves room for them and the frame is centred.
        const QRect disponible = pantalla->availableGeometry();
        const int borde = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        const QSize marco(borde, borde + style()->pixelMetric(QStyle::PM_TitleBarHeight));
        tamano = tamano.boundedTo(disponible.size() - marco);
        resize(tamano);
        move(disponible.topLeft() + QPoint((disponible.width() - tamano.width() - marco.width()) / 2,
                                           (disponible.height() - tamano.height() - marco.height()) / 2));
    } else {
        resize(tamano);
    }
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);

    PanelSuperior = new QWidget;
    PanelSuperior->setObjectName("PanelSuperior");
    PanelSuperior->setFixedHeight(33);
    auto* barra = new QHBoxLayout(PanelSuperior);
    barra->setContentsMargins(2, 2, 2, 2);
    cbOperarios = new QComboBox;
    cbOperarios->setObjectName("cbOperarios");
    // Wide enough for its longest entry ("Todos los Operarios").
    cbOperarios->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    barra->addWidget(cbOperarios);
    PanelFiltro = new QWidget;
    PanelFiltro->setObjectName("PanelFiltro");
    auto* filtros = new QHBoxLayout(PanelFiltro);
    filtros->setContentsMargins(0, 0, 0, 0);
    filtros->setSpacing(1);
    for (const workshop::FiltroProceso& b : workshop::FiltrosProceso()) {
        auto* t = new QToolButton(PanelFiltro);
        t->setObjectName(b.nombre);
        t->setProperty("tag", b.tag);
        t->setToolTip(b.hint);
        t->setText(QString::number(b.tag));
        t->setCheckable(true);
        t->setChecked(true);
        t->setFixedSize(25, 25);
        filtros->addWidget(t);
        if (b.tag == utils::Proceso::Entregadas) sbEntregadas = t;
    }
    barra->addWidget(PanelFiltro);
    barra->addWidget(new QLabel("Nº"));
    eNumeroReparaciones = edicion("eNumeroReparaciones", "45000");
    barra->addWidget(eNumeroReparaciones);
    barra->addWidget(new QLabel("Días"));
    eDiasReparaciones = edicion("eDiasReparaciones", "365");
    barra->addWidget(eDiasReparaciones);
    barra->addStretch();
    SBSalir = new QToolButton;
    SBSalir->setObjectName("SBSalir");
    SBSalir->setText("Salir");
    SBSalir->setToolTip("Salir");
    barra->addWidget(SBSalir);
    v->addWidget(PanelSuperior);

    auto* cuerpo = new QHBoxLayout;
    auto* lista = new QWidget;
    lista->setObjectName("Panel5");
    cuerpo->addWidget(lista, 1);
    AdvNavBar1 = new QToolBox;
    AdvNavBar1->setObjectName("AdvNavBar1");
    AdvNavBar1->setFixedWidth(124);
    scrbOperarios = caja("scrbOperarios");
    scrbEstados = caja("scrbEstados");
    scrbProcesos = caja("scrbProcesos");
    AdvNavBar1->addItem(scrbOperarios, "Operarios");
    AdvNavBar1->addItem(scrbEstados, "Estados");
    AdvNavBar1->addItem(scrbProcesos, "Procesos");
    AdvNavBar1->setCurrentWidget(scrbProcesos);
    cuerpo->addWidget(AdvNavBar1);
    v->addLayout(cuerpo, 1);
    setCentralWidget(central);

    connect(SBSalir, &QToolButton::clicked, this, [this] { SBSalirClick(); });
}

ResultadoArranque TSAT::FormCreate(EntornoArranque entorno) {
    SAT = this;
    // The key filter works from the first line of the start-up on.
    filtro_ = new TFiltroTeclado(this);
    ArranqueTSAT ventana(*this);
    TArranque a(&ventana, std::move(entorno));
    a.creaModuloDatos = [this]() -> ModuloDatosArranque* {
        dm_ = std::make_unique<TModuloDatosSAT>(this);
        InstalaGanchosReglas();
        return dm_.get();
    };
    a.mientrasVerifica = [] {
        if (DM) leeCatalogoArranque();
    };
    enganchaPasos(a);
    const ResultadoArranque r = a.Ejecuta();
    // The items of what the start-up registered, under the rights it loaded.
    registry::ActualizaMenuPrincipal(menuBar());
    idLogin_ = a.idLogin();
    arrancado_ = r == ResultadoArranque::Completo;
    // A server restarted under the program is said, and reconnected to when asked.
    if (arrancado_ && DM) ui::watchConnection(DM->DatabaseMAESTROS);
    // A company without a name prints documents headed by nothing: say where its data goes.
    if (arrancado_ && dm_ && workshop::TFCabecerasEmpresas::SinNombre(*DM))
        statusBar()->showMessage(QStringLiteral(
            "La empresa aún no tiene nombre: sus datos, que encabezan los documentos impresos, se rellenan en "
            "Configuración > Cabeceras Empresas."));
    return r;
}

void TSAT::enganchaPasos(TArranque& a) {
    // The list and the order's pages are made under the user's style: made
    // before it, every widget of them would be styled twice.
    a.alPaso(Paso::EstiloUsuario, [this] { creaLista(); });
    a.alPaso(Paso::ConfiguracionPanel, [this] { CargaConfiguracionPanel(); });
    a.alPaso(Paso::VinculosEventos, [this] { VinculaEventosReparaciones(); });
    a.alPaso(Paso::CargaBotonesProcesos, [this] { CargaBotonesProcesos(); });
    a.alPaso(Paso::CargaBotonesEstados, [this] { CargaBotonesEstados(); });
    a.alPaso(Paso::CargaBotonesOperarios, [this] { CargaBotonesOperarios(); });
    a.alPaso(Paso::CargaModelosPhilips, [this] { CargaModelosPhilips(); });
    a.alPaso(Paso::CargaModelosCasio, [this] { CargaModelosCasio(); });
    a.alPaso(Paso::PersonalizaBotonesProcesos, [this] { PersonalizaBotonesProcesos(); });
    a.alPaso(Paso::CargaComboMarcas, [this] { CargaComboMarcas(); });
    a.alPaso(Paso::CargaComboOperarios, [this] { CargaComboOperarios(); });
    a.alPaso(Paso::BotonesFiltroPulsados, [this] { OrdenaLista(); });
    a.alPaso(Paso::QueryReparaciones, [this] { RefresoReparaciones(); });
    a.alPaso(Paso::CargaComboOrigenes, [this] { CargaComboOrigenes(); });
    a.alPaso(Paso::CargaFiltroFamilias, [this] { CargaFiltroFamilias(); });
    a.alPaso(Paso::DesactivarFiltrosEnAltas, [this] { AplicaDesactivarFiltrosEnAlta(); });
    a.alPaso(Paso::GridRepuestosPresupuesto, [this] { CargaGridRepuestosPresupuesto(); });
    a.alPaso(Paso::GridRepuestosReparacion, [this] { CargaGridRepuestosReparacion(); });
    a.alPaso(Paso::CreaSelInformeFormato, [this] { selInformeFormato_ = new TFSelInformeFormato(this); });
    a.alPaso(Paso::CreaDragDrop, [this] { CreaDragDrop(); });
    a.alPaso(Paso::CreaWebcam, [this] { CreaWebcam(); });
    a.alPaso(Paso::ActualizandoControles, [this] { EnganchaScrollReparaciones(); });
    // The datasets the main window works on, one step each; the catalogue
    // of their tables is read for all of them while the password is checked,
    // and what is missing still at the series' step, before.
    a.alPaso(Paso::TablaSeries, [] {
        if (DM) leeCatalogoArranque();
    });
    for (const auto& [paso, nombre] : kTablasArranque)
        a.alPaso(paso, [nombre] {
            if (!DM) return;
            if (db::Dataset* d = DM->Dataset(nombre)) d->open();
        });
}

void TSAT::ActualizaBarraTitulo() { setWindowTitle(TituloVentanaPrincipal()); }

void TSAT::Loguea(const QString& linea) { ::Loguea(linea); }

void TSAT::FormActivate() {
    if (!SplashFrm) return;
    // Freed once the activation is over: Qt is still walking its windows.
    SplashFrm->close();
    SplashFrm->deleteLater();
    SplashFrm = nullptr;
}

bool TSAT::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) FormActivate();
    // Without a window manager the window is shown but never activated, and
    // the splash, its own child window, would stay over it: once shown, the
    // window asks to be activated and the splash goes all the same.
    if (e->type() == QEvent::Show && SplashFrm)
        QTimer::singleShot(0, this, [this] {
            if (!isVisible()) return;
            activateWindow();
            FormActivate();
        });
    return QMainWindow::event(e);
}

void TSAT::closeEvent(QCloseEvent* e) {
    if (arrancado_) FormClose();
    arrancado_ = false;
    e->accept();
}

void TSAT::FormClose() {
    // Each step's error is shown; the program ends all the same.
    ui::guard([this] { CierraTablasReparaciones(); });
    db::Connection& c = dm_->DatabaseMAESTROS();
    ui::guard([&] { GuardaEstadoUsuario(c, PanelFiltro, cbOperarios->currentText()); });
    ui::guard([this] { LiberaListas(); });
    ui::guard([&] { RegistraSalida(c, idLogin_); });
    delete selInformeFormato_;
    selInformeFormato_ = nullptr;
}

void TSAT::SBSalirClick() { close(); }

void TSAT::SeleccionarEstiloClick() {
    TFSelEstilo f(this);
    f.exec();
}

void TSAT::InformacionClick() {
    TSplashFrm f(this);
    f.MuestraModal(kVersionPrograma);
}

void TSAT::EstablecerMaestroCliente1Click() {
    const ui::Result r =
        utils::MuestraMensajeBotones("¿Qué Tipo de Terminal Desea?", ui::MessageKind::Confirmation,
                                     {ui::Result::Ok, ui::Result::Cancel}, {"Principal", "Secundario"});
    const QString argumentos = r == ui::Result::Ok ? "Principal=S" : "Principal=N";
    ui::guard([&] { creaAccesoDirecto(argumentos); });
}
