/*
 * Lets the user search the repair orders by one column and turns the search, or one picked row,
 * into a WHERE fragment for the caller. SeleccionaFiltro resets the window from the caller's data
 * source and runs it modally; Filtrar builds the fragment, parses it into a query with parameters
 * and fills the grid; EligeFila replaces the fragment by one that names a single order. The
 * caller's dataset supplies the column names and types, while the rows shown come from the
 * window's own query on REPARACIONES. The result travels in FiltroSeleccionado, which counts only
 * when the modal result is 1.
 */
#include "workshop/windows/repair_filter.h"

#include "core/utils/folders.h"
#include "core/utils/processes.h"
#include "core/utils/sql_text.h"
#include "core/windows/help_viewer.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/data_source.h"
#include "platform/db/field.h"
#include "platform/db/query_dataset.h"
#include "platform/db/readable_name.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/messages.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace workshop {

namespace {
// One name serves both layout files of the grid: the one preparaDiseno writes and the original
// one.
constexpr const char* kDiseno = "VLR_Reparacion";
constexpr const char* kSelect = "SELECT * FROM REPARACIONES";

// Inner quotes are doubled so that the value cannot end the literal early: O'NEIL becomes
// 'O''NEIL'.
QString literal(const QString& s) { return "'" + QString(s).replace('\'', "''") + "'"; }
// Starts with AND, so it must follow a condition, and ends in a space, so that ORDER BY can come
// after it. With `entregadas` true it adds nothing and orders in the process utils::Entregadas
// stay in.
QString sinEntregadas(bool entregadas) {
    return entregadas ? QString() : QStringLiteral("AND (PROCESO <> %1) ").arg(utils::Entregadas);
}
}  // namespace

// The category decides how a typed value is compared. FiltroPorValor allows LIKE for 2 alone, and
// the repair locator converts the value to a number for 0 and 1. Types not listed here give 5.
int CategoriaCampo(const db::Field& campo) {
    using T = db::FieldType;
    switch (campo.type()) {
    case T::SmallInt:
    case T::Integer:
    case T::BigInt: return 0;
    case T::Float:
    case T::Decimal:
    case T::Money: return 1;
    case T::String:
    case T::Memo: return 2;
    case T::Date:
    case T::Time:
    case T::Timestamp: return 3;
    default: return 5;
    }
}

// The star is a mark, not a position: "so*ny" on the text column MARCA gives WHERE (MARCA LIKE
// '%SONY%'). On the other categories the star is dropped and equality stays, so "12*" on an
// integer column NUMERO gives WHERE (NUMERO = '12').
QString FiltroPorValor(const QString& columna, int categoria, const QString& valor, bool entregadas) {
    const bool aproximado = valor.contains('*');
    const bool like = categoria == 2 && aproximado;
    QString v = QString(valor).remove('*').toUpper();
    if (like) v = "%" + v + "%";
    return "WHERE (" + columna + (like ? " LIKE " : " = ") + literal(v) + ")" + sinEntregadas(entregadas);
}

// Order 15 without the delivered ones gives " WHERE (NUMERO=15)AND (PROCESO <> n) ORDER BY
// NUMERO", where n is utils::Entregadas.
QString FiltroPorNumero(qint64 numero, bool entregadas) {
    return " WHERE (NUMERO=" + QString::number(numero) + ")" + sinEntregadas(entregadas) + "ORDER BY NUMERO";
}

