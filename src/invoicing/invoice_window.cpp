/*
 * Runs the sales invoice window: a header, its lines and its due dates, edited through bound
 * controls, plus a ticket mode that narrows the lines to one ticket. Leaving a field or a cell
 * stores it and starts the lookups and calculations that depend on it, while dataset events take
 * the invoice number, check the stock and refresh whatever hangs from the current header. Lines
 * need a stored header with its number, so entering the grid posts the header first. The creating
 * entry points only set a flag, and the invoice is begun once the window is on screen.
 */
#include "invoicing/invoice_window.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/utils/folders.h"
#include "core/utils/money.h"
#include "core/utils/parameters.h"
#include "core/utils/tax.h"
#include "core/windows/help_viewer.h"
#include "core/windows/incident_register.h"
#include "core/windows/lookup_window.h"
#include "datamodule/areas/articles.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/stock_ops.h"
#include "invoicing/import_notes.h"
#include "invoicing/invoice_rules.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/message_captions.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "platform/ui/window_positions.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace invoicing {

namespace {

const char* const kAyudaFacturas = "FacturasdeVenta.html";
const char* const kGridLineas = "DBGridLineasFacturas";
const QString kSinNumero = QStringLiteral("No puedo obtener Número de Factura");
const QString kCarpetaFacturas = QStringLiteral("Ventas\\Facturas\\");

registry::Entradas& entradasFac() { return registry::entradas(); }

// A header edit, its caption and its width in characters (0: stretches).
struct CampoFactura {
    const char* columna;
    const char* etiqueta;
    int ancho = 0;
};

// Placed two to a row, left to right. Their number must stay odd, because cabecera() puts the
// e-mail label in the half row left free after the last one.
const CampoFactura kCliente[] = {
    {"NOMBRE", "Nombre/Valor Búsqueda"},
    {"RAZON_SOCIAL", "Razón Social"},
    {"CALLE", "Calle"},
    {"DISTRITO", "C.P.", 7},
    {"CIUDAD", "Ciudad"},
    {"PROVINCIA", "Provincia"},
    {"NIF", "NIF", 14},
    {"CODIGO_CONTABLE", "C.Contable", 14},
    {"CODIGO_ENVIO", "Dir. Envío", 4},
};
const CampoFactura kCondiciones[] = {
    {"TIPO_IVA", "Tipo IVA", 3}, {"TIPO_RE", "Tipo RE", 3}, {"DESCUENTO", "Dto.", 7},
    {"DPP", "DPP", 7},           {"BANCO", "Banco"},        {"CUENTA", "Cuenta"},
    {"CODIGO_IBAN", "IBAN"},     {"CODIGO_BIC", "BIC", 12}, {"GRUPO_DE_VENTAS", "Cta Ventas", 14},
};
// Totals and due dates follow these fields when they are left.
const QStringList kCamposCondicion{"DESCUENTO", "DPP",    "TIPO_IVA", "TIPO_RE", "DIA_PAGO1", "DIA_PAGO2", "DIA_PAGO3",
                                   "PLAZO1",    "PLAZO2", "PLAZO3",   "PLAZO4",  "PLAZO5",    "BRUTO"};
// The gross amount is typed too: leaving it recalculates the invoice.
const documents::Totales kTotales{"PanelTotales",
                                  {{"BRUTO", "Bruto"},
                                   {"IMPORTE_DESCUENTO", "Descuento"},
                                   {"IMPORTE_DPP", "Pronto Pago"},
                                   {"BASE_IMPONIBLE", "Base Imponible"},
                                   {"IVA", "% IVA"},
                                   {"CUOTA_IVA", "Cuota IVA"},
                                   {"RE", "% RE"},
                                   {"CUOTA_RE", "Cuota RE"},
                                   {"LIQUIDO", "Total Factura"}},
                                  {"BRUTO"},
                                  false,
                                  nullptr,
                                  Qt::NoFocus,
                                  true,
                                  true};

QLabel* rotulo(const QString& texto, QWidget* dueno) {
    auto* l = new QLabel(texto, dueno);
    l->setObjectName("Label_" + texto);
    return l;
}

// A header counts when a row is stored or when one is being typed, so the first invoice of an
// empty dataset passes before it is saved.
bool enFactura(const db::Dataset& f) { return f.isActive() && (!f.isEmpty() || f.isEditing()); }

// Each column as wide as its sample text or its title, whichever is wider.
void anchos(ui::DataGrid* g, const QList<QPair<QString, QString>>& muestras) {
    ui::DatasetModel* m = g->datasetModel();
    const QFontMetrics celda(g->font());
    const QFontMetrics titulo(g->horizontalHeader()->font());
    for (const auto& [campo, muestra] : muestras) {
        const int c = m->columnOf(campo);
        // A sample for a field the model does not show is passed over, so the list may name more
        // fields than the grid has.
        if (c < 0) continue;
        // A sample 60 pixels wide under a title of 72 gives a column of 72 + 14 = 86.
        m->column(c).width = qMax(celda.horizontalAdvance(muestra), titulo.horizontalAdvance(m->column(c).title)) + 14;
    }
    g->applyColumnWidths();
}

}  // namespace

