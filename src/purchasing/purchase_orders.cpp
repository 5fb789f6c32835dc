/*
 * Runs the purchase order window and three lists around it: one chooses an order, one finds the
 * orders of an article, and one shows the rows of a statement its caller supplies. The constructor
 * builds the controls first and opens the datasets afterwards, when the grids get their columns
 * and saved layouts. Leaving a line cell can look up the article and fill in the supplier's terms.
 * Printing a single order marks it as issued, and choosing a supplier warns about orders without
 * that mark. The lists take their loading and choice from ListaDocumentos, and the last one can
 * open the order window on its current row.
 */
#include "purchasing/purchase_orders.h"

#include "core/output/document_output.h"
#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/startup/restrictions.h"
#include "core/windows/help_viewer.h"
#include "datamodule/areas/articles.h"
#include "datamodule/areas/purchasing.h"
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

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace purchasing {

namespace {

const char* const kAyudaPedidos = "PedidosAlmacen.html";
const char* const kCarpetaPedidos = "Compras/Pedidos de Compra/";

registry::Entradas& entradasPedidos() { return registry::entradas(); }

QLabel* etiquetaPedido(const char* texto, QWidget* dueno) { return new QLabel(QString::fromUtf8(texto), dueno); }

// Posts what is being edited in these datasets, in order.
void guardaPendientes(std::initializer_list<db::Dataset*> datasets) {
    // Callers name the header before the lines, so that a line is not saved ahead of the order it
    // belongs to. Datasets that are closed or not being edited are passed over.
    for (db::Dataset* d : datasets)
        if (d->isActive() && d->isEditing()) d->post();
}

}  // namespace

TFPedidos::TFPedidos(TDM& dm, QWidget* parent)
    : documents::MarcoDocumento(dm, *dm.TPedidos, *dm.TLineasPedidos, documents::Parte::Proveedor, parent),
      pedidos_(*dm.TPedidos),
      lineasPedido_(*dm.TLineasPedidos),
      seriesPedido_(*dm.TLinPedidosSerie),
      origen_(origenCabecera_) {
    setObjectName("FPedidos");
    setWindowTitle(QStringLiteral("Pedidos de Almacén"));
    configuraBusqueda({"CABECERA_PEDIDO_MATERIAL", {"NUMERO"}});
    construye();
    // Asked for before abre(), so that the restriction is already in place when the datasets open.
    if (!ModificarPedidos) ui::setReadOnlyWhileOpen(this, {&pedidos_, &lineasPedido_, &seriesPedido_});
    abre();
    new ui::PositionSaver(this, "FPedidos");
}

// The focus handler is connected to qApp, which outlives the window. It is cut here because Qt's
// own disconnection comes only in the QObject destructor, and a focus change while the window is
// being taken down could otherwise run the handler on members already gone.
TFPedidos::~TFPedidos() { disconnect(qApp, nullptr, this, nullptr); }

void TFPedidos::abre() {
    abreDatasets({&pedidos_, &lineasPedido_, &seriesPedido_});
    // construye() left both grids with an empty column list. The real columns are set now that the
    // datasets are open, which is also what lets the user's saved layout load over them.
    ColumnasDe(gridLineas(),
               {"ITEM", "INFORMACION", "CODIGO_RECAMBIO", "DESCRIPCION", "UNIDADES", "RECIBIDAS", "UDES_CANCELADAS",
                "COSTE", "COSTE_REAL", "DESCUENTO", "REFERENCIA", "REFERENCIA_1", "lkStockMinimo", "lkStockMaximo",
                "calSITUACION", "REPARACION", "DEVOLUCION", "SERIES"},
               {{"ITEM", "#"},
                {"INFORMACION", "Inf"},
                {"CODIGO_RECAMBIO", QStringLiteral("Código")},
                {"DESCRIPCION", QStringLiteral("Descripción")},
                {"UDES_CANCELADAS", "Canceladas"},
                {"COSTE_REAL", "Coste Real"},
                {"DESCUENTO", "Dto"},
                {"REFERENCIA_1", "Referencia 2"},
                {"lkStockMinimo", "Stock Min."},
                {"lkStockMaximo", "Stock Max."},
                {"calSITUACION", "Situación"}});
    for (const char* c : {"lkStockMinimo", "lkStockMaximo", "calSITUACION", "RECIBIDAS"})
        gridLineas()->datasetModel()->setColumnReadOnly(c, true);
    ColumnasDe(series_, {"NSERIE", "PRECIO_GARANTIA", "OBSERVACIONES"}, {{"PRECIO_GARANTIA", "P.GARANTIA"}});
}

void TFPedidos::construye() {
    ui::TopBar* barra = creaBarra();
    barra->addHelpAndExit([] { TFHelp::MuestraTema(kAyudaPedidos); }, this, "btnAyuda", "btnSalir", "Ayuda");
    AnadeBotones(barra, {{"btnBuscar", "Buscar", "Buscar Pedido", [this] { Busca(); }},
                         {"btnImprimir", "Imprimir", "Imprimir", [this] { Imprime(); }},
                         {"btnImprimirRango", "Imprimir", "Imprimir varios pedidos", [this] { ImprimeRango(); }},
                         {"btnEliminar", "Eliminar", "Eliminar", [this] { Elimina(); }},
                         {"btnConsulta", "Recambio", "Buscar pedidos de un recambio", [this] { ConsultaPedidos(); }},
                         {"btnArticulos", "Artículos", "Abrir Fichero Artículos", [this] { AbreArticulo(); }}});
    // These two actions depend on functions that other modules put into the registry, and their
    // buttons stay disabled when there is none. The state is taken once, so the functions must be
    // registered before the window is created.
    boton("btnArticulos")->setEnabled(bool(entradasPedidos().TFRMArticulos.Muestra));
    boton("btnImprimirRango")->setEnabled(bool(entradasPedidos().TFImpPedidosCompras.SeleccionaDocumento));

    // The header.
    auto* cabecera = new QGroupBox(this);
    cabecera->setObjectName("PanelCabecera");
    auto* l = new QGridLayout(cabecera);
    using T = documents::TipoCampo;
    // Kept in a variable because the navigator's handler below moves the focus to it.
    QWidget* numero = creaCampo(cabecera, {"NUMERO", "", T::Lectura});
    l->addWidget(etiquetaPedido("Número", cabecera), 0, 0);
    l->addWidget(numero, 0, 1);
    auto fecha = [&](const char* columna, const char* texto, int col) {
        l->addWidget(etiquetaPedido(texto, cabecera), 0, col);
        l->addWidget(creaCampo(cabecera, {columna, "", T::Fecha}), 0, col + 1);
    };
    fecha("FECHA", "Fecha", 2);
    fecha("FECHA_ENTREGA", "Fecha Entrega", 4);
    l->addWidget(etiquetaPedido("Almacén", cabecera), 1, 0);
    l->addWidget(creaCampo(cabecera, {"ALMACEN"}), 1, 1);
    l->addWidget(creaCampo(cabecera, {"LKALMACEN", "", T::Lectura}), 1, 2, 1, 3);
    l->addWidget(etiquetaPedido("Proveedor", cabecera), 2, 0);
    // creaCampo() gives back a plain QWidget. The unchecked cast relies on a field with no type
    // given being a DbEdit, so giving this field another type means changing the cast too.
    auto* proveedor = static_cast<ui::DbEdit*>(creaCampo(cabecera, {"NOMBRE"}));
    EnMayusculas(proveedor);
    l->addWidget(proveedor, 2, 1, 1, 3);
    // The card, then the warning of the supplier's open orders.
    l->addWidget(ui::toolButton(cabecera, "sbProveedor", "...", "Buscar Proveedor", [this] { CargaProveedor(); }), 2,
                 4);
    l->addWidget(etiquetaPedido("Su Referencia", cabecera), 3, 0);
    auto* referencia = static_cast<ui::DbEdit*>(creaCampo(cabecera, {"REFERENCIA_PROVEEDOR"}));
    EnMayusculas(referencia);
    l->addWidget(referencia, 3, 1, 1, 3);
    auto* estado = new ui::DbRadioGroup(" Estado", cabecera);
    estado->setObjectName("DBRadioESTADO");
    // Labels and stored values pair up by position: "Parcial" is stored as '2'.
    // SeleccionaPedidoCompra() lists the states '0' and '2', so a change to these values has to be
    // carried over to its statement.
    estado->setItems({"Pendiente", "Completo", "Parcial", "Cancelado"}, {"0", "1", "2", "3"});
    estado->bind(origen_, "ESTADO");
    l->addWidget(estado, 0, 6, 3, 1);
    auto* marcas = new QHBoxLayout;
    for (const auto& [columna, texto] : {std::pair{"EMITIDO", "Emitido"}, std::pair{"CERRADO", "Cerrado"}})
        marcas->addWidget(creaCampo(cabecera, {columna, texto, T::Marca}));
    l->addLayout(marcas, 3, 6);
    QWidget* notas = creaCampo(cabecera, {"NOTAS", "", T::Memo});
    notas->setMaximumHeight(60);
    l->addWidget(etiquetaPedido("Notas", cabecera), 4, 0);
    l->addWidget(notas, 4, 1, 1, 6);
    l->setColumnStretch(3, 1);

    // The lines and the serials of the current line.
    QWidget* lineas = creaLineas("DBGridLineasPedidos");
    // Only sets the layout files for now; the columns follow in abre(). The grid must exist and
    // have its name by this point, so creaLineas() comes first.
    PreparaGrid(gridLineas(), {});
    series_ = GridDe(this, dm_.Origen("TLinPedidosSerie"), "DBGridSeriesPedidos", {});
    // Leaving a cell is what starts the article lookup, with the name of the column left.
    connect(gridLineas(), &ui::DataGrid::cellLeft, this,
            [this](int, int, const QString& campo) { ui::guard([&] { SaleColumna(campo); }); });
    auto* partes = new QSplitter(Qt::Horizontal, this);
    partes->addWidget(lineas);
    partes->addWidget(series_);
    partes->setStretchFactor(0, 4);
    partes->setStretchFactor(1, 1);

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(barra);
    capa->addWidget(cabecera);
    capa->addWidget(partes, 1);
    creaEstado();
    capa->addWidget(this->estado());

    // The navigator changes between header and lines with the focus. The insert handler below and
    // pregunta() read its data source to know which of the two is meant.
    navegador()->followFocus(this, origen_);
    // Inserting a line leaves the focus where it is; only a new order moves it to the header.
    connect(navegador(), &ui::DbNavigator::clicked, this, [this, numero](ui::DbNavigator::Button b) {
        if (b == ui::DbNavigator::Insert && navegador()->dataSource() == origen_) numero->setFocus();
    });
    // A new order is posted as soon as the focus enters the lines grid, so that the header is
    // saved before its first line is added. An existing order being edited is not posted here.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* ahora) {
        if (ahora == gridLineas() && pedidos_.isActive() && pedidos_.state() == db::DatasetState::Insert)
            ui::guard([this] { pedidos_.post(); });
    });
    ui::DataWindowKeys* teclas = creaTeclas();
    teclas->setHelp([] { TFHelp::MuestraTema(kAyudaPedidos); });
    teclas->addKey(QKeyCombination(Qt::Key_F7), [this] { Busca(); });
    teclas->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_O), [this] { EntradaRapida(); });
    resize(1100, 680);
}

