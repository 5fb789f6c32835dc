/*
 * Runs the till's main window: it builds the controls in code, logs the user in, and turns taps,
 * keys and cell edits into lines, tickets and payments. The data module DM holds the connection,
 * the current ticket and its lines; the window keeps little beyond the last payment and a few
 * flags. An article picked from the list or found by a search goes into the line being edited in
 * DM->TLin, and posting that line books the sale. Most actions post the pending line first,
 * because totals, payment rows and printing work from stored lines. Arranca has to succeed before
 * selling, and cierraSesion ends the run once.
 */
#include "pos/main_window.h"

#include "common/admin_connection.h"
#include "common/login_dialog.h"
#include "common/parameters.h"
#include "common/program_files.h"
#include "core/startup/update_check.h"
#include "core/startup/version.h"
#include "pos/change_window.h"
#include "pos/customer_window.h"
#include "pos/money.h"
#include "pos/printing.h"
#include "pos/settings.h"
#include "pos/settings_window.h"
#include "pos/touch_panels.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/sql_condition.h"
#include "platform/os/paths.h"
#include "platform/os/termination.h"
#include "platform/report/template.h"
#include "platform/ui/connection_watch.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QSysInfo>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace pos {

// Integer division, so a part column does not count: 732 pixels give 4 columns, 731 give 3, and
// anything under 183 gives 0.
int ColumnasProductos(int ancho) { return ancho / 183; }

namespace {

// Cell width of the product list in pixels. ColumnasProductos divides by the same 183, so the two
// have to change together.
constexpr int kAnchoProducto = 183;

// "#,##0.00 €"
QString TextoPVP(double v) {
    // The locale is fixed to Spain, so prices read the same whatever language the machine is set
    // to: 12.5 becomes "12,50 €".
    return QLocale(QLocale::Spanish, QLocale::Spain).toString(v, 'f', 2) + QStringLiteral(" €");
}

// Starts from the font the widget already has, so the family stays and size and weight change. The
// weight is set in both cases: leaving out negrita also removes a bold that was there.
QFont letra(QWidget* w, int puntos, bool negrita = false) {
    QFont f = w->font();
    f.setPointSize(puntos);
    f.setBold(negrita);
    return f;
}

// Grid columns of the ticket: field, title, width.
struct ColumnaLinea {
    // The name of the TLin field, used to find the column again in the model.
    const char* campo;
    // Held as UTF-8 bytes because of the accents; it has to go through QString::fromUtf8 before it
    // is shown.
    const char* titulo;
    int ancho;
};
// The order here is the order of the columns in the grid. kColumnaCodigo and kColumnaPrecio are
// positions in this table, counted from zero, so moving or inserting an entry means correcting
// them too.
constexpr ColumnaLinea kColumnasLineas[] = {
    {"UNIDADES", "UDS", 52},      {"CODIGO_RECAMBIO", "Código", 90}, {"DESCRIPCION", "Descripción", 180},
    {"PRECIO_IVA", "Precio", 72}, {"DESCUENTO", "Dto", 40},          {"IMPORTE_IVA", "Importe", 82},
};
constexpr int kColumnaCodigo = 1;
constexpr int kColumnaPrecio = 3;

}  // namespace

// DM is made before construye runs, because the grid's data source is tied to DM->TLin while the
// window is being built.
TMain::TMain(QWidget* parent) : QMainWindow(parent), DM(std::make_unique<TDM>()) {
    setObjectName("Main");
    setWindowTitle("TPV Dravik Software");
    construye();
    // Runs when the data module changes ticket, so the code that navigates does not have to
    // refresh the window. The number is written here as well as in MuestraTotales, which returns
    // without writing anything while the connection is closed.
    DM->AlCambiarTiquet = [this](int n) {
        LTiquet->setText(QString::number(n));
        MuestraTotales();
    };
    // Until a user has been accepted, what remains enabled is the login, the on-screen keyboard
    // and the exit.
    ActivaBotones(false);
    // Comes after construye because eventFilter uses ilbProductos for the events it sees, and from
    // here on it sees those of the whole application.
    qApp->installEventFilter(this);
}

TMain::~TMain() {
    // The watch was set on DM's connection, so it ends before that connection is destroyed with
    // DM. The call to cierraSesion below covers a window destroyed without having been closed;
    // after a normal close it does nothing.
    ui::unwatchConnection();
    qApp->removeEventFilter(this);
    cierraSesion();
}

