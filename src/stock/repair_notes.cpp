/*
 * Builds the sending and receiving repair note windows from one shared class and two constant
 * definitions that name their datasets, fields, columns and texts. A window shows one header with
 * its lines, and the keyboard focus decides which of the two datasets a delete, cancel or search
 * concerns. Database work runs inside ui::guard, so a failed post or close stops the action and
 * leaves the window open. Lines are posted and closed before their header throughout. Printing
 * first saves pending edits and then opens a small range dialog for the current note.
 */
#include "stock/repair_notes.h"

#include "core/windows/help_viewer.h"
#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "platform/db/close_unsaved.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_bar.h"
#include "stock/window_bar.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace stock {

// One field and the control that edits it. Texts are UTF-8 literals, so they go through fromUtf8
// before display; leaving out the type gives a plain edit box.
struct CampoNota {
    const char* campo;
    const char* etiqueta;
    enum Tipo { Texto, SoloLectura, Memo, Proveedor, Agencia } tipo = Texto;
};

// Everything in which the two windows differ. The constants below fill it by position, so a member
// inserted in the middle shifts the values after it in both; strings and flags must stay in this
// order.
struct DefinicionNotaReparacion {
    const char* nombre;  // object name
    const char* titulo;
    const char* cabecera;  // dataset names
    const char* lineas;
    const char* tabla;        // the headers' table, for the lookup
    const char* tablaLineas;  // the lines' table, for the search by repair
    const char* ayuda;
    const char* tituloImpresion;
    std::vector<CampoNota> campos;
    std::vector<std::pair<const char*, const char*>> columnas;  // field, title
    std::vector<CampoNota> camposLinea;                         // the current line's memos
    // When true, a search made from the lines asks for a repair number instead of opening the
    // header lookup.
    bool buscaPorReparacion;
    // "Cancelar cambios efectuados" of its own, which asks (receiving lines ask in the module).
    bool botonCancelar;
};

namespace {

// The sending note: it has no memos under the grid, and both switches at the end are on.
const DefinicionNotaReparacion kEnvio{
    "FAlbaranesEnvio",
    "Albaranes de Envio",
    "TAlbEnvio",
    "TLinAlbEnvio",
    "ALBARANES_ENVIO",
    "LINEAS_ALBARANES_ENV",
    "AlbaranesdeEnvios.html",
    "Impresión Albaranes de Envios",
    {{"NUMERO", "Número", CampoNota::SoloLectura},
     {"FECHA", "Fecha"},
     {"SAT", "SAT", CampoNota::Proveedor},
     {"AGENCIA", "Agencia", CampoNota::Agencia},
     {"OBSERVACIONES", "Observaciones"}},
    {{"RESGUARDO", "RESGUARDO"},
     {"LKPRESUPUESTO", "PRESUPUESTO"},
     {"LKGARANTIA", "GARANTIA"},
     {"LKMARCA", "MARCA"},
     {"LKMODELO", "MODELO"},
     {"LKSERIE", "SERIE"}},
    {},
    true,
    true,
};

// The receiving note: two memos for the current line sit under the grid, and both switches are
// off, so it has no cancel button and a search always looks for headers.
const DefinicionNotaReparacion kRecepcion{
    "FAlbaranesRecepcion",
    "Albaranes de Recepción",
    "TAlbRecepcion",
    "TLinAlbRecepcion",
    "ALBARANES_RECEPCION",
    "LINEAS_ALBARANES_REC",
    "AlbaranesRecepcion.html",
    "Impresión Albaranes Recepción",
    {{"NUMERO", "Número", CampoNota::SoloLectura},
     {"FECHA", "Fecha"},
     {"SAT", "SAT", CampoNota::Proveedor},
     {"AGENCIA", "Agencia", CampoNota::Agencia},
     {"OBSERVACIONES", "Observaciones", CampoNota::Memo},
     {"SUREFERENCIA", "Su/Referencia"}},
    {{"RESGUARDO", "Resguardo"}, {"LKMARCA", "Marca"}, {"LKMODELO", "Modelo"}, {"LKSERIE", "Serie"}},
    {{"AVERIA", "Avería", CampoNota::Memo}, {"REPARACION", "Reparación", CampoNota::Memo}},
    false,
    false,
};

// One bound control of a header or line field, with its label.
QWidget* controlNota(TDM& dm, db::DataSource* origen, const CampoNota& c, QWidget* dueno) {
    // Each kind gets its own object name prefix followed by the column name, which makes the
    // controls findable later.
    switch (c.tipo) {
    case CampoNota::Memo: {
        auto* m = new ui::DbMemo(dueno);
        m->setObjectName(QString("DBMemo") + c.campo);
        m->bind(origen, c.campo);
        m->setMaximumHeight(70);
        return m;
    }
    case CampoNota::Proveedor:
    case CampoNota::Agencia: {
        auto* l = new ui::DbLookupCombo(dueno);
        l->setObjectName(QString("DBLookup") + c.campo);
        l->bind(origen, c.campo);
        if (c.tipo == CampoNota::Proveedor) l->setList(dm.Origen("LKProveedores"), "NOMBRE", "NOMBRE");
        else l->setList(dm.Origen("LKAgencias"), "AGENCIA", "AGENCIA");
        return l;
    }
    default: {
        auto* e = new ui::DbEdit(dueno);
        // edit() depends on this exact name: NUMERO becomes "DBEditNUMERO".
        e->setObjectName(QString("DBEdit") + c.campo);
        e->bind(origen, c.campo);
        if (c.tipo == CampoNota::SoloLectura) e->setFixedReadOnly(true);
        return e;
    }
    }
}

}  // namespace

