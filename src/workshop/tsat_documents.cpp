/*
 * Prints, exports and sends the documents of the window's current order. A print button first
 * posts what is pending through guardaPendientes, then hands the order to the printing functions
 * together with serviciosImpresion, whose callbacks let them ask for a template, print it and
 * change the order's process. The template chooser is one window shared by these runs and by
 * InformesAuxiliares. For an SMS, CargaMenuSMS notes which phone field had the focus and
 * EnviaSMSManual uses that note afterwards. ConectaDocumentos has to run before
 * ConectaAvisosVentana, which takes the notices object from the DocumentosTSAT it made.
 */
#include "workshop/tsat_documents.h"

#include "common/parameters.h"
#include "core/mail/compose_window.h"
#include "core/output/output_folders.h"
#include "core/output/document_output.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/startup/restrictions.h"
#include "datamodule/areas/purchasing.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/dm.h"
#include "notify/windows/sms_window.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/report/report.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "workshop/repair_flow.h"
#include "workshop/printing/flow_notices.h"
#include "workshop/editing/order_pages.h"
#include "workshop/tsat.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace workshop {

namespace {

using workshop::PaginaReparacion;

// The order as the window holds it: every field of the dataset, in field
// order, with what the user typed and has not saved yet.
db::Params camposOrden(const db::Dataset& rep) {
    db::Params out;
    for (const db::Field* f : rep.fields()) out.emplace_back(f->name(), f->value());
    return out;
}

// The window has an order: a stored one, or one being typed in.
bool hayOrden(const db::Dataset* rep) { return rep && rep->isActive() && (rep->isEditing() || !rep->isEmpty()); }

// The user's own sender and reply-to, which the rest of the window's mail
// uses; the general record's are never loaded.
void firmaAvisos(notify::AvisosReparacion& a) {
    // Sender and reply-to fall back separately: a user with an own sender but no reply-to sends
    // from that sender with the general reply-to.
    a.usuario = ParametrosUsuario.Usuario;
    a.de = ParametrosUsuario.DE.isEmpty() ? Parametros.De : ParametrosUsuario.DE;
    a.respuesta = ParametrosUsuario.Responder_a.isEmpty() ? Parametros.Respuesta : ParametrosUsuario.Responder_a;
}

// The output's services the program provides, where nothing installed them.
void instalaSalida() {
    // These services belong to one instance for the whole process. The connection is replaced by
    // each new window, while a mail composer that is already installed is kept.
    output::Servicios& s = output::SalidaDocumentos::instancia().servicios;
    s.conexion = &DM->DatabaseMAESTROS;
    if (!s.componeCorreo)
        s.componeCorreo = [](const QString& codigo, const QString& para, output::DatosCorreo& c) {
            // The fields are read after the window closes but before it is destroyed. Any result
            // other than 1 leaves `c` untouched and reports that there is no mail to send.
            mail::TFMsg f(QApplication::activeWindow());
            if (f.EnviaMail(codigo, para) != 1) return false;
            c.de = f.eDe->text();
            c.para = f.Para();
            c.asunto = f.eAsunto->text();
            c.texto = f.mMensaje->toPlainText();
            c.responderA = f.eRespuesta->text();
            return true;
        };
}

}  // namespace

// Read once, in the constructor; a function assigned later has no effect on a window that already
// has its DocumentosTSAT.
std::function<notify::ServiciosAviso()>& DocumentosTSAT::serviciosAviso() {
    static std::function<notify::ServiciosAviso()> f;
    return f;
}

DocumentosTSAT::DocumentosTSAT(TSAT& sat) : QObject(&sat), sat_(sat) {
    setObjectName("DocumentosTSAT");
    avisos_ = std::make_unique<notify::AvisosReparacion>(
        *DM, serviciosAviso() ? serviciosAviso()() : notify::ServiciosAviso{});
    instalaSalida();
    // Kept apart so that the destructor can recognise its own connection without asking DM, which
    // may be gone by then.
    conexion_ = &DM->DatabaseMAESTROS;
    construyeBotones();
}

