/*
 * Puts up the supplier price-list windows: one to browse, reprice and export the rows of a list, a
 * small dialog that picks the export's mode, and one that creates an empty list. The main window
 * works on two datasets borrowed from the data module, opens them if they were closed and closes
 * those again when it ends. Search, order, calculation and export share the rows' dataset and its
 * cursor, so a row being edited is saved before the rows are reordered or walked. An export goes
 * from Exporta, which settles the supplier's name, through the mode dialog to exporta, which feeds
 * rows to ExportadorTarifa in one transaction and commits after the user says yes.
 */
#include "suppliers/price_lists.h"

#include "cards/card_fields.h"
#include "common/parameters.h"
#include "core/utils/money.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/db/transaction.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/window_positions.h"
#include "platform/ui/top_bar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace suppliers {

namespace {

const char* const kAyudaTarifas = "ConsultarTarifasProveedores.html";
const char* const kAyudaImportar = "ImportarTarifasProveedores.html";

// The orders of the rows: radio caption and the columns.
const struct {
    const char* titulo;
    // Ordena uses this both as the index name given to the dataset and as the field whose column
    // is highlighted, so an entry needs an index and a field of the same name.
    const char* columna;
} kOrdenesTarifa[] = {
    {"Código", "CODIGO_ARTICULO"},
    {"Nombre", "DESCRIPCION"},
    {"S/Ref.", "REFERENCIA_PROVEEDOR"},
    {"Familia", "FAMILIA"},
};

// The rows of the price list; the column of the chosen order is drawn yellow.
class ModeloTarifas : public ui::DatasetModel {
public:
    using ui::DatasetModel::DatasetModel;
    // The column is kept as a position, looked up here once, so the model's columns have to be set
    // before this is called. The whole grid is repainted because the old column loses its colour
    // while the new one gains it.
    void setColumnaOrden(const QString& campo) {
        columnaOrden_ = columnOf(campo);
        // With no rows the bottom-right index would be asked for at row -1, and there is nothing
        // to repaint anyway.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
    }
    QVariant data(const QModelIndex& i, int role) const override {
        // Just the background of the order column is answered here; other roles and columns keep
        // what the base model gives.
        if (role == Qt::BackgroundRole && i.isValid() && i.column() == columnaOrden_) return QColor(Qt::yellow);
        return ui::DatasetModel::data(i, role);
    }

private:
    // -1 equals no valid index's column, so nothing is coloured until an order is set.
    int columnaOrden_ = -1;
};

// The captions are also keys: campos() finds a check box by its exact text, so a caption changed
// here has to be changed there too.
const char* const kCamposImportar[] = {
    "Descripción",
    "Coste",
    "Precio Venta Público",
    "Precio Distribuidor",
    "Precio Garantía",
    "Sustituto",
    "Referencia",
    "Código de Barras",
    "Familia",
    "Precio de Cambio",
    "Notas",
};

// The supplier of the export: a list of the suppliers whose name holds
// what is typed, read again each time it drops down, nothing chosen then.
// What is picked or typed stays in the box: it belongs to no record.
class ComboProveedores : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Gives the names to offer for the text typed so far. While it is unset the box drops down
    // with the items it already has.
    std::function<QStringList(const QString&)> lista;
    void showPopup() override {
        if (lista) {
            // Taken before clear(), which empties an editable box's text together with its items.
            const QString texto = currentText();
            QStringList nombres;
            // If the lookup throws, nombres stays empty and the box still drops down, with no
            // names and the typed text kept.
            ui::guard([&] { nombres = lista(texto); });
            clear();
            addItems(nombres);
            // Adding items to an empty combo box makes the first one current and puts its text in
            // the edit. Dropping the choice and then restoring the typed text undoes that.
            setCurrentIndex(-1);
            setEditText(texto);
        }
        QComboBox::showPopup();
    }
};