// Creates and binds the controls first, then opens the datasets and sets up the grid columns. The
// definition is read here to choose the fields, buttons and titles, and later by Busca and
// Imprime.
TFAlbaranesReparacion::TFAlbaranesReparacion(TDM& dm, const DefinicionNotaReparacion& d, QWidget* parent)
    : QDialog(parent), dm_(dm), def_(d), cab_(dm.Dataset(d.cabecera)), lin_(dm.Dataset(d.lineas)) {
    setObjectName(d.nombre);
    setWindowTitle(QString::fromUtf8(d.titulo));
    db::DataSource* origenCab = dm.Origen(d.cabecera);
    db::DataSource* origenLin = dm.Origen(d.lineas);
    barra_ = new ui::TopBar(origenCab, this);
    QToolButton* eliminar =
        barra_->add("btnEliminar", QStringLiteral("Eliminar Albarán"), QStringLiteral("Eliminar Albarán"));
    QToolButton* buscar = barra_->add("btnBuscar", QStringLiteral("Buscar Albarán"), QStringLiteral("Buscar Albarán"));
    QToolButton* imprimir = barra_->add("btnImprimir", QStringLiteral("Imprimir Formato Gráfico"),
                                        QStringLiteral("Imprimir Formato Gráfico"));
    connect(eliminar, &QToolButton::clicked, this, [this] { Elimina(); });
    connect(buscar, &QToolButton::clicked, this, [this] { Busca(); });
    connect(imprimir, &QToolButton::clicked, this, [this] { Imprime(); });
    if (d.botonCancelar) {
        QToolButton* cancelar = barra_->add("btnCancelar", QStringLiteral("Cancelar cambios efectuados"),
                                            QStringLiteral("Cancelar cambios efectuados"));
        connect(cancelar, &QToolButton::clicked, this, [this] { Cancela(); });
    }
    barra_->addHelpAndExit([ayuda = QString::fromUtf8(d.ayuda)] { TFHelp::MuestraTema(ayuda); }, this, "btnAyuda",
                           "btnSalir", "Ayuda", [this] { close(); });

    auto* cabecera = new QGroupBox(this);
    auto* fc = new QGridLayout(cabecera);
    int fila = 0;
    for (const CampoNota& c : d.campos) {
        fc->addWidget(new QLabel(QString::fromUtf8(c.etiqueta), cabecera), fila, 0);
        fc->addWidget(controlNota(dm, origenCab, c, cabecera), fila, 1);
        ++fila;
    }

    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("DBGrid1");
    grid_->setDatasetModel(new ui::DatasetModel(origenLin, grid_));
    auto* panelLineas = new QGroupBox(this);
    auto* fl = new QVBoxLayout(panelLineas);
    fl->addWidget(grid_, 1);
    for (const CampoNota& c : d.camposLinea) {
        fl->addWidget(new QLabel(QString::fromUtf8(c.etiqueta), panelLineas));
        fl->addWidget(controlNota(dm, origenLin, c, panelLineas));
    }

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(barra_);
    v->addWidget(cabecera);
    v->addWidget(panelLineas, 1);
    resize(820, 620);

    // The navigator follows the lines while they have the focus; after its
    // insert on the headers the number field has it.
    barra_->navigator()->followFocus(this, origenCab);
    // Only an insert on the headers moves the focus; one made while the navigator is on the lines
    // leaves it in the grid.
    connect(barra_->navigator(), &ui::DbNavigator::clicked, this, [this](ui::DbNavigator::Button b) {
        if (b == ui::DbNavigator::Insert && barra_->navigator()->dataset() == cab_)
            if (ui::DbEdit* e = edit("NUMERO")) e->setFocus();
    });
    // The target is passed as a function, so it is worked out from the focus when a key needs it
    // and not fixed at construction.
    auto* teclas = new ui::DataWindowKeys(this, [this] { return objetivo(); });
    teclas->setDelete([this] { Elimina(); });
    const QString ayuda = QString::fromUtf8(d.ayuda);
    teclas->setHelp([ayuda] { MuestraAyuda(ayuda); });

    cab_->open();
    lin_->open();
    db::Transaction& t = dm.DatabaseMAESTROS.defaultTransaction();
    // Ends the transaction that opening may have left active, so it is not held while the window
    // waits for the user. The commit covers whatever else was pending in that default transaction.
    if (t.isActive()) t.commit();
    QStringList campos;
    for (const auto& c : d.columnas) campos << c.first;
    grid_->datasetModel()->setColumns(campos);
    // Columns whose field begins with LK, such as LKMARCA, are made read-only; RESGUARDO is not.
    for (const auto& c : d.columnas) {
        grid_->datasetModel()->setColumnTitle(c.first, QString::fromUtf8(c.second));
        if (QLatin1String(c.first).startsWith(QLatin1String("LK")))
            grid_->datasetModel()->setColumnReadOnly(c.first, true);
    }
    grid_->applyColumnWidths();
}

