/*
 * Shows a modal window where one click on a template button both picks the template and closes the
 * dialog, with toggles beside it for the outputs. SeleccionaNombreFormato() rebuilds the buttons
 * and runs the window; the click goes through eligeFormato(), and hiding the window makes
 * recogeSalidas() copy the toggles and the template name into the public fields the caller reads.
 * The toggles, the export format and "Mostrar PDF" live in the widgets, so they keep their state
 * when the same dialog is run again.
 */
#include "core/output/template_chooser.h"

#include "core/output/output_folders.h"
#include "core/output/document_output.h"
#include "platform/ui/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* toggle(const QString& caption, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(30);
    return b;
}

}  // namespace

// One function shared by all the dialogs, returned by reference so that the program can assign it.
// It is empty until then, which is why the callers test it first.
std::function<void(const QString&)>& TFSelInformeFormato::muestraAyuda() {
    static std::function<void(const QString&)> f;
    return f;
}

TFSelInformeFormato::TFSelInformeFormato(QWidget* parent) : QDialog(parent) {
    setObjectName("FSelInformeFormato");
    setWindowTitle(QStringLiteral("Seleccione el Formato"));
    auto* main = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Formatos Compatibles"), this));
    lbCarpeta_ = new QLabel(this);
    lbCarpeta_->setWordWrap(true);
    lbCarpeta_->setStyleSheet("color: gray");
    left->addWidget(lbCarpeta_);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    panelFormatos_ = new QWidget(scroll);
    layoutFormatos_ = new QVBoxLayout(panelFormatos_);
    // The stretch stays the last entry of the layout and pushes the template buttons to the top;
    // cargaFormatos() inserts at count() - 1 to keep them above it.
    layoutFormatos_->addStretch();
    scroll->setWidget(panelFormatos_);
    scroll->setMinimumSize(260, 260);
    left->addWidget(scroll);
    main->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    sbPantalla_ = toggle(QStringLiteral("Vista Preliminar"), "sbPantalla", this);
    sbImpresora_ = toggle(QStringLiteral("Imprimir"), "sbImpresora", this);
    sbPDF_ = toggle(QStringLiteral("Generar PDF"), "sbPDF", this);
    sbEMail_ = toggle(QStringLiteral("Enviar por E-Mail"), "sbEMail", this);
    sbExportar_ = toggle(QStringLiteral("Exportar"), "sbExportar", this);
    const std::pair<QToolButton*, TSalidaImpresion> toggles[] = {{sbPantalla_, tsiPantalla},
                                                                 {sbImpresora_, tsiImpresora},
                                                                 {sbPDF_, tsiPDF},
                                                                 {sbEMail_, tsiEMAIL},
                                                                 {sbExportar_, tsiExportacion}};
    for (const auto& [b, s] : toggles) {
        right->addWidget(b);
        // Copied into a plain variable because a structured binding cannot be captured by a lambda
        // before C++20.
        const TSalidaImpresion salida = s;
        // Connected to clicked, which setChecked() does not emit, so the changes pulsado() makes
        // to the other toggles do not call it again.
        connect(b, &QToolButton::clicked, this, [this, salida](bool down) { pulsado(salida, down); });
    }
    sbPantalla_->setChecked(true);

    cbMostrarPDF_ = new QCheckBox(QStringLiteral("Mostrar PDF"), this);
    cbMostrarPDF_->setChecked(true);
    right->addWidget(cbMostrarPDF_);

    rgFormatoExportacion_ = new QGroupBox(QStringLiteral(" Formato Exportación "), this);
    auto* grid = new QGridLayout(rgFormatoExportacion_);
    formatosExportacion_ = new QButtonGroup(this);
    const QStringList captions = {"DOCX", "HTML", "XSLX", "XLS", "CSV"};
    for (int i = 0; i < captions.size(); ++i) {
        auto* rb = new QRadioButton(captions[i], rgFormatoExportacion_);
        // The button's id is the export format index, so the order of the captions has to follow
        // TFormatoExportacion.
        formatosExportacion_->addButton(rb, i);
        grid->addWidget(rb, 0, i);
    }
    // The spreadsheet is what a workshop exports most.
    formatosExportacion_->button(tfeXLSX)->setChecked(true);
    right->addWidget(rgFormatoExportacion_);
    right->addStretch();

    auto* buttons = new QHBoxLayout;
    auto* ayuda = new QPushButton(QStringLiteral("A&yuda"), this);
    auto* salir = new QPushButton(QStringLiteral("Salir"), this);
    salir->setObjectName("bbSalir");
    buttons->addWidget(ayuda);
    buttons->addStretch();
    buttons->addWidget(salir);
    right->addLayout(buttons);
    main->addLayout(right);
    connect(salir, &QPushButton::clicked, this, &QDialog::reject);
    // The viewer is looked up at each click, so one installed after this dialog was built is used
    // too.
    connect(ayuda, &QPushButton::clicked, this, [] {
        if (muestraAyuda()) muestraAyuda()(QStringLiteral("Impresiones.html"));
    });
}