// Widgets first, handlers next, datasets last: the handlers reach for the widgets, and abre()
// fills grids that construye() has made. The handlers are kept in members so that alCerrar() can
// drop each one by assigning an empty one. origen_ is the base's header source under another name.
TFFacturas::TFFacturas(TDM& dm, QWidget* parent)
    : documents::MarcoDocumento(dm, *dm.TFacturas, *dm.TLineasFactura, documents::Parte::Cliente, parent),
      facturas_(dm.TFacturas),
      vencimientos_(dm.TFacCliVen),
      origen_(origenCabecera_) {
    setObjectName("FFacturas");
    setWindowTitle("Facturas de Venta");
    configuraBusqueda({"CABECERAS_FACTURAS", {"SERIE_FACTURA", "FACTURA"}});
    construye();
    // The number comes from the series counter when the invoice is first
    // saved, in the transaction that stores the header: a save that fails (a
    // full disk) leaves no header and gives the number back.
    guardado_ = std::make_unique<dm::CambioPendiente>(dm_);
    numeroAlGuardar_ = db::ScopedHandler(*facturas_, db::DatasetEvent::BeforePost, [this](db::Dataset& f) {
        // Only a new header whose number is null or 0 takes one. An edited invoice, or one that
        // already carries a number, goes through without touching the counter.
        if (f.state() != db::DatasetState::Insert || !(f["FACTURA"].isNull() || f["FACTURA"].asInt() == 0)) return;
        guardado_->inicia();
        int numero = -1;
        guardado_->ejecuta([&] {
            // The throw leaves the handler before the field is set, so the -1 that numero starts
            // with never reaches FACTURA.
            if (!dm_.GetNumeroSerieEnTransaccion("FACTURA VENTAS", f["SERIE_FACTURA"].asString().trimmed(), numero))
                throw db::Error(kSinNumero);
        });
        f["FACTURA"].setAsInt(numero);
    });
    numeroGuardado_ = db::ScopedHandler(*facturas_, db::DatasetEvent::AfterPost, [this](db::Dataset& f) {
        // A change in progress marks the post that took a number; the post of an ordinary edit has
        // nothing to confirm.
        if (!guardado_->enCurso()) return;
        guardado_->confirma();
        // From here until its first line is stored, this invoice is known as one without lines.
        // The lines' AfterPost sets the number back to 0, and their PostError compares the current
        // header with this pair before it removes anything.
        sinLineasSerie_ = f["SERIE_FACTURA"].asString();
        sinLineasNumero_ = int(f["FACTURA"].asInt());
    });
    // Its first line that the engine cannot write (a full disk): the
    // invoice does not stay behind without lines.
    lineaGuardada_ =
        db::ScopedHandler(lineas_, db::DatasetEvent::AfterPost, [this](db::Dataset&) { sinLineasNumero_ = 0; });
    lineaFallida_ = db::ScopedHandler(lineas_, db::DatasetEvent::PostError, [this](db::Dataset&) {
        if (sinLineasNumero_ <= 0 || F()["FACTURA"].asInt() != sinLineasNumero_ ||
            F()["SERIE_FACTURA"].asString() != sinLineasSerie_)
            return;
        // The error is examined by throwing it again and catching it here, which works because the
        // event runs while the failed post is still handling its exception. With no current
        // exception there is nothing to judge and the header stays.
        try {
            if (const std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
            return;
        } catch (const db::Error& e) {
            // A line refused for another reason, such as a value that is not accepted, keeps its
            // invoice so that the user can correct the line.
            if (!e.isWriteFailure()) return;
        } catch (...) {
            return;
        }
        // Copies for the delayed message: the member is set to 0 below, and another save may
        // change both before the timer runs.
        const QString serie = sinLineasSerie_;
        const int numero = sinLineasNumero_;
        // When the header is not removed the mark stays, so the next failed line of the same
        // invoice tries again.
        if (!dm_.QuitaFacturaSinLineas(serie, numero)) return;
        sinLineasNumero_ = 0;
        // The datasets once the failed save has unwound.
        QTimer::singleShot(0, this, [this, serie, numero] {
            ui::guard([&] {
                // The line still in edit belongs to an invoice that is gone, so it is dropped
                // before the header is read again.
                if (lineas_.isEditing()) lineas_.cancel();
                facturas_->refresh();
            });
            ui::Messages::warning(QStringLiteral("La factura %1/%2 no tenía ninguna línea guardada y se ha quitado; "
                                                 "escríbala de nuevo cuando haya espacio en el disco.")
                                      .arg(serie.trimmed())
                                      .arg(numero));
        });
    });
    numeroDevuelto_ = db::ScopedHandler(*facturas_, db::DatasetEvent::PostError, [this](db::Dataset& f) {
        if (!guardado_->enCurso()) return;
        // Undoing the change takes the counter back, so the number in the field has to go as well.
        // BeforePost asks for one only when the field is null or 0; a number left here would be
        // posted without the counter knowing.
        guardado_->anula();
        // Given back: the next save takes one again.
        if (f.state() == db::DatasetState::Insert) f["FACTURA"].clear();
    });
    alMover_ = db::ScopedHandler(*facturas_, db::DatasetEvent::AfterScroll, [this](db::Dataset&) { trasMover(); });
    alInsertar_ = db::ScopedHandler(*facturas_, db::DatasetEvent::AfterInsert, [this](db::Dataset&) {
        // The focus moves only in a visible window, so an insert made before it is shown leaves it
        // alone.
        if (ui::DbEdit* s = edit("SERIE_FACTURA"); s && isVisible()) s->setFocus();
    });
    // The units of a line come after its code: the stock is checked as the
    // line is stored, with the units it goes with.
    stockLinea_ =
        db::ScopedHandler(lineas_, db::DatasetEvent::BeforePost, [this](db::Dataset& L) { compruebaStock(L); });
    // A post can change the customer, the VAT type or the closed mark without leaving the row, so
    // what a move refreshes is refreshed here too.
    cambioBruto_ = db::ScopedHandler(*facturas_, db::DatasetEvent::AfterPost, [this](db::Dataset&) {
        refrescaTotalTicket();
        trasMover();
    });
    abre();
    new ui::PositionSaver(this, "FFacturas");
}

TFFacturas::~TFFacturas() {
    // The application object outlives the window, and focus changes go on while the widgets are
    // taken down. Its connection is cut first, so the focus handler cannot run on a window half
    // destroyed.
    disconnect(qApp, nullptr, this, nullptr);
    liberaSinSalir();
}

void TFFacturas::abre() {
    abreDatasets({facturas_, &lineas_, vencimientos_});

    ui::DatasetModel* m = gridLineas()->datasetModel();
    m->setColumns({"OT", "CODIGO_RECAMBIO", "DESCRIPCION", "UNIDADES", "PRECIO", "calPrecioIVA", "BRUTO", "DESCUENTO",
                   "IMPORTE", "calImporteIVA", "NSERIE", "SERIE_ULTIMA_FACTURA", "NUMERO_ULTIMA_FACTURA", "TICKET",
                   "COSTE", "REPARACION"});
    const QList<QPair<QString, QString>> titulos{{"CODIGO_RECAMBIO", "Código"},
                                                 {"DESCRIPCION", "Descripción"},
                                                 {"UNIDADES", "Udes."},
                                                 {"PRECIO", "Precio"},
                                                 {"calPrecioIVA", "Precio IVA"},
                                                 {"BRUTO", "Bruto"},
                                                 {"DESCUENTO", "Dto."},
                                                 {"IMPORTE", "Importe"},
                                                 {"calImporteIVA", "Importe IVA"},
                                                 {"NSERIE", "Nº SERIE"},
                                                 {"SERIE_ULTIMA_FACTURA", "SERIE ULTIMA FACTURA"},
                                                 {"NUMERO_ULTIMA_FACTURA", "NUMERO ULTIMA FACTURA"}};
    for (const auto& [campo, titulo] : titulos) m->setColumnTitle(campo, titulo);
    // The two prices with VAT are shown for reference; what is typed goes into PRECIO and the
    // other stored fields.
    m->setColumnReadOnly("calPrecioIVA", true);
    m->setColumnReadOnly("calImporteIVA", true);
    // The fields' own widths (a description of 50 characters) push the
    // amounts out of sight: code to amount fit the window at 1366x768.
    anchos(gridLineas(), {{"OT", "OT-00000"},
                          {"CODIGO_RECAMBIO", "ABCDE-123456"},
                          {"DESCRIPCION", "MANDO A DISTANCIA UNIVERSAL"},
                          {"UNIDADES", "9.999,000"},
                          {"PRECIO", "99.999,99"},
                          {"calPrecioIVA", "99.999,99"},
                          {"BRUTO", "999.999,99"},
                          {"DESCUENTO", "99,99"},
                          {"IMPORTE", "999.999,99"},
                          {"calImporteIVA", "999.999,99"}});
    // The stored layout is read after the default widths are set; the other way round the defaults
    // would overwrite the user's own.
    cargaDisenoLineas();

    columnasVencimientos();
    anchos(gridVencimientos(), {{"VENCIMIENTO", "00/00/0000"}, {"IMPORTE", "99.999,99"}, {"FECHA_PAGO", "00/00/0000"}});

    // The data module's own opening work is done: nothing stays pending.
    trasMover();
}

void TFFacturas::alCerrar() {
    // The ticket mode lives in the data module and would outlast the window, so both values go
    // back to rest. The handlers go before the filter does, so nothing that happens to the
    // datasets from then on calls into a window that is closing. The lines dataset belongs to the
    // data module too and must not keep the ticket filter for its next user.
    dm_.Ventas().ModoTicketFacturas = false;
    dm_.Ventas().NumeroTicketFacturas = 0;
    alMover_ = {};
    alInsertar_ = {};
    numeroAlGuardar_ = {};
    stockLinea_ = {};
    numeroGuardado_ = {};
    numeroDevuelto_ = {};
    lineaGuardada_ = {};
    lineaFallida_ = {};
    cambioBruto_ = {};
    if (auto* t = dynamic_cast<db::TableDataset*>(&lineas_)) t->setFilter({});
}

void TFFacturas::cierraCabecera() {
    db::Dataset* d = facturas_;
    // Closing may fail, for instance when a pending edit cannot be stored. The guard takes the
    // error, and if the dataset is still open the edit is given up and it is closed again, so a
    // bad header cannot keep the window from closing.
    ui::guard([d] { d->close(); });
    if (d->isActive()) {
        if (d->isEditing()) d->cancel();
        d->close();
    }
}

void TFFacturas::guardaPendientes() {
    // The rows that hang from the header go first and the header last. An exception from a post
    // leaves the later ones undone and reaches the caller, so a command that begins with this call
    // stops there. A due date row without its date is dropped, since it has nothing to store.
    guardaLinea();
    if (vencimientos_->isActive() && vencimientos_->isEditing()) {
        if ((*vencimientos_)["VENCIMIENTO"].isNull()) vencimientos_->cancel();
        else vencimientos_->post();
    }
    if (facturas_->isActive() && facturas_->isEditing()) facturas_->post();
}

// ---- construction -------------------------------------------------------

void TFFacturas::construye() {
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(barra());
    capa->addWidget(cabecera());

    QWidget* panelLineas = creaLineas(kGridLineas);
    ui::DataGrid* gridLineas_ = gridLineas();
    gridLineas_->setLayoutFiles(utils::GetFicheroGrid(kGridLineas), utils::GetFicheroGridOriginal(kGridLineas));
    // The guard shows an error from the lookup or the calculation here, so it does not travel
    // through Qt's signal code.
    connect(gridLineas_, &ui::DataGrid::cellLeft, this,
            [this](int, int, const QString& campo) { ui::guard([&] { salidaColumna(campo); }); });

    ui::DataGrid* venc = creaVencimientos({"DBGridVencimientos", vencimientos_, true});
    // The grid does not post by itself when it loses the focus: the focus handler below does, and
    // it leaves alone a row that has no due date yet.
    venc->setPostOnExit(false);
    venc->setMaximumWidth(300);

    auto* abajo = new QHBoxLayout;
    abajo->addWidget(panelLineas, 1);
    auto* derecha = new QVBoxLayout;
    derecha->addWidget(venc, 1);
    derecha->addWidget(grupoTicket());
    abajo->addLayout(derecha);
    capa->addLayout(abajo, 1);
    capa->addWidget(totales());
    creaEstado();
    capa->addWidget(estado());

    // The navigator and the keys serve the focused grid's dataset, the header otherwise.
    navegador()->followFocus(this, origen_);
    // A press of the navigator ends with the cursor in the series, also when the button acted on
    // the dataset of a grid.
    connect(navegador(), &ui::DbNavigator::clicked, this, [this] {
        if (ui::DbEdit* s = edit("SERIE_FACTURA")) s->setFocus();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* ahora) {
        // The lines belong to a stored invoice: entering them saves the header (its number taken).
        if (ahora == gridLineas() && antes != gridLineas() && F().isActive() && F().isEditing())
            if (!ui::guard([this] { F().post(); })) {
                // The header could not be stored, so it has no number to hang lines from; the
                // cursor goes back to the header instead of staying in the grid.
                if (ui::DbEdit* s = edit("SERIE_FACTURA")) s->setFocus();
                return;
            }
        // Leaving the due dates posts a row that has its due date.
        if (antes == gridVencimientos() && ahora != gridVencimientos() &&
            !isAncestorOf(QApplication::activeModalWidget()))
            ui::guard([this] {
                if (!vencimientos_->isActive() || !vencimientos_->isEditing()) return;
                if (!(*vencimientos_)["VENCIMIENTO"].isNull()) vencimientos_->post();
            });
    });

    // The keys of the options menu are wired here. An entry added to the menu in barra() needs its
    // key in this list too, because there the shortcut is only shown.
    ui::DataWindowKeys* teclas_ = creaTeclas();
    teclas_->setHelp([] { TFHelp::MuestraTema(kAyudaFacturas); });
    teclas_->addKey(QKeyCombination(Qt::Key_F7), [this] { Busca(); });
    teclas_->addKey(QKeyCombination(Qt::Key_F8), [this] { MuestraSeguimiento(); });
    teclas_->addKey(QKeyCombination(Qt::Key_F12), [this] { RegistraIncidencia(); });
    teclas_->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_E), [this] { MuestraEfectos(); });
    teclas_->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_L), [this] { MuestraCliente(); });
    teclas_->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_O), [this] { EntradaRapida(); });
    teclas_->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F8), [this] { MuestraCaja(); });
    teclas_->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_A), [this] { MuestraAlbaranAgencia(); });
    teclas_->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_R), [this] { MuestraArticulo(); });
    resize(1200, 720);
}