DocumentosTSAT::~DocumentosTSAT() {
    // The data module goes with the window: the output forgets its connection.
    output::Servicios& s = output::SalidaDocumentos::instancia().servicios;
    // Only its own connection is cleared: a window made later may have put another one there,
    // which must stay.
    if (s.conexion == conexion_) s.conexion = nullptr;
}

DocumentosTSAT* DocumentosTSAT::de(const TSAT& sat) {
    return sat.findChild<DocumentosTSAT*>("DocumentosTSAT", Qt::FindDirectChildrenOnly);
}

// When PanelSuperior has no horizontal layout, neither the buttons nor pmSMS are made, and
// CargaMenuSMS needs pmSMS.
void DocumentosTSAT::construyeBotones() {
    QWidget* barra = sat_.PanelSuperior;
    auto* fila = barra ? qobject_cast<QHBoxLayout*>(barra->layout()) : nullptr;
    if (!fila) return;
    sbImprimirGrafico = ui::toolButton(barra, "sbImprimirGrafico", "Imprimir", "Imprimir Formato Gráfico");
    SpeedButton19 = ui::toolButton(barra, "SpeedButton19", "Agrupado", "Imprimir Resguardo Agrupado");
    sbPrintVarios = ui::toolButton(barra, "sbPrintVarios", "Varios", "Imprimir Varios Documentos");
    // Asked once, like the agency button below, so these openers have to be registered before this
    // object is made.
    sbPrintVarios->setEnabled(bool(registry::entradas().TFSelReparaciones.SeleccionaDocumento));
    SpeedButton8 = ui::toolButton(barra, "SpeedButton8", "PDF", "Generar PDF");
    SpeedButton23 = ui::toolButton(barra, "SpeedButton23", "SMS", "Enviar SMS");
    sbAlbaranAgencia = ui::toolButton(barra, "sbAlbaranAgencia", "Agencia", "Albarán de Agencia");
    sbAlbaranAgencia->setEnabled(bool(registry::entradas().TFAlbaranesAgencia.Envio));
    QWidget* antes = sat_.sbPopUpMenu ? static_cast<QWidget*>(sat_.sbPopUpMenu) : sat_.SBSalir;
    int donde = antes ? fila->indexOf(antes) : -1;
    // The buttons go in front of the menu button, or of the exit button without one, in the order
    // of this list. With that button at index 5 they take 5 to 10 and it moves to 11. When neither
    // is in the row, -1 adds them at the end.
    for (QToolButton* b :
         {sbImprimirGrafico, SpeedButton19, sbPrintVarios, SpeedButton8, SpeedButton23, sbAlbaranAgencia})
        fila->insertWidget(donde < 0 ? -1 : donde++, b);
    connect(sbAlbaranAgencia, &QToolButton::clicked, this, [this] { AlbaranAgencia(); });

    connect(sbImprimirGrafico, &QToolButton::clicked, this, [this] { ImprimeReparacion(); });
    // Same run as the print button: the kind of output comes from the template chooser, not from
    // the button.
    connect(SpeedButton8, &QToolButton::clicked, this, [this] { ImprimeReparacion(); });
    connect(SpeedButton19, &QToolButton::clicked, this, [this] { ImprimeResguardoAgrupado(); });
    connect(sbPrintVarios, &QToolButton::clicked, this, [this] { ImprimeVariosDocumentos(); });

    pmSMS = new QMenu(&sat_);
    pmSMS->setObjectName("pmSMS");
    connect(SpeedButton23, &QToolButton::clicked, this, [this] {
        // Filled on each click, so templates added or renamed since the last time appear.
        CargaMenuSMS();
        // An empty menu would open and close with nothing said.
        if (pmSMS->isEmpty()) ui::Messages::information(QStringLiteral("No hay ningún mensaje SMS configurado."));
        else pmSMS->popup(QCursor::pos());
    });
}

