/*
 * Builds the supplier card window over the data module's shared datasets and keeps its pending
 * edits consistent with them. Three tables of field descriptions drive the header and the General
 * page, and the widgets are later found again by object names made from the column names. The
 * constructor builds the widgets first, then opens the datasets it finds closed and remembers
 * them. Focus moves, page changes and dropped files then store or read data as the user works.
 * Closing goes through done, which posts or cancels what is pending through cierra before the
 * frame may close; the destructor discards edits only if that never happened.
 */
#include "suppliers/supplier_card.h"

#include "cards/card_documents.h"
#include "cards/card_fields.h"
#include "core/windows/document_library.h"
#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/startup/restrictions.h"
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
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace suppliers {

namespace {

const char* const kAyudaProveedores = "Proveedores.html";

// The registered entries hold functions that may be empty, so Imprime and Escanea test theirs
// before calling it.
registry::Entradas& entradasProveedor() { return registry::entradas(); }

// One row of a card's layout. The rows below are written as positional aggregates, so the order of
// these members must not change. The column name is both the field to bind and the tail of the
// widget's object name.
struct CampoProveedor {
    const char* columna;
    const char* etiqueta;
    // Fecha is acted on only by cabecera and Combo only by the commercial terms in paginaGeneral;
    // the contact group ignores the kind and makes plain edits.
    enum Tipo { Texto, Fecha, Combo } tipo = Texto;
    // Shown as a label after the edit, in the commercial terms only. It must point to a string,
    // never null, because its first character is read to see whether there is a suffix.
    const char* sufijo = "";
};

const CampoProveedor kIdentidadProveedor[] = {
    {"NOMBRE", "Nombre/Valor Búsqueda"},
    {"RAZON_SOCIAL", "Razón Social"},
    {"CALLE", "Calle"},
    {"DISTRITO", "Distrito"},
    {"CIUDAD", "Ciudad"},
    {"PROVINCIA", "Provincia"},
    {"NIF", "NIF"},
    {"F_ALTA", "Fecha Alta", CampoProveedor::Fecha},
    {"F_BAJA", "Fecha Baja", CampoProveedor::Fecha},
};
const CampoProveedor kContactoProveedor[] = {
    {"CONTACTO", "Contacto"}, {"TELEFONO1", "Teléfono Domicilio"},    {"TELEFONO2", "Teléfono Oficina"},
    {"FAX", "FAX"},           {"CODIGO_CONTABLE", "Código Contable"}, {"EMAIL", "E-mail"},
};
const CampoProveedor kCondicionesProveedor[] = {
    {"FORMA_PAGO", "Forma de Pago", CampoProveedor::Combo},
    {"DESCUENTO", "Porcentaje Descuento", CampoProveedor::Texto, "%"},
    {"DPP", "DPP", CampoProveedor::Texto, "%"},
    {"TIPO_IVA", "Tipo IVA"},
    {"TIPO_RE", "RE"},
    {"TIPO_IRPF", "Tipo IRPF"},
    {"BANCO", "Banco"},
    {"CODIGO_IBAN", "IBAN"},
    {"AGENCIA", "Agencia", CampoProveedor::Combo},
    {"RIESGO", "Riesgo", CampoProveedor::Texto, " €"},
};

const cards::DefinicionFicha kFichaProveedores{.nombre = "FProveedores",
                                               .titulo = QStringLiteral("Ficha de Proveedores"),
                                               .origen = "TProveedores",
                                               .ayuda = kAyudaProveedores,
                                               .lista = "DBGridProveedores",
                                               .preguntaTeclas = QStringLiteral("¿Desea eliminar este Proveedor?")};

}  // namespace

TFProveedores::TFProveedores(TDM& dm, QWidget* parent)
    : cards::MarcoFicha(dm, kFichaProveedores, parent),
      proveedores_(dm.TProveedores),
      documentos_(dm.TProveedoresDocumentos),
      articulos_(dm.qArticulosProveedores) {
    // The widgets must exist before the rest of the constructor, which looks up the documents grid
    // and the other grids among the window's children.
    construye();
    // A new supplier starts at its name.
    antesInsertar_ = db::ScopedHandler(*proveedores_, db::DatasetEvent::BeforeInsert, [this](db::Dataset&) {
        if (ui::DbEdit* n = edit("NOMBRE")) n->setFocus();
    });
    if (!ModificarProveedores) ui::setReadOnlyWhileOpen(this, {proveedores_});
    // Only datasets found closed are opened here and noted in abiertos_. One that was already
    // open, for another user of the data module, is therefore left open when this window closes.
    // The suppliers come first so that walking the list backwards closes the documents before
    // them.
    for (db::Dataset* d : {proveedores_, documentos_})
        if (!d->isActive()) {
            d->open();
            abiertos_.push_back(d);
        }
    muestraLista();
    if (ui::DataGrid* g = grid("DBGridDocumentos")) {
        ui::DatasetModel* m = g->datasetModel();
        m->setColumns({"ID", "DOCUMENTO", "ARCHIVO"});
        m->setColumnTitle("ID", "TIPO");
        cards::PreparaListaDocumentos(m, documentos_);
    }
    // A column 400 pixels wide is cut to 240, while one of 180 keeps its width. The articles query
    // is not opened by the constructor, so paginaCambiada applies that grid's widths again once it
    // has opened it.
    for (ui::DataGrid* g : findChildren<ui::DataGrid*>()) {
        g->applyColumnWidths();
        // Long texts (descriptions, file names) would push the other columns out of sight.
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (g->columnWidth(c) > 240) g->setColumnWidth(c, 240);
    }
    // The window is both the drop area and the receiver: accepted files arrive in Drop.
    soltar_ = std::make_unique<TDropTarget>(this, this);
    new ui::PositionSaver(this, "FProveedores");
}

TFProveedores::~TFProveedores() {
    // The child widgets are destroyed after this body, in the base destructors, and one that holds
    // the focus then makes the application emit focusChanged. Without this disconnect focoMovido
    // could run on a window already partly destroyed.
    disconnect(qApp, nullptr, this, nullptr);
    soltar_.reset();
    // Freed without closing (its owner went first): nothing pending survives.
    if (!cerrada_) {
        if (articulos_->isActive()) articulos_->close();
        for (auto it = abiertos_.rbegin(); it != abiertos_.rend(); ++it) {
            db::Dataset* d = *it;
            if (!d->isActive()) continue;
            // The cancel must precede the close, because closing the suppliers would post a
            // pending card, and here nothing is to be saved.
            if (d->isEditing()) d->cancel();
            d->close();
        }
    }
}

// Binding to origen_ is also what lets BuscaProveedor recognise an edit as one of the card's own.
ui::DbEdit* TFProveedores::nuevoEdit(QWidget* dueno, const QString& columna) {
    return cards::NuevoEdit(dueno, origen_, columna);
}

void TFProveedores::construye() {
    // Created before monta runs, because cabecera hands the header edits to it. The callback for
    // the NIF only warns about a duplicate and returns nothing, so it does not itself reject the
    // value.
    salidas_ = new cards::SalidaCampos(dm_, this, [this](const QString& nif) {
        if (dm_.Clientes().TestNifDuplicadoProveedor(nif)) ui::Messages::warning("Ya existe un proveedor con este NIF");
    });
    // The print button's last value says whether a report function is registered; Imprime checks
    // the same function again before using it.
    anadeBotones({
        {"btnEliminar", "Eliminar", "Eliminar Proveedor", [this] { EliminaActual(); }},
        {"btnBuscar", "Buscar", "Buscar Proveedor", [this] { BuscaProveedor(); }},
        {"btnImprimir", "Imprimir", "Imprimir", [this] { Imprime(); },
         bool(entradasProveedor().TFSelProveedores.SeleccionaInforme)},
    });
    // The navigator can be attached to another dataset, so the focus goes to the name only for an
    // insert among the suppliers.
    connect(navegador(), &ui::DbNavigator::clicked, this, [this](ui::DbNavigator::Button b) {
        if (b == ui::DbNavigator::Insert && navegador()->dataset() == proveedores_)
            if (ui::DbEdit* n = edit("NOMBRE")) n->setFocus();
    });

    // The header with the supplier's identity is built after the pages, as
    // the tab order goes.
    monta(
        {
            {"General", [this] { return paginaGeneral(); }},
            {"Notas", [this] { return paginaMemo("NOTAS"); }},
            {QStringLiteral("Artículos"), [this] { return paginaArticulos(); }},
            {"Documentos", [this] { return paginaDocumentos(); }},
        },
        [this] { return cabecera(); });
    // Connected after monta, so page changes signalled while the pages are being added do not
    // reach paginaCambiada before its grid exists.
    connect(paginas(), &QTabWidget::currentChanged, this, &TFProveedores::paginaCambiada);

    // This signal covers the whole application, so focoMovido has to sort out the moves that
    // concern this window.
    connect(qApp, &QApplication::focusChanged, this, &TFProveedores::focoMovido);
    teclas().addKey(QKeyCombination(Qt::Key_F7), [this] { BuscaProveedor(); });
    teclas().addKey(QKeyCombination(Qt::Key_F3), [this] { BorraCampo(); });
}

QWidget* TFProveedores::cabecera() {
    auto* caja = new QWidget(this);
    caja->setObjectName("PanelCabecera");
    auto* l = new QGridLayout(caja);
    l->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const CampoProveedor& c : kIdentidadProveedor) {
        QWidget* w;
        if (c.tipo == CampoProveedor::Fecha) {
            // Dates are named with "DBDate", so edit(), which looks for "DBEdit", returns null for
            // F_ALTA and F_BAJA.
            auto* d = new ui::DbDateEdit(caja);
            d->setObjectName(QString("DBDate") + c.columna);
            d->bind(origen_, c.columna);
            w = d;
        } else {
            ui::DbEdit* e = nuevoEdit(caja, c.columna);
            // The town's lookup runs only when there are towns to look up (below).
            if (QLatin1String(c.columna) == QLatin1String("CIUDAD")) e->installEventFilter(this);
            else salidas_->vigila(e, *proveedores_);
            if (QLatin1String(c.columna) == QLatin1String("NOMBRE")) cards::MantenMayusculas(e);
            // This edit is watched twice: salidas_ has it from the branch above, and eventFilter
            // acts when the focus enters it. CIUDAD has only the event filter, which calls
            // salidas_ itself when needed.
            if (QLatin1String(c.columna) == QLatin1String("RAZON_SOCIAL")) e->installEventFilter(this);
            w = e;
        }
        // Two columns of label and edit.
        const int fila = i / 2, col = (i % 2) * 2;
        // NIF, at index 6, has its label at row 3, column 0 and its edit in column 1; F_ALTA, at
        // index 7, shares row 3 with its label in column 2 and its widget in column 3.
        l->addWidget(cards::Etiqueta(c.etiqueta, caja), fila, col);
        l->addWidget(w, fila, col + 1);
        ++i;
    }
    l->setColumnStretch(1, 1);
    l->setColumnStretch(3, 1);
    return caja;
}