QToolButton* TFSelInformeFormato::boton(TSalidaImpresion s) const {
    switch (s) {
    case tsiPantalla: return sbPantalla_;
    case tsiImpresora: return sbImpresora_;
    case tsiPDF: return sbPDF_;
    case tsiEMAIL: return sbEMail_;
    case tsiExportacion: return sbExportar_;
    default: return nullptr;
    }
}

// Runs after Qt has already flipped the clicked toggle, and corrects the rest. With the preview
// down, pressing "Generar PDF" releases the preview; releasing the PDF toggle again would leave
// nothing chosen, so it goes back down. Releasing the preview when it stands alone switches to the
// printer instead.
void TFSelInformeFormato::pulsado(TSalidaImpresion s, bool down) {
    // The preview never goes with another output, and one output stays chosen.
    if (s == tsiPantalla) {
        if (down) {
            for (auto* b : {sbImpresora_, sbPDF_, sbEMail_, sbExportar_}) b->setChecked(false);
        } else if (!sbImpresora_->isChecked() && !sbPDF_->isChecked() && !sbEMail_->isChecked() &&
                   !sbExportar_->isChecked()) {
            sbImpresora_->setChecked(true);
        }
    } else if (down) {
        sbPantalla_->setChecked(false);
    } else if (!sbPantalla_->isChecked() && !sbImpresora_->isChecked() && !sbPDF_->isChecked() &&
               !sbEMail_->isChecked() && !sbExportar_->isChecked()) {
        boton(s)->setChecked(true);
    }
}

void TFSelInformeFormato::cargaFormatos(const QString& carpeta) {
    for (QToolButton* b : formatos_) delete b;
    formatos_.clear();
    // Cleared along with the buttons, because it points at one of those just deleted and
    // recogeSalidas() reads its text.
    elegido_ = nullptr;
    lbCarpeta_->setText(carpeta);
    for (const QString& nombre : output::listaFormatos(carpeta)) {
        auto* b = new QToolButton(panelFormatos_);
        b->setText(nombre);
        b->setObjectName("formato_" + nombre);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(34);
        layoutFormatos_->insertWidget(layoutFormatos_->count() - 1, b);
        connect(b, &QToolButton::clicked, this, [this, b] { eligeFormato(b); });
        formatos_ << b;
    }
}

void TFSelInformeFormato::eligeFormato(QToolButton* b) {
    // Must be set before accept(): that hides the window, and hideEvent() then reads the chosen
    // button through recogeSalidas().
    elegido_ = b;
    // "Mostrar PDF" is handed over through the shared output state rather than a result field, and
    // only when a template is picked; leaving with "Salir" keeps the previous value.
    output::SalidaDocumentos::instancia().abrirPdfTrasExportar = cbMostrarPDF_->isChecked();
    accept();
}

int TFSelInformeFormato::SeleccionaNombreFormato(const QString& ACarpeta, const QString& /*AFormato*/) {
    cargaFormatos(ACarpeta);
    FormatoSeleccionado.clear();
    if (formatos_.isEmpty()) {
        ui::Messages::warning(QStringLiteral("No hay formatos de impresión en la carpeta \"%1\".").arg(ACarpeta));
        // The window is not shown on this path, so no hide event will collect the toggles; the
        // template name comes out empty.
        recogeSalidas();
        return 2;
    }
    exec();
    // The result rests on the name, not on what exec() returns: by now hideEvent() has filled it,
    // and it stays empty when the window was closed without picking a template.
    return FormatoSeleccionado.isEmpty() ? 2 : 1;
}

void TFSelInformeFormato::recogeSalidas() {
    SalidasImpresion = TSalidasImpresion();
    for (TSalidaImpresion s : {tsiPantalla, tsiImpresora, tsiPDF, tsiEMAIL, tsiExportacion})
        if (boton(s)->isChecked()) SalidasImpresion.incluye(s);
    FormatoSeleccionado = elegido_ ? elegido_->text() : QString();
}

// Accepting, rejecting and closing the window all end by hiding it, so the results are collected
// here once for every way out.
void TFSelInformeFormato::hideEvent(QHideEvent* e) {
    recogeSalidas();
    QDialog::hideEvent(e);
}

// F1 opens the help unless Ctrl is held, and is consumed even when no viewer is installed. Other
// keys go to QDialog, which closes the window on Escape.
void TFSelInformeFormato::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1 && !(e->modifiers() & Qt::ControlModifier)) {
        if (muestraAyuda()) muestraAyuda()(QStringLiteral("Impresiones.html"));
        return;
    }
    QDialog::keyPressEvent(e);
}

int TFSelInformeFormato::formatoExportacion() const { return formatosExportacion_->checkedId(); }

void TFSelInformeFormato::setFormatoExportacion(int index) {
    // An index with no button leaves the current choice as it is.
    if (QAbstractButton* b = formatosExportacion_->button(index)) b->setChecked(true);
}

bool TFSelInformeFormato::mostrarPdf() const { return cbMostrarPDF_->isChecked(); }