TFAlbaranesReparacion::~TFAlbaranesReparacion() {
    // Reached with cerrada_ still false when the window is destroyed without a completed done();
    // the datasets belong to the module and would otherwise stay open.
    if (!cerrada_) db::closeUnsaved({lin_, cab_});
}

// Searches by the object name given in controlNota. The result is null for a column shown as a
// memo or lookup, or not shown at all.
ui::DbEdit* TFAlbaranesReparacion::edit(const QString& columna) const {
    return findChild<ui::DbEdit*>("DBEdit" + columna);
}

// Focus on the grid, or on a cell editor inside it, means the lines; anything else, including no
// focus, means the headers. Toolbar actions rely on a click leaving the focus where it was.
db::Dataset* TFAlbaranesReparacion::objetivo() const {
    const QWidget* f = QApplication::focusWidget();
    return f && (f == grid_ || grid_->isAncestorOf(f)) ? lin_ : cab_;
}

void TFAlbaranesReparacion::Elimina() {
    // Fixed before the question is asked, because the message box takes the focus and a later call
    // could answer differently.
    db::Dataset* d = objetivo();
    if (!d->isActive() || d->isEmpty()) return;
    const QString que = d == lin_ ? QStringLiteral("esta Linea del Albarán?") : QStringLiteral("este Albarán?");
    if (!ui::Messages::askYes(QStringLiteral("¿Desea eliminar ") + que)) return;
    ui::guard([d] { d->deleteRecord(); });
}

void TFAlbaranesReparacion::Cancela() {
    // Resolved before the question for the same reason as in Elimina. A row that is not being
    // edited has nothing to cancel, so no question appears.
    db::Dataset* d = objetivo();
    if (!d->isActive() || !d->isEditing()) return;
    if (!ui::Messages::askYes("Anular los cambios efectuados?")) return;
    ui::guard([d] { d->cancel(); });
}

// Finds a note in one of two ways: from a repair number when the lines have the focus and the
// definition allows it, or through the lookup window. Either way the result is a note number, and
// findKey moves the headers to it.
void TFAlbaranesReparacion::Busca() {
    ui::guard([this] {
        if (def_.buscaPorReparacion && objetivo() == lin_) {
            const std::optional<QString> r =
                ui::Messages::input(QStringLiteral("Busqueda Albarán Envío"), QStringLiteral("Nº de Resguardo"));
            bool ok = false;
            // ok stays false both when the input was cancelled and when the text is not a whole
            // number, so the two cases end quietly alike.
            const qint64 resguardo = r ? r->trimmed().toLongLong(&ok) : 0;
            if (!ok) return;
            // Table names cannot be SQL parameters, so this one comes from the constant
            // definition, while the user's number is bound. A repair found in several notes gives
            // the lowest note number.
            const db::Value numero = db::Query::scalar(
                dm_.DatabaseMAESTROS,
                QString("SELECT FIRST 1 NUMERO FROM %1 WHERE RESGUARDO = :R ORDER BY NUMERO").arg(def_.tablaLineas),
                {{"R", resguardo}});
            // A null means no note holds that repair; the current note then stays.
            if (!numero.isNull()) cab_->findKey({numero});
            return;
        }
        TVLoc v(this);
        // Read before the lookup is shown, while the focus is still on the editor the user was in.
        auto* e = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
        // Only an edit box of this window bound to the headers picks the search column; otherwise
        // the lookup opens without one.
        const bool propio = e && e->window() == this && e->link().source() == dm_.Origen(def_.cabecera);
        const int r =
            propio ? v.Busca("MAESTROS", def_.tabla, e->link().fieldName()) : v.Localiza("MAESTROS", def_.tabla, {});
        // Any answer other than 1 leaves the current note alone.
        if (r == 1) cab_->findKey({db::Value(v.Clave->text().toLongLong())});
    });
}

