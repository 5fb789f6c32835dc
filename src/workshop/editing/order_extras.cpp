/*
 * Adds to the order's pages what their own tables do not build: accessory captions, planner and
 * shipping boxes, the two-key entry of faults, reference labels and read-only rows. The receipt
 * page is completed at once, and the others when they are made, through alConstruir. Signals of
 * the data sources keep captions and marks in step with the current record. One event filter
 * serves the F4 key and the double clicks. Controls are found by name, and a part whose control or
 * form is missing is left out.
 */
#include "workshop/editing/order_extras.h"

#include "core/registry/window_factory.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/messages.h"
#include "workshop/editing/order_pages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QLabel>
#include <QUrl>

namespace workshop {

namespace {

// Works only for a control placed directly in a widget laid out as a form. Otherwise, or for a
// null control, the answer is null and the callers skip their part.
QFormLayout* formDe(QWidget* control) {
    return control && control->parentWidget() ? qobject_cast<QFormLayout*>(control->parentWidget()->layout()) : nullptr;
}

// Looks through a scroll area to the real page. Null when that page is not laid out as a grid.
QGridLayout* capaExtras(TPaginasOrden& paginas, int pagina) {
    QWidget* w = paginas.widget(pagina);
    if (auto* area = qobject_cast<QScrollArea*>(w)) w = area->widget();
    return qobject_cast<QGridLayout*>(w->layout());
}

}  // namespace

ExtrasOrden::ExtrasOrden(TDM& dm, TPaginasOrden& paginas) : QObject(&paginas), dm_(dm), paginas_(paginas) {
    setObjectName("ExtrasOrden");
    // The default way to call: keeps digits and plus signs and hands the rest to the system, so
    // "+1 (23) 45" opens "tel:+12345". The name and the text are ignored here but passed on to
    // whoever replaces it.
    llama = [](const QString& numero, const QString&, const QString&) {
        QString digitos;
        for (const QChar c : numero)
            if (c.isDigit() || c == '+') digitos += c;
        if (!digitos.isEmpty()) QDesktopServices::openUrl(QUrl("tel:" + digitos));
    };
    construyeResguardo();
    // The fault memo belongs to a page that may not exist yet, so its additions wait until the
    // page is made.
    paginas_.alConstruir(TPaginasOrden::Condiciones, [this] { construyeCondiciones(); });
    construyeSoloLectura();
}

// Relies on the constructor, which sets this object name and makes the object a direct child of
// the pages. Null when no extras were created for them.
ExtrasOrden* ExtrasOrden::de(const TPaginasOrden& paginas) {
    return paginas.findChild<ExtrasOrden*>("ExtrasOrden", Qt::FindDirectChildrenOnly);
}

// Counted from 1, like the field names; a number outside the list gives null.
ui::DbCheckBox* ExtrasOrden::accesorio(int n) const { return accesorios_.value(n - 1); }

void ExtrasOrden::construyeResguardo() {
    // The time range beside the expected date is in the page's table (PHORA, UHORA).
    // The accessory boxes take their captions from the device type.
    for (int n = 1; n <= 5; ++n)
        if (auto* c = qobject_cast<ui::DbCheckBox*>(paginas_.control(QString("ACCESORIO%1").arg(n)))) accesorios_ << c;
    if (db::DataSource* tipos = dm_.Origen("lkTiposAparatos")) {
        // The captions depend on the current device type, so they are renewed when the lookup
        // opens or closes, when its data change and when it moves to another row.
        connect(tipos, &db::DataSource::activeChanged, this, [this] { RotulaAccesorios(); });
        connect(tipos, &db::DataSource::dataChanged, this, [this] { RotulaAccesorios(); });
        connect(tipos, &db::DataSource::scrolled, this, [this] { RotulaAccesorios(); });
    }
    // The signals report only later changes; this call covers the state at construction.
    RotulaAccesorios();

    QGridLayout* capa = capaExtras(paginas_, TPaginasOrden::Resguardo);
    // The planner's appointment of the order.
    if (capa) {
        auto* planner = new QGroupBox(" Planner ");
        planner->setObjectName("gbPlanner");
        auto* form = new QFormLayout(planner);
        for (const auto& [campo, titulo] : {std::pair{"STARTTIME", "Inicio"}, {"ENDTIME", "Final"}}) {
            auto* e = new ui::DbEdit;
            e->setObjectName(QString("Planner") + campo);
            e->bind(dm_.Origen("TPlanner"), campo);
            form->addRow(titulo, e);
        }
        auto* recurso = new ui::DbLookupCombo;
        recurso->setObjectName("PlannerRECURSO");
        recurso->bind(dm_.Origen("TPlanner"), "RECURSO");
        recurso->setList(dm_.Origen("LKPlanner_Recursos"), "RECURSO", "OPERARIO");
        form->addRow("Recurso", recurso);
        // The row count is the first free row, so the box lands below everything already on the
        // page.
        capa->addWidget(planner, capa->rowCount(), 0, Qt::AlignTop);
    }

    // The QR picture of the customer's data.
    if (QFormLayout* form = formDe(paginas_.control("PIN"))) {
        auto* qr = new ui::DbImage;
        qr->setObjectName("QR");
        qr->setFixedSize(96, 96);
        qr->bind(dm_.dsTReparaciones, "QR");
        form->addRow("QR", qr);
    }

    // The shipping address chosen, as the customer's card has it.
    if (QFormLayout* form = formDe(paginas_.control("CODIGO_ENVIO"))) {
        db::DataSource* envio = dm_.Origen("LKCliDirRep");
        const std::pair<const char*, const char*> campos[] = {
            {"CALLE", "Calle"},         {"DISTRITO", "Distrito"}, {"CIUDAD", "Ciudad"},
            {"PROVINCIA", "Provincia"}, {"CONTACTO", "Contacto"}, {"TELEFONO1", "Teléfono"},
            {"TELEFONO2", "Movil"},     {"FAX", "Fax"},           {"EMAIL", "E-mail"}};
        // Taken once and then advanced by hand, which puts the rows at the end of the form in the
        // order of the table above.
        int fila = form->rowCount();
        for (const auto& [campo, titulo] : campos) {
            auto* e = new ui::DbEdit;
            // Without the prefix, TELEFONO1 of the address would carry the same object name as the
            // customer's telephone control.
            e->setObjectName(QString("Envio") + campo);
            e->setFixedReadOnly(true);
            e->bind(envio, campo);
            form->insertRow(fila++, QString::fromUtf8(titulo), e);
            if (QLatin1String(campo) == QLatin1String("EMAIL")) {
                // Kept because eventFilter recognises this box by its pointer, not by its name.
                emailEnvio_ = e;
                e->installEventFilter(this);
            }
        }
    }

    // These are the controls whose double clicks eventFilter answers; one the page lacks is passed
    // over.
    for (const char* campo : {"TELEFONO1", "TELEFONO2", "NOMBRE"})
        if (QWidget* e = paginas_.control(campo)) e->installEventFilter(this);
}

void ExtrasOrden::construyeCondiciones() {
    QWidget* averia = paginas_.control("AVERIA");
    QFormLayout* form = formDe(averia);
    if (!averia || !form) return;
    averia->installEventFilter(this);
    auto* fila = new QWidget;
    auto* h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 0, 0, 0);
    EditTeclas = new QLineEdit;
    EditTeclas->setObjectName("EditTeclas");
    // One key for the fault type and one for the position: the second key completes the entry.
    EditTeclas->setMaxLength(2);
    EditTeclas->setFixedWidth(40);
    EditTeclas->setToolTip(QStringLiteral("Tipo de avería y posición: una tecla cada uno"));
    sbCargando = new QToolButton;
    sbCargando->setObjectName("sbCargando");
    sbCargando->setText("Cargando");
    // Works as a lamp: enabled while the two keys are awaited, disabled again once the text has
    // gone into the memo.
    sbCargando->setEnabled(false);
    auto* cargar = new QToolButton;
    cargar->setObjectName("sbCargarDescripciones");
    cargar->setText("Cargar descripciones");
    h->addWidget(EditTeclas);
    h->addWidget(sbCargando);
    h->addWidget(cargar);
    h->addStretch(1);
    int fila0 = 0;
    QFormLayout::ItemRole rol;
    // The memo's own row is looked up so that the key box goes directly beneath it, wherever the
    // page has put it.
    form->getWidgetPosition(averia, &fila0, &rol);
    form->insertRow(fila0 + 1, QString(), fila);
    connect(EditTeclas, &QLineEdit::textChanged, this,
            [this](const QString& t) { ui::guard([&] { EditTeclasChange(t); }); });
    connect(cargar, &QToolButton::clicked, this, [this] {
        ui::guard([this] {
            // The order goes into edit before the keys are awaited, so that the record is ready
            // when they arrive.
            if (!dm_.TReparaciones->isEditing()) dm_.TReparaciones->edit();
            ActivaTeclas();
        });
    });
}

