/*
 * Extends the master-table window with a card: the grid becomes a read-only list, and edits and
 * memos on the same data source show the current shop. Leaving an edit passes through
 * eventFilter() to saleDe(), which stores the text and completes dependent fields. BuscaTienda()
 * searches by the focused field and moves to the shop found. done() notes the current name before
 * the frame closes the dataset, and AltaCliente() hands it to its caller.
 */
#include "listings/shops.h"

#include "core/utils/identifiers.h"
#include "core/utils/parameters.h"
#include "core/windows/lookup_window.h"
#include "datamodule/areas/customers.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace listings {

namespace {

// Shared by all shop windows and overwritten by each done(), so AltaCliente() reads it directly
// after exec().
QString nombreAlCerrar;

// columna is the bound field and also the end of the control's object name: "NIF" gives
// DBEdit_NIF, which edit() looks up. memo selects a DbMemo, which only memo() finds.
struct CampoTienda {
    const char* columna;
    const char* etiqueta;
    bool memo;
};

const CampoTienda kTarjeta[] = {
    {"NOMBRE", "Nombre/Valor Búsqueda", false},
    {"RAZON_SOCIAL", "Razón Social", true},
    {"CALLE", "Calle", true},
    {"DISTRITO", "Distrito", false},
    {"CIUDAD", "Ciudad", false},
    {"PROVINCIA", "Provincia", false},
    {"NIF", "NIF", false},
    {"CODIGO_TIENDA", "Código Tienda", false},
};

const CampoTienda kContacto[] = {
    {"CONTACTO", "Nombre", false},
    {"TELEFONO1", "Teléfono Domicilio", false},
    {"TELEFONO2", "Teléfono Oficina", false},
    {"FAX", "FAX", false},
    {"EMAIL", "E-mail", false},
};

}  // namespace

QString TFTiendas::NombreAlCerrar() { return nombreAlCerrar; }

TFTiendas::TFTiendas(TDM& dm, QWidget* parent) : TFTablaMaestra(dm, Miembro("TFTiendas"), parent) {
    db::DataSource* origen = this->origen();
    comoLista(200);

    QToolButton* buscar = anadeBoton("btnBuscar", "Buscar", "Buscar Tienda");
    connect(buscar, &QToolButton::clicked, this, [this] { BuscaTienda(); });
    teclas().addKey(QKeyCombination(Qt::Key_F7), [this] { BuscaTienda(); });

    auto* tarjeta = new QGridLayout;
    int fila = 0;
    auto anade = [&](QGridLayout* l, const CampoTienda& c, QWidget* dueno) {
        QWidget* w;
        if (c.memo) {
            auto* m = new ui::DbMemo(dueno);
            m->setObjectName(QString("DBMemo_") + c.columna);
            m->bind(origen, c.columna);
            m->setMaximumHeight(48);
            w = m;
        } else {
            auto* e = new ui::DbEdit(dueno);
            e->setObjectName(QString("DBEdit_") + c.columna);
            e->bind(origen, c.columna);
            w = e;
        }
        // Without the filter, eventFilter() would not see this control gain or lose the focus, and
        // its field rules would not run.
        w->installEventFilter(this);
        l->addWidget(new QLabel(QString::fromUtf8(c.etiqueta), dueno), fila, 0);
        l->addWidget(w, fila, 1);
        ++fila;
    };
    for (const CampoTienda& c : kTarjeta) anade(tarjeta, c, this);
    if (ui::DbEdit* nombre = edit("NOMBRE")) {
        // The name is kept upper case, as typed into its edit.
        connect(nombre, &QLineEdit::textEdited, nombre, [nombre](const QString& t) {
            if (t != t.toUpper()) {
                // setText() puts the cursor at the end and clears the modified flag, so both are
                // restored. It does not emit textEdited, so this handler is not entered again.
                const int c = nombre->cursorPosition();
                nombre->setText(t.toUpper());
                nombre->setModified(true);  // still the user's text, to be stored
                nombre->setCursorPosition(c);
            }
        });
    }
    auto* contacto = new QGroupBox(" Datos ded Contacto ", this);
    auto* lc = new QGridLayout(contacto);
    // anade() counts in this same variable; without the reset the contact rows would start at 8,
    // after the card's eight fields.
    fila = 0;
    for (const CampoTienda& c : kContacto) anade(lc, c, contacto);

    // The navigator sits on the card, outside the top bar.
    auto* derecha = new QVBoxLayout;
    derecha->addWidget(navegador(), 0, Qt::AlignLeft);
    derecha->addLayout(tarjeta);
    derecha->addWidget(contacto);
    derecha->addStretch(1);
    cuerpo()->addLayout(derecha, 3);
    connect(navegador(), &ui::DbNavigator::clicked, this, [this](ui::DbNavigator::Button b) {
        if (b == ui::DbNavigator::Insert)
            if (ui::DbEdit* e = edit("NOMBRE")) e->setFocus();
    });
    resize(900, 560);
}

