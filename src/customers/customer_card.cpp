/*
 * Builds and runs the customer card: pages of editors bound to the customer's dataset, and grids
 * for its detail datasets. The constructor first builds the widgets, then opens the datasets and
 * gives the grids their columns. While the card is open, focus changes decide when a detail row is
 * posted, and the buttons and keys pass the current customer to windows reached through the
 * registry. On closing, done stores what was typed, remembers the name and lets cierra post and
 * close the datasets; if that fails the window stays open. The lists detalles_, columnas_ and
 * abiertos_ link these phases.
 */
#include "customers/customer_card.h"

#include "cards/card_documents.h"
#include "cards/card_fields.h"
#include "core/windows/document_library.h"
#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/restrictions.h"
#include "core/utils/folders.h"
#include "core/utils/identifiers.h"
#include "core/windows/help_viewer.h"
#include "core/windows/lookup_window.h"
#include "datamodule/areas/customers.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "platform/ui/window_positions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace customers {

namespace {

// Written by done and read by NombreAlCerrar and AltaCliente after the window has gone. It is one
// value shared by all cards, so the last one closed wins; it is empty when that card had no
// customer.
QString nombreAlCerrar;

const char* const kPreguntaBorrar = "Desea eliminar este Cliente ?";
const char* const kPreguntaTeclado = "¿Desea eliminar este Cliente?";
const char* const kAyuda = "Clientes.html";

// The openers reached through this may be unset, so each use tests the entry before calling it.
registry::Entradas& e() { return registry::entradas(); }

using cards::ComboRecargable;

// One row of the tables below, from which the pages are built. `sufijo` has two uses: the unit
// shown after a Sufijo edit, such as %, and in kFormatos the subfolder the templates are listed
// from.
struct Campo {
    const char* columna;
    const char* etiqueta;
    // Each page builder handles only some kinds: paginaFicha knows Memo and Fecha, paginaComercial
    // knows Combo and Sufijo. A kind that the builder does not test for ends up as a plain edit.
    enum Tipo { Texto, Memo, Fecha, Combo, Sufijo } tipo = Texto;
    const char* sufijo = "";
};

// The card's identity and contact, left and right of the first page.
const Campo kIdentidad[] = {
    {"NOMBRE", "Nombre/Valor Búsqueda"},
    {"RAZON_SOCIAL", "Razón Social", Campo::Memo},
    {"CALLE", "Calle", Campo::Memo},
    {"DISTRITO", "Distrito"},
    {"CIUDAD", "Ciudad"},
    {"PROVINCIA", "Provincia"},
    {"NIF", "NIF"},
    {"F_ALTA", "Fecha Alta", Campo::Fecha},
    {"F_BAJA", "Fecha Baja", Campo::Fecha},
    {"NUMERO_POLIZA", "Número de Póliza"},
    {"CODIGO_CONTABLE", "Código Contable"},
    {"N_PROVEEDOR", "Número Proveedor"},
    {"CLAVE_WP", "Clave Web Publlisher"},
};
const Campo kContacto[] = {
    {"CONTACTO", "Nombre"}, {"TELEFONO1", "Teléfono Domicilio"}, {"TELEFONO2", "Teléfono Oficina"}, {"FAX", "FAX"},
    {"EMAIL", "E-mail"},
};
const Campo kComercial[] = {
    {"FORMA_PAGO", "Forma de Pago", Campo::Combo},
    {"CONDICION", "Condición", Campo::Combo},
    {"DESCUENTO", "Dto", Campo::Sufijo, "%"},
    {"DPP", "DPP", Campo::Sufijo, "%"},
    {"TIPO_IVA", "IVA"},
    {"TIPO_RE", "RE"},
    {"TIPO_FACTURACION", "TF"},
    {"BANCO", "Banco"},
    {"CODIGO_IBAN", "IBAN"},
    {"RIESGO", "Riesgo", Campo::Sufijo, "€"},
    {"NOMREF1", "Referencia 1"},
    {"NOMREF2", "Referencia 2"},
    {"NOMREF3", "Referencia 3"},
};
// The customer's own report templates and the folder each is chosen from.
const Campo kFormatos[] = {
    {"FORMATO_ALBARAN", "Formato Albarán Ventas", Campo::Combo, "Ventas/Albaranes/"},
    {"FORMATO_FACTURA", "Formato Factura Ventas", Campo::Combo, "Ventas/Facturas/"},
    {"FORMATO_RESGUARDO", "Formato Resguardo", Campo::Combo, "Reparaciones/Resguardos/"},
    {"FORMATO_REPARACION", "Formato Reparación", Campo::Combo, "Reparaciones/Reparaciones/"},
    {"FORMATO_FACTURA_REPARACIO", "Formato Factura Reparación", Campo::Combo, "Reparaciones/Facturas/"},
};
// A shipping address's edits below its list.
const Campo kDireccion[] = {
    {"CODIGO", " Cod "},
    {"CALLE", "Dirección"},
    {"DISTRITO", "CP- Pobl."},
    {"CIUDAD", ""},
    {"PROVINCIA", "Provincia"},
    {"CONTACTO", "Contacto"},
    {"TELEFONO1", "Tels, Fax"},
    {"TELEFONO2", ""},
    {"FAX", ""},
    {"EMAIL", "E-Mail"},
};

using cards::Etiqueta;

const cards::DefinicionFicha kFichaClientes{.nombre = "FClientes",
                                            .titulo = QStringLiteral("Ficha de Cliente"),
                                            .origen = "TClientes",
                                            .ayuda = kAyuda,
                                            .lista = "DBGridClientes",
                                            .preguntaTeclas = QString::fromUtf8(kPreguntaTeclado),
                                            .ancho = 1100,
                                            .alto = 640};

}  // namespace