QWidget* TFFacturas::barra() {
    ui::TopBar* b = creaBarra({ui::DbNavigator::First, ui::DbNavigator::Prior, ui::DbNavigator::Next,
                               ui::DbNavigator::Last, ui::DbNavigator::Insert, ui::DbNavigator::Edit,
                               ui::DbNavigator::Post, ui::DbNavigator::Cancel, ui::DbNavigator::Refresh});
    struct Boton {
        const char* nombre;
        const char* texto;
        const char* pista;
        void (TFFacturas::*accion)();
    };
    // Elimina takes an argument and does not fit the type of accion, so its button carries a null
    // one, and the click handler reads null as a call to Elimina(false).
    const Boton botones[] = {
        {"sbEliminar", "Eliminar", "Eliminar", nullptr},
        {"sbBuscar", "Buscar", "Buscar Factura", &TFFacturas::Busca},
        {"sbImprimirGrafico", "Imprimir", "Imprimir Formato Gráfico", &TFFacturas::ImprimeGrafico},
        {"sbImprimirTexto", "Imprimir Varios", "Imprimir Formato Texto", &TFFacturas::ImprimeTexto},
        {"sbArticulos", "Artículos", "Abrir Fichero Artículos", &TFFacturas::MuestraArticulo},
        {"sbRecalcular", "Recalcular", "Recalcular importes", &TFFacturas::Recalcula},
        {"sbNuevoCliente", "Nuevo Cliente", "Nuevo Cliente", &TFFacturas::NuevoCliente},
        {"sbAgencia", "Agencia", "Albarán Agencia", &TFFacturas::AlbaranAgencia},
    };
    for (const Boton& d : botones)
        b->add(d.nombre, QString::fromUtf8(d.texto), QString::fromUtf8(d.pista), [this, a = d.accion] {
            if (a) (this->*a)();
            else Elimina(false);
        });
    // The selector of documents is a registered entry that may be empty; the button is then grey,
    // and ImprimeTexto tests the entry again before calling it.
    if (QToolButton* t = b->findChild<QToolButton*>("sbImprimirTexto"))
        t->setEnabled(bool(registry::entradas().TFSelFacturas.SeleccionaDocumento));
    sbBarras_ = b->add("sbCodigoBarras", "Barras", QStringLiteral("Utilizar código de barras"));
    // The pressed state is the setting itself: salidaColumna reads it each time an article code is
    // looked up.
    sbBarras_->setCheckable(true);

    menuOpciones_ = new QMenu(this);
    menuOpciones_->setObjectName("pmOpciones");
    struct Opcion {
        const char* texto;
        QKeyCombination atajo;
        void (TFFacturas::*accion)();
    };
    const Opcion opciones[] = {
        {"Buscar", QKeyCombination(Qt::Key_F7), &TFFacturas::Busca},
        {"Mostrar Cliente", QKeyCombination(Qt::ControlModifier, Qt::Key_L), &TFFacturas::MuestraCliente},
        {"Mostrar Efectos", QKeyCombination(Qt::ControlModifier, Qt::Key_E), &TFFacturas::MuestraEfectos},
        {"Mostrar Caja", QKeyCombination(Qt::ControlModifier, Qt::Key_F8), &TFFacturas::MuestraCaja},
        {"Mostrar Seguimiento", QKeyCombination(Qt::Key_F8), &TFFacturas::MuestraSeguimiento},
        {"Registrar Incidencia", QKeyCombination(Qt::Key_F12), &TFFacturas::RegistraIncidencia},
        {"Entrada Rápida de Artículos", QKeyCombination(Qt::ControlModifier, Qt::Key_O), &TFFacturas::EntradaRapida},
        {"Muestra Albarán Agencia", QKeyCombination(Qt::ControlModifier, Qt::Key_A),
         &TFFacturas::MuestraAlbaranAgencia},
        {"Muestra Artículo Seleccionado", QKeyCombination(Qt::ControlModifier, Qt::Key_R),
         &TFFacturas::MuestraArticulo},
    };
    for (const Opcion& o : opciones) {
        QAction* a = menuOpciones_->addAction(QString::fromUtf8(o.texto));
        // The window's keys run them; the menu shows the key.
        a->setShortcut(QKeySequence(o.atajo));
        // Limited to the menu's own widget, the action does not compete with the same key in
        // creaTeclas(). Two active owners of one key make Qt call it ambiguous and run neither.
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, [this, f = o.accion] { ui::guard([this, f] { (this->*f)(); }); });
    }
    b->addOptions(menuOpciones_, "sbOpciones");
    sbImportar_ = b->add("sbImportarAlbaranes", "Importar Albaranes", "Importar Albaranes", [this] {
        // The notes are copied into a stored invoice, so the header is saved and has its number
        // before its key is passed on.
        guardaPendientes();
        if (!enFactura(F())) return;
        ImportaAlbaranes(dm_, this, int(F()["FACTURA"].asInt()), F()["SERIE_FACTURA"].asString(),
                         F()["NOMBRE"].asString());
    });
    b->addHelpAndExit([] { TFHelp::MuestraTema(kAyudaFacturas); }, this, "sbAyuda", "sbSalir");
    return b;
}

