/*
 * Adds the tool buttons that open other programs and windows from the main window, and carries out
 * the main menu's destinations for batch jobs, reports and support mail. ConectaComandos makes one
 * ComandosTSAT as a child of the TSAT, and de() finds it again by object name. Atiende, Disponible
 * and Ejecuta take the same destination text: whether it belongs here, whether it can run now, and
 * running it. The functions behind arranca, abreDireccion and creaNavegador are shared by the
 * whole process, and creaNavegador has to be set before the constructor runs. OcultaMuestraPaginas
 * and MuestraNavegador both move Splitter1 and keep sbOcultarMostrar pressed while the pages are
 * hidden.
 */
#include "workshop/tsat_commands.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/mail/dispatch.h"
#include "core/utils/folders.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "notify/windows/emailing.h"
#include "platform/db/dataset.h"
#include "platform/os/settings_store.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "workshop/batch_utilities.h"
#include "workshop/repair_panel.h"
#include "workshop/tsat.h"

#include <QAction>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QDir>
#include <QMenuBar>
#include <QProcess>
#include <QSplitter>
#include <QToolButton>
#include <QUrl>

namespace workshop {

namespace {

// Where Orsina's installer leaves its folder, in the settings store.
const QString kCarpetaOrsina = QStringLiteral("Dravik Software/Orsina/DirectorioInstalacion");

// Main-menu destinations that open a window of another area under another name.
const std::pair<const char*, const char*> kInformes[] = {{"#InformesAlmacen", "TFSelArticulos"}};

}  // namespace

// Only builds the start data: neither the folder nor the program is looked for on disk, so a wrong
// folder shows up when arranca() fails. A folder of blanks counts as not set.
std::optional<ProgramaExterno> ProgramaOrsina(const QString& directorio, const QString& marca, const QString& tipo,
                                              const QString& modelo) {
    if (directorio.trimmed().isEmpty()) return std::nullopt;
    // The folder text followed directly by the file name, as it was stored.
    ProgramaExterno p;
    // No separator is added, so the stored folder has to end in one: "C:/Averias/" gives
    // "C:/Averias/Orsina.EXE".
    p.programa = directorio + "Orsina.EXE";
    // Handed over as arguments, never through a shell: nothing in them runs.
    p.argumentos = QStringList{marca, tipo, modelo};
    p.carpeta = directorio;
    return p;
}

// Built on the first call and kept until the program ends. `item` has to equal the object name of
// the menu's QAction, or the constructor finds no action and that entry stays without its
// designer.
const QList<FormatoElectronico>& FormatosElectronicos() {
    static const QList<FormatoElectronico> f = {
        {"PresupuestoReparacion1", "Presupuesto Reparación", "PresupuestoReparacion.fe", "REPARACIONES"},
        {"FacturaReparacion1", "Factura Reparación", "FacturaReparacion.fe", "REPARACIONES"},
        {"PresupuestoVentas1", "Presupuesto Ventas", "PresupuestoVentas.fe", "CABECERAS_PRESUPUESTOS"},
        {"FacturaVentas1", "Factura Ventas", "facturaVentas.fe", "CABECERAS_FACTURAS"},
    };
    return f;
}

// Returned by reference: assigning to the result replaces the starter for every window. The
// default does not wait for the program; its result only says whether it started.
std::function<bool(const ProgramaExterno&)>& ComandosTSAT::arranca() {
    static std::function<bool(const ProgramaExterno&)> f = [](const ProgramaExterno& p) {
        return QProcess::startDetached(p.programa, p.argumentos, p.carpeta);
    };
    return f;
}

std::function<bool(const QString&)>& ComandosTSAT::abreDireccion() {
    static std::function<bool(const QString&)> f = [](const QString& d) { return QDesktopServices::openUrl(QUrl(d)); };
    return f;
}

// Empty until somebody assigns it, and that emptiness is a state of its own: AyudaWeb then uses
// the desktop's browser and sbSAM is a plain button that does not stay pressed.
std::function<NavegadorAyuda*(QWidget*)>& ComandosTSAT::creaNavegador() {
    static std::function<NavegadorAyuda*(QWidget*)> f;
    return f;
}

// The button bar and the menu of `sat` must exist already, since both are looked up here once.
ComandosTSAT::ComandosTSAT(TSAT& sat) : QObject(&sat), sat_(sat) {
    setObjectName("ComandosTSAT");
    sbOcultarMostrar = ui::toolButton(nullptr, "sbOcultarMostrar", "Hojas", "Mostrar/Ocultar Hojas de Datos");
    sbOcultarMostrar->setCheckable(true);
    sbCompatibles = ui::toolButton(nullptr, "sbCompatibles", "Compatibles", "Mostrar Aparatos en Taller");
    bbOrsina = ui::toolButton(nullptr, "bbOrsina", "Orsina", QStringLiteral("Buscar Avería en Orsina"));
    SpeedButton20 = ui::toolButton(nullptr, "SpeedButton20", "Informes", "Informes Reparaciones");
    sbSAM = ui::toolButton(nullptr, "sbSAM", "Web", "Ayuda Web");
    sbSAM->setCheckable(bool(creaNavegador()));
    sbMensajes = ui::toolButton(nullptr, "sbMensajes", "Mensajes", "Mostrar mensajes");
    SpeedButton1 = ui::toolButton(nullptr, "SpeedButton1", "Ayuda", "Indice de la Ayuda");
    QWidget* barra = sat_.findChild<QWidget*>("PanelBotonesOrden");
    auto* capa = barra ? dynamic_cast<ui::FlowLayout*>(barra->layout()) : nullptr;
    // The order of this list is the order in the bar. Without the bar the buttons become children
    // of the window, so they still have an owner.
    for (QToolButton* b : {sbOcultarMostrar, sbCompatibles, bbOrsina, SpeedButton20, sbMensajes, sbSAM, SpeedButton1}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        if (capa) capa->addWidget(b);
        else b->setParent(&sat_);
    }
    // Asked only here: an opener or window registered after this object is made does not enable
    // its button.
    sbCompatibles->setEnabled(bool(registry::entradas().TFAparatosCompatibles.Muestra));
    SpeedButton20->setEnabled(registry::FabricaVentanas::Existe("TFSelReparaciones"));
    connect(sbOcultarMostrar, &QToolButton::clicked, this, [this] { OcultaMuestraPaginas(); });
    connect(sbCompatibles, &QToolButton::clicked, this,
            [this] { ui::guard([this] { MuestraAparatosCompatibles(); }); });
    connect(bbOrsina, &QToolButton::clicked, this, [this] { ui::guard([this] { BuscaAveriaOrsina(); }); });
    connect(SpeedButton20, &QToolButton::clicked, this,
            [this] { registry::FabricaVentanas::Abre("TFSelReparaciones", &sat_); });
    connect(sbSAM, &QToolButton::clicked, this, [this] { ui::guard([this] { AyudaWeb(); }); });
    // The messages the timer would show, at once.
    connect(sbMensajes, &QToolButton::clicked, this, [] {
        ui::guard([] {
            if (DM) DM->TMensajesTimer();
        });
    });
    connect(SpeedButton1, &QToolButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(QString()); }); });

    // Each "Formatos Electrónicos" item opens its own designer.
    for (const FormatoElectronico& f : FormatosElectronicos())
        if (auto* a = sat_.menuBar()->findChild<QAction*>(f.item)) {
            // Drops every earlier connection of `triggered`, so that the item does not also run a
            // general menu handler. A handler that must survive has to be connected after this
            // constructor.
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            connect(a, &QAction::triggered, this, [this, f] { ui::guard([&] { DisenaFormato(f); }); });
        }
}

