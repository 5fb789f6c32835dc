/*
 * Modal window where the user chooses what a listing covers, and the run that prints it. The
 * building blocks add labelled editors to the current section and register a Bloque, whose
 * closures read those editors when the run asks. The bound editors share one row of
 * dm_.TParametros, which the window appends on opening and deletes on closing. On printing,
 * ejecuta runs the checks, stores the editors, asks for a template, lets the blocks fill a
 * Condiciones, rewrites "qMain" with it and sends the report to the chosen outputs.
 */
#include "selection/frame.h"

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "core/utils/sql_text.h"
#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/report/data_source.h"
#include "platform/report/progress.h"
#include "platform/report/report.h"
#include "platform/ui/messages.h"
#include "platform/ui/progress_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <algorithm>
#include <QCloseEvent>
#include <QDate>
#include <QFontMetrics>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace seleccion {

// ---- the widgets -------------------------------------------------------------

ListaMarcable::ListaMarcable(QWidget* parent) : QComboBox(parent), modelo_(new QStandardItemModel(this)) {
    setModel(modelo_);
    // Only an editable combo has a line edit, which is needed to show several codes at once;
    // read-only keeps the user from typing in it.
    setEditable(true);
    lineEdit()->setReadOnly(true);
    // Choosing an item ticks or clears it; the text stays the codes.
    connect(this, &QComboBox::activated, this, [this](int i) {
        // activated also fires when the current item is chosen again, so a second click on the
        // same item clears its tick.
        if (QStandardItem* it = modelo_->item(i)) marca(it->text(), it->checkState() != Qt::Checked);
    });
}

// Ticks outlive a reload: the codes are read before the model is cleared and applied to the new
// items. A code that no new item answers to is dropped.
void ListaMarcable::setItems(const QStringList& items) {
    const QStringList antes = codigos();
    modelo_->clear();
    for (const QString& s : items) {
        auto* it = new QStandardItem(s);
        // Without the user-checkable flag the view does not flip the box itself, so a tick goes
        // through marca, which also records the code.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        it->setCheckState(Qt::Unchecked);
        modelo_->appendRow(it);
    }
    setTexto(antes.join(','));
}

QStringList ListaMarcable::items() const {
    QStringList out;
    for (int i = 0; i < modelo_->rowCount(); ++i) out << modelo_->item(i)->text();
    return out;
}

// Finds the item by its exact text; an unknown text changes nothing, and of two equal items only
// the first is touched. The code is worked out when the item is ticked and kept in its UserRole
// data, so codigos needs no lookup later.
void ListaMarcable::marca(const QString& item, bool marcado) {
    const QList<QStandardItem*> hallados = modelo_->findItems(item);
    if (hallados.isEmpty()) return;
    QStandardItem* it = hallados.first();
    if (marcado) {
        const QString codigo = codigoDe ? codigoDe(item) : item;
        it->setData(codigo, Qt::UserRole);
    }
    it->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    muestraTexto();
}

bool ListaMarcable::marcado(const QString& item) const {
    const QList<QStandardItem*> hallados = modelo_->findItems(item);
    return !hallados.isEmpty() && hallados.first()->checkState() == Qt::Checked;
}

// The codes come in list order, not in the order they were ticked. A ticked item whose code is
// empty is left out.
QStringList ListaMarcable::codigos() const {
    QStringList out;
    for (int i = 0; i < modelo_->rowCount(); ++i) {
        const QStandardItem* it = modelo_->item(i);
        if (it->checkState() != Qt::Checked) continue;
        const QString c = it->data(Qt::UserRole).toString();
        if (!c.isEmpty()) out << c;
    }
    return out;
}

// Replaces the whole selection: everything is cleared first, then each code in the comma-separated
// text is turned into its item's text and ticked. With "A, B" the codes are A and B, trimmed; a
// code without an item is ignored.
void ListaMarcable::setTexto(const QString& texto) {
    for (int i = 0; i < modelo_->rowCount(); ++i) modelo_->item(i)->setCheckState(Qt::Unchecked);
    for (const QString& c : texto.split(',', Qt::SkipEmptyParts)) {
        const QString item = descripcionDe ? descripcionDe(c.trimmed()) : c.trimmed();
        for (QStandardItem* it : modelo_->findItems(item)) {
            // The code is stored as given, so codigos returns it without asking codigoDe.
            it->setData(c.trimmed(), Qt::UserRole);
            it->setCheckState(Qt::Checked);
        }
    }
    muestraTexto();
}

void ListaMarcable::muestraTexto() {
    if (lineEdit()) lineEdit()->setText(texto());
}