void ExtrasOrden::ActivaTeclas() {
    // The box exists only after the conditions page is made.
    if (!EditTeclas) return;
    EditTeclas->setFocus();
    sbCargando->setEnabled(true);
}

void ExtrasOrden::EditTeclasChange(const QString& texto) {
    // Emptying the box by hand also arrives here and must not look anything up.
    if (texto.isEmpty()) return;
    db::Connection& c = dm_.DatabaseMAESTROS;
    // Called at each key. Typing "A" looks up fault type A and keeps its description; typing "3"
    // makes the text "A3", and position "3" is looked up and added after a space. If they read "No
    // enciende" and "a veces", the memo gets "No enciende a veces". An unknown code adds nothing.
    if (texto.size() == 1) {
        const db::Value d =
            db::Query::scalar(c, "SELECT DESCRIPCION FROM TIPOS_AVERIA WHERE CODIGO = :C", {{"C", texto}});
        if (!d.isNull()) pendiente_ = d.asString();
    } else {
        const db::Value d =
            db::Query::scalar(c, "SELECT DESCRIPCION FROM TIPOS_SITUACION WHERE CODIGO = :C", {{"C", texto.mid(1, 1)}});
        if (!d.isNull()) pendiente_ += " " + d.asString();
    }
    if (texto.size() < 2) return;
    db::Dataset& orden = *dm_.TReparaciones;
    // Taken and cleared before the checks on the order, so the next pair of keys starts afresh
    // even when there is no order to write to.
    const QString linea = pendiente_;
    pendiente_.clear();
    {
        // Clearing the box would emit textChanged and call this method again from inside itself.
        const QSignalBlocker b(EditTeclas);
        EditTeclas->clear();
    }
    if (!orden.isActive() || orden.isEmpty()) return;
    if (!orden.isEditing()) orden.edit();
    const QString antes = orden["AVERIA"].asString();
    // Goes on a new line after the text already there; an empty memo gets no leading break.
    orden["AVERIA"].setAsString(antes.isEmpty() ? linea : antes + "\n" + linea);
    // Focus returns to the memo so that typing can go on there, and the lamp goes out.
    if (QWidget* memo = paginas_.control("AVERIA")) memo->setFocus();
    sbCargando->setEnabled(false);
}