ComandosTSAT* ComandosTSAT::de(const TSAT& sat) {
    return sat.findChild<ComandosTSAT*>("ComandosTSAT", Qt::FindDirectChildrenOnly);
}

// "#FormatoElectronico" is claimed although Ejecuta has no branch for it: its items act through
// the connections made in the constructor.
bool ComandosTSAT::Atiende(const QString& destino) {
    if (destino == QLatin1String("#FormatoElectronico") || destino == QLatin1String("#SoporteElectronico") ||
        UtilidadesLote::EsLote(destino))
        return true;
    for (const auto& [d, clase] : kInformes)
        if (destino == QLatin1String(d)) return true;
    return false;
}

// Looks at the registry on each call, unlike the buttons: "#InformesAlmacen" becomes available as
// soon as "TFSelArticulos" is registered.
bool ComandosTSAT::Disponible(const QString& destino) {
    if (destino == QLatin1String("#FormatoElectronico") || destino == QLatin1String("#SoporteElectronico")) return true;
    if (UtilidadesLote::EsLote(destino)) return UtilidadesLote::EliminacionDisponible(destino);
    for (const auto& [d, clase] : kInformes)
        if (destino == QLatin1String(d)) return registry::FabricaVentanas::Existe(clase);
    return false;
}

void ComandosTSAT::Ejecuta(const QString& destino) {
    if (destino == QLatin1String("#SoporteElectronico")) {
        SoporteElectronico();
        return;
    }
    if (UtilidadesLote::EsLote(destino)) {
        // DM is not tested here because ConectaComandos makes this object only when the data
        // module exists.
        UtilidadesLote(*DM, &sat_).Ejecuta(destino);
        // The list shows what the job changed.
        sat_.SBFiltrosClick();
        return;
    }
    for (const auto& [d, clase] : kInformes)
        if (destino == QLatin1String(d)) registry::FabricaVentanas::Abre(clase, &sat_);
}

