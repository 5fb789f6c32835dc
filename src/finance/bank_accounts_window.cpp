/*
 * Builds the card window for the remittance bank accounts out of small tables of labels and
 * columns. The constructor turns the tables into edits bound to the data module's TCuentasRemesas
 * dataset, mounts them in the frame and then opens the dataset. Deleting and searching act on the
 * current row of that same dataset. Closing goes through done, which must close the dataset before
 * it lets the window go; the destructor covers a window destroyed without that, and cerrada_ tells
 * the two cases apart.
 */
#include "finance/bank_accounts_window.h"

#include "cards/card_fields.h"
#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "platform/db/close_unsaved.h"
#include "platform/db/data_source.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <span>
#include <vector>

namespace finance {

namespace {

const char* const kPreguntaBorrarCuenta = "Desea eliminar esta Cuenta ?";

// The frame gets the same question text that Elimina uses, so a deletion is asked for in the same
// words from either side.
const cards::DefinicionFicha kFichaCuentas{.nombre = "FCuentasRemesas",
                                           .titulo = QStringLiteral("Cuentas Remesas"),
                                           .origen = "TCuentasRemesas",
                                           .ayuda = "VentanaCuentasRemesas.html",
                                           .preguntaTeclas = QString::fromLatin1(kPreguntaBorrarCuenta),
                                           .ancho = 620,
                                           .alto = 520};

// One row of the card: a label and its edits side by side.
struct FilaCuenta {
    // UTF-8 text, decoded when the label is made. An empty string still fills the label cell, so
    // the edits of that row stay lined up in the second column.
    const char* etiqueta;
    std::vector<const char*> columnas;
};

const FilaCuenta kCabecera[] = {{"Código", {"CODIGO"}}, {"Nombre", {"NOMBRE"}}};
const FilaCuenta kBanco[] = {{"Entidad", {"ENTIDAD"}},  {"Oficina", {"OFICINA"}},  {"DC", {"DC"}},
                             {"Nº Cuenta", {"CUENTA"}}, {"IBAN", {"CODIGO_IBAN"}}, {"BIC", {"CODIGO_BIC"}}};
const FilaCuenta kDireccion[] = {{"Dirección", {"CALLE"}},
                                 {"", {"DISTRITO", "CIUDAD", "PROVINCIA"}},
                                 {"Contacto", {"CONTACTO"}},
                                 {"Teléfonos", {"TELEFONO_1", "TELEFONO_2", "FAX"}}};
const FilaCuenta kRemesas[] = {{"Código Remesa", {"CODIGO_REMESA"}},
                               {"Contador Remesa", {"CONTADOR_REMESA"}},
                               {"Riesgo Concedido", {"RIESGO_CONCEDIDO"}},
                               {"Riesgo Acttual", {"RIESGO_ACTUAL"}}};

}  // namespace

TFCuentasRemesas::TFCuentasRemesas(TDM& dm, QWidget* parent)
    : cards::MarcoFicha(dm, kFichaCuentas, parent), ds_(dm.TCuentasRemesas) {
    anadeBotones({{"btnEliminar", "Eliminar", "Eliminar", [this] { Elimina(); }},
                  {"btnBuscar", "Buscar", "Buscar", [this] { BuscaCuenta(); }}});

    // Each edit named after its column; the postal code and the town fill
    // each other in on leaving them, as on the other cards.
    auto* salidas = new cards::SalidaCampos(dm_, this);
    // Gives back a grid with the label in column 0 and a nested row of edits in column 1, so
    // DISTRITO, CIUDAD and PROVINCIA share one grid row. The layout has no parent yet: the caller
    // must install it in a widget or in another layout.
    auto filas = [&](std::span<const FilaCuenta> definicion, QWidget* dueno) {
        auto* l = new QGridLayout;
        int f = 0;
        for (const FilaCuenta& fila : definicion) {
            l->addWidget(new QLabel(QString::fromUtf8(fila.etiqueta), dueno), f, 0);
            auto* h = new QHBoxLayout;
            for (const char* columna : fila.columnas) {
                ui::DbEdit* e = cards::NuevoEdit(dueno, origen_, columna);
                salidas->vigila(e, *ds_);
                h->addWidget(e);
            }
            l->addLayout(h, f++, 1);
        }
        return l;
    };
    auto grupo = [&](const char* titulo, std::span<const FilaCuenta> definicion) {
        auto* g = new QGroupBox(QString::fromUtf8(titulo), this);
        g->setLayout(filas(definicion, g));
        return g;
    };
    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(6, 6, 6, 6);
    cuerpo->addLayout(filas(kCabecera, this));
    cuerpo->addWidget(grupo(" Cuenta ", kBanco));
    cuerpo->addWidget(grupo(" Dirección ", kDireccion));
    cuerpo->addWidget(grupo(" Remesas ", kRemesas));
    cuerpo->addStretch(1);
    monta(cuerpo);

    teclas().addKey(QKeyCombination(Qt::Key_F7), [this] { BuscaCuenta(); });
    // A new account starts at its name.
    antesInsertar_ = db::ScopedHandler(*ds_, db::DatasetEvent::AfterInsert, [this](db::Dataset&) {
        if (ui::DbEdit* e = edit("NOMBRE")) e->setFocus();
    });
    new ui::PositionSaver(this, "FCuentasRemesas");
    // Opened last, when the edits are bound and the insert handler is in place.
    ui::guard([this] { ds_->open(); });
}

TFCuentasRemesas::~TFCuentasRemesas() {
    if (!cerrada_) db::closeUnsaved({ds_});
}

// Relies on the object name "DBEdit" plus the column; null when no edit has that name.
ui::DbEdit* TFCuentasRemesas::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit" + columna); }

QToolButton* TFCuentasRemesas::boton(const QString& nombre) const { return findChild<QToolButton*>(nombre); }

void TFCuentasRemesas::Elimina() {
    // With no current row there is nothing to delete, so the user is not even asked.
    if (!ds_->isActive() || ds_->isEmpty()) return;
    if (!ui::Messages::askYes(kPreguntaBorrarCuenta)) return;
    ui::guard([this] { ds_->deleteRecord(); });
}

void TFCuentasRemesas::BuscaCuenta() {
    ui::guard([this] {
        TVLoc v(this);
        int r;
        try {
            // The first attempt starts from the current CODIGO; an exception there falls back to
            // the general search below.
            r = v.Localiza2("MAESTROS", "CUENTAS_REMESAS", {}, ds_->fieldByName("CODIGO").asString());
        } catch (const std::exception&) {
            auto* e = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
            // The focused edit decides the search column only if it belongs to this window and to
            // this source. With the focus in the CIUDAD edit the search is by CIUDAD; with the
            // focus anywhere else it is by NOMBRE.
            const bool propio = e && e->window() == this && e->link().source() == origen_;
            r = v.Busca("MAESTROS", "CUENTAS_REMESAS", propio ? e->link().fieldName() : QStringLiteral("NOMBRE"));
        }
        // Any result other than 1 leaves the current account as it is.
        if (r == 1) ds_->findKey({db::Value(v.Clave->text())});
    });
}

void TFCuentasRemesas::done(int r) {
    // What is typed into an edit goes into its field first.
    if (QWidget* f = focusWidget()) f->clearFocus();
    // A close that fails returns before the base is called, so the window stays and cerrada_ is
    // still false.
    if (ds_->isActive() && !ui::guard([this] { ds_->close(); })) return;
    // The handler captures this window while the dataset belongs to the data module, so it is
    // taken off before the window goes.
    antesInsertar_ = {};
    cerrada_ = true;
    cards::MarcoFicha::done(r);
}

}  // namespace finance