QWidget* TFProveedores::paginaGeneral() {
    auto* pagina = new QWidget;
    pagina->setObjectName("TabGeneral");
    auto* h = new QHBoxLayout(pagina);

    auto* contacto = new QGroupBox("Contacto", pagina);
    contacto->setObjectName("GroupContacto");
    auto* lc = new QGridLayout(contacto);
    int f = 0;
    for (const CampoProveedor& c : kContactoProveedor) {
        lc->addWidget(cards::Etiqueta(c.etiqueta, contacto), f, 0);
        lc->addWidget(nuevoEdit(contacto, c.columna), f, 1);
        ++f;
    }
    // After six fields f is 6, so the empty row below them takes the spare height and the fields
    // stay together at the top.
    lc->setRowStretch(f, 1);
    h->addWidget(contacto, 1);

    auto* condiciones = new QGroupBox("Condiciones Comerciales", pagina);
    condiciones->setObjectName("GroupCondiciones");
    auto* l = new QGridLayout(condiciones);
    f = 0;
    for (const CampoProveedor& c : kCondicionesProveedor) {
        l->addWidget(cards::Etiqueta(c.etiqueta, condiciones), f, 0);
        auto* dentro = new QHBoxLayout;
        if (c.tipo == CampoProveedor::Combo) {
            auto* cb = new cards::ComboRecargable(condiciones);
            cb->setObjectName(QString("DBCombo") + c.columna);
            cb->setEditable(true);
            cb->bind(origen_, c.columna);
            dentro->addWidget(cb, 1);
            if (QLatin1String(c.columna) == QLatin1String("FORMA_PAGO")) {
                // The combo gets a function rather than a fixed list, so payment terms added
                // through the button beside it appear at the next drop-down.
                cb->lista = [this] { return ListaFormasPago(); };
                dentro->addWidget(
                    botonMaestro(condiciones, "sbFormasPago", "Mantener Formas de Pago", "TFFormasDePago"));
            } else {
                // Every Combo row other than FORMA_PAGO ends here and is given the agencies, so a
                // new drop-down in the table needs a branch of its own.
                cb->lista = [this] { return ListaAgencias(); };
                cb->primeroMarcado = true;
                dentro->addWidget(botonMaestro(condiciones, "sbAgencias", "Mantener Agencias", "TFAgencias"));
            }
        } else {
            dentro->addWidget(nuevoEdit(condiciones, c.columna), 1);
            // An empty suffix adds no label. The text is decoded as UTF-8 because the euro sign
            // takes several bytes.
            if (*c.sufijo) dentro->addWidget(new QLabel(QString::fromUtf8(c.sufijo), condiciones));
        }
        l->addLayout(dentro, f, 1);
        ++f;
    }
    // Payment days and instalment terms, each a row of small edits.
    cards::FilaDeEdits(l, f++, condiciones, origen_, "Días pago", "DIA_PAGO", 3);
    cards::FilaDeEdits(l, f++, condiciones, origen_, "Plazos", "PLAZO", 5);
    // The ten fields fill rows 0 to 9, the payment days row 10 and the terms row 11, so the
    // stretch falls on row 12.
    l->setRowStretch(f, 1);
    l->setColumnStretch(1, 1);
    h->addWidget(condiciones, 1);
    return pagina;
}

