/*
 * Runs the supplier delivery note and supplier invoice windows on the data module's shared
 * datasets, plus the chooser of notes not yet invoiced. VentanaProveedor lays out header, terms,
 * totals, lines and due dates from a Definicion; each derived constructor calls construye, adds
 * its buttons and then calls abre, which opens the datasets and sets the grid columns. Leaving a
 * tax, discount or term edit stores it and, while the header is being edited, recalcula has the
 * data module work out the totals. Importing, printing and taking out a note first post pending
 * edits with postea, so that they work on stored rows.
 */
#include "purchasing/supplier_documents.h"

#include "common/parameters.h"
#include "core/utils/money.h"
#include "core/output/document_output.h"
#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "core/windows/help_viewer.h"
#include "datamodule/areas/articles.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/purchasing.h"
#include "datamodule/dm.h"
#include "datamodule/rules/line_families.h"
#include "platform/db/data_source.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "platform/ui/window_positions.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace purchasing {

namespace {

registry::Entradas& entradasProveedor() { return registry::entradas(); }

// The header columns whose change moves the totals and due dates.
bool cambiaTotales(const QString& c) {
    static const QStringList columnas = {"TIPO_IVA",  "TIPO_RE", "TIPO_IRPF", "IVA",       "RE",        "IRPF",
                                         "DESCUENTO", "DPP",     "GASTOS",    "DIA_PAGO1", "DIA_PAGO2", "DIA_PAGO3",
                                         "PLAZO1",    "PLAZO2",  "PLAZO3",    "PLAZO4",    "PLAZO5"};
    return columnas.contains(c);
}

// Beside the header; only the expenses are typed.
const documents::Totales kTotales{"GroupTotales",
                                  {{"BRUTO", "Bruto"},
                                   {"IMPORTE_DESCUENTO", "Descuento"},
                                   {"IMPORTE_DPP", "Pronto Pago"},
                                   {"BASE_IMPONIBLE", "Base Imponible"},
                                   {"CUOTA_IVA", "Cuota IVA"},
                                   {"CUOTA_RE", "Cuota RE"},
                                   {"IMPORTE_IRPF", "IRPF"},
                                   {"IMPORTE", "Importe"},
                                   {"GASTOS", "Gastos"},
                                   {"TOTAL", "Total"}},
                                  {"GASTOS"},
                                  true,
                                  "Totales",
                                  Qt::StrongFocus,
                                  false};

const char* const kComoEntranLineas =
    "Las líneas entran con «Importar pedido» o con «+» y Ctrl+O (Entrada Rápida de Artículo), que pone en la "
    "línea el artículo buscado o dado de alta; unas unidades negativas devuelven al proveedor.";

// A note line that holds nothing yet: no article, units, price or text.
bool lineaNotaVacia(const db::Dataset& L) {
    // Blanks count as empty, but any one of the four values makes the line real: units of -1
    // without an article are not empty. The post rule and guardaAlSalir both rely on this to
    // decide what may be dropped silently.
    return L["CODIGO_RECAMBIO"].asString().trimmed().isEmpty() && L["DESCRIPCION"].asString().trimmed().isEmpty() &&
           L["UNIDADES"].asDouble() == 0 && L["PRECIO"].asDouble() == 0;
}

// The lines' read-only columns in the information colour: the code and
// description come from the article, the rest from the order and the note.
class ModeloLineasAlbaran : public ui::DatasetModel {
public:
    using ui::DatasetModel::DatasetModel;
    // Answers the background role alone, and for read-only columns alone, with the tooltip base
    // colour of the current palette; other requests go to the base model. The index is checked
    // before columns() is read with it.
    QVariant data(const QModelIndex& i, int role) const override {
        if (role == Qt::BackgroundRole && i.isValid() && i.column() < columns().size() &&
            columns()[i.column()].readOnly)
            return QToolTip::palette().color(QPalette::ToolTipBase);
        return ui::DatasetModel::data(i, role);
    }
};

// Posts in the order given, so callers name the lines before their header. Null or closed datasets
// and those not being edited are passed over, which lets a caller post without testing.
void postea(std::initializer_list<db::Dataset*> datasets) {
    for (db::Dataset* d : datasets)
        if (d && d->isActive() && d->isEditing()) d->post();
}

}  // namespace

// ---- the shared supplier window ---------------------------------------------

VentanaProveedor::VentanaProveedor(TDM& dm, const Definicion& d, QWidget* parent)
    : documents::MarcoDocumento(dm, *d.cabecera, *d.lineas, documents::Parte::Proveedor, parent),
      def_(d),
      origen_(origenCabecera_) {
    setObjectName(d.nombre);
    setWindowTitle(QString::fromUtf8(d.titulo));
    configuraBusqueda({QString::fromUtf8(d.tabla), d.clave});
}

// The focusChanged handler uses def_ and the grids. Qt would drop that connection only in the
// QObject destructor, after the members here are gone, while destroying child widgets can still
// move the focus; so it is cut first.
VentanaProveedor::~VentanaProveedor() { disconnect(qApp, nullptr, this, nullptr); }