// Makes an action with its hint as both tool tip and status text. An empty key leaves it without a
// shortcut.
QAction* TMain::accion(const QString& nombre, const QString& texto, const QString& pista, const QKeySequence& tecla) {
    auto* a = new QAction(texto, this);
    a->setObjectName(nombre);
    a->setToolTip(pista);
    a->setStatusTip(pista);
    if (!tecla.isEmpty()) {
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // Adding the action to the window itself makes its shortcut work wherever the focus is in the
    // window, even for actions that sit on no tool bar, such as acNuevoArticulo.
    addAction(a);
    return a;
}

// Builds the window from the actions outwards: they come first because tool bars and large buttons
// are made from them. In the ticket part the order is data source, model, grid, and then the
// connections to the grid's selection.
void TMain::construye() {
    acLogin = accion("acLogin", "Login", "Login");
    acNuevoTiquet = accion("acNuevoTiquet", "Nuevo Tiquet", "Nuevo Tiquet (F5)", Qt::Key_F5);
    acNuevoArticulo = accion("acNuevoArticulo", "Nuevo Articulo", "Nuevo Articulo (F12)", Qt::Key_F12);
    acNuevoServicio = accion("acNuevoServicio", "Nuevo Servicio [F10]", "Nuevo Servicio", Qt::Key_F10);
    acTiquetAnterior = accion("acTiquetAnterior", "Tiquet Anterior", "Tiquet Anterior");
    acTiquetSiguiente = accion("acTiquetSiguiente", "Tiquet Siguiente", "Tiquet Siguiente");
    acTiquetPrimero = accion("acTiquetPrimero", "Primer Tiquet", "Primer tiquet");
    acTiquetUltimo = accion("acTiquetUltimo", "Ultimo Tiquet", "Ultimo tiquet");
    acBorrarLinea = accion("acBorrarLinea", "Borrar Linea", "Borrar Linea");
    acBorrarTiquet = accion("acBorrarTiquet", "Borrar Tiquet", "Borrar Tiquet Actual");
    acEfectivo = accion("acEfectivo", "Efectivo", "Pago en efectivo");
    acTarjeta = accion("acTarjeta", "Tarjeta", "Pago en tarjeta");
    acImprimirTiquet = accion("acImprimirTiquet", "Imprimir Tiquet", "Imprimir Tiquet");
    acImprimirFactura = accion("acImprimirFactura", "Imprimir Factura", "Imprimir Factura");
    acAbrirCajon = accion("acAbrirCajon", QStringLiteral("Abrir cajón"), QStringLiteral("Abrir cajón"));
    acInformes = accion("acInformes", "Informe de Cierre", "Informe de Cierre");
    acConfigurar = accion("acConfigurar", "Configurar", "Configurar TPV");
    acEstilo = accion("acEstilo", "Estilo", QStringLiteral("Cambiar configuración de color"));
    acMostrarCalculadora = accion("acMostrarCalculadora", "Mostrar Calculadora", "Mostrar Calculadora");
    acMostrarTeclado = accion("acMostrarTeclado", "Mostrar Teclado", "Mostrar Teclado");
    acFinalizar = accion("acFinalizar", "Finalizar", "Finalizar programa");
    acAltaCliente = accion("acAltaCliente", "Alta cliente", "Alta cliente");

    // Wraps a slot in ui::guard, so an exception from the database or a rule ends that action
    // there and does not travel into Qt's event loop, which cannot carry one.
    auto guardado = [](auto f) { return [f] { ui::guard(f); }; };
    connect(acLogin, &QAction::triggered, this, guardado([this] { acLoginExecute(); }));
    connect(acNuevoTiquet, &QAction::triggered, this, guardado([this] { NuevoTiquet(); }));
    connect(acNuevoArticulo, &QAction::triggered, this, guardado([this] { NuevaLinea(); }));
    connect(acNuevoServicio, &QAction::triggered, this, guardado([this] { NuevoServicio(); }));
    connect(acTiquetAnterior, &QAction::triggered, this, guardado([this] {
                // Ticket 1 is the lowest. The values -1 and 0, which stand for no current ticket,
                // fail the test too, so the key then does nothing.
                if (DM->vTicket > 1) navega(DM->vTicket - 1);
            }));
    connect(acTiquetSiguiente, &QAction::triggered, this, guardado([this] {
                // The last ticket is asked for at each press and not remembered, since another
                // till may be adding tickets to the same invoice. On ticket 4 of 4 nothing
                // happens.
                if (DM->vTicket < DM->GetUltimoTiquet()) navega(DM->vTicket + 1);
            }));
    connect(acTiquetPrimero, &QAction::triggered, this, guardado([this] { navega(1); }));
    connect(acTiquetUltimo, &QAction::triggered, this, guardado([this] { navega(DM->GetUltimoTiquet()); }));
    connect(acBorrarLinea, &QAction::triggered, this, guardado([this] { borraLinea(); }));
    connect(acBorrarTiquet, &QAction::triggered, this, guardado([this] { borraTiquet(); }));
    connect(acEfectivo, &QAction::triggered, this, guardado([this] { Efectivo(); }));
    connect(acTarjeta, &QAction::triggered, this, guardado([this] { Tarjeta(); }));
    connect(acImprimirTiquet, &QAction::triggered, this, guardado([this] {
                // Logged before printing, while the line that ReferenciaLinea names is still the
                // current one.
                RegistraAperturaCajon(QStringLiteral("Botón Impresión Tiquet ") + DM->ReferenciaLinea());
                ImprimeTiquet();
            }));
    connect(acImprimirFactura, &QAction::triggered, this, guardado([this] { ImprimeFactura(); }));
    connect(acAbrirCajon, &QAction::triggered, this, guardado([this] { AbreCajon(); }));
    connect(acInformes, &QAction::triggered, this, guardado([this] { Informes(); }));
    // The menu is empty until Arranca fills it with the names of the styles.
    connect(acEstilo, &QAction::triggered, this, guardado([this] { pmEstilos->popup(QCursor::pos()); }));
    connect(acConfigurar, &QAction::triggered, this, guardado([this] { Configura(); }));
    connect(acAltaCliente, &QAction::triggered, this, guardado([this] {
                TFCliente cliente(*DM, this);
                cliente.exec();
            }));
    // Goes through the window's close, so leaving by this button also runs closeEvent and records
    // the exit time.
    connect(acFinalizar, &QAction::triggered, this, &QWidget::close);

    auto* barra = addToolBar("Herramientas");
    barra->setObjectName("ToolBar1");
    barra->setMovable(false);
    barra->setIconSize(QSize(32, 32));
    barra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (QAction* a :
         {acLogin, acTiquetPrimero, acTiquetAnterior, acTiquetSiguiente, acTiquetUltimo, acBorrarTiquet,
          acImprimirFactura, acInformes, acAltaCliente, acConfigurar, acEstilo, acMostrarCalculadora, acMostrarTeclado})
        barra->addAction(a);
    addToolBarBreak();
    auto* estado = addToolBar("Operador");
    estado->setObjectName("ToolBar2");
    estado->setMovable(false);
    auto* operador = new QLabel("Operador", this);
    LUsuario = new QLabel(this);
    LUsuario->setObjectName("LUsuario");
    LUsuario->setFont(letra(LUsuario, 12, true));
    auto* terminal = new QLabel("Terminal", this);
    LTerminal = new QLabel(this);
    LTerminal->setObjectName("LTerminal");
    LTerminal->setFont(letra(LTerminal, 12, true));
    for (QWidget* w : std::initializer_list<QWidget*>{operador, LUsuario, terminal, LTerminal}) {
        estado->addWidget(w);
        estado->addSeparator();
    }
    // Shown while the database transaction is open, so a save that waits on
    // another till is seen as busy rather than hung.
    ImageTrans = new QLabel(this);
    ImageTrans->setObjectName("ImageTrans");
    ImageTrans->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(24, 24));
    ImageTrans->setToolTip(QStringLiteral("Transacción abierta"));
    // A tool bar shows and hides its widgets through their actions.
    imagenTransaccion_ = estado->addWidget(ImageTrans);
    imagenTransaccion_->setVisible(false);
    auto* vigilaTransaccion = new QTimer(this);
    // The state is polled, so a transaction that opens and ends between two ticks, 200 ms apart,
    // is not shown.
    vigilaTransaccion->setInterval(200);
    connect(vigilaTransaccion, &QTimer::timeout, this, [this] { MuestraTransaccion(); });
    vigilaTransaccion->start();
    pmEstilos = new QMenu(this);
    pmEstilos->setObjectName("pmEstilos");

    auto* centro = new QWidget(this);
    auto* fila = new QHBoxLayout(centro);
    fila->setContentsMargins(4, 4, 4, 4);

    ilbFamilias = new QListWidget(centro);
    ilbFamilias->setObjectName("ilbFamilias");
    ilbFamilias->setViewMode(QListView::IconMode);
    ilbFamilias->setFlow(QListView::TopToBottom);
    ilbFamilias->setWrapping(false);
    ilbFamilias->setIconSize(QSize(96, 64));
    ilbFamilias->setGridSize(QSize(130, 96));
    ilbFamilias->setMovement(QListView::Static);
    ilbFamilias->setFixedWidth(124);
    ilbFamilias->setFont(letra(ilbFamilias, 8));
    fila->addWidget(ilbFamilias);
    connect(ilbFamilias, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The list reports a null item when it is emptied, as CargaFamilias does before filling
        // it; the products shown then stay as they are.
        if (!item) return;
        ui::guard([&] {
            LCabeceraProductos->setText(item->text());
            CargaArticulosFamilia(item->text());
        });
    });

    auto* medio = new QVBoxLayout;
    LCabeceraProductos = new QLabel(centro);
    LCabeceraProductos->setObjectName("LCabeceraProductos");
    LCabeceraProductos->setFont(letra(LCabeceraProductos, 14, true));
    medio->addWidget(LCabeceraProductos);
    ilbProductos = new QListWidget(centro);
    ilbProductos->setObjectName("ilbProductos");
    ilbProductos->setViewMode(QListView::IconMode);
    ilbProductos->setResizeMode(QListView::Adjust);
    ilbProductos->setMovement(QListView::Static);
    ilbProductos->setIconSize(QSize(64, 64));
    ilbProductos->setGridSize(QSize(kAnchoProducto, 130));
    ilbProductos->setWordWrap(true);
    ilbProductos->setUniformItemSizes(true);
    ilbProductos->setFont(letra(ilbProductos, 8));
    // Qt sends tool tip events of an item view to its viewport and not to the list, so that is the
    // object eventFilter compares with.
    ilbProductos->viewport()->installEventFilter(this);
    medio->addWidget(ilbProductos, 1);
    connect(ilbProductos, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ui::guard([&] { productoElegido(item); }); });
    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel("Buscar producto", centro));
    ebBusqueda = new QLineEdit(centro);
    ebBusqueda->setObjectName("ebBusqueda");
    ebBusqueda->setMinimumHeight(36);
    busca->addWidget(ebBusqueda, 1);
    auto* botonBusca = new QPushButton("Buscar", centro);
    botonBusca->setObjectName("btnBusqueda");
    botonBusca->setMinimumHeight(36);
    busca->addWidget(botonBusca);
    connect(botonBusca, &QPushButton::clicked, this, [this] { ui::guard([this] { CargaArticulosBusqueda(2); }); });
    // Leaving the box also searches. Enter reaches it as a Tab, changed by eventFilter, so it is
    // the loss of focus that starts the search in that case.
    connect(ebBusqueda, &QLineEdit::editingFinished, this,
            [this] { ui::guard([this] { CargaArticulosBusqueda(2); }); });
    medio->addLayout(busca);
    // Both hidden until asked for; the keyboard types into the focused control.
    TouchKeyboard1 = new TecladoTactil(centro);
    TouchKeyboard1->setMinimumHeight(200);
    TouchKeyboard1->hide();
    medio->addWidget(TouchKeyboard1);
    PanelCalculadora = new Calculadora(centro);
    PanelCalculadora->setMinimumHeight(240);
    PanelCalculadora->hide();
    medio->addWidget(PanelCalculadora);
    connect(acMostrarTeclado, &QAction::triggered, this,
            [this] { TouchKeyboard1->setVisible(!TouchKeyboard1->isVisible()); });
    connect(acMostrarCalculadora, &QAction::triggered, this,
            [this] { PanelCalculadora->setVisible(!PanelCalculadora->isVisible()); });
    fila->addLayout(medio, 2);

    auto* derecha = new QVBoxLayout;
    dsTLin = new db::DataSource(&DM->TLin, this);
    modelo_ = new ui::DatasetModel(dsTLin, this);
    QStringList campos;
    for (const ColumnaLinea& c : kColumnasLineas) campos << c.campo;
    modelo_->setColumns(campos);
    // Titles and widths once the columns are there; they stay over reopens.
    connect(dsTLin, &db::DataSource::activeChanged, this, [this] {
        // The signal also comes when the dataset closes; there is nothing to dress then.
        if (!DM->TLin.isActive()) return;
        for (const ColumnaLinea& c : kColumnasLineas) {
            const int i = modelo_->columnOf(c.campo);
            if (i < 0) continue;
            modelo_->column(i).title = QString::fromUtf8(c.titulo);
            modelo_->column(i).width = c.ancho;
            modelo_->columnChanged(i);
        }
        grLineas->applyColumnWidths();
    });
    grLineas = new ui::DataGrid(centro);
    grLineas->setObjectName("grLineas");
    grLineas->setDatasetModel(modelo_);
    // The lines stay in the order they were entered, whatever title is tapped.
    grLineas->setSortOnTitleClick(false);
    // A single tap selects a cell without opening it. AnyKeyPressed lets the digits of the
    // on-screen pad, which arrive as key events, start an edit directly on the selected cell.
    grLineas->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                              QAbstractItemView::EditKeyPressed);
    grLineas->setMinimumWidth(420);
    grLineas->setFont(letra(grLineas, 10));
    derecha->addWidget(grLineas, 1);
    // Leaving the grid keeps a line that has an article; a line just started
    // and still empty waits for the article tapped in the product list
    // (saving it would drop it, and the tap would then replace the line before).
    grLineas->setPostOnExit(false);
    // Does by hand what the grid's own post on exit would do, with a condition on the line's
    // description.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* ahora) {
        // A cell's editor is a child of the grid, so moving between the grid and its editor does
        // not count as leaving.
        const auto enRejilla = [this](QWidget* w) { return w && (w == grLineas || grLineas->isAncestorOf(w)); };
        // Stops unless focus went from the grid to another control of this window. A null `ahora`
        // means the application lost focus, and another window means a dialog opened; in both
        // cases the line stays in edit.
        if (!enRejilla(antes) || enRejilla(ahora) || !ahora || ahora->window() != this) return;
        db::TableDataset& lin = DM->TLin;
        if (lin.isEditing() && !lin["DESCRIPCION"].asString().trimmed().isEmpty())
            ui::guard([this] {
                guardaLineaPendiente();
                MuestraTotales();
            });
    });
    connect(grLineas, &ui::DataGrid::cellLeft, this,
            [this](int, int columna, const QString& campo) { ui::guard([&] { celdaDejada(columna, campo); }); });
    // A reload, a new line and a removed line each change what the ticket adds up to, so the
    // amount shown follows these three signals of the model.
    connect(modelo_, &QAbstractItemModel::modelReset, this, [this] { ui::guard([this] { MuestraTotales(); }); });
    connect(modelo_, &QAbstractItemModel::rowsInserted, this, [this] { ui::guard([this] { MuestraTotales(); }); });
    connect(modelo_, &QAbstractItemModel::rowsRemoved, this, [this] { ui::guard([this] { MuestraTotales(); }); });
    // Qt gives a view a new selection model when its model is set, so this connection has to come
    // after setDatasetModel.
    connect(grLineas->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& actual) {
        // The code column's editor is open as soon as it is entered.
        if (actual.isValid() && actual.column() == kColumnaCodigo)
            QTimer::singleShot(0, grLineas, [this, actual] {
                // Runs once the change of cell is over, because opening an editor inside the
                // signal would interfere with it. By then the selection may have moved again or an
                // editor may be open, hence both tests.
                if (grLineas->currentIndex() == actual && !grLineas->isEditingCell()) grLineas->edit(actual);
            });
        // The price column edits the net price while it is entered.
        if (modelo_->columns().size() <= kColumnaPrecio) return;
        // PRECIO_IVA is calculated and cannot be typed into, so while the cursor is in this column
        // the column shows PRECIO, the stored net price. Moving to another column puts PRECIO_IVA
        // back.
        ui::GridColumn& precio = modelo_->column(kColumnaPrecio);
        const QString campo = actual.column() == kColumnaPrecio ? "PRECIO" : "PRECIO_IVA";
        // Compared first, so moving between other columns does not make the view refresh this one.
        if (precio.field != campo) {
            precio.field = campo;
            modelo_->columnChanged(kColumnaPrecio);
        }
    });

    auto* totales = new QGridLayout;
    auto* tImporte = new QLabel("Importe", centro);
    tImporte->setFont(letra(tImporte, 14));
    LImporte = new QLabel("0,00", centro);
    LImporte->setObjectName("LImporte");
    LImporte->setFont(letra(LImporte, 28, true));
    LImporte->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* tTiquet = new QLabel("Tiquet", centro);
    tTiquet->setFont(letra(tTiquet, 14));
    LTiquet = new QLabel(centro);
    LTiquet->setObjectName("LTiquet");
    LTiquet->setFont(letra(LTiquet, 20, true));
    LTiquet->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totales->addWidget(tImporte, 0, 0);
    totales->addWidget(LImporte, 0, 1);
    totales->addWidget(tTiquet, 1, 0);
    totales->addWidget(LTiquet, 1, 1);
    derecha->addLayout(totales);

    auto* abajo = new QHBoxLayout;
    auto* teclado = new QGridLayout;
    // One key of the number pad. `texto` is both its label and what teclaNumerica recognises it
    // by, so a label cannot change in one place alone; `filas` is how many rows it covers.
    struct Tecla {
        const char* texto;
        int fila, columna, filas;
    };
    // "Intro" takes rows 2 and 3 of the last column, which is why the bottom row lists three keys.
    const Tecla teclas[] = {{"7", 0, 0, 1}, {"8", 0, 1, 1},     {"9", 0, 2, 1},    {"←", 0, 3, 1}, {"4", 1, 0, 1},
                            {"5", 1, 1, 1}, {"6", 1, 2, 1},     {"Supr", 1, 3, 1}, {"1", 2, 0, 1}, {"2", 2, 1, 1},
                            {"3", 2, 2, 1}, {"Intro", 2, 3, 2}, {"+/-", 3, 0, 1},  {"0", 3, 1, 1}, {".", 3, 2, 1}};
    for (const Tecla& t : teclas) {
        const QString texto = QString::fromUtf8(t.texto);
        auto* b = new QPushButton(texto, centro);
        b->setObjectName("tecla " + texto);
        // Tapping a key must leave the focus in the cell being edited, because teclaNumerica sends
        // the key to the control that has it.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(44, 40);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Labels of more than two characters, "Supr", "Intro" and "+/-", get the smaller letter so
        // that they fit.
        b->setFont(letra(b, texto.size() > 2 ? 10 : 14, true));
        connect(b, &QPushButton::clicked, this, [this, texto] { ui::guard([&] { teclaNumerica(texto); }); });
        teclado->addWidget(b, t.fila, t.columna, t.filas, 1);
    }
    teclado->setColumnMinimumWidth(3, 64);
    abajo->addLayout(teclado, 1);
    auto* grandes = new QGridLayout;
    // These labels differ from the actions' own texts, which the tool bar and the shortcuts' hints
    // use.
    const std::pair<QAction*, QString> botones[] = {
        {acNuevoTiquet, "Nuevo Tiquet [F5]"},
        {acNuevoArticulo, "Nuevo Articulo [F12]"},
        {acNuevoServicio, "Nuevo Servicio [F10]"},
        {acEfectivo, "Efectivo"},
        {acTarjeta, "Tarjeta"},
        {acImprimirTiquet, "Imprimir Tiquet"},
        {acBorrarLinea, "Borrar Linea"},
        {acAbrirCajon, QStringLiteral("Abrir cajón")},
        {acFinalizar, "Finalizar"},
    };
    int i = 0;
    for (const auto& [accionBoton, texto] : botones) {
        auto* b = new QToolButton(centro);
        // Takes over the action's text along with its state, so the button's own label has to be
        // set after it.
        b->setDefaultAction(accionBoton);
        // Two lines, so the key fits a touch button.
        QString rotulo = QString(texto).replace(" [", "\n[");
        // Without a key in brackets the first line break goes at the space: "Borrar Linea" becomes
        // "Borrar" over "Linea". "Efectivo" has no space and stays on one line.
        if (!rotulo.contains('\n')) rotulo.replace(' ', '\n');
        b->setText(rotulo);
        // The action's two-letter prefix is replaced: acEfectivo gives btEfectivo.
        b->setObjectName("bt" + accionBoton->objectName().mid(2));
        // As with the number pad, a tap here does not take the focus from the grid, so the pending
        // line is left to the action itself to store.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(90, 52);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFont(letra(b, 9, true));
        // A tool button copies its action's text again when the action changes, and enabling or
        // disabling it in ActivaBotones is such a change. Without this the two-line label would be
        // lost at login.
        connect(accionBoton, &QAction::changed, b, [b, rotulo] { b->setText(rotulo); });
        // Three buttons to a row: the fifth, with i = 4, goes to row 1, column 1.
        grandes->addWidget(b, i / 3, i % 3);
        ++i;
    }
    abajo->addLayout(grandes, 2);
    derecha->addLayout(abajo);
    fila->addLayout(derecha, 3);

    setCentralWidget(centro);
}

