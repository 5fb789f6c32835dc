/*
 * Scans one page, previews it and writes it to a numbered PDF or JPEG file. Escanea stores the
 * folder and prefix through Prepara and runs the dialog; Escanear fills imagen_, which the preview
 * and both save actions read. Each save asks for a description, hands a writer function to
 * guardaNumerado and accepts the dialog only once the file is written. An exception on the way
 * ends at the guard around the button's action, so the window stays open for another try.
 */
#include "articles/scanner_window.h"

#include "articles/article_figures.h"

#include "platform/base/error.h"
#include "platform/devices/scanner.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_positions.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace articles {

QString NombreNumerado(const QString& carpeta, const QString& nombreBase, const QString& extension) {
    // Backslashes become slashes first because QFileInfo does not take them as separators on every
    // platform, and a folder part would then stay in the name.
    QString nombre = QFileInfo(QString(nombreBase).replace('\\', '/')).fileName();
    const int punto = nombre.lastIndexOf('.');
    if (punto >= 0) nombre.truncate(punto);
    const QDir dir(carpeta);
    for (int n = 0; n < 1000; ++n) {
        // The number is padded to three digits: with "Factura 000.PDF" and "Factura 001.PDF"
        // present, the result is "Factura 002.PDF". The name is merely free at this moment;
        // guardaNumerado is what claims it.
        const QString f = QString("%1 %2%3").arg(nombre).arg(n, 3, 10, QChar('0')).arg(extension);
        if (!dir.exists(f)) return dir.filePath(f);
    }
    throw base::Error(QStringLiteral("No queda ningún número libre para «%1» en «%2».").arg(nombre, carpeta));
}

TFEscaner::TFEscaner(QWidget* parent) : QDialog(parent) {
    setObjectName("FEscaner");
    setWindowTitle(QStringLiteral("Escanéo de  Documentos"));
    cbEscaneres = new QComboBox(this);
    cbEscaneres->setObjectName("cbEscaneres");
    PRImage1 = new QLabel(this);
    PRImage1->setObjectName("PRImage1");
    PRImage1->setAlignment(Qt::AlignCenter);
    PRImage1->setMinimumSize(420, 560);
    PRImage1->setStyleSheet("background: white;");
    auto* area = new QScrollArea(this);
    area->setWidget(PRImage1);
    area->setWidgetResizable(true);

    // Every button is made here so that its action runs under ui::guard and no exception travels
    // into Qt's event loop.
    auto boton = [this](const char* nombre, const char* texto, std::function<void()> accion) {
        auto* b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(nombre);
        connect(b, &QPushButton::clicked, this, [accion] { ui::guard(accion); });
        return b;
    };
    auto* lateral = new QVBoxLayout;
    lateral->addWidget(new QLabel(QStringLiteral("Seleccione el Escáner"), this));
    lateral->addWidget(cbEscaneres);
    lateral->addWidget(boton("btnBuscar", "Buscar Escáneres", [this] { BuscaEscaneres(); }));
    lateral->addWidget(boton("btnDirecto", "Escanear Directamente", [this] { Escanear(false); }));
    lateral->addWidget(boton("btnDialogo", "Escanear con Diálogo", [this] { Escanear(true); }));
    btnPDF_ = boton("btnPDF", "Guardar Documento como PDF", [this] { GuardaPDF(); });
    btnImagen_ = boton("btnImagen", "Guardar Documento como Imagen", [this] { GuardaImagen(); });
    lateral->addWidget(btnPDF_);
    lateral->addWidget(btnImagen_);
    lateral->addStretch(1);
    // Leaving by this button keeps NombreArchivo empty, which is how callers tell that nothing was
    // saved.
    lateral->addWidget(boton("btnFinalizar", "Finalizar", [this] { reject(); }));
    auto* h = new QHBoxLayout(this);
    h->addLayout(lateral);
    h->addWidget(area, 1);
    resize(760, 640);
    new ui::PositionSaver(this, "FEscaner");

    escaner_ = std::make_unique<devices::Escaner>();
    // The window opens even so: the search then returns at once, the combo stays empty and
    // Escanear has nothing to work on.
    if (!escaner_->cargado()) ui::Messages::error("Twain is not installed.");
    BuscaEscaneres();
    // With no image yet, this first call disables both save buttons, so it has to come after they
    // are created.
    muestraImagen();
}

// Defined here because the header only forward-declares devices::Escaner, and unique_ptr needs the
// complete type to delete it.
TFEscaner::~TFEscaner() = default;

void TFEscaner::Prepara(const QString& ACarpeta, const QString& ANombre) {
    carpeta_ = ACarpeta;
    nombre_ = ANombre;
    // Cleared so that the result of an earlier run cannot pass for a save of this one.
    NombreArchivo.clear();
    Titulo.clear();
}

int TFEscaner::Escanea(const QString& ACarpeta, const QString& ANombre) {
    Prepara(ACarpeta, ANombre);
    return exec();
}

