/*
 * Builds and runs a one-page modal card over the article datasets shared through the data module.
 * The constructor lays out the widgets, applies read-only mode where needed and then opens the
 * datasets. Muestra places the article dataset on the code of a document line, or starts a new
 * record from that line, before it enters the modal loop. Leaving goes through done, which saves
 * and closes; the destructor closes without saving when done never succeeded. The cerrada_ flag
 * keeps those two paths from closing twice.
 */
#include "articles/quick_article.h"

#include "articles/article_figures.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/startup/restrictions.h"
#include "core/windows/help_viewer.h"
#include "datamodule/areas/customers.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace articles {

namespace {

const char* const kAyudaRapida = "VentanadeEntradaRapidadeArticulo.html";

// Designated initialisers have to follow the order in which DefinicionFicha declares its members,
// so a new entry goes in at its declared place and not simply at the end.
const cards::DefinicionFicha kFichaRapida{.nombre = "FRMArticulosRapido",
                                          .titulo = QStringLiteral("Entrada Rápida de Artículo"),
                                          .origen = "TArticulos",
                                          .ayuda = kAyudaRapida,
                                          .barraPropia = true,
                                          .preguntaTeclas = QStringLiteral("¿Desea eliminar este dato"),
                                          .ancho = 900,
                                          .alto = 600};

}  // namespace

// origen_ belongs to the base class, which is complete by the time partes_ is initialised. The
// callback leads picture files back to CargaImagen of this window, so partes_ must not outlive it.
TFRMArticulosRapido::TFRMArticulosRapido(TDM& dm, QWidget* parent)
    : cards::MarcoFicha(dm, kFichaRapida, parent), partes_{this,    origen_,
                                                           this,    [this](const QString& f) { CargaImagen(f); },
                                                           nullptr, {}} {
    // The widgets must exist before abre runs: it finds the family combo and both grids by object
    // name and prepares the grids gathered in rejillas_. Called the other way round, those lookups
    // would give null and the lists would be skipped without a message.
    construye();
    // The list names the same four datasets that abre opens; a dataset added there needs adding
    // here too, or it stays out of the read-only mode.
    if (!ModificarArticulos)
        ui::setReadOnlyWhileOpen(this, {dm_.TArticulos, dm_.TArtProv, dm_.TAlmacenes, dm_.TArtInv});
    abre();
    new ui::PositionSaver(this, "FRMArticulosRapido");
}

TFRMArticulosRapido::~TFRMArticulosRapido() {
    // The application object outlives this window. Cutting the connection first keeps focus
    // changes during the teardown from reaching focoMovido on a half-destroyed object.
    disconnect(qApp, nullptr, this, nullptr);
    // Reached with cerrada_ still false when Muestra gave up before exec, for instance. Pending
    // changes are then not saved, and the guard is there because an exception must not leave a
    // destructor.
    if (!cerrada_) ui::guard([this] { cierra(false); });
}

