/*
 * Lets the user try the program's visual styles and keep one. Choosing a name applies that style
 * at once; Aceptar stores it in ParametrosUsuario and the database, while Cancelar and Escape
 * apply the stored one again. ParametrosUsuario.Estilo keeps the old name until Aceptar, and that
 * is what makes going back possible.
 */
#include "core/startup/style_picker.h"

#include "common/parameters.h"
#include "core/startup/help.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Builds a panel of sample controls that do nothing and only show how a style looks. The list
// comes from the caller, which fills it later. The widgets made without a parent get caja as
// theirs when they join its layout, so they are deleted with it.
QWidget* muestras(QWidget* padre, QListWidget* lista) {
    auto* caja = new QWidget(padre);
    auto* g = new QGridLayout(caja);
    g->addWidget(new QLabel("Etiqueta"), 0, 0);
    g->addWidget(lista, 1, 0, 4, 1);
    auto* radios = new QGroupBox("Grupo de Radios");
    auto* vr = new QVBoxLayout(radios);
    for (const char* t : {"Primera opción", "Segunda opción", "Tercera Opción"}) vr->addWidget(new QRadioButton(t));
    // The cast holds because this layout contains only radio buttons.
    static_cast<QRadioButton*>(vr->itemAt(0)->widget())->setChecked(true);
    g->addWidget(radios, 0, 1, 2, 1);
    g->addWidget(new QPushButton("Botón Estandard"), 2, 1);
    auto* edicion = new QLineEdit("Edición");
    g->addWidget(edicion, 3, 1);
    auto* memo = new QPlainTextEdit("Memo");
    memo->setMaximumHeight(60);
    g->addWidget(memo, 4, 1);
    g->addWidget(new QCheckBox("Casilla de verificación"), 5, 0);
    auto* interruptor = new QCheckBox("Interruptor");
    interruptor->setObjectName("ToggleSwitch1");
    interruptor->setChecked(true);
    g->addWidget(interruptor, 5, 1);
    auto* calendario = new QCalendarWidget;
    calendario->setMaximumHeight(180);
    g->addWidget(calendario, 0, 2, 4, 1);
    g->addWidget(new QScrollBar(Qt::Horizontal), 4, 2);
    auto* pista = new QSlider(Qt::Horizontal);
    pista->setValue(40);
    g->addWidget(pista, 5, 2);
    auto* progreso = new QProgressBar;
    progreso->setValue(60);
    g->addWidget(progreso, 6, 0, 1, 3);
    auto* estado = new QStatusBar;
    estado->showMessage("Barra de estado");
    estado->setSizeGripEnabled(false);
    g->addWidget(estado, 7, 0, 1, 3);
    return caja;
}

}  // namespace

TFSelEstilo::TFSelEstilo(QWidget* parent) : QDialog(parent) {
    setObjectName("FSelEstilo");
    setWindowTitle("Selección de Estilo");
    ListBox1 = new QListWidget;
    ListBox1->setObjectName("ListBox1");
    cbEstilos = new QComboBox;
    cbEstilos->setObjectName("cbEstilos");
    BitBtn1 = new QPushButton("Aceptar");
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Cancelar");
    BitBtn2->setObjectName("BitBtn2");
    bbAtyda = new QPushButton("A&yuda");
    bbAtyda->setObjectName("bbAtyda");

    auto* v = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel("Estilo:"));
    arriba->addWidget(cbEstilos, 1);
    v->addLayout(arriba);
    v->addWidget(muestras(this, ListBox1));
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, bbAtyda}) {
        // Keeps these three from becoming the dialog's default button, so Enter in another control
        // does not press one of them.
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    v->addLayout(botones);
    // Taken once the layout is full but before the names are loaded, so the size does not depend
    // on them.
    setFixedSize(sizeHint());

    // FormCreate: the names, and the active style selected.
    const QStringList nombres = ui::styles::names();
    ListBox1->addItems(nombres);
    cbEstilos->addItems(nombres);
    // If the active style is not in the list, indexOf gives -1 and the combo box shows no
    // selection.
    cbEstilos->setCurrentIndex(int(nombres.indexOf(ui::styles::active())));

    // activated comes only from a choice by the user, not from setCurrentIndex, so opening the
    // dialog does not apply a style.
    connect(cbEstilos, &QComboBox::activated, this, [this] { cbEstilosChange(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(bbAtyda, &QPushButton::clicked, this, [this] { ayuda(); });
}

void TFSelEstilo::cbEstilosChange() {
    const QString nombre = cbEstilos->currentText();
    ui::guard([&] { ui::styles::apply(nombre); });
}

void TFSelEstilo::BitBtn1Click() {
    // Any failure, including a closed connection, makes guardado false, and the dialog stays open
    // for another try or for Cancelar.
    const bool guardado = ui::guard([this] {
        db::Connection* c = db::Connection::find("MAESTROS");
        if (!c || !c->isOpen()) throw db::Error("No hay conexión con la base de datos");
        ParametrosUsuario.Estilo = cbEstilos->currentText();
        ParametrosUsuario.Guarda(*c);
    });
    if (guardado) accept();
}

void TFSelEstilo::BitBtn2Click() {
    // Guarded apart from the reject below, so the dialog closes even if the stored style cannot be
    // applied.
    ui::guard([] { ui::styles::apply(ParametrosUsuario.Estilo); });
    reject();
}

void TFSelEstilo::ayuda() { AbreTemaAyuda("SeleccionarEstilo.html"); }

void TFSelEstilo::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ayuda();
        return;
    }
    // Escape is the Cancel button; the title-bar button keeps the style chosen.
    if (e->key() == Qt::Key_Escape) {
        // QDialog's own handling of Escape would only reject and leave the style being tried in
        // place, so the key must not reach it.
        BitBtn2Click();
        return;
    }
    QDialog::keyPressEvent(e);
}
