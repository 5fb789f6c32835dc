/*
 * Edits, prints and looks up warehouse notes over three datasets of the data module: cab_ for the
 * notes, lin_ for their lines and ser_ for the serials of a line. The window opens them in that
 * order, binds editors and grids to them, and closes them in the reverse order. The bar's
 * navigator follows the focus, so deletion and some keys act on whichever dataset is current
 * there. Dataset handlers lock the warehouses while a note has lines, fill new serials and refresh
 * them after a line is saved. Printing posts pending edits first and stops if that fails.
 */
#include "stock/warehouse_notes.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/utils/folders.h"
#include "core/windows/help_viewer.h"
#include "core/windows/lookup_window.h"
#include "datamodule/areas/articles.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/dm.h"
#include "platform/db/close_unsaved.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/key_filter.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "stock/window_bar.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace stock {

namespace {

const char* const kAyudaAlbaranes = "AlbaranesdeAlmacen.html";
const char* const kAyudaEliminar = "EliminarAlbaranesdeAlmacen.html";

// One column of a grid. titulo is tested through its first character, so a column that keeps its
// own title needs an empty string there, not a null pointer.
struct ColumnaNota {
    const char* campo;
    const char* titulo;  // empty: the field's own
};

// The order of the rows is the order of the columns on screen, before a saved layout is loaded
// over it.
const ColumnaNota kColumnasLineas[] = {
    {"CODIGO_RECAMBIO", "Código"},
    {"DESCRIPCION", "Descripción"},
    {"UNIDADES", "Udes."},
    {"COSTE", ""},
    {"PRECIO", "Precio"},
    {"PRECIO_GARANTIA", "Precio Garantía"},
    {"DEVOLUCION", ""},
    {"SERIE", ""},
    {"FACTURA", ""},
    {"SERIES", ""},
};
// Names both the user's layout file and the factory one. With another name here, layouts already
// saved under this one are no longer found.
const char* const kRejillaLineas = "AlbaranesAlmacen";

const ColumnaNota kColumnasSeries[] = {{"NSERIE", ""}, {"PRECIO_GARANTIA", "P.GARANTIA"}, {"OBSERVACIONES", ""}};

// Gives a grid its columns from one of the tables above. N is deduced from the array, so adding a
// row to a table needs no count changed. The field names go in first as one list, then the titles
// that are not empty, and the widths are applied last.
template <size_t N>
void ponColumnas(ui::DataGrid* g, const ColumnaNota (&columnas)[N]) {
    QStringList campos;
    for (const ColumnaNota& c : columnas) campos << c.campo;
    g->datasetModel()->setColumns(campos);
    for (const ColumnaNota& c : columnas)
        if (*c.titulo) g->datasetModel()->setColumnTitle(c.campo, QString::fromUtf8(c.titulo));
    g->applyColumnWidths();
}

// Makes a grid on a data source, without columns: the constructor gives them through ponColumnas
// once the datasets are open. The model is a child of the grid and goes with it.
ui::DataGrid* gridNota(db::DataSource* origen, const QString& nombre, QWidget* dueno) {
    auto* g = new ui::DataGrid(dueno);
    g->setObjectName(nombre);
    g->setDatasetModel(new ui::DatasetModel(origen, g));
    return g;
}

}  // namespace