void ExtrasOrden::RotulaReferencias() {
    const db::Dataset* orden = dm_.TReparaciones;
    // With no order open the labels are emptied, so the names of the previous one do not linger.
    const bool hay = orden && orden->isActive() && !orden->isEmpty();
    for (int n = 1; n <= 3; ++n) {
        QWidget* ref = paginas_.control(QString("REF%1").arg(n));
        QFormLayout* form = formDe(ref);
        if (!form) continue;
        auto* etiqueta = qobject_cast<QLabel*>(form->labelForField(ref));
        // A row added without a label has none to rename, so one is created in the label column of
        // the same row; later calls find it there and only change its text.
        if (!etiqueta) {
            int fila = -1;
            QFormLayout::ItemRole rol;
            form->getWidgetPosition(ref, &fila, &rol);
            // A control that sits in none of the form's rows has no place for a label.
            if (fila < 0) continue;
            etiqueta = new QLabel;
            etiqueta->setObjectName(QString("LNOMREF%1").arg(n));
            form->setWidget(fila, QFormLayout::LabelRole, etiqueta);
        }
        etiqueta->setText(hay ? orden->fieldByName(QString("NOMREF%1").arg(n)).asString() : QString());
    }
}

// What the order shows and nobody types: whether the depositary is a
// distributor, the model's business area, the CTG code's policy; and the
// quote's outgoing carriage beside the amount typed for it, in one row.
// The customer's card as it is now: the customers' lookup table is read
// once, so a card made or changed since would show its old mark.
void ExtrasOrden::MuestraDistribuidor(bool releer) {
    if (!distribuidor_) return;
    db::Dataset* orden = dm_.TReparaciones;
    const QString nombre = orden && orden->isActive() && !orden->isEmpty() ? (*orden)["NOMBRE"].asString() : QString();
    // The data signals come often while an order is being edited, so the query runs again only
    // when the name differs from the last one, unless `releer` asks for it.
    if (!releer && nombre == nombreDistribuidor_) return;
    // Remembered before the query, so a read that fails is not repeated at every later change of
    // data.
    nombreDistribuidor_ = nombre;
    bool es = false;
    if (!nombre.isEmpty())
        ui::guard([&] {
            es = dm_.DatabaseMAESTROS
                     .scalar("SELECT DISTRIBUIDOR FROM CLIENTES WHERE NOMBRE = :NOMBRE", {{"NOMBRE", nombre}})
                     .asBool();
        });
    // Stays unticked for an empty name and when the query fails.
    distribuidor_->setChecked(es);
}