void VentanaProveedor::construye(const std::vector<std::pair<QString, QString>>& propios,
                                 const QStringList& columnasLineas,
                                 const std::vector<std::pair<QString, QString>>& titulosLineas) {
    columnasLineas_ = columnasLineas;
    titulosLineas_ = titulosLineas;
    ui::TopBar* barra = creaBarra();
    const QString ayuda = QString::fromUtf8(def_.ayuda);
    barra->addHelpAndExit([ayuda] { TFHelp::MuestraTema(ayuda); }, this, "btnAyuda", "btnSalir", "Ayuda");

    auto* paginas = new QTabWidget(this);
    paginas->setObjectName("PageControl1");

    // The document and its supplier.
    auto* ficha = new QWidget;
    ficha->setObjectName("TabCabecera");
    auto* l = new QGridLayout(ficha);
    int fila = 0;
    for (const auto& [columna, texto] : propios) {
        l->addWidget(new QLabel(texto, ficha), fila, 0);
        const bool marca = columna == QLatin1String("FACTURADO") || columna == QLatin1String("PAGADA");
        // NUMERO is read-only when it is the whole key, as on the delivery note; the invoice's key
        // is SERIE and NUMERO, so there it can be typed.
        const bool lectura = (columna == QLatin1String("NUMERO") && def_.clave.size() == 1) ||
                             columna == QLatin1String("FACTURA") || columna == QLatin1String("LKALMACEN");
        // Holds the bytes that constData() points to until creaCampo returns.
        const QByteArray c = columna.toUtf8();
        QWidget* w = creaCampo(ficha, {c.constData(), "",
                                       columna == QLatin1String("FECHA") ? documents::TipoCampo::Fecha
                                       : marca                           ? documents::TipoCampo::Marca
                                       : lectura                         ? documents::TipoCampo::Lectura
                                                                         : documents::TipoCampo::Texto});
        if (columna == QLatin1String("FACTURADO")) w->setEnabled(false);
        l->addWidget(w, fila++, 1);
    }
    propia_ = ficha;
    auto* proveedor = new QHBoxLayout;
    auto* nombre = static_cast<ui::DbEdit*>(creaCampo(ficha, {"NOMBRE"}));
    EnMayusculas(nombre);
    proveedor->addWidget(nombre, 1);
    proveedor->addWidget(botonParte(ficha, "sbProveedor"));
    int filaProveedor = 0;
    l->addWidget(new QLabel("Proveedor", ficha), filaProveedor, 2);
    l->addLayout(proveedor, filaProveedor++, 3);
    const char* const datos[][2] = {
        {"RAZON_SOCIAL", "Razón Social"}, {"CALLE", "Calle"}, {"DISTRITO", "Distrito"},      {"CIUDAD", "Ciudad"},
        {"PROVINCIA", "Provincia"},       {"NIF", "NIF"},     {"GRUPO_GASTO", "Cta.Compras"}};
    for (const auto& [columna, texto] : datos) {
        QWidget* e = creaCampo(ficha, {columna});
        l->addWidget(new QLabel(QString::fromUtf8(texto), ficha), filaProveedor, 2);
        l->addWidget(e, filaProveedor++, 3);
    }
    l->setColumnStretch(3, 1);
    // The two halves of the grid count their rows separately. The stretch goes on the first row
    // free in both: the note has 7 own fields and 8 supplier rows, 0 to 7, so row 8 takes the
    // spare height.
    l->setRowStretch(std::max(fila, filaProveedor), 1);
    paginas->addTab(ficha, "Cabecera");

    // Terms: payment, carrier, taxes, discounts, bank, days and instalments.
    auto* terminos = new QWidget;
    terminos->setObjectName("TabCondiciones");
    auto* t = new QGridLayout(terminos);
    int ft = 0;
    // Adds a row with a combo and a button that opens the window of its master table. The values
    // are passed as a function and not as a list, which leaves it to creaCampo when to read the
    // table. The row counter ft is shared with filaEdits, so rows appear in call order.
    auto comboMaestro = [&](const char* columna, const char* texto, const char* boton, const char* clase,
                            std::function<QStringList()> lista, bool primero) {
        auto* h = new QHBoxLayout;
        h->addWidget(creaCampo(terminos, {columna, "", documents::TipoCampo::Combo}, std::move(lista), primero), 1);
        auto* b = new QToolButton(terminos);
        b->setObjectName(boton);
        b->setText("...");
        connect(b, &QToolButton::clicked, this, [this, clase] { registry::FabricaVentanas::Abre(clase, this); });
        h->addWidget(b);
        t->addWidget(new QLabel(QString::fromUtf8(texto), terminos), ft, 0);
        t->addLayout(h, ft++, 1, 1, 5);
    };
    comboMaestro(
        "FORMA_PAGO", "Forma de Pago", "sbFormasPago", "TFFormasDePago",
        [this] {
            QStringList l;
            dm_.Clientes().CargaComboTabla("FORMAS_DE_PAGO", "FORMA_PAGO", l);
            return l;
        },
        false);
    // The carriers after "LO RECOGERA".
    comboMaestro(
        "AGENCIA", "Agencia", "sbAgencias", "TFAgencias",
        [this] {
            QStringList l;
            dm_.Clientes().CargaComboTabla("AGENCIAS", "AGENCIA", l);
            l.prepend("LO RECOGERA");
            return l;
        },
        true);
    auto filaEdits = [&](const char* texto, const QStringList& columnas) {
        t->addWidget(new QLabel(QString::fromUtf8(texto), terminos), ft, 0);
        int c = 1;
        for (const QString& columna : columnas) {
            const QByteArray nombre = columna.toUtf8();
            t->addWidget(creaCampo(terminos, {nombre.constData()}), ft, c++);
        }
        ++ft;
    };
    filaEdits("Tipos IVA, RE, IRPF", {"TIPO_IVA", "TIPO_RE", "TIPO_IRPF"});
    filaEdits("% IVA, RE, IRPF", {"IVA", "RE", "IRPF"});
    filaEdits("Dto, DPP", {"DESCUENTO", "DPP"});
    filaEdits("Banco, IBAN, BIC", {"BANCO", "CODIGO_IBAN", "CODIGO_BIC"});
    filaEdits("Días Pago", {"DIA_PAGO1", "DIA_PAGO2", "DIA_PAGO3"});
    filaEdits("Plazos", {"PLAZO1", "PLAZO2", "PLAZO3", "PLAZO4", "PLAZO5"});
    t->setRowStretch(ft, 1);
    paginas->addTab(terminos, "Condiciones");

    QWidget* totales = creaTotales(kTotales);

    QWidget* lineas = creaLineas(QString("DBGridLineas") + def_.nombre);
    PreparaGrid(gridLineas(), {});
    vencimientos_ = creaVencimientos({QString("DBGridVencimientos") + def_.nombre, def_.vencimientos, def_.fechaPago});
    PreparaGrid(vencimientos_, {});
    // The invoice defines no series dataset, so series_ stays null there; the splitter below and
    // abre test it.
    if (def_.series) series_ = GridDe(this, dm_.Origen(def_.series->name()), QString("DBGridSeries") + def_.nombre, {});

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(paginas, 1);
    arriba->addWidget(totales);
    auto* abajo = new QSplitter(Qt::Horizontal, this);
    abajo->addWidget(lineas);
    if (series_) abajo->addWidget(series_);
    abajo->addWidget(vencimientos_);
    abajo->setSizes(series_ ? QList<int>{640, 220, 300} : QList<int>{820, 340});

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(barra);
    capa->addLayout(arriba);
    capa->addWidget(abajo, 1);
    creaEstado();
    capa->addWidget(estado());

    // The navigator follows the focused grid, back on the header outside them.
    navegador()->followFocus(this, origen_);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* ahora) {
        // Lines need their header stored first.
        db::Dataset& c = *def_.cabecera;
        // Applies to a header still being inserted. One already stored is left in its edit, as its
        // lines and due dates have a row to belong to.
        if ((ahora == gridLineas() || ahora == vencimientos_) && c.isActive() && c.state() == db::DatasetState::Insert)
            ui::guard([&] { c.post(); });
    });
    ui::DataWindowKeys* teclas = creaTeclas();
    teclas->setHelp([this] { TFHelp::MuestraTema(QString::fromUtf8(def_.ayuda)); });
    teclas->addKey(QKeyCombination(Qt::Key_F7), [this] { Busca(); });
    teclas->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_O), [this] { EntradaRapida(); });
    resize(1180, 720);
    new ui::PositionSaver(this, def_.nombre);
}