void ListaMarcable::showPopup() {
    abierta_ = true;
    QComboBox::showPopup();
}

void ListaMarcable::hidePopup() {
    abierta_ = false;
    QComboBox::hidePopup();
    // Choosing an item can leave that item's text in the line edit; this puts the codes back.
    muestraTexto();
}

ComboSeleccion::ComboSeleccion(QWidget* parent) : ui::DbComboBox(parent) {
    setEditable(true);
    // Pressing Enter on a typed text must not add it to the list, which holds only the fixed
    // entries and the rows read.
    setInsertPolicy(QComboBox::NoInsert);
}

// Builds the new list before touching the old one: if reading the rows fails, the combo keeps its
// items and its text. The fixed entries come first, then the rows.
void ComboSeleccion::rellena() {
    QStringList nuevas = fijas;
    if (filas && !ui::guard([&] { nuevas << filas(); })) return;
    const QString texto = currentText();
    // clear and addItems change the current text on the way; with the signals blocked nobody
    // reacts to those passing values.
    const bool bloqueado = blockSignals(true);
    clear();
    addItems(nuevas);
    blockSignals(bloqueado);
    // The typed text was lost with clear, so it is restored even when it is not among the new
    // items, unless the combo is meant to start on its first entry.
    if (seleccionaPrimera && count() > 0) setCurrentIndex(0);
    else setEditText(texto);
    if (link().isWritable()) store();
}

void ComboSeleccion::showPopup() {
    // The rows are read each time the list opens, so it shows what the database holds at that
    // moment.
    rellena();
    ui::DbComboBox::showPopup();
}

// ---- the blocks ----------------------------------------------------------------

struct VentanaSeleccion::Bloque {
    // May be empty. The run calls every check before it stores an editor or asks for a template,
    // so a bad value stops it early by throwing ErrorSeleccion.
    std::function<void()> comprueba;
    // May be empty. Called in the order the blocks were registered, which is also the order of the
    // conditions and of the heading's filter text.
    std::function<void(Condiciones&)> construye;
};

namespace {

// Stands for a date left blank: marcoFecha sends it as the value and marcoFechaTexto shows it as
// "--".
const QDate kMarcoFechaCero(1899, 12, 30);

QString marcoTexto(const QLineEdit* e) { return e ? e->text().trimmed() : QString(); }

// The whole text has to be a number within 64 bits: "12a" throws. An empty text gets a message
// about the last value, because the callers have already returned when the first one is empty.
qint64 marcoEntero(const QString& texto, const QString& titulo) {
    bool ok = false;
    const qint64 n = texto.toLongLong(&ok);
    if (!ok)
        throw ErrorSeleccion(texto.isEmpty()
                                 ? QStringLiteral("Falta el último valor de «%1».").arg(titulo)
                                 : QStringLiteral("«%1» no es un número entero válido para «%2».").arg(texto, titulo));
    return n;
}

db::Value marcoFecha(const ui::DbDateEdit* e) {
    const QDate d = e->date();
    return d.isValid() ? d : kMarcoFechaCero;
}

QString marcoFechaTexto(const db::Value& v) {
    const QDate d = v.asDate();
    return d == kMarcoFechaCero ? QString("--") : d.toString("dd/MM/yyyy");
}

}  // namespace

VentanaSeleccion::VentanaSeleccion(TDM& dm, const QString& clase, const QString& titulo, const QString& carpetaInformes,
                                   QWidget* parent)
    : QDialog(parent), dm_(dm), carpetaInformes_(output::normalizaCarpeta(carpetaInformes)) {
    setObjectName(clase);
    setWindowTitle(titulo);
    setModal(true);
    auto* principal = new QVBoxLayout(this);
    columnas_ = new QHBoxLayout;
    principal->addLayout(columnas_);
    selector_ = std::make_unique<TFSelInformeFormato>(this);
    // The row has to be open before the building blocks run, since they bind their editors to it
    // and take text lengths from its fields.
    abreFila();
}

VentanaSeleccion::~VentanaSeleccion() {
    // An exception must not leave a destructor. If done has already closed the row, cierraFila
    // returns at once.
    ui::guard([this] { cierraFila(); });
}

db::DataSource* VentanaSeleccion::origen() const { return dm_.Origen("TParametros"); }

db::Dataset& VentanaSeleccion::fila() const { return *dm_.TParametros; }