// Builds the window in an order that matters: widgets first, then signals and dataset handlers,
// then the opening of the datasets, and last what needs them open, the columns and the saved
// layout. The datasets belong to the data module; the window keeps plain pointers to them.
TFAlbaranes::TFAlbaranes(TDM& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), cab_(dm.TAlbaranes), lin_(dm.TLineasAlbaran), ser_(dm.TLineasAlbaranSeries) {
    setObjectName("FAlbaranes");
    setWindowTitle(QStringLiteral("Albaranes de Almacén"));
    db::DataSource* origenCab = dm.Origen("TAlbaranes");
    barra_ = new ui::TopBar(origenCab, this);
    QToolButton* eliminar =
        barra_->add("btnEliminar", QStringLiteral("Eliminar Albarán"), QStringLiteral("Eliminar Albarán"));
    QToolButton* buscar = barra_->add("btnBuscar", QStringLiteral("Buscar Albarán"), QStringLiteral("Buscar Albarán"));
    QToolButton* articulos = barra_->add("btnArticulos", QStringLiteral("Abrir Fichero Artículos"),
                                         QStringLiteral("Abrir Fichero Artículos"));
    QToolButton* imprimir = barra_->add("btnImprimir", QStringLiteral("Imprimir Formato Gráfico"),
                                        QStringLiteral("Imprimir Formato Gráfico"));
    QToolButton* etiquetas = barra_->add("btnEtiquetas", QStringLiteral("Imprimir Etiquetas Formato Gráfico"),
                                         QStringLiteral("Imprimir Etiquetas Formato Gráfico"));
    connect(imprimir, &QToolButton::clicked, this, [this] { Imprime(); });
    connect(etiquetas, &QToolButton::clicked, this, [this] { ImprimeEtiquetas(); });
    barras_ = barra_->add("btnCodigoBarras", QStringLiteral("Utilizar código de barras"),
                          QStringLiteral("Utilizar código de barras"));
    // A switch, not an action: its state is read in columnaDejada each time a code is left.
    barras_->setCheckable(true);
    connect(eliminar, &QToolButton::clicked, this, [this] { Elimina(); });
    connect(buscar, &QToolButton::clicked, this, [this] { Busca(); });
    connect(articulos, &QToolButton::clicked, this, [this] {
        // The opener is taken from the registry at each click, and an empty one ends here, as does
        // a note without lines, which has no code to open.
        const auto& muestra = registry::entradas().TFRMArticulos.Muestra;
        if (!muestra || !lin_->isActive() || lin_->isEmpty()) return;
        const QString codigo = (*lin_)["CODIGO_RECAMBIO"].asString();
        ui::guard([&] { muestra(this, codigo); });
    });
    articulos->setEnabled(bool(registry::entradas().TFRMArticulos.Muestra));
    barra_->addHelpAndExit([] { TFHelp::MuestraTema(kAyudaAlbaranes); }, this, "btnAyuda", "btnSalir", "Ayuda",
                           [this] { close(); });

    // The header.
    auto* cabecera = new QGroupBox(this);
    auto* fc = new QGridLayout(cabecera);
    // Puts the label in column col and the editor in col + 1: FECHA, given 0 and 2, has its label
    // in column 2 and its editor in column 3. An empty label leaves its cell free, so LKORIGEN
    // lands in column 3 of row 2. The object name, "DBEdit" plus the field, is what edit()
    // searches for.
    auto editCab = [&](const char* campo, const char* etiqueta, int fila, int col, bool soloLectura = false) {
        auto* e = new ui::DbEdit(cabecera);
        e->setObjectName(QString("DBEdit") + campo);
        e->bind(origenCab, campo);
        if (soloLectura) e->setFixedReadOnly(true);
        if (*etiqueta) fc->addWidget(new QLabel(QString::fromUtf8(etiqueta), cabecera), fila, col);
        fc->addWidget(e, fila, col + 1);
        return e;
    };
    editCab("NUMERO", "Número", 0, 0, true);
    editCab("FECHA", "Fecha", 0, 2);
    editCab("DESCRIPCION", "Descripción", 1, 0);
    editCab("ALMACEN_ORIGEN", "Origen", 2, 0);
    editCab("LKORIGEN", "", 2, 2, true);
    editCab("ALMACEN_DESTINO", "Destino", 3, 0);
    editCab("LKDESTINO", "", 3, 2, true);
    auto* cerrado = new ui::DbCheckBox("OK", cabecera);
    cerrado->setObjectName("DBCheckBoxCERRADO");
    cerrado->bind(origenCab, "CERRADO");
    // Disabled for good: it shows whether the note is closed and cannot be ticked here.
    cerrado->setEnabled(false);
    fc->addWidget(cerrado, 0, 4);

    lineas_ = gridNota(dm.Origen("TLineasAlbaran"), "DBGrid1", this);
    series_ = gridNota(dm.Origen("TLineasAlbaranSeries"), "DBGrid2", this);
    auto* panelLineas = new QGroupBox(this);
    panelLineas->setObjectName("pnLineas");
    (new QVBoxLayout(panelLineas))->addWidget(lineas_);
    auto* panelSeries = new QGroupBox(this);
    panelSeries->setObjectName("pnSeries");
    (new QVBoxLayout(panelSeries))->addWidget(series_);
    auto* cuerpo = new QHBoxLayout;
    cuerpo->addWidget(panelLineas, 3);
    cuerpo->addWidget(panelSeries, 1);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(barra_);
    v->addWidget(cabecera);
    v->addLayout(cuerpo, 1);
    resize(980, 600);

    // The navigator follows the grid with the focus, the headers otherwise;
    // after its insert the number field has the focus.
    barra_->navigator()->followFocus(this, origenCab);
    connect(barra_->navigator(), &ui::DbNavigator::clicked, this, [this](ui::DbNavigator::Button b) {
        // Only for an insert on the notes. When the navigator is on the lines or serials, the
        // focus stays in their grid.
        if (b == ui::DbNavigator::Insert && barra_->navigator()->dataset() == cab_)
            if (ui::DbEdit* e = edit("NUMERO")) e->setFocus();
    });
    connect(lineas_, &ui::DataGrid::cellLeft, this, [this](int, int, const QString& campo) { columnaDejada(campo); });
    auto* teclas = new ui::DataWindowKeys(this, barra_->navigator());
    teclas->setHelp([] { MuestraAyuda(kAyudaAlbaranes); });
    teclas->addKey(QKeyCombination(Qt::Key_F7), [this] { Busca(); });
    // Hands over the dataset the navigator is on at that moment, not always the lines, and does
    // nothing if it is closed.
    teclas->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_O), [this] {
        const auto& rapido = registry::entradas().TFRMArticulosRapido.Muestra;
        db::Dataset* d = barra_->navigator()->dataset();
        if (rapido && d && d->isActive()) rapido(this, *d);
    });
    // No customer belongs to a warehouse note: Ctrl+L only stays away from the controls.
    teclas->addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_L), [] {});
    teclas->addKey(QKeyCombination(Qt::Key_F3), [this] {
        auto* e = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
        // The focus may be in a grid, in another window or in an editor without a field; in those
        // cases F3 does nothing.
        if (!e || e->window() != this || !e->link().field()) return;
        db::Dataset& d = e->link().field()->dataset();
        // Clears only in a record already being edited, so F3 by itself never starts an edit.
        if (d.isEditing()) e->link().field()->clear();
    });

    // The lock on the warehouses depends on the current note and on whether it has lines, so it is
    // worked out again when the note changes, when the lines change and when their dataset opens
    // or closes.
    connect(dm.Origen("TAlbaranes"), &db::DataSource::scrolled, this, [this] { ajustaAlmacenes(); });
    connect(dm.Origen("TLineasAlbaran"), &db::DataSource::dataChanged, this, [this] { ajustaAlmacenes(); });
    connect(dm.Origen("TLineasAlbaran"), &db::DataSource::activeChanged, this, [this] { ajustaAlmacenes(); });

    // A serial typed in belongs to its line's invoice too.
    serieNueva_ = db::ScopedHandler(*ser_, db::DatasetEvent::AfterInsert, [this](db::Dataset& s) {
        // With no line to belong to, the new serial is left as it is.
        if (!lin_->isActive() || lin_->isEmpty()) return;
        // The names differ between the two datasets: the line's SERIE is the series of its invoice
        // and goes to SERIE_FACTURA, while the serial number itself is NSERIE.
        s["SERIE_FACTURA"].setValue((*lin_)["SERIE"].value());
        s["FACTURA"].setValue((*lin_)["FACTURA"].value());
    });
    // The line's rules make its serial rows: the grid shows them.
    lineaGuardada_ = db::ScopedHandler(*lin_, db::DatasetEvent::AfterPost, [this](db::Dataset&) {
        // Skipped while a serial is being edited, as a refresh would disturb the row in hand, and
        // while the serials are closed, as during the closing of the window.
        if (ser_->isActive() && !ser_->isEditing()) ser_->refresh();
    });
    // Notes, then lines, then serials, each dataset after the one it hangs from. done() goes the
    // other way.
    cab_->open();
    lin_->open();
    ser_->open();
    // The window starts on the last note.
    cab_->last();
    // Nothing of this window's start is left pending on the connection.
    db::Transaction& t = dm.DatabaseMAESTROS.defaultTransaction();
    if (t.isActive()) t.commit();
    ponColumnas(lineas_, kColumnasLineas);
    ponColumnas(series_, kColumnasSeries);
    // The user's column layout of the lines, the factory one copied when there is none.
    const QString usuario = utils::GetFicheroGrid(kRejillaLineas),
                  fabrica = utils::GetFicheroGridOriginal(kRejillaLineas);
    lineas_->setLayoutFiles(usuario, fabrica);
    // Comes before loadLastLayout, so that a user without a layout gets the factory one on the
    // very first opening. An existing user file is left alone, and with neither file nothing is
    // copied.
    if (!QFileInfo::exists(usuario) && QFileInfo::exists(fabrica)) QFile::copy(fabrica, usuario);
    lineas_->loadLastLayout();
    // Sets the lock once with everything open, whatever signals came during the opening.
    ajustaAlmacenes();
}

