#pragma once
// The documents a card keeps of its record (an article's, a customer's) in
// the documents folder: a file copied in under a numbered name together
// with the row that names it, the stored file a row names, opened as a
// document, and the file's icon in the grid.

#include <QString>

#include <functional>

class QHBoxLayout;
class QWidget;

namespace db {
class Dataset;
}

namespace ui {
class DatasetModel;
}

namespace windows {

// Copies `fichero` into the documents folder under a numbered name
// (utils::CopiaAdjuntoNumerado) and hands that name to `guardaFila`, which
// writes the row; when the row cannot be written the copy goes, so no file
// is left that no row names, and the error goes on. Returns the name.
QString GuardaDocumentoNumerado(const QString& fichero, const QString& prefijo, const QString& propietario,
                                const std::function<void(const QString& archivo)>& guardaFila);

// The stored file a row names, only ever inside the documents folder (the
// row may come from anywhere); empty when it names none.
QString RutaEnDocumentos(const QString& nombre);
// Hands the file to the desktop as a document, never starting it as a
// program; an error message when it cannot.
void AbreDocumentoGuardado(const QString& fichero);

// Column `columnaId` of a documents grid drawn as the icon of the file
// that column `columnaArchivo` of the same row names, when it is there.
void MuestraIconoDocumento(ui::DatasetModel& modelo, db::Dataset& documentos, const QString& columnaId,
                           const QString& columnaArchivo);

// The documents page's buttons "Buscar Documento" (sbBuscarDocumento) and
// "Escáner" (sbEscaner, disabled without a scanner window), each running
// its action inside ui::guard.
QHBoxLayout* CreaBotonesDocumentos(QWidget* dueno, std::function<void()> buscar, std::function<void()> escanea,
                                   bool hayEscaner);

}  // namespace windows