void TFRMArticulosRapido::construye() {
    barra_ = new ui::CardToolbar(navegador(), this);
    barra_->setDeleteQuestion(QStringLiteral("Desea eliminar este dato ?"));
    barra_->setCancelQuestion(QStringLiteral("Anular los cambios efectuados?"));
    barra_->setAction(ui::CardToolbar::New, [this] {
        if (ui::DbEdit* c = edit("CODIGO_ARTICULO")) c->setFocus();
        navegador()->run(ui::DbNavigator::Insert);
    });
    barra_->setAction(ui::CardToolbar::Search, [this] { BuscaArticulo(); });
    QList<BotonArticulo> botones = BotonesComunes();
    botones << BotonArticulo{"btnInformes", "Informes", "Informes Cliente", -1, [this] { InformesArticulo(); }}
            << BotonArticulo{"btnAyuda", "?", "Indice de la Ayuda", -1, [] { TFHelp::MuestraTema(kAyudaRapida); }}
            << BotonArticulo{"btnSalir", "Salir", "Salir", -1, [this] { done(QDialog::Accepted); }};
    usaBarra(CreaBarraArticulo(this, barra_, botones));
    // The report window is an optional registry entry. With nothing registered the button stays
    // disabled, and InformesArticulo tests the entry again before calling it.
    if (QToolButton* t = boton("btnInformes"))
        t->setEnabled(bool(registry::entradas().TFSelArticulos.SeleccionaInforme));

    auto* cuerpo = new QWidget(this);
    cuerpo->setObjectName("PanelCuerpo");
    auto* l = new QGridLayout(cuerpo);
    // fila serves twice: as the number of rows the right-hand column spans from row 0, and as the
    // row that holds the two grids. With fila = 8 the right column covers rows 0 to 7 and the
    // grids take row 8 across columns 0 to 4.
    const int fila = CreaPreciosArticulo(partes_, cuerpo, l);
    auto* derecha = new QGridLayout;
    int fd = CreaFamiliaIvaArticulo(partes_, cuerpo, derecha, 0);
    auto* control = new ui::DbCheckBox("Controlar Stock", cuerpo);
    control->setObjectName("DBCheckCONTROL_STOCK");
    control->bind(origen_, "CONTROL_STOCK");
    derecha->addWidget(control, fd++, 0, 1, 3);
    derecha->addWidget(RotuloArticulo("Notas", cuerpo), fd++, 0);
    auto* notas = new ui::DbMemo(cuerpo);
    notas->setObjectName("DBMemoNOTAS");
    notas->bind(origen_, "NOTAS");
    derecha->addWidget(notas, fd++, 0, 1, 5);
    l->addLayout(derecha, 0, 4, fila, 1);

    auto* grids = new QHBoxLayout;
    auto* va = new QVBoxLayout;
    va->addWidget(RotuloArticulo("Almacenes", cuerpo));
    va->addWidget(CreaRejillaArticulo(dm_, "DBGridAlmacenes", "TAlmacenes",
                                      {"LKNOMBRE_ALMACEN", "ALMACEN", "SITUACION", "STOCK"},
                                      {{"LKNOMBRE_ALMACEN", "ALMACEN"}, {"ALMACEN", "AL"}}, rejillas_));
    auto* vc = new QVBoxLayout;
    vc->addWidget(RotuloArticulo("Compras", cuerpo));
    ui::DataGrid* proveedores = CreaRejillaArticulo(dm_, "DBGridProveedores", "TArtProv",
                                                    {"DEFECTO", "PROVEEDOR", "PRECIO", "PLAZO", "REF_PROVEEDOR"},
                                                    {{"DEFECTO", "D"}, {"PRECIO", "COSTE"}}, rejillas_);
    proveedores->setToolTip("Doble click para asignar proveedor por defecto");
    // Double click is left out of the edit triggers because it assigns the default supplier;
    // otherwise the same gesture would also open a cell editor.
    proveedores->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(proveedores, &QAbstractItemView::doubleClicked, this,
            [this] { ui::guard([this] { ProveedorPorDefecto(); }); });
    vc->addWidget(proveedores);
    grids->addLayout(va, 1);
    grids->addLayout(vc, 1);
    l->addLayout(grids, fila, 0, 1, 5);

    // The header is built after the body, as the tab order goes.
    monta(cuerpo, [this] { return CreaCabeceraArticulo(partes_, false); });
    connect(qApp, &QApplication::focusChanged, this, &TFRMArticulosRapido::focoMovido);
    teclas().addKey(QKeyCombination(Qt::Key_F7), [this] { BuscaArticulo(); });
}

// Fills the pick lists and opens the datasets. Each list is loaded under its own guard, so a
// failed read costs that list only and the rest of the method still runs.
void TFRMArticulosRapido::abre() {
    QStringList familias;
    ui::guard([&] { dm_.Clientes().CargaComboTabla("FAMILIAS", "FAMILA", familias); });
    if (ui::DbComboBox* f = combo("FAMILIA")) f->setItems(familias);
    AbreDatasetsArticulo({dm_.TArticulos, dm_.TArtProv, dm_.TAlmacenes, dm_.TArtInv}, abiertos_);
    PreparaRejillas(rejillas_);
    if (ui::DataGrid* g = grid("DBGridAlmacenes")) {
        g->datasetModel()->setColumnReadOnly("ALMACEN", true);
        // STOCK can be typed only when the EditarStock parameter is on, while ALMACEN is locked in
        // either case.
        g->datasetModel()->setColumnReadOnly("STOCK", !Parametros.EditarStock);
    }
    QStringList nombres;
    ui::guard([&] { dm_.Clientes().CargaComboTabla("PROVEEDORES", "NOMBRE", nombres); });
    if (ui::DataGrid* g = grid("DBGridProveedores")) g->datasetModel()->setPickList("PROVEEDOR", nombres);
}

void TFRMArticulosRapido::InformesArticulo() {
    const auto& informe = registry::entradas().TFSelArticulos.SeleccionaInforme;
    const db::Dataset& a = *dm_.TArticulos;
    // A first article being inserted counts as a current one even if the table is empty, hence the
    // isEditing test. With no current article the report gets an empty code.
    const QString codigo =
        a.isActive() && (a.isEditing() || !a.isEmpty()) ? a["CODIGO_ARTICULO"].asString() : QString();
    if (informe) ui::guard([&] { informe(this, codigo); });
}