void VentanaProveedor::abre() {
    abreDatasets({def_.cabecera, def_.lineas, def_.series, def_.vencimientos});
    ColumnasDe(gridLineas(), columnasLineas_, titulosLineas_);
    columnasVencimientos();
    DisenoUsuario(vencimientos_);
    if (series_)
        ColumnasDe(series_, {"NSERIE", "PRECIO_GARANTIA", "OBSERVACIONES"}, {{"PRECIO_GARANTIA", "P.GARANTIA"}});
}

// Reacts to edits bound to this window's header and lets other objects through. The event is not
// consumed: each path ends in the base filter, so the edit still does its own focus handling.
bool VentanaProveedor::eventFilter(QObject* watched, QEvent* event) {
    auto* e = qobject_cast<ui::DbEdit*>(watched);
    if (!e || e->link().source() != origen_) return QDialog::eventFilter(watched, event);
    const QString columna = e->link().fieldName();
    if (event->type() == QEvent::FocusOut) {
        // The supplier's address: only a whole postal code fills town and province.
        if (columna == QLatin1String("DISTRITO") || columna == QLatin1String("CIUDAD") ||
            columna == QLatin1String("NIF"))
            ui::guard([&] {
                e->store();
                if (def_.cabecera->isActive()) salidaDireccion(columna, e->text(), true);
            });
        if (cambiaTotales(columna))
            ui::guard([&] {
                // Stored first, because recalcula reads the dataset and not the edit. Without a
                // header in edit or insert state nothing is recalculated, so a document that is
                // not being changed keeps its totals.
                e->store();
                if (def_.cabecera->isEditing()) recalcula();
            });
    } else if (event->type() == QEvent::FocusIn && columna == QLatin1String("RAZON_SOCIAL")) {
        ui::guard([this] { entradaRazonSocial(); });
    }
    return QDialog::eventFilter(watched, event);
}

// Depends on creaCampo naming its edits DBEdit plus the column. The result is null when the window
// has no such edit, so callers test it.
ui::DbEdit* VentanaProveedor::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit" + columna); }

// The button's own wording is used when the window has one; the keyboard and windows without one
// get preguntaTeclas. On the invoice the button asks "Desea eliminar este dato ?" and the keys
// "¿Desea eliminar esta Factura?".
QString VentanaProveedor::preguntaElimina(const db::Dataset&, bool teclado) const {
    const QString boton = teclado ? QString() : preguntaBoton();
    return boton.isEmpty() ? preguntaTeclas() : boton;
}

void VentanaProveedor::AbreArticulo() {
    const auto& muestra = entradasProveedor().TFRMArticulos.Muestra;
    db::Dataset& L = *def_.lineas;
    if (muestra && L.isActive() && !L.isEmpty()) muestra(this, L["CODIGO_RECAMBIO"].asString());
}

