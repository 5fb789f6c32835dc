/*
 * Shows a table in a modal dialog where the user finds a row by typing, by searching a field or by
 * moving through the grid. An entry point binds the table with abre, places the current row and
 * runs the dialog through muestra, which returns 1 or 2. Two paged models take turns in the grid:
 * tabla_ holds the table in the caller's order and consulta_ the result of the last search. On
 * closing, done copies the first two columns of the current row to Clave and Clave2 before it
 * empties both models. The column layout is kept in a file per table and applied to both models.
 */
#include "core/windows/lookup_window.h"

#include "core/utils/error.h"
#include "core/utils/folders.h"
#include "core/windows/help_viewer.h"
#include "platform/db/connection.h"
#include "platform/db/readable_name.h"
#include "platform/db/table_metadata.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

// Goes back to null when the window it points to is destroyed; the constructor makes that
// connection.
TVLoc* VLoc = nullptr;

namespace {

// What muestra returns to the callers; any dialog result other than Accepted counts as kCancel.
constexpr int kOk = 1;
constexpr int kCancel = 2;
const QString kTemaAyuda = QStringLiteral("VentanadeLocalizacion.html");
// What the incremental search takes besides letters and digits.
const QString kSignosClave = QStringLiteral(" ()*-/_·");

// Shows the wait cursor for as long as the object lives. The destructor takes it off, so an early
// return or an exception cannot leave it on. Qt stacks override cursors, so each set needs its own
// restore.
class CursorEspera {
public:
    CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorEspera() { QApplication::restoreOverrideCursor(); }
};

QPushButton* Boton(const QString& texto, const QString& ayuda, QWidget* parent) {
    auto* b = new QPushButton(texto, parent);
    b->setToolTip(ayuda);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the value
    // edit would then also press one of them.
    b->setAutoDefault(false);
    return b;
}

QToolButton* Navegacion(const QString& texto, const QString& ayuda, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(texto);
    b->setToolTip(ayuda);
    return b;
}

// Columns a user does not look for, out of the first layout of a table (the
// user can put them back): the time of the last change, and a row number
// "ID" beside other columns. The key is read from the data, shown or not.
bool ColumnaTecnica(const db::Column& c, size_t columnas) {
    if (c.name.compare("ULTIMA_MODIFICACION", Qt::CaseInsensitive) == 0) return true;
    // Both the name and the integer type must match, so a text column called ID stays in view, as
    // does an ID that is the only column.
    return columnas > 1 && c.name.compare("ID", Qt::CaseInsensitive) == 0 && c.type == db::Type::Integer;
}

// Width in pixels from an estimate of characters: 8 for each and 12 of margin, never above 340. A
// text of 20 characters gets 20 * 8 + 12 = 172. The column name counts too, so a text of one
// character named "SITUACION" is sized for 9 characters and gets 84.
int AnchoDefecto(const db::Column& c) {
    int caracteres = 10;
    switch (c.type) {
    // A text blob has no useful length of its own and gets 30 characters; other text is held
    // between 4 and 40.
    case db::Type::Text: caracteres = c.sqlType == 520 ? 30 : std::clamp(c.charLength, 4, 40); break;
    case db::Type::Date: caracteres = 10; break;
    case db::Type::Timestamp: caracteres = 19; break;
    default: break;
    }
    caracteres = std::max<int>(caracteres, int(c.name.size()));
    return std::min(caracteres * 8 + 12, 340);
}

}  // namespace

