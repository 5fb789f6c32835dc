/*
 * Runs a modal dialog that collects recipients, subject, sender, reply address and body; accepting
 * it saves the sender and the template but sends nothing, and the caller learns the outcome from
 * EnviaMail. Recipients are checkable items in the model behind ePara, and Para() reads back the
 * ticked ones. Prepara must run before the dialog is shown, since it sets asunto_, from which the
 * template file is later found. Settings, document folder and help come through process-wide
 * callbacks, each tested before it is called.
 */
#include "core/mail/compose_window.h"

#include "core/mail/templates.h"
#include "core/utils/documents.h"
#include "core/utils/error.h"

#include "platform/ui/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace mail {

namespace {
// Created on first use, so the dialog also works when no environment was installed; the callbacks
// are then simply absent.
EntornoMensaje& entorno() {
    static EntornoMensaje e;
    return e;
}

// Split at "," and blanks; double quotes group.
QStringList splitRecipients(const QString& text) {
    QStringList out;
    QString cur;
    bool quoted = false;
    for (QChar c : text) {
        // The quotes themselves are dropped: "uno dos", tres gives the two entries uno dos and
        // tres. An unclosed quote runs to the end of the text.
        if (c == '"') quoted = !quoted;
        else if ((c == ',' || c.isSpace()) && !quoted) {
            if (!cur.isEmpty()) out << cur;
            cur.clear();
        } else cur += c;
    }
    if (!cur.isEmpty()) out << cur;
    return out;
}
}  // namespace

void instalaEntornoMensaje(EntornoMensaje e) { entorno() = std::move(e); }

TFMsg::TFMsg(QWidget* parent) : QDialog(parent) {
    setObjectName("FMsg");
    setWindowTitle("Mensaje");
    direcciones_ = new QStandardItemModel(this);

    ePara = new QComboBox(this);
    ePara->setObjectName("ePara");
    ePara->setEditable(true);
    // The line shows the joined ticked addresses, which no single item holds, so the combo is
    // editable; read-only keeps typing from making it differ from the ticks.
    ePara->lineEdit()->setReadOnly(true);
    ePara->setModel(direcciones_);
    auto* mas = new QPushButton("+", this);
    mas->setObjectName("bbMas");
    mas->setFixedWidth(32);
    eAsunto = new QLineEdit(this);
    eAsunto->setObjectName("eAsunto");
    eDe = new QLineEdit(this);
    eDe->setObjectName("eDe");
    eRespuesta = new QLineEdit(this);
    eRespuesta->setObjectName("eRespuesta");
    mMensaje = new QPlainTextEdit(this);
    mMensaje->setObjectName("mMensaje");

    auto* para = new QHBoxLayout;
    para->addWidget(ePara, 1);
    para->addWidget(mas);
    auto* form = new QFormLayout;
    form->addRow("Para:", para);
    form->addRow("Asunto:", eAsunto);
    form->addRow("De:", eDe);
    form->addRow("Resp. a:", eRespuesta);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton("Enviar", QDialogButtonBox::AcceptRole);
    ok->setObjectName("bbOK");
    auto* cancel = buttons->addButton("Cancelar", QDialogButtonBox::RejectRole);
    cancel->setObjectName("bbCancelar");
    auto* help = buttons->addButton("Ayuda", QDialogButtonBox::HelpRole);
    help->setObjectName("bbAyuda");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel("Mensaje", this));
    layout->addWidget(mMensaje, 1);
    layout->addWidget(buttons);
    resize(560, 420);

    connect(ok, &QPushButton::clicked, this, &TFMsg::acepta);
    connect(cancel, &QPushButton::clicked, this, &TFMsg::cancela);
    connect(help, &QPushButton::clicked, this, &TFMsg::ayuda);
    connect(mas, &QPushButton::clicked, this, &TFMsg::anadir);
    connect(direcciones_, &QStandardItemModel::itemChanged, this, &TFMsg::actualizaPara);
    // Picking a row toggles its tick instead of selecting it. The combo has by then put that row's
    // text in the line, and the itemChanged signal from the toggle restores the joined list.
    connect(ePara, qOverload<int>(&QComboBox::activated), this, [this](int row) {
        if (auto* item = direcciones_->item(row))
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
}

void TFMsg::Prepara(const QString& TipoDocumento, const QString& Destinatario) {
    // Kept apart from eAsunto, so editing the subject does not change which template is read or
    // saved.
    asunto_ = utils::GetNombreTipoDocumento(TipoDocumento);
    const EntornoMensaje& e = entorno();
    eDe->setText(e.de ? e.de() : QString());
    eRespuesta->setText(e.responderA ? e.responderA() : QString());
    eAsunto->setText(asunto_);

    direcciones_->clear();
    QString dest = Destinatario;
    if (dest.endsWith(',')) dest.chop(1);
    const QStringList list = splitRecipients(dest);
    // Only the first recipient starts ticked; the others are offered for the user to add.
    for (qsizetype i = 0; i < list.size(); ++i) AnadeDireccion(list[i], i == 0);

    const QString file = ficheroPlantilla();
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        try {
            mMensaje->setPlainText(LeeFicheroTexto(file));
        } catch (const utils::Error&) {
            // An unreadable template just leaves the body empty.
        }
    }
    eAsunto->setFocus();
}