// Saves first, so that the note is stored before its number goes to the print dialog; if a post
// fails, the dialog does not open.
void TFAlbaranesReparacion::Imprime() {
    if (!ui::guard([this] {
            for (db::Dataset* d : {lin_, cab_})
                if (d->isActive() && d->isEditing()) d->post();
        }))
        return;
    if (!cab_->isActive() || cab_->isEmpty()) return;
    const int numero = int((*cab_)["NUMERO"].asInt());
    TFImpAlbaranesReparacion v(QString::fromUtf8(def_.tituloImpresion), this);
    // The same number at both ends limits the range to the current note, and the empty template
    // name appears as "Standard".
    v.Imprime({}, numero, numero);
}

// Closes the lines and then the headers; if either fails, the return skips QDialog::done and the
// window stays. On a second attempt a dataset already closed is passed over.
void TFAlbaranesReparacion::done(int r) {
    if (QWidget* f = focusWidget()) f->clearFocus();
    for (db::Dataset* d : {lin_, cab_})
        if (d->isActive() && !ui::guard([d] { d->close(); })) return;
    cerrada_ = true;
    QDialog::done(r);
}

TFAlbaranesEnvio::TFAlbaranesEnvio(TDM& dm, QWidget* parent) : TFAlbaranesReparacion(dm, kEnvio, parent) {
    // The toolbar's own hints: it moves through notes or their lines alike.
    using N = ui::DbNavigator;
    const std::pair<N::Button, const char*> hints[] = {{N::First, "Primer Albarán"},
                                                       {N::Prior, "Albarán anterior"},
                                                       {N::Next, "Siguiente Albarán"},
                                                       {N::Last, "Ultimo Albarán"},
                                                       {N::Insert, "Nuevo Albarán"}};
    // A button the navigator does not have comes back null and is skipped.
    for (const auto& [boton, hint] : hints)
        if (QToolButton* b = barra()->navigator()->button(boton)) b->setToolTip(QString::fromUtf8(hint));
}

// Needs nothing beyond its definition; the shared constructor does the rest.
TFAlbaranesRecepcion::TFAlbaranesRecepcion(TDM& dm, QWidget* parent) : TFAlbaranesReparacion(dm, kRecepcion, parent) {}

// Builds the dialog with its fields empty; Imprime fills them just before showing it. Salir
// rejects the dialog.
TFImpAlbaranesReparacion::TFImpAlbaranesReparacion(const QString& titulo, QWidget* parent) : QDialog(parent) {
    setObjectName("FImpAlbaranesReparacion");
    setWindowTitle(titulo);
    desde = new QLineEdit(this);
    desde->setObjectName("edDesde");
    hasta = new QLineEdit(this);
    hasta->setObjectName("edHasta");
    informe = new QLineEdit(this);
    informe->setObjectName("edInforme");
    auto* numeros = new QGroupBox(QStringLiteral("Números"), this);
    auto* fn = new QHBoxLayout(numeros);
    fn->addWidget(desde);
    fn->addWidget(hasta);
    auto* fi = new QHBoxLayout;
    fi->addWidget(new QLabel("Informe", this));
    fi->addWidget(informe, 1);
    auto* salir = new QPushButton("Salir", this);
    salir->setObjectName("btnSalir");
    // Keeps Enter in one of the text fields from pressing Salir and closing the dialog.
    salir->setAutoDefault(false);
    connect(salir, &QPushButton::clicked, this, &QDialog::reject);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(salir);
    auto* v = new QVBoxLayout(this);
    v->addWidget(numeros);
    v->addLayout(fi);
    v->addLayout(botones);
}

// Runs modally and returns the dialog code, which is 0 (QDialog::Rejected) after Salir.
int TFImpAlbaranesReparacion::Imprime(const QString& plantilla, int primero, int ultimo) {
    desde->setText(QString::number(primero));
    hasta->setText(QString::number(ultimo));
    informe->setText(plantilla.isEmpty() ? QStringLiteral("Standard") : plantilla);
    return exec();
}

}  // namespace stock