// The handlers are dropped first: they capture this window, while the datasets live on in the data
// module. The datasets are closed here only when done() did not get to its end, which cerrada_
// records.
TFAlbaranes::~TFAlbaranes() {
    serieNueva_ = {};
    lineaGuardada_ = {};
    if (!cerrada_) db::closeUnsaved({ser_, lin_, cab_});
}

// Returns null when no editor was made for the column, so callers test the result.
ui::DbEdit* TFAlbaranes::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit" + columna); }

// Locks or frees origin and destination. The lock is set on the field as well as on its editor, so
// it also holds for writes that do not come through the editor. Deleting the last line frees both
// again, unless the header itself cannot be modified, in which case the editors stay read-only.
void TFAlbaranes::ajustaAlmacenes() {
    if (!cab_->isActive()) return;
    const bool conLineas = lin_->isActive() && !lin_->isEmpty();
    for (const char* campo : {"ALMACEN_ORIGEN", "ALMACEN_DESTINO"}) {
        (*cab_)[campo].setReadOnly(conLineas);
        if (ui::DbEdit* e = edit(campo)) e->setReadOnly(conLineas || !cab_->canModify());
    }
}

// Looks the article up when the cursor leaves the code cell. A line that is not being edited is
// skipped, so moving across the grid with the arrows changes nothing. The search gets the user's
// warehouse, the line's dataset and the state of the bar code button.
void TFAlbaranes::columnaDejada(const QString& campo) {
    if (campo != QLatin1String("CODIGO_RECAMBIO") || !lin_->isEditing()) return;
    ui::guard([&] { dm_.Articulos().BuscaRecambios(ParametrosUsuario.Almacen, *lin_, 1, true, barras_->isChecked()); });
}