// Reads the factor typed by the user, or throws a Spanish message quoting the text as it was
// typed. Empty text is not a number either and throws too.
double leeFactor(const QString& texto) {
    QString t = texto.trimmed();
    t.remove(' ');
    // Typed with the user's decimal comma or with a point.
    if (t.contains(',')) {
        // Once there is a comma, points can only be thousands separators: "1.234,5" becomes
        // "1234.5" and gives 1234.5. Without a comma the point is the decimal sign, so "1.234"
        // gives 1.234 and not 1234. Points have to go before the comma is turned into one.
        t.remove('.');
        t.replace(',', '.');
    }
    bool ok = false;
    const double f = t.toDouble(&ok);
    if (!ok) throw std::runtime_error(QStringLiteral("El factor «%1» no es un número.").arg(texto).toStdString());
    return f;
}

}  // namespace

// Builds the toolbar and leaves its row open, so the caller can add widgets of its own before
// terminaCon closes it. The returned struct holds plain pointers; the widgets are children of the
// window or of the bar and go with them.
BarraTarifas CreaBarraTarifas(QDialog* ventana, db::DataSource* origen, std::initializer_list<BotonTarifa> botones) {
    BarraTarifas b{new QWidget(ventana), nullptr, nullptr, nullptr};
    b.barra->setObjectName("ToolBar1");
    b.fila = new QHBoxLayout(b.barra);
    b.fila->setContentsMargins(2, 2, 2, 2);
    b.navegador = new ui::DbNavigator(b.barra, ui::DbNavigator::allButtons());
    b.navegador->setDataSource(origen);
    // The navigator is not put in the row and stays hidden: it is there for the toolbar's buttons
    // to work through and to hold the data source they act on.
    b.navegador->hide();
    b.acciones = new ui::CardToolbar(b.navegador, ventana);
    for (const BotonTarifa& d : botones) {
        QToolButton* t = ui::toolButton(b.barra, d.nombre, QString::fromUtf8(d.texto), QString::fromUtf8(d.texto));
        // The tag tells the toolbar which action the button stands for; the Own tags get theirs
        // from the caller through setAction.
        b.acciones->addButton(t, d.tag);
        b.fila->addWidget(t);
    }
    return b;
}

// Call it last, since the stretch pushes whatever is added after it to the right edge. The help
// button keeps the `ayuda` pointer and not a copy of the text, so it must outlive the window, as a
// string constant does.
void BarraTarifas::terminaCon(QDialog* ventana, const char* ayuda) const {
    fila->addStretch(1);
    QToolButton* bAyuda = ui::toolButton(barra, "btnAyuda", "Indice de la Ayuda", "Indice de la Ayuda",
                                         [ayuda] { TFHelp::MuestraTema(ayuda); });
    QToolButton* salir = ui::toolButton(barra, "btnSalir", "Salir", "Salir");
    // accept() ends in the window's done(), so a window that overrides done() can still save or
    // refuse to close.
    QObject::connect(salir, &QToolButton::clicked, ventana, &QDialog::accept);
    fila->addWidget(bAyuda);
    fila->addWidget(salir);
}

QGroupBox* CreaPanelTarifas(QWidget* dueno, db::DataSource* tarifa) {
    auto* caja = new QGroupBox("Tarifas Disponibles", dueno);
    caja->setObjectName("PanelTarifas");
    auto* l = new QGridLayout(caja);
    const struct {
        const char* columna;
        const char* titulo;
    } campos[] = {{"TARIFA", "Tarifa"}, {"DESCRIPCION", "Descripción"}, {"ARCHIVO", "Archivo"}};
    // Counts grid rows through the loop and on to the date, which lands on row 3 after the three
    // text fields.
    int f = 0;
    for (const auto& c : campos) {
        auto* e = new ui::DbEdit(caja);
        e->setObjectName(QString("DBEditTarifa") + c.columna);
        e->bind(tarifa, c.columna);
        l->addWidget(new QLabel(QString::fromUtf8(c.titulo), caja), f, 0);
        l->addWidget(e, f, 1);
        ++f;
    }
    auto* fecha = new ui::DbDateEdit(caja);
    fecha->setObjectName("DBDateTarifaFECHA");
    fecha->bind(tarifa, "FECHA");
    l->addWidget(new QLabel("Fecha", caja), f, 0);
    l->addWidget(fecha, f, 1, Qt::AlignLeft);
    l->setColumnStretch(1, 1);
    return caja;
}