TVLoc::TVLoc(QWidget* parent) : QDialog(parent) {
    setObjectName("VLoc");
    setWindowTitle("Ventana de Localización");
    resize(760, 480);
    // By the time destroyed is emitted the TVLoc part is already gone, so the handler only
    // compares the pointer and touches no member. If VLoc points to another window by then, it is
    // left as it is.
    connect(this, &QObject::destroyed, [p = this] {
        if (VLoc == p) VLoc = nullptr;
    });

    cbCampos_ = new QComboBox(this);
    cbCampos_->setObjectName("cbCampos");
    cbCampos_->setPlaceholderText("(Campos disponibles)");
    cbCampos_->setMinimumContentsLength(18);
    eValor_ = new QLineEdit(this);
    eValor_->setObjectName("eValor");
    eValor_->setPlaceholderText("Valor del Campo");
    auto* lCampos = new QLabel("Campos Disponibles", this);
    lCampos->setBuddy(cbCampos_);
    auto* lValor = new QLabel("Valor del Campo", this);
    lValor->setBuddy(eValor_);

    auto* bAprox = Boton("Aprox.", "Buscar aproximado", this);
    bAprox->setObjectName("bAprox");
    auto* bExacto = Boton("Exacto", "Buscar Exacto", this);
    bExacto->setObjectName("bExacto");
    auto* bOk = Boton("Aceptar", "Seleccionar", this);
    bOk->setObjectName("bOK");
    auto* bCancelar = Boton("Cancelar", "Cancelar búsqueda", this);
    bCancelar->setObjectName("bCancelar");
    auto* bAyuda = Boton("Ayuda", "Obtener ayuda", this);
    bAyuda->setObjectName("bAyuda");
    connect(bAprox, &QPushButton::clicked, this, &TVLoc::BuscaAproximado);
    connect(bExacto, &QPushButton::clicked, this, &TVLoc::BuscaExacto);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(bAyuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kTemaAyuda); }); });
    // Enter in the value edit searches; it never closes the window.
    connect(eValor_, &QLineEdit::returnPressed, this, &TVLoc::BuscaAproximado);

    auto* bPrimero = Navegacion("|◀", "Primero", this);
    auto* bAnterior = Navegacion("◀", "Anterior", this);
    auto* bSiguiente = Navegacion("▶", "Siguiente", this);
    auto* bUltimo = Navegacion("▶|", "Último", this);
    auto* bRefrescar = Navegacion("↻", "Refrescar", this);
    bPrimero->setObjectName("bPrimero");
    bAnterior->setObjectName("bAnterior");
    bSiguiente->setObjectName("bSiguiente");
    bUltimo->setObjectName("bUltimo");
    bRefrescar->setObjectName("bRefrescar");
    connect(bPrimero, &QToolButton::clicked, this,
            [this] { ui::guard([this] { haciaFila(modeloVisible()->primero()); }); });
    connect(bUltimo, &QToolButton::clicked, this,
            [this] { ui::guard([this] { haciaFila(modeloVisible()->ultimo()); }); });
    connect(bAnterior, &QToolButton::clicked, this, [this] { ui::guard([this] { mueve(-1); }); });
    connect(bSiguiente, &QToolButton::clicked, this, [this] { ui::guard([this] { mueve(1); }); });
    connect(bRefrescar, &QToolButton::clicked, this,
            [this] { ui::guard([this] { haciaFila(modeloVisible()->refresca(grid_->currentIndex().row())); }); });

    Clave = new QLabel(this);
    Clave->setObjectName("Clave");
    Clave->setMinimumWidth(200);
    auto* lClave = new QLabel("Clave:", this);

    tabla_ = new windows::ModeloPaginado(this);
    consulta_ = new windows::ModeloPaginado(this);
    grid_ = new QTableView(this);
    grid_->setObjectName("Grid");
    grid_->setModel(tabla_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Scrolling by item makes the scroll bar value a row number, which the handlers that load
    // earlier rows depend on.
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Tab leaves the grid for the next control instead of going from cell to cell.
    grid_->setTabKeyNavigation(false);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionsMovable(true);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses arrive at the grid and wheel events at its viewport, so eventFilter has to watch
    // both.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    connect(grid_, &QTableView::doubleClicked, this, &QDialog::accept);
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (v != grid_->verticalScrollBar()->minimum()) return;
        ui::guard([this] {
            // Rows before those held come as the grid reaches its top.
            const int n = modeloVisible()->cargaAnteriores();
            // Keeps the view where it was: if 200 rows come in above, value 200 puts the former
            // first row at the top again. The change of value calls this handler once more, but it
            // is no longer the minimum, so no further page is loaded.
            if (n > 0) grid_->verticalScrollBar()->setValue(n);
        });
    });

    menu_ = new QMenu(this);
    // Changes only the view; the layout file stays as it was until the layout is saved.
    menu_->addAction("&Regenerar", this, [this] { aplicaDiseno(disenoPorDefecto()); });
    menu_->addAction("&Guardar", this, [this] { ui::guard([this] { disenoVista().save(ficheroDiseno()); }); });
    // The column is hidden, not taken out of the model, so column indexes still match
    // info_.columnas. Its field is also noted in soloLectura_, which disenoVista writes out as the
    // read-only mark, next to a width of 0.
    menu_->addAction("&Eliminar Columna", this, [this] {
        columnaSeleccionada([this](int col) {
            grid_->setColumnHidden(col, true);
            const QString campo = info_.columnas[size_t(col)].name;
            if (!soloLectura_.contains(campo)) soloLectura_ << campo;
        });
    });
    menu_->addAction("&Cargar Ultima", this, [this] { ui::guard([this] { cargaDiseno(); }); });
    menu_->addAction("Título", this, [this] {
        columnaSeleccionada([this](int col) {
            const QString titulo =
                ui::Messages::input("Personalización Columnas", "Título Columna", {}).value_or(QString());
            QStringList titulos;
            // setTitulos takes the whole list, so the captions in use are collected first and one
            // is replaced. The index is the model's column, so moved columns keep their own
            // captions.
            for (int i = 0; i < tabla_->columnCount(); ++i) titulos << tabla_->headerData(i, Qt::Horizontal).toString();
            titulos[col] = titulo;
            tabla_->setTitulos(titulos);
            consulta_->setTitulos(titulos);
        });
    });
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { menu_->popup(grid_->viewport()->mapToGlobal(p)); });

    auto* busqueda = new QHBoxLayout;
    auto* campos = new QVBoxLayout;
    campos->addWidget(lCampos);
    campos->addWidget(cbCampos_);
    auto* valor = new QVBoxLayout;
    valor->addWidget(lValor);
    valor->addWidget(eValor_);
    busqueda->addLayout(campos);
    busqueda->addLayout(valor, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{bAprox, bExacto, bOk, bCancelar, bAyuda})
        busqueda->addWidget(w, 0, Qt::AlignBottom);
    auto* navegador = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{bPrimero, bAnterior, bSiguiente, bUltimo, bRefrescar})
        navegador->addWidget(w);
    navegador->addSpacing(24);
    navegador->addWidget(lClave);
    navegador->addWidget(Clave, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(busqueda);
    lay->addLayout(navegador);
    lay->addWidget(grid_, 1);

    new ui::PositionSaver(this, "VLoc");
}

