/*
 * Keeps a card's documents dataset in step with the files of the documents library.
 * AnadeDocumentos copies files in and writes their rows, AnadeEscaneado adds the row for a file
 * already stored there, and RutaDocumento leads from the current row back to the file. ARCHIVO,
 * the stored name, is the link between the two sides.
 */
#include "cards/card_documents.h"

#include "core/windows/document_library.h"
#include "platform/db/dataset.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"

#include <QFileInfo>

namespace cards {

QStringList AnadeDocumentos(db::Dataset& docs, const QString& propietario, const QStringList& ficheros) {
    QStringList guardados;
    for (const QString& fichero : ficheros)
        ui::guard([&] {
            guardados << windows::GuardaDocumentoNumerado(fichero, {}, propietario, [&](const QString& archivo) {
                try {
                    docs.append();
                    docs["NOMBRE"].setAsString(propietario);
                    docs["DOCUMENTO"].setAsString(QFileInfo(fichero).fileName());
                    docs["ARCHIVO"].setAsString(archivo);
                    docs.post();
                } catch (...) {
                    // The half-filled row is dropped before rethrowing, so the next file can
                    // append again; the exception has to go on for the library to learn that the
                    // row failed.
                    if (docs.isEditing()) docs.cancel();
                    throw;
                }
            });
        });
    return guardados;
}

bool AnadeEscaneado(db::Dataset& docs, const QString& propietario, const QString& archivo, const QString& titulo) {
    const QString ruta = windows::RutaEnDocumentos(archivo);
    if (ruta.isEmpty() || !QFileInfo(ruta).isFile()) return false;
    docs.append();
    docs["NOMBRE"].setAsString(propietario);
    // The bare name of the resolved path is stored, without any folder that archivo may carry.
    docs["ARCHIVO"].setAsString(QFileInfo(ruta).fileName());
    docs["DOCUMENTO"].setAsString(titulo);
    docs.post();
    return true;
}

QString RutaDocumento(const db::Dataset& docs) {
    if (!docs.isActive() || docs.isEmpty()) return {};
    return windows::RutaEnDocumentos(docs["ARCHIVO"].asString());
}

void PreparaListaDocumentos(ui::DatasetModel* m, db::Dataset* docs) {
    m->setColumnReadOnly("ID", true);
    m->setColumnReadOnly("ARCHIVO", true);
    windows::MuestraIconoDocumento(*m, *docs, "ID", "ARCHIVO");
}

}  // namespace cards