TVLocFiltro::TVLocFiltro(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("VLocFiltro");
    setWindowTitle(QStringLiteral("Ventana de Localización"));
    resize(900, 520);

    // The query starts without SQL; Filtrar supplies text and parameters for each search.
    consulta_ = new db::QueryDataset(&dm_.DatabaseMAESTROS, {}, this);
    fuente_ = new db::DataSource(consulta_, this);
    // Together with NoEditTriggers on the grid, this keeps the result rows for reading only.
    fuente_->setAutoEdit(false);

    auto* capa = new QVBoxLayout(this);
    panelBusqueda_ = new QWidget(this);
    panelBusqueda_->setObjectName("PanelBusqueda");
    auto* arriba = new QHBoxLayout(panelBusqueda_);
    auto* campos = new QVBoxLayout;
    campos->addWidget(new QLabel("Campos Disponibles", panelBusqueda_));
    cbCampos_ = new QComboBox(panelBusqueda_);
    cbCampos_->setObjectName("cbCampos");
    cbCampos_->setEditable(true);
    cbCampos_->setMinimumWidth(220);
    campos->addWidget(cbCampos_);
    auto* valor = new QVBoxLayout;
    valor->addWidget(new QLabel(QStringLiteral("Valor (añadir * para aproximados)"), panelBusqueda_));
    eValor_ = new QLineEdit(panelBusqueda_);
    eValor_->setObjectName("eValor");
    eValor_->setMinimumWidth(260);
    valor->addWidget(eValor_);
    arriba->addLayout(campos);
    arriba->addLayout(valor, 1);
    auto* botones = new QHBoxLayout;
    bFiltrar_ = new QPushButton("&Filtrar", panelBusqueda_);
    bOk_ = new QPushButton("OK", panelBusqueda_);
    bCancelar_ = new QPushButton("Cancelar", panelBusqueda_);
    bAyuda_ = new QPushButton("A&yuda", panelBusqueda_);
    // In a QDialog an auto-default button becomes the default when it gets the focus. Switching
    // that off leaves the choice of what Enter does to the setDefault calls below.
    for (QPushButton* b : {bFiltrar_, bOk_, bCancelar_, bAyuda_}) {
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    auto* columnaBotones = new QVBoxLayout;
    columnaBotones->addStretch();
    columnaBotones->addLayout(botones);
    arriba->addLayout(columnaBotones);
    capa->addWidget(panelBusqueda_);
    panelBusqueda_->installEventFilter(this);

    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("Grid");
    modelo_ = new ui::DatasetModel(fuente_, grid_);
    grid_->setDatasetModel(modelo_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setLayoutFiles(ficheroDiseno(), utils::GetFicheroGridOriginal(kDiseno));
    capa->addWidget(grid_, 1);

    // Typing a value makes Enter search; a successful Filtrar hands the default back to OK, so the
    // next Enter accepts the result.
    connect(eValor_, &QLineEdit::textEdited, this, [this] { bFiltrar_->setDefault(true); });
    connect(bFiltrar_, &QPushButton::clicked, this, [this] { Filtrar(); });
    connect(bOk_, &QPushButton::clicked, this, [this] { done(1); });
    connect(bCancelar_, &QPushButton::clicked, this, [this] { done(0); });
    connect(bAyuda_, &QPushButton::clicked, this, [] { TFHelp::MuestraTema("VentanaBuscarReparacion.html"); });
    connect(grid_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { ui::guard([&] { EligeFila(i.row()); }); });
}

TVLocFiltro::~TVLocFiltro() = default;

QString TVLocFiltro::ficheroDiseno() { return utils::GetFicheroGrid(kDiseno); }

// The last fragment and rows are cleared before the window opens, so OK without a search returns 1
// with an empty FiltroSeleccionado. After a search, Cancel returns 0 but leaves the fragment
// filled, so the caller must look at the result first.
int TVLocFiltro::SeleccionaFiltro(db::DataSource* ADSource, const QString& ACampo, bool AEntregadas,
                                  const QString& AValor) {
    origen_ = ADSource;
    entregadas_ = AEntregadas;
    FiltroSeleccionado.clear();
    consulta_->close();
    cbCampos_->clear();
    if (db::Dataset* d = origen_ ? origen_->dataset() : nullptr) {
        // Shown by their captions, as the grid below titles them; the
        // search runs on the column.
        const QStringList nombres = d->fieldNames();
        // All captions are collected before the first item is added, since a repeated one can only
        // be counted once the list is complete.
        QStringList titulos;
        for (const QString& n : nombres) titulos << db::caption(d->fieldByName(n));
        // Two fields of one caption are told apart by their columns.
        for (int k = 0; k < nombres.size(); ++k)
            cbCampos_->addItem(
                titulos.count(titulos[k]) > 1 ? QString("%1 (%2)").arg(titulos[k], nombres[k]) : titulos[k],
                nombres[k]);
    }
    // The columns are the items' data, and MatchFixedString compares them without regard to case.
    // A name not in the list goes into the edit text, where ColumnaElegida can still resolve it.
    const int i = cbCampos_->findData(ACampo, Qt::UserRole, Qt::MatchFixedString);
    if (i >= 0) cbCampos_->setCurrentIndex(i);
    else cbCampos_->setEditText(ACampo);
    eValor_->setText(AValor);
    bOk_->setDefault(true);
    return exec();
}

void TVLocFiltro::preparaDiseno() {
    // No layout yet: one column per field of the table, saved for the next time.
    const QString fichero = ficheroDiseno();
    // An existing file is left alone, so a layout saved earlier is not overwritten.
    if (QFileInfo::exists(fichero)) return;
    // The columns a search is read by come first; each wide enough for its title.
    QStringList columnas = utils::ColumnasTabla(dm_.DatabaseMAESTROS, "REPARACIONES");
    const QStringList primeras{"NUMERO", "NOMBRE", "MARCA", "MODELO", "TIPO_APARATO", "F_ENTRADA", "PROCESO"};
    // Walking backwards while prepending keeps the order of `primeras`: PROCESO is moved first and
    // NUMERO last, which puts NUMERO in front. A column the table lacks is skipped, because
    // removeOne then returns false.
    for (auto it = primeras.crbegin(); it != primeras.crend(); ++it)
        if (columnas.removeOne(*it)) columnas.prepend(*it);
    ui::GridLayout d;
    const QFontMetrics fm(grid_->horizontalHeader()->font());
    // A title 100 pixels wide gives a column of 124; one of 30 would give 54 and is raised to 70.
    for (const QString& c : columnas) d.columns.append({c, c, qMax(70, fm.horizontalAdvance(c) + 24), false});
    ui::guard([&] { d.save(fichero); });
}

void TVLocFiltro::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ui::guard([&] { preparaDiseno(); });
    eValor_->setFocus();
    eValor_->selectAll();
}

// Whatever can refuse the search, an unknown column or a condition the parser rejects, is checked
// before FiltroSeleccionado and the query are touched. A refused search therefore leaves the
// previous fragment and its rows as they were.
bool TVLocFiltro::Filtrar() {
    bool hecho = false;
    ui::guard([&] {
        db::Dataset* d = origen_ ? origen_->dataset() : nullptr;
        const QString columna = ColumnaElegida();
        db::Field* campo = d ? d->findField(columna) : nullptr;
        if (!campo) {
            ui::Messages::error(QStringLiteral("El campo \"%1\" no existe en la lista de reparaciones.").arg(columna));
            return;
        }
        const QString texto = FiltroPorValor(columna, CategoriaCampo(*campo), eValor_->text(), entregadas_);
        const QStringList columnas = utils::ColumnasTabla(dm_.DatabaseMAESTROS, "REPARACIONES");
        ConsultaLista c;
        try {
            c = ConsultaBusqueda(kSelect, ParseaCondicion(texto, columnas, "FV"), filtroUsuario, columnas, columna);
        } catch (const db::ConditionError& e) {
            ui::Messages::error(e.message());
            return;
        }
        FiltroSeleccionado = texto;
        consulta_->close();
        consulta_->setSql(c.sql);
        consulta_->setParams(c.params);
        consulta_->open();
        grid_->loadLastLayout();
        bOk_->setDefault(true);
        hecho = true;
    });
    return hecho;
}

// In an editable combo the current index can still point to an earlier item while other text is
// typed, so the index is used only if its text matches. Next comes a caption match without regard
// to case, and failing that the text is taken as a column name, "numero" becoming "NUMERO".
// Filtrar checks that the column exists.
QString TVLocFiltro::ColumnaElegida() const {
    const QString texto = cbCampos_->currentText().trimmed();
    const int actual = cbCampos_->currentIndex();
    if (actual >= 0 && cbCampos_->itemText(actual) == texto) return cbCampos_->itemData(actual).toString();
    const int i = cbCampos_->findText(texto, Qt::MatchFixedString);
    return i >= 0 ? cbCampos_->itemData(i).toString() : texto.toUpper();
}

void TVLocFiltro::EligeFila(int fila) {
    if (!consulta_->isActive() || fila < 0 || fila >= consulta_->rowCount()) return;
    // The row is made current before NUMERO is read, because the field gives the value of the
    // current row.
    consulta_->setCurrentRow(fila);
    FiltroSeleccionado = FiltroPorNumero((*consulta_)["NUMERO"].value().asInt(), entregadas_);
    done(1);
}

void TVLocFiltro::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        TFHelp::MuestraTema("VentanaBuscarReparacion.html");
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TVLocFiltro::eventFilter(QObject* o, QEvent* e) {
    // A click on the search panel's background refreshes the caller's list.
    if (o == panelBusqueda_ && e->type() == QEvent::MouseButtonPress) {
        ui::guard([&] {
            // A list being edited is not refreshed, so the pending change is not disturbed. The
            // click is not consumed and goes on to the base class.
            if (db::Dataset* d = origen_ ? origen_->dataset() : nullptr; d && d->isActive() && !d->isEditing())
                d->refresh();
        });
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace workshop