// The ending follows what the navigator is driving: with the lines current, "¿Borrar " becomes
// "¿Borrar esta Linea del Pedido?". Without a navigator the order itself is assumed.
QString TFPedidos::pregunta(const char* inicio) const {
    const bool cabecera = !navegador() || navegador()->dataSource() == origen_;
    return QString::fromUtf8(inicio) + (cabecera ? "este Pedido?" : "esta Linea del Pedido?");
}

// The result of the search is not looked at, so the window opens even when no order has that
// number.
int TFPedidos::Muestra(int Numero) {
    ui::guard([&] { pedidos_.findKey({db::Value(qint64(Numero))}); });
    return exec();
}

void TFPedidos::CargaProveedor() {
    db::Dataset& P = pedidos_;
    if (!P.isActive()) return;
    // Has to run first: the count below uses the supplier name the header holds after it.
    CargaParte();
    // An order never printed is still open, whether its mark was ever set or not.
    const qint64 abiertos = db::Query::scalar(dm_.DatabaseMAESTROS,
                                              "SELECT COUNT(*) FROM CABECERA_PEDIDO_MATERIAL "
                                              "WHERE NOMBRE = :NOMBRE AND COALESCE(EMITIDO, FALSE) = FALSE",
                                              {{"NOMBRE", P["NOMBRE"].value()}})
                                .asInt();
    if (abiertos > 0) ui::Messages::warning(" Este proveedor tiene pedidos abiertos");
}