void ExtrasOrden::construyeSoloLectura() {
    if (db::DataSource* orden = dm_.dsTReparaciones) {
        for (auto senal : {&db::DataSource::activeChanged, &db::DataSource::scrolled, &db::DataSource::dataChanged})
            connect(orden, senal, this, [this] { RotulaReferencias(); });
    }
    RotulaReferencias();

    if (QFormLayout* form = formDe(paginas_.control("DEPOSITARIO"))) {
        distribuidor_ = new QCheckBox("Es un distribuidor");
        distribuidor_->setObjectName("cbDistribuidorDepositario");
        // Disabled because it only shows the customer's mark; the user cannot set it from here.
        distribuidor_->setEnabled(false);
        form->addRow(distribuidor_);
        if (db::DataSource* orden = dm_.dsTReparaciones) {
            // Opening or moving to an order always reads the card again, even when two orders in a
            // row have the same customer.
            for (auto senal : {&db::DataSource::activeChanged, &db::DataSource::scrolled})
                connect(orden, senal, this, [this] { MuestraDistribuidor(true); });
            // The customer typed on the order: read only when it changed.
            for (auto senal : {&db::DataSource::dataChanged, &db::DataSource::stateChanged})
                connect(orden, senal, this, [this] { MuestraDistribuidor(false); });
            connect(orden, &db::DataSource::recordChanged, this, [this] { MuestraDistribuidor(false); });
        }
        // Shows the order that may already be open when the box is created.
        MuestraDistribuidor(true);
    }
    // The claim's read-only rows and the one "Portes Salida" row, when
    // their pages are made.
    paginas_.alConstruir(TPaginasOrden::Reparacion, [this] { construyeReclamacion(); });
    paginas_.alConstruir(TPaginasOrden::Presupuesto, [this] { juntaPortesSalida(); });
}

void ExtrasOrden::construyeReclamacion() {
    if (QFormLayout* form = formDe(paginas_.control("ADDITIONAL_LABOUR"))) {
        const struct {
            const char* origen;
            const char* campo;
            const char* titulo;
        } campos[] = {{"qAreasNegocio", "CODIGO_AREA_NEGOCIO", "Área de Negocio"},
                      {"qAreasNegocio", "CATEGORIA", "Categoría"},
                      {"qCTG", "POLITICA", "Política"}};
        for (const auto& c : campos) {
            auto* e = new ui::DbEdit;
            // Source and field together make the name, for example qAreasNegocioCATEGORIA, which
            // tells the two rows of the same query from the one of the other.
            e->setObjectName(QString(c.origen) + c.campo);
            e->setFixedReadOnly(true);
            e->bind(dm_.Origen(c.origen), c.campo);
            form->addRow(QString::fromUtf8(c.titulo), e);
        }
    }
}