QString TFClientes::NombreAlCerrar() { return nombreAlCerrar; }

TFClientes::TFClientes(TDM& dm, QWidget* parent)
    : cards::MarcoFicha(dm, kFichaClientes, parent), clientes_(dm.TClientes) {
    // This must come before abre, which finds combos and grids by their object names and works
    // through the columnas_ entries recorded while the pages are built.
    construye();
    // A new customer starts at its name.
    antesInsertar_ = db::ScopedHandler(*clientes_, db::DatasetEvent::BeforeInsert, [this](db::Dataset&) {
        // The name edit is on the first page, so that page has to be current before the edit takes
        // the focus.
        paginas()->setCurrentIndex(0);
        if (ui::DbEdit* n = edit("NOMBRE")) n->setFocus();
    });
    if (!ModificarClientes)
        ui::setReadOnlyWhileOpen(this, {dm_.TClientes, dm_.TAparatosClientes, dm_.TCliDir, dm_.TCliDtos});
    abre();
    soltar_ = std::make_unique<TDropTarget>(this, this);
    new ui::PositionSaver(this, "FClientes");
}

TFClientes::~TFClientes() {
    // The children go after this: their focus changes are no longer ours.
    disconnect(qApp, nullptr, this, nullptr);
    soltar_.reset();
    // Freed without closing (its owner went first): nothing pending survives.
    if (!cerrada_)
        for (auto it = abiertos_.rbegin(); it != abiertos_.rend(); ++it) {
            // Going backwards closes the details before the customer, which abre opens first.
            // cierra does the opposite because there the customer's pending changes are to be
            // saved, while here they are cancelled.
            db::Dataset* d = *it;
            if (!d->isActive()) continue;
            if (d->isEditing()) d->cancel();
            d->close();
        }
}

db::Dataset* TFClientes::datasetDe(const QString& nombre) const { return dm_.Dataset(nombre); }

void TFClientes::abre() {
    // Lists filled once; a missing table leaves its list empty.
    auto llena = [this](const QString& columna, const QString& tabla, const QString& campo) {
        QStringList l;
        ui::guard([&] { dm_.Clientes().CargaComboTabla(tabla, campo, l); });
        // The combo is found by its name, for example DBComboFORMA_PAGO for the column FORMA_PAGO.
        if (ui::DbComboBox* c = combo(columna)) c->setItems(l);
        return l;
    };
    llena("CONDICION", "CONDICIONES", "CONDICION");
    llena("FORMA_PAGO", "FORMAS_DE_PAGO", "FORMA_PAGO");
    llena("COMERCIAL", "COMERCIALES", "COMERCIAL");
    QStringList familias;
    ui::guard([&] { dm_.Clientes().CargaComboTabla("FAMILIAS", "FAMILA", familias); });

    for (db::Dataset* d : {dm_.TClientes, dm_.TAparatosClientes, dm_.TCliDir, dm_.TCliDtos, dm_.TClientesDocumentos})
        if (!d->isActive()) {
            d->open();
            // Only datasets opened by this card are recorded. One that was already active belongs
            // to somebody else, and neither cierra nor the destructor will close it.
            abiertos_.push_back(d);
        }
    // Columns exist once their datasets are open.
    muestraLista();
    for (const Columnas& c : columnas_) {
        c.modelo->setColumns(c.campos);
        for (const auto& [campo, titulo] : c.titulos) c.modelo->setColumnTitle(campo, titulo);
    }
    if (ui::DataGrid* g = grid("DBGridDescuentos")) g->datasetModel()->setPickList("FAMILIA", familias);
    if (ui::DataGrid* g = grid("DBGridDocumentos"))
        cards::PreparaListaDocumentos(g->datasetModel(), dm_.TClientesDocumentos);
    for (ui::DataGrid* g : findChildren<ui::DataGrid*>()) {
        // Runs after setColumns above, as widths need existing columns. The cap then applies on
        // top: a column 400 wide is cut to 240, one of 120 stays.
        g->applyColumnWidths();
        // Long texts (streets, file names) would push the other columns out of sight.
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (g->columnWidth(c) > 240) g->setColumnWidth(c, 240);
    }
}