QWidget* TFFacturas::cabecera() {
    auto* caja = new QWidget(this);
    caja->setObjectName("PanelCabecera");
    auto* l = new QGridLayout(caja);
    l->setContentsMargins(4, 2, 4, 2);
    auto nuevoEdit = [this, caja](const QString& columna, int ancho) {
        const QByteArray c = columna.toUtf8();
        // The cast holds because the field is asked for as Texto. The column's bytes stay in c,
        // since the descriptor takes a bare pointer to them.
        auto* e = static_cast<ui::DbEdit*>(creaCampo(caja, {c.constData(), "", documents::TipoCampo::Texto, ancho}));
        // The mark that eventFilter looks for: an edit without it does not reach salidaCampo when
        // it is left, and changing it recalculates nothing.
        e->setProperty("salidaFactura", true);
        return e;
    };

    // Document: series, number, its description, date, warehouse, paid and closed.
    auto* doc = new QHBoxLayout;
    doc->addWidget(rotulo("Serie", caja));
    doc->addWidget(nuevoEdit("SERIE_FACTURA", 4));
    doc->addWidget(rotulo("Factura", caja));
    ui::DbEdit* numero = nuevoEdit("FACTURA", 9);
    // The number is taken from the series counter on saving, so it is shown here and never typed.
    numero->setFixedReadOnly(true);
    doc->addWidget(numero);
    ui::DbEdit* serie = nuevoEdit("LKDescripcionSerie", 0);
    serie->setFixedReadOnly(true);
    // A text that follows from the series, left out of the tab order so that typing goes straight
    // on to the date.
    serie->setFocusPolicy(Qt::NoFocus);
    doc->addWidget(serie, 1);
    doc->addWidget(rotulo("Fecha", caja));
    doc->addWidget(nuevoEdit("FECHA", 11));
    doc->addWidget(rotulo("Almacén", caja));
    doc->addWidget(nuevoEdit("ALMACEN", 3));
    ui::DbEdit* almacen = nuevoEdit("LKALMACEN", 0);
    almacen->setFixedReadOnly(true);
    almacen->setFocusPolicy(Qt::NoFocus);
    doc->addWidget(almacen, 1);
    for (const auto& [columna, texto] : {std::pair{"PAGADA", "Pagada"}, std::pair{"CERRADA", "Cerrada"}}) {
        auto* m = new ui::DbCheckBox(texto, caja);
        m->setObjectName(QString("DBCheck") + columna);
        m->bind(origen_, columna);
        doc->addWidget(m);
    }
    l->addLayout(doc, 0, 0, 1, 4);

    int fila = 1;
    for (const CampoFactura& c : kCliente) {
        // The third field gives column 0 of row 2 and the fourth column 2 of the same row; the
        // caption takes that column and the edit the next one.
        const int col = (fila - 1) % 2 * 2;
        const int f = 1 + (fila - 1) / 2;
        auto* dentro = new QHBoxLayout;
        ui::DbEdit* e = nuevoEdit(c.columna, c.ancho);
        // The customer's name is its card's key: typed in upper case, as in every document.
        if (QLatin1String(c.columna) == QLatin1String("NOMBRE")) documents::EnMayusculas(e);
        dentro->addWidget(e, c.ancho ? 0 : 1);
        if (c.ancho) dentro->addStretch(1);
        if (QLatin1String(c.columna) == QLatin1String("NOMBRE")) dentro->addWidget(botonParte(caja, "sbBuscarCliente"));
        l->addWidget(rotulo(QString::fromUtf8(c.etiqueta), caja), f, col);
        l->addLayout(dentro, f, col + 1);
        ++fila;
    }
    // Nine fields leave fila at 10, so f is 6: the e-mail label goes to row 5 beside the ninth
    // field, and the payment form starts on row 6. With an even number of fields the label would
    // land on top of the last one.
    int f = 1 + fila / 2;
    lbEmail_ = new QLabel("<email>", caja);
    lbEmail_->setObjectName("lbEmail");
    // As plain text the initial <email> is shown as it is; Qt's automatic detection could take it
    // for a tag and show nothing.
    lbEmail_->setTextFormat(Qt::PlainText);
    l->addWidget(lbEmail_, f - 1, 3);

    // Payment form and carrier: lists read on drop-down, and the windows that keep them.
    auto lista = [this, caja](const QString& columna, const char* tabla, const char* boton, const char* pista,
                              const char* clase) {
        auto* h = new QHBoxLayout;
        // Names of columns and tables cannot be query parameters, so they are put into the text.
        // They come from the two calls below, never from what the user types.
        const QString sql = QString("SELECT %1 FROM %2").arg(columna, tabla);
        const QByteArray c = columna.toUtf8();
        h->addWidget(creaCampo(caja, {c.constData(), "", documents::TipoCampo::Combo},
                               [this, sql] {
                                   QStringList l;
                                   db::Query q(dm_.DatabaseMAESTROS, sql);
                                   q.execute();
                                   while (q.next()) l << q.value(0).asString();
                                   return l;
                               }),
                     1);
        QToolButton* b = ui::toolButton(caja, boton, "...", QString::fromUtf8(pista));
        // The connection keeps clase as a bare pointer for as long as the button lives, so only
        // string literals may be passed to this function.
        connect(b, &QToolButton::clicked, this, [this, clase] { registry::FabricaVentanas::Abre(clase, this); });
        h->addWidget(b);
        return h;
    };
    l->addWidget(rotulo("Forma Pago", caja), f, 0);
    l->addLayout(lista("FORMA_PAGO", "FORMAS_DE_PAGO", "sbFormasPago", "Mantener Formas de Pago", "TFFormasDePago"), f,
                 1);
    l->addWidget(rotulo("Agencia", caja), f, 2);
    l->addLayout(lista("AGENCIA", "AGENCIAS", "sbAgencias", "Mantener Agencias", "TFAgencias"), f, 3);
    ++f;

    auto* cond = new QHBoxLayout;
    for (const CampoFactura& c : kCondiciones) {
        cond->addWidget(rotulo(QString::fromUtf8(c.etiqueta), caja));
        cond->addWidget(nuevoEdit(c.columna, c.ancho), c.ancho ? 0 : 1);
    }
    l->addLayout(cond, f++, 0, 1, 4);
    auto* plazos = new QHBoxLayout;
    plazos->addWidget(rotulo("Días Pago", caja));
    for (int i = 1; i <= 3; ++i) plazos->addWidget(nuevoEdit(QString("DIA_PAGO%1").arg(i), 3));
    plazos->addWidget(rotulo("Plazos", caja));
    for (int i = 1; i <= 5; ++i) plazos->addWidget(nuevoEdit(QString("PLAZO%1").arg(i), 4));
    plazos->addStretch(1);
    auto* notas = new ui::DbMemo(caja);
    notas->setObjectName("DBMemoNOTAS");
    notas->bind(origen_, "NOTAS");
    notas->setMaximumHeight(40);
    plazos->addWidget(rotulo("Notas", caja));
    plazos->addWidget(notas, 2);
    l->addLayout(plazos, f++, 0, 1, 4);
    l->setColumnStretch(1, 1);
    l->setColumnStretch(3, 1);
    return caja;
}

