/*
 * Asks what the customer hands over and works out the change. Screen keys and the keyboard both
 * end in Tecla, which edits the text of LEntregado, while the note keys set that text whole.
 * Calcula turns the text into the received amount and the change, on Intro and again on accepting.
 * Cambio starts a run, and acepta, cancela and done settle how it ends.
 */
#include "pos/change_window.h"

#include "pos/money.h"
#include "platform/ui/messages.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pos {

// Rounds to cents and writes no thousands separator: 1234.5 gives "1234,50".
QString TextoImporte(double v) { return QString::number(Redondea2(v), 'f', 2).replace('.', ','); }

namespace {

QLabel* etiquetaGrande(const QString& nombre, QWidget* padre) {
    auto* l = new QLabel(padre);
    l->setObjectName(nombre);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumHeight(48);
    QFont f = l->font();
    f.setPointSize(24);
    f.setBold(true);
    l->setFont(f);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

QPushButton* teclaTactil(const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName("tecla " + texto);
    // Without focus, a click leaves the keyboard with the dialog, so keyPressEvent goes on getting
    // the keys.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(64, 56);
    QFont f = b->font();
    f.setPointSize(16);
    b->setFont(f);
    return b;
}

}  // namespace

TFCambio::TFCambio(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("FCambio");
    auto* raiz = new QVBoxLayout(this);
    auto* cifras = new QGridLayout;
    const char* titulos[] = {"Importe", "Entregado", "Cambio"};
    LImporte = etiquetaGrande("LImporte", this);
    LEntregado = etiquetaGrande("LEntregado", this);
    LCambio = etiquetaGrande("LCambio", this);
    QLabel* valores[] = {LImporte, LEntregado, LCambio};
    for (int i = 0; i < 3; ++i) {
        auto* t = new QLabel(titulos[i], this);
        QFont f = t->font();
        f.setPointSize(16);
        t->setFont(f);
        cifras->addWidget(t, i, 0);
        cifras->addWidget(valores[i], i, 1);
    }
    raiz->addLayout(cifras);

    auto* teclas = new QHBoxLayout;
    auto* numerico = new QGridLayout;
    const char* filas[4][4] = {
        {"7", "8", "9", "Borrar"}, {"4", "5", "6", "<"}, {"1", "2", "3", "Intro"}, {"0", ".", nullptr, nullptr}};
    for (int f = 0; f < 4; ++f) {
        for (int c = 0; c < 4; ++c) {
            if (!filas[f][c]) continue;
            const QString texto = QString::fromUtf8(filas[f][c]);
            QPushButton* b = teclaTactil(texto, this);
            connect(b, &QPushButton::clicked, this, [this, texto] { Tecla(texto); });
            numerico->addWidget(b, f, c);
        }
    }
    teclas->addLayout(numerico);
    auto* billetes = new QGridLayout;
    const char* notas[] = {"10", "20", "50", "100"};
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = teclaTactil(notas[i], this);
        b->setObjectName(QString("billete %1").arg(notas[i]));
        const QString texto = notas[i];
        // A note replaces what was typed, it is not added: 20 and then 10 leaves 10. The change
        // waits for Intro or accepting.
        connect(b, &QPushButton::clicked, this, [this, texto] { LEntregado->setText(texto); });
        billetes->addWidget(b, i / 2, i % 2);
    }
    teclas->addLayout(billetes);
    raiz->addLayout(teclas);

    auto* botones = new QHBoxLayout;
    btnAceptar = teclaTactil(QStringLiteral("✔"), this);
    btnAceptar->setObjectName("btnAceptar");
    btnCancelar = teclaTactil(QStringLiteral("✘"), this);
    btnCancelar->setObjectName("btnCancelar");
    connect(btnAceptar, &QPushButton::clicked, this, &TFCambio::acepta);
    connect(btnCancelar, &QPushButton::clicked, this, &TFCambio::cancela);
    botones->addWidget(btnAceptar);
    botones->addWidget(btnCancelar);
    raiz->addLayout(botones);
}

QPushButton* TFCambio::boton(const QString& texto) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == texto) return b;
    return nullptr;
}

int TFCambio::Cambio(double AImporte) {
    vImporteTotal = AImporte;
    // cancela clears it. The received amount and the change keep their former values until Calcula
    // succeeds.
    Resultado = true;
    LImporte->setText(TextoImporte(AImporte));
    LEntregado->clear();
    LCambio->clear();
    // Centred by its laid-out size: before it, the window is a small default
    // one and its lower keys fall off the screen.
    adjustSize();
    if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    return exec();
}

void TFCambio::Tecla(const QString& tecla) {
    QString t = LEntregado->text();
    // Intro on an empty field leaves "0,00"; the next digit must start a new amount, so 5 gives
    // "5" and not "0,005".
    if (t == "0,00") t.clear();
    if (tecla == "Borrar") t.clear();
    else if (tecla == "<") t.chop(1);
    else if (tecla == ".") {
        if (!t.contains(',')) t += ',';
    } else if (tecla == "Intro") {
        Calcula();
        return;
    } else t += tecla;
    LEntregado->setText(t);
}

// An empty field counts as 0 and a whole number gets its decimals: "20" becomes "20,00", and for a
// total of 7.70 the change is 12.30. Less than the total gives a negative change. On text that is
// no number, such as a lone comma, the amounts and the labels stay as they were.
bool TFCambio::Calcula() {
    QString t = LEntregado->text().trimmed();
    if (t.isEmpty()) t = "0";
    if (!t.contains(',')) t += ",00";
    bool ok = false;
    const double valor = QString(t).replace(',', '.').toDouble(&ok);
    if (!ok) {
        ui::Messages::error(QStringLiteral("«%1» no es un importe válido").arg(LEntregado->text()));
        return false;
    }
    LEntregado->setText(t);
    vImporteRecibido = Redondea2(valor);
    vImporteCambio = Redondea2(valor - vImporteTotal);
    LCambio->setText(TextoImporte(valor - vImporteTotal));
    return true;
}

void TFCambio::acepta() {
    // Calculated again, since digits may have been typed after the last Intro; on a bad amount the
    // window stays open.
    if (!Calcula()) return;
    Resultado = true;
    accept();
}

void TFCambio::cancela() {
    Resultado = false;
    reject();
}

// A rejected close stays rejected even while Resultado is still true from Cambio; any other code
// is decided by Resultado.
void TFCambio::done(int r) {
    // Closed any other way (the window manager), the result still follows Resultado.
    QDialog::done(r == QDialog::Rejected ? QDialog::Rejected : (Resultado ? QDialog::Accepted : QDialog::Rejected));
}

// Return and Enter are taken here, before QDialog can click a default button, so they calculate
// without closing. Escape goes through cancela so that Resultado becomes false too.
void TFCambio::keyPressEvent(QKeyEvent* e) {
    const bool numerico = e->modifiers() & Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Backspace: Tecla("<"); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: Tecla("Intro"); return;
    case Qt::Key_Escape: cancela(); return;
    default: break;
    }
    // Key_0 to Key_9 are consecutive, so Key_7 gives '7'. Only keypad digits are taken; the others
    // go on to QDialog.
    if (numerico && e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9) {
        Tecla(QString(QChar('0' + (e->key() - Qt::Key_0))));
        return;
    }
    // The keypad's point key can arrive as Delete when Num Lock is off.
    if (numerico && (e->key() == Qt::Key_Period || e->key() == Qt::Key_Comma || e->key() == Qt::Key_Delete)) {
        Tecla(".");
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace pos