void TFAlbaranes::Elimina() {
    // With the focus in the lines this is the current line, in the serials the current serial, and
    // otherwise the whole note.
    db::Dataset* d = barra_->navigator()->dataset();
    if (!d || !d->isActive() || d->isEmpty()) return;
    ui::guard([d] { d->deleteRecord(); });
}

// Posts what is being edited, from the serials up to the header and then the articles. The serials
// go before the lines because the handler after a line's post refreshes them only if they are not
// being edited. The first failure is shown, leaves the rest unposted and gives false, which stops
// the printing.
bool TFAlbaranes::guardaPendientes() {
    return ui::guard([this] {
        for (db::Dataset* d : {ser_, lin_, cab_, static_cast<db::Dataset*>(dm_.TArticulos)})
            if (d && d->isActive() && d->isEditing()) d->post();
    });
}

namespace {

// The template and outputs chosen in the chooser on `carpeta`; false when
// none was or the outputs hold the cancel one.
bool eligeFormato(QWidget* ventana, const QString& carpeta, QString& formato, TSalidasImpresion& salidas,
                  int& exportacion) {
    TFSelInformeFormato sel(ventana);
    // Only 1 means a choice was made; on anything else the three results stay as the caller set
    // them.
    if (sel.SeleccionaNombreFormato(carpeta) != 1) return false;
    formato = sel.FormatoSeleccionado;
    salidas = sel.SalidasImpresion;
    exportacion = sel.formatoExportacion();
    // The results are already filled when this is tested, so after a false they may hold a choice
    // that must not be used. Both callers leave at once.
    return !formato.isEmpty() && !salidas.vacio() && !salidas.contiene(tsiCancelar);
}

// Relative, with a slash at its end. The chooser needs it behind the base folder of documents or
// of labels, while the print calls receive it alone.
const char* const kCarpetaAlbaranes = "Almacén/Albaranes de Almacén/";

// Warehouse notes and their labels have no archive name of their own, and
// the output keeps the last document's for them: the user is asked for a
// file instead of writing over that document's PDF.
void sinNombreArchivado() {
    // The output object is shared by the whole program, so what is cleared here would otherwise
    // still be there from an earlier document.
    output::SalidaDocumentos& s = output::SalidaDocumentos::instancia();
    s.archivoPdf.clear();
    s.titulo.clear();
    s.codigo.clear();
}

}  // namespace

void TFAlbaranes::Imprime() {
    // The edits are posted before anything is read, so the number and the printed data are those
    // of the saved note.
    if (!guardaPendientes() || !cab_->isActive() || cab_->isEmpty()) return;
    const db::Value numero = (*cab_)["NUMERO"].value();
    // The print window on this note's number, when the program has it.
    if (const auto& imprime = registry::entradas().TFImpAlbaranesAlmacen.SeleccionaDocumento) {
        // When this opener is registered it takes over completely: the chooser below is only
        // reached without it.
        ui::guard([&] { imprime(this, int(numero.asInt())); });
        return;
    }
    ui::guard([&] {
        const QString carpeta = QString::fromUtf8(kCarpetaAlbaranes);
        QString formato;
        TSalidasImpresion salidas;
        int exportacion = -1;
        // Leaves the lambda only; nothing has been cleared or printed yet.
        if (!eligeFormato(this, output::formatosDocumentos() + carpeta, formato, salidas, exportacion)) return;
        sinNombreArchivado();
        ImprimeDocumento(carpeta, formato, "WHERE (!NUMERO = :Num)", exportacion, {numero}, salidas, {});
    });
}