TVLoc::~TVLoc() = default;

// Navigation and loading of rows must go through this, since a search puts consulta_ in the grid
// in place of tabla_.
windows::ModeloPaginado* TVLoc::modeloVisible() const { return grid_->model() == consulta_ ? consulta_ : tabla_; }

// The name comes from info_, so abre must have read the table before the layout is loaded or
// saved.
QString TVLoc::ficheroDiseno() const { return utils::GetFicheroGrid("VL_" + info_.nombre); }

// ---- entry points ----

int TVLoc::Localiza(const QString& conexion, const QString& tabla, const QString& valor) {
    // The order comes from an index named after the table: "clientes" asks for PK_CLIENTES.
    // CamposIndice throws when the table has no index of that name, and the dialog is then not
    // shown.
    abre(conexion, tabla, "PK_" + tabla.trimmed().toUpper(), {}, {});
    Busqueda = false;
    posiciona(valor);
    return muestra();
}

int TVLoc::Localiza2(const QString& conexion, const QString& tabla, const QString& indice, const QString& valor) {
    abre(conexion, tabla, indice.trimmed(), {}, {});
    posiciona(valor);
    // Makes showEvent put the focus in the value edit; the other entry points clear the flag and
    // start in the grid.
    Busqueda = true;
    return muestra();
}

int TVLoc::Localiza3(const QString& conexion, const QString& tabla, const QString& campos, const QString& valor) {
    abre(conexion, tabla, {}, campos, {});
    Busqueda = false;
    posiciona(valor);
    return muestra();
}

int TVLoc::LocalizaConFiltro(const QString& conexion, const QString& tabla, const QString& campos,
                             const QString& filtro, const QString& valor) {
    // The filter is passed as a function because it needs the columns in info_, which abre reads
    // before it calls it.
    abre(conexion, tabla, {}, campos, [&] { return windows::TraduceFiltro(info_, filtro); });
    Busqueda = false;
    posiciona(valor);
    return muestra();
}

int TVLoc::LocalizaConFiltro(const QString& conexion, const QString& tabla, const QString& campos,
                             const QString& columna, const db::Value& igual, const QString& valor) {
    abre(conexion, tabla, {}, campos, [&] {
        // A column name cannot be a parameter, so it is checked against the table and quoted. The
        // value goes apart from the SQL text, as parameter F1.
        const QString col = db::quoteIdentifier(info_.compruebaColumna(columna));
        return db::Condition{col + " = " + db::parameterSql("F1", igual), {{"F1", igual}}};
    });
    Busqueda = false;
    posiciona(valor);
    return muestra();
}