void TFClientes::cierra() {
    // A detail row with its key is kept, as leaving its page keeps it; then
    // the card, whose close rule posts it, and the details with it.
    for (const Detalle& d : detalles_)
        if (d.dataset->isEditing() && !(*d.dataset)[d.clave].asString().trimmed().isEmpty()) d.dataset->post();
    std::vector<db::Dataset*> orden = abiertos_;
    // Brings the customer to the front and keeps the others in their opening order. For TClientes,
    // TCliDir, TCliDtos nothing moves; if the customer was already open before the card, it is not
    // in the list at all.
    std::stable_partition(orden.begin(), orden.end(), [this](db::Dataset* d) { return d == clientes_; });
    for (db::Dataset* d : orden) {
        // A detail still being edited here has a blank key, since the loop above posted the rest,
        // so it is dropped: a discount without FAMILIA, for instance. The customer is left out of
        // the cancel so that its changes reach close.
        if (d->isEditing() && d != clientes_) d->cancel();
        d->close();
    }
    // Reached only when no close has thrown. After a failure the list is still whole, and the next
    // attempt to close the window goes through it again.
    abiertos_.clear();
}

ui::DbEdit* TFClientes::nuevoEdit(QWidget* dueno, db::DataSource* origen, const QString& columna,
                                  const QString& prefijo) {
    return cards::NuevoEdit(dueno, origen, columna, prefijo);
}

void TFClientes::construye() {
    // Made before monta because paginaFicha and paginaDirecciones hand their edits to it. The
    // callback is the duplicate warning, which sale runs only while a card is being inserted.
    salidas_ = new cards::SalidaCampos(dm_, this, [this](const QString& nif) {
        if (dm_.Clientes().TestNifDuplicadoCliente(nif)) ui::Messages::warning("Ya existe un cliente con este NIF");
    });

    // The fifth value says whether the registry has an opener for that button. Factura/Albarán
    // needs just one of its two, as NuevaFacturaAlbaran chooses between them by customer.
    anadeBotones({
        {"btnEliminar", "Eliminar", "Eliminar Cliente", [this] { EliminaActual(); }},
        {"btnBuscar", "Buscar", "Buscar Cliente", [this] { BuscaCliente(); }},
        {"btnInformes", "Informes", "Informes Cliente", [this] { InformesCliente(); },
         bool(e().TFSelClientes.SeleccionaInforme)},
        {"btnFacturaAlbaran", "Factura/Albarán", "Nueva Factura/Albarán", [this] { NuevaFacturaAlbaran(); },
         e().TFFacturas.CreaFacturaCliente || e().TFAlbaranesVentas.CreaAlbaranCliente},
        {"btnPedido", "Pedido", "Nuevo Pedido", [this] { NuevoPedido(); },
         bool(e().TFPedidosClientes.CreaPedidoCliente)},
    });

    monta({
        {"Ficha", [this] { return paginaFicha(); }},
        {"Datos Comerciales", [this] { return paginaComercial(); }},
        {QStringLiteral("Direcciones Envíos"), [this] { return paginaDirecciones(); }},
        {"Aparatos",
         [this] {
             return paginaDetalle("DBGridAparatos", dm_.Origen("TAparatosClientes"),
                                  {"MARCA", "MODELO", "SERIE", "TIPO_APARATO"}, {{"TIPO_APARATO", "Tipo de Aparato"}});
         }},
        {"Descuentos",
         [this] {
             return paginaDetalle("DBGridDescuentos", dm_.Origen("TCliDtos"), {"FAMILIA", "DESCUENTO"}, {});
         }},
        {"Documentos", [this] { return paginaDocumentos(); }},
        {"Notas", [this] { return paginaMemo("NOTAS"); }},
    });
    // Added after monta, since grid() finds these grids only once their pages exist. The address
    // and document pages add their own entries while they are being built.
    detalles_.push_back({dm_.TAparatosClientes, "SERIE", {grid("DBGridAparatos")}});
    detalles_.push_back({dm_.TCliDtos, "FAMILIA", {grid("DBGridDescuentos")}});

    // This signal covers the whole program, so focoMovido also hears of moves in other windows and
    // has to filter them out.
    connect(qApp, &QApplication::focusChanged, this, &TFClientes::focoMovido);
    teclas().addKey(QKeyCombination(Qt::Key_F7), [this] { BuscaCliente(); });
    teclas().addKey(QKeyCombination(Qt::Key_F3), [this] { BorraCampo(); });
    teclas().addKey(QKeyCombination(Qt::Key_F8), [this] { MovimientosCliente(); });
}