// Completes a line from the column just left. A code is looked up whenever it is present, while
// the description and the reference are searched only as long as the line has no code, so they can
// be reworded afterwards without changing the article. Leaving any other column does nothing. Once
// the line has a code, the supplier's reference, price and discount are filled in.
void TFPedidos::SaleColumna(const QString& campo) {
    db::Dataset& L = lineasPedido_;
    // Moving through the cells of a line that is not being edited must neither start a search nor
    // change its prices.
    if (!L.isActive() || !L.isEditing()) return;
    const QString almacen = pedidos_["ALMACEN"].asString();
    const QString proveedor = pedidos_["NOMBRE"].asString();
    // Taken before any search, so it tells what the line held when the cell was left. A code of
    // blanks counts as none.
    const bool sinCodigo = L["CODIGO_RECAMBIO"].asString().trimmed().isEmpty();
    if (campo == QLatin1String("CODIGO_RECAMBIO")) {
        if (sinCodigo) return;
        dm_.Articulos().BuscaRecambios(almacen, L, 1, true, false);
    } else if (campo == QLatin1String("DESCRIPCION") && sinCodigo) {
        if (L["DESCRIPCION"].asString().trimmed().isEmpty()) return;
        dm_.Articulos().BuscaRecambiosporDescripcion(almacen, L, 1, true);
    } else if (campo == QLatin1String("REFERENCIA") && sinCodigo) {
        if (L["REFERENCIA"].asString().trimmed().isEmpty()) return;
        dm_.Articulos().BuscaRecambiosporReferencia(almacen, L, 1, true, proveedor);
    } else {
        return;
    }
    // The search works on the line itself, so the code is read again here; `sinCodigo` is out of
    // date by now. A code still empty means there is no article to take terms from.
    if (L["CODIGO_RECAMBIO"].asString().trimmed().isEmpty()) return;
    // The supplier's reference and price of the article, and its discount.
    db::Query q(dm_.DatabaseMAESTROS,
                "SELECT FIRST 1 REF_PROVEEDOR, PRECIO FROM ARTICULOS_PROVEEDORES "
                "WHERE CODIGO = :CODIGO AND PROVEEDOR = :PROVEEDOR");
    q.setParams({{"CODIGO", L["CODIGO_RECAMBIO"].value()}, {"PROVEEDOR", proveedor}});
    q.execute();
    // When the supplier is not listed for this article, the line keeps its reference, cost and
    // discount.
    if (!q.next()) return;
    // Replaces what the line had, including a reference the user typed to search by.
    L["REFERENCIA"].setValue(q.value(0));
    L["COSTE"].setValue(q.value(1));
    q.close();
    const db::Value descuento = db::Query::scalar(
        dm_.DatabaseMAESTROS, "SELECT DESCUENTO FROM PROVEEDORES WHERE NOMBRE = :NOMBRE", {{"NOMBRE", proveedor}});
    // The count tells a supplier whose discount is null, which is copied as null, from a name that
    // is not in PROVEEDORES, which leaves the line's discount alone.
    if (db::Query::scalar(dm_.DatabaseMAESTROS, "SELECT COUNT(*) FROM PROVEEDORES WHERE NOMBRE = :NOMBRE",
                          {{"NOMBRE", proveedor}})
            .asInt() > 0)
        L["DESCUENTO"].setValue(descuento);
}