// Goes by the page's object name and not by its index, so tabs can be moved freely. A renamed page
// falls to Otra without any message.
PaginaReparacion DocumentosTSAT::PaginaActiva() const {
    const QWidget* p = sat_.PageControl1 ? sat_.PageControl1->currentWidget() : nullptr;
    const QString n = p ? p->objectName() : QString();
    if (n == "TabSheetResguardo") return PaginaReparacion::Resguardo;
    if (n == "TabSheetCondiciones") return PaginaReparacion::Condiciones;
    if (n == "TabSheetPresupuesto") return PaginaReparacion::Presupuesto;
    if (n == "TabSheetReparacion") return PaginaReparacion::Reparacion;
    if (n == "TabSheetFacturas") return PaginaReparacion::Facturas;
    return PaginaReparacion::Otra;
}

// Callers read NUMERO only after this returned true, because with no order there is no row to read
// it from. The sets being edited are posted one after another, the order's own row last; a failure
// leaves those before it posted.
bool DocumentosTSAT::guardaPendientes() {
    db::Dataset* rep = DM ? DM->TReparaciones : nullptr;
    if (!hayOrden(rep)) {
        ui::Messages::information(QStringLiteral("No hay ninguna reparación seleccionada."));
        return false;
    }
    // A failed post stops here: nothing is printed from rows the database lacks.
    for (db::Dataset* d :
         {static_cast<db::Dataset*>(DM->TLineasReparacion), static_cast<db::Dataset*>(DM->TLineasPresupuesto),
          static_cast<db::Dataset*>(DM->TReparacionesDocumentos),
          static_cast<db::Dataset*>(DM->TReparacionesIncidencias),
          static_cast<db::Dataset*>(DM->TReparacionesMovimientos), rep})
        if (d && d->isActive() && d->isEditing()) d->post();
    return true;
}

TFSelInformeFormato& DocumentosTSAT::selector() {
    // The window's chooser of the run, kept with its last choice.
    auto* sel = sat_.findChild<TFSelInformeFormato*>();
    // A new chooser becomes a child of the window, so the next call finds it instead of making
    // another, and it goes with the window.
    return sel ? *sel : *new TFSelInformeFormato(&sat_);
}

// Two of the callbacks hold `this`, so the result must not outlive this object; each run asks for
// a fresh one.
workshop::ServiciosImpresion DocumentosTSAT::serviciosImpresion() {
    workshop::ServiciosImpresion s;
    // Formato, salidas and formatoExportacion are written whatever the user did, so the caller has
    // to go by the returned value: true only when the chooser ended with 1.
    s.eligeFormato = [this](const QString& carpeta, const std::optional<QString>& preseleccion, QString& formato,
                            TSalidasImpresion& salidas, int& formatoExportacion) {
        TFSelInformeFormato* sel = &selector();
        if (preseleccion) sel->FormatoSeleccionado = *preseleccion;
        // Remembered because the chooser can come back with no template. If "Normal" was marked
        // and none is chosen, the caller gets an empty name, yet "Normal" is marked again next
        // time.
        const QString marcado = sel->FormatoSeleccionado;
        // The preselected template has the focus: Space takes it.
        QTimer::singleShot(0, sel, [sel, marcado] {
            // Queued before the chooser opens and run by its event loop, when the buttons of this
            // folder are there. With `sel` as context it is dropped if the chooser is destroyed
            // first.
            for (QToolButton* b : sel->botonesFormato())
                if (b->text().compare(marcado, Qt::CaseInsensitive) == 0) b->setFocus();
        });
        const int r = sel->SeleccionaNombreFormato(output::formatosDocumentos() + output::normalizaCarpeta(carpeta));
        formato = sel->FormatoSeleccionado;
        salidas = sel->SalidasImpresion;
        formatoExportacion = sel->formatoExportacion();
        // Kept as the next call's preselection.
        if (formato.isEmpty()) sel->FormatoSeleccionado = marcado;
        return r == 1;
    };
    s.imprime = [](const QString& carpeta, const QString& formato, const QString& condicion, int formatoExportacion,
                   const QList<db::Value>& valores, TSalidasImpresion salidas, const QString& destinatario) {
        ImprimeDocumento(carpeta, formato, condicion, formatoExportacion, valores, salidas, destinatario);
    };
    s.preguntaSiNo = [](const QString& pregunta) { return ui::Messages::askYes(pregunta); };
    s.cambiaProceso = [this](int proceso) { sat_.CambiaProceso(proceso); };
    s.avisaError = [](const QString& mensaje) { ui::Messages::error(mensaje); };
    return s;
}