QWidget* TFClientes::paginaFicha() {
    auto* pagina = new QWidget;
    pagina->setObjectName("TabFicha");
    auto* l = new QGridLayout(pagina);
    int fila = 0;
    for (const Campo& c : kIdentidad) {
        QWidget* w;
        if (c.tipo == Campo::Memo) {
            auto* m = new ui::DbMemo(pagina);
            m->setObjectName(QString("DBMemo") + c.columna);
            m->bind(origen_, c.columna);
            m->setMaximumHeight(46);
            // Sends the memo's focus events to eventFilter, which recognises it by its object
            // name; renaming the memo would stop the business name from being filled in.
            if (QLatin1String(c.columna) == QLatin1String("RAZON_SOCIAL")) m->installEventFilter(this);
            w = m;
        } else if (c.tipo == Campo::Fecha) {
            auto* d = new ui::DbDateEdit(pagina);
            d->setObjectName(QString("DBDate") + c.columna);
            d->bind(origen_, c.columna);
            w = d;
        } else {
            ui::DbEdit* e = nuevoEdit(pagina, origen_, c.columna);
            // Every plain edit is watched, whatever its column: sale stores its text on leaving
            // and then applies a rule only to DISTRITO, CIUDAD or NIF.
            salidas_->vigila(e, *clientes_);
            if (QLatin1String(c.columna) == QLatin1String("NOMBRE")) cards::MantenMayusculas(e);
            w = e;
        }
        l->addWidget(Etiqueta(c.etiqueta, pagina), fila, 0);
        l->addWidget(w, fila, 1);
        ++fila;
    }

    auto* contacto = new QGroupBox("Contacto", pagina);
    contacto->setObjectName("GroupContacto");
    auto* lc = new QGridLayout(contacto);
    int fc = 0;
    for (const Campo& c : kContacto) {
        lc->addWidget(Etiqueta(c.etiqueta, contacto), fc, 0);
        lc->addWidget(nuevoEdit(contacto, origen_, c.columna), fc, 1);
        ++fc;
    }
    auto* derecha = new QVBoxLayout;
    derecha->addWidget(contacto);

    auto* confidencialidad = new ui::DbCheckBox("Confidencialidad", pagina);
    confidencialidad->setObjectName("DBCheckCONFIDENCIALIDAD");
    confidencialidad->setTristate(true);
    confidencialidad->bind(origen_, "CONFIDENCIALIDAD");
    derecha->addWidget(confidencialidad);
    auto* alerta = new ui::DbRadioGroup(" Nivel Alerta ", pagina);
    alerta->setObjectName("DBRadioNIVEL_ALERTA");
    // The two lists run in parallel, shown text first and field value second, so Medio goes with
    // "1". They must keep the same length and order.
    alerta->setItems({"Bajo", "Medio", "Alto"}, {"0", "1", "2"});
    alerta->bind(origen_, "NIVEL_ALERTA");
    derecha->addWidget(alerta);

    auto* comercial = new QHBoxLayout;
    comercial->addWidget(Etiqueta("Comercial", pagina));
    auto* cbComercial = new ui::DbComboBox(pagina);
    cbComercial->setObjectName("DBComboCOMERCIAL");
    cbComercial->setEditable(true);
    cbComercial->bind(origen_, "COMERCIAL");
    comercial->addWidget(cbComercial, 1);
    comercial->addWidget(botonMaestro(pagina, "sbComerciales", "Mantener Condiciones", "TFComerciales"));
    derecha->addLayout(comercial);
    derecha->addStretch(1);
    // After 13 fields `fila` is 13, so the right side spans rows 0 to 13. Row 13 holds no field
    // and takes the spare height, which keeps the fields together at the top.
    l->addLayout(derecha, 0, 2, fila + 1, 1);
    l->setRowStretch(fila, 1);
    l->setColumnStretch(1, 1);
    l->setColumnStretch(2, 1);
    return pagina;
}

