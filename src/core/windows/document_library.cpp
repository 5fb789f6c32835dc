/*
 * Stores attached documents in the documents folder, finds and opens them again, and supplies the
 * icons and buttons that windows show for them. Rows hold a file name, and the full path is
 * rebuilt from the folder in the current parameters at each use.
 */
#include "core/windows/document_library.h"

#include "common/parameters.h"
#include "core/utils/folders.h"
#include "platform/db/dataset.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>
#include <QUrl>

namespace windows {

// The file is copied first because the row needs the name the copy received. If guardaFila throws,
// the copy is removed and the same exception goes on to the caller, so no file stays behind
// without its row.
QString GuardaDocumentoNumerado(const QString& fichero, const QString& prefijo, const QString& propietario,
                                const std::function<void(const QString& archivo)>& guardaFila) {
    const QString carpeta = Parametros.GetDirectorioDocumentos();
    const QString archivo = utils::CopiaAdjuntoNumerado(fichero, carpeta, prefijo, propietario);
    try {
        guardaFila(archivo);
    } catch (...) {
        QFile::remove(QDir(carpeta).filePath(archivo));
        throw;
    }
    return archivo;
}

QString RutaEnDocumentos(const QString& nombre) {
    // Backslashes are turned first because Qt takes them as separators only on Windows;
    // "C:\docs\A1.pdf" is then reduced to "A1.pdf" on any system.
    const QString archivo = QFileInfo(QString(nombre).replace('\\', '/')).fileName();
    if (archivo.isEmpty() || archivo == QLatin1String("..")) return {};
    return QDir(Parametros.GetDirectorioDocumentos()).filePath(archivo);
}

void AbreDocumentoGuardado(const QString& fichero) {
    if (fichero.isEmpty()) return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fichero)))
        ui::Messages::error(QStringLiteral("No se puede abrir «%1».").arg(fichero));
}

// The model's picture function keeps a pointer to the dataset, so documentos must outlive its use.
// For each id it scans the rows and the first match decides; a missing file gives an empty
// picture.
void MuestraIconoDocumento(ui::DatasetModel& modelo, db::Dataset& documentos, const QString& columnaId,
                           const QString& columnaArchivo) {
    db::Dataset* docs = &documentos;
    modelo.setPicture(columnaId, [docs, columnaId, columnaArchivo](const db::Value& id) -> QPixmap {
        const int fid = docs->fieldByName(columnaId).index(), farchivo = docs->fieldByName(columnaArchivo).index();
        for (int r = 0; r < docs->rowCount(); ++r)
            if (docs->valueAt(r, fid) == id) {
                const QString f = RutaEnDocumentos(docs->valueAt(r, farchivo).asString());
                return !f.isEmpty() && QFileInfo(f).isFile() ? utils::GetIconoAsociado(f).pixmap(16, 16) : QPixmap();
            }
        return {};
    });
}

QHBoxLayout* CreaBotonesDocumentos(QWidget* dueno, std::function<void()> buscar, std::function<void()> escanea,
                                   bool hayEscaner) {
    auto* h = new QHBoxLayout;
    auto boton = [&](const char* nombre, const QString& texto, const char* pista, std::function<void()> accion) {
        auto* b = new QToolButton(dueno);
        b->setObjectName(nombre);
        b->setText(texto);
        b->setToolTip(pista);
        // With dueno as context the connection ends when that widget is destroyed; each click runs
        // its action through ui::guard.
        QObject::connect(b, &QToolButton::clicked, dueno, [accion] { ui::guard(accion); });
        h->addWidget(b);
        return b;
    };
    boton("sbBuscarDocumento", "Buscar Documento", "Buscar Documento", std::move(buscar));
    // Without a scanner the button is still created, but disabled.
    boton("sbEscaner", QStringLiteral("Escáner"), "Escanear Documento", std::move(escanea))->setEnabled(hayEscaner);
    h->addStretch(1);
    // The buttons already belong to dueno, but the layout has no parent yet: the caller has to
    // insert it into one.
    return h;
}

}  // namespace windows