QWidget* TFFacturas::grupoTicket() {
    auto* g = new QGroupBox(QStringLiteral(" Nº Tiquet "), this);
    g->setObjectName("GroupTicket");
    auto* l = new QGridLayout(g);
    eTicket_ = new QLineEdit("0", g);
    eTicket_->setObjectName("eTicket");
    // Nine digits fit in an int, so a typed ticket cannot overflow numeroTicket(); an empty box
    // reads as 0.
    eTicket_->setValidator(new QIntValidator(0, 999999999, eTicket_));
    // textChanged and not textEdited, because fijaTicket() sets the number by code and the lines
    // have to follow that too.
    connect(eTicket_, &QLineEdit::textChanged, this, [this] { ui::guard([this] { filtraTicket(); }); });
    l->addWidget(eTicket_, 0, 0, 1, 2);
    sbTickets_ = ui::toolButton(g, "sbActivarTickets", "Activar Tickets", "Activar Tickets");
    sbTickets_->setCheckable(true);
    // The signal comes both from a click and from setChecked(), and ActivaTickets relies on that
    // when it is called by code.
    connect(sbTickets_, &QToolButton::toggled, this, [this](bool on) { ui::guard([this, on] { ActivaTickets(on); }); });
    l->addWidget(sbTickets_, 0, 2, 1, 2);
    struct Boton {
        const char* nombre;
        const char* texto;
        void (TFFacturas::*accion)();
    };
    const Boton botones[] = {
        {"sbNuevoTicket", "Nuevo Ticket", &TFFacturas::NuevoTicket},
        {"sbPrimerTicket", "Primer Ticket", &TFFacturas::PrimerTicket},
        {"sbTicketAnterior", "Ticket Anterior", &TFFacturas::TicketAnterior},
        {"sbTicketSiguiente", "Ticket Siguiente", &TFFacturas::TicketSiguiente},
        {"sbUltimoTicket", "Ultimo Ticket", &TFFacturas::UltimoTicket},
        {"sbBuscarTicket", "Buscar Ticket", &TFFacturas::BuscaTicket},
    };
    int i = 0;
    for (const Boton& b : botones) {
        QToolButton* t = ui::toolButton(g, b.nombre, b.texto, b.texto);
        connect(t, &QToolButton::clicked, this, [this, a = b.accion] { ui::guard([this, a] { (this->*a)(); }); });
        // Two buttons to a row below the number: the fourth, with i = 3, goes to row 2, column 2.
        // Six buttons fill rows 1 to 3, and the counters button follows on row 4.
        l->addWidget(t, 1 + i / 2, i % 2 * 2, 1, 2);
        ++i;
    }
    QToolButton* cero = ui::toolButton(g, "sbContadores", "0", "Contadores");
    connect(cero, &QToolButton::clicked, this, [this] { registry::FabricaVentanas::Abre("TFContadores", this); });
    l->addWidget(cero, 4, 0);
    return g;
}

QWidget* TFFacturas::totales() {
    auto* abajo = new QWidget(this);
    auto* h = new QHBoxLayout(abajo);
    h->setContentsMargins(4, 2, 4, 2);
    panelTotales_ = creaTotales(kTotales);
    panelTotales_->setParent(abajo);
    // This edit is made by creaTotales and not by the header's helper, so it lacks the mark. With
    // it, leaving a typed gross reaches salidaCampo and recalculates the invoice.
    panelTotales_->findChild<ui::DbEdit*>("DBEditBRUTO")->setProperty("salidaFactura", true);
    h->addWidget(panelTotales_, 1);
    auto* caja = new QHBoxLayout;
    caja->addWidget(rotulo("Total Ticket", abajo));
    eTotalTicket_ = new QLineEdit(abajo);
    eTotalTicket_->setObjectName("eTotalTicket");
    eTotalTicket_->setReadOnly(true);
    eTotalTicket_->setAlignment(Qt::AlignRight);
    eTotalTicket_->setMaximumWidth(120);
    caja->addWidget(eTotalTicket_);
    h->addLayout(caja);
    return abajo;
}

// ---- entry points -----------------------------------------------------

int TFFacturas::Muestra(const QString& Ser, int Num) {
    // exec() leads to showEvent, which would begin a new invoice if the flag were still set from
    // an earlier call.
    crear_ = false;
    posiciona(Ser, Num);
    return exec();
}

int TFFacturas::CreaContado() {
    crear_ = true;
    // An empty name stands for the cash customer, which nuevaFactura takes from the parameters.
    clienteCrear_.clear();
    return exec();
}

int TFFacturas::CreaFacturaCliente(const QString& Cliente) {
    crear_ = true;
    clienteCrear_ = Cliente;
    return exec();
}

void TFFacturas::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous event comes from the window system, as when a minimised window returns, and
    // must not begin an invoice. Clearing the flag before the timer is set makes one call create
    // one invoice, however often the window is shown.
    if (!crear_ || e->spontaneous()) return;
    crear_ = false;
    // Once the window is up: the customer lookup may open over it.
    QTimer::singleShot(0, this, [this] { ui::guard([this] { nuevaFactura(); }); });
}