int TVLoc::Busca(const QString& conexion, const QString& tabla, const QString& campo) {
    abre(conexion, tabla, "PK_" + tabla.trimmed().toUpper(), {}, {});
    // An unknown field throws here, before the dialog opens. The name returned is spelled as in
    // the field list, which the findText below needs because it matches letter case.
    const QString nombre = info_.compruebaColumna(campo);
    Busqueda = false;
    Clave->clear();
    cbCampos_->setCurrentIndex(cbCampos_->findText(nombre));
    eValor_->clear();
    haciaFila(tabla_->primero());
    return muestra();
}

// Closes what the last call left, binds the table with its order and filter
// and fills the field list; nothing is shown yet.
void TVLoc::abre(const QString& conexion, const QString& tabla, const QString& indice, const QString& campos,
                 const std::function<db::Condition()>& filtro) {
    // The old filter and rows go first, so if a later step throws nothing of the previous call
    // remains bound. The grid goes back to tabla_ because the last call may have ended on a
    // search.
    filtro_ = {};
    tabla_->cierra();
    consulta_->cierra();
    grid_->setModel(tabla_);
    conn_ = db::Connection::find(conexion);
    if (!conn_ || !conn_->isOpen()) throw utils::Error(QString("No hay ninguna conexión «%1» abierta.").arg(conexion));
    info_ = windows::LeeTabla(*conn_, tabla);
    QStringList orden;
    // An explicit field list wins over an index, and an index over the primary key. The order may
    // end up empty, when the table has no primary key.
    if (!campos.trimmed().isEmpty()) orden = windows::CamposLista(info_, campos);
    else if (!indice.isEmpty()) orden = windows::CamposIndice(*conn_, info_, indice);
    else orden = info_.clavePrimaria;
    filtro_ = filtro ? filtro() : db::Condition{};
    tabla_->abre(*conn_, info_, orden, filtro_);
    // Has to follow the opening of tabla_: aplicaDiseno does nothing unless the header has as many
    // sections as info_ has columns.
    cargaDiseno();
    cbCampos_->clear();
    for (const auto& c : info_.columnas) cbCampos_->addItem(c.name);
}

// The table moves to the nearest row of the value on its order; the key
// text and the value edit take the value, the field list its first field.
void TVLoc::posiciona(const QString& valor) {
    Clave->setText(valor);
    cbCampos_->setCurrentIndex(cbCampos_->count() > 0 ? 0 : -1);
    eValor_->setText(valor);
    const QStringList& orden = tabla_->orden();
    // With no order there is no field to compare, and the null value leads to the first row. The
    // same happens with a text the field's type cannot read, such as letters for a number.
    const db::Value v = orden.isEmpty() ? db::Value() : windows::ValorParaCampo(info_.columna(orden.front()), valor);
    haciaFila(tabla_->cercano(v));
}

int TVLoc::muestra() { return exec() == QDialog::Accepted ? kOk : kCancel; }

void TVLoc::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The flag serves one showing only and is cleared below, so it does not carry over to the
    // next.
    if (Busqueda) eValor_->setFocus();
    else grid_->setFocus();
    Busqueda = false;
    ui::guard([this] { cargaDiseno(); });
}

// Accept, cancel and closing the window all come through here, so Clave and Clave2 are filled
// after a cancel too. Callers tell the cases apart by the returned code.
void TVLoc::done(int r) {
    // Whatever closes the window leaves the current row's key behind.
    const windows::ModeloPaginado* m = modeloVisible();
    const int fila = grid_->currentIndex().row();
    // The row is -1 when nothing is current, as after a search without results; both keys are then
    // left empty.
    if (m->abierto() && fila >= 0 && fila < m->rowCount()) {
        // This refers to a row inside the model, so the keys are copied out before cierra is
        // called. They are the table's first two columns, whatever the order or the layout.
        const db::Row& row = m->fila(fila);
        Clave->setText(row.empty() ? QString() : row[0].asString());
        Clave2 = m->columnCount() > 1 ? row[1].asString() : QString();
    } else {
        Clave->clear();
        Clave2.clear();
    }
    tabla_->cierra();
    consulta_->cierra();
    QDialog::done(r);
}

// ---- searches ----

void TVLoc::BuscaExacto() { Buscar(true); }
void TVLoc::BuscaAproximado() { Buscar(false); }