// Adds this window's own row and leaves it in edit state for the bound editors. A pending edit
// left in the dataset is cancelled first. The row is posted before its USUARIO is read, and
// cierraFila later finds the row by that value.
void VentanaSeleccion::abreFila() {
    db::Dataset& t = fila();
    if (!t.isActive()) t.open();
    if (t.state() != db::DatasetState::Browse) t.cancel();
    t.append();
    t["SOLICITADO_POR"].setAsString(ParametrosUsuario.Usuario.left(30));
    t.post();
    clave_ = t["USUARIO"].asInt();
    t.edit();
    filaCerrada_ = false;
}

void VentanaSeleccion::cierraFila() {
    if (filaCerrada_) return;
    // Set before the work, so that a deletion that fails in done is not tried again by the
    // destructor.
    filaCerrada_ = true;
    db::Dataset& t = fila();
    if (!t.isActive()) return;
    // Pending changes are dropped, as the row is about to be deleted, and locate then starts from
    // a dataset that is not being edited.
    if (t.state() == db::DatasetState::Edit || t.state() == db::DatasetState::Insert) t.cancel();
    // Another workstation's rows stay; only this window's own goes.
    if (clave_ != 0 && t.locate("USUARIO", {db::Value(clave_)})) t.deleteRecord();
    t.close();
}

// Accepting and rejecting both end here, so the row goes away either way; a later
// SeleccionaInforme or SeleccionaDocumento sees filaCerrada_ and opens a new one.
void VentanaSeleccion::done(int r) {
    QDialog::done(r);
    ui::guard([this] { cierraFila(); });
}

void VentanaSeleccion::setCarpetaFormatos(const QString& carpeta) { carpeta_ = output::normalizaCarpeta(carpeta); }

// The folder must be set before exec, because the run looks for templates in carpeta_. The same
// window can be shown again: its row is reopened if the last showing closed it. The result is the
// dialog's own code.
int VentanaSeleccion::SeleccionaInforme() {
    setCarpetaFormatos(output::formatosInformes() + carpetaInformes_);
    if (filaCerrada_) abreFila();
    return exec();
}

// Works as SeleccionaInforme does, but takes the templates from a documents folder given on each
// call.
int VentanaSeleccion::SeleccionaDocumento(const QString& ACarpeta) {
    setCarpetaFormatos(output::formatosDocumentos() + output::normalizaCarpeta(ACarpeta));
    if (filaCerrada_) abreFila();
    return exec();
}

// ---- layout --------------------------------------------------------------------

QGroupBox* VentanaSeleccion::seccion(const QString& titulo) {
    auto* g = new QGroupBox(titulo, this);
    auto* rejilla = new QGridLayout(g);
    // Column 0 holds the labels; columns 1 and 2 hold the editors and share the spare width.
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(2, 1);
    // Stacks are made only when a section needs them. After one nuevaColumna, columna_ is 1, so
    // the loop runs until there are two.
    while (pilas_.size() <= columna_) {
        auto* pila = new QVBoxLayout;
        pila->addStretch(1);  // a column's spare room stays below its sections
        columnas_->addLayout(pila);
        pilas_ << pila;
    }
    QVBoxLayout* pila = pilas_[columna_];
    // The last item of the stack is its stretch, so count() - 1 inserts just above it: the first
    // section goes in at 0, the second at 1.
    pila->insertWidget(pila->count() - 1, g);
    actual_ = rejilla;
    return g;
}

// With null there is no current section, and the next anadeFila opens an untitled one.
void VentanaSeleccion::usaSeccion(QGroupBox* s) { actual_ = s ? qobject_cast<QGridLayout*>(s->layout()) : nullptr; }

void VentanaSeleccion::nuevaColumna() {
    ++columna_;
    // Rows added from here on must not land in the previous column's section.
    actual_ = nullptr;
}

// Adds one row below the last one of the current section. A null widget takes no cell: with a and
// c but no b, c goes into column 2.
void VentanaSeleccion::anadeFila(const QString& titulo, QWidget* a, QWidget* b, QWidget* c) {
    if (!actual_) seccion(QString());
    const int r = actual_->rowCount();
    if (!titulo.isEmpty()) actual_->addWidget(new QLabel(titulo, actual_->parentWidget()), r, 0);
    int col = 1;
    for (QWidget* w : {a, b, c})
        if (w) actual_->addWidget(w, r, col++);
}