void TFFacturas::nuevaFactura() {
    // Whatever was being typed in the previous invoice is stored before the new row takes its
    // place. If that fails, the exception ends the method here and no invoice is begun.
    guardaPendientes();
    F().append();
    if (ui::DbEdit* s = edit("SERIE_FACTURA")) s->setFocus();
    const QString cliente = clienteCrear_.isEmpty() ? Parametros.ClienteContado : clienteCrear_;
    // Set by code, the name goes through no field exit, so the customer's data and the refresh
    // that leaving the field would bring are called for here.
    F()["NOMBRE"].setAsString(cliente);
    cargaFicha(cliente);
    trasMover();
    // Saved now, so its number is taken and the first line can follow.
    F().post();
    // The header is no longer in edit by now, so the focus handler finds nothing to post when the
    // grid is entered.
    gridLineas()->setFocus();
    lineas_.append();
}

bool TFFacturas::posiciona(const QString& serie, int numero) {
    if (!F().isActive()) return false;
    // The values go in the order of the key, series and then number. False means that no such
    // invoice was found, or above, that the header is closed.
    return F().findKey({db::Value(serie), db::Value(numero)});
}

// ---- scrolling and field exits --------------------------------------------

void TFFacturas::trasMover() {
    // Brings all that depends on the header row up to date. It runs on opening, after a move, a
    // post or a deletion, and when the customer changes, so it must also cope with having no
    // invoice at all: the label and the colour then go back to their initial state.
    const bool hay = enFactura(F());
    // A closed invoice takes no more delivery notes.
    if (sbImportar_) sbImportar_->setEnabled(hay && !F()["CERRADA"].asBool());
    QString email = QStringLiteral("<email>");
    QString nombre = hay ? F()["NOMBRE"].asString() : QString();
    if (hay) {
        const db::Value v = db::Query::scalar(
            dm_.DatabaseMAESTROS, "SELECT COALESCE(EMAIL, '') FROM CLIENTES WHERE NOMBRE = :N", {{"N", nombre}});
        // A name that is not on file gives null and leaves the <email> text, while a customer on
        // file without an address gives an empty string and an empty label.
        if (!v.isNull()) email = v.asString();
    }
    // ImprimeGrafico passes the text of this label on as the address, so it is more than
    // decoration.
    if (lbEmail_) lbEmail_->setText(email);
    if (ui::DbEdit* n = edit("NOMBRE")) {
        const QColor c = hay ? dm_.Clientes().ColorAlertaCliente(nombre) : QColor();
        // Without an alert the empty style removes the colour that the previous customer left.
        n->setStyleSheet(c.isValid() ? QString("QLineEdit { background-color: %1; }").arg(c.name()) : QString());
    }
    dm_.Ventas().TFacturasAfterScroll(F());
    refrescaTotalTicket();
}

bool TFFacturas::eventFilter(QObject* watched, QEvent* event) {
    // Only marked edits count, and only while the window is not hidden: the focus an edit loses as
    // the window goes away neither stores nor recalculates.
    if (event->type() == QEvent::FocusOut)
        if (auto* e = qobject_cast<ui::DbEdit*>(watched))
            if (e->property("salidaFactura").toBool() && !isHidden()) ui::guard([this, e] { salidaCampo(e); });
    if (event->type() == QEvent::FocusIn)
        if (auto* e = qobject_cast<ui::DbEdit*>(watched))
            if (e->link().fieldName() == QLatin1String("RAZON_SOCIAL")) ui::guard([this] { entradaRazonSocial(); });
    return QDialog::eventFilter(watched, event);
}

void TFFacturas::salidaCampo(ui::DbEdit* e) {
    // Passing through a field of an invoice that is not being edited must not open an edit or
    // start a lookup.
    if (!F().isActive() || !F().isEditing()) return;
    // When the text cannot be stored, the field still holds its old value, and nothing should be
    // worked out from it.
    if (!e->store()) return;
    const QString campo = e->link().fieldName();
    const QString texto = e->text();
    // The shared address logic goes first, and when it answers true the exit ends here. A column
    // it claims never reaches the branches below, which matters when a new one is added.
    if (salidaDireccion(campo, texto)) return;
    if (campo == QLatin1String("NOMBRE")) {
        trasMover();
    } else if (campo == QLatin1String("CODIGO_ENVIO")) {
        // The entry may be empty, and then the typed code stays. It stays as well when the search
        // returns anything but 1, so a cancelled choice does not wipe the field.
        if (auto& busca = entradasFac().TFBuscaDirEnvio.Busca) {
            QString codigo, agencia;
            if (busca(F()["NOMBRE"].asString(), codigo, agencia) == 1) F()["CODIGO_ENVIO"].setAsString(codigo);
        }
    } else if (kCamposCondicion.contains(campo)) {
        // Due dates are redone together with the totals, since a change of discount, tax or terms
        // moves both.
        dm_.Ventas().CalculosFacturayVencimientos(F(), *vencimientos_);
    }
}

void TFFacturas::salidaColumna(const QString& campo) {
    db::Dataset& L = lineas_;
    if (!L.isActive() || !L.isEditing()) return;
    // Without a header to ask, the user's own warehouse and an empty customer serve for the
    // lookups.
    const QString almacen = enFactura(F()) ? F()["ALMACEN"].asString() : ParametrosUsuario.Almacen;
    const QString cliente = enFactura(F()) ? F()["NOMBRE"].asString() : QString();
    if (campo == QLatin1String("CODIGO_RECAMBIO")) {
        if (L["CODIGO_RECAMBIO"].asString().trimmed().isEmpty()) return;
        const int tipo = dm_.Ventas().BuscaTipoPrecio(cliente);
        if (dm_.Articulos().BuscaRecambios(almacen, L, tipo, false, sbBarras_->isChecked())) {
            // The family discount is looked up only after an article was found, with the code as
            // it stands in the line by then. A result of 0 does not overwrite the discount the
            // line already has.
            const double dto = dm_.Articulos().GetDescuentoFamiliaArticulo(cliente, L["CODIGO_RECAMBIO"].asString());
            if (dto > 0) L["DESCUENTO"].setAsDouble(dto);
        }
    } else if (campo == QLatin1String("DESCRIPCION")) {
        // The search by description is for lines without a code. Once an article is chosen its
        // text can be reworded freely without the search opening again.
        if (L["CODIGO_RECAMBIO"].asString().trimmed().isEmpty() && !L["DESCRIPCION"].asString().trimmed().isEmpty())
            dm_.Articulos().BuscaRecambiosporDescripcion(almacen, L, dm_.Ventas().BuscaTipoPrecio(cliente), false);
    }
    // Runs for whichever column was left, so typed units, prices and discounts are worked out too.
    // The state is tested again because a lookup has had the line in its hands.
    if (L.isEditing()) dm_.Stock().CalculosLinea(L);
}

