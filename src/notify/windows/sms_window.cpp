/*
 * Sends an SMS from a dialog, or without showing it, and edits the gateway's settings. The send
 * window has three entrances (manual, silent, test) that set the mode flags, fill the fields
 * through prepara() and meet in Enviar(), which calls whatever function enviador() holds. The
 * flags decide what follows: close with 1, stay open with the answer, or throw to the caller. The
 * settings window loads its grid and fields once when built and writes them back only in
 * Guardar(). EnviaSMSManual() joins a send to the order's log and relies on the result code being
 * exactly 1.
 */
#include "notify/windows/sms_window.h"

#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace sms;

namespace notify {

namespace {

// Holds a non-ASCII letter and is converted to QString as UTF-8, so the source must stay saved in
// that encoding.
const char* kTextoPrueba = "Mensaje de prueba del envío de SMS.";
const char* kTelefonoPrueba = "999999999";

// The value column: the two placeholders offered in an editable list, and
// the gateway password never shown.
class DelegadoValor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The row is recognised by the name in column 0, compared exactly and with case, so renaming a
    // parameter changes at once how its value is painted and edited.
    static bool esClave(const QModelIndex& i) {
        return i.sibling(i.row(), 0).data().toString() == QLatin1String(kClaveSMS);
    }
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        // A fixed run of eight bullets, so the real length does not show either; an empty value
        // stays empty and can be told from a set one.
        if (esClave(i) && !o->text.isEmpty()) o->text = QString(8, QChar(0x2022));
    }
    // The kind of editor made here is what setEditorData() and setModelData() later test for, so a
    // new kind needs a branch in both.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& i) const override {
        if (esClave(i)) {
            auto* e = new QLineEdit(parent);
            e->setEchoMode(QLineEdit::Password);
            return e;
        }
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        c->addItems({"%TELEFONO%", "%MENSAJE%"});
        return c;
    }
    void setEditorData(QWidget* e, const QModelIndex& i) const override {
        // setEditText() shows the stored value even when it is not one of the two items, such as a
        // fixed sender name.
        if (auto* c = qobject_cast<QComboBox*>(e)) c->setEditText(i.data(Qt::EditRole).toString());
        else if (auto* l = qobject_cast<QLineEdit*>(e)) l->setText(i.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* e, QAbstractItemModel* m, const QModelIndex& i) const override {
        if (auto* c = qobject_cast<QComboBox*>(e)) m->setData(i, c->currentText());
        else if (auto* l = qobject_cast<QLineEdit*>(e)) m->setData(i, l->text());
    }
};

}  // namespace

bool TFEvioSMS::ModoPrueba = false;
bool TFEvioSMS::MostrarResultado = false;

// Returns the stored function itself, not a copy: assigning to the result replaces the sender for
// every later send in the process, until it is assigned again.
std::function<ResultadoSMS(const QString&, const QString&)>& TFEvioSMS::enviador() {
    static std::function<ResultadoSMS(const QString&, const QString&)> f = [](const QString& t, const QString& tel) {
        return sms::EnviaSMS(t, tel);
    };
    return f;
}

TFEvioSMS::TFEvioSMS(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Envío SMS");
    mTexto_ = new QPlainTextEdit(this);
    mTexto_->setObjectName("mTexto");
    eTelefono_ = new QLineEdit(this);
    eTelefono_->setObjectName("eTelefono");
    wResultado_ = new QTextBrowser(this);
    wResultado_->setObjectName("wResultado");
    // A link clicked in a gateway's HTML answer must not replace the answer on show.
    wResultado_->setOpenLinks(false);
    bbEnviar_ = new QPushButton("Enviar", this);
    bbCancelar_ = new QPushButton("Cancelar", this);
    bbEnvioOk_ = new QPushButton("Envío OK", this);

    auto* form = new QFormLayout;
    form->addRow("Texto SMS", mTexto_);
    form->addRow("Teléfono", eTelefono_);
    form->addRow("Resultado", wResultado_);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(bbEnviar_);
    botones->addWidget(bbEnvioOk_);
    botones->addWidget(bbCancelar_);
    auto* l = new QVBoxLayout(this);
    l->addLayout(form);
    l->addLayout(botones);
    resize(520, 420);

    connect(bbEnviar_, &QPushButton::clicked, this, [this] { Enviar(); });
    // Uses done(2) and not reject(), whose 0 is what Esc gives; callers should therefore test for
    // 1 and not for "anything but 2".
    connect(bbCancelar_, &QPushButton::clicked, this, [this] { done(2); });
    connect(bbEnvioOk_, &QPushButton::clicked, this, [this] { done(1); });
    new ui::PositionSaver(this, "FEvioSMS");
}

// Reads the settings again before each send, so a change to "Mostrar Resultado" counts without
// building a new window, and clears the answer left by an earlier send.
void TFEvioSMS::prepara(const QString& texto, const QString& telefono) {
    MostrarResultado = LeeConfigSMS().resultado;
    mTexto_->setPlainText(texto);
    eTelefono_->setText(telefono);
    wResultado_->clear();
}

