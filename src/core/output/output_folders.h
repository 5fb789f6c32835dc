#pragma once
// Folders and names the document output works with. Paths are written
// with "/" ("Reparaciones/Resguardos/"); callers may still pass "\".

#include <QString>
#include <QStringList>

namespace output {

// The program folder: BRENVO_HOME when set, else the executable's folder; ends in "/".
QString carpetaPrograma();
// A subfolder of the program folder, created when `crear` and missing; ends in "/".
QString carpetaAplicacion(const QString& nombre, bool crear);

QString formatosRaiz();        // "<programa>/Formatos Impresión/"
QString formatosDocumentos();  // ".../Documentos/"
QString formatosInformes();    // ".../Informes/"
QString formatosEtiquetas();   // ".../Etiquetas/"

// Fills a template folder under formatosRaiz() (and its subfolders) with
// the shipped templates when it holds none yet; a folder with any file of
// the user's stays as it is.
void completaFormatos(const QString& carpeta);

// "\" to "/", with a final "/" (an empty folder stays empty).
QString normalizaCarpeta(const QString& carpeta);

// Names without extension of the ".fr3" templates directly in the folder,
// in name order; empty when the folder is missing.
QStringList listaFormatos(const QString& carpeta);

// "ALIAS." of the main table of a listing's SQL (the line after the one
// holding FROM), or "TABLE." when it has no alias; empty when FROM is
// the last line or absent.
QString aliasPrincipal(const QStringList& lineas);

// Title, document code and archived PDF name of a document folder's kind;
// false (outputs untouched) for a folder outside the table.
bool nombresArchivoDocumento(const QString& carpeta, const QString& serie, qint64 numero, QString& titulo,
                             QString& codigo, QString& archivo);

}  // namespace output
