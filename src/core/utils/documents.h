#pragma once
// Document codes of the printable documents, their display titles and the
// names of their archived PDF files.

#include <QString>

namespace utils {

// "OT_FAC" -> "Factura de Reparación"; empty for any other code.
QString GetNombreTipoDocumento(const QString& codigo);

// For a template folder below the documents root ("Reparaciones/Facturas/",
// "\" accepted too): the title ("Factura A_15"), the document code and the
// archived PDF file name ("OT_FAC_A_15.PDF"). False, outputs untouched, for
// a folder without a document kind.
bool GetNombresArchivoDocumento(const QString& carpeta, const QString& serie, qint64 numero, QString& titulo,
                                QString& codigo, QString& fichero);

}  // namespace utils