// ---- the export's option dialog ----------------------------------------------------

TFImportarTarifa::TFImportarTarifa(QWidget* parent) : QDialog(parent) {
    setObjectName("FImportarTarifa");
    setWindowTitle("Importar Tarifa");
    auto* v = new QVBoxLayout(this);
    auto* grupo = new QGroupBox(QStringLiteral(" Opciones de Importación "), this);
    auto* gv = new QVBoxLayout(grupo);
    opciones_ = new QButtonGroup(this);
    const char* const textos[] = {"Actualizar los existentes", "Actualizar y añadir nuevos", "Añadir sólo nuevos"};
    // The button's number is cast to OpcionExportacion by opcion() and back by boton(), so the
    // order of the captions has to follow the values of that enum.
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(textos[i]), grupo);
        r->setObjectName(QString("rbOpcion%1").arg(i));
        opciones_->addButton(r, i);
        gv->addWidget(r);
    }
    // The group is exclusive, so with one button checked from the start checkedId() does not come
    // back as -1.
    opciones_->button(0)->setChecked(true);
    v->addWidget(grupo);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ayuda = botones->addButton("A&yuda", QDialogButtonBox::HelpRole);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { TFHelp::MuestraTema(kAyudaImportar); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { TFHelp::MuestraTema(kAyudaImportar); });
    v->addWidget(botones);
}

OpcionExportacion TFImportarTarifa::opcion() const { return OpcionExportacion(opciones_->checkedId()); }

// The cast holds because the constructor puts nothing but radio buttons in the group. A value with
// no button gives null.
QRadioButton* TFImportarTarifa::boton(OpcionExportacion o) const {
    return static_cast<QRadioButton*>(opciones_->button(int(o)));
}

// ---- the price-list window ---------------------------------------------------------

