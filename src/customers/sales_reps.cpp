/*
 * Edits the sales representatives in a card window built on the shared card frame, with bound
 * edits over one dataset of the data module. The constructor lays out the edits, mounts them in
 * the frame and only then opens the dataset and shows the list. The window closes the dataset only
 * if it opened it: done does so on a normal close, and the destructor when the window is freed
 * without one.
 */
#include "customers/sales_reps.h"

#include "core/windows/help_viewer.h"
#include "core/windows/lookup_window.h"
#include "cards/card_fields.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "platform/ui/window_positions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace customers {

namespace {

const char* const kAyuda = "Comerciales.html";

// Describes one edit: the column it is bound to, its label, and whether its text is kept in
// capitals, which is off when left out.
struct CampoComercial {
    const char* columna;
    const char* etiqueta;
    bool mayusculas = false;
};

const CampoComercial kFicha[] = {
    {"COMERCIAL", "Comercial", true},
    {"NOMBRE", "Nombre", true},
    {"CALLE", "Calle"},
    {"DISTRITO", "Distrito"},
    {"CIUDAD", "Ciudad"},
    {"PROVINCIA", "Provincia"},
    {"NIF", "NIF"},
};
const CampoComercial kContacto[] = {
    {"TELEFONO1", "Teléfono Domicilio"}, {"TELEFONO2", "Teléfono Oficina"}, {"FAX", "FAX"}, {"EMAIL", "E-mail"}};

const cards::DefinicionFicha kFichaComerciales{.nombre = "FComerciales",
                                               .titulo = QStringLiteral("Ficha de Comerciales"),
                                               .origen = "TComerciales",
                                               .ayuda = kAyuda,
                                               .lista = "DBGrid1",
                                               .preguntaTeclas = QStringLiteral("¿Desea eliminar este Comercial?"),
                                               .ancho = 760,
                                               .alto = 480};

}  // namespace

TFComerciales::TFComerciales(TDM& dm, QWidget* parent)
    : cards::MarcoFicha(dm, kFichaComerciales, parent), ds_(dm.TComerciales) {
    anadeBotones({{"btnEliminar", "Eliminar", "Eliminar", [this] { Elimina(); }},
                  {"btnBuscar", "Buscar", "Buscar", [this] { BuscaComercial(); }}});

    auto* salidas = new cards::SalidaCampos(dm_, this);
    auto* ficha = new QGridLayout;
    int f = 0;
    // Adds a label and its edit at row f of the given grid. The object name is "DBEdit" plus the
    // column, the name that edit() searches for, so the two must stay in step.
    auto anade = [&](QGridLayout* l, const CampoComercial& c, QWidget* dueno) {
        auto* e = new ui::DbEdit(dueno);
        e->setObjectName(QString("DBEdit") + c.columna);
        e->bind(origen_, c.columna);
        if (c.mayusculas) cards::MantenMayusculas(e);
        salidas->vigila(e, *ds_);
        l->addWidget(new QLabel(QString::fromUtf8(c.etiqueta), dueno), f, 0);
        l->addWidget(e, f, 1);
        ++f;
    };
    for (const CampoComercial& c : kFicha) anade(ficha, c, this);
    auto* contacto = new QGroupBox(" Datos de Contacto", this);
    auto* lc = new QGridLayout(contacto);
    // The contact group has a grid of its own, so f restarts at 0 and is then restored. The seven
    // edits of kFicha leave f at 7: the group takes row 7, the commission row 8, and the stretch
    // goes to the empty row 9.
    const int filaFicha = f;
    f = 0;
    for (const CampoComercial& c : kContacto) anade(lc, c, contacto);
    f = filaFicha;
    ficha->addWidget(contacto, f++, 0, 1, 2);
    auto* comision = new QHBoxLayout;
    // Built apart from the tables because it shares its cell with the "%" label.
    auto* eComision = new ui::DbEdit(this);
    eComision->setObjectName("DBEditCOMISION");
    eComision->bind(origen_, "COMISION");
    comision->addWidget(eComision);
    comision->addWidget(new QLabel(" %", this));
    comision->addStretch(1);
    ficha->addWidget(new QLabel(QStringLiteral("Comisión"), this), f, 0);
    ficha->addLayout(comision, f++, 1);
    ficha->setRowStretch(f, 1);

    monta(ficha);
    teclas().addKey(QKeyCombination(Qt::Key_F7), [this] { BuscaComercial(); });
    // A new representative starts at its code.
    antesInsertar_ = db::ScopedHandler(*ds_, db::DatasetEvent::BeforeInsert, [this](db::Dataset&) {
        if (ui::DbEdit* e = edit("COMERCIAL")) e->setFocus();
    });
    connect(navegador(), &ui::DbNavigator::clicked, this, [this](ui::DbNavigator::Button b) {
        if (b == ui::DbNavigator::Insert)
            if (ui::DbEdit* e = edit("COMERCIAL")) e->setFocus();
    });
    new ui::PositionSaver(this, "FComerciales");

    // Must be read before open(), which would make it false every time. It records whether closing
    // the dataset falls to this window or to whoever had it open already.
    abrio_ = !ds_->isActive();
    ds_->open();
    muestraLista();
    lista()->applyColumnWidths();
}

TFComerciales::~TFComerciales() {
    // Freed without closing (its owner went first): nothing pending survives.
    if (!cerrada_ && abrio_ && ds_->isActive()) {
        // The pending edit is cancelled before closing, so that close() finds nothing left to
        // save.
        if (ds_->isEditing()) ds_->cancel();
        ds_->close();
    }
}

// Null when there is no edit for that column, hence the checks where it is used.
ui::DbEdit* TFComerciales::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit" + columna); }

QToolButton* TFComerciales::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

void TFComerciales::Elimina() {
    if (!ds_->isActive() || ds_->isEmpty()) return;
    if (!ui::Messages::askYes("Desea eliminar este Comercial ?")) return;
    // Run under guard, as the deletion may throw.
    ui::guard([this] { ds_->deleteRecord(); });
}

void TFComerciales::BuscaComercial() {
    ui::guard([this] {
        TVLoc v(this);
        int r;
        try {
            r = v.Localiza2("MAESTROS", "COMERCIALES", {}, {});
        } catch (const std::exception&) {
            // When Localiza2 throws, the search falls back to Busca over one field: that of the
            // focused edit if it belongs to this window and is bound to its data source, otherwise
            // COMERCIAL.
            auto* e = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
            const bool propio = e && e->window() == this && e->link().source() == origen_;
            r = v.Busca("MAESTROS", "COMERCIALES", propio ? e->link().fieldName() : QStringLiteral("COMERCIAL"));
        }
        // Only a result of 1 moves the dataset, using the key left in the lookup window; with
        // another result the current record stays.
        if (r == 1) ds_->findKey({db::Value(v.Clave->text())});
    });
}

// The order matters: the focused edit is left first, then the dataset is closed, and the frame
// closes the window last.
void TFComerciales::done(int r) {
    // What is typed into an edit goes into its field first.
    if (QWidget* f = focusWidget()) f->clearFocus();
    // Returning before the frame's done keeps the window open when the close fails, with cerrada_
    // still false and the insert handler still in place.
    if (abrio_ && ds_->isActive() && !ui::guard([this] { ds_->close(); })) return;
    antesInsertar_ = {};
    // Tells the destructor that closing has been dealt with, so it leaves the dataset alone even
    // if something else has opened it since.
    cerrada_ = true;
    cards::MarcoFicha::done(r);
}

}  // namespace customers
