/*
 * Four catalogue windows, for brands, models, families and documents, built on TFTablaMaestra,
 * which supplies the dataset, its data source, the grid and the bar. The constructors add editors,
 * buttons or a search box, and the handlers then work on the shared datasets of the data module.
 * Because those datasets outlive a window, the done overrides restore or close what the window
 * changed, and their order relative to the base done matters. Database work mostly runs inside
 * ui::guard, whose result tells whether it succeeded.
 */
#include "listings/catalogue.h"

#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace listings {

// ---- brands -------------------------------------------------------------

namespace {

// "Empresa de Garantía": its list is made again each time it drops down.
class ComboEmpresas : public ui::DbComboBox {
public:
    ComboEmpresas(TFMarcas* marcas, QWidget* parent) : ui::DbComboBox(parent), marcas_(marcas) {}
    void showPopup() override {
        // The refill comes before the base call, so the popup opens on the names matching the text
        // typed so far.
        marcas_->RellenaEmpresas();
        ui::DbComboBox::showPopup();
    }

private:
    TFMarcas* marcas_;
};

}  // namespace

TFMarcas::TFMarcas(TDM& dm, QWidget* parent) : TFTablaMaestra(dm, Miembro("TFMarcas"), parent) {
    db::DataSource* origen = this->origen();
    db::DataSource* condiciones = dm.Origen("TCondiciones");
    // The lookup combos below take their choices from this table, so it is opened along with the
    // window; done closes it.
    dm.TCondiciones->open();

    auto* lado = new QGridLayout;
    // Next free grid row: labels and editors take one each, so the three combos fill rows 0 to 5,
    // the company 6 and 7, the logo 8 and 9 and the button 10, and row 11 takes the stretch.
    int fila = 0;
    const std::pair<const char*, const char*> combos[] = {
        {"CONDICION_NORMAL", "Condción Reparaciones Normales"},
        {"CONDICION_GARANTIA", "Condción para Reparacioines en Garantía"},
        {"CONDICION_CADENCIA", "Condción para Reparación en Cadencia"},
    };
    for (const auto& [columna, etiqueta] : combos) {
        auto* c = new ui::DbLookupCombo(this);
        c->setObjectName(QString("DBLookup_") + columna);
        c->setList(condiciones, "CONDICION", "C_DESCRIPCION");
        c->bind(origen, columna);
        lado->addWidget(new QLabel(QString::fromUtf8(etiqueta), this), fila++, 0);
        lado->addWidget(c, fila++, 0);
    }
    empresa_ = new ComboEmpresas(this, this);
    empresa_->setObjectName("cbEmpresaGarantia");
    empresa_->setEditable(true);
    empresa_->bind(origen, "EMPRESA_GARANTIA");
    lado->addWidget(new QLabel("Empresa de Garantía", this), fila++, 0);
    lado->addWidget(empresa_, fila++, 0);
    logo_ = new ui::DbImage(this);
    logo_->setObjectName("DBImageLogo");
    logo_->setMinimumSize(160, 100);
    logo_->bind(origen, "LOGO_MARCA");
    lado->addWidget(new QLabel("Logotipo", this), fila++, 0);
    lado->addWidget(logo_, fila++, 0);
    auto* cargar = new QPushButton("Cargar logotipo del disco", this);
    cargar->setObjectName("bCargarLogo");
    connect(cargar, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, {}, {}, "Bitmaps (*.bmp)");
        if (!f.isEmpty()) CargaLogotipo(f);
    });
    lado->addWidget(cargar, fila++, 0);
    lado->setRowStretch(fila, 1);
    cuerpo()->addLayout(lado, 2);
    resize(820, 520);
}

ui::DbLookupCombo* TFMarcas::cbCondicion(const QString& columna) const {
    return findChild<ui::DbLookupCombo*>("DBLookup_" + columna);
}

// Lists the customers whose name contains the typed text, ignoring case: "acme" searches for
// %ACME%. With no text the filter is left out and the whole customer list is offered.
void TFMarcas::RellenaEmpresas() {
    ui::guard([this] {
        const QString texto = empresa_->currentText();
        QString sql = "SELECT NOMBRE FROM CLIENTES";
        db::Params p;
        if (!texto.isEmpty()) {
            sql += " WHERE UPPER(NOMBRE) LIKE :PATRON";
            p = {{"PATRON", "%" + texto.toUpper() + "%"}};
        }
        db::Query q(dm_.DatabaseMAESTROS, sql);
        q.setParams(p);
        q.execute();
        QStringList nombres;
        while (q.next()) nombres << q.value(0).asString();
        // Rebuilding the list would otherwise signal changes the user did not make. The names are
        // already fetched at this point, so a query that throws leaves the old list in place.
        const QSignalBlocker quieto(empresa_);
        empresa_->clear();
        empresa_->addItems(nombres);
        // Filling an empty combo selects its first item, which would replace what was typed; the
        // selection is dropped and the saved text put back.
        empresa_->setCurrentIndex(-1);
        empresa_->setEditText(texto);
    });
}