TFTarifasProveedores::TFTarifasProveedores(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), tarifa_(dm.TTarifa), lineas_(dm.TTarifas) {
    setObjectName("FTarifasProveedores");
    setWindowTitle("Tarifas Proveedores");
    db::DataSource* origenTarifa = dm.Origen("TTarifa");
    db::DataSource* origenLineas = dm.Origen("TTarifas");

    // The toolbar acts on what the navigator follows: the lists while the
    // focus is in their box, the rows otherwise.
    const BarraTarifas barra =
        CreaBarraTarifas(this, origenLineas,
                         {{"btnPrimero", "Primer Modelo", ui::CardToolbar::First},
                          {"btnAnterior", "Modelo Anterior", ui::CardToolbar::Prior},
                          {"btnSiguiente", "Modelo Siguiente", ui::CardToolbar::Next},
                          {"btnUltimo", "Ultimo Modelo", ui::CardToolbar::Last},
                          {"btnNuevo", "Nuevo Tarifa", ui::CardToolbar::New},
                          {"btnEliminar", "Eliminar Tarifa", ui::CardToolbar::Delete},
                          {"btnGuardar", "Guardar/Editar", ui::CardToolbar::EditOrSave},
                          {"btnExportar", "Exportar a Fichero de Artículos", ui::CardToolbar::Own8},
                          {"btnCalcular", "Calcular Coste o PVP", ui::CardToolbar::Own9}});
    navegador_ = barra.navegador;
    barra.acciones->setDeleteQuestion("Desea eliminar este dato ?");
    barra.acciones->setAction(ui::CardToolbar::Own8, [this] { Exporta(); });
    barra.acciones->setAction(ui::CardToolbar::Own9, [this] { calculo_->setVisible(!calculo_->isVisible()); });
    barra.terminaCon(this, kAyudaTarifas);

    // The lists' box, the supplier and the columns the export writes.
    QGroupBox* panel = CreaPanelTarifas(this, origenTarifa);
    auto* opciones = new QGroupBox(QStringLiteral(" Campos a  Importar "), this);
    opciones->setObjectName("GroupCampos");
    auto* lo = new QGridLayout(opciones);
    int i = 0;
    for (const char* t : kCamposImportar) {
        auto* c = new QCheckBox(QString::fromUtf8(t), opciones);
        // The number in the object name is the caption's position in kCamposImportar, so inserting
        // a caption renames the boxes after it.
        c->setObjectName(QString("cbCampo%1").arg(i));
        c->setChecked(true);
        // Fills downwards, six to a column: caption 5 goes to row 5 of column 0, caption 6 to row
        // 0 of column 1.
        lo->addWidget(c, i % 6, i / 6);
        ++i;
    }
    auto* prov = new ComboProveedores(this);
    prov->setObjectName("cbProveedor");
    prov->setEditable(true);
    // Pressing Enter on a typed name must not add it to the items, which are meant to be just what
    // the last lookup found.
    prov->setInsertPolicy(QComboBox::NoInsert);
    prov->lista = [this](const QString& texto) { return ListaProveedores(texto); };
    proveedor_ = prov;
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(panel, 2);
    auto* medio = new QVBoxLayout;
    auto* rotulo = new QLabel("&Proveedor", this);
    rotulo->setBuddy(proveedor_);
    medio->addWidget(rotulo);
    medio->addWidget(proveedor_);
    medio->addStretch(1);
    arriba->addLayout(medio, 1);
    arriba->addWidget(opciones, 2);

    // Search and order of the rows.
    auto* filaBuscar = new QHBoxLayout;
    filaBuscar->addWidget(new QLabel("Buscar", this));
    buscar_ = new QLineEdit(this);
    buscar_->setObjectName("eBuscar");
    filaBuscar->addWidget(buscar_, 1);
    auto* ordenar = new QGroupBox("Ordenar", this);
    auto* lordenar = new QHBoxLayout(ordenar);
    orden_ = new QButtonGroup(this);
    int o = 0;
    for (const auto& k : kOrdenesTarifa) {
        auto* r = new QRadioButton(QString::fromUtf8(k.titulo), ordenar);
        r->setObjectName(QString("rbOrden%1").arg(o));
        // The id is the position in kOrdenesTarifa, which Ordena uses to index that table.
        orden_->addButton(r, o++);
        lordenar->addWidget(r);
    }
    orden_->button(0)->setChecked(true);
    filaBuscar->addWidget(ordenar);
    // idClicked comes from the user's clicks and not from setChecked, so Ordena can check the
    // button itself without being called again.
    connect(orden_, &QButtonGroup::idClicked, this, [this](int id) { ui::guard([&] { Ordena(id); }); });
    connect(buscar_, &QLineEdit::textChanged, this, [this](const QString& t) {
        ui::guard([&] {
            // Nothing is looked for while a row is being edited, so typing here does not move the
            // cursor off unsaved changes.
            if (lineas_->isActive() && !lineas_->isEditing()) lineas_->findNearest({db::Value(t)});
        });
    });

    // The calculation panel, hidden until asked for.
    calculo_ = new QGroupBox(QStringLiteral("Cálculo de PVP / Coste"), this);
    calculo_->setObjectName("PanelCalculo");
    auto* lc = new QHBoxLayout(calculo_);
    lc->addWidget(new QLabel("Factor", calculo_));
    factor_ = new QLineEdit("0,00000", calculo_);
    factor_->setObjectName("eFactor");
    lc->addWidget(factor_);
    // Each button multiplies the origin column by the factor and writes the target column. PVD and
    // PVG have the same column on both sides, so pressing one again applies the factor again: with
    // factor 2 a price of 10 becomes 20, then 40.
    const struct {
        const char* nombre;
        const char* texto;
        const char* origen;
        const char* destino;
    } calculos[] = {
        {"btnCalcularPVP", "Calcular PVP", "PRECIO_COSTE", "PRECIO_VENTA"},
        {"btnCalcularCoste", "Calcular Coste", "PRECIO_VENTA", "PRECIO_COSTE"},
        {"btnCalcularPVD", "Calcular PVD", "PRECIO_DISTRIBUDOR", "PRECIO_DISTRIBUDOR"},
        {"btnCalcularPVR", "Calcular PVR", "PRECIO_DISTRIBUDOR", "PRECIO_REPARACION"},
        {"btnCalcularPVG", "Calcular PVG", "PRECIO_GARANTIA", "PRECIO_GARANTIA"},
    };
    for (const auto& c : calculos) {
        auto* b = new QPushButton(c.texto, calculo_);
        b->setObjectName(c.nombre);
        // The column names are copied into the lambda as QString, because the loop variable is
        // gone by the time the button is clicked.
        connect(b, &QPushButton::clicked, this,
                [this, o = QString(c.origen), d = QString(c.destino)] { ui::guard([&] { Recalcula(o, d); }); });
        lc->addWidget(b);
    }
    calculo_->hide();

    filas_ = new ui::DataGrid(this);
    filas_->setObjectName("DBGridTarifas");
    // Ordena casts the grid's model to ModeloTarifas without a check, so a different model put
    // here has to come with a change there.
    filas_->setDatasetModel(new ModeloTarifas(origenLineas, filas_));
    filas_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* notasCaja = new QGroupBox(" Notas ", this);
    auto* ln = new QVBoxLayout(notasCaja);
    auto* notas = new ui::DbMemo(notasCaja);
    notas->setObjectName("DBMemoNOTAS");
    notas->bind(origenLineas, "NOTAS");
    notas->setMaximumHeight(70);
    ln->addWidget(notas);

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(barra.barra);
    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(4, 4, 4, 4);
    cuerpo->addLayout(arriba);
    cuerpo->addLayout(filaBuscar);
    cuerpo->addWidget(calculo_);
    cuerpo->addWidget(filas_, 1);
    cuerpo->addWidget(notasCaja);
    capa->addLayout(cuerpo, 1);

    navegador_->followFocus(this, origenLineas);
    auto* teclas = new ui::DataWindowKeys(this, navegador_);
    teclas->setDeleteQuestion(QStringLiteral("¿Desea eliminar este dato?"));
    teclas->setHelp([] { TFHelp::MuestraTema(kAyudaTarifas); });
    new ui::PositionSaver(this, "FTarifasProveedores");
    resize(1100, 680);

    // Noted before the opens, since afterwards both are active: slot 0 is the list's dataset, slot
    // 1 the rows'. A dataset someone else had open is left open when this window ends.
    abrio_[0] = !tarifa_->isActive();
    abrio_[1] = !lineas_->isActive();
    tarifa_->open();
    lineas_->open();
    ui::DatasetModel* m = filas_->datasetModel();
    m->setColumns({"CODIGO_ARTICULO", "DESCRIPCION", "PRECIO_COSTE", "PRECIO_DISTRIBUDOR", "PRECIO_VENTA", "SUSTITUTO",
                   "REFERENCIA_PROVEEDOR", "CODIGO_BARRAS", "FAMILIA"});
    m->setColumnTitle("CODIGO_ARTICULO", "CODIGO");
    m->setColumnTitle("REFERENCIA_PROVEEDOR", "REFERENCIA");
    m->setColumnTitle("CODIGO_BARRAS", "CODIGO DE BARRAS");
    // Comes after setColumns, because the highlighted column is found by its position among the
    // columns set there.
    Ordena(0);
    filas_->applyColumnWidths();
}

