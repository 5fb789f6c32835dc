#pragma once
// The documents page of a master card (customers, suppliers) over the
// documents library: one row each in the card's documents dataset
// (columns NOMBRE, DOCUMENTO, ARCHIVO) for the files stored.

#include <QString>
#include <QStringList>

namespace db {
class Dataset;
}

namespace ui {
class DatasetModel;
}

namespace cards {

// Copies each file into the documents folder as a document of `propietario`;
// a file that cannot be copied is reported and gets no row, and a row the
// database refuses takes its copy away. Returns the names stored.
QStringList AnadeDocumentos(db::Dataset& docs, const QString& propietario, const QStringList& ficheros);
// The row of a scanned page `archivo` titled `titulo`; none when no file of
// that name was stored in the documents folder. True when it was added.
bool AnadeEscaneado(db::Dataset& docs, const QString& propietario, const QString& archivo, const QString& titulo);
// The stored file of the current document, always inside the documents
// folder whatever the row names; empty when there is none.
QString RutaDocumento(const db::Dataset& docs);
// The documents grid: ID drawn as the stored file's icon, ID and ARCHIVO read-only.
void PreparaListaDocumentos(ui::DatasetModel* modelo, db::Dataset* docs);

}  // namespace cards
