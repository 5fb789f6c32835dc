/*
 * Shows a modal window for a message about a customer's document and returns 1 when it was sent, 2
 * otherwise. EnviaMail and EnviaFax both go through muestra, which fills the fields on the first
 * activation and runs the dialog. Choosing a kind loads its template into the hidden mDiseno,
 * Combina merges that with the current record of the kind's dataset, and the result lands in
 * mResultado for the user to edit. Envia passes on the edited text, not the template.
 */
#include "customers/document_mail.h"

#include "common/parameters.h"
#include "core/mail/dispatch.h"
#include "core/utils/folders.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/db/dataset.h"
#include "platform/files/text_codec.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace customers {

namespace {

struct TipoDocumento {
    const char* item;
    const char* asunto;   // null: the subject is left as it is
    const char* fichero;  // null: the message itself is the design
};

// In the order of the list: the index is the kind the callers pass.
const TipoDocumento kTipos[] = {
    {"Ninguno", nullptr, nullptr},
    {"Presupuesto Reparación", "Presupuesto", "PresupuestoReparacion.FE"},
    {"Factura Reparación", "Factura ", "FacturaReparacion.FE"},
    {"Presupuesto Ventas", "Presupuesto", "PresupuestoVentas.FE"},
    {"Factura Ventas", "Factura", "FacturaVentas.FE"},
};

}  // namespace

TFMail::TFMail(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName("FMail");
    setWindowTitle(QStringLiteral("Mensajería de Taliora"));
    auto* l = new QGridLayout;
    int fila = 0;
    // Each call takes the next grid row through the shared fila, so the order of the calls is the
    // order on screen and the tab order.
    auto linea = [&](QLineEdit*& e, const char* nombre, const char* etiqueta) {
        e = new QLineEdit(this);
        e->setObjectName(nombre);
        l->addWidget(new QLabel(QString::fromUtf8(etiqueta), this), fila, 0);
        l->addWidget(e, fila++, 1);
    };
    linea(eDe, "eDe", "De:");
    linea(ePara, "ePara", "Para:");
    linea(eRespuesta, "eRespuesta", "Responder a:");
    linea(eAsunto, "eAsunto", "Asunto:");
    cbDocumentos = new QComboBox(this);
    cbDocumentos->setObjectName("cbDocumentos");
    for (const TipoDocumento& t : kTipos) cbDocumentos->addItem(QString::fromUtf8(t.item));
    // QComboBox emits activated only for a choice made by the user; setting the index from code
    // does not get here, which is why muestra runs the merge itself.
    connect(cbDocumentos, &QComboBox::activated, this, [this](int i) { ui::guard([&] { SeleccionaDocumento(i); }); });
    l->addWidget(new QLabel("Documento", this), fila, 0);
    l->addWidget(cbDocumentos, fila++, 1);
    mResultado = new QPlainTextEdit(this);
    mResultado->setObjectName("mResultado");
    mResultado->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    l->addWidget(new QLabel("Mensaje:", this), fila, 0, Qt::AlignTop);
    l->addWidget(mResultado, fila++, 1);
    // fila has already moved past the message box, so fila - 1 is its row, the one that takes the
    // spare height.
    l->setRowStretch(fila - 1, 1);
    mDiseno = new QPlainTextEdit(this);
    mDiseno->setObjectName("mDiseno");
    mDiseno->setVisible(false);

    auto* botones = new QHBoxLayout;
    cbNotas = new QCheckBox("Guardar Texto Mensaje", this);
    cbNotas->setObjectName("cbNotas");
    botones->addWidget(cbNotas);
    botones->addStretch(1);
    SpeedButton10 = new QToolButton(this);
    SpeedButton10->setObjectName("SpeedButton10");
    SpeedButton10->setText("Ayuda");
    SpeedButton10->setToolTip("Indice de la Ayuda");
    connect(SpeedButton10, &QToolButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema("index.html"); }); });
    SendBtn = new QPushButton("&Enviar mensaje", this);
    SendBtn->setObjectName("SendBtn");
    SendBtn->setToolTip("Enviar");
    // Without this, Enter in one of the line edits would press the button and send a half-written
    // message.
    SendBtn->setAutoDefault(false);
    connect(SendBtn, &QPushButton::clicked, this, [this] { ui::guard([this] { Envia(); }); });
    BitBtn1 = new QPushButton("Cancelar", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    botones->addWidget(SpeedButton10);
    botones->addWidget(SendBtn);
    botones->addWidget(BitBtn1);

    auto* capa = new QVBoxLayout(this);
    capa->addLayout(l, 1);
    capa->addLayout(botones);
    new ui::PositionSaver(this, "FMail");
    resize(640, 480);
}

int TFMail::EnviaMail(const QString& Destinatario_, const QString& Direccion, int Documento) {
    Destinatario = Destinatario_;
    ePara->setText(Direccion);
    return muestra(Documento);
}

// The address is ignored, so "Para:" keeps whatever it holds; everything else runs as for an
// e-mail.
int TFMail::EnviaFax(const QString& Destinatario_, const QString&, int Documento) {
    Destinatario = Destinatario_;
    return muestra(Documento);
}