// Covers a window destroyed without a completed done(), which clears the abrio_ flags. Here an
// unfinished edit is dropped and not saved, and the rows are closed before their list.
TFTarifasProveedores::~TFTarifasProveedores() {
    for (int i : {1, 0}) {
        db::Dataset* d = i ? lineas_ : tarifa_;
        if (abrio_[i] && d->isActive()) {
            if (d->isEditing()) d->cancel();
            d->close();
        }
    }
}

// Searches the check boxes at any depth under the window and returns the first whose text matches
// exactly, or null.
QCheckBox* TFTarifasProveedores::campo(const QString& texto) const {
    for (QCheckBox* c : findChildren<QCheckBox*>())
        if (c->text() == texto) return c;
    return nullptr;
}

QToolButton* TFTarifasProveedores::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

CamposExportacion TFTarifasProveedores::campos() const {
    // A caption that matches no check box counts as unchecked, so a misspelt one leaves its column
    // out of the export without a message.
    auto marcado = [this](const char* t) {
        QCheckBox* c = campo(QString::fromUtf8(t));
        return c && c->isChecked();
    };
    CamposExportacion c;
    c.descripcion = marcado("Descripción");
    c.coste = marcado("Coste");
    c.pvp = marcado("Precio Venta Público");
    c.pvd = marcado("Precio Distribuidor");
    c.garantia = marcado("Precio Garantía");
    c.sustituto = marcado("Sustituto");
    c.referencia = marcado("Referencia");
    c.codigoBarras = marcado("Código de Barras");
    c.familia = marcado("Familia");
    c.notas = marcado("Notas");
    return c;
}

