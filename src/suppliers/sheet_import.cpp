/*
 * Loads a spreadsheet or CSV file, shows its sheets in a grid, lets the user pair sheet titles
 * with price-list columns, and writes the rows into the current list. Carga fills libro_,
 * MuestraHoja points the grid's model at one sheet of it, and clicks on the grid set the first
 * data row, the title row and the titles to pair. Importa gathers all this into one options object
 * and hands it to the importer inside a transaction of its own. The two datasets belong to the
 * data module, so the window closes only those it opened itself.
 */
#include "suppliers/sheet_import.h"

#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/readable_name.h"
#include "platform/db/transaction.h"
#include "platform/os/paths.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/window_positions.h"
#include "suppliers/price_list_import.h"
#include "suppliers/price_lists.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace suppliers {

namespace {
const char* const kAyudaImportacion = "ImportarTarifasProveedores.html";
constexpr int kEsperaBloqueo = 5;  // seconds
const char* const kTextoPrimeraFila = " Primera Fila de Datos";
const char* const kTextoTitulos = " Doble click sobre el título de la columna para enlazarla con un campo de la tarifa";
}  // namespace

// The sheet as the grid shows it: column letters, row numbers from 1.
class ModeloHoja : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Keeps only the pointer, so the sheet must outlive its display; null empties the grid. The
    // reset makes the view drop indexes and sizes that belonged to the former sheet.
    void pon(const files::HojaCalculo* h) {
        beginResetModel();
        hoja_ = h;
        endResetModel();
    }
    int rowCount(const QModelIndex& p = {}) const override {
        // A valid parent means the children of a cell, and a flat table has none, so the answer
        // there is 0.
        return p.isValid() || !hoja_ ? 0 : int(hoja_->filas.size());
    }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() || !hoja_ ? 0 : hoja_->columnas; }
    QVariant data(const QModelIndex& i, int rol) const override {
        // The tooltip gives the same text as the cell, so a value cut off by a narrow column can
        // still be read.
        if (!hoja_ || (rol != Qt::DisplayRole && rol != Qt::ToolTipRole)) return {};
        return hoja_->celda(i.row(), i.column());
    }
    QVariant headerData(int s, Qt::Orientation o, int rol) const override {
        if (rol != Qt::DisplayRole) return {};
        // Section 3 of the vertical header shows 4, the same numbering from 1 that primeraFila_
        // and filaTitulos_ use.
        return o == Qt::Horizontal ? QVariant(files::LetraColumna(s)) : QVariant(s + 1);
    }

private:
    const files::HojaCalculo* hoja_ = nullptr;
};