// ---- start-up and login ------------------------------------------------

namespace {

// Built from Parametros at the moment of connecting, so it takes the values as they are after the
// login dialog and not those of start-up.
db::ConnectionParams ParametrosConexion() {
    return ParametrosAdministrador(Parametros.Servidor, Parametros.Database, Parametros.SysdbaPassword);
}

// The till reads the main program's settings file, never one of its own.
OpcionesConexion OpcionesTPV() {
    // Arranca and the login dialog both take their options from here, which keeps them reading the
    // same file.
    OpcionesConexion o;
    o.fichero = FicheroConexion();
    o.conservaPasswordSiFalla = true;
    o.guardaAdminP = false;
    return o;
}

}  // namespace

// Brings the till up to the point where it can sell: settings, login, login row, styles, families,
// datasets and the day's invoice. It returns false when the login is cancelled or fails, when a
// step of the preparation fails, or when a termination signal has arrived.
bool TMain::Arranca() {
    // The same notice as the main program's: a newer version is installed
    // with the system's packages; nothing is downloaded.
    ui::guard([] {
        // Inside its own guard, so a failure while looking for a version does not stop the till
        // from starting.
        if (const auto nueva = BuscaVersionNueva(kVersionPrograma))
            InformaVersionNueva(nueva->version, kVersionPrograma);
    });
    try {
        Parametros.CargaDatosDatabase(OpcionesTPV());
    } catch (...) {
        // Read again by the login dialog; what it cannot read it asks for.
    }
    try {
        // False here means the user gave up the login, which needs no message. A database error is
        // shown and also ends the start.
        if (!acLoginExecute()) return false;
    } catch (const db::Error& e) {
        ui::Messages::error(e.message());
        return false;
    }
    // From the login row on, SIGTERM and SIGINT close the till through its
    // close path (the login's exit time), a message box up or not; the
    // engine, up since the login, has put its own handlers on them by now.
    os::closeOnTermination();
    const bool listo = ui::guard([this] {
        // Written before the rest of the preparation, so that a start that fails later still has a
        // row for cierraSesion to close with its exit time.
        vIDLogin = DM->RegistraEntrada(QSysInfo::machineHostName());
        for (const QString& nombre : ui::styles::names()) {
            QAction* a = pmEstilos->addAction(nombre);
            connect(a, &QAction::triggered, this, [this, nombre] {
                ui::guard([&] {
                    // Applied before it is saved: a style that cannot be applied throws, and the
                    // user's stored choice stays as it was.
                    ui::styles::apply(nombre);
                    ParametrosUsuario.Estilo = nombre;
                    ParametrosUsuario.Guarda(DM->DatabaseMAESTROS);
                });
            });
        }
        // The stored name is compared without regard to case. A name that is not among the styles
        // is ignored and the present look stays.
        if (ui::styles::names().contains(ParametrosUsuario.Estilo, Qt::CaseInsensitive)) {
            try {
                // A style that fails to load is no reason to stop selling, so the error ends here.
                ui::styles::apply(ParametrosUsuario.Estilo);
            } catch (const ui::StyleError&) {
            }
        }
        if (!CargaFamilias()) {
            // The till lists the families ticked for it that have a till description.
            ui::Messages::error(QStringLiteral(
                "No hay ninguna familia de artículos.\nEn el programa principal, ventana «Familias» (Almacén > "
                "Familias): marque «Incluir artículos de esta familia en el TPV» y escriba su descripción en el "
                "TPV (columna «Descripción TPV»)."));
            // The message has been shown already; this leaves the preparation early, so the
            // datasets are not opened and the start counts as failed.
            throw db::Abort();
        }
        DM->AbreDatasets();
        // Selecting the first family fires currentItemChanged, and that handler loads its
        // articles; no separate call is needed for the first list.
        ilbFamilias->setCurrentRow(0);
        ebBusqueda->clear();
        // With false the day's invoice is looked for but not made, so opening the till on a day
        // without sales creates none. The first line or ticket makes it.
        DM->BuscaFacturaTiquetDelDia(false);
    });
    // A signal during the start: the window was not shown yet, so closing
    // the windows did not reach it.
    if (os::exitCode(0) != 0) {
        // Records the exit here, since the login row may already exist.
        cierraSesion();
        return false;
    }
    return listo;
}