// Both flags are set on each entrance because they outlive a call: ModoPrueba is shared by all
// windows and silencioso_ stays with a window that is used again.
int TFEvioSMS::EnviaSMS(const QString& Texto, const QString& Telefono) {
    ModoPrueba = false;
    prepara(Texto, Telefono);
    silencioso_ = false;
    return exec();
}

// Goes through the same widgets as a shown send, without exec(); returning normally means that the
// sender threw nothing.
void TFEvioSMS::EnviaSMSSilencioso(const QString& Texto, const QString& Telefono) {
    ModoPrueba = false;
    prepara(Texto, Telefono);
    silencioso_ = true;
    Enviar();
}

// With ModoPrueba on, a successful send does not close the window, so the answer can be read and
// the test repeated.
int TFEvioSMS::PruebaSMS() {
    ModoPrueba = true;
    prepara(kTextoPrueba, kTelefonoPrueba);
    silencioso_ = false;
    return exec();
}

// The bytes are decoded as UTF-8, and the answer file's extension picks the view: "r.HTM" is
// rendered as HTML, "r.txt" is shown as it came.
void TFEvioSMS::muestraRespuesta(const ResultadoSMS& r) {
    const QString texto = QString::fromUtf8(r.respuesta);
    if (QFileInfo(r.ficheroRespuesta).suffix().compare("htm", Qt::CaseInsensitive) == 0) wResultado_->setHtml(texto);
    else wResultado_->setPlainText(texto);
}

// Takes the text and phone from the widgets, so what the user changed is what is sent. Only
// ErrorSMS is handled here; another exception passes through in either mode.
void TFEvioSMS::Enviar() {
    ResultadoSMS r;
    try {
        r = enviador()(TextoMemo(mTexto_->toPlainText()), eTelefono_->text().trimmed());
    } catch (const ErrorSMS& e) {
        // A bare throw keeps the original exception, with its own type and data, for the silent
        // caller.
        if (silencioso_) throw;
        wResultado_->setPlainText(e.message());
        ui::Messages::error(e.message());
        return;  // open for another try, "Envío OK" or "Cancelar"
    }
    if (silencioso_) return;
    muestraRespuesta(r);
    // With the result on show the window waits, and it is then the user's "Envío OK" that returns
    // 1; "Cancelar" returns 2 even after a send.
    if (!ModoPrueba && !MostrarResultado) done(1);
}

