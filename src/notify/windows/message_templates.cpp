/*
 * Maintains a table of message templates through a list, a card of bound editors and a navigation
 * bar, all working on one dataset. The base dialog opens that dataset when built and closes it in
 * done, after posting a pending edit. Buttons and keys lead to the same dataset operations, with
 * key presses caught by an event filter on the child widgets. Database errors are shown as
 * messages and a db::Abort ends the operation silently. The two derived windows only supply the
 * dataset, the column names and the texts.
 */
#include "notify/windows/message_templates.h"

#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/data_source.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace notify {

// The dataset belongs to the caller; the dialog owns only the source and the model placed on top
// of it.
TFPlantillasMensaje::TFPlantillasMensaje(db::TableDataset* plantillas, const QStringList& campos,
                                         DefinicionPlantillas def, QWidget* parent)
    : QDialog(parent), ds_(plantillas), def_(std::move(def)) {
    setWindowTitle(def_.titulo);
    origen_ = new db::DataSource(ds_, this);
    modelo_ = new ui::DatasetModel(origen_, this);

    grid_ = new ui::DataGrid(this);
    grid_->setDatasetModel(modelo_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list only chooses: leaving it for the card keeps the new template in edit.
    grid_->setPostOnExit(false);

    auto* nav = new QHBoxLayout;
    // The caption of each action is also the button's tool tip, the end of its object name
    // ("navGrabar") and the key that navegador() searches by, so renaming one changes all of
    // these.
    const QList<std::pair<QString, std::function<void()>>> acciones{
        {"Primero", [this] { ds_->first(); }},    {"Anterior", [this] { ds_->prior(); }},
        {"Siguiente", [this] { ds_->next(); }},   {"Último", [this] { ds_->last(); }},
        {"Insertar", [this] { ds_->insert(); }},  {"Editar", [this] { ds_->edit(); }},
        {"Grabar", [this] { ds_->post(); }},      {"Cancelar", [this] { ds_->cancel(); }},
        {"Refrescar", [this] { ds_->refresh(); }}};
    for (const auto& [nombre, accion] : acciones) {
        auto* b = new QToolButton(this);
        b->setText(nombre);
        b->setToolTip(nombre);
        b->setObjectName("nav" + nombre);
        // The action is captured by copy because the list it comes from ends with the constructor.
        // Errors are caught inside the slot, since exceptions must not pass through Qt's signal
        // handling.
        connect(b, &QToolButton::clicked, this, [accion] {
            try {
                accion();
            } catch (const db::Abort&) {
            } catch (const db::Error& e) {
                ui::Messages::error(e.message());
            }
        });
        nav->addWidget(b);
        navegador_ << b;
    }
    // Kept apart from the plain actions because deleting asks first; navegador("Borrar") therefore
    // returns null.
    bBorrar_ = new QPushButton("Borrar", this);
    nav->addWidget(bBorrar_);
    nav->addStretch();
    connect(bBorrar_, &QPushButton::clicked, this, [this] { Borra(def_.preguntaBorrar); });

    eTitulo_ = new ui::DbEdit(this);
    eTitulo_->bind(origen_, "TITULO");
    mTexto_ = new ui::DbMemo(this);
    mTexto_->bind(origen_, "TEXTO");
    rgDestino_ = new ui::DbRadioGroup(" Destinatario ", this);
    // The captions are shown and the codes are stored: choosing Operario writes "1" to DESTINO,
    // which PreparaSMSManual reads as the technician's mobile.
    rgDestino_->setItems({"Cliente", "Operario"}, {"0", "1"});
    rgDestino_->bind(origen_, "DESTINO");

    lbCampos_ = new QListWidget(this);
    lbCampos_->addItems(campos);
    connect(lbCampos_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { InsertaCampo(i->text()); });

    auto* bSalir = new QPushButton("Salir", this);
    auto* bAyuda = new QPushButton("Indice de la Ayuda", this);
    connect(bSalir, &QPushButton::clicked, this, &QDialog::accept);
    connect(bAyuda, &QPushButton::clicked, this, [this] { TFHelp::MuestraTema(def_.ayuda); });

    auto* edits = new QGridLayout;
    edits->addWidget(new QLabel("Título", this), 0, 0);
    edits->addWidget(eTitulo_, 0, 1);
    edits->addWidget(new QLabel("Texto", this), 1, 0, Qt::AlignTop);
    edits->addWidget(mTexto_, 1, 1);
    edits->addWidget(rgDestino_, 2, 1);
    auto* campo = new QVBoxLayout;
    campo->addWidget(new QLabel("Campos", this));
    campo->addWidget(lbCampos_);
    auto* centro = new QHBoxLayout;
    centro->addWidget(grid_, 1);
    centro->addLayout(edits, 2);
    centro->addLayout(campo, 1);
    auto* pie = new QHBoxLayout;
    pie->addWidget(bAyuda);
    pie->addStretch();
    pie->addWidget(bSalir);
    auto* l = new QVBoxLayout(this);
    l->addLayout(nav);
    l->addLayout(centro, 1);
    l->addLayout(pie);
    resize(860, 420);

    ds_->open();
    modelo_->setColumns({"TITULO"});
    modelo_->setColumnTitle("TITULO", "Título");
    // The list's one column fills its share of the window: at the title's
    // full width it ran past the list, the heading cut with it.
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Keys go to the widget that has the focus, so the filter is set on the children, nested ones
    // such as the memo's viewport included. It must come last: a widget created after this loop
    // would miss the shortcuts.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

TFPlantillasMensaje::~TFPlantillasMensaje() = default;

QToolButton* TFPlantillasMensaje::navegador(const QString& accion) const {
    for (QToolButton* b : navegador_)
        if (b->text() == accion) return b;
    return nullptr;
}

// Inserts the placeholder at the memo's cursor, replacing any selection, and leaves it on the
// clipboard.
void TFPlantillasMensaje::InsertaCampo(const QString& campo) {
    QApplication::clipboard()->setText('#' + campo + '#');
    mTexto_->setFocus();
    mTexto_->paste();
}

// An empty table returns before the question is asked. The wording is a parameter because the
// button and the keyboard use different ones.
void TFPlantillasMensaje::Borra(const QString& pregunta) {
    if (ds_->isEmpty() || !ui::Messages::askYes(pregunta)) return;
    try {
        ds_->deleteRecord();
    } catch (const db::Abort&) {
    } catch (const db::Error& e) {
        ui::Messages::error(e.message());
    }
}

// Returns true when the key is used up, and false to let the focused widget have it.
bool TFPlantillasMensaje::tecla(QWidget* w, int key, Qt::KeyboardModifiers mods) {
    try {
        // Ctrl combinations act on records even inside an editor: Ctrl+Home goes to the first
        // template, not to the start of the text. Those not listed, such as Ctrl+C, pass on to the
        // widget.
        if (mods & Qt::ControlModifier) {
            switch (key) {
            case Qt::Key_Backspace: ds_->cancel(); return true;
            case Qt::Key_PageUp: ds_->prior(); return true;
            case Qt::Key_PageDown: ds_->next(); return true;
            case Qt::Key_End: ds_->last(); return true;
            case Qt::Key_Home: ds_->first(); return true;
            case Qt::Key_Insert: ds_->insert(); return true;
            case Qt::Key_Delete:
                if (!ds_->isEmpty()) Borra(def_.preguntaTeclado);
                return true;
            case Qt::Key_Return:
            // Ctrl+Enter is swallowed without any action.
            case Qt::Key_Enter: return true;
            default: return false;
            }
        }
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // In the memo Enter must remain a line break. Elsewhere it moves to the next field,
            // and consuming it also keeps the dialog from pressing its default button.
            if (w == mTexto_ || w == mTexto_->viewport()) return false;
            focusNextChild();
            return true;
        case Qt::Key_F1: TFHelp::MuestraTema(def_.ayuda); return true;
        // One key does both: the first F9 starts the edit and the next one saves it.
        case Qt::Key_F9:
            if (ds_->isEditing()) ds_->post();
            else ds_->edit();
            return true;
        default: return false;
        }
    } catch (const db::Abort&) {
        // The key counts as handled even when its operation was stopped, so the widget does not
        // act on it as well.
        return true;
    } catch (const db::Error& e) {
        ui::Messages::error(e.message());
        return true;
    }
}

bool TFPlantillasMensaje::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (tecla(qobject_cast<QWidget*>(o), k->key(), k->modifiers())) return true;
    }
    return QDialog::eventFilter(o, e);
}