void VentanaSeleccion::terminaFormulario() {
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    BitBtn1 = new QPushButton("Imprimir", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setToolTip("Visualizar por pantalla");
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn2 = new QPushButton("Cancelar", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setToolTip(QStringLiteral("Cancelar impresión"));
    BitBtn2->setAutoDefault(false);
    botones->addWidget(BitBtn1);
    botones->addWidget(BitBtn2);
    // The cast holds because the constructor gave the window a QVBoxLayout. The buttons go under
    // the area that holds all the columns.
    static_cast<QVBoxLayout*>(layout())->addLayout(botones);
    // Lista does not close the window, so the user can change the filter and print again; the
    // other button ends the dialog and with it the row.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Lista(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
}

// ---- building blocks -------------------------------------------------------------

namespace {

// Fits an editor to its column. A text column of 2 limits typing to 2 characters and gets a width
// of 4; one of 30 allows 30 and gets 16. Other types and unbound edits have no limit here and get
// a width of 10.
void marcoLimitaAncho(QLineEdit* e, db::Dataset& t, const QString& columna) {
    if (!e) return;
    int caracteres = 10;  // numbers and unbound edits
    if (db::Field* f = columna.isEmpty() ? nullptr : t.findField(columna);
        f && f->type() == db::FieldType::String && f->size() > 0) {
        e->setMaxLength(f->size());
        caracteres = std::clamp(f->size(), 4, 16);
    }
    // Wide enough to read what it holds, without a two-letter series taking a whole column.
    QWidget* w = qobject_cast<QComboBox*>(e->parentWidget()) ? e->parentWidget() : e;
    // The line edit of a combo passes its width to the combo, which is the widget the layout
    // places.
    w->setMinimumWidth(e->fontMetrics().averageCharWidth() * caracteres + 16);
}

}  // namespace

RangoEdits VentanaSeleccion::rangoTexto(const QString& titulo, const Control& desde, const Control& hasta,
                                        const QString& tabla, const QString& condicion) {
    RangoEdits r;
    // Each pair joins a control's description with the member of r to fill, so both ends are built
    // alike.
    for (auto [c, e] : {std::pair{&desde, &r.desde}, std::pair{&hasta, &r.hasta}}) {
        *e = new ui::DbEdit(this);
        (*e)->setObjectName(c->nombre);
        if (!c->columna.isEmpty()) (*e)->bind(origen(), c->columna);
        marcoLimitaAncho(*e, fila(), c->columna);
        editores_ << *e;
    }
    anadeFila(titulo, r.desde, r.hasta);
    auto b = std::make_unique<Bloque>();
    // The closure copies r, that is, the two pointers, and reads their text at print time. It is
    // made after the loop because the pointers are null or unset before it.
    b->construye = [r, titulo, tabla, condicion](Condiciones& c) {
        const QString p = marcoTexto(r.desde);
        // The first value decides: when it is blank the range adds nothing, whatever the last one
        // holds. A blank last value is still sent as an empty text.
        if (p.isEmpty()) return;
        const QString u = marcoTexto(r.hasta);
        c.agrega(tabla, condicion, {p, u});
        c.describe(titulo, p + " - " + u);
    };
    bloques_.push_back(std::move(b));
    return r;
}

RangoEdits VentanaSeleccion::rangoNumero(const QString& titulo, const Control& desde, const Control& hasta,
                                         const QString& tabla, const QString& condicion) {
    // Reuses the widgets and the block of rangoTexto, which is the last one registered, and then
    // replaces its build closure so that the values go in as integers, not as text.
    RangoEdits r = rangoTexto(titulo, desde, hasta, tabla, condicion);
    Bloque& b = *bloques_.back();
    // Runs before the template is asked for: with 5 and a blank last value the user is told at
    // once that the last one is missing.
    b.comprueba = [r, titulo] {
        if (marcoTexto(r.desde).isEmpty()) return;
        marcoEntero(marcoTexto(r.desde), titulo);
        marcoEntero(marcoTexto(r.hasta), titulo);
    };
    b.construye = [r, titulo, tabla, condicion](Condiciones& c) {
        const QString p = marcoTexto(r.desde);
        if (p.isEmpty()) return;
        const QString u = marcoTexto(r.hasta);
        c.agrega(tabla, condicion, {marcoEntero(p, titulo), marcoEntero(u, titulo)});
        c.describe(titulo, p + " - " + u);
    };
    return r;
}

RangoFechas VentanaSeleccion::rangoFechas(const QString& titulo, const Control& todas, const Control& desde,
                                          const Control& hasta, const QString& tabla, const QString& condicion,
                                          ModoFechas modo, bool diaCompleto) {
    RangoFechas r;
    // For this control the columna member is the caption of the box, not a column; the box is not
    // bound to the row.
    r.todas = new QCheckBox(todas.columna.isEmpty() ? QString("Todas") : todas.columna, this);
    r.todas->setObjectName(todas.nombre);
    r.todas->setChecked(true);
    for (auto [c, e] : {std::pair{&desde, &r.desde}, std::pair{&hasta, &r.hasta}}) {
        *e = new ui::DbDateEdit(this);
        (*e)->setObjectName(c->nombre);
        (*e)->bind(origen(), c->columna);
        (*e)->setEnabled(false);
        (*e)->setMinimumWidth((*e)->fontMetrics().horizontalAdvance("00/00/00000") + 36);
        if (modo == ModoFechas::CajaDesmarcada) (*e)->setDate(QDate::currentDate());
        editores_ << *e;
    }
    // The dates can be edited only while the box is cleared.
    connect(r.todas, &QCheckBox::toggled, this, [r](bool marcada) {
        r.desde->setEnabled(!marcada);
        r.hasta->setEnabled(!marcada);
    });
    anadeFila(titulo, r.desde, r.hasta, r.todas);
    auto b = std::make_unique<Bloque>();
    b->construye = [r, titulo, tabla, condicion, modo, diaCompleto](Condiciones& c) {
        // With CajaDesmarcada a cleared box applies the range even if a date is blank, and the
        // blank goes in as kMarcoFechaCero. Otherwise a valid first date is what applies it, and
        // the box is not looked at.
        const bool aplica = modo == ModoFechas::CajaDesmarcada ? !r.todas->isChecked() : r.desde->date().isValid();
        if (!aplica) return;
        const db::Value p = marcoFecha(r.desde), u = marcoFecha(r.hasta);
        // A date alone would stop at midnight and leave the last day out.
        const db::Value hasta = diaCompleto && r.hasta->date().isValid()
                                    ? db::Value(QDateTime(r.hasta->date(), QTime(23, 59, 59, 999)))
                                    : u;
        c.agrega(tabla, condicion, {p, hasta});
        // Shows u, not hasta, so the heading has the day the user entered and not the extended
        // time.
        c.describe(titulo, marcoFechaTexto(p) + " - " + marcoFechaTexto(u));
    };
    bloques_.push_back(std::move(b));
    return r;
}

ui::DbEdit* VentanaSeleccion::valorUnico(const QString& titulo, const Control& control, const QString& tabla,
                                         const QString& condicion) {
    auto* e = new ui::DbEdit(this);
    e->setObjectName(control.nombre);
    if (!control.columna.isEmpty()) e->bind(origen(), control.columna);
    marcoLimitaAncho(e, fila(), control.columna);
    editores_ << e;
    anadeFila(titulo, e);
    auto b = std::make_unique<Bloque>();
    // The condition must name exactly one parameter, since agregaTexto throws when names and
    // values differ in number.
    b->construye = [e, titulo, tabla, condicion](Condiciones& c) {
        const QString v = marcoTexto(e);
        if (v.isEmpty()) return;
        c.agrega(tabla, condicion, {v});
        c.describe(titulo, v);
    };
    bloques_.push_back(std::move(b));
    return e;
}

// The order of the items carries meaning: index 0 asks for the flag not set, 1 for the flag set,
// and any other index, or none, adds no condition.
Opciones* VentanaSeleccion::tresOpciones(const QString& titulo, const Control& control, const QStringList& items,
                                         const QString& tabla, const QString& columnaTabla) {
    auto* g = new ui::DbRadioGroup(QString(), this);
    g->setObjectName(control.nombre);
    g->setItems(items);
    if (!control.columna.isEmpty()) g->bind(origen(), control.columna);
    anadeFila(titulo, g);
    auto b = std::make_unique<Bloque>();
    b->construye = [g, titulo, items, tabla, columnaTabla](Condiciones& c) {
        const int i = g->checkedIndex();
        // A flag never set is not set.
        if (i == 0) c.agregaTexto("(NOT COALESCE(" + c.alias(tabla) + columnaTabla + ", FALSE))");
        else if (i == 1) c.agregaTexto("(" + c.alias(tabla) + columnaTabla + ")");
        else return;
        c.describe(titulo, items.value(i));
    };
    bloques_.push_back(std::move(b));
    return g;
}

ComboSeleccion* VentanaSeleccion::combo(const QString& titulo, const Control& control, const QStringList& fijas,
                                        const QString& todos, std::function<QStringList()> filas, const QString& tabla,
                                        const QString& condicion) {
    auto* cb = new ComboSeleccion(this);
    cb->setObjectName(control.nombre);
    cb->fijas = fijas;
    cb->filas = std::move(filas);
    // Only the fixed entries are there at first; the rows are read when the list is opened.
    cb->addItems(fijas);
    if (!control.columna.isEmpty()) cb->bind(origen(), control.columna);
    marcoLimitaAncho(cb->lineEdit(), fila(), control.columna);
    editores_ << cb;
    anadeFila(titulo, cb);
    auto b = std::make_unique<Bloque>();
    b->construye = [cb, titulo, todos, tabla, condicion](Condiciones& c) {
        const QString v = cb->currentText();
        if (v.isEmpty() || v == todos) return;
        c.agrega(tabla, condicion, {v});
        c.describe(titulo, v);
    };
    bloques_.push_back(std::move(b));
    return cb;
}

ListaMarcable* VentanaSeleccion::listaCodigos(const QString& titulo, const QString& nombre, const QString& sqlItems,
                                              std::function<QString(const QString&)> codigoDe,
                                              std::function<QString(const QString&)> descripcionDe,
                                              const QString& tabla, const QString& columnaTabla) {
    auto* l = new ListaMarcable(this);
    l->setObjectName(nombre);
    l->codigoDe = std::move(codigoDe);
    l->descripcionDe = std::move(descripcionDe);
    // If the read fails the list stays empty and the window still opens.
    ui::guard([&] { l->setItems(lee(sqlItems)); });
    anadeFila(titulo, l);
    auto b = std::make_unique<Bloque>();
    b->construye = [l, nombre, titulo, tabla, columnaTabla](Condiciones& c) {
        const QStringList codigos = l->codigos();
        // A template whose query cannot take a condition on this table is printed without it, and
        // the heading does not mention it either.
        if (codigos.isEmpty() || !c.admite(tabla)) return;
        QStringList marcas;
        QList<db::Value> valores;
        for (int i = 0; i < codigos.size(); ++i) {
            // The names come from the widget's name: a list called L with three codes gives :L1,
            // :L2 and :L3. Lists in one window need names that do not produce the same parameter,
            // or agregaTexto throws.
            marcas << QString(":%1%2").arg(nombre).arg(i + 1);
            valores << db::Value(codigos[i]);
        }
        // The second closing parenthesis matches the one that agrega opens before the alias.
        c.agrega(tabla, columnaTabla + " IN (" + marcas.join(", ") + "))", valores);
        c.describe(titulo, codigos.join(", "));
    };
    bloques_.push_back(std::move(b));
    return l;
}

QList<QCheckBox*> VentanaSeleccion::grupoMarcas(const QString& titulo, const QList<Marca>& marcas, const QString& tabla,
                                                const QString& columnaTabla, bool comillas) {
    // seccion makes the new group the current one, so the caller's section is remembered here and
    // restored after the boxes are added.
    QGroupBox* anterior = actual_ ? qobject_cast<QGroupBox*>(actual_->parentWidget()) : nullptr;
    QGroupBox* g = seccion(titulo);
    QList<QCheckBox*> cajas;
    for (const Marca& m : marcas) {
        QCheckBox* cb;
        if (m.columna.isEmpty()) {
            cb = new QCheckBox(m.titulo, g);
            // Only an unbound box takes its starting state from marcada; a bound one belongs to
            // its column in the row.
            cb->setChecked(m.marcada);
        } else {
            auto* d = new ui::DbCheckBox(m.titulo, g);
            d->bind(origen(), m.columna);
            cb = d;
        }
        if (m.negrita) {
            QFont f = cb->font();
            f.setBold(true);
            cb->setFont(f);
        }
        // The value travels with the box, so the closure needs only the list of boxes.
        cb->setProperty("valor", m.valor);
        actual_->addWidget(cb, actual_->rowCount(), 0, 1, 3);
        cajas << cb;
    }
    usaSeccion(anterior);
    auto b = std::make_unique<Bloque>();
    b->construye = [cajas, titulo, tabla, columnaTabla, comillas](Condiciones& c) {
        QStringList valores, nombres;
        for (QCheckBox* cb : cajas)
            if (cb->isChecked()) {
                const QString v = cb->property("valor").toString();
                // The values are written into the SQL itself, not passed as parameters. With
                // comillas A and B give 'A','B'; without it 1 and 2 give 1,2, so a text column
                // needs it.
                valores << (comillas ? "'" + v + "'" : v);
                nombres << cb->text();
            }
        // No box ticked means no condition, not an empty result.
        if (valores.isEmpty()) return;
        c.agregaTexto(QString("(%1%2 IN (%3))").arg(c.alias(tabla), columnaTabla, valores.join(',')));
        c.describe(titulo.trimmed(), nombres.join(", "));
    };
    bloques_.push_back(std::move(b));
    return cajas;
}

QToolButton* VentanaSeleccion::botonBusqueda(const RangoEdits& rango, const QString& tabla, const QString& campos) {
    return botonBusqueda(rango, [this, tabla, campos](ui::DbEdit& e, QString& clave) {
        TVLoc v(this);
        // Any answer but 1 counts as no choice, and the editor keeps its text.
        if (v.Localiza3("MAESTROS", tabla, campos, e.text()) != 1) return false;
        clave = v.Clave->text();
        return true;
    });
}

QToolButton* VentanaSeleccion::botonBusqueda(const RangoEdits& rango, BuscaClave busca) {
    auto* boton = new QToolButton(this);
    boton->setObjectName("sb" + rango.desde->objectName());
    boton->setText("...");
    boton->setFocusPolicy(Qt::NoFocus);  // the edit keeps the focus while it is pressed
    boton->setEnabled(false);
    // Shared by the focus handlers and the click handler, so the click knows which end of the
    // range to fill. The QPointer turns null if the editor is destroyed.
    auto enfocado = std::make_shared<QPointer<ui::DbEdit>>();
    for (ui::DbEdit* e : {rango.desde, rango.hasta}) {
        connect(qApp, &QApplication::focusChanged, boton, [boton, e, enfocado](QWidget* antes, QWidget* ahora) {
            if (ahora == e) {
                *enfocado = e;
                boton->setEnabled(true);
            } else if (antes == e) {
                boton->setEnabled(false);
            }
        });
    }
    connect(boton, &QToolButton::clicked, this, [enfocado, busca] {
        ui::DbEdit* e = *enfocado;
        if (!e) return;
        ui::guard([&] {
            QString clave;
            if (!busca(*e, clave)) return;
            e->setText(clave);
            // Writes the key to the row right away, without waiting for the user to leave the
            // editor.
            e->store();
        });
    });
    if (actual_) {
        // Beside the range's edits.
        const int r = actual_->rowCount() - 1;
        actual_->addWidget(boton, r, 3);
    }
    return boton;
}

// Only noted here. Each run builds a new Condiciones and hands it these links before any block
// adds a condition.
void VentanaSeleccion::enlazaDetalle(const QString& detalle, const QString& principal, const QString& columna) {
    enlaces_ << QStringList{detalle, principal, columna};
}

// Adds a condition that none of the other building blocks covers; it takes its turn among the
// blocks by order of registration.
void VentanaSeleccion::agregaCondicion(std::function<void(Condiciones&)> construye) {
    auto b = std::make_unique<Bloque>();
    b->construye = std::move(construye);
    bloques_.push_back(std::move(b));
}

void VentanaSeleccion::agregaComprobacion(std::function<void()> comprueba) {
    auto b = std::make_unique<Bloque>();
    b->comprueba = std::move(comprueba);
    bloques_.push_back(std::move(b));
}

// Called after the blocks and before the query is rebuilt, so conditions added by an override
// still reach "qMain". Without a "qMain" they only show in the heading's filter text.
void VentanaSeleccion::antesDeListar(report::Report&, Condiciones&) {}
// Called only when the printing ended without an exception or a cancellation, with the value that
// ImprimeListado returned.
void VentanaSeleccion::despuesDeListar(const QString&) {}

// Returns the first column of each row as text; other columns are ignored.
QStringList VentanaSeleccion::lee(const QString& sql, const db::Params& p) const {
    QStringList out;
    db::Query q(dm_.DatabaseMAESTROS, sql);
    q.setParams(p);
    q.execute();
    while (q.next()) out << q.value(0).asString();
    return out;
}

QString VentanaSeleccion::leeUno(const QString& sql, const db::Params& p) const {
    const QStringList l = lee(sql, p);
    // No row and a first row with an empty value look the same to the caller.
    return l.isEmpty() ? QString() : l.first();
}

// ---- the run ----------------------------------------------------------------------

void VentanaSeleccion::guardaEditores() {
    // What the user typed last is in the row before anything reads it.
    for (QWidget* w : editores_) {
        // Stays true for a widget of none of these types, which is then passed over.
        bool ok = true;
        if (auto* e = qobject_cast<ui::DbEdit*>(w)) ok = e->store();
        else if (auto* d = qobject_cast<ui::DbDateEdit*>(w)) ok = d->store();
        else if (auto* c = qobject_cast<ui::DbComboBox*>(w)) ok = c->store();
        // The empty text tells Lista to end the run without a message of its own.
        if (!ok) throw ErrorSeleccion(QString());
    }
}

void VentanaSeleccion::Lista() {
    // ErrorSeleccion is shown here as a plain message to the user; anything else that is thrown
    // goes on to ui::guard.
    ui::guard([this] {
        try {
            ejecuta();
        } catch (const ErrorSeleccion& e) {
            // An empty text: the editor has told the user already.
            if (!e.message().isEmpty()) ui::Messages::error(e.message());
        }
    });
}

void VentanaSeleccion::ejecuta() {
    // The ranges' own checks speak of the range; the editors' only of the field.
    for (const auto& b : bloques_)
        if (b->comprueba) b->comprueba();
    guardaEditores();

    if (selector_->SeleccionaNombreFormato(carpeta_) != 1) return;
    const QString formato = selector_->FormatoSeleccionado;
    TSalidasImpresion salidas = selector_->SalidasImpresion;
    // Without a template, without an output or with the cancel choice there is nothing to print,
    // and the run ends silently.
    if (formato.isEmpty() || salidas.vacio() || salidas.contiene(tsiCancelar)) return;
    if (sinExportacion_) salidas.excluye(tsiExportacion);

    report::Report informe;
    informe.load(carpeta_ + formato + ".fr3");
    Condiciones c;
    if (informe.hasQuery("qMain")) {
        report::ReportQuery qMain = informe.query("qMain");
        // Made anew for each run, because the aliases depend on the template just chosen.
        c = Condiciones(utils::GetAliasTablas(qMain.sqlLines()));
        // Must come before the blocks: agrega and admite look the links up as each condition is
        // added.
        for (const QStringList& e : enlaces_) c.enlaza(e[0], e[1], e[2]);
        for (const auto& b : bloques_)
            if (b->construye) b->construye(c);
        antesDeListar(informe, c);
        AplicaCondiciones(qMain, c);
    } else if (!mensajeSinConsulta_.isEmpty()) {
        // A window that set this text cannot print without "qMain", so the run stops here.
        ui::Messages::error(mensajeSinConsulta_);
        return;
    } else {
        // A window whose templates may lack "qMain" prints them as they are.
        antesDeListar(informe, c);
    }
    // Kept as a copy that outlives this run's local objects.
    condiciones_ = c;

    // The heading's filter: what the user chose, in the window's words.
    report::RowsSource seleccion(
        {"LISTADO", "FILTRO"},
        {{windowTitle(), c.descripcion().isEmpty() ? QString("Sin filtros") : c.descripcion().join("; ")}});
    // The report is given the address of a local object, which has to live until ImprimeListado
    // returns.
    informe.setDataSource("Seleccion", &seleccion);

    ui::ProgressWindow progreso("Preparando el listado", this);
    progreso.setCancellable(true);
    progreso.start(0);
    // Called during the preparation with the stage and its counts. Returning false once the user
    // has cancelled asks it to stop, and the run then meets report::Cancelled below.
    report::PrepareProgressScope avance([&progreso](report::PrepareStage fase, int hecho, int total) {
        switch (fase) {
        case report::PrepareStage::Reading:
            // The total number of rows is not shown while reading; the bar gets its maximum only
            // in the later stages.
            progreso.setText(QStringLiteral("Leyendo los datos: %1 filas").arg(hecho));
            break;
        case report::PrepareStage::Placing:
        case report::PrepareStage::Writing:
            // A PDF written page by page counts its pages first, then writes them.
            progreso.setText((fase == report::PrepareStage::Placing
                                  ? QStringLiteral("Componiendo las páginas: %1 de %2 filas")
                                  : QStringLiteral("Escribiendo las páginas: %1 de %2 filas"))
                                 .arg(hecho)
                                 .arg(total));
            progreso.setMaximum(total);
            progreso.setValue(hecho);
            break;
        // Once finished, a late cancel no longer counts.
        case report::PrepareStage::Finished: progreso.finish(); return true;
        }
        return !progreso.cancelled();
    });
    // The mail carries the run's PDF: it is written even when not chosen
    // (and then not opened), so the attachment is never a missing file.
    output::SalidaDocumentos& salida = output::SalidaDocumentos::instancia();
    const bool abrirPdf = salida.abrirPdfTrasExportar;
    if (salidas.contiene(tsiEMAIL) && !salidas.contiene(tsiPDF)) {
        salidas.incluye(tsiPDF);
        salida.abrirPdfTrasExportar = false;
    }
    try {
        // The assignment happens only on success, so after a cancelled run ultimo_ still holds the
        // previous result.
        ultimo_ = salida.ImprimeListado(informe, formato, salidas, selector_->formatoExportacion());
        salida.abrirPdfTrasExportar = abrirPdf;
    } catch (const report::Cancelled&) {
        salida.abrirPdfTrasExportar = abrirPdf;
        // The progress window is finished before the message opens, so the two are not on screen
        // together.
        progreso.finish();
        ui::Messages::information(QStringLiteral("Listado interrumpido: no se ha generado ninguna salida."));
        return;
    }
    progreso.finish();
    despuesDeListar(ultimo_);
}

}  // namespace seleccion