void TFPedidos::Imprime() {
    // The print is given only the order's number, so changes still being edited are posted first.
    guardaPendientes({&pedidos_, &lineasPedido_});
    if (!pedidos_.isActive() || pedidos_.isEmpty()) return;
    imprime({QString::fromUtf8(kCarpetaPedidos),
             "WHERE (!NUMERO = :Num)",
             {pedidos_["NUMERO"].value()},
             "Standard",
             pedidos_["NOMBRE"].asString()});
    // Issued once it was given to print, whether or not it went out: the
    // supplier's open order is the next one.
    if (!pedidos_.isEditing()) pedidos_.edit();
    pedidos_["EMITIDO"].setAsBool(true);
    pedidos_.post();
}

// Unlike Imprime(), this does not set the EMITIDO mark itself. The registered function gets the
// number of the current order and takes over from there.
void TFPedidos::ImprimeRango() {
    guardaPendientes({&pedidos_, &lineasPedido_});
    const auto& imprime = entradasPedidos().TFImpPedidosCompras.SeleccionaDocumento;
    if (!imprime || !pedidos_.isActive() || pedidos_.isEmpty()) return;
    imprime(this, int(pedidos_["NUMERO"].asInt()));
}

void TFPedidos::ConsultaPedidos() {
    TFConsultaPedidos v(dm_, this);
    v.exec();
}