void ExtrasOrden::juntaPortesSalida() {
    // One "Portes Salida" row: the amount typed, then the quote's.
    QWidget* tecleado = paginas_.control("T_PORTES_SALIDA");
    QWidget* presupuesto = paginas_.control("P_PORTES_SALIDA");
    QFormLayout* form = formDe(presupuesto);
    // Both amounts have to be in the same form; if either is missing or sits elsewhere, the rows
    // stay as they are.
    if (!form || formDe(tecleado) != form) return;
    int fila = -1;
    QFormLayout::ItemRole rol;
    form->getWidgetPosition(presupuesto, &fila, &rol);
    // takeRow takes the row out without deleting anything, so its items are this method's to
    // delete. Deleting a layout item leaves its widget alive: the label is deleted on purpose, and
    // the quote's editor survives to be placed again.
    const QFormLayout::TakeRowResult quitada = form->takeRow(fila);
    if (quitada.labelItem) {
        delete quitada.labelItem->widget();
        delete quitada.labelItem;
    }
    delete quitada.fieldItem;
    // Looked up only now, because taking out the first row may have moved this one: with the
    // quote's amount in row 3 and the typed one in row 5, the latter is now in row 4.
    form->getWidgetPosition(tecleado, &fila, &rol);
    const QFormLayout::TakeRowResult suya = form->takeRow(fila);
    // This label is kept and heads the joined row, so only the layout items are deleted.
    QWidget* etiqueta = suya.labelItem ? suya.labelItem->widget() : nullptr;
    delete suya.labelItem;
    delete suya.fieldItem;
    auto* juntos = new QWidget;
    juntos->setObjectName("PortesSalida");
    auto* h = new QHBoxLayout(juntos);
    h->setContentsMargins(0, 0, 0, 0);
    // Adding the editors to this box makes `juntos` their parent. From here on formDe gives null
    // for both, since their parent is no longer laid out as a form.
    h->addWidget(tecleado);
    h->addWidget(presupuesto);
    if (etiqueta) form->insertRow(fila, etiqueta, juntos);
    else form->insertRow(fila, QStringLiteral("Portes Salida"), juntos);
}

void ExtrasOrden::RotulaAccesorios() {
    db::Dataset* tipos = dm_.Dataset("lkTiposAparatos");
    // With the lookup closed or empty the captions come out blank, and so all the boxes are
    // hidden.
    const bool hay = tipos && tipos->isActive() && !tipos->isEmpty();
    for (int n = 1; n <= accesorios_.size(); ++n) {
        const QString rotulo = hay ? (*tipos)[QString("ACCESORIO%1").arg(n)].asString() : QString();
        accesorios_[n - 1]->setText(rotulo);
        // A type without that accessory shows no box for it.
        accesorios_[n - 1]->setVisible(!rotulo.trimmed().isEmpty());
    }
}

bool ExtrasOrden::eventFilter(QObject* o, QEvent* e) {
    // Asks whether the page is made before asking for its control, so the memo is looked up only
    // once it can exist.
    if (e->type() == QEvent::KeyPress && paginas_.construida(TPaginasOrden::Condiciones) &&
        o == paginas_.control("AVERIA")) {
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_F4) {
            ActivaTeclas();
            // Answering true stops the key here, so the memo never receives F4; its other keys go
            // on to the base class.
            return true;
        }
    } else if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == emailEnvio_) {
            // Copies the whole address to the clipboard, with no need to select it first.
            QApplication::clipboard()->setText(emailEnvio_->text());
            return true;
        }
        const QString campo = o->objectName();
        // The customer's invoices and notes.
        if (campo == QLatin1String("NOMBRE")) {
            registry::FabricaVentanas::Abre("TDlgFacCliente", paginas_.window());
            return true;
        }
        if (campo == QLatin1String("TELEFONO1") || campo == QLatin1String("TELEFONO2")) {
            auto* numero = qobject_cast<QLineEdit*>(o);
            auto* nombre = qobject_cast<QLineEdit*>(paginas_.control("NOMBRE"));
            auto* contacto = qobject_cast<QLineEdit*>(paginas_.control("CONTACTO"));
            // A blank number calls nobody, but the double click still counts as handled. Name and
            // contact go along as empty text when their controls are missing or are not line
            // edits.
            if (numero && !numero->text().trimmed().isEmpty() && llama)
                llama(numero->text(), nombre ? nombre->text() : QString(),
                      "Llamando a " + (contacto ? contacto->text() : QString()));
            return true;
        }
    }
    // Whatever was not handled above goes on to the control as usual.
    return QObject::eventFilter(o, e);
}

}  // namespace workshop