TFImportacionTarifas::TFImportacionTarifas(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), tarifa_(dm.TTarifa), lineas_(dm.TTarifas) {
    setObjectName("FImportacionTarifas");
    setWindowTitle(QStringLiteral("Importación Tarifas Proveedores"));
    db::DataSource* origen = dm.Origen("TTarifa");

    const BarraTarifas barra = CreaBarraTarifas(this, origen,
                                                {{"btnPrimero", "Primera Familia", ui::CardToolbar::First},
                                                 {"btnAnterior", "Familia anterior", ui::CardToolbar::Prior},
                                                 {"btnSiguiente", "Siguiente Familia", ui::CardToolbar::Next},
                                                 {"btnUltimo", "Ultima Familia", ui::CardToolbar::Last},
                                                 {"btnNueva", "Nueva Tarifa", ui::CardToolbar::Own9},
                                                 {"btnEliminar", "Eliminar Tarifa", ui::CardToolbar::Delete},
                                                 {"btnGuardar", "Guardar/Editar", ui::CardToolbar::EditOrSave},
                                                 {"btnImportar", "Importar a Tarifa", ui::CardToolbar::Own8}});
    navegador_ = barra.navegador;
    barra.acciones->setAction(ui::CardToolbar::Own8, [this] { Importa(); });
    barra.acciones->setAction(ui::CardToolbar::Delete, [this] { EliminaTarifa(); });
    // The new list stays in insert state until it is posted: when the focus leaves its box, when
    // an import starts or when the window closes.
    barra.acciones->setAction(ui::CardToolbar::Own9, [this] {
        tarifa_->append();
        if (auto* e = findChild<QWidget*>("DBEditTarifaTARIFA")) e->setFocus();
    });
    // Beside its button, on two lines when the screen is narrow.
    auto* indicacion =
        new QLabel(QStringLiteral("Seleccione la primera fila de precios y pulse el botón"), barra.barra);
    indicacion->setWordWrap(true);
    indicacion->setMinimumWidth(indicacion->fontMetrics().horizontalAdvance(indicacion->text()) / 2 + 8);
    barra.fila->addWidget(indicacion, 1);
    barra.terminaCon(this, kAyudaImportacion);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { TFHelp::MuestraTema(kAyudaImportacion); });

    // The list's box with the file buttons.
    QGroupBox* caja = CreaPanelTarifas(this, origen);
    // focoMovido compares the focus against this box to know when the user has left the list's
    // fields.
    panel_ = caja;
    auto* ficheros = new QVBoxLayout;
    for (const auto& [nombre, texto] :
         {std::pair{"btnAbrir", "Abrir Fichero Excel"}, std::pair{"btnCargar", "Cargar Fichero Excel"}}) {
        auto* t = new QToolButton(this);
        t->setObjectName(nombre);
        t->setText(texto);
        t->setToolTip(texto);
        ficheros->addWidget(t);
    }
    ficheros->addStretch(1);
    // boton searches by object name among the dialog's children, so the buttons must already exist
    // and be named here.
    connect(boton("btnAbrir"), &QToolButton::clicked, this, [this] { ui::guard([this] { AbreFichero(); }); });
    connect(boton("btnCargar"), &QToolButton::clicked, this, [this] { ui::guard([this] { CargaDeArchivo(); }); });

    // The mapping: sheet titles and price-list columns paired by position.
    auto lista = [this](const char* nombre) {
        auto* l = new QListWidget(this);
        l->setObjectName(nombre);
        l->setMaximumWidth(180);
        return l;
    };
    lbColSel_ = lista("lbColSel");
    lbFieldSel_ = lista("lbFieldSel");
    lbCampos_ = lista("lbCampos");
    // Each column as the user reads it; the item keeps the column's name.
    for (const QString& c : ColumnasTarifa(dm_.DatabaseMAESTROS).filter(QRegularExpression("^(?!CODIGO_ARTICULO$)"))) {
        auto* i = new QListWidgetItem(db::readableName(c), lbCampos_);
        // Importa reads the name from this role; the visible text is only for the user and is no
        // column name.
        i->setData(Qt::UserRole, c);
    }
    connect(lbCampos_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) { AnadeCampo(lbCampos_->row(i)); });
    for (QListWidget* l : {lbColSel_, lbFieldSel_})
        connect(l, &QListWidget::itemDoubleClicked, this, [this, l](QListWidgetItem* i) { QuitaEnlace(l, l->row(i)); });

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(caja, 1);
    arriba->addLayout(ficheros);
    for (const auto& [l, titulo] :
         {std::pair{lbColSel_, "Columnas de la hoja"}, std::pair{lbFieldSel_, "Campos de la tarifa"},
          std::pair{lbCampos_, "Campos disponibles"}}) {
        auto* v = new QVBoxLayout;
        v->addWidget(new QLabel(titulo, this));
        v->addWidget(l);
        arriba->addLayout(v);
    }

    modelo_ = new ModeloHoja(this);
    hoja_ = new QTableView(this);
    hoja_->setObjectName("Grid");
    hoja_->setModel(modelo_);
    hoja_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(hoja_, &QTableView::clicked, this, [this](const QModelIndex& i) { PulsaCelda(i.row(), i.column()); });
    connect(hoja_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { DobleClickCelda(i.row(), i.column()); });
    pestanas_ = new QTabBar(this);
    pestanas_->setObjectName("TabSheets");
    connect(pestanas_, &QTabBar::currentChanged, this, [this](int i) { MuestraHoja(i); });

    auto* cajaErrores = new QGroupBox("Errores", this);
    auto* le = new QVBoxLayout(cajaErrores);
    errores_ = new QPlainTextEdit(cajaErrores);
    errores_->setObjectName("mErrores");
    errores_->setReadOnly(true);
    errores_->setMaximumHeight(110);
    le->addWidget(errores_);

    estado_ = new QLabel(this);
    estado_->setObjectName("StatusBar");
    estado_->setText(QString("%1 <b>%2</b>").arg(QString::fromUtf8(kTextoPrimeraFila)).arg(primeraFila_));

    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(barra.barra);
    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(4, 4, 4, 4);
    cuerpo->addLayout(arriba);
    cuerpo->addWidget(hoja_, 1);
    cuerpo->addWidget(pestanas_);
    cuerpo->addWidget(cajaErrores);
    cuerpo->addWidget(estado_);
    capa->addLayout(cuerpo, 1);

    navegador_->followFocus(this, origen);
    auto* teclas = new ui::DataWindowKeys(this, navegador_);
    teclas->setHelp([] { TFHelp::MuestraTema(kAyudaImportacion); });
    // The signal covers the whole application, so the slot also hears of focus moves in other
    // windows and has to filter them.
    connect(qApp, &QApplication::focusChanged, this, &TFImportacionTarifas::focoMovido);
    new ui::PositionSaver(this, "FImportacionTarifas");
    resize(1100, 700);

    // Noted before open(): afterwards both datasets would be active and the window could not tell
    // which ones it has to close.
    abrio_[0] = !tarifa_->isActive();
    abrio_[1] = !lineas_->isActive();
    tarifa_->open();
    lineas_->open();
}