// Asks for the user, opens the connection and loads the settings. The result tells whether the
// dialog was accepted, not whether the user was valid: with a wrong password it returns true and
// leaves the window with its buttons disabled, ready for another try.
bool TMain::acLoginExecute() {
    OpcionesLogin opciones;
    opciones.conexion = OpcionesTPV();
    // The last user is the one of the suite's shared per-user file.
    opciones.ficheroPuesto = GetPuestoIni("BrenvoFB");
    opciones.ofreceUltimoUsuario = true;
    TLoginFrm login(this, opciones);
    login.Entra();
    const QString contrasenya = login.contrasenya();
    // A login without a password or a user name is treated like a cancelled one, and both close
    // the window.
    if (!login.aceptado() || contrasenya.isEmpty() || ParametrosUsuario.Usuario.isEmpty()) {
        close();
        return false;
    }
    // The login button stays enabled during a session, so there may be a connection from the user
    // before.
    if (DM->DatabaseMAESTROS.isOpen()) DM->DatabaseMAESTROS.close();
    DM->Conecta(ParametrosConexion());
    // A server restarted under the till is said, and reconnected to when asked.
    ui::watchConnection(DM->DatabaseMAESTROS);
    // The connection is opened with the administrator's details and the person at the till is
    // looked up through it, so this check can come only after Conecta.
    const bool valido = DM->UsuarioOK(ParametrosUsuario.Usuario, contrasenya);
    if (valido) {
        // Settings are read for a valid user alone. The VAT factor loaded with them is what
        // CargaArticulo later multiplies and divides prices by.
        Parametros.Carga(DM->DatabaseMAESTROS);
        ParametrosUsuario.Carga(DM->DatabaseMAESTROS);
        ParametrosTPV.Carga(DM->DatabaseMAESTROS, ParametrosUsuario.Usuario);
        DM->CargaIVA();
        LTerminal->setText(ParametrosTPV.SerieDeFacturas);
    } else {
        // Both are cleared before ActivaBotones and the label below read them, so a failed login
        // leaves neither the old name on screen nor the administrator's buttons of the previous
        // user.
        ParametrosUsuario.Usuario.clear();
        DM->vAdministrarTPV = false;
    }
    ActivaBotones(valido);
    if (!valido) ui::Messages::error(QStringLiteral("Usuario y/o contraseña no definidos"));
    LUsuario->setText(ParametrosUsuario.Usuario);
    return true;
}