// Works like the fallback of Imprime, with one step more: the label rows have to exist before the
// template can print them.
void TFAlbaranes::ImprimeEtiquetas() {
    if (!guardaPendientes() || !cab_->isActive() || cab_->isEmpty()) return;
    const int numero = int((*cab_)["NUMERO"].asInt());
    ui::guard([&] {
        // Made before the chooser opens, so the rows are there even if the user then cancels it.
        dm_.LineasStock().GeneraEtiquetasAlbaranes("LINEAS_ALBARANES_ALM", "NUMERO", numero);
        const QString carpeta = QString::fromUtf8(kCarpetaAlbaranes);
        QString formato;
        TSalidasImpresion salidas;
        int exportacion = -1;
        if (!eligeFormato(this, output::formatosEtiquetas() + carpeta, formato, salidas, exportacion)) return;
        sinNombreArchivado();
        // The label rows are picked by user, not by note number: the parameter is the current
        // user, for whom they were just made.
        ImprimeEtiqueta(carpeta, formato, "WHERE (!OPERADOR = :OPERADOR)", exportacion,
                        {db::Value(ParametrosUsuario.Usuario)}, salidas, {});
    });
}

// Searches by the field under the cursor when that makes sense, and with the general lookup
// otherwise.
void TFAlbaranes::Busca() {
    ui::guard([this] {
        TVLoc v(this);
        auto* e = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
        // The focused editor counts only if it is in this window, shares the navigator's source
        // and the navigator is on the notes. From a grid the general lookup is used.
        const bool propio = e && e->window() == this && e->link().source() == barra_->navigator()->dataSource() &&
                            barra_->navigator()->dataset() == cab_;
        const int r = propio ? v.Busca("MAESTROS", "CABECERAS_ALBARANES_ALMACEN", e->link().fieldName())
                             : v.Localiza("MAESTROS", "CABECERAS_ALBARANES_ALMACEN", {});
        // Only 1 moves to another note. The key is numeric, so the chosen text is converted before
        // the search.
        if (r == 1) cab_->findKey({db::Value(v.Clave->text().toLongLong())});
    });
}

// Runs however the dialog ends. Clearing the focus first makes the editor in use hand over its
// text. If a dataset refuses to close, the error is shown and the method returns without calling
// QDialog::done, so the window stays open.
void TFAlbaranes::done(int r) {
    if (QWidget* f = focusWidget()) f->clearFocus();
    for (db::Dataset* d : {ser_, lin_, cab_})
        if (d->isActive() && !ui::guard([d] { d->close(); })) return;
    // Only after the closing, so the handlers still work if the window has to stay open.
    serieNueva_ = {};
    lineaGuardada_ = {};
    cerrada_ = true;
    QDialog::done(r);
}

// Asks for a range and leaves its use to the caller, who reads pNum and uNum after an accepted
// dialog. The two numbers are not compared with each other here.
TSelAlbAmacenDlg::TSelAlbAmacenDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("SelAlbAmacenDlg");
    setWindowTitle(QStringLiteral("Eliminar Albaranes de Almacén"));
    pNum = new QLineEdit("0", this);
    pNum->setObjectName("pNum");
    uNum = new QLineEdit("0", this);
    uNum->setObjectName("uNum");
    // The upper limit is the largest 32-bit signed integer, so a number accepted by the validator
    // fits in an int.
    for (QLineEdit* e : {pNum, uNum}) e->setValidator(new QIntValidator(0, 2147483647, e));
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Primer número de albarán"), pNum);
    campos->addRow(QStringLiteral("Ultimo número de albarán"), uNum);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with the help role neither accepts nor rejects, so the range typed stays on screen
    // while the help is read.
    auto* ayuda = botones->addButton("&Ayuda", QDialogButtonBox::HelpRole);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { MuestraAyuda(kAyudaEliminar); });
    auto* teclas = new ui::KeyFilter(this, this);
    teclas->onKey(QKeyCombination(Qt::Key_F1), [] { MuestraAyuda(kAyudaEliminar); });
    auto* v = new QVBoxLayout(this);
    v->addLayout(campos);
    v->addWidget(botones);
}

}  // namespace stock
