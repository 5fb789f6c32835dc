/*
 * Supplies the pieces that master cards share: bound edits, the name list, and the rules that run
 * while the user types or leaves a field. NuevoEdit names and binds an edit and adds validity
 * colouring for some columns. SalidaCampos is an event filter that, on loss of focus, stores the
 * text of a watched edit and applies the rule of its column. NuevoEdit does not register its edits
 * for that, so a card has to call vigila itself.
 */
#include "cards/card_fields.h"

#include "core/utils/identifiers.h"
#include "core/utils/parameters.h"
#include "datamodule/areas/customers.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QPalette>
#include <QToolButton>

namespace cards {

ui::DataGrid* CreaListaNombres(QWidget* dueno, db::DataSource* origen, const QString& nombre) {
    auto* lista = new ui::DataGrid(dueno);
    lista->setObjectName(nombre);
    lista->setDatasetModel(new ui::DatasetModel(origen, lista));
    lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lista->setPostOnExit(false);  // leaving the list for the card keeps the edit going
    lista->setSortOnTitleClick(false);
    lista->setStyleSheet("QTableView { background-color: #FFFFE1; }");
    lista->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    lista->setFixedWidth(230);
    return lista;
}

QLabel* Etiqueta(const char* texto, QWidget* dueno) {
    auto* l = new QLabel(QString::fromUtf8(texto), dueno);
    l->setObjectName(QString("Label_") + texto);
    return l;
}

ui::DbEdit* NuevoEdit(QWidget* dueno, db::DataSource* origen, const QString& columna, const QString& prefijo) {
    auto* e = new ui::DbEdit(dueno);
    // The prefix goes into the object name and not into the binding: prefix "2" with column NIF
    // gives "DBEdit2NIF", still bound to NIF. Two edits on one column can thus be told apart.
    e->setObjectName("DBEdit" + prefijo + columna);
    e->bind(origen, columna);
    if (columna == QLatin1String("TELEFONO1") || columna == QLatin1String("TELEFONO2") ||
        columna == QLatin1String("FAX"))
        ColoreaSegunValidez(e, utils::ValidaTelefono);
    if (columna == QLatin1String("EMAIL")) ColoreaSegunValidez(e, utils::ValidaEmail);
    return e;
}

void FilaDeEdits(QGridLayout* l, int fila, QWidget* dueno, db::DataSource* origen, const char* texto,
                 const char* prefijo, int cuantos) {
    l->addWidget(Etiqueta(texto, dueno), fila, 0);
    auto* h = new QHBoxLayout;
    for (int i = 1; i <= cuantos; ++i) {
        // Columns are numbered from 1: prefix "X" with cuantos = 3 binds X1, X2 and X3.
        ui::DbEdit* e = NuevoEdit(dueno, origen, QString("%1%2").arg(prefijo).arg(i));
        e->setMaximumWidth(60);
        h->addWidget(e);
    }
    h->addStretch(1);
    l->addLayout(h, fila, 1);
}

void BorraCampoEnfocado(QWidget* ventana) {
    auto* e = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
    // The focused widget may belong to another window of the program, whose field must not be
    // cleared from here.
    if (!e || e->window() != ventana) return;
    db::Field* f = e->link().field();
    db::Dataset* d = e->link().source() ? e->link().source()->dataset() : nullptr;
    if (!f || !d || !d->isEditing()) return;
    f->clear();
}

void ComboRecargable::showPopup() {
    if (lista) {
        // Replacing the items can change the edit text, so what the user typed is kept and put
        // back.
        const QString texto = currentText();
        setItems(lista());
        if (isEditable()) setEditText(texto);
    }
    ui::DbComboBox::showPopup();
    // Done after the popup is up, and on the view only: the first row is highlighted without
    // becoming the combo's chosen value.
    if (primeroMarcado && count() > 0 && view()) view()->setCurrentIndex(model()->index(0, 0));
}

void MantenMayusculas(ui::DbEdit* e) {
    // textEdited fires for the user's typing and not for setText, so the correction below does not
    // call this handler again. setText also moves the cursor to the end, which is why its position
    // is saved first.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        if (t == t.toUpper()) return;
        const int c = e->cursorPosition();
        e->setText(t.toUpper());
        e->setModified(true);  // still the user's text, to be stored
        e->setCursorPosition(c);
    });
}

void ColoreaSegunValidez(QLineEdit* e, bool (*valida)(const QString&)) {
    auto pinta = [e, valida](const QString& t) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, valida(t) ? QColor(Qt::black) : QColor(Qt::red));
        e->setPalette(p);
    };
    // textChanged also fires when a record is loaded into the edit, so stored values are coloured
    // too. Nothing is painted until the first change.
    QObject::connect(e, &QLineEdit::textChanged, e, pinta);
}

SalidaCampos::SalidaCampos(TDM& dm, QObject* parent, std::function<void(const QString&)> nifRepetido)
    : QObject(parent), dm_(dm), nifRepetido_(std::move(nifRepetido)) {}

void SalidaCampos::vigila(ui::DbEdit* edit, db::Dataset& tabla) {
    // The dataset travels with the edit as a property, which lets one filter serve edits of
    // several tables. It is a plain pointer, so the dataset must outlive the edit's use.
    edit->setProperty("salidaTabla", QVariant::fromValue(static_cast<QObject*>(&tabla)));
    edit->installEventFilter(this);
}

bool SalidaCampos::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut)
        if (auto* e = qobject_cast<ui::DbEdit*>(watched))
            if (auto* t = qobject_cast<db::Dataset*>(e->property("salidaTabla").value<QObject*>())) sale(e, *t);
    // The event is passed on, so the edit still does its own focus-out work.
    return QObject::eventFilter(watched, event);
}

void SalidaCampos::sale(ui::DbEdit* e, db::Dataset& t) {
    const QString campo = e->link().fieldName();
    ui::guard([&] {
        // What is typed goes into the field before the rule looks at it.
        if (!e->store()) return;
        const QString texto = e->text();
        if (campo == QLatin1String("DISTRITO")) {
            dm_.Clientes().BuscaCiudadProvincia(texto, t);
        } else if (campo == QLatin1String("CIUDAD")) {
            if (texto.length() != 5) dm_.Clientes().BuscaCodigoProvincia(texto, t);
        } else if (campo == QLatin1String("NIF") && utils::GetCalcularNIF()) {
            // A text that already holds a hyphen is left as it is; otherwise the computed ending
            // is appended to the stored number.
            if (t.isEditing() && !texto.contains('-')) t["NIF"].setAsString(texto + utils::CalculaLetraNIF(texto));
            // Read back from the field, so the duplicate check sees the completed number. It runs
            // for new records only.
            if (nifRepetido_ && t.state() == db::DatasetState::Insert) nifRepetido_(t["NIF"].asString());
        }
    });
}

}  // namespace cards