void VentanaProveedor::entradaRapida(db::Dataset& d) {
    db::Dataset& L = *def_.lineas;
    // The article goes into the line when the window allows it, the entry was called on the lines,
    // there is a line to fill and its code is blank. In other cases, such as a line that already
    // has a code, the frame's normal quick entry runs.
    const bool enLinea = def_.articuloPorEntradaRapida && &d == &L && (L.isEditing() || !L.isEmpty()) &&
                         L["CODIGO_RECAMBIO"].asString().trimmed().isEmpty();
    if (!enLinea) {
        MarcoDocumento::entradaRapida(d);
        return;
    }
    // Kept open across the entry, which closes what it opened: the article
    // it was left on is read afterwards, when the user went to one (a search)
    // or saved one (a new article); else it is only where the list stood.
    db::Dataset& a = *dm_.TArticulos;
    const bool abierto = a.isActive();
    if (!abierto) a.open();
    bool elegido = false;
    {
        const auto marca = [&elegido](db::Dataset&) { elegido = true; };
        // Scrolling or posting the article list during the entry marks an article as chosen. The
        // dataset is opened before the handlers are added, or a scroll caused by opening could
        // count as a choice.
        const db::Dataset::HandlerId movido = a.addHandler(db::DatasetEvent::AfterScroll, marca);
        const db::Dataset::HandlerId guardado = a.addHandler(db::DatasetEvent::AfterPost, marca);
        // A new article given up leaves the list where it stood.
        const db::Dataset::HandlerId anulado = a.addHandler(db::DatasetEvent::BeforeCancel, [&elegido](db::Dataset& x) {
            if (x.state() == db::DatasetState::Insert) elegido = false;
        });
        // The handlers refer to the local elegido, so they are taken off however the entry ends,
        // by return or by exception.
        const auto quita = qScopeGuard([&] {
            a.removeHandler(movido);
            a.removeHandler(guardado);
            a.removeHandler(anulado);
        });
        MarcoDocumento::entradaRapida(d);
    }
    // Code and cost are copied out before the dataset is closed below. A list still in edit, empty
    // or closed gives no code, and the line is then left as it was.
    const QString codigo = elegido && a.isActive() && !a.isEditing() && !a.isEmpty()
                               ? a["CODIGO_ARTICULO"].asString().trimmed()
                               : QString();
    const db::Value coste = codigo.isEmpty() ? db::Value() : a["COSTE"].value();
    if (!abierto && a.isActive()) a.close();
    if (codigo.isEmpty() || !L.isActive()) return;
    if (!L.isEditing()) L.edit();
    // CargaArticulo fills the line from the article; the price is written after it so that the
    // cost has the last word.
    dm_.Articulos().CargaArticulo(codigo, L, 0);
    // What the supplier charges: the article's cost.
    L["PRECIO"].setAsMoney(coste.asDouble());
    if (ui::DataGrid* g = gridLineas()) {
        const int c = g->datasetModel()->columnOf("UNIDADES");
        g->setFocus(Qt::OtherFocusReason);
        if (c >= 0) g->setCurrentIndex(g->datasetModel()->index(L.currentRow(), c));
    }
}

// ---- the delivery-note chooser ----------------------------------------------

TFSeleccionAlbaranesProveedor::TFSeleccionAlbaranesProveedor(TDM& dm, QWidget* parent)
    : ListaDocumentos("Seleccion Albaranes Proveedor", true, parent), dm_(dm) {
    setObjectName("FSeleccionAlbaranesProveedor");
}

int TFSeleccionAlbaranesProveedor::Selecciona(const QString& Nombre) {
    // Cleared so that a number from an earlier call is not left if loading fails. After the dialog
    // the number is read whatever the outcome, so callers must check the result as well.
    NumeroAlbaran = 0;
    // A note never marked is not invoiced.
    Carga(dm_,
          "SELECT NUMERO, FECHA FROM CABECERAS_ALBARANES_ENTRADA "
          "WHERE NOMBRE = :NOMBRE AND COALESCE(FACTURADO, FALSE) = FALSE ORDER BY NUMERO",
          {{"NOMBRE", Nombre}});
    const int r = exec();
    NumeroAlbaran = int(Elegido());
    return r;
}

// ---- the supplier delivery note ---------------------------------------------