void DocumentosTSAT::ImprimeReparacion() {
    ui::guard([this] {
        if (!guardaPendientes()) return;
        db::Dataset& rep = *DM->TReparaciones;
        // The active page goes along because the same button serves receipt, estimate, repair and
        // invoice.
        workshop::ImprimeReparacion(*DM, rep["NUMERO"].asInt(), PaginaActiva(), Parametros, serviciosImpresion());
        // The run can change the order's process through its callback, so the row is read again;
        // not during an edit, where typed values would be at stake.
        if (rep.isActive() && !rep.isEditing()) rep.refresh();
    });
}

void DocumentosTSAT::ImprimeResguardoAgrupado() {
    ui::guard([this] {
        if (!guardaPendientes()) return;
        workshop::ImprimeResguardoAgrupado(DM->DatabaseMAESTROS, (*DM->TReparaciones)["NUMERO"].asInt(),
                                           serviciosImpresion());
    });
}

void DocumentosTSAT::ImprimeVariosDocumentos() {
    ui::guard([this] {
        auto& selecciona = registry::entradas().TFSelReparaciones.SeleccionaDocumento;
        // The opener is tested first, so nothing is posted when there is no window to open.
        if (!selecciona || !guardaPendientes()) return;
        QString carpeta;
        // Receipt and conditions share one folder. On any other page the folder stays empty and
        // the selection window is still opened.
        switch (PaginaActiva()) {
        case PaginaReparacion::Resguardo:
        case PaginaReparacion::Condiciones: carpeta = "Reparaciones/Resguardos/"; break;
        case PaginaReparacion::Presupuesto: carpeta = "Reparaciones/Presupuestos/"; break;
        case PaginaReparacion::Reparacion: carpeta = "Reparaciones/Reparaciones/"; break;
        case PaginaReparacion::Facturas: carpeta = "Reparaciones/Facturas/"; break;
        default: break;
        }
        selecciona(&sat_, carpeta);
    });
}

void DocumentosTSAT::AlbaranAgencia() {
    ui::guard([this] {
        auto& envio = registry::entradas().TFAlbaranesAgencia.Envio;
        if (!envio || !guardaPendientes()) return;
        workshop::TPaginasOrden* p = sat_.paginas();
        // Takes the text shown in the page's control, not the dataset's value. A missing control,
        // or one that is neither an edit nor a combo box, gives an empty text.
        auto texto = [p](const char* campo) {
            QWidget* w = p ? p->control(campo) : nullptr;
            if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
            if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
            return QString();
        };
        // The reference is "R/" and the order number: order 1234 goes as "R/1234".
        envio(&sat_, texto("AGENCIA"), (*DM->TReparaciones)["NOMBRE"].asString(), "R/" + texto("NUMERO"),
              texto("CODIGO_ENVIO"));
    });
}