// The grid itself is the page, with no container around it. paginaCambiada depends on this when it
// compares the current page with the grid; wrapping the grid would keep the query from ever
// opening there.
QWidget* TFProveedores::paginaArticulos() {
    auto* g = new ui::DataGrid;
    g->setObjectName("DBGridArticulos");
    auto* m = new ui::DatasetModel(dm_.Origen("qArticulosProveedores"), g);
    g->setDatasetModel(m);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

QWidget* TFProveedores::paginaDocumentos() {
    auto* pagina = new QWidget;
    pagina->setObjectName("TabDocumentos");
    auto* v = new QVBoxLayout(pagina);
    QHBoxLayout* h = windows::CreaBotonesDocumentos(
        pagina, [this] { BuscaDocumento(); }, [this] { Escanea(); }, bool(registry::entradas().TFEscaner.Escanea));
    h->insertWidget(2, new QLabel(QStringLiteral("Arrastre el documento sobre la ventana o pulse el botón"), pagina));
    v->addLayout(h);
    auto* g = new ui::DataGrid(pagina);
    g->setObjectName("DBGridDocumentos");
    g->setDatasetModel(new ui::DatasetModel(dm_.Origen("TProveedoresDocumentos"), g));
    // Leaving the grid posts a described row (focoMovido), not any row.
    g->setPostOnExit(false);
    connect(g, &QAbstractItemView::doubleClicked, this, [this] { AbreDocumento(); });
    v->addWidget(g, 1);
    return pagina;
}

// The index is ignored and the current widget decides, so reordering the pages does not affect
// this.
void TFProveedores::paginaCambiada(int) {
    // The supplier's articles are read only while their page is shown.
    const bool ver = paginas()->currentWidget() == grid("DBGridArticulos");
    ui::guard([&] {
        if (ver && !articulos_->isActive()) {
            articulos_->open();
            ui::DatasetModel* m = grid("DBGridArticulos")->datasetModel();
            // The columns and titles are set after each opening, which happens on every visit
            // because leaving the page closes the query.
            m->setColumns({"CODIGO", "DESCRIPCION_ARTICULO", "PRECIO", "REF_PROVEEDOR", "DEFECTO"});
            m->setColumnTitle("DESCRIPCION_ARTICULO", "DESCRIPCION");
            m->setColumnTitle("REF_PROVEEDOR", "REF. PROVEEDOR");
            grid("DBGridArticulos")->applyColumnWidths();
        } else if (!ver && articulos_->isActive()) {
            articulos_->close();
        }
    });
}

void TFProveedores::focoMovido(QWidget* antes, QWidget* ahora) {
    // The new widget is null when the application loses the focus, and it belongs to another
    // window when a dialog opens. In both cases the row stays in edit, so a half-written document
    // is not posted by a mere change of window.
    if (!ahora || ahora->window() != this) return;
    ui::DataGrid* g = grid("DBGridDocumentos");
    // A cell editor is a descendant of the grid, so moving between the grid and its editor counts
    // as staying inside.
    auto dentro = [g](QWidget* w) { return w && (w == g || g->isAncestorOf(w)); };
    if (!dentro(antes) || dentro(ahora)) return;
    // A document without its description stays pending.
    db::Dataset& d = *documentos_;
    if (d.isEditing() && !d["DOCUMENTO"].asString().trimmed().isEmpty()) ui::guard([&] { d.post(); });
}

// Returns null when there is no edit for the column, which callers test before using the result.
ui::DbEdit* TFProveedores::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit" + columna); }
ui::DbComboBox* TFProveedores::combo(const QString& columna) const {
    return findChild<ui::DbComboBox*>("DBCombo" + columna);
}
ui::DataGrid* TFProveedores::grid(const QString& nombre) const { return findChild<ui::DataGrid*>(nombre); }
QToolButton* TFProveedores::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

namespace {
// One column of a master table in the table's own order.
QStringList columnaEnOrden(db::Connection& c, const char* sql) {
    // The list lives outside the guarded block, so an error while reading leaves the rows gathered
    // so far, or none.
    QStringList l;
    ui::guard([&] {
        db::Query q(c, sql);
        q.execute();
        while (q.next()) l << q.value(0).asString();
    });
    return l;
}
}  // namespace

QStringList TFProveedores::ListaFormasPago() const {
    return columnaEnOrden(dm_.DatabaseMAESTROS, "SELECT FORMA_PAGO FROM FORMAS_DE_PAGO");
}

QStringList TFProveedores::ListaAgencias() const {
    // The fixed entry comes first and does not depend on the query, so the drop-down has at least
    // this choice even when the table has no rows.
    return QStringList{"SUS MEDIOS"} + columnaEnOrden(dm_.DatabaseMAESTROS, "SELECT AGENCIA FROM AGENCIAS");
}

bool TFProveedores::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == edit("CIUDAD")) {
        ui::DbEdit* e = edit("CIUDAD");
        // A database without towns (a fresh one) would open an empty lookup
        // that takes the keys typed next: the town stays as typed.
        bool hayPueblos = false;
        ui::guard(
            [&] { hayPueblos = !db::Query::scalar(dm_.DatabaseMAESTROS, "SELECT FIRST 1 1 FROM PUEBLOS").isNull(); });
        // With towns present, leaving the edit takes the same exit handling as the other header
        // edits. Otherwise, and also when the check itself fails and hayPueblos stays false, the
        // typed text goes straight into the field.
        if (hayPueblos) salidas_->sale(e, *proveedores_);
        else ui::guard([e] { e->store(); });
    }
    // Entering the business name of a card being edited starts it as the name.
    if (event->type() == QEvent::FocusIn && watched == edit("RAZON_SOCIAL")) {
        db::Dataset& p = *proveedores_;
        // Both conditions are needed: merely browsing must not change a record, and a business
        // name already written must not be replaced. With NOMBRE "FERRETERIA SUR" and no business
        // name, entering the edit fills in "FERRETERIA SUR" for the user to keep or correct.
        if (p.isEditing() && p["RAZON_SOCIAL"].asString().isEmpty())
            ui::guard([&] { p["RAZON_SOCIAL"].setAsString(p["NOMBRE"].asString()); });
    }
    // Nothing is consumed above: the frame and the edit still receive each event.
    return cards::MarcoFicha::eventFilter(watched, event);
}