void TMain::MuestraTransaccion() {
    // The connection is tested first, since the timer also runs before the login and after the
    // close.
    const bool abierta = DM->DatabaseMAESTROS.isOpen() && DM->DatabaseMAESTROS.defaultTransaction().isActive();
    // Set only on a change, so the tool bar is not laid out again at each tick.
    if (imagenTransaccion_->isVisible() != abierta) imagenTransaccion_->setVisible(abierta);
}

void TMain::ActivaBotones(bool OnOff) {
    // Settings, style and ticket deletion need the administrator's right as well as a valid login.
    const bool admin = DM->vAdministrarTPV && OnOff;
    for (QAction* a : {acConfigurar, acEstilo, acBorrarTiquet}) a->setEnabled(admin);
    for (QAction* a : {acNuevoTiquet, acNuevoArticulo, acNuevoServicio, acMostrarCalculadora, acImprimirTiquet,
                       acImprimirFactura, acTiquetAnterior, acTiquetSiguiente, acTiquetPrimero, acTiquetUltimo,
                       acBorrarLinea, acEfectivo, acTarjeta, acAbrirCajon, acInformes, acAltaCliente})
        a->setEnabled(OnOff);
    // These three do not depend on OnOff: without them a refused user could neither type, try
    // again nor leave.
    acMostrarTeclado->setEnabled(true);
    acLogin->setEnabled(true);
    acFinalizar->setEnabled(true);
}

// ---- families and articles ---------------------------------------------

bool TMain::CargaFamilias() {
    ilbFamilias->clear();
    // A family without a till description is left out, because that text is both what is shown and
    // what CargaArticulosFamilia searches by.
    db::Query q(DM->DatabaseMAESTROS,
                "SELECT DESCRIPCION_TPV, IMAGEN FROM FAMILIAS WHERE TPV = TRUE AND DESCRIPCION_TPV IS NOT NULL "
                "AND DESCRIPCION_TPV <> '' ORDER BY DESCRIPCION_TPV");
    q.execute();
    bool alguna = false;
    while (q.next()) {
        // Constructed with the list as its parent, the item adds itself to it and the list owns
        // it.
        auto* item = new QListWidgetItem(q.value(0).asString(), ilbFamilias);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        QPixmap imagen;
        // A missing or unreadable picture leaves the family with its text alone.
        if (!q.value(1).isNull() && imagen.loadFromData(q.value(1).asBytes())) item->setIcon(QIcon(imagen));
        alguna = true;
    }
    return alguna;
}

namespace {

// What the till shows and sells an article as: its short description, or
// its description when it has none (a line without one is never stored).
const QString kDescripcionTPV = QStringLiteral("COALESCE(NULLIF(TRIM(DESCRIPCION_CORTA), ''), DESCRIPCION_ARTICULO)");

}  // namespace

void TMain::CargaArticulosFamilia(const QString& NombreFamilia) {
    // The list knows the description and not the family's code, so the code is looked up first. If
    // no family has it the value is null, which equals nothing in SQL, and the product list comes
    // out empty.
    const db::Value familia = DM->DatabaseMAESTROS.scalar(
        "SELECT FIRST 1 FAMILA FROM FAMILIAS WHERE DESCRIPCION_TPV = :D", {{"D", NombreFamilia}});
    db::Query q(DM->DatabaseMAESTROS, "SELECT CODIGO_ARTICULO, " + kDescripcionTPV +
                                          ", PRECIO_CON_IVA, STOCK, FICHERO_IMAGEN FROM ARTICULOS "
                                          "WHERE FAMILIA = :F ORDER BY FAMILIA, CODIGO_ARTICULO");
    q.setParam("F", familia);
    q.execute();
    cargaItemsProductos(q);
}

// Fills the product list from a query already executed. Columns are read by position: 0 code, 1
// description, 2 price with VAT, 4 picture file. A query passed here has to select them in that
// order, with the stock in between.
void TMain::cargaItemsProductos(db::Query& q) {
    const QString carpeta = os::programFolder() + "Imagenes/";
    // The folder's own "SinImagen.png", else the one shipped with the program.
    const QString sinImagen = QFileInfo::exists(carpeta + "SinImagen.png")
                                  ? carpeta + "SinImagen.png"
                                  : os::shippedFolder() + "Imagenes/SinImagen.png";
    // Icons are kept by path while the list is filled, so articles without a picture of their own
    // share one icon and the file is not opened once per article.
    QHash<QString, QIcon> iconos;
    auto icono = [&](const QString& fichero) {
        const QString nombre = fichero.trimmed();
        // An empty name has to be tested apart: the folder's own path exists and would otherwise
        // be taken as the picture.
        const QString ruta = !nombre.isEmpty() && QFileInfo::exists(carpeta + nombre) ? carpeta + nombre : sinImagen;
        auto it = iconos.find(ruta);
        if (it == iconos.end()) it = iconos.insert(ruta, QIcon(ruta));
        return *it;
    };
    // One repaint for the whole list.
    ilbProductos->setUpdatesEnabled(false);
    ilbProductos->clear();
    while (q.next()) {
        const QString codigo = q.value(0).asString();
        auto* item = new QListWidgetItem(icono(q.value(4).asString()), codigo + "\n" + q.value(1).asString() +
                                                                           "\nPVP: " + TextoPVP(q.value(2).asDouble()));
        // The code travels in the item's data; clicks and tool tips read it from there and not
        // from the text shown.
        item->setData(Qt::UserRole, codigo);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ilbProductos->addItem(item);
    }
    ilbProductos->setUpdatesEnabled(true);
}

