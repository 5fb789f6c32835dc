#pragma once
// Folders and files under the program folder, the settings store in place of
// the registry, desktop shortcuts, the command line, starting other
// programs, icons, pictures in blob columns and the program's sounds.
// Folder paths use "/" and end in "/".

#include "common/command_line.h"
#include "common/program_files.h"

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

namespace db {
class Value;
}

namespace utils {

// Program folder + name + "/"; with `crear` a missing folder is made with its
// parents (utils::Error when that fails).
QString GetDirectorioAplicacion(const QString& nombre, bool crear = false);
QString QuitaExtension(const QString& nombre);
QString GetDirectorioTemporal();

// The settings-file names and the command line are the shared library's.
using ::AnadeBarraFinal;
using ::GetParametroLinea;
using ::GetPuestoIni;
using ::GetServerIni;
using ::NombreIni;

QString GetDirectorioFormatos();  // program folder + "Formatos Impresión/"
QString GetFormatosDocumentos();
QString GetFormatosInformes();
QString GetFormatosEtiquetas();
// Names without extension of the "*.fr3" files directly in the folder.
QStringList ListaFormatos(const QString& carpeta);
// "Formatos Texto" when that folder exists, else "Formatos_Texto".
QString GetCarpetaFormatosTexto();

// Column layout files of a grid ("GRIDS/<name>.COL"), made folders included.
// The name an attached file is kept under in the documents folder `carpeta`:
// `prefijo` + `propietario` + "_" + a number of three digits + "_" + the
// file's own name (its folder left out), with the first number from 1 that
// no file of the folder has. The characters a file name cannot hold
// (/ \ : * ? " < > |) are left out of the owner.
QString NombreAdjuntoNumerado(const QString& carpeta, const QString& prefijo, const QString& propietario,
                              const QString& fichero);
// Copies `origen` into `carpeta` under such a name, never over a file that
// is there (another workstation may take a name between the look and the
// copy), and returns the name given. utils::Error when it cannot.
QString CopiaAdjuntoNumerado(const QString& origen, const QString& carpeta, const QString& prefijo,
                             const QString& propietario);

QString GetFicheroGrid(const QString& grid);
QString GetFicheroGridOriginal(const QString& grid);

// The program's values in the settings store.
void EscribeRegistroWindows(const QString& nombre, const QString& valor);
QString LeeRegistroWindows(const QString& nombre);

QString GetDirectorioEscritorio();  // empty when there is none
// Writes destino/nombre.desktop; returns its path.
QString CreaAccesoDirecto(const QString& programa, const QString& argumentos, const QString& carpetaTrabajo,
                          const QString& destino, const QString& nombre);

// The program's shortcut: in the desktop menus' applications folder, and
// on the desktop too when the user has one. It starts `programa` with
// `argumentos` on the program folder `carpetaPrograma` (carried as
// BRENVO_HOME when it is not the program's own folder). Returns the paths.
QStringList CreaAccesosDirectosPrograma(const QString& programa, const QString& argumentos,
                                        const QString& carpetaPrograma, const QString& nombre);

// Opens the file with the user's program (an executable is started).
bool EjecutaPrograma(const QString& fichero, const QString& parametros = {}, const QString& carpeta = {});
QIcon GetIconoAsociado(const QString& fichero);

// The picture stored in a blob value; false (and a null picture) when it
// holds none.
bool CargaImagenBlob(const db::Value& blob, QImage& imagen);
// The picture file's bytes into the blob value; utils::Error when the file
// is not a picture that can be read.
void GuardaImagenBlob(db::Value& blob, const QString& fichero);

// Plays "CLICK", "OK" or "EXCLAMACION"; utils::Error for another name.
void ReproduceSonido(const QString& nombre);

}  // namespace utils