void TVLoc::Buscar(bool exacta) {
    ui::guard([&] {
        // done closes tabla_, so there is nothing to search once the dialog has ended.
        if (!tabla_->abierto()) return;
        CursorEspera espera;
        Busqueda = false;
        const QString campo = info_.compruebaColumna(cbCampos_->currentText());
        // The caller's filter is joined to the search, so a search never shows rows the filter
        // leaves out.
        const db::Condition c =
            db::both(filtro_, windows::CondicionBusqueda(info_.columna(campo), eValor_->text(), exacta));
        // Taken before the grid changes model, because the header is then set up anew and would
        // lose order, widths and hidden columns. aplicaDiseno puts them back below.
        diseno_ = disenoVista();
        // Results are ordered by the table's first column, not by the caller's order. tabla_ stays
        // open behind them.
        consulta_->abre(*conn_, info_, {info_.columnas.front().name}, c);
        const int fila = consulta_->primero();
        if (grid_->model() != consulta_) grid_->setModel(consulta_);
        aplicaDiseno(diseno_);
        haciaFila(fila);
    });
}

// Receives the whole text typed so far, not just the last key. With "GA" on the label, typing "r"
// gives "GAR" and tabla_ goes to the first row whose leading order field is not less than that.
void TVLoc::teclaIncremental(const QString& clave) {
    const QString texto = clave.toUpper();
    Clave->setText(texto);
    const QStringList& orden = tabla_->orden();
    if (orden.isEmpty() || !tabla_->abierto()) return;
    const int fila = tabla_->cercano(windows::ValorParaCampo(info_.columna(orden.front()), texto));
    // While search results are in the grid, tabla_ moves behind them and the current row stays
    // put, as the row number belongs to the other model.
    if (grid_->model() == tabla_) haciaFila(fila);
}

// ---- grid ----

void TVLoc::haciaFila(int fila) {
    QAbstractItemModel* m = grid_->model();
    // A row outside the model, such as the -1 of an empty page, clears the current cell.
    if (fila < 0 || fila >= m->rowCount()) {
        grid_->setCurrentIndex({});
        return;
    }
    int col = grid_->currentIndex().column();
    // Keeps the column the user was in. If there is none or it is hidden, the column at the left
    // edge of the header is taken, and column 0 when no column is found there.
    if (col < 0 || grid_->isColumnHidden(col)) col = grid_->horizontalHeader()->logicalIndexAt(0);
    if (col < 0) col = 0;
    const QModelIndex i = m->index(fila, col);
    grid_->setCurrentIndex(i);
    grid_->scrollTo(i, QAbstractItemView::EnsureVisible);
}

void TVLoc::mueve(int paso) {
    windows::ModeloPaginado* m = modeloVisible();
    int fila = grid_->currentIndex().row();
    // New rows push the current one down, so its number grows by as many as came. At row 0 with
    // 200 loaded, fila becomes 200 and a step of -1 lands on 199, the row just before the old
    // first.
    if (paso < 0 && fila <= 0) fila += m->cargaAnteriores();
    // At the last row held, the next page is fetched before the step, so that there is a row to
    // step to.
    if (paso > 0 && fila >= m->rowCount() - 1 && m->canFetchMore({})) m->fetchMore({});
    haciaFila(std::clamp(fila + paso, 0, m->rowCount() - 1));
}

// Returning true keeps the event from the grid; returning false lets the grid handle it as usual.
bool TVLoc::eventFilter(QObject* o, QEvent* e) {
    if (o == grid_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // F1 is left alone here so that it can climb to keyPressEvent, which opens the help.
        if (k->key() == Qt::Key_F1) return false;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            accept();
            return true;
        }
        // On the first row held, earlier rows are loaded before the grid sees the key. The false
        // returned below then lets the grid make the move itself, now with rows above to go to.
        if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_PageUp) && grid_->currentIndex().row() <= 0) {
            ui::guard([this] {
                const int n = modeloVisible()->cargaAnteriores();
                if (n > 0) haciaFila(grid_->currentIndex().row());
            });
            return false;
        }
        // The label is the only store of the text being typed; each key starts from it and
        // teclaIncremental writes it back.
        QString clave = Clave->text();
        if (k->key() == Qt::Key_Backspace) {
            // On an empty text this does nothing.
            clave.chop(1);
        } else {
            const QString t = k->text();
            // Arrows and similar keys carry no text, and combinations with Ctrl or Alt stay free
            // for shortcuts.
            if (t.size() != 1 || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
            // Tab and Escape carry one control character as text; this test lets them through, so
            // they still change the focus and close the dialog.
            if (!t[0].isLetterOrNumber() && !kSignosClave.contains(t[0])) return false;
            clave += t;
        }
        ui::guard([&] { teclaIncremental(clave); });
        return true;
    }
    if (o == grid_->viewport() && e->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(e);
        // With the bar already at its top, turning the wheel up does not change its value, so the
        // valueChanged handler is not called. This case loads the earlier rows instead.
        if (w->angleDelta().y() > 0 && grid_->verticalScrollBar()->value() == grid_->verticalScrollBar()->minimum())
            ui::guard([this] {
                const int n = modeloVisible()->cargaAnteriores();
                if (n > 0) grid_->verticalScrollBar()->setValue(n);
            });
    }
    return QDialog::eventFilter(o, e);
}