QString TMain::PistaArticulo(const QString& codigo) {
    QString pista = "<b>Unidades disponibles</b><BR>";
    // The left join keeps a warehouse that has no name on record. Warehouses with no stock or a
    // negative one are left out, so an article that is sold out shows the heading alone.
    db::Query q(DM->DatabaseMAESTROS,
                "SELECT N.NOMBRE, A.STOCK, A.SITUACION FROM ALMACENES A LEFT JOIN NOMBRES_ALMACENES N "
                "ON N.ALMACEN = A.ALMACEN WHERE A.CODIGO_ARTICULO = :C AND A.STOCK > 0 "
                "ORDER BY A.CODIGO_ARTICULO, A.ALMACEN");
    q.setParam("C", codigo);
    q.execute();
    // The tip is HTML, so names and locations are escaped; a "<" in one would be read as a tag.
    // Stock is cut to whole units: 3.7 shows as 3.
    while (q.next())
        pista += QStringLiteral("Almacén <b>%1</b>:   <b>%2</b> Udes.  <b>[%3]</b><BR>")
                     .arg(q.value(0).asString().toHtmlEscaped())
                     .arg(int(q.value(1).asDouble()), 3)
                     .arg(q.value(2).asString().toHtmlEscaped());
    return pista;
}

// Searches by part of the code, bar code or description. CampoOrigen says where the text comes
// from: 0 the line's code cell, 1 its description cell, and 2 the search box.
void TMain::CargaArticulosBusqueda(int CampoOrigen) {
    QString texto;
    if (CampoOrigen == 0) texto = DM->TLin["CODIGO_RECAMBIO"].asString();
    else if (CampoOrigen == 1) texto = DM->TLin["DESCRIPCION"].asString();
    else texto = ebBusqueda->text();
    // The pattern goes as a text of its own length: a description longer
    // than the short description's column finds nothing instead of failing.
    const db::Value patron = "%" + texto.toUpper() + "%";
    const QString p = db::parameterSql("P", patron);
    // Both sides are put in upper case, so case does not matter. An empty text gives the pattern
    // "%%", which lists every article that has a description, and a % or _ typed by the user works
    // as a wildcard.
    db::Query q(DM->DatabaseMAESTROS,
                QString("SELECT CODIGO_ARTICULO, %2, PRECIO_CON_IVA, STOCK, FICHERO_IMAGEN FROM ARTICULOS "
                        "WHERE %2 <> '' AND (UPPER(CODIGO_ARTICULO) LIKE %1 OR UPPER(CODIGO_BARRAS) "
                        "LIKE %1 OR UPPER(%2) LIKE %1) ORDER BY CODIGO_ARTICULO")
                    .arg(p, kDescripcionTPV));
    q.setParam("P", patron);
    q.execute();
    cargaItemsProductos(q);
    TouchKeyboard1->hide();
    // After a search from the box the cursor goes back to the ticket, ready for the article to be
    // tapped.
    if (CampoOrigen == 2) grLineas->setFocus();
    // From a cell, a single match goes straight into the line. With several, the list waits for a
    // tap; with none, the line keeps what was typed. A search from the box does not pick by
    // itself, even with one match.
    if (CampoOrigen != 2 && ilbProductos->count() == 1)
        CargaArticulo(ilbProductos->item(0)->data(Qt::UserRole).toString());
}

// Puts an article into the line being edited and leaves the line in edit; posting is up to whoever
// called or to the next cell left.
void TMain::CargaArticulo(const QString& Codigo) {
    db::Query a(DM->DatabaseMAESTROS, "SELECT CODIGO_ARTICULO, " + kDescripcionTPV +
                                          ", PRECIO, COSTE FROM ARTICULOS WHERE CODIGO_ARTICULO = :C");
    a.setParam("C", Codigo);
    a.execute();
    // An unknown code leaves the line untouched.
    if (!a.next()) return;
    db::TableDataset& lin = DM->TLin;
    // Outside an edit the article replaces that of the current line, unless the ticket has no line
    // or the row has no ticket number, in which case a new line is started.
    if (!lin.isEditing()) {
        if (lin.isEmpty() || lin["TICKET"].value().isNull()) NuevaLinea();
        else lin.edit();
    }
    lin["CODIGO_RECAMBIO"].setValue(a.value(0));
    lin["DESCRIPCION"].setValue(a.value(1));
    // The net price comes back from the rounded VAT-inclusive one, so the
    // line shows exactly that price.
    const double conIva = Redondea2(a.value(2).asDouble() * DM->vFactorIVA);
    // With a net price of 10.33 and a factor of 1.21, the price with VAT is 12.4993, rounded to
    // 12.50. The line stores 12.50 / 1.21, about 10.3306, and not 10.33.
    lin["PRECIO"].setAsMoney(Moneda(conIva / DM->vFactorIVA));
    lin["COSTE"].setValue(a.value(3));
    DM->CalculosLinea();
}

void TMain::productoElegido(QListWidgetItem* item) {
    if (!item) return;
    // While this is set celdaDejada does nothing. Moving the cursor below would otherwise count as
    // leaving a cell and start a search or post the line.
    CargadoPorBoton = true;
    // Clears the flag on the way out even if loading the article throws; left set, it would make
    // later edits in the grid go unprocessed.
    struct Fin {
        bool& b;
        ~Fin() { b = false; }
    } fin{CargadoPorBoton};
    CargaArticulo(item->data(Qt::UserRole).toString());
    // Column 0 is the units, so digits typed after tapping an article change its quantity.
    grLineas->setCurrentIndex(modelo_->index(DM->TLin.currentRow(), 0));
    MuestraTotales();
    grLineas->setFocus();
}

// ---- lines and tickets -------------------------------------------------

void TMain::guardaLineaPendiente() {
    // Does nothing when no line is being edited. A post that throws also ends the action that
    // called this, so nobody pays for or leaves a ticket whose last line could not be stored.
    if (DM->TLin.isEditing()) DM->TLin.post();
}

// Starts a line of one unit on the current ticket and leaves the cursor on its code.
void TMain::NuevaLinea() {
    // A line needs the day's invoice and a ticket: the first sale of the
    // day makes them as "Nuevo Tiquet" does.
    if (DM->vFacturaTiquet < 0 || DM->vTicket < 1) DM->NuevoTiquet();
    // The invoice may not have been made, for instance when the series has no counter; no line is
    // started then.
    if (DM->vFacturaTiquet < 0) return;
    grLineas->setFocus();
    // The previous line has to be stored before another one is appended.
    guardaLineaPendiente();
    db::TableDataset& lin = DM->TLin;
    lin.append();
    lin["UNIDADES"].setAsDouble(1);
    // Ticket, series and invoice tie the line to its invoice, so they are set here, after any new
    // ticket has been made above.
    lin["TICKET"].setAsInt(DM->vTicket);
    lin["SERIE_FACTURA"].setValue(DM->vSerieFactura);
    lin["FACTURA"].setAsInt(DM->vFacturaTiquet);
    // Column 1 is the code; making it current opens its editor through the handler set in
    // construye.
    grLineas->setCurrentIndex(modelo_->index(lin.currentRow(), 1));
}