// Leaving saves: a pending edit is posted without asking. If the post fails or is aborted,
// returning before QDialog::done keeps the window and the dataset open, so the user can correct or
// cancel the edit.
void TFPlantillasMensaje::done(int r) {
    try {
        if (ds_->isEditing()) ds_->post();
    } catch (const db::Abort&) {
        return;
    } catch (const db::Error& e) {
        ui::Messages::error(e.message());
        return;  // the edit stays open
    }
    ds_->close();
    QDialog::done(r);
}

// Gives the placeholder names offered by the dialogs. The data module's table is used when its
// fields are already there; otherwise a query with FIRST 0 fetches no rows but still describes the
// columns.
QStringList CamposReparaciones(TDM& dm) {
    if (dm.TReparaciones->fieldCount() > 0) return dm.TReparaciones->fieldNames();
    db::Query q(dm.DatabaseMAESTROS, "SELECT FIRST 0 * FROM REPARACIONES");
    q.execute();
    QStringList out;
    for (const db::Column& c : q.columns()) out << c.name;
    return out;
}

// The placeholders are columns of REPARACIONES, not of the template table, because the text is
// later merged with an order.
TFMantenimientoSMS::TFMantenimientoSMS(TDM& dm, QWidget* parent)
    : TFPlantillasMensaje(
          dm.TSMS, CamposReparaciones(dm),
          {"Mantenimietno SMS", "Desea eliminar este SMS ?", "¿Desea eliminar este SMS?", "MensajesSMS.html"}, parent) {
}

// Differs from the SMS window only in its dataset, texts and help topic.
TFMantenimientoEmails::TFMantenimientoEmails(TDM& dm, QWidget* parent)
    : TFPlantillasMensaje(dm.TEmails, CamposReparaciones(dm),
                          {"Mantenimiento E-Mails Standards", "Desea eliminar este E-Mail ?",
                           "¿Desea eliminar este E-Mail?", "E-MailsStandard.html"},
                          parent) {}

}  // namespace notify