void TFProveedores::BuscaProveedor() {
    ui::guard([this] {
        auto* e = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
        // A focused edit counts only if it is in this window and bound to the suppliers' source.
        // With the focus in CIUDAD the search goes by town; from the list or the documents grid it
        // goes by NOMBRE.
        if (e && (e->window() != this || e->link().source() != origen_)) e = nullptr;
        const QString campo = e ? e->link().fieldName() : QStringLiteral("NOMBRE");
        TVLoc v(this);
        int r;
        if (campo == QLatin1String("NOMBRE")) {
            // The name search tries Localiza first and falls back on the plain search by column if
            // that throws.
            try {
                r = v.Localiza("MAESTROS", "PROVEEDORES", {});
            } catch (const std::exception&) {
                r = v.Busca("MAESTROS", "PROVEEDORES", campo);
            }
        } else {
            r = v.Busca("MAESTROS", "PROVEEDORES", campo);
        }
        // Whatever column was searched, the card moves by the key the search window returns. A
        // result other than 1 leaves the current supplier in place.
        if (r == 1) proveedores_->findKey({db::Value(v.Clave->text())});
    });
}

void TFProveedores::EliminaActual() {
    db::Dataset* d = navegador()->dataset();
    if (!d || !d->isActive() || d->isEmpty()) return;
    if (!ui::Messages::askYes("Desea eliminar este proveedor ?")) return;
    d->deleteRecord();
}