QWidget* TFClientes::paginaComercial() {
    auto* pagina = new QWidget;
    pagina->setObjectName("TabComercial");
    auto* l = new QGridLayout(pagina);
    int fila = 0;
    for (const Campo& c : kComercial) {
        l->addWidget(Etiqueta(c.etiqueta, pagina), fila, 0);
        auto* dentro = new QHBoxLayout;
        if (c.tipo == Campo::Combo) {
            auto* cb = new ui::DbComboBox(pagina);
            cb->setObjectName(QString("DBCombo") + c.columna);
            cb->setEditable(true);
            cb->bind(origen_, c.columna);
            dentro->addWidget(cb, 1);
            // Only two combos are listed in kComercial, so whatever is not FORMA_PAGO gets the
            // button for conditions. A third combo row would need a case of its own.
            const bool pago = QLatin1String(c.columna) == QLatin1String("FORMA_PAGO");
            dentro->addWidget(pago ? botonMaestro(pagina, "sbFormasPago", "Mantener Formas de Pago", "TFFormasDePago")
                                   : botonMaestro(pagina, "sbCondiciones", "Mantener Condiciones", "TFCondiciones"));
        } else {
            dentro->addWidget(nuevoEdit(pagina, origen_, c.columna), 1);
            if (c.tipo == Campo::Sufijo) dentro->addWidget(new QLabel(QString::fromUtf8(c.sufijo), pagina));
        }
        l->addLayout(dentro, fila, 1);
        ++fila;
    }
    // Payment days and instalment terms, each a row of small edits.
    cards::FilaDeEdits(l, fila++, pagina, origen_, "Días Pago:", "DIA_PAGO", 3);
    cards::FilaDeEdits(l, fila++, pagina, origen_, "Plazos:", "PLAZO", 5);

    auto* derecha = new QVBoxLayout;
    for (const auto& [columna, texto] :
         {std::pair{"DISTRIBUIDOR", "Distribuidor"}, std::pair{"ES_GARANTIA", "Garantía"}}) {
        auto* m = new ui::DbCheckBox(QString::fromUtf8(texto), pagina);
        m->setObjectName(QString("DBCheck") + columna);
        m->bind(origen_, columna);
        derecha->addWidget(m);
    }
    auto* formatos = new QGroupBox("Formatos", pagina);
    formatos->setObjectName("GroupFormatos");
    auto* lf = new QGridLayout(formatos);
    int ff = 0;
    for (const Campo& c : kFormatos) {
        auto* cb = new ComboRecargable(formatos);
        cb->setObjectName(QString("DBCombo") + c.columna);
        cb->setEditable(true);
        // The subfolder is captured by value because the function outlives this loop. The combo
        // calls it for its items, so the folder is read at that time and not while the page is
        // built.
        cb->lista = [sub = QString::fromUtf8(c.sufijo)] { return ListaPlantillas(sub); };
        cb->bind(origen_, c.columna);
        lf->addWidget(Etiqueta(c.etiqueta, formatos), ff, 0);
        lf->addWidget(cb, ff, 1);
        ++ff;
    }
    derecha->addWidget(formatos);
    derecha->addStretch(1);
    l->addLayout(derecha, 0, 2, fila + 1, 1);
    l->setRowStretch(fila, 1);
    l->setColumnStretch(1, 1);
    l->setColumnStretch(2, 1);
    return pagina;
}

QWidget* TFClientes::paginaDetalle(const QString& nombre, db::DataSource* origen, const QStringList& columnas,
                                   const QList<QPair<QString, QString>>& titulos) {
    auto* g = new ui::DataGrid;
    g->setObjectName(nombre);
    auto* m = new ui::DatasetModel(origen, g);
    g->setDatasetModel(m);
    // Only noted down here; abre gives the model its columns and titles once the dataset is open.
    columnas_.push_back({m, columnas, titulos});
    // Leaving the detail's controls posts it (focoMovido), not leaving the grid alone.
    g->setPostOnExit(false);
    return g;
}