// Needs no order and posts nothing. It uses the shared chooser, so the template taken here is also
// the one marked in the next print run that brings no preselection.
void DocumentosTSAT::InformesAuxiliares() {
    ui::guard([this] {
        TFSelInformeFormato& sel = selector();
        const QString carpeta = output::formatosInformes() + "Auxiliares/";
        if (sel.SeleccionaNombreFormato(carpeta) != 1) return;
        const QString formato = sel.FormatoSeleccionado;
        const TSalidasImpresion salidas = sel.SalidasImpresion;
        // An accepted chooser can still mean no output: no template, no destination, or the cancel
        // mark among the destinations.
        if (formato.isEmpty() || salidas.vacio() || salidas.contiene(tsiCancelar)) return;
        report::Report informe;
        informe.load(carpeta + formato + ".fr3");
        output::SalidaDocumentos::instancia().ImprimeListado(informe, formato, salidas, sel.formatoExportacion());
    });
}

void DocumentosTSAT::CargaMenuSMS() {
    // Which number the user clicked into before opening the menu: the
    // order page's edit of that column (or a control inside it).
    foco_ = notify::TelefonoEnfocado::Otro;
    // Climbs from the focused widget to the window. If the focus is in an inner editor of
    // "DBEditFAX", the first turn finds no known name and continues, the second sets Fax and
    // stops. With no match, Otro remains.
    for (const QWidget* w = sat_.focusWidget(); w && w != &sat_; w = w->parentWidget()) {
        const QString n = w->objectName();
        if (n == "TELEFONO1" || n == "DBEditTELEFONO1") foco_ = notify::TelefonoEnfocado::Telefono1;
        else if (n == "FAX" || n == "DBEditFAX") foco_ = notify::TelefonoEnfocado::Fax;
        else continue;
        break;
    }
    // Also deletes the old actions, which the menu owns, and their connections with them.
    pmSMS->clear();
    ui::guard([this] {
        for (const notify::PlantillaSMS& p : notify::PlantillasSMS(DM->DatabaseMAESTROS)) {
            QAction* a = pmSMS->addAction(p.titulo);
            a->setData(p.destino);
            // The lambda needs its own copy, since the template list is gone by the time the user
            // picks an item.
            const QString titulo = p.titulo;
            connect(a, &QAction::triggered, this, [this, titulo] { EnviaSMSManual(titulo); });
        }
    });
}

// Posts nothing, unlike the print runs: the message is made from the fields as they stand in the
// window, unsaved ones included. The phone field is the one noted when the menu was last filled.
void DocumentosTSAT::EnviaSMSManual(const QString& titulo) {
    ui::guard([&] {
        db::Dataset* rep = DM ? DM->TReparaciones : nullptr;
        if (!hayOrden(rep)) {
            ui::Messages::information(QStringLiteral("No hay ninguna reparación seleccionada."));
            return;
        }
        const notify::Aviso sms = notify::PreparaSMSManual(DM->DatabaseMAESTROS, camposOrden(*rep), titulo, foco_);
        // Set again before each message, so a change of user or sender since the start-up counts.
        firmaAvisos(*avisos_);
        notify::TFEvioSMS ventana(&sat_);
        notify::EnviaSMSManual(*avisos_, (*rep)["NUMERO"].asInt(), sms, ventana);
    });
}

// A second call for the same window does nothing. The print key is bound to the same method as the
// button, so both post pending changes first.
void ConectaDocumentos(TSAT& sat) {
    if (!DM || DocumentosTSAT::de(sat)) return;
    auto* d = new DocumentosTSAT(sat);
    sat.acciones().llena(d, nullptr, {{AccionTecla::ImprimeReparacion, [d] { d->ImprimeReparacion(); }}});
}

// Does nothing until the window has its DocumentosTSAT. The sender is set before the notices are
// connected to the repair flow, and both the flow and the manual SMS then work with the same
// object.
void ConectaAvisosVentana(TSAT& sat, ServiciosFlujo& s) {
    DocumentosTSAT* d = DocumentosTSAT::de(sat);
    if (!d || !DM) return;
    firmaAvisos(d->avisos());
    ConectaAvisos(s, *DM->TReparaciones, d->avisos());
}

}  // namespace workshop