void TMain::NuevoTiquet() {
    db::TableDataset& lin = DM->TLin;
    if (lin.isEditing()) {
        // A started line is kept only if it has an amount above zero. One still without an article
        // is dropped and does not hold up the new ticket.
        if (lin["IMPORTE"].asDouble() > 0) lin.post();
        else lin.cancel();
    }
    DM->NuevoTiquet();
    NuevaLinea();
}

// Services share ticket 1 of the day's invoice, so no new number is taken; the invoice is made if
// there is none yet.
void TMain::NuevoServicio() {
    guardaLineaPendiente();
    if (DM->vFacturaTiquet < 0) DM->BuscaFacturaTiquetDelDia(true);
    if (DM->vFacturaTiquet < 0) return;
    DM->SetNumeroTiquet(1);
    NuevaLinea();
}

void TMain::Configura() {
    guardaLineaPendiente();
    // Copied before the dialog opens, because the dialog changes ParametrosTPV itself and the
    // comparison below needs the old values.
    const QString serie = ParametrosTPV.SerieDeFacturas;
    const QString cliente = ParametrosTPV.ClienteTiquet;
    TFConfig config(*DM, this);
    if (config.exec() != QDialog::Accepted) return;
    LTerminal->setText(ParametrosTPV.SerieDeFacturas);
    // Another series or ticket customer is another day's invoice: the next
    // "Nuevo Tiquet" finds or makes it, instead of lines of the new series
    // going under the old invoice's number.
    if (ParametrosTPV.SerieDeFacturas != serie || ParametrosTPV.ClienteTiquet != cliente) {
        // With no invoice and ticket 0, NuevaLinea also goes through DM->NuevoTiquet, so a line
        // started without pressing "Nuevo Tiquet" lands in the right invoice too.
        DM->vFacturaTiquet = -1;
        DM->SetNumeroTiquet(0);
    }
}

void TMain::navega(int n) {
    // Stored first, while its ticket is still the current one. The number is not checked here; the
    // callers keep it within the tickets there are.
    guardaLineaPendiente();
    DM->SetNumeroTiquet(n);
}

void TMain::borraLinea() {
    // Goes through TLin so that its delete events take the sale out of stock, sales figures and
    // the invoice's totals.
    if (DM->TLin.isActive() && (DM->TLin.isEditing() || !DM->TLin.isEmpty())) DM->TLin.deleteRecord();
}

void TMain::borraTiquet() {
    // This asks once for the whole ticket; BorraTiquet then puts the line-delete question for its
    // lines, where a Cancel stops the rest.
    if (ui::Messages::confirm(QStringLiteral("¿Confirma el borrado del tiquét?"), ui::Buttons::OkCancel) ==
        ui::Result::Ok)
        DM->BorraTiquet(DM->vTicket);
}

// Decides what leaving a cell does. A filled code or description starts a search and the line
// stays in edit; for other cells the amounts are worked out and the line is stored.
void TMain::celdaDejada(int columna, const QString& campo) {
    db::TableDataset& lin = DM->TLin;
    if (!lin.isEditing() || CargadoPorBoton) return;
    if (campo == "DESCRIPCION" && !lin["DESCRIPCION"].asString().trimmed().isEmpty()) {
        CargaArticulosBusqueda(1);
        return;
    }
    if (campo == "CODIGO_RECAMBIO" && !lin["CODIGO_RECAMBIO"].asString().trimmed().isEmpty()) {
        CargaArticulosBusqueda(0);
        return;
    }
    Q_UNUSED(columna);
    DM->CalculosLinea();
    // A line without a description is not posted here; it stays in edit, waiting for its article.
    // With one, changing the units from 1 to 3 and leaving the cell stores the line at once.
    if (!lin["DESCRIPCION"].asString().trimmed().isEmpty()) lin.post();
    MuestraTotales();
}

void TMain::teclaNumerica(const QString& tecla) {
    const int descripcion = modelo_->columnOf("DESCRIPCION");
    // Digits have no use in the description, where the cursor may have stopped, so they go to the
    // units.
    if (grLineas->currentIndex().column() == descripcion)
        grLineas->setCurrentIndex(grLineas->currentIndex().siblingAtColumn(modelo_->columnOf("UNIDADES")));
    if (tecla == "+/-") {
        db::Field* f = modelo_->fieldAt(grLineas->currentIndex().column());
        // Calculated columns such as the amount with VAT cannot be written, and a position without
        // a field gives null; the key is ignored in both cases.
        if (!f || f->kind() != db::FieldKind::Data) return;
        if (!DM->TLin.isEditing()) DM->TLin.edit();
        // Turns 1 unit into -1, and back on a second press.
        f->setAsDouble(-f->asDouble());
        return;
    }
    QWidget* destino = QApplication::focusWidget();
    // Keys go to the grid or the cell editor open in it. With the focus elsewhere, as in the
    // search box, the grid takes it first.
    if (!destino || (destino != grLineas && !grLineas->isAncestorOf(destino))) {
        grLineas->setFocus();
        destino = grLineas;
    }
    int tecla_ = 0;
    QString texto;
    if (tecla == QStringLiteral("←")) tecla_ = Qt::Key_Backspace;
    else if (tecla == "Supr") tecla_ = Qt::Key_Delete;
    else if (tecla == "Intro") tecla_ = Qt::Key_Return;
    else {
        // Qt's digit keys have consecutive codes, so Key_0 + 7 is Key_7.
        tecla_ = tecla == "." ? Qt::Key_Period : Qt::Key_0 + tecla.toInt();
        // The point key writes the decimal sign of the locale in use, a comma in Spanish, since
        // that is what a number typed there is read with.
        texto = tecla == "." ? QString(QLocale().decimalPoint()) : tecla;
    }
    // Editors insert the event's text and not its key code, so both are given; the three editing
    // keys go without text.
    QKeyEvent pulsa(QEvent::KeyPress, tecla_, Qt::NoModifier, texto);
    QKeyEvent suelta(QEvent::KeyRelease, tecla_, Qt::NoModifier, texto);
    QApplication::sendEvent(destino, &pulsa);
    // The press may have opened an editor and moved the focus, so the focused control is asked for
    // again. This release is also what makes eventFilter refresh the totals.
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : destino, &suelta);
}

void TMain::MuestraTotales() {
    // The model's signals also call this while the connection is closed, before the login for
    // instance, when there is nothing to add up.
    if (!DM->DatabaseMAESTROS.isOpen()) return;
    LImporte->setText(TextoImporte(DM->qTotales().SumImporteIVA));
    LTiquet->setText(QString::number(DM->vTicket));
}

// ---- payment, printing, drawer ------------------------------------------

void TMain::RegistraAperturaCajon(const QString& AMotivo) { DM->RegistraAperturaCajon(AMotivo); }

// Cash payment: the amount is taken from the stored lines, the change is worked out in its window,
// and then come the drawer and the ticket.
void TMain::Efectivo() {
    guardaLineaPendiente();
    // Kept in the window because ImprimeTiquet chooses the template by it and copies it into the
    // payment row.
    TipoPago = 1;
    TFCambio cambio(this);
    const double importe = Redondea2(DM->qTotales().SumImporteIVA);
    // Cancelling the change window leaves the ticket unpaid: nothing is logged, the drawer stays
    // shut and no row is written.
    if (cambio.Cambio(importe) != QDialog::Accepted) return;
    UltimoPago.TipoPago = 1;
    UltimoPago.ImporteTotal = importe;
    UltimoPago.ImporteRecibido = cambio.vImporteRecibido;
    UltimoPago.ImporteCambio = cambio.vImporteCambio;
    // Logged before the pulse is sent, so the record exists even if the drawer does not answer.
    RegistraAperturaCajon(QStringLiteral("Botón Pago Efectivo ") + DM->ReferenciaLinea());
    EnviaPulsoCajon(ParametrosTPV.AperturaCajon);
    ImprimeTiquet();
}