int TFMail::muestra(int documento) {
    // A kind outside the list is brought to its nearest end: -1 becomes 0 and 9 becomes 4, so the
    // index can be used on kTipos and the combo box.
    cbIndice_ = std::clamp(documento, 0, int(std::size(kTipos)) - 1);
    bool activada = false;
    // The window's set-up runs when it first becomes active: later
    // activations (back from another window) keep what the user wrote.
    auto prepara = [this, &activada] {
        if (activada) return;
        activada = true;
        eDe->setText(ParametrosUsuario.DE);
        eRespuesta->setText(ParametrosUsuario.Responder_a);
        cbDocumentos->setCurrentIndex(cbIndice_);
        // Kind 0 skips the merge, so the message opens as it stands. The other kinds merge here
        // because setCurrentIndex does not emit activated.
        if (cbIndice_ > 0) ui::guard([this] { SeleccionaDocumento(cbIndice_); });
    };
    activacion_ = prepara;
    const int r = exec();
    // The set-up holds a reference to the local activada, so it must be dropped before this method
    // returns; a later activation would otherwise write to a variable that is gone.
    activacion_ = {};
    return r;
}

void TFMail::changeEvent(QEvent* e) {
    // Qt sends this event both on gaining and on losing activation; isActiveWindow lets only the
    // gain through. Outside muestra activacion_ is empty and nothing runs.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && activacion_) activacion_();
    QDialog::changeEvent(e);
}

// Escape and the close box also arrive here through QDialog, so every way of dismissing the window
// gives 2 instead of Qt's usual 0.
void TFMail::reject() { QDialog::done(2); }

// Kinds 1 and 2 are both about a repair, and kind 0 falls back to the same dataset, so text typed
// by hand can use the repair's fields too.
db::Dataset* TFMail::tablaDe(int indice) const {
    switch (indice) {
    case 3: return dm_.TPresupuestos;
    case 4: return dm_.TFacturas;
    default: return dm_.TReparaciones;
    }
}

QString TFMail::CarpetaPlantillas() { return utils::GetDirectorioAplicacion(utils::GetCarpetaFormatosTexto()); }

QString TFMail::FicheroPlantilla(const QString& carpeta, const QString& nombre) {
    const QDir dir(carpeta);
    // entryList gives bare names, so the match is joined to the folder again. Where the file
    // system allows names differing only in case, the first one listed wins.
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(nombre, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return {};
}

void TFMail::SeleccionaDocumento(int indice) {
    if (indice < 0 || indice >= int(std::size(kTipos))) return;
    const TipoDocumento& t = kTipos[indice];
    if (!t.fichero) {
        // With no template the user's own text becomes the design: placeholders typed into the
        // message are filled in when "Ninguno" is chosen.
        mDiseno->setPlainText(mResultado->toPlainText());
    } else {
        eAsunto->setText(QString::fromUtf8(t.asunto));
        // A missing or unreadable template leaves the design as it was.
        QFile f(FicheroPlantilla(CarpetaPlantillas(), QString::fromUtf8(t.fichero)));
        if (!f.fileName().isEmpty() && f.open(QIODevice::ReadOnly))
            mDiseno->setPlainText(files::decodeText(f.readAll()));
    }
    // The index chooses both the template and the dataset, so the order of kTipos and the cases in
    // tablaDe must change together.
    tabla_ = tablaDe(indice);
    mResultado->clear();
    mResultado->setPlainText(Combina(mDiseno->toPlainText(), *tabla_));
}

QString TFMail::Combina(const QString& diseno, const db::Dataset& tabla) {
    QString texto = diseno;
    // A dataset with no current record leaves the placeholders as written.
    if (!tabla.isActive() || (tabla.isEmpty() && !tabla.isEditing())) return texto;
    // One pass per field, so a value holding the placeholder of a later field is expanded in its
    // turn, while that of an earlier field stays as text. With fields A and B, an A of "#B#" ends
    // up as B's value.
    for (const db::Field* f : tabla.fields()) {
        const QString marca = '#' + f->name() + '#';
        // A null field gives an empty text, so its placeholder disappears from the message.
        const QString valor = f->isNull() ? QString() : f->asString();
        // The search resumes after the inserted value, or a value containing its own placeholder
        // would loop for ever. In "x#A#y" with the value "#A#!", the match at 1 gives "x#A#!y" and
        // the search goes on from 5, finding nothing.
        for (qsizetype i = texto.indexOf(marca); i >= 0; i = texto.indexOf(marca, i + valor.size()))
            texto.replace(i, marca.size(), valor);
    }
    return texto;
}

// When the dispatcher returns false the window stays open with the text intact, so the user can
// correct it and try again.
void TFMail::Envia() {
    // The dispatcher reports how it went; only a message that left closes with OK.
    if (mail::EnviaCorreo(eDe->text(), ePara->text().trimmed(), eAsunto->text(), QString(), mResultado->toPlainText(),
                          eRespuesta->text()))
        QDialog::done(1);
}

}  // namespace customers