void TFProveedores::Imprime() {
    const auto& informe = entradasProveedor().TFSelProveedores.SeleccionaInforme;
    db::Dataset& p = *proveedores_;
    if (!informe || !p.isActive()) return;
    // The name is passed twice below, so that the listing covers this supplier alone; with no
    // suppliers both values are null strings.
    const QString nombre = p.isEmpty() ? QString() : p["NOMBRE"].asString();
    informe(this, nombre, nombre);
}

void TFProveedores::BorraCampo() { cards::BorraCampoEnfocado(this); }

// Any drop is accepted, even with no current supplier; AnadeDocumentos makes that check and tells
// the user.
bool TFProveedores::DropAllowed(const QStringList&) { return true; }

void TFProveedores::Drop(const QStringList& paths) { AnadeDocumentos(paths); }

QStringList TFProveedores::AnadeDocumentos(const QStringList& ficheros) {
    QStringList guardados;
    ui::guard([&] {
        db::Dataset& p = *proveedores_;
        // The supplier must be stored before its documents refer to it.
        if (p.isEditing()) p.post();
        // Checked after the post, so that a first supplier still being typed counts once it is
        // stored. If the post fails, the block ends there, no document is added and the returned
        // list is empty.
        if (!p.isActive() || p.isEmpty()) {
            ui::Messages::error("No hay ningún proveedor al que añadir el documento.");
            return;
        }
        guardados = cards::AnadeDocumentos(*documentos_, p["NOMBRE"].asString(), ficheros);
    });
    return guardados;
}