TFImportacionTarifas::~TFImportacionTarifas() {
    // Cut first, because closing the datasets and destroying the child widgets can move the focus,
    // and the slot would then work on a window half gone.
    disconnect(qApp, nullptr, this, nullptr);
    // Rows (1) close before the list (0). After done() both flags are false and nothing happens
    // here; otherwise a pending edit is cancelled, not saved.
    for (int i : {1, 0}) {
        db::Dataset* d = i ? lineas_ : tarifa_;
        if (abrio_[i] && d->isActive()) {
            if (d->isEditing()) d->cancel();
            d->close();
        }
    }
}

QToolButton* TFImportacionTarifas::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

void TFImportacionTarifas::focoMovido(QWidget* antes, QWidget* ahora) {
    // Focus that goes to another window, or to none, saves nothing; only a move from the box to
    // another widget of this window does.
    if (!ahora || ahora->window() != this) return;
    auto dentro = [this](QWidget* w) { return w && (w == panel_ || panel_->isAncestorOf(w)); };
    // Leaving the list's box saves the list.
    if (dentro(antes) && !dentro(ahora) && tarifa_->isEditing()) ui::guard([this] { tarifa_->post(); });
}

void TFImportacionTarifas::AbreFichero() {
    const QString fichero = QFileDialog::getOpenFileName(this, "Abrir Fichero Excel", os::programFolder() + "TARIFAS",
                                                         "Archivos Excel (*.xls *.xlsx);;Archivos CSV (*.csv)");
    // An empty path means the user cancelled the file dialog, and everything loaded stays as it
    // was.
    if (fichero.isEmpty()) return;
    Carga(fichero);
}

void TFImportacionTarifas::CargaDeArchivo() {
    // An empty dataset is accepted while editing: that is the first list of all, appended but not
    // yet posted, which may already name its file.
    if (!tarifa_->isActive() || (tarifa_->isEmpty() && !tarifa_->isEditing())) return;
    // The button takes no focus: a path still being typed goes into the field first.
    if (auto* archivo = findChild<ui::DbEdit*>("DBEditTarifaARCHIVO"); archivo && !archivo->store()) return;
    Carga((*tarifa_)["ARCHIVO"].asString());
}