void TMain::Tarjeta() {
    guardaLineaPendiente();
    TipoPago = 2;
    const double importe = Redondea2(DM->qTotales().SumImporteIVA);
    UltimoPago.TipoPago = 2;
    UltimoPago.ImporteTotal = importe;
    // A card pays the exact amount: received equals total and there is no change. No pulse goes to
    // the drawer.
    UltimoPago.ImporteRecibido = importe;
    UltimoPago.ImporteCambio = 0;
    RegistraAperturaCajon(QStringLiteral("Botón Pago Targeta ") + DM->ReferenciaLinea());
    ImprimeTiquet();
}

void TMain::ImprimeTiquet() {
    guardaLineaPendiente();
    // Cancelling the question counts as an empty postal code and does not stop the printing.
    UltimoPago.Distrito =
        ui::Messages::input(QStringLiteral("Código Postal"), QStringLiteral("Introduzca el Código Postal del Cliente:"))
            .value_or(QString());
    UltimoPago.TipoPago = TipoPago;
    // The payment row is written before the document is prepared, so a printing problem does not
    // lose the payment.
    DM->GuardaTiquet(UltimoPago);
    // Each series has its own templates: a cash ticket of series A prints "TiquetEfectivoA.fr3". A
    // TipoPago other than 1 takes the card template.
    imprime(QString("Tiquet%1%2.fr3").arg(TipoPago == 1 ? "Efectivo" : "Tarjeta", ParametrosTPV.SerieDeFacturas), true);
}

void TMain::ImprimeFactura() {
    guardaLineaPendiente();
    RegistraAperturaCajon(QStringLiteral("(Posible) Botón Impresión Factura ") + DM->ReferenciaLinea());
    UltimoPago.Distrito =
        ui::Messages::input(QStringLiteral("Código Postal"), QStringLiteral("Introduzca el Código Postal del Cliente:"))
            .value_or(QString());
    UltimoPago.TipoPago = TipoPago;
    DM->GuardaTiquet(UltimoPago);
    // An invoice carries the company's name and tax number, which the
    // templates take from its data: a new installation has none yet.
    const db::Value completa =
        db::Query::scalar(DM->DatabaseMAESTROS,
                          "SELECT FIRST 1 1 FROM DATOS_EMPRESA WHERE TRIM(COALESCE(EMPRESA, '')) <> '' "
                          "AND TRIM(COALESCE(NIF, '')) <> ''");
    // A warning only; the invoice is printed after it all the same.
    if (completa.isNull())
        ui::Messages::warning(
            QStringLiteral("La empresa no tiene nombre o NIF: la factura sale sin ellos.\nLos datos de la empresa se "
                           "rellenan en el programa principal, en Configuración > Cabeceras Empresas."));
    imprime(QString("Factura%1.fr3").arg(ParametrosTPV.SerieDeFacturas), true);
}

void TMain::AbreCajon() {
    RegistraAperturaCajon("Botón Apertura de Cajon");
    // The opening was logged above, before knowing whether it works, so a failed attempt leaves
    // its record too.
    if (!EnviaPulsoCajon(ParametrosTPV.AperturaCajon))
        ui::Messages::error(QStringLiteral("No se ha podido abrir el cajón en %1").arg(ParametrosTPV.AperturaCajon));
    imprime("cajon.fr3", false);
}

void TMain::Informes() {
    guardaLineaPendiente();
    // The report lists the payment rows: a ticket still in progress gets its
    // row first, for what its lines add up to (the last payment's figures
    // are another ticket's). A ticket already paid keeps what was charged.
    const db::Value pagado = db::Query::scalar(
        DM->DatabaseMAESTROS,
        "SELECT FIRST 1 1 FROM TIQUETS WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA AND TICKET = :TICKET",
        {{"SERIE", DM->vSerieFactura}, {"FACTURA", DM->vFacturaTiquet}, {"TICKET", DM->vTicket}});
    // Without an invoice there is no ticket to record. A ticket without lines is left out by
    // GuardaTiquet itself, with no message.
    if (pagado.isNull() && DM->vFacturaTiquet >= 0) {
        const double importe = Redondea2(DM->qTotales().SumImporteIVA);
        // The amount received is set equal to the total, with no change and no postal code: lines
        // adding up to 12.50 give a row of 12.50 total and 12.50 received.
        DM->GuardaTiquet({TipoPago, importe, importe, 0, {}});
    }
    // Prepared after the row above is written, so the report includes the ticket in progress.
    const report::PreparedReport r = PreparaDocumento(*DM, "Informe.fr3");
    ImpresionTPV().vistaPrevia(r);
}

// Prepares a template with the till's data and sends it to the printer, with or without the print
// dialog.
void TMain::imprime(const QString& fichero, bool conDialogo) {
    // A report error, such as one in the template, is shown and ends here, so the callers finish
    // normally. Other errors go on to the guard around the action.
    try {
        const report::PreparedReport r = PreparaDocumento(*DM, fichero);
        (conDialogo ? ImpresionTPV().imprime : ImpresionTPV().imprimeSinDialogo)(r);
    } catch (const report::Error& e) {
        ui::Messages::error(QString::fromUtf8(e.what()));
    }
}

// ---- window events -------------------------------------------------------

void TMain::cierraSesion() {
    // The closing window, the destructor and an interrupted start all come here; the first one
    // does the work.
    if (cerrado_) return;
    // Set before the work, so a failure inside is not tried again by the destructor.
    cerrado_ = true;
    ui::guard([this] {
        DM->CierraDatasets();
        // A start that stopped before the login row was written has no row to close, and without a
        // connection it could not be written.
        if (vIDLogin >= 0 && DM->DatabaseMAESTROS.isOpen()) DM->RegistraSalida(vIDLogin);
    });
}

void TMain::closeEvent(QCloseEvent* e) {
    cierraSesion();
    QMainWindow::closeEvent(e);
}

// Sees the events of the whole application. It answers tool tips of the product list, turns Enter
// into Tab in this window and refreshes the totals after a key; the rest passes on untouched.
bool TMain::eventFilter(QObject* o, QEvent* e) {
    if (o == ilbProductos->viewport() && e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        if (QListWidgetItem* item = ilbProductos->itemAt(h->pos())) {
            QString pista;
            // The stock is queried when the tip is about to show, so it is up to date. If the
            // query fails the text stays empty, and Qt shows no tip for an empty text.
            ui::guard([&] { pista = PistaArticulo(item->data(Qt::UserRole).toString()); });
            QToolTip::showText(h->globalPos(), pista, ilbProductos);
        }
        return true;
    }
    auto* w = qobject_cast<QWidget*>(o);
    // Dialogs are windows of their own, so Enter keeps its usual meaning in them.
    if (!w || w->window() != this) return false;
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter moves on like Tab, before the control sees it.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier &&
            !qobject_cast<QPushButton*>(w)) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            // The new event passes through this same filter, but as a Tab it does not match the
            // test above and reaches the control.
            QApplication::sendEvent(w, &tab);
            // Swallows the original Enter, which would otherwise act on the control as well as the
            // Tab.
            return true;
        }
    } else if (e->type() == QEvent::KeyRelease && w == QApplication::focusWidget()) {
        // Only the release seen by the focused control counts; one that Qt passes on to parent
        // widgets does not add up the ticket again.
        ui::guard([this] { MuestraTotales(); });
    }
    return false;
}

}  // namespace pos