// Puts the rows in the order with that number and brings the radio button, the yellow column and
// the search box into line. A number outside the table is ignored.
void TFTarifasProveedores::Ordena(int orden) {
    if (orden < 0 || orden >= int(std::size(kOrdenesTarifa))) return;
    // Saved before the index changes; if the save throws, the order, the button and the highlight
    // all stay as they were.
    if (lineas_->isEditing()) lineas_->post();
    static_cast<db::TableDataset*>(lineas_)->setIndexName(kOrdenesTarifa[orden].columna);
    if (QAbstractButton* b = orden_->button(orden)) b->setChecked(true);
    static_cast<ModeloTarifas*>(filas_->datasetModel())->setColumnaOrden(kOrdenesTarifa[orden].columna);
    // Clearing the box would otherwise fire textChanged and send the cursor looking for an empty
    // text.
    const QSignalBlocker sin(buscar_);
    buscar_->clear();
}

QStringList TFTarifasProveedores::ListaProveedores(const QString& texto) const {
    QStringList l;
    // The typed text goes in as a parameter, so a quote in a name cannot break the statement.
    db::Query q(dm_.DatabaseMAESTROS, "SELECT NOMBRE FROM PROVEEDORES WHERE UPPER(NOMBRE) CONTAINING UPPER(:TEXTO)");
    q.setParam("TEXTO", texto);
    q.execute();
    while (q.next()) l << q.value(0).asString();
    return l;
}

// Sets `destino` to `origen` times the factor, rounded, in every row whose origin is not null: a
// cost of 10 with factor 1,5 gives a sale price of 15. The walk follows the current order, and
// none of the order columns is a price; ordering by a price written here could move rows while
// they are being walked.
void TFTarifasProveedores::Recalcula(const QString& origen, const QString& destino) {
    // Read first, so a factor that is not a number throws before any row is touched.
    const double f = leeFactor(factor_->text());
    if (lineas_->isEditing()) lineas_->post();
    ui::ProgressWindow progreso(QStringLiteral("Cálculo de PVP / Coste"), this);
    lineas_->last();
    progreso.start(lineas_->recordCount());
    lineas_->disableControls();
    try {
        for (lineas_->first(); !lineas_->eof(); lineas_->next()) {
            // A row that cannot be saved is left as it was; the others go on.
            try {
                const db::Value v = (*lineas_)[origen].value();
                // A null price stays out of the sum: the target keeps its value instead of being
                // overwritten, and the row still counts as a step.
                if (!v.isNull()) {
                    lineas_->edit();
                    (*lineas_)[destino].setValue(db::Value::money(utils::Redondea(f * v.asDouble())));
                    lineas_->post();
                }
            } catch (const std::exception&) {
                // Without the cancel the failed row would still be in edit when the loop moves to
                // the next one.
                if (lineas_->isEditing()) lineas_->cancel();
            }
            progreso.step();
        }
    } catch (...) {
        // Reached when moving through the rows fails, or the cancel above does. The controls have
        // to come back on before the error goes on, or the grid would stay frozen.
        lineas_->enableControls();
        throw;
    }
    lineas_->enableControls();
    lineas_->first();
    progreso.finish();
    ui::Messages::information("Proceso finalizado");
    calculo_->hide();
}