QWidget* TFClientes::paginaDirecciones() {
    db::DataSource* dir = dm_.Origen("TCliDir");
    auto* pagina = new QWidget;
    pagina->setObjectName("TabDirecciones");
    auto* v = new QVBoxLayout(pagina);
    QWidget* g = paginaDetalle("DBGridDirecciones", dir,
                               {"CODIGO", "CALLE", "DISTRITO", "CIUDAD", "PROVINCIA", "CONTACTO", "AGENCIA"},
                               {{"CODIGO", " Cod "},
                                {"CALLE", "Dirección"},
                                {"DISTRITO", "CP"},
                                {"CIUDAD", "Pobl."},
                                {"PROVINCIA", "Provincia"},
                                {"CONTACTO", "Contacto"},
                                {"AGENCIA", "Agencia"}});
    v->addWidget(g, 1);
    auto* caja = new QGroupBox(pagina);
    caja->setObjectName("GroupDireccion");
    auto* l = new QGridLayout(caja);
    // Lists every control that edits this row. Moving from the grid to an edit or to the agency
    // combo stays inside the detail, so focoMovido does not post the row halfway. A new control
    // must be added to the list as well.
    Detalle detalle{dm_.TCliDir, "CODIGO", {g}};
    int fila = -1, col = 0;
    for (const Campo& c : kDireccion) {
        // An empty label continues the current row: DISTRITO goes in column 1 and CIUDAD beside it
        // in column 2, and TELEFONO1, TELEFONO2 and FAX fill columns 1 to 3. As `fila` starts at
        // -1, the first entry must have a label.
        if (*c.etiqueta) {
            ++fila;
            col = 0;
            l->addWidget(Etiqueta(c.etiqueta, caja), fila, col++);
        }
        // The prefix keeps these names apart from those of the first page, which has DISTRITO,
        // CIUDAD and others too; edit() has to find the customer's own edit.
        ui::DbEdit* e = nuevoEdit(caja, dir, c.columna, "Dir");
        salidas_->vigila(e, *dm_.TCliDir);
        l->addWidget(e, fila, col++);
        detalle.controles << e;
    }
    ++fila;
    l->addWidget(Etiqueta("Agencia", caja), fila, 0);
    auto* agencia = new ComboRecargable(caja);
    agencia->setObjectName("DBComboDirAGENCIA");
    agencia->setEditable(true);
    agencia->primeroMarcado = true;
    agencia->lista = [this] { return ListaAgencias(); };
    agencia->bind(dir, "AGENCIA");
    l->addWidget(agencia, fila, 1);
    l->addWidget(botonMaestro(caja, "sbAgencias", "Agencias", "TFAgencias"), fila, 2);
    detalle.controles << agencia;
    for (int c = 1; c < 4; ++c) l->setColumnStretch(c, 1);
    v->addWidget(caja);
    // The list takes a copy, so this comes after the last control has been added.
    detalles_.push_back(detalle);
    return pagina;
}

QWidget* TFClientes::paginaDocumentos() {
    auto* pagina = new QWidget;
    pagina->setObjectName("TabDocumentos");
    auto* v = new QVBoxLayout(pagina);
    QHBoxLayout* h = windows::CreaBotonesDocumentos(
        pagina, [this] { BuscaDocumento(); }, [this] { Escanea(); }, bool(registry::entradas().TFEscaner.Escanea));
    v->addLayout(h);
    QWidget* w = paginaDetalle("DBGridDocumentos", dm_.Origen("TClientesDocumentos"), {"ID", "DOCUMENTO", "ARCHIVO"},
                               {{"ID", "TIPO"}});
    // The cast relies on paginaDetalle making a DataGrid behind its QWidget pointer.
    auto* g = static_cast<ui::DataGrid*>(w);
    connect(g, &QAbstractItemView::doubleClicked, this, [this] { AbreDocumento(); });
    v->addWidget(g, 1);
    detalles_.push_back({dm_.TClientesDocumentos, "DOCUMENTO", {g}});
    return pagina;
}

// These lookups go by object name, a fixed prefix plus the column, and give null when there is no
// such widget. The names set in the page builders must therefore keep to that pattern.
ui::DbEdit* TFClientes::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit" + columna); }
ui::DbComboBox* TFClientes::combo(const QString& columna) const {
    return findChild<ui::DbComboBox*>("DBCombo" + columna);
}
QCheckBox* TFClientes::marca(const QString& columna) const { return findChild<QCheckBox*>("DBCheck" + columna); }
ui::DataGrid* TFClientes::grid(const QString& nombre) const { return findChild<ui::DataGrid*>(nombre); }
QToolButton* TFClientes::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