void TFProveedores::BuscaDocumento() {
    const QStringList ficheros = QFileDialog::getOpenFileNames(this, "Buscar Documento");
    // Skipping the call when the dialog is cancelled matters, since AnadeDocumentos would
    // otherwise post a pending card.
    if (!ficheros.isEmpty()) AnadeDocumentos(ficheros);
}

void TFProveedores::Escanea() {
    const auto& escanea = entradasProveedor().TFEscaner.Escanea;
    db::Dataset& p = *proveedores_;
    if (!escanea || !p.isActive() || p.isEmpty()) return;
    if (p.isEditing()) p.post();
    QString archivo, titulo;
    // Read after the post, so the document is filed under the name as stored.
    const QString nombre = p["NOMBRE"].asString();
    // The function fills in the file and the title by reference; when it returns false no document
    // is recorded.
    if (!escanea(this, Parametros.GetDirectorioDocumentos(), nombre, archivo, titulo)) return;
    cards::AnadeEscaneado(*documentos_, nombre, archivo, titulo);
}

QString TFProveedores::RutaDocumento() const { return cards::RutaDocumento(*documentos_); }

void TFProveedores::AbreDocumento() { windows::AbreDocumentoGuardado(RutaDocumento()); }

// Errors are let through on purpose for done, which then keeps the window open. The order is
// articles, pending document, then the datasets in reverse order of opening.
void TFProveedores::cierra() {
    if (articulos_->isActive()) articulos_->close();
    db::Dataset& d = *documentos_;
    if (d.isEditing()) {
        // The same test as in focoMovido, but a row without a description can no longer stay
        // pending here, so it is cancelled.
        if (!d["DOCUMENTO"].asString().trimmed().isEmpty()) d.post();
        else d.cancel();
    }
    // The suppliers last: their close rule posts a pending card.
    for (auto it = abiertos_.rbegin(); it != abiertos_.rend(); ++it) (*it)->close();
    // Reached only when every close succeeded. After a refusal the list is still whole for the
    // next attempt to close, or for the destructor.
    abiertos_.clear();
}

void TFProveedores::done(int r) {
    // What is typed into an open cell or edit goes into its field first.
    if (QWidget* f = focusWidget()) f->clearFocus();
    if (proveedores_->isEditing())
        if (ui::DbEdit* n = edit("NOMBRE")) n->store();
    // A pending card the database refuses keeps the window open with it.
    if (!ui::guard([this] { cierra(); })) return;
    // From here the data is settled: the insert hook, which captures this window, is dropped, and
    // cerrada_ tells the destructor not to cancel or close anything.
    antesInsertar_ = {};
    cerrada_ = true;
    cards::MarcoFicha::done(r);
}

}  // namespace suppliers