// Reads into a local book first. If reading throws, the grid, the tabs and ARCHIVO still hold the
// former file, and the exception goes on to the caller.
void TFImportacionTarifas::Carga(const QString& fichero) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<files::HojaCalculo> libro;
    try {
        libro = files::LeeLibro(fichero);
    } catch (...) {
        // Override cursors are stacked, so the one set above must be taken off on the failing path
        // as well, or the wait cursor would stay.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The file goes into the list's ARCHIVO.
    if (tarifa_->isActive() && (!tarifa_->isEmpty() || tarifa_->isEditing())) {
        // A list being inserted or edited keeps its state. The name is only set in the record
        // here; a later post stores it.
        if (!tarifa_->isEditing()) tarifa_->edit();
        (*tarifa_)["ARCHIVO"].setAsString(fichero);
    }
    // The model points into libro_, so it must let go before the move below destroys the old
    // sheets.
    modelo_->pon(nullptr);
    libro_ = std::move(libro);
    // Removing and adding tabs changes the current index, which would call MuestraHoja for each
    // step; the one call at the end shows the sheet instead.
    const QSignalBlocker sin(pestanas_);
    while (pestanas_->count()) pestanas_->removeTab(0);
    for (const files::HojaCalculo& h : libro_) pestanas_->addTab(h.nombre);
    // A book without sheets leaves -1 here, since MuestraHoja refuses index 0 then, and Importa
    // asks for a file.
    hojaActual_ = -1;
    MuestraHoja(0);
}

void TFImportacionTarifas::MuestraHoja(int indice) {
    // The tab bar reports -1 when it has no current tab, and that is ignored here together with
    // indexes past the book.
    if (indice < 0 || indice >= int(libro_.size())) return;
    hojaActual_ = indice;
    if (pestanas_->currentIndex() != indice) {
        // Without the blocker, setting the tab would enter this method again. A nested blocker
        // restores the former state, so signals that Carga has blocked stay blocked.
        const QSignalBlocker sin(pestanas_);
        pestanas_->setCurrentIndex(indice);
    }
    modelo_->pon(&libro_[size_t(indice)]);
    hoja_->resizeColumnsToContents();
}

void TFImportacionTarifas::PulsaCelda(int fila, int) {
    // The grid counts from 0 and the import from 1: a click on the fifth row comes as 4 and is
    // kept as 5.
    primeraFila_ = fila + 1;
    estado_->setText(QString("%1 <b>%2</b>").arg(QString::fromUtf8(kTextoPrimeraFila)).arg(primeraFila_));
}

void TFImportacionTarifas::DobleClickCelda(int fila, int columna) {
    if (hojaActual_ < 0) return;
    const QString texto = libro_[size_t(hojaActual_)].celda(fila, columna).trimmed();
    // A blank cell has no title to pair, so neither the list nor the title row changes.
    if (texto.isEmpty()) return;
    lbColSel_->addItem(texto);
    // There is one title row for the whole mapping: with titles taken from rows 1 and 3, the last
    // double click leaves 3.
    filaTitulos_ = fila + 1;
    estado_->setText(QString::fromUtf8(kTextoTitulos));
}

void TFImportacionTarifas::AnadeCampo(int indice) {
    // The clone carries the column name in its user role, and the original stays on offer. An
    // index out of range gives null and adds nothing.
    if (QListWidgetItem* i = lbCampos_->item(indice)) lbFieldSel_->addItem(i->clone());
}

// takeItem hands over ownership, so the item is deleted here; a bad index gives null, which delete
// accepts. Only this list loses an entry: taking the second of three titles makes the third face
// the second field until that field goes too.
void TFImportacionTarifas::QuitaEnlace(QListWidget* lista, int indice) { delete lista->takeItem(indice); }

void TFImportacionTarifas::EliminaTarifa() {
    if (!tarifa_->isActive() || tarifa_->isEmpty()) return;
    if (!ui::Messages::askOk(QStringLiteral("¿Desea eliminar esta tarifa?"))) return;
    tarifa_->deleteRecord();
}