QStringList TFClientes::ListaAgencias() const {
    // The fixed entry goes in before the query, so it is offered even when the table cannot be
    // read.
    QStringList l{"SUS MEDIOS"};
    ui::guard([&] {
        db::Query q(dm_.DatabaseMAESTROS, "SELECT AGENCIA FROM AGENCIAS ORDER BY AGENCIA");
        q.execute();
        while (q.next()) l << q.value(0).asString();
    });
    return l;
}

QStringList TFClientes::ListaPlantillas(const QString& subcarpeta) {
    return utils::ListaFormatos(utils::GetFormatosDocumentos() + subcarpeta);
}

int TFClientes::Muestra(const QString& Nom) {
    // The result of the search is not looked at: the card opens whether or not the customer was
    // found.
    ui::guard([&] { clientes_->findKey({db::Value(Nom)}); });
    return exec();
}

int TFClientes::AltaCliente(QString& Nom) {
    const int r = exec();
    // `Nom` is only an output. done sets the name before exec returns, and it is handed over
    // whatever the result, so the caller has to look at the returned value as well.
    Nom = nombreAlCerrar;
    return r;
}

void TFClientes::focoMovido(QWidget* antes, QWidget* ahora) {
    // A pop-up (a menu, a combo's list) or another window does not leave a detail.
    if (!ahora || ahora->window() != this) return;
    // True when the widget is one of the detail's controls or lies inside one. A grid's cell
    // editor is a descendant of the grid, so opening it does not count as leaving.
    auto dentro = [](const Detalle& d, QWidget* w) {
        for (const QPointer<QWidget>& c : d.controles)
            if (c && w && (c == w || c->isAncestorOf(w))) return true;
        return false;
    };
    for (const Detalle& d : detalles_) {
        if (!dentro(d, antes) || dentro(d, ahora)) continue;
        db::Dataset& ds = *d.dataset;
        // A row whose key is blank stays in editing instead of being posted, so the user can come
        // back and complete it; cierra cancels it if that never happens.
        if (ds.isEditing() && !ds[d.clave].asString().trimmed().isEmpty()) ui::guard([&] { ds.post(); });
    }
}

bool TFClientes::eventFilter(QObject* watched, QEvent* event) {
    // Entering the business name of a card being edited starts it as the name.
    if (event->type() == QEvent::FocusIn && watched->objectName() == QLatin1String("DBMemoRAZON_SOCIAL")) {
        db::Dataset& c = *clientes_;
        if (c.isEditing() && c["RAZON_SOCIAL"].asString().isEmpty())
            ui::guard([&] { c["RAZON_SOCIAL"].setAsString(c["NOMBRE"].asString()); });
    }
    return cards::MarcoFicha::eventFilter(watched, event);
}

void TFClientes::BuscaCliente() {
    ui::guard([this] {
        auto* e = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
        // An edit counts only if it is in this window and bound to the customer itself. The
        // address edits have another source, and their columns must not be searched in CLIENTES;
        // for them the search falls back to NOMBRE with no text.
        if (e && (e->window() != this || e->link().source() != origen_)) e = nullptr;
        const QString campo = e ? e->link().fieldName() : QStringLiteral("NOMBRE");
        const QString texto = e ? e->text() : QString();
        TVLoc v(this);
        // Result 1 is OK. `Clave` then holds the first column of the chosen row, which is used as
        // the key to move to.
        if (v.Localiza3("MAESTROS", "CLIENTES", campo, texto) == 1) clientes_->findKey({db::Value(v.Clave->text())});
    });
}

void TFClientes::EliminaActual() {
    db::Dataset* d = navegador()->dataset();
    // Tested before asking, so no question appears when there is nothing to delete.
    if (!d || !d->isActive() || d->isEmpty()) return;
    if (!ui::Messages::askYes(QString::fromUtf8(kPreguntaBorrar))) return;
    d->deleteRecord();
}

void TFClientes::BorraCampo() { cards::BorraCampoEnfocado(this); }

// Accepts every drop; AnadeDocumentos later reports a missing customer.
bool TFClientes::DropAllowed(const QStringList&) { return true; }

void TFClientes::Drop(const QStringList& paths) { AnadeDocumentos(paths); }