TFAlbProv::TFAlbProv(TDM& dm, QWidget* parent)
    : VentanaProveedor(dm,
                       {"FAlbProv",
                        "Albarán de Proveedor",
                        "AlbaranesRecepcion.html",
                        "CABECERAS_ALBARANES_ENTRADA",
                        {"NUMERO"},
                        dm.TAlbProv,
                        dm.TLineasAlbProv,
                        dm.TAlbProvVenc,
                        dm.TLineasAlbProv_Series,
                        false,
                        true},
                       parent) {
    construye({{"NUMERO", QStringLiteral("Número")},
               {"FECHA", "Fecha"},
               {"ALMACEN", QStringLiteral("Almacén")},
               {"LKALMACEN", ""},
               {"SU_REFERENCIA", "Su/Referencia"},
               {"FACTURADO", "Facturado"},
               {"FACTURA", "Factura"}},
              {"CODIGO_RECAMBIO", "DESCRIPCION", "UNIDADES", "PRECIO", "DESCUENTO", "IMPORTE", "PEDIDO", "ITEM",
               "ALBARAN", "SERIES"},
              {{"CODIGO_RECAMBIO", QStringLiteral("Código")}, {"DESCRIPCION", QStringLiteral("Descripción")}});
    AnadeBotones(barraSuperior(),
                 {{"btnBuscar", "Buscar", "Buscar Factura", [this] { Busca(); }},
                  {"btnImprimir", "Imprimir", "Imprimir", [this] { Imprime(); }},
                  {"btnEtiquetas", "Etiquetas", "Imprimir Etiquetas Formato Gráfico", [this] { ImprimeEtiquetas(); }},
                  {"btnEliminar", "Eliminar", "Eliminar Factura", [this] { Elimina(); }},
                  {"btnImportar", "Importar pedido", "Importar pedido", [this] { ImportaPedido(); }},
                  {"btnArticulos", "Artículos", "Abrir Fichero Artículos", [this] { AbreArticulo(); }},
                  {"btnPedido", "Pedido", "Abrir pedido", [this] { AbrePedido(); }}});
    boton("btnArticulos")->setEnabled(bool(entradasProveedor().TFRMArticulos.Muestra));
    boton("btnPedido")->setEnabled(bool(entradasProveedor().TFPedidos.Muestra));
    {
        ui::DataGrid* g = gridLineas();
        // The old model is remembered before the exchange, as the grid returns the new one
        // afterwards, and is deleted later through the event loop in case something still uses it.
        // The exchange comes before abre, so the columns are set on the new model.
        QAbstractItemModel* antes = g->model();
        g->setDatasetModel(new ModeloLineasAlbaran(dm.Origen(dm.TLineasAlbProv->name()), g));
        if (antes) antes->deleteLater();
        auto* como = new QLabel(QString::fromUtf8(kComoEntranLineas), this);
        como->setObjectName("LabelComoEntranLineas");
        como->setWordWrap(true);
        // The layout holds bar, upper row, splitter and status line, 4 items, so position 4 - 2 =
        // 2 sets the label just above the line grid.
        if (auto* capa = qobject_cast<QVBoxLayout*>(layout())) capa->insertWidget(capa->count() - 2, como);
    }
    // A line is an article's: one still empty goes without a word, one with
    // units or a price but no article is refused and said how it gets one.
    quitaReglaSinArticulo();
    // Stops the post of a line with neither article nor order number. Abort ends the post in both
    // cases; a line with something typed gets the warning, while an empty new one is cancelled
    // afterwards without a message.
    reglaLineas_ = def_.lineas->addHandler(db::DatasetEvent::BeforePost, [this](db::Dataset& L) {
        // An order's line comes as the order has it.
        if (!L["CODIGO_RECAMBIO"].asString().trimmed().isEmpty() || L["PEDIDO"].asInt() != 0) return;
        if (!lineaNotaVacia(L))
            ui::Messages::warning(QStringLiteral("La línea no tiene artículo.\n") +
                                  QString::fromUtf8(kComoEntranLineas));
        else
            QTimer::singleShot(0, this, [this] {
                // Runs once the post has unwound, so the dataset is not cancelled from inside its
                // own BeforePost. By then the user may have typed or moved, so the state and the
                // emptiness are tested again. The cancel itself runs with the cancel rules
                // switched off.
                db::Dataset& l = *def_.lineas;
                if (l.isActive() && l.state() == db::DatasetState::Insert && lineaNotaVacia(l)) {
                    dm::SinReglas sin(l, {db::DatasetEvent::BeforeCancel, db::DatasetEvent::AfterCancel});
                    ui::guard([&] { l.cancel(); });
                }
            });
        throw db::Abort();
    });
    // What the lines grid shows of a line is the note's or the order's.
    abre();
    // Set after abre, which lays out the columns. Units, price, discount and series are left out
    // of this list; the columns in it also take the colour given by ModeloLineasAlbaran.
    for (const char* c : {"CODIGO_RECAMBIO", "DESCRIPCION", "PEDIDO", "ITEM", "ALBARAN", "IMPORTE"})
        gridLineas()->datasetModel()->setColumnReadOnly(c, true);
    // Empty actions: in this window the two keys are taken and do nothing, while the invoice uses
    // them for the cash entry and the movement.
    teclas().addKey(QKeyCombination(Qt::Key_F8), [] {});
    teclas().addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F8), [] {});
}

// The navigator follows the focused grid, so its dataset tells what the keys would delete. With
// the cursor in the lines the question ends in "esta Linea de Albarán?"; outside both grids it
// names the whole note.
QString TFAlbProv::preguntaTeclas() const {
    db::DataSource* s = navegador() ? navegador()->dataSource() : nullptr;
    QString que = QStringLiteral("esta Albarán?");
    if (s && s->dataset() == def_.lineas) que = QStringLiteral("esta Linea de Albarán?");
    else if (s && s->dataset() == def_.vencimientos) que = "este vencimiento";
    return QStringLiteral("¿Desea eliminar ") + que;
}

// Drops a new line with nothing in it, so that closing does not run into the rule that refuses
// lines without an article. A line with any value is kept as it is.
void TFAlbProv::guardaAlSalir() {
    db::Dataset& L = *def_.lineas;
    if (L.isActive() && L.state() == db::DatasetState::Insert && lineaNotaVacia(L)) {
        dm::SinReglas sin(L, {db::DatasetEvent::BeforeCancel, db::DatasetEvent::AfterCancel});
        L.cancel();
    }
}

