/*
 * Shows the update dialog, downloads the published files, installs them and starts the new
 * version. Obtiene downloads into a subfolder of the program folder, and only its success brings
 * up the restart button. Reinicia then asks for confirmation, installs from that subfolder and
 * starts the program. Steps and failures go to a log in the program folder, and
 * OfreceActualizacion runs the dialog modally and returns whether the new version started.
 */
#include "core/startup/update_wizard.h"

#include "core/startup/version.h"
#include "platform/ui/messages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCarpetaDescarga = QStringLiteral("ACTUALIZACION.DESCARGA");

}  // namespace

TFActualizacion::TFActualizacion(ActualizacionPublicada a, const QString& actual, QString carpeta, QString programa,
                                 QWidget* parent)
    : QDialog(parent), a_(std::move(a)), carpeta_(QDir::cleanPath(carpeta) + "/"), programa_(std::move(programa)) {
    // carpeta_ has been cleaned and given exactly one final slash, so file and subfolder names can
    // be appended to it directly.
    setObjectName("TFActualizacion");
    setWindowTitle(QStringLiteral("Actualización ") + kNombreProducto);
    QFont letra("Verdana");
    letra.setPixelSize(12);
    letra.setBold(true);
    setFont(letra);
    auto* v = new QVBoxLayout(this);
    lTexto = new QLabel(QStringLiteral("Se ha detectado una nueva versión"));
    lTexto->setWordWrap(true);
    // The version is read from a_, because the parameter a has already been moved from in the
    // initializer list.
    lNueva = new QLabel(QStringLiteral("Nueva versión: %1").arg(a_.version));
    lActual = new QLabel(QStringLiteral("Versión actual: %1").arg(actual));
    v->addWidget(lTexto);
    v->addWidget(lNueva);
    v->addWidget(lActual);
    v->addWidget(new QLabel("Progreso de archivo actual"));
    pbFichero = new QProgressBar;
    v->addWidget(pbFichero);
    v->addWidget(new QLabel("Progreso total"));
    pbTotal = new QProgressBar;
    // This bar counts files: with 4 files and 1 done it stands at a quarter.
    pbTotal->setMaximum(int(a_.ficheros.size()));
    v->addWidget(pbTotal);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    bObtener = new QPushButton(QStringLiteral("Obtener actualización"));
    bReiniciar = new QPushButton("Reiniciar");
    bCancelar = new QPushButton("Cancelar");
    bSalir = new QPushButton("Salir");
    for (QPushButton* b : {bObtener, bReiniciar, bCancelar, bSalir}) botones->addWidget(b);
    // Restart and exit stay hidden until the download ends; success reveals the first, failure the
    // second.
    bReiniciar->hide();
    bSalir->hide();
    v->addLayout(botones);
    connect(bObtener, &QPushButton::clicked, this, [this] { Obtiene(); });
    connect(bReiniciar, &QPushButton::clicked, this, [this] { Reinicia(); });
    connect(bCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(bSalir, &QPushButton::clicked, this, &QDialog::reject);
    Anota(QStringLiteral("Nueva versión %1 encontrada (versión actual %2)").arg(a_.version, actual));
}

void TFActualizacion::Anota(const QString& texto) const {
    QFile log(carpeta_ + "WUPDATE.LOG");
    // A log that cannot be opened is skipped, so logging does not stop an update.
    if (!log.open(QIODevice::Append)) return;
    log.write((QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm") + " " + texto + "\n").toUtf8());
}

void TFActualizacion::Obtiene() {
    bObtener->setEnabled(false);
    lTexto->setText("Descargando archivos");
    try {
        DescargaActualizacion(a_, carpeta_ + kCarpetaDescarga, [this](int hechos, int ficheros) {
            pbFichero->setValue(pbFichero->maximum());
            pbTotal->setValue(hechos);
            // The download runs inside the button's click handler, so the bars repaint only when
            // events are processed here. User input is held back, which keeps a click on Cancel
            // from closing the dialog in the middle of the download.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const ErrorActualizacion& e) {
        Anota(e.message());
        lTexto->setText(e.message());
        bObtener->hide();
        bCancelar->hide();
        bSalir->show();
        // arrancada_ is still false here, so leaving with the exit button lets the running program
        // go on.
        return;
    }
    Anota(QStringLiteral("Actualización %1 descargada").arg(a_.version));
    lTexto->setText(
        QStringLiteral("Actualización completada ...\n\nPresione reiniciar para ejecutar la "
                       "aplicación actualizada."));
    bObtener->hide();
    bReiniciar->show();
}

void TFActualizacion::Reinicia() {
    // Any answer but Yes leaves the dialog open with the download in place, and the button can be
    // pressed again.
    if (ui::Messages::confirm(QStringLiteral("¿ Reiniciar aplicación para actualizar ?")) != ui::Result::Yes) return;
    try {
        InstalaActualizacion(a_, carpeta_ + kCarpetaDescarga, carpeta_);
    } catch (const ErrorActualizacion& e) {
        Anota(e.message());
        ui::Messages::error(e.message());
        reject();
        return;
    }
    // The flag must be set before the dialog closes, since OfreceActualizacion reads it through
    // Arrancada() and ignores the result of exec().
    arrancada_ = ArrancaVersionNueva(programa_, carpeta_);
    if (arrancada_) {
        Anota(QStringLiteral("Versión %1 instalada").arg(a_.version));
        accept();
        return;
    }
    const QString texto =
        QStringLiteral("La versión %1 no ha arrancado: se ha vuelto a la versión anterior.").arg(a_.version);
    Anota(texto);
    ui::Messages::error(texto);
    reject();
}

bool OfreceActualizacion(const ActualizacionPublicada& a, const QString& actual) {
    TFActualizacion w(a, actual, QCoreApplication::applicationDirPath(), QCoreApplication::applicationFilePath());
    w.exec();
    return w.Arrancada();
}