void TFMarcas::CargaLogotipo(const QString& fichero) {
    ui::guard([&] {
        db::Dataset& m = dataset();
        // The image goes into the current record, so the record is put in edit state first.
        // Nothing is posted here; the change stays pending with the record.
        if (!m.isEditing()) m.edit();
        logo_->loadFile(fichero);
    });
}

void TFMarcas::done(int r) {
    TFTablaMaestra::done(r);
    // The base call decides whether the table closes. While it is still open the window's combos
    // still need the conditions, so they are closed only after it.
    if (!dataset().isActive()) ui::guard([this] { dm_.TCondiciones->close(); });
}

// ---- models -------------------------------------------------------------

TFModelos::TFModelos(TDM& dm, QWidget* parent) : TFTablaMaestra(dm, Miembro("TFModelos"), parent) {
    etiqueta_ = new QLabel("Buscar Por Marca", barra());
    etiqueta_->setObjectName("lBusca");
    busca_ = new QLineEdit(barra());
    busca_->setObjectName("eBusca");
    barra()->addWidget(etiqueta_);
    barra()->addWidget(busca_);
    connect(busca_, &QLineEdit::textChanged, this, &TFModelos::Busca);
    // A title click picks one of the table's own indexes through OrdenaPor, so the grid's sorting
    // is turned off.
    grid()->setSortOnTitleClick(false);
    connect(grid(), &ui::DataGrid::titleClicked, this, [this](int, const QString& campo) { OrdenaPor(campo); });
    // The navigator takes the grid's data source when the grid gets the focus.
    navegador()->followFocus(this, nullptr);
}

// Switches index and label together, so that the search box always looks in the column it names.
// Clearing the box after the switch fires Busca with empty text, which moves to the first record
// in the new order. Other columns change nothing.
void TFModelos::OrdenaPor(const QString& campo) {
    auto* t = static_cast<db::TableDataset*>(&dataset());
    ui::guard([&] {
        if (campo == QLatin1String("LKMARCA")) {
            t->setIndexName("PK_MODELOS");
            etiqueta_->setText("Buscar Por Marca");
            busca_->clear();
        } else if (campo == QLatin1String("MODELO")) {
            t->setIndexName("IDX_MODELOS_MOD");
            etiqueta_->setText("Buscar Por Modelo");
            busca_->clear();
        }
    });
}

void TFModelos::Busca(const QString& texto) {
    db::Dataset& t = dataset();
    if (!t.isActive()) return;
    ui::guard([&] {
        if (texto.isEmpty()) t.first();
        else t.findNearest({db::Value(texto)});
    });
}

void TFModelos::changeEvent(QEvent* e) {
    // Opens the table again if it was closed while another window was active; the window losing
    // activation does not trigger it.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !dataset().isActive())
        ui::guard([this] { dataset().open(); });
    TFTablaMaestra::changeEvent(e);
}

void TFModelos::done(int r) {
    TFTablaMaestra::done(r);
    // The table is shared and the constructor sets no index, so the brand order is restored here
    // to match the label the next window starts with. It waits until the table is closed.
    if (!dataset().isActive())
        ui::guard([this] { static_cast<db::TableDataset&>(dataset()).setIndexName("PK_MODELOS"); });
}

// ---- families -----------------------------------------------------------

TFFamilias::TFFamilias(TDM& dm, QWidget* parent) : TFTablaMaestra(dm, Miembro("TFFamilias"), parent) {
    db::DataSource* origen = this->origen();
    auto* lado = new QVBoxLayout;
    auto* tpv = new ui::DbCheckBox("Incluir artículos de esta familia en el TPV", this);
    tpv->setObjectName("DBCheckTPV");
    tpv->bind(origen, "TPV");
    imagen_ = new ui::DbImage(this);
    imagen_->setObjectName("DBImagenTPV");
    imagen_->setMinimumSize(160, 120);
    imagen_->bind(origen, "IMAGEN");
    auto* cargar = new QPushButton("Cargar Imagen", this);
    cargar->setObjectName("bCargarImagen");
    cargar->setToolTip("Cargar Imagen desde Archivo");
    connect(cargar, &QPushButton::clicked, this, [this] {
        // Checked before the dialog, so nobody chooses a file that could not be loaded.
        // CargaImagen checks again because it can be called without this button.
        if (!dataset().isEditing()) return;
        const QString f = QFileDialog::getOpenFileName(this, {}, {}, "Imágenes (*.bmp *.png *.jpg *.jpeg)");
        if (!f.isEmpty()) CargaImagen(f);
    });
    lado->addWidget(tpv);
    lado->addWidget(new QLabel("Imagen TPV", this));
    lado->addWidget(imagen_);
    lado->addWidget(cargar);
    lado->addStretch(1);
    cuerpo()->addLayout(lado);
    resize(900, 480);
}