// The line dataset comes from the data module and can outlive this window, while the handler
// captures this; left registered, it would be called on a destroyed object.
TFAlbProv::~TFAlbProv() {
    if (reglaLineas_) def_.lineas->removeHandler(reglaLineas_);
}

void TFAlbProv::recalcula() { dm_.Compras().CalculosAlbaranProveedor(*def_.cabecera, *def_.vencimientos); }

int TFAlbProv::Muestra(int Num) {
    ui::guard([&] { def_.cabecera->findKey({db::Value(qint64(Num))}); });
    return exec();
}

void TFAlbProv::ImportaPedido() {
    db::Dataset& A = *def_.cabecera;
    // A header is needed, either stored or being inserted. It is posted next, after its lines, so
    // that the order's lines have a stored note to go to.
    if (!A.isActive() || (A.isEmpty() && !A.isEditing())) return;
    postea({def_.lineas, &A});
    int pedido = 0;
    const auto& elige = entradasProveedor().TFSeleccionPedidosProveedores.SeleccionaPedidoCompra;
    if (!elige || elige(this, A["NOMBRE"].asString(), pedido) != 1 || pedido == 0) return;
    dm_.Compras().CargaPedidoProveedorEnAlbaran(pedido);
}

void TFAlbProv::Imprime() {
    // Stored before printing, because the print finds the note in the database by its number.
    postea({def_.lineas, def_.cabecera});
    db::Dataset& A = *def_.cabecera;
    if (!A.isActive() || A.isEmpty()) return;
    // The print window on this note's number, when the program has it.
    if (const auto& imprime = entradasProveedor().TFImpAlbaranesCompras.SeleccionaDocumento) {
        imprime(this, int(A["NUMERO"].asInt()));
        return;
    }
    // The chooser keeps the template last chosen.
    imprime(
        {"Compras/Albaranes de Compra/", "WHERE (!NUMERO = :Num)", {A["NUMERO"].value()}, {}, A["NOMBRE"].asString()});
}

void TFAlbProv::ImprimeEtiquetas() {
    postea({def_.lineas, def_.cabecera, def_.series});
    db::Dataset& A = *def_.cabecera;
    if (!A.isActive() || A.isEmpty()) return;
    // Prepares the label rows from the note's stored lines, which is why the pending edits were
    // posted above, series included. The print below then picks the rows whose OPERADOR is the
    // current user.
    dm_.LineasStock().GeneraEtiquetasAlbaranes("LINEAS_ALBARANES_ENTRADA", "ALBARAN", int(A["NUMERO"].asInt()));
    const QString carpeta = QStringLiteral("Almacén/Albaranes de Compra/");
    // The chooser keeps the template last chosen.
    TFSelInformeFormato& selector = selectorFormatos();
    if (selector.SeleccionaNombreFormato(output::formatosEtiquetas() + carpeta) != 1) return;
    const TSalidasImpresion salidas = selector.SalidasImpresion;
    if (selector.FormatoSeleccionado.isEmpty() || salidas.vacio() || salidas.contiene(tsiCancelar)) return;
    // Labels have no archived name of their own: without this they would be
    // written over the PDF of the document printed last.
    output::SalidaDocumentos& salida = output::SalidaDocumentos::instancia();
    salida.archivoPdf.clear();
    salida.titulo.clear();
    salida.codigo.clear();
    ImprimeEtiqueta(carpeta, selector.FormatoSeleccionado, "WHERE (!OPERADOR = :OPERADOR)",
                    selector.formatoExportacion(), {db::Value(ParametrosUsuario.Usuario)}, salidas, {});
}

void TFAlbProv::AbrePedido() {
    const auto& muestra = entradasProveedor().TFPedidos.Muestra;
    db::Dataset& L = *def_.lineas;
    if (!muestra || !L.isActive() || L.isEmpty() || L["PEDIDO"].isNull()) return;
    muestra(this, int(L["PEDIDO"].asInt()));
}

// ---- the supplier invoice ---------------------------------------------------