void TVLoc::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ui::guard([] { TFHelp::MuestraTema(kTemaAyuda); });
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- column layout ----

ui::GridLayout TVLoc::disenoPorDefecto() const {
    ui::GridLayout d;
    // A width of 0 means a hidden column, so technical columns are in the layout but out of sight.
    for (const auto& c : info_.columnas)
        d.columns.append(
            {c.name, db::readableName(c.name), ColumnaTecnica(c, info_.columnas.size()) ? 0 : AnchoDefecto(c), false});
    return d;
}

ui::GridLayout TVLoc::disenoVista() const {
    ui::GridLayout d;
    const QHeaderView* h = grid_->horizontalHeader();
    const QAbstractItemModel* m = grid_->model();
    // Goes by screen position, so the order of the list is the order of the columns; aplicaDiseno
    // rebuilds it from that alone.
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (l < 0 || l >= int(info_.columnas.size())) continue;
        const QString campo = info_.columnas[size_t(l)].name;
        d.columns.append({campo, m->headerData(l, Qt::Horizontal).toString(),
                          h->isSectionHidden(l) ? 0 : h->sectionSize(l), soloLectura_.contains(campo)});
    }
    return d;
}

void TVLoc::aplicaDiseno(const ui::GridLayout& d) {
    QHeaderView* h = grid_->horizontalHeader();
    const int n = int(info_.columnas.size());
    // The header does not match the table, for instance while no model is open, and the layout is
    // left unapplied.
    if (h->count() != n) return;
    QStringList titulos;
    for (const auto& c : info_.columnas) titulos << db::readableName(c.name);
    soloLectura_.clear();
    // All are hidden first, so a column the layout does not mention stays out of view.
    for (int l = 0; l < n; ++l) h->setSectionHidden(l, true);
    int posicion = 0;
    for (const auto& c : d.columns) {
        const int l = info_.indice(c.field);
        if (l < 0) continue;  // a field the table no longer has
        // Positions are given out in list order, and skipped fields use none. With columns A, B, C
        // and a layout of C, A, column C goes to 0 and A to 1, which leaves B hidden at 2.
        h->moveSection(h->visualIndex(l), posicion++);
        // A layout saved before columns had captions holds the bare name.
        if (c.title != c.field) titulos[l] = c.title;
        if (c.readOnly) soloLectura_ << info_.columnas[size_t(l)].name;
        if (c.width > 0) {
            h->setSectionHidden(l, false);
            h->resizeSection(l, c.width);
        }
    }
    // Both models take the captions, so they stay the same when the grid changes from one to the
    // other.
    tabla_->setTitulos(titulos);
    consulta_->setTitulos(titulos);
    diseno_ = d;
}

// The file when there is one; otherwise the fields' columns, written to
// the file at once.
void TVLoc::cargaDiseno() {
    const QString fichero = ficheroDiseno();
    std::optional<ui::GridLayout> d;
    // A file that cannot be read is logged and leaves d without a value, just like a missing one:
    // the default layout is applied and written to that path. A file that loads but lists no
    // columns also gives the default, yet is not overwritten.
    try {
        d = ui::GridLayout::load(fichero);
    } catch (const ui::GridLayoutError& e) {
        qWarning("%s", e.what());
    }
    if (d && !d->columns.isEmpty()) {
        aplicaDiseno(*d);
        return;
    }
    const ui::GridLayout defecto = disenoPorDefecto();
    aplicaDiseno(defecto);
    if (!d) defecto.save(fichero);
}

// Passes on the model's column of the current cell, which also indexes info_.columnas, however the
// columns have been moved. With no current cell nothing is run.
void TVLoc::columnaSeleccionada(const std::function<void(int)>& haz) {
    const int col = grid_->currentIndex().column();
    if (col >= 0 && col < int(info_.columnas.size())) haz(col);
}