void TFEscaner::BuscaEscaneres() {
    if (!escaner_->cargado()) return;
    cbEscaneres->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<devices::FuenteEscaner> l = escaner_->fuentes();
    QApplication::restoreOverrideCursor();
    // The user sees the product text, while the item data keeps the source name that Escanear
    // passes to adquiere.
    for (const devices::FuenteEscaner& f : l) cbEscaneres->addItem(f.producto, f.nombre);
    if (cbEscaneres->count() > 0) cbEscaneres->setCurrentIndex(0);
}

void TFEscaner::Escanear(bool dialogo) {
    if (cbEscaneres->currentIndex() < 0) return;  // no scanner, nothing to do
    devices::AjustesEscaneo ajustes;
    if (dialogo) {
        // SANE has no dialog of its own: the settings are asked here.
        const std::optional<QString> r =
            ui::Messages::input(QStringLiteral("Escáner"), QStringLiteral("Resolución (ppp)"), "150");
        // Cancelling the prompt ends the scan and leaves the previous page in place.
        if (!r) return;
        ajustes.resolucion = r->toInt();
        ajustes.modo = "Color";
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on each way out, including an exception from adquiere. Override cursors
    // stack, so every set needs exactly one restore.
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } restaura;
    imagen_ = escaner_->adquiere(cbEscaneres->currentData().toString(), ajustes);
    muestraImagen();
}

void TFEscaner::muestraImagen() {
    const bool hay = !imagen_.isNull();
    btnPDF_->setEnabled(hay);
    btnImagen_->setEnabled(hay);
    // Only the preview is reduced: a page of 1000 by 2000 pixels is shown at 280 by 560 inside the
    // 420 by 560 minimum size. imagen_ keeps its full resolution for saving.
    PRImage1->setPixmap(
        hay ? QPixmap::fromImage(imagen_).scaled(PRImage1->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : QPixmap());
}

// False means there is no page to save. A cancelled prompt still answers true, and the save goes
// on without a description.
bool TFEscaner::pideTitulo() {
    if (imagen_.isNull()) {
        ui::Messages::information(QStringLiteral("No hay ningún documento escaneado."));
        return false;
    }
    // Cancelled: an empty description.
    Titulo = ui::Messages::input("Guardar Documento", QStringLiteral("Descripción documento")).value_or(QString());
    return true;
}

QString TFEscaner::guardaNumerado(const QString& extension, const std::function<void(QIODevice&)>& escribe) {
    if (!QDir().mkpath(carpeta_)) throw base::Error(QStringLiteral("No se puede crear la carpeta «%1».").arg(carpeta_));
    // The prefix and description name a file: what a file name cannot hold goes.
    const QString nombreBase = CodigoParaFichero(nombre_ + " " + Titulo);
    // Each turn asks for a free number again, since the one found may be taken before the file is
    // opened.
    for (int intento = 0; intento < 1000; ++intento) {
        const QString ruta = NombreNumerado(carpeta_, nombreBase, extension);
        QFile f(ruta);
        // Created here or not at all: another workstation may take the name meanwhile.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A file that now exists means the name was lost to someone else, so the next number
            // is tried. Any other failure, such as a folder without write permission, would repeat
            // on each turn and is thrown at once.
            if (QFileInfo::exists(ruta)) continue;
            throw base::Error(QStringLiteral("No se puede crear «%1»: %2").arg(ruta, f.errorString()));
        }
        try {
            escribe(f);
        } catch (...) {
            // A partly written file is removed, so it neither passes for a document nor uses up a
            // number.
            f.remove();
            throw;
        }
        f.close();
        return QFileInfo(ruta).fileName();
    }
    throw base::Error(QStringLiteral("No se puede guardar el documento en «%1».").arg(carpeta_));
}

void TFEscaner::GuardaPDF() {
    if (!pideTitulo()) return;
    NombreArchivo = guardaNumerado(".PDF", [this](QIODevice& f) {
        QPdfWriter pdf(&f);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(150);
        pdf.setTitle(Titulo);
        QPainter p(&pdf);
        const QRect pagina(QPoint(0, 0), QSize(pdf.width(), pdf.height()));
        const QSize s = imagen_.size().scaled(pagina.size(), Qt::KeepAspectRatio);
        // The page is fitted whole, centred across and set against the top. On an area of 1200 by
        // 1700, an image of 1000 by 2000 becomes 850 by 1700 with a left margin of 175.
        p.drawImage(QRect(QPoint((pagina.width() - s.width()) / 2, 0), s), imagen_);
        // Ended by hand because the painter's destructor could not report a failure; the exception
        // makes guardaNumerado remove the file.
        if (!p.end()) throw base::Error(QStringLiteral("No se puede escribir el PDF."));
    });
    accept();
}

void TFEscaner::GuardaImagen() {
    if (!pideTitulo()) return;
    NombreArchivo = guardaNumerado(".JPEG", [this](QIODevice& f) {
        // save reports failure only by its result, so it is turned into an exception to get the
        // same clean-up.
        if (!imagen_.save(&f, "JPEG", 90)) throw base::Error(QStringLiteral("No se puede escribir la imagen."));
    });
    accept();
}

}  // namespace articles