// Moves the pages' height to the list and back. With sizes 300 and 448, hiding gives 748 and 0 and
// remembers 448; the next call gives 300 and 448 again.
void ComandosTSAT::OcultaMuestraPaginas() {
    QWidget* paginas = sat_.Panel4;
    if (!paginas || !sat_.Splitter1) return;
    QList<int> tamanos = sat_.Splitter1->sizes();
    if (tamanos.size() < 2) return;
    if (tamanos[1] > 0) {
        alturaPaginas_ = tamanos[1];
        tamanos[0] += tamanos[1];
        tamanos[1] = 0;
    } else {
        // No height is remembered while the pages have not been hidden from here, for example when
        // they start at 0; 448 serves then.
        const int altura = alturaPaginas_ > 0 ? alturaPaginas_ : 448;
        tamanos[0] = std::max(0, tamanos[0] - altura);
        tamanos[1] = altura;
    }
    sat_.Splitter1->setSizes(tamanos);
    // A click has already toggled the button, so its state is set from the sizes: pressed means
    // hidden.
    sbOcultarMostrar->setChecked(tamanos[1] == 0);
}

void ComandosTSAT::AyudaWeb() {
    // The click has already changed the button, so unchecked here means that the user has just
    // released it and wants the list back.
    if (creaNavegador() && !sbSAM->isChecked()) {
        MuestraNavegador(false);
        return;
    }
    // The maker's support page is a setting; only a web address is opened.
    const QString direccion = os::readSetting("PaginaSoporte").trimmed();
    const QUrl u(direccion);
    QString falta;
    if (direccion.isEmpty()) falta = QStringLiteral("No hay ninguna página de soporte configurada.");
    else if (!u.isValid() || (u.scheme() != QLatin1String("https") && u.scheme() != QLatin1String("http")))
        falta = QStringLiteral("La página de soporte «%1» no es una dirección web.").arg(direccion);
    if (!creaNavegador()) {
        if (!falta.isEmpty()) {
            if (!direccion.isEmpty()) ui::Messages::error(falta);
        } else if (!abreDireccion()(u.toString()))
            ui::Messages::error(QStringLiteral("No se puede abrir la página «%1» en el navegador.").arg(direccion));
        return;
    }
    // A browser that already holds a page is shown again as the user left it, without loading the
    // address or needing the setting.
    if (!navegador_ || !navegador_->TienePagina()) {
        if (!falta.isEmpty()) {
            // The click pressed the button, but no browser comes up, so it is released again.
            sbSAM->setChecked(false);
            ui::Messages::error(falta);
            return;
        }
        if (!navegador_) {
            // Made once without a parent; adding it to the layout of the splitter's first pane
            // gives it an owner.
            navegador_ = creaNavegador()(nullptr);
            sat_.Splitter1->widget(0)->layout()->addWidget(navegador_);
        }
        navegador_->Abre(u);
    }
    MuestraNavegador(true);
}

