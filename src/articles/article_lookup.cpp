/*
 * Lets the user find an article in a modal window and leaves its code in codigo_seleccionado.
 * Localiza, Localiza2 and Busca prepare the window and run exec(); done() then fixes the chosen
 * code, however the window closes. The main grid shows either TArt, the whole table in index
 * order, which typing moves through, or QArt, the result of a search. The warehouses and
 * equivalents follow the current row of TArt, and the serials that of the equivalents, so done()
 * has to move the equivalents to the chosen article before the caller asks for a serial.
 */
#include "articles/article_lookup.h"

#include "core/utils/error.h"
#include "core/utils/folders.h"
#include "core/utils/identifiers.h"
#include "core/utils/sql_text.h"
#include "core/windows/help_viewer.h"
#include "platform/db/sql_condition.h"
#include "platform/db/connection.h"
#include "platform/db/data_source.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/readable_name.h"
#include "platform/db/query_dataset.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace articles {

TVLocArt* VLocArt = nullptr;

namespace {

const char* const kAyudaLocArt = "VentanadeLocalizaciondeArticulos.html";
// The same cream as the #fffbf0 of the "no stock" label in the constructor; the two must match.
const QColor kCrema(0xff, 0xfb, 0xf0);

// The grid colours of an article: red on cream without stock, yellow on
// red with a substitute (which wins).
class ModeloArticulos : public ui::DatasetModel {
public:
    using ui::DatasetModel::DatasetModel;
    // Rows with neither condition, and datasets lacking STOCK or SUSTITUTO, keep the base colours.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole || role == Qt::BackgroundRole) {
            db::Dataset* d = dataset();
            const db::Field* stock = d ? d->findField("STOCK") : nullptr;
            const db::Field* sustituto = d ? d->findField("SUSTITUTO") : nullptr;
            if (stock && sustituto && index.row() < d->rowCount()) {
                // A SUSTITUTO holding only blanks counts as no substitute.
                const bool conSustituto = !d->valueAt(index.row(), sustituto->index()).asString().trimmed().isEmpty();
                // The stock is cut to a whole number first, so 0.5 counts as 0 and is coloured as
                // out of stock.
                const bool sinStock = qint64(d->valueAt(index.row(), stock->index()).asDouble()) <= 0;
                if (conSustituto) return role == Qt::ForegroundRole ? QColor(Qt::yellow) : QColor(Qt::red);
                if (sinStock) return role == Qt::ForegroundRole ? QColor(Qt::red) : kCrema;
            }
        }
        return ui::DatasetModel::data(index, role);
    }
};

// The serials that have left: white on red.
class ModeloSeries : public ui::DatasetModel {
public:
    using ui::DatasetModel::DatasetModel;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole || role == Qt::BackgroundRole) {
            db::Dataset* d = dataset();
            const db::Field* stock = d ? d->findField("STOCK") : nullptr;
            // Here the stock is compared uncut, so a serial with 0.5 left is not marked.
            if (stock && index.row() < d->rowCount() && d->valueAt(index.row(), stock->index()).asDouble() <= 0)
                return role == Qt::ForegroundRole ? QColor(Qt::white) : QColor(Qt::red);
        }
        return ui::DatasetModel::data(index, role);
    }
};

// The table is left closed, so the constructor can link the masters first; abreTablas opens it.
db::TableDataset* tablaLectura(db::Connection* c, const QString& tabla, const QString& indice, const QString& nombre,
                               QObject* dueno) {
    auto* t = new db::TableDataset(c, tabla, dueno);
    t->setName(nombre);
    t->setIndexName(indice);
    t->setReadOnly(true);
    return t;
}

// The object name is also the key of the layout files, and abreTablas looks for the saved layout
// by it; renaming a grid leaves its saved layouts behind.
ui::DataGrid* rejilla(const QString& nombre, ui::DatasetModel* modelo) {
    auto* g = new ui::DataGrid;
    g->setObjectName(nombre);
    g->setDatasetModel(modelo);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setLayoutFiles(utils::GetFicheroGrid(nombre), utils::GetFicheroGridOriginal(nombre));
    return g;
}