// All checks and questions about the input come before the transaction opens, so a refusal leaves
// the rows untouched. The list is posted first, because the import goes by its stored TARIFA name.
void TFImportacionTarifas::Importa() {
    if (tarifa_->isEditing()) tarifa_->post();
    if (!tarifa_->isActive() || tarifa_->isEmpty()) {
        ui::Messages::warning("Seleccione la tarifa a la que importar.");
        return;
    }
    if (hojaActual_ < 0) {
        ui::Messages::warning("Cargue antes el fichero de la tarifa.");
        return;
    }
    // Pairs are made by position, so three titles against two fields would leave one title with no
    // column.
    if (lbColSel_->count() != lbFieldSel_->count()) {
        ui::Messages::warning(
            QStringLiteral("Cada columna de la hoja debe ir con un campo de la tarifa (hay %1 columnas y %2 campos).")
                .arg(lbColSel_->count())
                .arg(lbFieldSel_->count()));
        return;
    }
    // A file with lines that are not well formed imports nothing unless the user says so.
    const QStringList& avisos = libro_[size_t(hojaActual_)].avisos;
    if (!avisos.isEmpty()) {
        errores_->setPlainText(avisos.join('\n'));
        constexpr int kMostradas = 10;
        QString lista = QStringList(avisos.mid(0, kMostradas)).join('\n');
        // With 14 warnings the question shows 10 and then "... y 4 más"; the error box has them
        // all.
        if (avisos.size() > kMostradas) lista += QStringLiteral("\n... y %1 más").arg(avisos.size() - kMostradas);
        if (!ui::Messages::askYes(QStringLiteral("El fichero tiene líneas mal formadas:\n%1\n\n"
                                                 "¿Importar de todos modos?")
                                      .arg(lista))) {
            ui::Messages::information(QStringLiteral("Importación Cancelada."));
            return;
        }
    }
    OpcionesImportacion op;
    // When there are warnings, this point is reached only after the user agreed to go on, so their
    // presence is itself the consent.
    op.aceptaAvisos = !avisos.isEmpty();
    op.tarifa = (*tarifa_)["TARIFA"].asString();
    op.primeraFila = primeraFila_;
    op.filaTitulos = filaTitulos_;
    // Entry i of one list goes with entry i of the other: the title as its text, the column by the
    // name kept in the user role.
    for (int i = 0; i < lbColSel_->count(); ++i)
        op.enlaces.push_back({lbColSel_->item(i)->text(), lbFieldSel_->item(i)->data(Qt::UserRole).toString()});
    // The answer is only noted in the options; the old rows are deleted by the importer, inside
    // the transaction below.
    op.borrarAnteriores = ui::Messages::askYes(QStringLiteral("¿Borrar datos anteriores?"));

    // Its own transaction: the deletion and the rows commit together, or neither.
    // Another workstation importing the same list holds it: waited for a
    // little, then refused.
    db::TransactionOptions opciones;
    opciones.lockTimeout = kEsperaBloqueo;
    db::Transaction t(dm_.DatabaseMAESTROS, opciones);
    db::TransactionGuard guarda(t);
    ImportadorTarifa importador(dm_.DatabaseMAESTROS, t, libro_[size_t(hojaActual_)], op);
    ui::ProgressWindow progreso("Progreso", this);
    progreso.setCancellable(true);
    progreso.start(int(libro_[size_t(hojaActual_)].filas.size()));
    // The importer reports the rows done through this callback, and a false return tells it that
    // the user pressed cancel.
    const ResultadoImportacion r = importador.importa([&](int hechas, int) {
        progreso.setValue(hechas);
        return !progreso.cancelled();
    });
    progreso.finish();
    // Put in place before the question, so the user can decide with the errors in view. It
    // replaces any warnings written there earlier.
    errores_->setPlainText(r.errores.join('\n'));
    // The transaction is still open while the question waits, and the rows are final only after
    // the commit.
    if (ui::Messages::askOk(QStringLiteral("¿Confirma la importación de datos?"))) {
        guarda.commit();
        ui::Messages::information(QStringLiteral("Importación completada."));
    } else {
        guarda.rollback();
        ui::Messages::information(QStringLiteral("Importación Cancelada."));
    }
    // The open dataset does not take in by itself what another transaction wrote, so it is read
    // again, after a refusal too.
    lineas_->refresh();
}

void TFImportacionTarifas::done(int r) {
    // Taking the focus away lets the editor in use finish its input before the list is posted.
    // focoMovido does not save here, as no widget gains the focus.
    if (QWidget* f = focusWidget()) f->clearFocus();
    // If the post fails the window stays open with the edit intact, so the user can correct or
    // cancel it.
    if (!ui::guard([this] {
            if (tarifa_->isEditing()) tarifa_->post();
        }))
        return;
    for (int i : {1, 0}) {
        db::Dataset* d = i ? lineas_ : tarifa_;
        if (abrio_[i] && d->isActive()) d->close();
        // Cleared so that the destructor does not close a dataset that another window has opened
        // in the meantime.
        abrio_[i] = false;
    }
    QDialog::done(r);
}

}  // namespace suppliers