TFConfigSMS::TFConfigSMS(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Configuración Envíos SMS");
    grid_ = new QTableWidget(0, 2, this);
    // The view does not own its delegate, hence the grid as its parent. Only the value column gets
    // it; names use the default editor.
    grid_->setItemDelegateForColumn(1, new DelegadoValor(grid_));
    grid_->horizontalHeader()->setStretchLastSection(true);
    auto* bInsertar = new QPushButton("Insertar fila", this);
    auto* bBorrar = new QPushButton("Borrar fila", this);
    connect(bInsertar, &QPushButton::clicked, this, [this] { InsertaFila(); });
    connect(bBorrar, &QPushButton::clicked, this, [this] { BorraFila(); });

    eServidor_ = new QLineEdit(this);
    eAccion_ = new QLineEdit(this);
    cbGet_ = new QCheckBox("Get", this);
    auto* http = new QGroupBox(" HTTP ", this);
    rbHttp10_ = new QRadioButton("HTTP 1.0", http);
    rbHttp11_ = new QRadioButton("HTTP 1.1", http);
    auto* hl = new QHBoxLayout(http);
    hl->addWidget(rbHttp10_);
    hl->addWidget(rbHttp11_);
    cbResultado_ = new QCheckBox("Mostrar Resultado", this);
    cbSSL_ = new QCheckBox("SSL", this);
    eCA_ = new QLineEdit(this);
    eCA_->setPlaceholderText("Certificados del sistema");

    auto* form = new QFormLayout;
    form->addRow("Servidor", eServidor_);
    form->addRow("Acción", eAccion_);
    form->addRow("Certificados de confianza", eCA_);
    auto* marcas = new QHBoxLayout;
    marcas->addWidget(cbGet_);
    marcas->addWidget(http);
    marcas->addWidget(cbResultado_);
    marcas->addWidget(cbSSL_);
    marcas->addStretch();

    auto* bGuardar = new QPushButton("Guardar", this);
    auto* bProbar = new QPushButton("Probar", this);
    auto* bCancelar = new QPushButton("Cancelar", this);
    connect(bGuardar, &QPushButton::clicked, this, [this] { Guardar(); });
    connect(bProbar, &QPushButton::clicked, this, [this] { Probar(); });
    connect(bCancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* filas = new QHBoxLayout;
    filas->addWidget(bInsertar);
    filas->addWidget(bBorrar);
    filas->addStretch();
    auto* pie = new QHBoxLayout;
    pie->addStretch();
    pie->addWidget(bGuardar);
    pie->addWidget(bProbar);
    pie->addWidget(bCancelar);
    auto* l = new QVBoxLayout(this);
    l->addLayout(form);
    l->addLayout(marcas);
    l->addWidget(grid_, 1);
    l->addLayout(filas);
    l->addLayout(pie);
    resize(640, 480);
    new ui::PositionSaver(this, "FConfigSMS");
    // Last, since it fills widgets that must all exist by now.
    carga();
}

// A missing parameter file is no error and leaves the default parameters without a message; one
// that cannot be read is reported and the window still opens. The other fields come from
// LeeConfigSMS() in both cases.
void TFConfigSMS::carga() {
    ParametrosSMS p;
    if (QFile::exists(FicheroParametrosSMS())) {
        try {
            p = LeeParametrosSMS();
        } catch (const ErrorSMS& e) {
            ui::Messages::error(e.message());
        }
    }
    grid_->setHorizontalHeaderLabels(p.cabecera);
    grid_->setRowCount(int(p.lineas.size()));
    for (int i = 0; i < p.lineas.size(); ++i) {
        grid_->setItem(i, 0, new QTableWidgetItem(p.lineas[i].nombre));
        grid_->setItem(i, 1, new QTableWidgetItem(p.lineas[i].valor));
    }
    const ConfigSMS c = LeeConfigSMS();
    eServidor_->setText(c.server);
    eAccion_->setText(c.action);
    cbGet_->setChecked(c.get);
    // Version 0 is HTTP 1.0 and any other number is shown as 1.1. Guardar() writes back 0 or 1, so
    // a stored 5 would become 1.
    rbHttp10_->setChecked(c.protocolVersion == 0);
    rbHttp11_->setChecked(c.protocolVersion != 0);
    cbResultado_->setChecked(c.resultado);
    cbSSL_->setChecked(c.ssl);
    eCA_->setText(c.ficheroCA);
}

ParametrosSMS TFConfigSMS::parametros() const {
    ParametrosSMS p;
    p.cabecera = {grid_->horizontalHeaderItem(0)->text(), grid_->horizontalHeaderItem(1)->text()};
    for (int i = 0; i < grid_->rowCount(); ++i) {
        // A cell nobody has typed in has no item, as in a row just inserted, so a null item counts
        // as empty text.
        auto celda = [&](int c) { return grid_->item(i, c) ? grid_->item(i, c)->text() : QString(); };
        // Only rows with both cells empty are dropped; a name without a value, or the reverse, is
        // kept. Rows keep the grid's order.
        if (celda(0).isEmpty() && celda(1).isEmpty()) continue;
        p.lineas << ParametroSMS{celda(0), celda(1)};
    }
    return p;
}

// The parameters are written first. If that throws, the settings are left as they were; if the
// second write throws, the new parameters are already stored.
bool TFConfigSMS::Guardar() {
    ConfigSMS c;
    c.server = eServidor_->text().trimmed();
    c.action = eAccion_->text().trimmed();
    c.get = cbGet_->isChecked();
    c.protocolVersion = rbHttp10_->isChecked() ? 0 : 1;
    c.resultado = cbResultado_->isChecked();
    c.ssl = cbSSL_->isChecked();
    c.ficheroCA = eCA_->text().trimmed();
    try {
        GuardaParametrosSMS(parametros());
        GuardaConfigSMS(c);
    } catch (const ErrorSMS& e) {
        ui::Messages::error(e.message());
        return false;
    }
    return true;
}

// Nothing from the form is handed over: the send window reads the stored settings, so edits count
// in a test only after "Guardar".
void TFConfigSMS::Probar() {
    TFEvioSMS w(this);
    w.PruebaSMS();
}

void TFConfigSMS::InsertaFila() {
    // With no current row currentRow() is -1 and the new row goes to the top, at 0; with row 2
    // current it goes to 3.
    const int at = grid_->currentRow() + 1;
    grid_->insertRow(at);
    grid_->setCurrentCell(at, 0);
    // The new row takes what is typed next, not the button just pressed.
    grid_->setFocus();
}

void TFConfigSMS::BorraFila() {
    if (grid_->currentRow() >= 0) grid_->removeRow(grid_->currentRow());
}

// Only 1 is logged; 2 from "Cancelar" and 0 from Esc leave the order untouched. The destination
// and template logged are those of the prepared notice, whatever phone or text the user typed.
int EnviaSMSManual(AvisosReparacion& avisos, qint64 numero, const Aviso& sms, TFEvioSMS& ventana) {
    const int r = ventana.EnviaSMS(sms.texto, sms.direccion);
    if (r == 1) avisos.RegistraSMS(numero, sms.destino, sms.plantilla);
    return r;
}

}  // namespace notify