void ComandosTSAT::MuestraNavegador(bool visible) {
    // Down: the browser fills the window; up: the list and the pages again.
    QWidget* grid = sat_.lista() ? sat_.lista()->DBGrid1() : nullptr;
    if (grid) grid->setVisible(!visible);
    if (navegador_) navegador_->setVisible(visible);
    QList<int> tamanos = sat_.Splitter1->sizes();
    if (tamanos.size() < 2) return;
    const int total = tamanos[0] + tamanos[1];
    // The total height stays the same. When the browser goes away, a total of 748 gives 300 for
    // the list and 448 for the pages; a total of 400 gives all of it to the pages.
    tamanos[1] = visible ? 0 : std::min(448, total);
    tamanos[0] = total - tamanos[1];
    sat_.Splitter1->setSizes(tamanos);
    sbOcultarMostrar->setChecked(tamanos[1] == 0);
}

void ComandosTSAT::BuscaAveriaOrsina() {
    db::Dataset& r = *DM->TReparaciones;
    if (!r.isActive() || r.isEmpty()) return;
    // The folder is read on each click, so a program installed meanwhile is found without a
    // restart.
    const auto p = ProgramaOrsina(utils::LeeRegistroWindows(kCarpetaOrsina), r["MARCA"].asString(),
                                  r["TIPO_APARATO"].asString(), r["MODELO"].asString());
    if (!p) {
        // Said, so that a button that starts nothing is not taken for broken.
        ui::Messages::information(
            QStringLiteral("Orsina no está instalado en este equipo: falta su carpeta de instalación (%1).")
                .arg(kCarpetaOrsina));
        return;
    }
    if (!arranca()(*p)) ui::Messages::error(QStringLiteral("No se puede ejecutar «%1».").arg(p->programa));
}

void ComandosTSAT::MuestraAparatosCompatibles() {
    const auto& muestra = registry::entradas().TFAparatosCompatibles.Muestra;
    db::Dataset& r = *DM->TReparaciones;
    // Tested again because the method is public and can be called without its button.
    if (!muestra || !r.isActive() || r.isEmpty()) return;
    muestra(&sat_, r["MARCA"].asString(), r["MODELO"].asString());
}

void ComandosTSAT::SoporteElectronico() {
    // The maker's support address is a setting; the user writes and sends
    // the mail in the desktop's mail program.
    const QString direccion = os::readSetting("CorreoSoporte").trimmed();
    if (direccion.isEmpty()) {
        ui::Messages::information(QStringLiteral("No hay ninguna dirección de soporte configurada."));
        return;
    }
    mail::EnviaCorreoMAPI(mail::ajustesCorreo(), QString(), direccion, "Consulta Taliora BRENVO", QString(),
                          "Texto consulta", QString());
}

void ComandosTSAT::DisenaFormato(const FormatoElectronico& f) {
    // The designer is a local object and is gone when Disena returns. The title is decoded from
    // UTF-8 because the table holds accented text as plain bytes.
    notify::TFEmailing w(&sat_);
    w.Disena(QString::fromUtf8(f.titulo), f.fichero, "MAESTROS", f.tabla);
}

// A second call for the same window does nothing. The new object needs no keeper here: its parent
// is `sat`.
void ConectaComandos(TSAT& sat) {
    if (!DM || ComandosTSAT::de(sat)) return;
    new ComandosTSAT(sat);
}

}  // namespace workshop
