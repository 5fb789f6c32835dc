/*
 * Asks for the reason and a comment on a change to a document and stores them as one row of
 * INCIDENCIAS. registra takes the time and user, fills the boxes and runs the dialog; accept calls
 * graba and closes only when the insert succeeded. Date, user, document and number are written
 * from the members set by registra, while reason and comment are read from their boxes.
 */
#include "core/windows/incident_register.h"

#include "common/parameters.h"
#include "core/utils/error.h"
#include "core/utils/regional.h"
#include "core/windows/help_viewer.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTemaAyuda = QStringLiteral("VentanadeRegistrodeIncidencia.html");

QLineEdit* Campo(QWidget* parent, const char* nombre, bool soloLectura) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(nombre);
    e->setReadOnly(soloLectura);
    return e;
}

}  // namespace

// The connection looked up by name may be absent; graba tests for that when it writes, so the
// window can still be built.
TFRegistroIncidencia::TFRegistroIncidencia(db::Connection* conexion, QWidget* parent)
    : QDialog(parent), conn_(conexion ? conexion : db::Connection::find("MAESTROS")) {
    setObjectName("FRegistroIncidencia");
    setWindowTitle("Registro de Incidencias");
    eFecha = Campo(this, "eFecha", true);
    eUsuario = Campo(this, "eUsuario", true);
    eDocumento = Campo(this, "eDocumento", true);
    eNumero = Campo(this, "eNumero", true);
    eIncidencia = Campo(this, "eIncidencia", false);
    mNotas = new QPlainTextEdit(this);
    mNotas->setObjectName("mNotas");
    // Tab leaves the comment for the next control instead of typing a tab character.
    mNotas->setTabChangesFocus(true);

    auto* form = new QFormLayout;
    form->addRow("Fecha", eFecha);
    form->addRow("Usuario", eUsuario);
    form->addRow("Documento", eDocumento);
    form->addRow("Número", eNumero);
    form->addRow("Incidencia", eIncidencia);
    form->addRow("Comentario", mNotas);

    auto* botones = new QDialogButtonBox(this);
    auto* ok = botones->addButton("Aceptar", QDialogButtonBox::AcceptRole);
    ok->setObjectName("bAceptar");
    botones->addButton("Cancelar", QDialogButtonBox::RejectRole)->setObjectName("bCancelar");
    auto* ayuda = botones->addButton("A&yuda", QDialogButtonBox::HelpRole);
    ayuda->setObjectName("bAyuda");
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kTemaAyuda); }); });

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(botones);
    resize(460, 320);
}

// Result 1 means the row is stored, because accept ends the dialog as Accepted only after graba.
// Closing it any other way, Esc included, gives 2.
int TFRegistroIncidencia::registra(const QString& Doc, int Num, const QString& Inci, bool Fijo) {
    // The row carries the moment the window was opened, not the moment it was accepted, and so
    // agrees with the date on screen.
    fecha_ = QDateTime::currentDateTime();
    usuario_ = ParametrosUsuario.Usuario;
    documento_ = Doc;
    numero_ = Num;
    eFecha->setText(fecha_.toString(utils::formatoRegional().formatoFechaCorta + " HH:mm:ss"));
    eUsuario->setText(usuario_);
    eDocumento->setText(Doc);
    eNumero->setText(QString::number(Num));
    eIncidencia->setText(Inci);
    // A fixed reason is only disabled; graba still reads its text from this box.
    eIncidencia->setEnabled(!Fijo);
    mNotas->clear();
    (Fijo ? static_cast<QWidget*>(mNotas) : eIncidencia)->setFocus();
    return exec() == QDialog::Accepted ? 1 : 2;
}

bool TFRegistroIncidencia::graba() {
    const QString incidencia = eIncidencia->text();
    // Exactly 50 characters pass and 51 are refused. The check also applies to a fixed reason
    // passed in by the caller.
    if (incidencia.size() > kLongitudIncidencia) {
        ui::Messages::error(QString("La incidencia no puede tener más de %1 caracteres.").arg(kLongitudIncidencia));
        return false;
    }
    // The guard's result tells accept whether to close; the missing connection is thrown inside it
    // so that it ends like a failed insert.
    return ui::guard([&] {
        if (!conn_) throw utils::Error("No hay ninguna conexión «MAESTROS» abierta.");
        // An empty comment is stored as NULL, not as an empty text.
        const QString notas = mNotas->toPlainText();
        db::Query::exec(*conn_,
                        "INSERT INTO INCIDENCIAS (FECHA, USUARIO, DOCUMENTO, NUMERO, INCIDENCIA, NOTAS) "
                        "VALUES (:FECHA, :USUARIO, :DOCUMENTO, :NUMERO, :INCIDENCIA, :NOTAS)",
                        {{"FECHA", fecha_},
                         {"USUARIO", usuario_},
                         {"DOCUMENTO", documento_},
                         {"NUMERO", numero_},
                         {"INCIDENCIA", incidencia},
                         {"NOTAS", notas.isEmpty() ? db::Value() : db::Value(notas)}});
    });
}

void TFRegistroIncidencia::accept() {
    if (graba()) QDialog::accept();
}

// F1 is used up here and opens the same topic as the help button. Other keys go on to QDialog,
// which handles Esc and Enter.
void TFRegistroIncidencia::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ui::guard([] { TFHelp::MuestraTema(kTemaAyuda); });
        return;
    }
    QDialog::keyPressEvent(e);
}