// Checks the supplier, asks for the mode and hands over to exporta(), which reads the name back
// from the box and not from an argument.
void TFTarifasProveedores::Exporta() {
    if (proveedor_->currentText().trimmed().isEmpty()) {
        ui::Messages::warning("Seleccione el Proveedor");
        proveedor_->setFocus();
        return;
    }
    // The links name the supplier as his card does; a name typed that is
    // no supplier's would give links to nobody.
    const QString escrito = proveedor_->currentText().trimmed();
    db::Value nombre;
    // A query that throws makes guard return false and ends the export here. A query that finds
    // nobody leaves `nombre` null, which is handled separately below.
    if (!ui::guard([&] {
            nombre = db::Query::scalar(dm_.DatabaseMAESTROS,
                                       "SELECT FIRST 1 NOMBRE FROM PROVEEDORES WHERE UPPER(NOMBRE) = UPPER(:NOMBRE)",
                                       {{"NOMBRE", escrito}});
        }))
        return;
    if (nombre.isNull()) {
        ui::Messages::warning(QStringLiteral("El proveedor «%1» no está en el fichero de proveedores.").arg(escrito));
        proveedor_->setFocus();
        return;
    }
    // Replaces what was typed with the stored spelling, as the comparison ignores case: "acme"
    // becomes "ACME" if the card has it so. It has to happen before exporta() reads the box.
    proveedor_->setEditText(nombre.asString());
    // A pending edit is saved before the rows are read for the export.
    if (lineas_->isEditing()) lineas_->post();
    TFImportarTarifa dialogo(this);
    const bool ok = dialogo.exec() == QDialog::Accepted;
    // A statement that fails ends the run with nothing written.
    ui::guard([&] { exporta(ok ? dialogo.opcion() : OpcionExportacion(-1)); });
}

void TFTarifasProveedores::exporta(OpcionExportacion opcion) {
    // Its own transaction: whatever else the main connection holds stays as it is.
    db::Transaction t(dm_.DatabaseMAESTROS);
    // Declared after the transaction, so it is destroyed before it. The commit and the rollback
    // both go through this guard at the end.
    db::TransactionGuard guarda(t);
    if (int(opcion) >= 0) {
        ExportadorTarifa exportador(dm_.DatabaseMAESTROS, t, proveedor_->currentText().trimmed(), opcion, campos(),
                                    Parametros.TipoIVAFactura);
        ui::ProgressWindow progreso(QStringLiteral("Exportar a Fichero de Artículos"), this);
        progreso.setCancellable(true);
        // Copies row `r` into a map keyed by field name and hands it to the exporter. It reads by
        // row number, so selected rows can be exported without moving the dataset's cursor.
        auto escribe = [&](int r) {
            FilaTarifa fila;
            for (db::Field* f : lineas_->fields()) fila[f->name()] = lineas_->valueAt(r, f->index());
            exportador.escribe(fila);
            progreso.step();
        };
        // The rows selected, in selection order, or every row of the list.
        QList<int> elegidas;
        // selectedRows() counts a row only if it is selected across all its columns. The numbers
        // are copied out first, and the model's row numbers serve as the dataset's.
        for (const QModelIndex& i : filas_->selectionModel()->selectedRows()) elegidas << i.row();
        if (!elegidas.isEmpty()) {
            progreso.start(int(elegidas.size()));
            for (int r : elegidas) {
                // Looked at before each row, so a row already begun is written in full.
                if (progreso.cancelled()) break;
                escribe(r);
            }
        } else {
            // The grid holds only the rows it has shown: the list is read
            // from its first row to its last.
            progreso.start(lineas_->recordCount());
            // The walk moves the shared cursor, so the bound controls are held still until it
            // ends, and released on an error as well.
            lineas_->disableControls();
            try {
                for (lineas_->first(); !lineas_->eof() && !progreso.cancelled(); lineas_->next())
                    escribe(lineas_->currentRow());
            } catch (...) {
                lineas_->enableControls();
                throw;
            }
            lineas_->enableControls();
            lineas_->first();
        }
        progreso.finish();
    }
    // Nothing is permanent until this yes. After a cancelled run the question is still asked, and
    // a yes keeps the rows written up to that point.
    if (ui::Messages::askYes(QStringLiteral("¿Confirma la exportación al Fichero de Artículos?"))) guarda.commit();
    else guarda.rollback();
}