void TFRMArticulosRapido::cierra(bool guarda) { CierraDatasetsArticulo(abiertos_, dm_.TArticulos, guarda, {}); }

// Declining the question does not return early: the window still opens, on whatever record the
// dataset stands at.
int TFRMArticulosRapido::Muestra(db::Dataset& T2) {
    db::Dataset& a = *dm_.TArticulos;
    // The repair orders carry no article of their own.
    // A column the dataset lacks (the repair orders have none of the three) gives nothing.
    auto valor = [&T2](const char* campo) {
        const db::Field* f = T2.findField(campo);
        return f ? f->value() : db::Value();
    };
    // The comparison is by address, so it recognises the data module's own repair order dataset
    // and not another one with the same columns.
    const QString codigo = &T2 == dm_.TReparaciones ? QString() : valor("CODIGO_RECAMBIO").asString();
    bool existe = false;
    ui::guard([&] { existe = a.findKey({db::Value(codigo)}); });
    if (!existe && ui::Messages::askYes(QString::fromUtf8(kPreguntaAltaArticulo))) {
        const bool hecho = ui::guard([&] {
            a.insert();
            a["CODIGO_ARTICULO"].setAsString(codigo);
            a["DESCRIPCION_ARTICULO"].setValue(valor("DESCRIPCION"));
            // A line without a price leaves PRECIO of the new article untouched instead of writing
            // a converted null into it.
            if (!valor("PRECIO").isNull()) a["PRECIO"].setAsMoney(valor("PRECIO").asDouble());
        });
        // A half-filled insert is cancelled so that the shared dataset does not stay in edit mode,
        // and the window is never shown.
        if (!hecho) {
            if (a.isEditing()) a.cancel();
            return QDialog::Rejected;
        }
    }
    return exec();
}

// The qualifier is needed: unqualified, the name would find this member and not the free function.
void TFRMArticulosRapido::BuscaArticulo() { articles::BuscaArticulo(dm_, this, origen_, true); }

void TFRMArticulosRapido::ProveedorPorDefecto() {
    db::Dataset& p = *dm_.TArtProv;
    if (!p.isActive() || p.isEmpty()) return;
    AsignaProveedorDefecto(p, p["PROVEEDOR"].asString());
}

void TFRMArticulosRapido::CargaImagen(const QString& fichero) { CargaImagenArticulo(dm_, partes_.imagen, fichero); }

// Finds widgets by the naming rule of the card: edit("CODIGO_ARTICULO") looks for
// "DBEditCODIGO_ARTICULO". The result is null when no such widget was built, so callers test it.
ui::DbEdit* TFRMArticulosRapido::edit(const QString& columna) const {
    return findChild<ui::DbEdit*>("DBEdit" + columna);
}
ui::DbComboBox* TFRMArticulosRapido::combo(const QString& columna) const {
    return findChild<ui::DbComboBox*>("DBCombo" + columna);
}
ui::DataGrid* TFRMArticulosRapido::grid(const QString& nombre) const { return findChild<ui::DataGrid*>(nombre); }
QLabel* TFRMArticulosRapido::etiqueta(const QString& nombre) const { return findChild<QLabel*>(nombre); }
QToolButton* TFRMArticulosRapido::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

void TFRMArticulosRapido::focoMovido(QWidget* antes, QWidget* ahora) {
    FocoMovidoArticulo(dm_, this, origen_, antes, ahora);
}

bool TFRMArticulosRapido::eventFilter(QObject* watched, QEvent* event) {
    // The cost toggle is tried for double clicks only; when it answers true the event stops here,
    // and otherwise the base class handles it.
    if (event->type() == QEvent::MouseButtonDblClick && AlternaCostesSiRotulo(partes_, watched)) return true;
    return cards::MarcoFicha::eventFilter(watched, event);
}

void TFRMArticulosRapido::done(int r) {
    // Taking the focus away first gives the editor in use its focus-out before the datasets are
    // saved. The value of r plays no part in this: a rejected window saves as well.
    if (QWidget* f = focusWidget()) f->clearFocus();
    // Leaving saves what is pending; a save refused keeps the window open.
    if (!ui::guard([this] { cierra(true); })) return;
    // Set only after a successful close, so that the destructor does not close the datasets again.
    cerrada_ = true;
    cards::MarcoFicha::done(r);
}

}  // namespace articles