// A line of an article that keeps stock takes its units out of the
// invoice's warehouse (unless it comes from a repair or an order): with no
// negative stock allowed, more units than the warehouse holds are refused.
void TFFacturas::compruebaStock(db::Dataset& L) {
    if (Parametros.StockNegativo || !enFactura(F())) return;
    const QString codigo = L["CODIGO_RECAMBIO"].asString().trimmed();
    // A line without a code is free text and has no stock. Codes that begin with cnn_, in lower
    // case, are not checked either.
    if (codigo.isEmpty() || codigo.startsWith(QLatin1String("cnn_"))) return;
    for (const char* origen : {"REPARACION", "PEDIDO"})
        if (!L[origen].isNull() && L[origen].asInt() != 0) return;
    const double unidades = L["UNIDADES"].asDouble();
    // Zero or negative units take nothing out of the warehouse, so a return of goods is stored
    // whatever the stock.
    if (unidades <= 0) return;
    // What an edited line held is back in the warehouse by now (its effects are taken back first).
    if (unidades <= dm_.Reparaciones().HayStockRecambio(F()["ALMACEN"].asString(), codigo)) return;
    // With 5 units in the warehouse a line of 5 has already returned, and one of 6 gets here. The
    // exception is what stops the post; it carries no text, as the user has just been told the
    // reason.
    ui::Messages::information(QStringLiteral("No hay stock de este artículo."));
    throw db::Abort();
}

// ---- toolbar and menu ------------------------------------------------------

QString TFFacturas::preguntaElimina(const db::Dataset& d, bool teclado) const {
    // The dataset is recognised by its address, and whatever is not the header is spoken of as a
    // line.
    const QString que = &d == facturas_ ? QStringLiteral("esta Factura?") : QStringLiteral("esta Linea de la Factura?");
    return (teclado ? QStringLiteral("¿Desea eliminar ") : QStringLiteral("Desea eliminar ")) + que;
}

void TFFacturas::elimina(db::Dataset& d) {
    if (d.isEditing()) d.cancel();
    d.deleteRecord();
    // Another invoice may now be the current one, with its own address, alert colour and closed
    // mark.
    trasMover();
}

void TFFacturas::ImprimeTexto() {
    guardaPendientes();
    if (const auto& seleccion = registry::entradas().TFSelFacturas.SeleccionaDocumento) seleccion(this);
}

void TFFacturas::ImprimeGrafico() {
    guardaPendientes();
    if (!enFactura(F())) return;
    // With this parameter on, the payment state has to be settled first. Cancelling returns before
    // the invoice is changed or closed.
    if (Parametros.EstadoPago) {
        ui::Message m;
        m.kind = ui::MessageKind::Confirmation;
        m.caption = QStringLiteral("Pago Factura");
        m.text = QStringLiteral("Por favor, establezca el estado de pago de la factura");
        m.buttons = {ui::Result::Yes, ui::Result::No, ui::Result::Cancel};
        const ui::ButtonCaptions botones(
            {QStringLiteral("Pagada"), QStringLiteral("Pendiente"), QStringLiteral("Cancelar")});
        const ui::Result r = ui::Messages::show(m).result;
        if (r != ui::Result::Yes && r != ui::Result::No) return;
        const bool pagada = r == ui::Result::Yes;
        // The header is written only when the answer differs from what it holds.
        if (F()["PAGADA"].asBool() != pagada) {
            F().edit();
            F()["PAGADA"].setAsBool(pagada);
            F().post();
        }
    }

    // Closed as it is given to print, before the template is chosen: a
    // cancelled chooser leaves it closed. A closed invoice is put into edit
    // too, so a user who may not change it is told so and nothing prints.
    if (!F().isEditing()) F().edit();
    F()["CERRADA"].setAsBool(true);
    F().post();

    const QString serie = F()["SERIE_FACTURA"].asString();
    const int numero = int(F()["FACTURA"].asInt());
    // Three places are tried in turn for the template: the customer's own, the one in the
    // parameters, and the name Standard. The result is where the chooser starts.
    const dm::TFormatosCliente propios = dm_.Clientes().getFormatosCliente(F()["NOMBRE"].asString());
    QString formato = propios.FacturaVentas;
    if (formato.isEmpty()) formato = Parametros.ForCliFacturaVentas;
    if (formato.isEmpty()) formato = QStringLiteral("Standard");
    imprime({kCarpetaFacturas,
             "WHERE (!SERIE_FACTURA = :Ser) AND (!FACTURA = :Fac)",
             {db::Value(serie), db::Value(numero)},
             formato,
             lbEmail_->text(),
             true});
}

void TFFacturas::Recalcula() {
    // The gross is summed from the table, so the line still being typed has to be stored before it
    // or its amount would be left out.
    guardaLinea();
    if (!enFactura(F())) return;
    // Every line of the invoice, whatever ticket the grid shows.
    const double bruto = BrutoFactura(dm_.DatabaseMAESTROS, F()["SERIE_FACTURA"].value(), F()["FACTURA"].value());
    if (!F().isEditing()) F().edit();
    // The gross goes in before the calculation, in the same order as when it is typed and left.
    F()["BRUTO"].setAsMoney(bruto);
    dm_.Ventas().CalculosFacturayVencimientos(F(), *vencimientos_);
    F().post();
}

void TFFacturas::NuevoCliente() {
    // The name that comes back is written into the header, which must already be in edit.
    if (!F().isActive() || !F().isEditing()) return;
    auto& alta = entradasFac().TFClientes.AltaCliente;
    if (!alta) return;
    // The typed name goes in as a proposal, and the same variable brings back the name of the new
    // card. BuscaCliente then works with that name.
    QString nombre = F()["NOMBRE"].asString();
    alta(this, nombre);
    F()["NOMBRE"].setAsString(nombre);
    if (ui::DbEdit* n = edit("NOMBRE")) n->setFocus();
    BuscaCliente();
}

void TFFacturas::AlbaranAgencia() {
    if (!enFactura(F())) return;
    auto& envio = entradasFac().TFAlbaranesAgencia.Envio;
    if (!envio) return;
    // Read from the list on screen, so a carrier just chosen counts even if the header has not
    // stored it.
    const ui::DbComboBox* agencia = combo("AGENCIA");
    // The reference is F/ and the number, without the series: F/15 for invoice 15.
    // MuestraAlbaranAgencia asks with the same text, so the two must change together.
    envio(this, agencia ? agencia->currentText() : QString(), F()["NOMBRE"].asString(),
          "F/" + F()["FACTURA"].asString(), F()["CODIGO_ENVIO"].asString());
}

void TFFacturas::MuestraEfectos() {
    if (!enFactura(F())) return;
    // A registered entry may be empty, and the command then does nothing; the other commands that
    // open a window through entradasFac() behave alike. Here the customer goes by RAZON_SOCIAL,
    // whereas MuestraCliente passes NOMBRE.
    if (auto& m = entradasFac().TFCartera.MuestraEfectosCliente)
        m(this, F()["RAZON_SOCIAL"].asString(), F()["SERIE_FACTURA"].asString(), int(F()["FACTURA"].asInt()));
}

void TFFacturas::MuestraCliente() {
    if (!enFactura(F())) return;
    if (auto& m = entradasFac().TFClientes.Muestra) m(this, F()["NOMBRE"].asString());
}

void TFFacturas::MuestraCaja() {
    if (!enFactura(F())) return;
    auto& caja = entradasFac().TFCaja.Entrada;
    if (!caja) return;
    const QString serie = F()["SERIE_FACTURA"].asString();
    const int numero = int(F()["FACTURA"].asInt());
    // The proposed amount is the invoice's total and the text names the invoice: series A and
    // number 15 give N/Fra. Ventas A/15.
    caja(this, serie, numero, F()["LIQUIDO"].asDouble(), QString("N/Fra. Ventas %1/%2").arg(serie).arg(numero),
         F()["FORMA_PAGO"].asString());
}