TFFactProv::TFFactProv(TDM& dm, QWidget* parent)
    : VentanaProveedor(dm,
                       {"FFactProv",
                        "Factura de Proveedor",
                        "FacturasdeCompra.html",
                        "FACTURAS_PROVEEDORES",
                        {"SERIE", "NUMERO"},
                        dm.TFacProv,
                        dm.TLineasFacProv,
                        dm.TFacProvVenc,
                        nullptr,
                        true},
                       parent) {
    construye(
        {{"SERIE", "Serie"},
         {"NUMERO", QStringLiteral("Número")},
         {"SU_REF", "S/Ref"},
         {"FECHA", "Fecha"},
         {"CODIGO_CONTABLE", QStringLiteral("Código Contable")},
         {"PAGADA", "Pagada"}},
        {"CODIGO_RECAMBIO", "DESCRIPCION", "UNIDADES", "PRECIO", "DESCUENTO", "IMPORTE", "PEDIDO", "ITEM", "ALBARAN"},
        {{"CODIGO_RECAMBIO", QStringLiteral("Código")}, {"DESCRIPCION", QStringLiteral("Descripción")}});
    AnadeBotones(barraSuperior(),
                 {{"btnBuscar", "Buscar", "Buscar Factura", [this] { Busca(); }},
                  {"btnEliminar", "Eliminar", "Eliminar Factura", [this] { Elimina(); }},
                  {"btnImportar", "Importar Albarán", "Importar Albarán", [this] { ImportaAlbaran(); }},
                  {"btnSacar", "Sacar Albarán", "Sacar Albarán", [this] { SacaAlbaran(); }},
                  {"btnRecalcular", "Recalcular", "Recalcular importes", [this] { RecalculaImportes(); }},
                  {"btnArticulos", "Artículos", "Abrir Fichero Artículos", [this] { AbreArticulo(); }}});
    boton("btnArticulos")->setEnabled(bool(entradasProveedor().TFRMArticulos.Muestra));
    abre();
    // The article search of the code and description columns.
    connect(gridLineas(), &ui::DataGrid::cellLeft, this, [this](int, int, const QString& campo) {
        // Searches only while a line is being edited, so moving over stored lines does nothing. A
        // filled code is searched when leaving CODIGO_RECAMBIO; the description is searched only
        // if the code is blank, so it does not replace an article already given.
        ui::guard([&] {
            db::Dataset& L = *def_.lineas;
            if (!L.isEditing()) return;
            const bool sinCodigo = L["CODIGO_RECAMBIO"].asString().trimmed().isEmpty();
            if (campo == QLatin1String("CODIGO_RECAMBIO") && !sinCodigo)
                dm_.Articulos().BuscaRecambios("00", L, 1, true, false);
            else if (campo == QLatin1String("DESCRIPCION") && sinCodigo && !L["DESCRIPCION"].asString().isEmpty())
                dm_.Articulos().BuscaRecambiosporDescripcion("00", L, 1, true);
        });
    });
    // These three need this window's own eventFilter on leaving. Installing the same filter twice
    // does no harm: Qt keeps a single entry and moves it to the front.
    for (const char* c : {"NOMBRE", "SU_REF", "SERIE"})
        if (ui::DbEdit* e = edit(c)) e->installEventFilter(this);
    // The supplier button can change the supplier without the name edit losing the focus, so the
    // reference is checked here as well. Slots run in the order of connection, so any that
    // construye attached to the button go first.
    connect(boton("sbProveedor"), &QToolButton::clicked, this,
            [this] { ui::guard([this] { CompruebaReferencia(); }); });
    // A new invoice starts at the series, because leaving that edit is what assigns the number.
    connect(navegador(), &ui::DbNavigator::clicked, this, [this](ui::DbNavigator::Button b) {
        if (b == ui::DbNavigator::Insert && navegador()->dataSource() == origen_)
            if (ui::DbEdit* s = edit("SERIE")) s->setFocus();
    });
    teclas().addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F8), [this] {
        const auto& entrada = entradasProveedor().TFCaja.Entrada;
        db::Dataset& F = *def_.cabecera;
        if (!entrada || !F.isActive() || F.isEmpty()) return;
        // The total goes to the cash entry with its sign turned: an invoice of 121.00 is passed as
        // -121.00. Series A, number 15 gives the text "S/Fra. A/15".
        entrada(this, F["SERIE"].asString(), int(F["NUMERO"].asInt()), -F["TOTAL"].asDouble(),
                "S/Fra. " + F["SERIE"].asString() + "/" + F["NUMERO"].asString(), F["FORMA_PAGO"].asString());
    });
    teclas().addKey(QKeyCombination(Qt::Key_F8), [this] {
        const auto& muestra = entradasProveedor().TFMantenimientoMovimientos.Muestra;
        db::Dataset& F = *def_.cabecera;
        if (!muestra || !F.isActive() || F.isEmpty()) return;
        registry::MovimientoDocumento m;
        m.cliente = F["RAZON_SOCIAL"].asString();
        m.documento = F["NUMERO"].asString();
        m.descripcion = "S/Fra. " + F["NUMERO"].asString();
        m.fecha = F["FECHA"].asDate();
        m.tipo = "C";
        m.importe = F["TOTAL"].asDouble();
        muestra(this, m);
    });
}

QString TFFactProv::preguntaTeclas() const { return QStringLiteral("¿Desea eliminar esta Factura?"); }
QString TFFactProv::preguntaBoton() const { return "Desea eliminar este dato ?"; }

void TFFactProv::recalcula() { dm_.Compras().CalculosFacturaProveedor(*def_.cabecera, *def_.vencimientos); }

int TFFactProv::Muestra(const QString& Ser, int Num) {
    ui::guard([&] { def_.cabecera->findKey({db::Value(Ser), db::Value(qint64(Num))}); });
    return exec();
}

// Adds the invoice's own work to the base filter, which still runs afterwards for the same event.
// SERIE is stored before NumeraFactura, as the number is asked for the series held in the dataset.
bool TFFactProv::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        if (auto* e = qobject_cast<ui::DbEdit*>(watched); e && e->link().source() == origen_) {
            const QString c = e->link().fieldName();
            if (c == QLatin1String("SERIE"))
                ui::guard([&] {
                    e->store();
                    NumeraFactura();
                });
            else if (c == QLatin1String("NOMBRE") || c == QLatin1String("SU_REF"))
                ui::guard([&] { CompruebaReferencia(); });
        }
    return VentanaProveedor::eventFilter(watched, event);
}

void TFFactProv::NumeraFactura() {
    db::Dataset& F = *def_.cabecera;
    // Numbers only a new invoice that has none yet, so a typed number stays, and leaving the
    // series a second time does not take another number.
    if (F.state() != db::DatasetState::Insert || !F["NUMERO"].isNull()) return;
    int n = 0;
    if (!dm_.GetNumeroSerie("FACTURA COMPRAS", F["SERIE"].asString(), n)) {
        ui::Messages::error(QStringLiteral("No puedo obtener Número de Factura"));
        return;
    }
    F["NUMERO"].setAsInt(n);
}