void TFPedidos::AbreArticulo() {
    const auto& muestra = entradasPedidos().TFRMArticulos.Muestra;
    if (!muestra || !lineasPedido_.isActive() || lineasPedido_.isEmpty()) return;
    muestra(this, lineasPedido_["CODIGO_RECAMBIO"].asString());
}

// ---- the order chooser ------------------------------------------------------

TFSeleccionPedidosProveedores::TFSeleccionPedidosProveedores(TDM& dm, QWidget* parent)
    : ListaDocumentos("Seleccion Pedidos", true, parent), dm_(dm) {
    setObjectName("FSeleccionPedidosProveedores");
}

// NumeroPedido is filled whatever button closed the list, so a caller must check the returned code
// before using it. It is set to 0 first so that a statement that fails does not leave the number
// of an earlier choice.
int TFSeleccionPedidosProveedores::muestra(const QString& sql, const QString& nombre) {
    NumeroPedido = 0;
    Carga(dm_, sql, {{"NOMBRE", nombre}});
    const int r = exec();
    NumeroPedido = int(Elegido());
    return r;
}

// '0' and '2' are what the order window stores for "Pendiente" and "Parcial". The left join keeps
// an order in the list even when its state has no description. NUMERO must stay the first column,
// as that is the one Elegido() returns.
int TFSeleccionPedidosProveedores::SeleccionaPedidoCompra(const QString& Nombre) {
    // An order whose state was never set is still pending.
    return muestra(
        "SELECT P.NUMERO, P.FECHA, E.DESCRIPCION FROM CABECERA_PEDIDO_MATERIAL P "
        "LEFT JOIN ESTADOS_PEDIDOS_MATERIAL E ON E.ESTADO = COALESCE(P.ESTADO, '0') "
        "WHERE P.NOMBRE = :NOMBRE AND COALESCE(P.ESTADO, '0') IN ('0', '2') ORDER BY P.NUMERO",
        Nombre);
}

// Customer orders go through the same list, so here PEDIDO has to be the first column.
int TFSeleccionPedidosProveedores::SeleccionaPedidoVenta(const QString& Nombre) {
    return muestra(
        "SELECT PEDIDO, FECHA, SUPEDIDO FROM CABECERAS_PEDIDOS WHERE NOMBRE = :NOMBRE AND COMPLETO = FALSE "
        "ORDER BY PEDIDO",
        Nombre);
}