// Accepting and rejecting both end here, so pending edits are saved whichever way the window is
// closed.
void TFTarifasProveedores::done(int r) {
    // Makes the focused editor get its focus-out now, before the datasets are checked for pending
    // edits.
    if (QWidget* f = focusWidget()) f->clearFocus();
    bool ok = ui::guard([this] {
        for (int i : {1, 0}) {
            db::Dataset* d = i ? lineas_ : tarifa_;
            if (d->isEditing()) d->post();
        }
    });
    // If a row or the list cannot be saved the window stays open with its datasets still open, so
    // the user can correct the data or undo it.
    if (!ok) return;
    for (int i : {1, 0}) {
        db::Dataset* d = i ? lineas_ : tarifa_;
        if (abrio_[i] && d->isActive()) d->close();
        // Cleared so the destructor does not close a dataset that has been opened again by someone
        // else in the meantime.
        abrio_[i] = false;
    }
    QDialog::done(r);
}

// ---- creating a list ---------------------------------------------------------------

TFCrearTarifa::TFCrearTarifa(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FCrearTarifa");
    setWindowTitle(QStringLiteral("Creación Tarifa Proveedor"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Nombre de la Tarifa", this));
    nombre_ = new QLineEdit(this);
    nombre_->setObjectName("eNombre");
    nombre_->setMaxLength(50);
    v->addWidget(nombre_);
    auto* botones = new QDialogButtonBox(this);
    QPushButton* ok = botones->addButton(QDialogButtonBox::Ok);
    QPushButton* ayuda = botones->addButton("A&yuda", QDialogButtonBox::HelpRole);
    QPushButton* cerrar = botones->addButton("&Cerrar", QDialogButtonBox::RejectRole);
    // OK is wired to Crea() and not to accept(), so after an empty or repeated name, or a failed
    // insert, the dialog stays open with the text still in it.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Crea()) accept();
    });
    connect(ayuda, &QPushButton::clicked, this, [] { TFHelp::MuestraTema("crear_tarifa.html"); });
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    v->addWidget(botones);
}

// Returns true once the list is inserted. The name is trimmed first, so one made of spaces counts
// as empty and " Norte " is stored as "Norte".
bool TFCrearTarifa::Crea() {
    const QString nombre = nombre_->text().trimmed();
    if (nombre.isEmpty()) {
        ui::Messages::warning("Escriba el nombre de la tarifa.");
        return false;
    }
    return ui::guard([&] {
        const bool existe =
            db::Query::scalar(dm_.DatabaseMAESTROS, "SELECT COUNT(*) FROM TARIFAS_PROVEEDORES WHERE TARIFA = :T",
                              {{"T", nombre}})
                .asInt() > 0;
        // Throwing leaves the lambda before the insert, and guard turns it into the false that
        // keeps the dialog open.
        if (existe) throw std::runtime_error(QStringLiteral("Ya existe la tarifa «%1».").arg(nombre).toStdString());
        // The new list starts with its name as the description too, and with today's date. It has
        // no rows yet.
        db::Query::exec(dm_.DatabaseMAESTROS,
                        "INSERT INTO TARIFAS_PROVEEDORES (TARIFA, DESCRIPCION, FECHA) VALUES (:T, :T, :F)",
                        {{"T", nombre}, {"F", QDate::currentDate()}});
        // An open lists dataset is read again so that the new list shows; a closed one will read
        // it when it is opened.
        if (dm_.TTarifa->isActive()) dm_.TTarifa->refresh();
    });
}

}  // namespace suppliers