void TFFactProv::CompruebaReferencia() {
    db::Dataset& F = *def_.cabecera;
    if (F.state() != db::DatasetState::Insert) return;
    // Taken from the edits, because they may hold text not yet stored in the dataset when this
    // runs on leaving one of them.
    const QString referencia = edit("SU_REF") ? edit("SU_REF")->text() : F["SU_REF"].asString();
    const QString nombre = edit("NOMBRE") ? edit("NOMBRE")->text() : F["NOMBRE"].asString();
    db::Query q(dm_.DatabaseMAESTROS,
                "SELECT FIRST 1 SERIE, NUMERO FROM FACTURAS_PROVEEDORES "
                "WHERE COALESCE(SU_REF, '') = :REF AND NOMBRE = :NOMBRE "
                "AND NOT (SERIE = :SERIE AND NUMERO = :NUMERO) ORDER BY SERIE, NUMERO");
    // NUMERO is sent as -1 while the invoice has none. With a null the comparison inside the NOT
    // would be unknown for invoices of the same series, and SQL would drop them from the result.
    // The condition itself keeps an invoice from matching its own stored row.
    q.setParams({{"REF", referencia},
                 {"NOMBRE", nombre},
                 {"SERIE", F["SERIE"].asString()},
                 {"NUMERO", F["NUMERO"].isNull() ? db::Value(qint64(-1)) : F["NUMERO"].value()}});
    q.execute();
    // A match only gives a notice; the invoice can still be saved.
    if (!q.next()) return;
    ui::Messages::notice(QStringLiteral("\"Su referencia\" has sido utilizada en el pedido de este proveeedor") +
                         q.value(0).asString() + "/" + q.value(1).asString());
}

void TFFactProv::ImportaAlbaran() {
    db::Dataset& F = *def_.cabecera;
    if (!F.isActive() || (F.isEmpty() && !F.isEditing())) return;
    postea({def_.lineas, &F});
    TFSeleccionAlbaranesProveedor sel(dm_, this);
    if (sel.Selecciona(F["NOMBRE"].asString()) != QDialog::Accepted || sel.NumeroAlbaran == 0) return;
    dm_.Compras().CargaAlbaranProveedorEnFactura(sel.NumeroAlbaran);
}

void TFFactProv::SacaAlbaran() {
    db::Dataset& F = *def_.cabecera;
    db::Dataset& L = *def_.lineas;
    if (!F.isActive() || F.isEmpty()) return;
    const std::optional<QString> respuesta =
        ui::Messages::input(QStringLiteral("Sacar albarán"), QStringLiteral("Nº de Albarán"), "0");
    // 0 is the preset answer and counts as a cancel, without a message; other text that is not a
    // positive number, such as "12a" or "-3", gets the error.
    if (!respuesta || respuesta->trimmed() == QLatin1String("0")) return;
    bool ok = false;
    const int albaran = respuesta->trimmed().toInt(&ok);
    if (!ok || albaran <= 0) {
        ui::Messages::error(QStringLiteral("«%1» no es un número de albarán.").arg(*respuesta));
        return;
    }
    postea({&L, &F});
    // Makes sure the line dataset stands on this invoice's lines, since the loop below deletes
    // what it finds there.
    L.applyMasterChange();
    // The lines and the note's mark go together, or nothing does.
    dm::CambioDocumento cambio(dm_);
    cambio.toca(F);
    cambio.toca(L);
    cambio.toca(*dm_.TAlbProv);
    int quitadas = 0;
    // The search is made again after each deletion until no line of the note is left, as deleting
    // changes the current row.
    while (L.locate("ALBARAN", {db::Value(qint64(albaran))})) {
        L.deleteRecord();
        ++quitadas;
    }
    // A number that matches no line leaves the note's mark as it is.
    if (quitadas > 0) dm_.Compras().DevuelveAlbaranProveedor(albaran);
    cambio.confirma();
    if (dm_.TAlbProv->isActive() && !dm_.TAlbProv->isEditing()) dm_.TAlbProv->refresh();
}

void TFFactProv::RecalculaImportes() {
    db::Dataset& F = *def_.cabecera;
    db::Dataset& L = *def_.lineas;
    if (!F.isActive() || F.isEmpty()) return;
    postea({&L});
    L.applyMasterChange();
    double bruto = 0;
    // The walk moves the current line, so its place is kept and the linked controls are silenced
    // meanwhile. They are switched on again on both paths, or the grid would stay frozen after an
    // error.
    const db::Bookmark donde = L.bookmark();
    L.disableControls();
    try {
        // Rounded after each addition, so that binary remainders do not pile up: 0.1 + 0.2 is
        // brought back to 0.3 before the next amount.
        for (L.first(); !L.eof(); L.next()) bruto = utils::Redondea(bruto + L["IMPORTE"].asDouble());
        L.gotoBookmark(donde);
    } catch (...) {
        L.enableControls();
        throw;
    }
    L.enableControls();
    // The header must be in edit state and hold the new BRUTO before recalcula, which works from
    // the header's values. It is posted last, so the sum and the totals derived from it are stored
    // together.
    if (!F.isEditing()) F.edit();
    F["BRUTO"].setAsMoney(bruto);
    recalcula();
    F.post();
}

}  // namespace purchasing
