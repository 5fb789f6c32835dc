/*
 * Two panels of buttons for a touch screen. TecladoTactil turns a button press into key events for
 * the widget that has the focus, which is why the buttons are made not to take it. Calculadora
 * holds a running result, the number being typed and a pending operation, which is applied when
 * the next operation key is pressed, so it works from left to right without precedence. Both make
 * their keys with teclaPanel and find them again by text with buscaTecla.
 */
#include "pos/touch_panels.h"

#include "pos/money.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace pos {

namespace {

QPushButton* teclaPanel(const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName("tecla " + texto);
    // The focus stays in the control being typed into.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(40, 40);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return b;
}

// Goes by the visible text, so two keys of one panel must not share a text. Null when no key has
// it.
QPushButton* buscaTecla(const QWidget* panel, const QString& texto) {
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->text() == texto) return b;
    return nullptr;
}

}  // namespace

TecladoTactil::TecladoTactil(QWidget* parent) : QWidget(parent) {
    setObjectName("TouchKeyboard1");
    auto* rejilla = new QGridLayout(this);
    rejilla->setSpacing(3);
    const QStringList filas{"1234567890", "QWERTYUIOP", QStringLiteral("ASDFGHJKLÑ"), "ZXCVBNM,.-"};
    for (int f = 0; f < filas.size(); ++f) {
        for (int c = 0; c < filas[f].size(); ++c) {
            const QString t = filas[f].mid(c, 1);
            QPushButton* b = teclaPanel(t, this);
            connect(b, &QPushButton::clicked, this, [this, t] { pulsa(t); });
            rejilla->addWidget(b, f, c);
        }
    }
    // The widths add up to 3 + 4 + 3 = 10 columns, the same as the ten characters of each row
    // above.
    const std::pair<QString, int> especiales[] = {{QStringLiteral("←"), 3}, {"Espacio", 4}, {"Intro", 3}};
    int columna = 0;
    for (const auto& [t, ancho] : especiales) {
        QPushButton* b = teclaPanel(t, this);
        // The text is copied into the handler, because `t` refers to the local array, which is
        // gone by the time the key is pressed.
        connect(b, &QPushButton::clicked, this, [this, t = t] { pulsa(t); });
        rejilla->addWidget(b, filas.size(), columna, 1, ancho);
        columna += ancho;
    }
}

QPushButton* TecladoTactil::tecla(const QString& texto) const { return buscaTecla(this, texto); }

void TecladoTactil::pulsa(const QString& texto) {
    QWidget* destino = QApplication::focusWidget();
    // With no focused control the press is dropped.
    if (!destino) return;
    int codigo = Qt::Key_unknown;
    QString letra = texto;
    if (texto == QStringLiteral("←")) {
        codigo = Qt::Key_Backspace;
        // Without text the control gets only the key code and does not insert the arrow itself.
        letra.clear();
    } else if (texto == "Intro") {
        codigo = Qt::Key_Return;
        letra.clear();
    } else if (texto == "Espacio") {
        codigo = Qt::Key_Space;
        letra = " ";
    } else if (texto.size() == 1 && texto.at(0).unicode() < 128) {
        // Qt numbers these keys by their uppercase character: "Q" gives 0x51, which is Qt::Key_Q.
        // "Ñ" lies outside ASCII and keeps Key_unknown, so a text control takes it from `letra`
        // alone.
        codigo = texto.at(0).toUpper().unicode();
    }
    QKeyEvent pulsada(QEvent::KeyPress, codigo, Qt::NoModifier, letra);
    QApplication::sendEvent(destino, &pulsada);
    // The focus is asked for again because the press may have moved it or closed a window, and
    // `destino` may no longer exist.
    if (QWidget* ahora = QApplication::focusWidget()) {
        QKeyEvent soltada(QEvent::KeyRelease, codigo, Qt::NoModifier, letra);
        QApplication::sendEvent(ahora, &soltada);
    }
}

Calculadora::Calculadora(QWidget* parent) : QWidget(parent) {
    setObjectName("PanelCalculadora");
    auto* rejilla = new QGridLayout(this);
    visor_ = new QLabel("0,00", this);
    visor_->setObjectName("visor");
    visor_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    visor_->setFrameShape(QFrame::StyledPanel);
    QFont f = visor_->font();
    f.setPointSize(18);
    f.setBold(true);
    visor_->setFont(f);
    rejilla->addWidget(visor_, 0, 0, 1, 4);
    const char* teclas[4][4] = {{"7", "8", "9", "/"}, {"4", "5", "6", "*"}, {"1", "2", "3", "-"}, {"0", ".", "=", "+"}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const QString t = teclas[r][c];
            QPushButton* b = teclaPanel(t, this);
            connect(b, &QPushButton::clicked, this, [this, t] { Tecla(t); });
            // Row 0 belongs to the display, so the keys fill rows 1 to 4 and "C" goes below them
            // in row 5.
            rejilla->addWidget(b, r + 1, c);
        }
    }
    QPushButton* borra = teclaPanel("C", this);
    connect(borra, &QPushButton::clicked, this, [this] { Tecla("C"); });
    rejilla->addWidget(borra, 5, 0, 1, 4);
}

QPushButton* Calculadora::tecla(const QString& texto) const { return buscaTecla(this, texto); }

QString Calculadora::visor() const { return visor_->text(); }

void Calculadora::opera() {
    // With nothing typed the result serves as its own operand: "5 + =" gives 10. Dividing by zero
    // gives 0, and with no operation pending the value replaces the result.
    const double valor = entrada_.isEmpty() ? acumulado_ : entrada_.toDouble();
    if (operacion_ == "+") acumulado_ += valor;
    else if (operacion_ == "-") acumulado_ -= valor;
    else if (operacion_ == "*") acumulado_ *= valor;
    else if (operacion_ == "/") acumulado_ = valor == 0 ? 0 : acumulado_ / valor;
    else acumulado_ = valor;
    // Each step is rounded, so the next one works with the figure shown: "10 / 3 * 3 =" gives 3.33
    // and then 9.99.
    acumulado_ = Redondea2(acumulado_);
    entrada_.clear();
}

void Calculadora::Tecla(const QString& t) {
    if (t == "C") {
        entrada_.clear();
        acumulado_ = 0;
        operacion_.clear();
    } else if (t == "+" || t == "-" || t == "*" || t == "/" || t == "=") {
        opera();
        // The operation just pressed waits for the next number: in "2 + 3 * 4 =" the "*" first
        // completes 2 + 3 = 5, and "=" then gives 20. After "=" nothing is pending, so a newly
        // typed number starts afresh.
        operacion_ = t == "=" ? QString() : t;
        visor_->setText(QString::number(acumulado_, 'f', 2).replace('.', ','));
        return;
    } else if (t == ".") {
        // A second point is ignored, and a leading one becomes "0.".
        if (!entrada_.contains('.')) entrada_ += entrada_.isEmpty() ? "0." : ".";
    } else {
        entrada_ += t;
    }
    visor_->setText(entrada_.isEmpty() ? "0,00" : QString(entrada_).replace('.', ','));
}

}  // namespace pos