// Gives 1 when accepted and 2 when cancelled or closed; the fields keep their contents for the
// caller to read afterwards.
int TFMsg::EnviaMail(const QString& TipoDocumento, const QString& Destinatario) {
    Prepara(TipoDocumento, Destinatario);
    return exec() == QDialog::Accepted ? 1 : 2;
}

// With uno, dos and tres listed and dos unticked, the result is "uno;tres"; with nothing ticked it
// is empty.
QString TFMsg::Para() const {
    QStringList ticked;
    for (int i = 0; i < direcciones_->rowCount(); ++i)
        if (direcciones_->item(i)->checkState() == Qt::Checked) ticked << direcciones_->item(i)->text();
    return ticked.join(';');
}

void TFMsg::AnadeDireccion(const QString& direccion, bool marcada) {
    auto* item = new QStandardItem(direccion);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(marcada ? Qt::Checked : Qt::Unchecked);
    direcciones_->appendRow(item);
    // The tick was set before the item joined the model, so no itemChanged came from it and the
    // line must be refreshed by hand.
    actualizaPara();
}

void TFMsg::actualizaPara() { ePara->setEditText(Para()); }

QString TFMsg::ficheroPlantilla() const {
    const QString folder = entorno().carpetaDocumentos ? entorno().carpetaDocumentos() : QString();
    // An empty result means there is no template to use; Prepara and acepta both test for it.
    return folder.isEmpty() ? QString() : FicheroPlantillaCorreo(folder, asunto_);
}

void TFMsg::anadir() {
    const auto answer = ui::Messages::input("Añadir dirección", "Nueva Dirección:");
    // The typed text goes in as a single entry, already ticked, without the splitting that Prepara
    // applies.
    if (answer && !answer->trimmed().isEmpty()) AnadeDireccion(answer->trimmed(), true);
}

void TFMsg::acepta() {
    // Done before the template is written, so a failure there does not lose the sender.
    if (entorno().guardaRemitente) entorno().guardaRemitente(eDe->text(), eRespuesta->text());
    // The last body sent for a document kind becomes its template.
    if (const QString file = ficheroPlantilla(); !file.isEmpty()) {
        try {
            QDir().mkpath(QFileInfo(file).path());
            GuardaFicheroTexto(file, mMensaje->toPlainText());
        } catch (const utils::Error& e) {
            // A template that cannot be saved only brings a warning; the dialog is still accepted.
            ui::Messages::warning(e.message());
        }
    }
    accept();
}

void TFMsg::ayuda() {
    if (entorno().muestraAyuda) entorno().muestraAyuda(kTemaAyuda);
}

void TFMsg::cancela() {
    ayuda();
    reject();
}

void TFMsg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ayuda();
        return;
    }
    // Other keys must reach QDialog, which handles Enter and Escape.
    QDialog::keyPressEvent(e);
}

}  // namespace mail