// ---- the part-code order query ----------------------------------------------

TFConsultaPedidos::TFConsultaPedidos(TDM& dm, QWidget* parent)
    : ListaDocumentos("Consulta Pedidos", false, parent), dm_(dm) {
    setObjectName("FConsultaPedidos");
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Código del Recambio"), this));
    codigo_ = new QLineEdit(this);
    codigo_->setObjectName("eCodigo");
    fila->addWidget(codigo_, 1);
    auto* ejecuta = new QPushButton("Ejecutar Consulta", this);
    ejecuta->setObjectName("btnEjecutar");
    connect(ejecuta, &QPushButton::clicked, this, [this] { ui::guard([this] { Ejecuta(); }); });
    fila->addWidget(ejecuta);
    // The base constructor has already put the list into the layout; index 0 places this row above
    // it.
    capa()->insertLayout(0, fila);
    auto* ayuda = new QPushButton("Ayuda", this);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema("ped_almacen.html"); }); });
    // Index 0 of the button row is the stretch, so index 1 puts the button to the right of it and
    // before "Cerrar".
    botones()->insertWidget(1, ayuda);
}

// The code is compared exactly as typed, with no trimming or change of case. There is one row per
// order line, so an order with the article on two lines appears twice. It can be run repeatedly,
// since Carga() empties the list first.
void TFConsultaPedidos::Ejecuta() {
    Carga(dm_,
          "SELECT L.CODIGO_RECAMBIO, L.DESCRIPCION, L.UNIDADES, P.NUMERO, P.FECHA, P.FECHA_ENTREGA "
          "FROM LINEAS_PEDIDOS_MAT L JOIN CABECERA_PEDIDO_MATERIAL P ON P.NUMERO = L.NUMERO "
          "WHERE L.CODIGO_RECAMBIO = :CODIGO ORDER BY P.NUMERO, L.ITEM",
          {{"CODIGO", codigo_->text()}}, {"CODIGO", "DESCRIPCION", "UDES", "NUMERO", "FECHA", "F. ENTREGA"});
}

// ---- the pending-units list -------------------------------------------------

TFMostrarPendientes::TFMostrarPendientes(TDM& dm, QWidget* parent)
    : ListaDocumentos("Mostrar Pendientes", false, parent), dm_(dm) {
    setObjectName("FMostrarPendientes");
    auto* pedido = new QPushButton(QStringLiteral("Pedido Almacén"), this);
    pedido->setObjectName("btnPedido");
    connect(pedido, &QPushButton::clicked, this, [this] { ui::guard([this] { AbrePedido(); }); });
    botones()->insertWidget(1, pedido);
}

// The strings of `sentencia` are joined with line breaks into one statement, and the map's keys
// are its parameter names. No titles are passed, so the headers keep the query's own column names,
// and AbrePedido() depends on that to find NUMERO.
int TFMostrarPendientes::Muestra(const QString& ATitulo, const QStringList& sentencia, const QVariantMap& parametros) {
    db::Params p;
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        p.emplace_back(it.key(), db::Value::fromVariant(it.value()));
    Carga(dm_, sentencia.join('\n'), p);
    setWindowTitle(ATitulo);
    return exec();
}

void TFMostrarPendientes::AbrePedido() {
    QTableWidget* t = lista();
    const int fila = t->currentRow();
    if (fila < 0) return;
    int columna = -1;
    // The statement comes from the caller, so the order number is found by its header and not by a
    // fixed position. If two columns carry that name the last one is used; if none does, the
    // button has no effect.
    for (int c = 0; c < t->columnCount(); ++c)
        if (t->horizontalHeaderItem(c) && t->horizontalHeaderItem(c)->text() == QLatin1String("NUMERO")) columna = c;
    if (columna < 0 || !t->item(fila, columna)) return;
    // The order window opens modally over this list, which is still there with the same row when
    // it closes. Cell text that is not a whole number is looked up as 0.
    TFPedidos v(dm_, this);
    v.Muestra(t->item(fila, columna)->text().toInt());
}

}  // namespace purchasing