ui::DbEdit* TFTiendas::edit(const QString& columna) const { return findChild<ui::DbEdit*>("DBEdit_" + columna); }
ui::DbMemo* TFTiendas::memo(const QString& columna) const { return findChild<ui::DbMemo*>("DBMemo_" + columna); }

int TFTiendas::AltaCliente(QString& Nom) {
    // An empty name leaves the dataset on its current row. Nom is overwritten below whatever the
    // result, so a cancelled window changes it too.
    if (!Nom.isEmpty()) ui::guard([&] { dataset().locate("NOMBRE", {db::Value(Nom)}); });
    const int r = exec();
    Nom = nombreAlCerrar;
    return r;
}

void TFTiendas::BuscaTienda() {
    ui::guard([this] {
        auto* e = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
        // An edit of another window or another data source does not count. The search then goes by
        // NOMBRE, as it does when a memo or the grid has the focus.
        if (e && (e->window() != this || e->link().source() != origen())) e = nullptr;
        const QString columna = e ? e->link().fieldName() : QStringLiteral("NOMBRE");
        TVLoc v(this);
        int r;
        if (columna == QLatin1String("NOMBRE")) {
            // Busca() stands in when Localiza() throws; an exception from Busca() itself goes on
            // to guard().
            try {
                r = v.Localiza("MAESTROS", "TIENDAS", {});
            } catch (...) {
                r = v.Busca("MAESTROS", "TIENDAS", columna);
            }
        } else {
            r = v.Busca("MAESTROS", "TIENDAS", columna);
        }
        // The key is looked up in NOMBRE whichever column was searched. Any result but 1 leaves
        // the current row alone.
        if (r == 1) dataset().locate("NOMBRE", {db::Value(v.Clave->text())});
    });
}

bool TFTiendas::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // A memo fails the cast, so saleDe() runs for edits only.
        if (auto* e = qobject_cast<ui::DbEdit*>(watched)) saleDe(e->link().fieldName());
    } else if (event->type() == QEvent::FocusIn && watched == memo("RAZON_SOCIAL")) {
        // A new or edited shop's company name starts as its name.
        db::Dataset& t = dataset();
        if (t.isEditing() && t["RAZON_SOCIAL"].asString().isEmpty())
            ui::guard([&] { t["RAZON_SOCIAL"].setAsString(t["NOMBRE"].asString()); });
    }
    return TFTablaMaestra::eventFilter(watched, event);
}

void TFTiendas::saleDe(const QString& columna) {
    ui::DbEdit* e = edit(columna);
    if (!e) return;
    db::Dataset& t = dataset();
    ui::guard([&] {
        // What is typed goes into the field before the rule looks at it.
        if (!e->store()) return;
        if (columna == QLatin1String("DISTRITO")) {
            dm_.Clientes().BuscaCiudadProvincia(e->text(), t);
        } else if (columna == QLatin1String("CIUDAD")) {
            if (e->text().length() != 5) dm_.Clientes().BuscaCodigoProvincia(e->text(), t);
        } else if (columna == QLatin1String("NIF")) {
            // The letter is added only with the option on, a row being edited and no hyphen in the
            // text: 12345678 goes through the calculation, 12345678-Z stays as typed.
            if (utils::GetCalcularNIF() && t.isEditing() && !e->text().contains('-'))
                t["NIF"].setAsString(e->text() + utils::CalculaLetraNIF(e->text()));
        }
    });
}

void TFTiendas::done(int r) {
    // The name typed so far counts, saved or not.
    db::Dataset& t = dataset();
    // The edit may still have the focus, with its text not yet in the field; store() puts it there
    // without saving the row.
    if (t.isEditing())
        if (ui::DbEdit* e = edit("NOMBRE")) e->store();
    // Must come before the frame's done(), which closes the dataset. A row being edited counts
    // even if the table has no saved one; with neither, the name is empty. If the frame refuses to
    // close, the next attempt takes the name afresh.
    nombreAlCerrar = t.isActive() && (t.isEditing() || !t.isEmpty()) ? t["NOMBRE"].asString() : QString();
    TFTablaMaestra::done(r);
}

}  // namespace listings
