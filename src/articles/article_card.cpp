/*
 * Builds and runs the article card, a tabbed window whose editors and grids are bound to the
 * datasets of the shared data module. The constructor creates the widgets first and then opens the
 * data, because the opening step finds editors, grids and labels by object name. From then on,
 * scrolling or changing the article refreshes the free captions, the serial difference and the
 * pending units. Windows of other areas are reached through registered entries, which are tested
 * before use because they may be empty. Closing saves pending work and takes back the hooks placed
 * in shared objects; a refused save keeps the card open.
 */
#include "articles/article_card.h"

#include "articles/article_figures.h"
#include "articles/article_lookup.h"
#include "articles/card_parts.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/restrictions.h"
#include "core/utils/folders.h"
#include "core/windows/document_library.h"
#include "core/windows/help_viewer.h"
#include "core/windows/lookup_window.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/purchasing.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <iterator>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantMap>

#include <algorithm>

namespace articles {

// Set by abre once the datasets are open and cleared when they are closed. It is one flag for the
// whole program, not one per window.
bool FichaArticulosAbierta = false;

namespace {

const char* const kAyudaFicha = "Articulos.html";
const char* const kPreguntaBorrarBoton = "Desea eliminar este dato ?";
const char* const kPreguntaBorrarTecla = "¿Desea eliminar este dato";
const char* const kPreguntaCancelar = "Anular los cambios efectuados?";
const QColor kAzulCielo(0xa6, 0xca, 0xf0);

// A short way to reach the registry, looked up at each call so that entries registered later are
// also seen.
registry::Entradas& e() { return registry::entradas(); }

// The caption of free value `n` while the article's family names none.
QString CaptionValorLibre(int n) { return QString("Valor libre %1").arg(n); }

// The columns whose edits are only open with the parameter EditarStock.
const char* const kCifrasStock[] = {
    "STOCK",           "ACUMULADO_ENTRADAS", "FECHA_ULTIMA_ENTRADA",    "FECHA_ULTIMO_PEDIDO",
    "VENTAS_UNIDADES", "VENTAS_PESETAS",     "VENTA_ANTERIOR_UNIDADES", "VENTA_ANTERIOR_PESETAS"};

const cards::DefinicionFicha kFichaArticulos{.nombre = "FRMArticulos",
                                             .titulo = QStringLiteral("Ficha de Artículo"),
                                             .origen = "TArticulos",
                                             .ayuda = kAyudaFicha,
                                             .barraPropia = true,
                                             .preguntaTeclas = QString::fromUtf8(kPreguntaBorrarTecla),
                                             .ancho = 1000,
                                             .alto = 680};

}  // namespace

// The parts structure takes the data source the base class has already created, along with a
// callback to CargaImagen, so the shared builders of the header and pages can work for this
// window. It must be filled before construye, which passes it to them.
TFRMArticulos::TFRMArticulos(TDM& dm, QWidget* parent)
    : cards::MarcoFicha(dm, kFichaArticulos, parent), partes_{this,    origen_,
                                                              this,    [this](const QString& f) { CargaImagen(f); },
                                                              nullptr, {}} {
    // The order matters: construye creates the named widgets, the read-only rule is applied to the
    // datasets, and abre then opens them and sets up the widgets it finds by name.
    construye();
    if (!ModificarArticulos)
        ui::setReadOnlyWhileOpen(this, {dm_.TArticulos, dm_.TArtProv, dm_.TAlmacenes, dm_.TArtSeries, dm_.TEquivalentes,
                                        dm_.TArtInv, dm_.TArtMod, dm_.TArtDoc});
    abre();
    soltar_ = std::make_unique<TDropTarget>(this, this);
    auto* posicion = new ui::PositionSaver(this, "FRMArticulos");
    posicion->setMagnet(32);
}

TFRMArticulos::~TFRMArticulos() {
    // The application object outlives the card and reports every change of focus. Disconnecting
    // first keeps focoMovido from running while the widgets are being taken down.
    disconnect(qApp, nullptr, this, nullptr);
    soltar_.reset();
    // Freed without closing (its owner went first): nothing pending survives.
    if (!cerrada_) ui::guard([this] { cierra(false); });
}

db::Dataset& TFRMArticulos::articulos() const { return *dm_.TArticulos; }

// Does nothing when no report chooser is registered; construye disables the button in the same
// case.
void TFRMArticulos::InformesArticulo() {
    const auto& informe = registry::entradas().TFSelArticulos.SeleccionaInforme;
    if (informe) ui::guard([&] { informe(this, codigo()); });
}

// A dataset that is being edited counts even if it is empty, so the first article typed into an
// empty table already has a code. When there is no current article the result is an empty string,
// which the callers treat as nothing to do.
QString TFRMArticulos::codigo() const {
    const db::Dataset& a = *dm_.TArticulos;
    return a.isActive() && (a.isEditing() || !a.isEmpty()) ? a["CODIGO_ARTICULO"].asString() : QString();
}

void TFRMArticulos::abre() {
    db::Dataset& a = *dm_.TArticulos;
    // Registered before the datasets are opened, so that any scroll raised by the opening already
    // fills the pending figures.
    manejadores_.emplace_back(a, db::DatasetEvent::AfterScroll, [this](db::Dataset&) { calculaPendientes(); });
    QStringList familias;
    // Guarded on its own: if the families cannot be read, the combo gets an empty list and the
    // card still opens.
    ui::guard([&] { dm_.Clientes().CargaComboTabla("FAMILIAS", "FAMILA", familias); });
    if (ui::DbComboBox* f = combo("FAMILIA")) f->setItems(familias);
    // The list abiertos_ ties this call to the closing in cierra, which receives the same member.
    AbreDatasetsArticulo({dm_.TArticulos, dm_.TArtProv, dm_.TAlmacenes, dm_.TArtSeries, dm_.TEquivalentes, dm_.TArtInv,
                          dm_.TArtMod, dm_.TArtDoc},
                         abiertos_);
    FichaArticulosAbierta = true;
    // The purchasing area is given a callback that holds this window's pointer. It must be emptied
    // again in cierra, or it would later call a card that no longer exists.
    dm_.Compras().Desfase = [this] { Desfase(); };
    manejadores_.emplace_back(*dm_.TArtSeries, db::DatasetEvent::BeforeDelete, [this](db::Dataset& s) {
        // The serials may not fall below the stock.
        if (!dm_.TArticulos->isActive() || dm_.TArticulos->isEmpty()) return;
        // The count is taken before the row goes. With a stock of 5 and 5 serials the deletion is
        // refused, since 4 would remain; with 6 serials it is allowed. Throwing db::Abort from the
        // handler is what stops the deletion.
        if (qint64(dm_.TArticulos->fieldByName("STOCK").asDouble()) >= s.recordCount()) {
            ui::Messages::information("Stock insuficiente para borrar serie.");
            throw db::Abort();
        }
    });
    // The stock figures follow the EditarStock parameter, read once here, so a change to it takes
    // effect the next time a card is opened.
    for (const char* c : kCifrasStock)
        if (ui::DbEdit* ed = edit(c)) ed->setFixedReadOnly(!Parametros.EditarStock);
    // Works on the grids that nuevaRejilla collected while the pages were built, so it has to come
    // after construye.
    PreparaRejillas(rejillas_);
    if (ui::DataGrid* g = grid("DBGridAlmacenes")) {
        // The warehouse code can never be edited in this grid, while the stock column follows the
        // same parameter as the figures beside it.
        g->datasetModel()->setColumnReadOnly("ALMACEN", true);
        g->datasetModel()->setColumnReadOnly("STOCK", !Parametros.EditarStock);
        // Beside the figures: the stock in sight without scrolling, unless the user laid it out.
        if (!QFileInfo::exists(utils::GetFicheroGrid(g->objectName())))
            for (int c = 0; c < g->model()->columnCount(); ++c)
                if (g->columnWidth(c) > 120) g->setColumnWidth(c, 120);
    }
    if (ui::DataGrid* g = grid("DBGridEquivalentes")) g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each pick list is loaded under its own guard, so one unreadable table leaves that list empty
    // without stopping the rest of the opening.
    auto lista = [this](const char* tabla, const char* campo) {
        QStringList l;
        ui::guard([&] { dm_.Clientes().CargaComboTabla(tabla, campo, l); });
        return l;
    };
    if (ui::DataGrid* g = grid("DBGridProveedores"))
        g->datasetModel()->setPickList("PROVEEDOR", lista("PROVEEDORES", "NOMBRE"));
    if (ui::DataGrid* g = grid("DBGridModelos")) g->datasetModel()->setPickList("MODELO", lista("MODELOS", "MODELO"));
    if (ui::DataGrid* g = grid("DBGridDocumentos")) {
        ui::DatasetModel* m = g->datasetModel();
        m->setColumnReadOnly("ID", true);
        m->setColumnReadOnly("DOCUMENTO", true);
        windows::MuestraIconoDocumento(*m, *dm_.TArtDoc, "ID", "DOCUMENTO");
    }
    // Brings the captions and the serial difference into line with the article that is current
    // once everything is open and set up.
    articuloMovido();
}

// The callback undoes what abre set outside the window: the global flag, the purchasing hook and
// the dataset handlers, whose lambdas all hold this pointer. The history query belongs to the card
// alone and is closed with them. The guarda argument says whether pending edits are to be saved;
// the destructor passes false.
void TFRMArticulos::cierra(bool guarda) {
    CierraDatasetsArticulo(abiertos_, dm_.TArticulos, guarda, [this] {
        FichaArticulosAbierta = false;
        dm_.Compras().Desfase = nullptr;
        manejadores_.clear();
        qr_->close();
    });
}

// Without a source the editor is bound to the article itself; the inventory group passes its own.
ui::DbEdit* TFRMArticulos::nuevoEdit(QWidget* dueno, const QString& columna, db::DataSource* origen) {
    return EditArticulo(dueno, columna, origen ? origen : origen_);
}

// Passes rejillas_ along with the grid's description, so that abre can prepare all the grids in
// one call.
ui::DataGrid* TFRMArticulos::nuevaRejilla(const QString& nombre, const QString& dataset, const QStringList& campos,
                                          const QList<QPair<QString, QString>>& titulos) {
    return CreaRejillaArticulo(dm_, nombre, dataset, campos, titulos, rejillas_);
}

void TFRMArticulos::construye() {
    barra_ = new ui::CardToolbar(navegador(), this);
    barra_->setDeleteQuestion(QString::fromUtf8(kPreguntaBorrarBoton));
    barra_->setCancelQuestion(QString::fromUtf8(kPreguntaCancelar));
    barra_->setAction(ui::CardToolbar::New, [this] { NuevoArticulo(); });
    barra_->setAction(ui::CardToolbar::Search, [this] { BuscaArticulo(); });
    QList<BotonArticulo> botones = BotonesComunes();
    // The two equivalence buttons go after the first seven common ones. The second position
    // already counts the first insertion, so both end up side by side. The common list must hold
    // at least seven entries for these positions to be valid.
    botones.insert(
        7, {"btnEstableceEquivalencia", "=", "Establecer equivalencia", -1, [this] { EstableceEquivalencia(); }});
    botones.insert(8, {"btnEliminaEquivalencia", "≠", "Eliminar equivalencia", -1, [this] { EliminaEquivalencia(); }});
    botones << BotonArticulo{"btnTarifas", "Tarifas", "Consultar Tarifas Proveedores", -1,
                             [this] { registry::FabricaVentanas::Abre("TFTarifasProveedores", this); }}
            << BotonArticulo{"btnInformes", "Informes", "Informes Cliente", -1, [this] { InformesArticulo(); }}
            << BotonArticulo{"btnEtiquetas", "Etiquetas", "Imprimir Etiquetas Formato Gráfico", -1,
                             [this] { ImprimeEtiquetas(); }}
            << BotonArticulo{"btnAyuda", "?", "Indice de la Ayuda", -1, [] { TFHelp::MuestraTema(kAyudaFicha); }}
            << BotonArticulo{"btnSalir", "Salir", "Salir", -1, [this] { done(QDialog::Accepted); }};
    usaBarra(CreaBarraArticulo(this, barra_, botones));
    // Whether a button is enabled is decided once, while the card is built, so the windows behind
    // it must be registered before then.
    if (QToolButton* t = boton("btnTarifas")) t->setEnabled(registry::FabricaVentanas::Existe("TFTarifasProveedores"));
    if (QToolButton* t = boton("btnInformes"))
        t->setEnabled(bool(registry::entradas().TFSelArticulos.SeleccionaInforme));

    // The header is built after the pages, as the tab order goes.
    monta(
        {
            {"General", [this] { return paginaGeneral(); }},
            {"Stocks", [this] { return paginaStocks(); }},
            {"Equivalencias", [this] { return paginaEquivalencias(); }},
            {QStringLiteral("Números de Serie"), [this] { return paginaSeries(); }},
            {"Compras", [this] { return paginaCompras(); }},
            {"Documentos", [this] { return paginaDocumentos(); }},
            {"Biblioteca", [this] { return paginaBiblioteca(); }},
        },
        [this] { return CreaCabeceraArticulo(partes_, true); });
    // The history is read only while its page shows.
    connect(paginas(), &QTabWidget::currentChanged, this, [this](int) {
        // The page is recognised by its object name, not its position, so tabs can be reordered
        // but TabDocumentos must keep its name. Leaving the page closes the history query, and
        // coming back runs it again for the article then current.
        ui::guard([this] {
            if (paginas()->currentWidget()->objectName() == QLatin1String("TabDocumentos"))
                MuestraHistorial(historial_->currentIndex());
            else qr_->close();
        });
    });

    // This connection covers the whole application, so focoMovido also hears of focus changes in
    // other windows. The destructor removes it.
    connect(qApp, &QApplication::focusChanged, this, &TFRMArticulos::focoMovido);
    connect(origen_, &db::DataSource::scrolled, this, [this] { articuloMovido(); });
    connect(origen_, &db::DataSource::activeChanged, this, [this] { articuloMovido(); });
    connect(origen_, &db::DataSource::recordChanged, this, [this](db::Field* f) {
        // A null field is taken as a change that may touch anything. Otherwise only calculated
        // fields, whose names begin with "cal", and the family matter here, because the captions
        // of the free values come from them. Other edits skip the refresh.
        if (!f || f->name().startsWith("cal") || f->name() == QLatin1String("FAMILIA")) articuloMovido();
    });
    teclas().addKey(QKeyCombination(Qt::Key_F7), [this] { BuscaArticulo(); });
}

QWidget* TFRMArticulos::paginaGeneral() {
    auto* p = new QWidget;
    p->setObjectName("TabGeneral");
    auto* l = new QGridLayout(p);
    // The price block returns the row from which the layout below is worked out: the right-hand
    // column spans fila + 2 rows from the top, and the inventory goes in the row after them.
    // Adding price rows therefore needs no change here.
    const int fila = CreaPreciosArticulo(partes_, p, l);
    // Family, VAT type, the family's free values, accounts and groups.
    auto* derecha = new QGridLayout;
    // The running row fd continues where the family and VAT block ended, and the free values and
    // accounts each advance it by one.
    int fd = CreaFamiliaIvaArticulo(partes_, p, derecha, 0);
    for (int i = 1; i <= 5; ++i, ++fd) {
        // The label gets the name LabelPRE1 to LabelPRE5 because articuloMovido looks it up to
        // replace this provisional caption with the family's own.
        derecha->addWidget(RotuloArticulo(CaptionValorLibre(i), p, QString("LabelPRE%1").arg(i)), fd, 0);
        derecha->addWidget(nuevoEdit(p, QString("PRE%1").arg(i)), fd, 1, 1, 2);
    }
    const std::pair<const char*, const char*> cuentas[] = {
        {"SUBCTA_VENTAS", "Subcuenta Ventas"},         {"SUBCTA_COMPRAS", "Subcuenta Compras"},
        {"SUBCTA_ABONO_VENTAS", "Scta. Abono Ventas"}, {"SUBCTA_ABONO_COMPRAS", "Scta. Abono Compras"},
        {"GRUPO_VENTAS", "Grupo de Ventas"},           {"GRUPO_COMPRAS", "Grupo de Compras"},
    };
    for (const auto& [c, t] : cuentas) {
        derecha->addWidget(RotuloArticulo(QString::fromUtf8(t), p), fd, 0);
        derecha->addWidget(nuevoEdit(p, c), fd++, 1, 1, 2);
    }
    l->addLayout(derecha, 0, 5, fila + 2, 1);

    // The year's units and values of the article's equivalence group.
    auto* inventario = new QGroupBox(" Inventario ", p);
    inventario->setObjectName("GroupInventario");
    auto* li = new QGridLayout(inventario);
    db::DataSource* inv = dm_.Origen("TArtInv");
    li->addWidget(RotuloArticulo("Inicial", inventario), 0, 0);
    li->addWidget(nuevoEdit(inventario, "STOCK_INICIAL", inv), 1, 0);
    const char* meses[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
    const char* nombres[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                             "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    for (int m = 0; m < 12; ++m) {
        li->addWidget(RotuloArticulo(nombres[m], inventario), 0, m + 1);
        // Column 0 holds the opening stock, so month m sits in column m + 1. January, with m = 0,
        // takes column 1, with field UENE in row 1 and VENE in row 2.
        li->addWidget(nuevoEdit(inventario, QString("U") + meses[m], inv), 1, m + 1);
        li->addWidget(nuevoEdit(inventario, QString("V") + meses[m], inv), 2, m + 1);
    }
    l->addWidget(inventario, fila + 2, 0, 1, 6);
    l->setRowStretch(fila + 3, 1);
    return p;
}

QWidget* TFRMArticulos::paginaStocks() {
    auto* p = new QWidget;
    p->setObjectName("TabStocks");
    auto* h = new QHBoxLayout(p);
    h->addWidget(nuevaRejilla("DBGridAlmacenes", "TAlmacenes",
                              {"LKNOMBRE_ALMACEN", "ALMACEN", "SITUACION", "STOCK", "FECHA_RECUENTO", "STOCK_RECUENTO"},
                              {{"LKNOMBRE_ALMACEN", "NOMBRE ALMACEN"},
                               {"ALMACEN", "AL"},
                               {"FECHA_RECUENTO", "F.RECUENTO"},
                               {"STOCK_RECUENTO", "STOCK REC."}}),
                 1);
    auto* l = new QGridLayout;
    const std::pair<const char*, const char*> cifras[] = {
        {"STOCK", "Stock Actual"},
        {"STOCK_MINIMO", "Stock Mínimo"},
        {"STOCK_MAXIMO", "Stock Máximo"},
        {"UNIDADES_REPOSICION", "Unidades Reposición"},
        {"UNIDADES_EN_PEDIDO", "Unidades en Pedido"},
        {"UNIDADES_RESERVADAS", "Unidades Reservadas"},
        {"ACUMULADO_ENTRADAS", "Acumulado Entradas"},
        {"FECHA_ULTIMA_ENTRADA", "Fecha Ultima Entrada"},
        {"FECHA_ULTIMO_PEDIDO", "Fecha Ultimo Pedido"},
        {"VENTAS_UNIDADES", "Ventas Actual Ud"},
        {"VENTAS_PESETAS", "Ventas Actual €"},
        {"VENTA_ANTERIOR_UNIDADES", "Ventas Anterior Ud"},
        {"VENTA_ANTERIOR_PESETAS", "Ventas Anterior €"},
    };
    // Two columns of figures, so the card keeps within a 768-pixel screen.
    const int filas = int(std::size(cifras) + 1) / 2;
    int f = 0;
    for (const auto& [c, t] : cifras) {
        // The 13 figures give 7 rows. Each figure uses two grid columns, caption and editor:
        // figure 8 has 8 / 7 = 1, so its caption is in column 2, its editor in column 3, and its
        // row is 8 % 7 = 1.
        const int columna = f / filas * 2;
        l->addWidget(RotuloArticulo(QString::fromUtf8(t), p), f % filas, columna);
        l->addWidget(nuevoEdit(p, c), f % filas, columna + 1);
        ++f;
    }
    // The second column of figures is shorter, so the next row is reset to the height of the first
    // one and what follows starts below both.
    f = filas;
    auto* control = new ui::DbCheckBox("Controlar Stock", p);
    control->setObjectName("DBCheckCONTROL_STOCK");
    control->bind(origen_, "CONTROL_STOCK");
    l->addWidget(control, f++, 0, 1, 2);
    // The captions open the pending documents.
    for (const auto& [nombre, texto] : {std::pair{"LabelPendientesServir", "Pendientes de Servir"},
                                        std::pair{"LabelPendienteRecibir", "Pendiente de Recibir"}}) {
        QLabel* r = RotuloArticulo(QString::fromUtf8(texto), p, nombre);
        r->setToolTip("Doble clic muestra documentos");
        // A plain label has no click signal, so its mouse events are caught in eventFilter, which
        // recognises it by object name.
        r->installEventFilter(this);
        l->addWidget(r, f, 0);
        // The value label takes its name from the caption's, LabelPendientesServir giving
        // ValorPendientesServir. calculaPendientes looks up exactly those names, so renaming a
        // caption means changing the lookup too.
        l->addWidget(RotuloArticulo(QString(), p, QString(nombre).replace("Label", "Valor")), f++, 1);
    }
    auto* pendientes = new QGroupBox(" En documentos pendientes de Facturar ", p);
    pendientes->setObjectName("GroupPendientesFacturar");
    auto* lp = new QGridLayout(pendientes);
    lp->addWidget(RotuloArticulo("Albaranes Venta", pendientes), 0, 0);
    lp->addWidget(RotuloArticulo(QString(), pendientes, "ValorAlbaranesVenta"), 0, 1);
    lp->addWidget(RotuloArticulo("Reparaciones", pendientes), 1, 0);
    lp->addWidget(RotuloArticulo(QString(), pendientes, "ValorReparaciones"), 1, 1);
    // The figures of this group stay blank until the button is pressed, and are not recalculated
    // when the article changes.
    auto* calcular = new QPushButton("Calcular", pendientes);
    calcular->setObjectName("btnCalcular");
    connect(calcular, &QPushButton::clicked, this, [this] { ui::guard([this] { Calcular(); }); });
    lp->addWidget(calcular, 2, 0, 1, 2);
    l->addWidget(pendientes, f++, 0, 1, 2);
    l->setRowStretch(f, 1);
    h->addLayout(l);
    return p;
}

QWidget* TFRMArticulos::paginaEquivalencias() {
    auto* p = new QWidget;
    p->setObjectName("TabEquivalencias");
    auto* h = new QHBoxLayout(p);
    auto* ve = new QVBoxLayout;
    ve->addWidget(RotuloArticulo("Equivalentes", p));
    ve->addWidget(
        nuevaRejilla("DBGridEquivalentes", "TEquivalentes", {"CODIGO_ARTICULO", "DESCRIPCION_ARTICULO", "STOCK"}, {}));
    auto* vm = new QVBoxLayout;
    vm->addWidget(RotuloArticulo("Modelos", p));
    vm->addWidget(nuevaRejilla("DBGridModelos", "TArtMod", {"MODELO"}, {}));
    h->addLayout(ve, 2);
    h->addLayout(vm, 1);
    return p;
}

QWidget* TFRMArticulos::paginaSeries() {
    auto* p = new QWidget;
    p->setObjectName("TabSeries");
    auto* v = new QVBoxLayout(p);
    auto* h = new QHBoxLayout;
    auto* series = new ui::DbCheckBox("Controlar Series", p);
    series->setObjectName("DBCheckSERIES");
    series->bind(origen_, "SERIES");
    h->addWidget(series);
    h->addWidget(RotuloArticulo("Desfase de unidades:", p));
    QLabel* desfase = RotuloArticulo("0", p, "LabelDesfase");
    // A label does not paint its own background by default. Without this the blue or red that
    // Desfase sets would not show.
    desfase->setAutoFillBackground(true);
    desfase->setMinimumWidth(60);
    h->addWidget(desfase);
    h->addStretch(1);
    v->addLayout(h);
    v->addWidget(nuevaRejilla("DBGridSeries", "TArtSeries",
                              {"SERIE", "SITUACION", "STOCK", "F_ENTRADA", "SERIE_FACTURA", "NUMERO_FACTURA",
                               "OBSERVACIONES", "PRECIO_GARANTIA"},
                              {{"SERIE_FACTURA", "NS"}, {"NUMERO_FACTURA", "FACTURA"}}),
                 1);
    return p;
}

QWidget* TFRMArticulos::paginaCompras() {
    auto* p = new QWidget;
    p->setObjectName("TabCompras");
    auto* v = new QVBoxLayout(p);
    ui::DataGrid* g =
        nuevaRejilla("DBGridProveedores", "TArtProv", {"DEFECTO", "PROVEEDOR", "PRECIO", "PLAZO", "REF_PROVEEDOR"},
                     {{"DEFECTO", "D"}, {"PRECIO", "COSTE"}});
    g->setToolTip("Doble click para asignar proveedor por defecto");
    // A double click chooses the supplier; a key edits the cell.
    g->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(g, &QAbstractItemView::doubleClicked, this, [this] { ui::guard([this] { ProveedorPorDefecto(); }); });
    v->addWidget(g, 1);
    auto* h = new QHBoxLayout;
    h->addWidget(RotuloArticulo("Ultima Factura", p));
    h->addWidget(nuevoEdit(p, "SERIE_ULTIMA_FACTURA"));
    h->addWidget(nuevoEdit(p, "NUMERO_ULTIMA_FACTURA"));
    auto* devolucion = new ui::DbCheckBox(QStringLiteral("Devolución"), p);
    devolucion->setObjectName("DBCheckDEVOLUCION");
    devolucion->bind(origen_, "DEVOLUCION");
    h->addWidget(devolucion);
    auto* pedidos = new QPushButton("Abrir pedidos a proveedor", p);
    pedidos->setObjectName("btnPedidos");
    // Disabled when no orders window is registered; AbrePedidos tests the same entry again before
    // calling it.
    pedidos->setEnabled(bool(e().TFPedidos.Muestra));
    connect(pedidos, &QPushButton::clicked, this, [this] { ui::guard([this] { AbrePedidos(); }); });
    h->addWidget(pedidos);
    h->addStretch(1);
    v->addLayout(h);
    v->addWidget(RotuloArticulo("Notas", p));
    auto* notas = new ui::DbMemo(p);
    notas->setObjectName("DBMemoNOTAS");
    notas->bind(origen_, "NOTAS");
    v->addWidget(notas, 1);
    return p;
}

QWidget* TFRMArticulos::paginaDocumentos() {
    auto* p = new QWidget;
    p->setObjectName("TabDocumentos");
    auto* v = new QVBoxLayout(p);
    historial_ = new QTabBar(p);
    historial_->setObjectName("TabHistorial");
    for (const QString& t : TitulosHistorial()) historial_->addTab(t);
    // Connected after the tabs are added on purpose. Adding the first tab makes it current and
    // raises this signal, and MuestraHistorial would then use qr_ before it is created below.
    connect(historial_, &QTabBar::currentChanged, this, [this](int i) { ui::guard([&] { MuestraHistorial(i); }); });
    v->addWidget(historial_);
    // The query starts without SQL and closed; MuestraHistorial supplies both the statement and
    // the article. It is read only, because the grid shows documents that belong to other windows.
    qr_ = new db::QueryDataset(&dm_.DatabaseMAESTROS, {}, this);
    qr_->setName("Qr");
    qr_->setReadOnly(true);
    dsQr_ = new db::DataSource(qr_, this);
    auto* g = new ui::DataGrid(p);
    g->setObjectName("DBGridHistorial");
    auto* m = new ui::DatasetModel(dsQr_, g);
    g->setDatasetModel(m);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setToolTip("Mostrar documento relacionado");
    connect(g, &QAbstractItemView::doubleClicked, this, [this] { ui::guard([this] { AbreDocumentoHistorial(); }); });
    v->addWidget(g, 1);
    return p;
}

QWidget* TFRMArticulos::paginaBiblioteca() {
    auto* p = new QWidget;
    p->setObjectName("TabBiblioteca");
    auto* v = new QVBoxLayout(p);
    auto* h = new QHBoxLayout;
    h->addWidget(RotuloArticulo(QStringLiteral("Arrastre el documento sobre la ventana o pulse el botón"), p));
    // The last argument tells the helper whether a scanner is registered, the condition that
    // Escanea tests again when it runs.
    h->addLayout(windows::CreaBotonesDocumentos(
        p, [this] { BuscaDocumento(); }, [this] { Escanea(); }, bool(e().TFEscaner.Escanea)));
    v->addLayout(h);
    ui::DataGrid* g = nuevaRejilla("DBGridDocumentos", "TArtDoc", {"ID", "DESCRIPCION", "DOCUMENTO"}, {{"ID", "TIPO"}});
    g->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(g, &QAbstractItemView::doubleClicked, this, [this] { ui::guard([this] { AbreDocumento(); }); });
    v->addWidget(g, 1);
    return p;
}

// These lookups join a fixed prefix and the column name, so "FAMILIA" finds DBComboFAMILIA. They
// return null when no such widget exists, which is why the callers test the result before using
// it.
ui::DbEdit* TFRMArticulos::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit" + columna); }
ui::DbComboBox* TFRMArticulos::combo(const QString& columna) const {
    return findChild<ui::DbComboBox*>("DBCombo" + columna);
}
ui::DataGrid* TFRMArticulos::grid(const QString& nombre) const { return findChild<ui::DataGrid*>(nombre); }
QLabel* TFRMArticulos::etiqueta(const QString& nombre) const { return findChild<QLabel*>(nombre); }
QToolButton* TFRMArticulos::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

// Moves the shared article dataset to the code and runs the card as a modal dialog. An error in
// the search is handled by the guard and the card still opens.
int TFRMArticulos::Muestra(const QString& codigo) {
    ui::guard([&] { dm_.TArticulos->findKey({db::Value(codigo)}); });
    return exec();
}

// Refreshes what depends on the article but is not bound to a field. With no current article, or a
// family that gives no name, free value 3 reads "Valor libre 3". It runs on scrolls, on opening or
// closing the dataset and on some field changes, so it leaves out the queries that
// calculaPendientes makes.
void TFRMArticulos::articuloMovido() {
    db::Dataset& a = *dm_.TArticulos;
    const bool hay = a.isActive() && (a.isEditing() || !a.isEmpty());
    for (int i = 1; i <= 5; ++i)
        if (QLabel* l = etiqueta(QString("LabelPRE%1").arg(i))) {
            const QString familia = hay ? a[QString("calPREDEFINIDO%1").arg(i)].asString().trimmed() : QString();
            l->setText(familia.isEmpty() ? CaptionValorLibre(i) : familia);
        }
    Desfase();
}

// Runs its queries once per scroll, not at each field change. Both texts start empty and are
// always written, so an error or a missing article clears the labels and does not leave the
// figures of the previous one. If only the second query fails, the first figure is still shown.
void TFRMArticulos::calculaPendientes() {
    const QString c = codigo();
    QString servir, recibir;
    ui::guard([&] {
        if (c.isEmpty()) return;
        servir = QString::number(PendientesServir(dm_.DatabaseMAESTROS, c));
        recibir = QString::number(PendientesRecibir(dm_.DatabaseMAESTROS, c));
    });
    if (QLabel* l = etiqueta("ValorPendientesServir")) l->setText(servir);
    if (QLabel* l = etiqueta("ValorPendienteRecibir")) l->setText(recibir);
}

void TFRMArticulos::Desfase() {
    QLabel* l = etiqueta("LabelDesfase");
    // The purchasing area can call this through its hook, so a missing label is simply passed
    // over.
    if (!l) return;
    try {
        bool valido = false;
        const int n = DesfaseSeries(*dm_.TArticulos, *dm_.TArtSeries, valido);
        QPalette pal = l->palette();
        // Blue covers both no difference and a result that is not valid, and in the second case
        // the text shows 0. Red appears only for a valid difference other than zero.
        pal.setColor(QPalette::Window, !valido || n == 0 ? kAzulCielo : QColor(Qt::red));
        l->setPalette(pal);
        l->setText(QString::number(valido ? n : 0));
    } catch (...) {
        // The label is only a hint.
    }
}

void TFRMArticulos::NuevoArticulo() {
    // The focus moves before the insert, so whatever reacts to leaving the previous editor still
    // finds the old record current.
    if (ui::DbEdit* c = edit("CODIGO_ARTICULO")) c->setFocus();
    navegador()->run(ui::DbNavigator::Insert);
}

// The namespace must be written out, because inside the class the plain name means this method,
// which hides the free function.
void TFRMArticulos::BuscaArticulo() { articles::BuscaArticulo(dm_, this, origen_, false); }

void TFRMArticulos::EstableceEquivalencia() {
    db::Dataset& a = *dm_.TArticulos;
    if (!a.isActive() || a.isEmpty()) return;
    const QString grupo = a["EQUIVALENCIA"].asString();
    // An article on its own has its own code in EQUIVALENCIA; any other value means it already
    // belongs to a group. Such an article is refused here, and the message names the group so that
    // the user can set it on the other article.
    if (grupo != a["CODIGO_ARTICULO"].asString()) {
        ui::Messages::information(
            QStringLiteral("Este artículo tiene equivalente (%1). Póngala en el nuevo.").arg(grupo));
        return;
    }
    TVLoc v(this);
    if (v.Localiza("MAESTROS", "Articulos", QString()) != 1) return;
    const db::Value otro =
        db::Query::scalar(dm_.DatabaseMAESTROS, "SELECT EQUIVALENCIA FROM ARTICULOS WHERE CODIGO_ARTICULO = :C",
                          {{"C", v.Clave->text()}});
    if (!a.isEditing()) a.edit();
    // The article joins the group of the chosen one, not the chosen article itself. If B2 is
    // chosen and its EQUIVALENCIA is B1, this article gets B1; if B2 has none, it gets B2. The
    // value is left as a pending edit, to be saved or cancelled with the rest of the card.
    a["EQUIVALENCIA"].setAsString(otro.isNull() || otro.asString().isEmpty() ? v.Clave->text() : otro.asString());
}

void TFRMArticulos::EliminaEquivalencia() {
    db::Dataset& a = *dm_.TArticulos;
    if (!a.isActive() || a.isEmpty()) return;
    if (!a.isEditing()) a.edit();
    // Writing the article's own code returns it to the state that EstableceEquivalencia requires
    // before joining another group. This edit is not posted here either.
    a["EQUIVALENCIA"].setAsString(a["CODIGO_ARTICULO"].asString());
}

void TFRMArticulos::ProveedorPorDefecto() {
    db::Dataset& p = *dm_.TArtProv;
    if (!p.isActive() || p.isEmpty()) return;
    // The supplier is passed by name, taken from the grid's current row, which the double click
    // has just selected.
    AsignaProveedorDefecto(p, p["PROVEEDOR"].asString());
}

void TFRMArticulos::AlternaCostes() {
    // Goes through the same function as a double click on the cost caption in eventFilter, so both
    // ways switch the costs identically.
    if (QObject* r = findChild<QObject*>("Label_Coste")) AlternaCostesSiRotulo(partes_, r);
}

void TFRMArticulos::Calcular() {
    const QString c = codigo();
    if (QLabel* l = etiqueta("ValorAlbaranesVenta")) l->setText(UnidadesAlbaranesSinFacturar(dm_.DatabaseMAESTROS, c));
    if (QLabel* l = etiqueta("ValorReparaciones")) l->setText(UnidadesReparacionesAbiertas(dm_.DatabaseMAESTROS, c));
}

void TFRMArticulos::MuestraPendientes(bool recibir) {
    const auto& muestra = e().TFMostrarPendientes.Muestra;
    const QString c = codigo();
    // Without a registered window or an article there is nothing to show. The code travels as the
    // parameter CODIGO, the name under which the window receives it together with the statement.
    if (!muestra || c.isEmpty()) return;
    muestra(this, recibir ? "Pendientes Recibir" : "Pendientes Servir",
            QStringList{recibir ? SentenciaPendientesRecibir() : SentenciaPendientesServir()},
            QVariantMap{{"CODIGO", c}});
}

void TFRMArticulos::MuestraHistorial(int tab) {
    // Closed before anything else, so the statement can be replaced, and so a tab out of range
    // leaves an empty grid instead of the previous history.
    qr_->close();
    if (tab < 0 || tab > int(Historial::FacturasCompra)) return;
    // The tab index is converted straight to Historial, so the titles used to build the tabs must
    // keep the order of that enumeration. AbreDocumentoHistorial makes the same conversion.
    qr_->setSql(SentenciaHistorial(Historial(tab)));
    qr_->setParam("CODIGO_ARTICULO", db::Value(codigo()));
    qr_->open();
    if (ui::DataGrid* g = findChild<ui::DataGrid*>("DBGridHistorial")) {
        ui::DatasetModel* m = g->datasetModel();
        // The columns are set again after each opening, since every tab runs its own statement.
        // All of them must therefore supply these four fields.
        m->setColumns({"SERIE", "NUMERO", "FECHA", "UNIDADES"});
        m->setColumnTitle("SERIE", "NS");
        g->applyColumnWidths();
    }
}

void TFRMArticulos::AbreDocumentoHistorial() {
    if (!qr_->isActive() || qr_->isEmpty()) return;
    // Series and number are copied before any window is opened. Invoices need both to be
    // identified, while delivery notes are opened by number alone. An entry that is not registered
    // makes the double click do nothing.
    const QString serie = qr_->fieldByName("SERIE").asString();
    const int numero = int(qr_->fieldByName("NUMERO").asInt());
    switch (Historial(historial_->currentIndex())) {
    case Historial::Reparaciones: ui::Messages::information("No pueden mostrarse reparaciones"); break;
    case Historial::AlbaranesVenta:
        if (e().TFAlbaranesVentas.Muestra) e().TFAlbaranesVentas.Muestra(this, numero);
        break;
    case Historial::FacturasVenta:
        if (e().TFFacturas.Muestra) e().TFFacturas.Muestra(this, serie, numero);
        break;
    case Historial::AlbaranesCompra:
        if (e().TFAlbProv.Muestra) e().TFAlbProv.Muestra(this, numero);
        break;
    case Historial::FacturasCompra:
        if (e().TFFactProv.Muestra) e().TFFactProv.Muestra(this, serie, numero);
        break;
    }
}

void TFRMArticulos::ImprimeEtiquetas() {
    db::Dataset& a = *dm_.TArticulos;
    // The label is selected by article code when it is printed, not taken from the editors, so a
    // pending edit is posted first or the label would show the old values.
    if (a.isEditing()) a.post();
    if (!a.isActive() || a.isEmpty()) return;
    const QString carpeta = QStringLiteral("Artículos/");
    // The chooser is created at the first print and kept for the life of the card, which owns it
    // as its parent. Its choices are read back from its members after each selection.
    if (!etiquetas_) etiquetas_ = new TFSelInformeFormato(this);
    if (etiquetas_->SeleccionaNombreFormato(utils::GetFormatosEtiquetas() + carpeta) != 1) return;
    const TSalidasImpresion salidas = etiquetas_->SalidasImpresion;
    // Three cases end the printing here: no format chosen, no output chosen, or the cancel mark
    // among the outputs.
    if (etiquetas_->FormatoSeleccionado.isEmpty() || salidas.vacio() || salidas.contiene(tsiCancelar)) return;
    // Labels have no archived name of their own: without this they would be
    // written over the PDF of the document printed last.
    output::SalidaDocumentos& salida = output::SalidaDocumentos::instancia();
    salida.archivoPdf.clear();
    salida.titulo.clear();
    salida.codigo.clear();
    ImprimeEtiqueta(carpeta, etiquetas_->FormatoSeleccionado, "WHERE (!CODIGO_ARTICULO = :Num)",
                    etiquetas_->formatoExportacion(), {db::Value(a["CODIGO_ARTICULO"].asString())}, salidas, {});
}

void TFRMArticulos::AbrePedidos() {
    const QString c = codigo();
    if (c.isEmpty()) return;
    const int numero = PedidoAbiertoProveedor(dm_.DatabaseMAESTROS, c);
    // The code is put on the clipboard before the orders open, replacing what it held, so that it
    // can be pasted there.
    QApplication::clipboard()->setText(c);
    if (e().TFPedidos.Muestra) e().TFPedidos.Muestra(this, numero);
}

// Stores each file and adds a row that names it, returning the files that succeeded. Every file
// has its own guard, so with three files and a failure in the second, the first and the third are
// still added.
QStringList TFRMArticulos::AnadeDocumentos(const QStringList& ficheros, bool soltados) {
    QStringList guardados;
    db::Dataset& a = *dm_.TArticulos;
    // The article must be stored before its documents name it.
    if (a.isEditing()) a.post();
    if (!a.isActive() || a.isEmpty()) {
        ui::Messages::error(QStringLiteral("No hay ningún artículo al que añadir el documento."));
        return guardados;
    }
    // Read after the post and kept in a local, so all the files go to the same article.
    const QString cod = a["CODIGO_ARTICULO"].asString();
    db::Dataset& docs = *dm_.TArtDoc;
    for (const QString& fichero : ficheros) {
        ui::guard([&] {
            // Never over another file: a numbered name of its own.
            guardados << windows::GuardaDocumentoNumerado(fichero, "CR", cod, [&](const QString& archivo) {
                try {
                    docs.append();
                    docs["CODIGO_ARTICULO"].setAsString(cod);
                    const QFileInfo origen(fichero);
                    const QString ruta = origen.absoluteFilePath();
                    // A dropped file is described by its full path if that fits in 100 characters,
                    // and otherwise by its name cut to 100. A path of exactly 100 characters is
                    // kept; one of 101 gives way to the name. Files picked in the dialog always
                    // use the name.
                    docs["DESCRIPCION"].setAsString(soltados && ruta.size() <= 100 ? ruta
                                                                                   : origen.fileName().left(100));
                    docs["DOCUMENTO"].setAsString(archivo);
                    docs.post();
                } catch (...) {
                    // The half-filled row is cancelled so that the dataset is ready for the next
                    // file. The exception is thrown on so that GuardaDocumentoNumerado learns the
                    // row was not written. The test covers a failure in append itself, when there
                    // may be nothing to cancel.
                    if (docs.isEditing()) docs.cancel();
                    throw;
                }
            });
        });
    }
    return guardados;
}

void TFRMArticulos::BuscaDocumento() {
    const QStringList f = QFileDialog::getOpenFileNames(this, "Buscar Documento");
    if (!f.isEmpty()) AnadeDocumentos(f);
}

void TFRMArticulos::Escanea() {
    const auto& escanea = e().TFEscaner.Escanea;
    db::Dataset& a = *dm_.TArticulos;
    // An article still being typed into an empty table is accepted, because the next line posts it
    // before its code is used.
    if (!escanea || !a.isActive() || (a.isEmpty() && !a.isEditing())) return;
    if (a.isEditing()) a.post();
    const QString cod = a["CODIGO_ARTICULO"].asString();
    QString archivo, titulo;
    // Nothing saved, no row: a document row always names a stored file.
    if (!escanea(this, Parametros.GetDirectorioDocumentos(), "CA_" + CodigoParaFichero(cod), archivo, titulo)) return;
    db::Dataset& docs = *dm_.TArtDoc;
    docs.append();
    docs["CODIGO_ARTICULO"].setAsString(cod);
    // Only the file name is stored, without its folder; RutaDocumento rebuilds the full path from
    // it when the document is opened.
    docs["DOCUMENTO"].setAsString(QFileInfo(archivo).fileName());
    docs["DESCRIPCION"].setAsString(titulo.trimmed().isEmpty() ? QFileInfo(archivo).fileName() : titulo.left(100));
    docs.post();
}

QString TFRMArticulos::RutaDocumento() const {
    db::Dataset& docs = *dm_.TArtDoc;
    // Without a current row the path is empty, and AbreDocumento passes that on as it is.
    return docs.isActive() && !docs.isEmpty() ? windows::RutaEnDocumentos(docs["DOCUMENTO"].asString()) : QString();
}

void TFRMArticulos::AbreDocumento() { windows::AbreDocumentoGuardado(RutaDocumento()); }

void TFRMArticulos::CargaImagen(const QString& fichero) { CargaImagenArticulo(dm_, partes_.imagen, fichero); }

bool TFRMArticulos::DropAllowed(const QStringList&) { return true; }

void TFRMArticulos::Drop(const QStringList& paths) {
    // AnadeDocumentos guards each file but posts the article outside those guards. This outer one
    // handles an error from that post, so it does not escape into the drag and drop code.
    ui::guard([&] { AnadeDocumentos(paths, true); });
}

void TFRMArticulos::focoMovido(QWidget* antes, QWidget* ahora) {
    // The history grid is named because it shows this card's own query and not one of the
    // article's datasets.
    FocoMovidoArticulo(dm_, this, origen_, antes, ahora, "DBGridHistorial");
}

bool TFRMArticulos::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The helper reports whether the object was the cost caption. Returning true consumes the
        // event; for any other object it goes on to the checks below and finally to the base
        // class, which has its own filter.
        if (AlternaCostesSiRotulo(partes_, watched)) return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const QString n = watched->objectName();
        if (n == QLatin1String("LabelPendientesServir") || n == QLatin1String("LabelPendienteRecibir")) {
            // Both captions share this branch, and the name decides which of the two lists is
            // opened. The guard keeps an error inside the filter, since exceptions must not pass
            // through Qt's event delivery.
            ui::guard([&] { MuestraPendientes(n == QLatin1String("LabelPendienteRecibir")); });
            return true;
        }
    }
    return cards::MarcoFicha::eventFilter(watched, event);
}

void TFRMArticulos::done(int r) {
    // The focus is dropped before saving, so the reactions to leaving an editor, focoMovido among
    // them, run while the datasets are still open.
    if (QWidget* f = focusWidget()) f->clearFocus();
    // Closing saves what is pending; a save the database refuses keeps the
    // window open with it, so nothing typed is lost unseen.
    if (!ui::guard([this] { cierra(); })) return;
    // Set only after a successful close, so the destructor does not close the datasets a second
    // time. After a refused save it stays false, and the card can be closed again later.
    cerrada_ = true;
    cards::MarcoFicha::done(r);
}

}  // namespace articles