// Takes exactly one character, so an empty text or several at once are refused, and so is a sign
// such as '*'.
bool esCaracterDeClave(const QString& t) {
    if (t.size() != 1) return false;
    const QChar c = t.at(0);
    return c.isLetterOrNumber() || c == ' ' || c == ',' || c == '-' || c == '.' || c == '/';
}

}  // namespace

// The description index is swapped for a list of columns in which the code breaks ties between
// equal descriptions. An empty name means the primary key, and any other passes unchanged.
QString IndiceArticulos(const QString& indice) {
    if (indice.compare(QLatin1String("IDX_ARTICULOS_DESCRIPCION"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DESCRIPCION_ARTICULO;CODIGO_ARTICULO");
    if (indice.isEmpty()) return QStringLiteral("PK_ARTICULOS");
    return indice;
}

TVLocArt::TVLocArt(QWidget* parent) : QDialog(parent) {
    setObjectName("VLocArt");
    setWindowTitle(QStringLiteral("Ventana de Localización"));
    db::Connection* c = db::Connection::find("MAESTROS");
    // Checked before anything is created, since the tables, the query and the list of models all
    // need this connection.
    if (!c || !c->isOpen()) throw db::Error(QStringLiteral("No hay conexión con la base de datos"));

    TArt = tablaLectura(c, "ARTICULOS", "PK_ARTICULOS", "TArt", this);
    dsArt_ = new db::DataSource(TArt, this);
    TAlm = tablaLectura(c, "ALMACENES", "IDX_ALMACENES_CODIGO", "TAlm", this);
    TAlm->setMaster(dsArt_, "CODIGO_ARTICULO");
    dsAlm_ = new db::DataSource(TAlm, this);
    TEqui = tablaLectura(c, "ARTICULOS", "IDX_ARTICULOS_EQUIVALENCIA", "TEqui", this);
    // TEqui is ARTICULOS a second time, linked by the EQUIVALENCIA of the current article. That
    // article shares the value with its equivalents, which is what lets done() look for it here.
    TEqui->setMaster(dsArt_, "EQUIVALENCIA");
    dsEqui_ = new db::DataSource(TEqui, this);
    TSer = tablaLectura(c, "ARTICULOS_SERIES", "PK_ARTICULOS_SERIES", "TSer", this);
    // The serials hang from the equivalents, not from TArt: those listed belong to the row current
    // in gridEqui_.
    TSer->setMaster(dsEqui_, "CODIGO_ARTICULO");
    dsSer_ = new db::DataSource(TSer, this);
    // Has no statement until busca() gives it one.
    QArt = new db::QueryDataset(c, {}, this);
    QArt->setName("QArt");
    QArt->setReadOnly(true);
    dsQArt_ = new db::DataSource(QArt, this);

    Clave = new QLineEdit;
    Clave->setObjectName("Clave");
    // Read-only because the text is kept by TeclaIncremental, which gets the keys through
    // eventFilter and moves the table at each change.
    Clave->setReadOnly(true);
    Clave->installEventFilter(this);
    cbCampos = new QComboBox;
    cbCampos->setObjectName("cbCampos");
    // Editable so that a column name can be typed and a text that is no item, such as the initial
    // hint, can be shown.
    cbCampos->setEditable(true);
    cbCampos->setMinimumContentsLength(20);
    eValor = new QLineEdit;
    eValor->setObjectName("eValor");
    cbModelos = new QComboBox;
    cbModelos->setObjectName("cbModelos");
    rbCampo = new QRadioButton("Campo");
    rbCampo->setChecked(true);
    rbCodigo = new QRadioButton(QStringLiteral("Código"));
    auto* aprox = new QPushButton("Aprox.");
    aprox->setObjectName("btnAprox");
    auto* exacto = new QPushButton("Exacto");
    exacto->setObjectName("btnExacto");
    // The searches throw on a value that does not fit the column, and an exception must not escape
    // from a Qt slot; hence ui::guard.
    connect(aprox, &QPushButton::clicked, this, [this] { ui::guard([this] { BuscaAproximado(); }); });
    connect(exacto, &QPushButton::clicked, this, [this] { ui::guard([this] { BuscaExacto(); }); });

    auto* busqueda = new QGridLayout;
    busqueda->addWidget(new QLabel("Clave:"), 0, 0);
    busqueda->addWidget(Clave, 0, 1);
    busqueda->addWidget(new QLabel("Campos Disponibles"), 0, 2);
    busqueda->addWidget(cbCampos, 0, 3);
    busqueda->addWidget(new QLabel("Valor del Campo"), 0, 4);
    busqueda->addWidget(eValor, 0, 5);
    busqueda->addWidget(cbModelos, 1, 3);
    busqueda->addWidget(new QLabel("<-- Modelo"), 1, 4);
    auto* orden = new QGroupBox("Orden");
    auto* ho = new QHBoxLayout(orden);
    ho->addWidget(rbCampo);
    ho->addWidget(rbCodigo);
    busqueda->addWidget(orden, 0, 6, 2, 1);
    busqueda->addWidget(aprox, 0, 7);
    busqueda->addWidget(exacto, 1, 7);

    modeloArt_ = new ModeloArticulos(dsArt_, this);
    modeloQArt_ = new ModeloArticulos(dsQArt_, this);
    gridArt_ = rejilla("DBGridArticulos", modeloArt_);
    // A click on a title changes the index of the table through OrdenaPor instead, so the
    // incremental key then searches that same column.
    gridArt_->setSortOnTitleClick(false);
    connect(gridArt_, &ui::DataGrid::titleClicked, this,
            [this](int, const QString& campo) { ui::guard([&] { OrdenaPor(campo); }); });
    connect(gridArt_, &QAbstractItemView::doubleClicked, this, [this] { Acepta(); });
    gridEqui_ = rejilla("DBGridEquivalentes", new ModeloArticulos(dsEqui_, this));
    gridEqui_->setToolTip("Doble clic para selecionar equivalente");
    connect(gridEqui_, &QAbstractItemView::doubleClicked, this, [this] { EligeEquivalente(); });
    gridAlm_ = rejilla("DBGridAlmacenes", new ui::DatasetModel(dsAlm_, this));
    gridSer_ = rejilla("DBGridSeries", new ModeloSeries(dsSer_, this));
    // Typing while one of these grids has the focus also feeds Clave, through eventFilter.
    for (QWidget* w :
         {static_cast<QWidget*>(gridArt_), static_cast<QWidget*>(gridEqui_), static_cast<QWidget*>(gridSer_)})
        w->installEventFilter(this);

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName("PageControl1");
    PageControl1->addTab(gridArt_, "Articulos");
    auto* equivalentes = new QWidget;
    auto* ve = new QVBoxLayout(equivalentes);
    auto* arriba = new QSplitter(Qt::Horizontal);
    arriba->addWidget(gridEqui_);
    arriba->addWidget(gridAlm_);
    auto* partes = new QSplitter(Qt::Vertical);
    partes->addWidget(arriba);
    partes->addWidget(gridSer_);
    ve->addWidget(partes);
    PageControl1->addTab(equivalentes, "Equivalentes/Series");

    // Only moves and refresh: the datasets behind it are read-only.
    navegador_ = new ui::DbNavigator(nullptr, {ui::DbNavigator::First, ui::DbNavigator::Prior, ui::DbNavigator::Next,
                                               ui::DbNavigator::Last, ui::DbNavigator::Refresh});
    navegador_->setObjectName("DBNavigator1");
    navegador_->setDataSource(dsArt_);
    auto* sinStock = new QLabel("No hay stock del producto");
    sinStock->setStyleSheet("color: red; background: #fffbf0;");
    auto* sustituto = new QLabel(QStringLiteral("El artículo tiene sustituto"));
    sustituto->setStyleSheet("color: yellow; background: red;");
    auto* ok = new QPushButton("OK");
    ok->setObjectName("btnOK");
    ok->setDefault(true);
    auto* cancelar = new QPushButton("Cancelar");
    cancelar->setObjectName("btnCancelar");
    auto* ayuda = new QPushButton("Ayuda");
    connect(ok, &QPushButton::clicked, this, [this] { Acepta(); });
    // 2 tells this button from OK, which gives 1, and from Escape, which gives QDialog's 0.
    connect(cancelar, &QPushButton::clicked, this, [this] { done(2); });
    connect(ayuda, &QPushButton::clicked, this, [] { TFHelp::MuestraTema(kAyudaLocArt); });
    auto* pie = new QHBoxLayout;
    pie->addWidget(navegador_);
    pie->addWidget(sinStock);
    pie->addWidget(sustituto);
    pie->addStretch();
    pie->addWidget(ok);
    pie->addWidget(cancelar);
    pie->addWidget(ayuda);

    auto* v = new QVBoxLayout(this);
    v->addLayout(busqueda);
    v->addWidget(PageControl1, 1);
    v->addLayout(pie);
    resize(980, 600);
    new ui::PositionSaver(this, "VLocArt");

    // Must stay the first item: busca() takes any index above 0 as a model to filter by.
    cbModelos->addItem("Todos");
    db::Query q(*c, "SELECT DISTINCT MODELO FROM MODELOS ORDER BY MODELO");
    q.execute();
    while (q.next()) cbModelos->addItem(q.value(0).asString());
    cbModelos->setCurrentIndex(0);
    cbCampos->setEditText("(Campos disponibles)");
}

// Details close before their masters: TSer before TEqui, and both TEqui and TAlm before TArt.
TVLocArt::~TVLocArt() {
    // The grids go with the window; the tables must not tell them anything meanwhile.
    for (db::Dataset* d :
         {static_cast<db::Dataset*>(TSer), static_cast<db::Dataset*>(TEqui), static_cast<db::Dataset*>(TAlm),
          static_cast<db::Dataset*>(QArt), static_cast<db::Dataset*>(TArt)})
        d->close();
}

void TVLocArt::abreTablas() {
    // Forgets an equivalent chosen the last time; otherwise done() would return that old code
    // again.
    equivalente_ = false;
    codigoEquivalente_.clear();
    // Masters open before their details: TArt first, and TEqui before TSer.
    for (db::Dataset* d : {static_cast<db::Dataset*>(TArt), static_cast<db::Dataset*>(TEqui),
                           static_cast<db::Dataset*>(TSer), static_cast<db::Dataset*>(TAlm)})
        if (!d->isActive()) d->open();
    for (ui::DataGrid* g : {gridArt_, gridEqui_, gridAlm_, gridSer_}) {
        g->applyColumnWidths();
        // A user's saved layout, when there is one; the table's own columns otherwise.
        if (QFileInfo::exists(utils::GetFicheroGrid(g->objectName()))) g->loadLastLayout();
    }
}

void TVLocArt::llenaCampos() {
    // Clearing the combo and adding its first item both change the edit text, so it is saved here
    // and put back last.
    const QString texto = cbCampos->currentText();
    cbCampos->clear();
    // Each column as the user reads it; the item keeps the column's name.
    for (const db::Field* f : TArt->fields())
        if (f->kind() == db::FieldKind::Data) cbCampos->addItem(db::caption(*f), f->name());
    cbCampos->setEditText(texto);
}

QString TVLocArt::columnaElegida() const {
    // A caption of the list gives its column; anything else is taken as typed.
    const QString texto = cbCampos->currentText().trimmed();
    // MatchFixedString compares the whole text without regard to case. What is returned may still
    // not be a column; busca() checks that.
    const int i = cbCampos->findText(texto, Qt::MatchFixedString);
    return i >= 0 ? cbCampos->itemData(i).toString() : texto;
}

// The grid and the navigator must switch together, here and in muestraResultado, or the buttons
// would move a dataset that is not on screen.
void TVLocArt::muestraTabla() {
    if (gridArt_->datasetModel() != modeloArt_) gridArt_->setDatasetModel(modeloArt_);
    navegador_->setDataSource(dsArt_);
}

void TVLocArt::muestraResultado() {
    if (gridArt_->datasetModel() != modeloQArt_) gridArt_->setDatasetModel(modeloQArt_);
    gridArt_->applyColumnWidths();
    navegador_->setDataSource(dsQArt_);
}

// The model held by the grid is the only record of which list is shown; there is no separate flag
// to keep in step.
bool TVLocArt::MuestraResultado() const { return gridArt_->datasetModel() == modeloQArt_; }

// Acepta and done() read the chosen row through this, so they take it from the list the user sees.
db::DataSource* TVLocArt::origenVisible() const { return MuestraResultado() ? dsQArt_ : dsArt_; }

int TVLocArt::Localiza(const QString& Codigo) { return Localiza2(QStringLiteral("PK_ARTICULOS"), Codigo); }

// Codigo is a value for the first column of the index, not necessarily an article code: with the
// description index it is the start of a description.
int TVLocArt::Localiza2(const QString& Indice, const QString& Codigo) {
    // Provisional, as done() replaces it with the row the user ends on.
    codigo_seleccionado = Codigo;
    const QString indice = IndiceArticulos(Indice);
    if (TArt->indexName() != indice) TArt->setIndexName(indice);
    abreTablas();
    llenaCampos();
    Clave->setText(Codigo);
    eValor->setText(Codigo);
    if (cbCampos->count() > 0) cbCampos->setCurrentIndex(0);
    // Returns to the table in case the last use ended on a search result, which would hide the row
    // found next.
    muestraTabla();
    TArt->findNearest({db::Value(Codigo)});
    return exec();
}

// Does not reposition the table or change its order, so a reused window opens with the order it
// last had.
int TVLocArt::Busca(const QString& Columna) {
    codigo_seleccionado.clear();
    abreTablas();
    llenaCampos();
    Clave->setText(Columna);
    // The column's name is in the item data, while the text is its caption. A name that is not in
    // the list is shown as it came, and columnaElegida will return it as typed.
    const int i = cbCampos->findData(Columna);
    cbCampos->setEditText(i >= 0 ? cbCampos->itemText(i) : Columna);
    eValor->clear();
    muestraTabla();
    return exec();
}

void TVLocArt::BuscaAproximado() { busca(false); }
void TVLocArt::BuscaExacto() { busca(true); }

// The whole statement is built before QArt is touched, so a column or value that is refused throws
// with the earlier result still in place.
void TVLocArt::busca(bool exacta) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor in its destructor, because several paths below leave by throwing.
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } restaura;
    db::Connection& c = *TArt->connection();
    // Only a real column of the table enters the statement, quoted.
    const QString columna = utils::CompruebaColumna(c, "ARTICULOS", columnaElegida());
    if (!TArt->isActive()) TArt->open();
    const db::Field& campo = TArt->fieldByName(columna);
    const QString col = "A.\"" + QString(columna).replace('"', "\"\"") + "\"";
    const QString texto = eValor->text();
    db::Params p;
    QString condicion, expresion;
    switch (campo.type()) {
    case db::FieldType::String:
    case db::FieldType::Memo: {
        expresion = "UPPER(" + col + ")";
        // Both sides are in upper case, so case does not matter. An approximate search for "filt"
        // looks for %FILT% and finds it anywhere in the text.
        const QString v = exacta ? texto.toUpper() : "%" + texto.toUpper() + "%";
        // A text longer than the column matches nothing: cast to its own
        // length, never cut by the engine with an error; beyond what a
        // parameter carries no column holds it either.
        if (v.size() > db::kMaxTextParameter) {
            // Gives an empty result with no parameter bound; expresion is already set, as the
            // ORDER BY below needs it.
            condicion = "1 = 0";
            break;
        }
        condicion = expresion + (exacta ? " = " : " LIKE ") + db::parameterSql("V", v);
        p.push_back({"V", v});
        break;
    }
    case db::FieldType::Date:
    case db::FieldType::Timestamp:
        // A date matches its day, whichever the search.
        expresion = col;
        // The cast drops the time, so a timestamp of 14:30 matches when only its day is typed.
        condicion = "CAST(" + col + " AS DATE) = :V";
        p.push_back({"V", utils::LeeFechaCorta(texto)});
        break;
    case db::FieldType::Boolean: {
        const QString t = texto.trimmed().toUpper();
        // Any other text, the empty one included, searches for false.
        const bool si = t == QLatin1String("S") || t == QStringLiteral("SÍ") || t == QLatin1String("SI") ||
                        t == QLatin1String("1") || t == QLatin1String("TRUE");
        expresion = col;
        condicion = col + " = :V";
        p.push_back({"V", si});
        break;
    }
    case db::FieldType::Blob:
    case db::FieldType::Time: throw utils::Error(QStringLiteral("No se puede buscar en la columna %1.").arg(columna));
    // Each type not named above is searched as a number, and always for equality, so Aprox. and
    // Exacto differ only in the model filter and the order.
    default: {
        // Numbers as numbers, with either decimal point.
        bool ok = false;
        const double n = QString(texto).replace(',', '.').trimmed().toDouble(&ok);
        if (!ok) throw utils::Error(QStringLiteral("«%1» no es un número.").arg(texto));
        expresion = col;
        condicion = col + " = :V";
        p.push_back({"V", n});
        break;
    }
    }
    QString sql = "SELECT A.* FROM ARTICULOS A WHERE " + condicion;
    // The model narrows only the approximate search. EXISTS, unlike a join, keeps an article with
    // several matching models to one row.
    const bool conModelo = !exacta && cbModelos->currentIndex() > 0;
    if (conModelo) {
        sql +=
            " AND EXISTS (SELECT 1 FROM ARTICULOS_MODELOS M WHERE M.CODIGO_ARTICULO = A.CODIGO_ARTICULO "
            "AND UPPER(M.MODELO) LIKE " +
            db::parameterSql("M", "%" + cbModelos->currentText().toUpper() + "%") + ")";
        // Must be the same text that parameterSql received above, since the placeholder was made
        // for it.
        p.push_back({"M", "%" + cbModelos->currentText().toUpper() + "%"});
    }
    // An exact search ignores the Orden buttons. An approximate one sorts by code, or by the
    // searched column with the code breaking ties.
    if (exacta) sql += " ORDER BY " + expresion + ", UPPER(A.DESCRIPCION_ARTICULO)";
    else if (rbCodigo->isChecked()) sql += " ORDER BY UPPER(A.CODIGO_ARTICULO)";
    else sql += " ORDER BY " + expresion + ", UPPER(A.CODIGO_ARTICULO)";
    QArt->close();
    QArt->setSql(sql);
    QArt->setParams(p);
    QArt->open();
    muestraResultado();
}

// Typing F, I, L builds the key FIL and moves the table at each step; a backspace then looks for
// FI. A character that is not accepted leaves the key unchanged.
void TVLocArt::TeclaIncremental(const QString& texto, bool retroceso) {
    QString clave = Clave->text();
    if (retroceso) clave.chop(1);
    else if (esCaracterDeClave(texto)) clave += texto;
    Clave->setText(clave);
    if (!TArt->isActive()) return;
    try {
        // Searches in the table's current order, so after OrdenaPor the key applies to the column
        // clicked.
        TArt->findNearest({db::Value(clave)});
    } catch (const base::Error&) {
        // A key the order's column cannot hold (letters on a number): the list stays.
    }
}

void TVLocArt::OrdenaPor(const QString& campo) {
    // Fields that are not plain data, and blob or memo columns, are not offered as an order;
    // clicking them does nothing.
    const db::Field* f = TArt->findField(campo);
    if (!f || f->kind() != db::FieldKind::Data || f->type() == db::FieldType::Blob || f->type() == db::FieldType::Memo)
        return;
    // The key typed so far belonged to the previous order.
    Clave->clear();
    // When a search result is showing, this focus change makes eventFilter go back to the whole
    // table, where the new order can be seen.
    Clave->setFocus();
    TArt->setIndexName(campo);
}

void TVLocArt::Acepta() {
    db::Dataset* d = origenVisible()->dataset();
    // Only for display: Clave gets the first column of the row, whatever it is, while done() reads
    // the code by its name.
    Clave->setText(d && d->isActive() && !d->isEmpty() ? d->field(0).asString() : QString());
    done(1);
}

void TVLocArt::EligeEquivalente() {
    if (!TEqui->isActive() || TEqui->isEmpty()) return;
    // The code and the flag must be set before done(), which then takes this code instead of the
    // main grid's row.
    codigoEquivalente_ = TEqui->fieldByName("CODIGO_ARTICULO").asString();
    equivalente_ = true;
    done(1);
}

QString TVLocArt::SerieElegida() const {
    if (!TSer->isActive() || TSer->isEmpty()) return {};
    // The current serial may belong to another equivalent, and then it does not count. Ask after
    // the window has closed, since done() is what settles codigo_seleccionado.
    if (TSer->fieldByName("CODIGO_ARTICULO").asString() != codigo_seleccionado) return {};
    return TSer->fieldByName("SERIE").asString();
}

// 0 also stands for no serial chosen; SerieElegida tells the two apart.
double TVLocArt::StockSerieElegida() const {
    return SerieElegida().isEmpty() ? 0 : TSer->fieldByName("STOCK").asDouble();
}

// Cancel and Escape pass through here too and also replace codigo_seleccionado, so the caller must
// look at the result of exec() before using it.
void TVLocArt::done(int r) {
    if (equivalente_) {
        codigo_seleccionado = codigoEquivalente_;
    } else {
        db::Dataset* d = origenVisible()->dataset();
        codigo_seleccionado =
            d && d->isActive() && !d->isEmpty() ? d->fieldByName("CODIGO_ARTICULO").asString() : QString();
    }
    // The serial list follows the article chosen, so the caller reads its serials.
    // (after a double click on an equivalent it is on that one's already).
    if (!equivalente_ && TEqui->isActive() && !codigo_seleccionado.isEmpty()) {
        // Moving TEqui brings its serials along, which is what SerieElegida reads afterwards.
        ui::guard([&] { TEqui->locate("CODIGO_ARTICULO", {db::Value(codigo_seleccionado)}); });
    }
    QDialog::done(r);
}

void TVLocArt::showEvent(QShowEvent* e) {
    PageControl1->setCurrentIndex(0);
    // The grid takes the focus rather than Clave, and keys typed there still reach the key through
    // eventFilter.
    gridArt_->setFocus();
    QDialog::showEvent(e);
}

void TVLocArt::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        TFHelp::MuestraTema(kAyudaLocArt);
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Watches Clave and the three grids given to it in the constructor. It does two things: leaves a
// search result when Clave gets the focus, and turns typed characters into the incremental key.
bool TVLocArt::eventFilter(QObject* o, QEvent* e) {
    if (o == Clave && e->type() == QEvent::FocusIn) {
        // Back from a search to the whole list.
        if (MuestraResultado()) {
            QArt->close();
            ui::guard([this] { TArt->refresh(); });
            muestraTabla();
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool retroceso = k->key() == Qt::Key_Backspace;
        // Arrows, Enter and Ctrl or Alt combinations do not pass this test and keep their usual
        // effect. Backspace is named apart because its text is not printable.
        if (retroceso || (!k->text().isEmpty() && k->text().at(0).isPrint() &&
                          !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))) {
            TeclaIncremental(k->text(), retroceso);
            // Consumed even when TeclaIncremental refuses the character, so the grid does not
            // start its own keyboard search.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace articles