void TFFacturas::MuestraSeguimiento() {
    if (!enFactura(F())) return;
    auto& m = entradasFac().TFMantenimientoMovimientos.Muestra;
    if (!m) return;
    registry::MovimientoDocumento mov;
    mov.cliente = F()["RAZON_SOCIAL"].asString();
    mov.serie = F()["SERIE_FACTURA"].asString();
    mov.documento = F()["FACTURA"].asString();
    mov.descripcion = "N/Fra Ventas" + F()["FACTURA"].asString();
    mov.orden = 1;
    mov.fecha = F()["FECHA"].asDate();
    mov.tipo = QStringLiteral("V");
    // The sign is turned round: an invoice of 121 goes in as -121.
    mov.importe = -F()["LIQUIDO"].asDouble();
    m(this, mov);
}

void TFFacturas::RegistraIncidencia() {
    if (!enFactura(F())) return;
    TFRegistroIncidencia r(&dm_.DatabaseMAESTROS, this);
    r.registra("FV", int(F()["FACTURA"].asInt()), {}, false);
}

void TFFacturas::MuestraAlbaranAgencia() {
    if (!enFactura(F())) return;
    if (auto& m = entradasFac().TFAlbaranesAgencia.Muestra) m(this, "F/" + F()["FACTURA"].asString());
}

void TFFacturas::MuestraArticulo() {
    // Works from the current line and not from the header, so without lines there is no article to
    // show.
    if (!lineas_.isActive() || lineas_.isEmpty()) return;
    if (auto& m = entradasFac().TFRMArticulos.Muestra) m(this, lineas_["CODIGO_RECAMBIO"].asString());
}

// ---- tickets ----------------------------------------------------------------

int TFFacturas::numeroTicket() const { return eTicket_->text().toInt(); }
bool TFFacturas::modoTicket() const { return sbTickets_->isChecked(); }
// Setting the text is what changes the ticket: the box's signal runs filtraTicket. Writing the
// number already shown emits nothing, so the lines are not read again.
void TFFacturas::fijaTicket(int numero) { eTicket_->setText(QString::number(numero)); }

void TFFacturas::ActivaTickets(bool activo) {
    // When called by code, the button is switched first and its signal comes back here with both
    // states equal, so the work below runs once whichever way the mode was changed.
    if (sbTickets_->isChecked() != activo) {
        sbTickets_->setChecked(activo);  // runs this again through its toggle
        return;
    }
    // What is being typed is stored under the mode it was typed in, before the filter and the
    // layout change beneath it.
    guardaPendientes();
    dm_.Ventas().ModoTicketFacturas = activo;
    dm_.Ventas().NumeroTicketFacturas = numeroTicket();
    cargaDisenoLineas();
    // The totals of the whole invoice are hidden while one ticket is shown; the ticket's own total
    // is in a box outside this panel and stays.
    panelTotales_->setVisible(!activo);
    filtraTicket();
}

void TFFacturas::filtraTicket() {
    dm_.Ventas().NumeroTicketFacturas = numeroTicket();
    if (auto* t = dynamic_cast<db::TableDataset*>(&lineas_)) {
        const QString filtro = modoTicket() ? QStringLiteral("TICKET = :TICKET") : QString();
        // From one ticket to the next the filter's text is the same and only the parameter
        // changes, so comparing texts would miss a step from 7 to 8; in ticket mode the filter is
        // therefore always set again. Outside it, an unchanged empty filter saves reading the
        // lines anew.
        if (t->filter() != filtro || modoTicket()) {
            // The line being typed belongs to the ticket shown until now, so it is stored before
            // the new filter can leave it out.
            if (t->isActive() && t->isEditing()) t->post();
            t->setFilter(filtro, {{"TICKET", numeroTicket()}});
            if (t->isActive()) t->refresh();
        }
    }
    refrescaTotalTicket();
}

void TFFacturas::refrescaTotalTicket() {
    if (!eTotalTicket_) return;
    // Outside ticket mode the box is left blank, since a 0 would read as the total of a ticket.
    if (!modoTicket() || !enFactura(F()) || !lineas_.isActive()) {
        eTotalTicket_->clear();
        return;
    }
    // The lines are summed from the table, but the VAT type is that of the header on screen. This
    // is why posting either the header or a new filter leads back here.
    const double total = TotalTicket(dm_.DatabaseMAESTROS, F()["SERIE_FACTURA"].value(), F()["FACTURA"].value(),
                                     numeroTicket(), F()["TIPO_IVA"].asString());
    eTotalTicket_->setText(TextoImporte(total) + QStringLiteral(" €"));
}

int TFFacturas::ticketExtremo(bool mayor) const {
    // 0 also stands for having no invoice, the same answer as for an invoice whose lines carry no
    // ticket.
    if (!enFactura(F())) return 0;
    return ExtremoTicket(dm_.DatabaseMAESTROS, F()["SERIE_FACTURA"].value(), F()["FACTURA"].value(), mayor);
}

void TFFacturas::NuevoTicket() {
    int n = 0;
    // If the counter gives no number, the ticket on screen stays as it was.
    if (dm_.GetNumero("TICKET", n)) fijaTicket(n);
}

void TFFacturas::TicketAnterior() {
    // Goes down one by one, whether or not that ticket has lines here, and stops at 1 because 0
    // means no ticket.
    if (numeroTicket() > 1) fijaTicket(numeroTicket() - 1);
}

void TFFacturas::TicketSiguiente() {
    // The highest ticket of the invoice is the limit: if it is 12, then 11 moves on to 12 and 12
    // stays. Without ticketed lines the limit is 0 and nothing moves.
    if (numeroTicket() < ticketExtremo(true)) fijaTicket(numeroTicket() + 1);
}

void TFFacturas::UltimoTicket() {
    if (modoTicket()) fijaTicket(ticketExtremo(true));
}

void TFFacturas::PrimerTicket() {
    if (modoTicket()) fijaTicket(ticketExtremo(false));
}

void TFFacturas::BuscaTicket() {
    if (!modoTicket()) return;
    QString serie;
    int numero = 0;
    if (FacturaDeTicket(dm_.DatabaseMAESTROS, numeroTicket(), serie, numero)) {
        // Pending changes are stored only when the ticket has been found, so a vain search touches
        // nothing, and before the move, which leaves the row they belong to. The filter stays on
        // the same ticket.
        guardaPendientes();
        posiciona(serie, numero);
    }
}

void TFFacturas::cargaDisenoLineas() {
    // The suffix, spelled this way, is part of the names under which the layouts are kept. With
    // another spelling the stored ticket layouts would no longer be found.
    const QString nombre = QString(kGridLineas) + (modoTicket() ? "TIKET" : "");
    gridLineas()->setLayoutFiles(utils::GetFicheroGrid(nombre), utils::GetFicheroGridOriginal(nombre));
    gridLineas()->loadLastLayout();
}

// ---- parts ------------------------------------------------------------------

ui::DbEdit* TFFacturas::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit" + columna); }
// Controls are found by their object name, a prefix followed by the column. A column without such
// a control gives null, which callers have to test.
ui::DbComboBox* TFFacturas::combo(const QString& columna) const {
    return findChild<ui::DbComboBox*>("DBCombo" + columna);
}
// cabecera() gives this name to the boxes of PAGADA and CERRADA.
QCheckBox* TFFacturas::marca(const QString& columna) const { return findChild<QCheckBox*>("DBCheck" + columna); }

}  // namespace invoicing