void TFFamilias::done(int r) {
    // Takes the focus from the current editor first, so its focus-out handling has run before the
    // record's state is tested.
    if (QWidget* f = focusWidget()) f->clearFocus();
    db::Dataset& ds = dataset();
    // A pending record with a family code is posted before closing. If the post fails, the base
    // done is not reached and the window stays open with the data.
    if (ds.isActive() && ds.isEditing() && !ds["FAMILA"].isNull())
        if (!ui::guard([&] { ds.post(); })) return;
    TFTablaMaestra::done(r);
}

void TFFamilias::CargaImagen(const QString& fichero) {
    if (!dataset().isEditing()) return;
    ui::guard([&] { imagen_->loadFile(fichero); });
}

// ---- documents ----------------------------------------------------------

TFDocumentos::TFDocumentos(TDM& dm, QWidget* parent) : TFTablaMaestra(dm, Miembro("TFDocumentos"), parent) {
    busca_ = new QLineEdit(barra());
    busca_->setObjectName("eBusca");
    barra()->addWidget(busca_);
    boton_ = anadeBoton("btnBuscarDocumento", "Buscar", "Buscar Documento");
    boton_->setCheckable(true);
    connect(boton_, &QToolButton::toggled, this, [this](bool abajo) {
        if (abajo) Busca();
        else TerminaBusqueda();
    });
    teclas().addKey(QKeyCombination(Qt::ControlModifier, Qt::Key_B), [this] { Busca(); });
    teclas().setDelete([this] { BorraSeleccionado(); });
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] { AbreDocumento(); });
}

// Judged by the grid's model rather than the button, because Ctrl+B and BuscaFichaModelo search
// without pressing it.
bool TFDocumentos::buscando() const { return grid()->datasetModel()->source() != origen(); }

// Shows the matches in the grid through a model over qDocumentos, on a silver background. Empty
// text becomes %%, which matches any document whose name is not null.
void TFDocumentos::Busca() {
    ui::guard([this] {
        db::QueryDataset* q = dm_.qDocumentos;
        q->close();
        q->setSql("SELECT * FROM DOCUMENTOS WHERE UPPER(DOCUMENTO) LIKE :PATRON");
        q->setParams({{"PATRON", "%" + busca_->text().toUpper() + "%"}});
        q->open();
        auto* modelo = new ui::DatasetModel(dm_.Origen("qDocumentos"), this);
        ui::DatasetModel* antes = grid()->datasetModel();
        grid()->setDatasetModel(modelo);
        // A model left by an earlier search is discarded, but the base window's own model is kept,
        // since TerminaBusqueda puts it back.
        if (antes != this->modelo()) antes->deleteLater();
        grid()->setStyleSheet("QTableView { background-color: silver; }");
    });
}

void TFDocumentos::TerminaBusqueda() {
    ui::guard([this] {
        dm_.qDocumentos->close();
        ui::DatasetModel* antes = grid()->datasetModel();
        grid()->setDatasetModel(modelo());
        if (antes != modelo()) antes->deleteLater();
        grid()->setStyleSheet("QTableView { background-color: white; }");
    });
}

// Runs the search before the modal loop, so the window appears with the matches for the model.
int TFDocumentos::BuscaFichaModelo(const QString& Modelo) {
    busca_->setText(Modelo);
    Busca();
    return exec();
}

void TFDocumentos::AbreDocumento() {
    // Taken from the grid's present model, so a double click opens the right row both in the full
    // table and in search results.
    db::Dataset* d = grid()->datasetModel()->dataset();
    if (!d || !d->isActive() || d->isEmpty()) return;
    const QString fichero = (*d)["SITUACION"].asString();
    if (fichero.isEmpty()) return;
    // Handed to the desktop as a document, never started as a program.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fichero)))
        ui::Messages::error(QString("No se puede abrir «%1».").arg(fichero));
}

// Search rows come from a query, so the record is located in the table by DOCUMENTO and deleted
// there; refreshing the query then removes it from the grid. If it is not found, nothing is
// deleted. No confirmation is asked here; Elimina does that.
void TFDocumentos::BorraSeleccionado() {
    ui::guard([this] {
        db::Dataset& t = dataset();
        if (buscando()) {
            db::Dataset* q = dm_.qDocumentos;
            if (q->isEmpty()) return;
            const db::Value documento = (*q)["DOCUMENTO"].value();
            if (!t.locate("DOCUMENTO", {documento})) return;
            t.deleteRecord();
            q->refresh();
        } else {
            t.deleteRecord();
        }
    });
}

void TFDocumentos::Elimina() {
    if (ui::Messages::askYes(miembro().preguntaBorrar)) BorraSeleccionado();
}

void TFDocumentos::done(int r) {
    // Closed before the base done, so no search results stay open in the data module after the
    // window.
    ui::guard([this] { dm_.qDocumentos->close(); });
    TFTablaMaestra::done(r);
}

}  // namespace listings