QStringList TFClientes::AnadeDocumentos(const QStringList& ficheros) {
    QStringList guardados;
    ui::guard([&] {
        db::Dataset& c = *clientes_;
        // The customer must be stored before its documents refer to it.
        if (c.isEditing()) c.post();
        // Tested after the post above, so a first customer that was still being inserted already
        // counts as a row.
        if (!c.isActive() || c.isEmpty()) {
            ui::Messages::error("No hay ningún cliente al que añadir el documento.");
            return;
        }
        guardados = cards::AnadeDocumentos(*dm_.TClientesDocumentos, c["NOMBRE"].asString(), ficheros);
    });
    // Stays empty when there was no customer or a step failed.
    return guardados;
}

void TFClientes::BuscaDocumento() {
    const QStringList ficheros = QFileDialog::getOpenFileNames(this, "Buscar Documento");
    if (!ficheros.isEmpty()) AnadeDocumentos(ficheros);
}

void TFClientes::Escanea() {
    const auto& escanea = e().TFEscaner.Escanea;
    db::Dataset& c = *clientes_;
    if (!escanea || !c.isActive() || c.isEmpty()) return;
    if (c.isEditing()) c.post();
    QString archivo, titulo;
    const QString nombre = c["NOMBRE"].asString();
    // The opener fills `archivo` and `titulo`; when it returns false no document row is added.
    if (!escanea(this, Parametros.GetDirectorioDocumentos(), nombre, archivo, titulo)) return;
    cards::AnadeEscaneado(*dm_.TClientesDocumentos, nombre, archivo, titulo);
}

QString TFClientes::RutaDocumento() const { return cards::RutaDocumento(*dm_.TClientesDocumentos); }

void TFClientes::AbreDocumento() { windows::AbreDocumentoGuardado(RutaDocumento()); }

void TFClientes::NuevaFacturaAlbaran() {
    db::Dataset& c = *clientes_;
    if (!c.isActive() || c.isEmpty()) return;
    const QString nombre = c["NOMBRE"].asString();
    // "F" leads to an invoice and any other value, even an empty one, to a delivery note. If "F"
    // is set but the invoice opener is missing nothing happens: it does not fall back to the
    // delivery note.
    if (c["TIPO_FACTURACION"].asString() == QLatin1String("F")) {
        if (e().TFFacturas.CreaFacturaCliente) e().TFFacturas.CreaFacturaCliente(this, nombre);
    } else if (e().TFAlbaranesVentas.CreaAlbaranCliente) {
        e().TFAlbaranesVentas.CreaAlbaranCliente(this, nombre);
    }
}

void TFClientes::NuevoPedido() {
    db::Dataset& c = *clientes_;
    if (c.isActive() && !c.isEmpty() && e().TFPedidosClientes.CreaPedidoCliente)
        e().TFPedidosClientes.CreaPedidoCliente(this, c["NOMBRE"].asString());
}

void TFClientes::InformesCliente() {
    db::Dataset& c = *clientes_;
    if (!c.isActive() || !e().TFSelClientes.SeleccionaInforme) return;
    // Reports may be opened without a current customer, unlike the other actions here; the name is
    // then passed empty.
    const QString nombre = c.isEmpty() ? QString() : c["NOMBRE"].asString();
    e().TFSelClientes.SeleccionaInforme(this, nombre, nombre);
}

void TFClientes::MovimientosCliente() {
    // This window is given the business name, not NOMBRE as the other openers are.
    db::Dataset& c = *clientes_;
    if (c.isActive() && !c.isEmpty() && e().TFMantenimientoMovimientos.MuestraSinAlta)
        e().TFMantenimientoMovimientos.MuestraSinAlta(this, c["RAZON_SOCIAL"].asString());
}

void TFClientes::done(int r) {
    // What is typed into an open cell or edit goes into its field first.
    if (QWidget* f = focusWidget()) f->clearFocus();
    db::Dataset& c = *clientes_;
    if (c.isEditing())
        if (ui::DbEdit* n = edit("NOMBRE")) n->store();
    // Read before cierra, because a closed dataset no longer has a current row. The editing test
    // covers a first customer being inserted into an empty table, where isEmpty alone could hide
    // the name.
    nombreAlCerrar = c.isActive() && (c.isEditing() || !c.isEmpty()) ? c["NOMBRE"].asString() : QString();
    // The close rule saves a pending card; one the database refuses keeps
    // the window open with it, so nothing typed is lost unseen.
    if (!ui::guard([this] { cierra(); })) return;
    // Let go only after cierra has succeeded. If the window stays open, a new customer must still
    // start at its name.
    antesInsertar_ = {};
    // Tells the destructor that the datasets were closed in order, so it cancels nothing.
    cerrada_ = true;
    cards::MarcoFicha::done(r);
}

}  // namespace customers
