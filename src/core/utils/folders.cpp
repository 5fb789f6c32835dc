/*
 * Gives the program its folders, settings, shortcuts, blob pictures, sounds and numbered
 * attachments, mostly as thin layers over the platform and document output functions. Where a
 * platform exception is caught it is thrown again as utils::Error with the same text, so callers
 * can handle one type. CopiaAdjuntoNumerado relies on NombreAdjuntoNumerado for a free name and
 * asks again when that name is taken before the copy.
 */
#include "core/utils/folders.h"

#include "core/output/output_folders.h"
#include "core/utils/error.h"

#include "platform/db/value.h"
#include "platform/os/paths.h"
#include "platform/os/settings_store.h"
#include "platform/os/shell.h"
#include "platform/os/shortcuts.h"
#include "platform/os/sounds.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <stdexcept>

namespace utils {

QString GetDirectorioAplicacion(const QString& nombre, bool crear) {
    const QString dir = AnadeBarraFinal(os::programFolder() + nombre);
    // mkpath runs only when the folder is missing; without `crear` the path is returned whether or
    // not it exists.
    if (crear && !QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        throw Error(QString("No se puede crear la carpeta «%1».").arg(dir));
    return dir;
}

// Cuts at the first dot, not the last: "LISTA.V2.DAT" gives "LISTA".
QString QuitaExtension(const QString& nombre) { return nombre.section('.', 0, 0); }

QString GetDirectorioTemporal() { return AnadeBarraFinal(QDir::tempPath()); }

// The template tree is the document output's.
QString GetDirectorioFormatos() { return output::formatosRaiz(); }
QString GetFormatosDocumentos() { return output::formatosDocumentos(); }
QString GetFormatosInformes() { return output::formatosInformes(); }
QString GetFormatosEtiquetas() { return output::formatosEtiquetas(); }
QStringList ListaFormatos(const QString& carpeta) { return output::listaFormatos(carpeta); }

QString GetCarpetaFormatosTexto() {
    return QFileInfo(os::programFolder() + "Formatos Texto").isDir() ? "Formatos Texto" : "Formatos_Texto";
}

// Asking for the name also creates the GRIDS folder, so the caller can write the file straight
// away; this throws utils::Error when the folder cannot be made.
QString GetFicheroGrid(const QString& grid) {
    return GetDirectorioAplicacion("GRIDS", true) + QuitaExtension(grid) + ".COL";
}

QString GetFicheroGridOriginal(const QString& grid) {
    return GetDirectorioAplicacion("GRIDS Originales", true) + QuitaExtension(grid) + ".COL";
}

void EscribeRegistroWindows(const QString& nombre, const QString& valor) {
    try {
        os::writeSetting(nombre, valor);
    } catch (const std::runtime_error& e) {
        throw Error(QString::fromStdString(e.what()));
    }
}

QString LeeRegistroWindows(const QString& nombre) { return os::readSetting(nombre); }

QString GetDirectorioEscritorio() { return os::desktopFolder(); }

QString CreaAccesoDirecto(const QString& programa, const QString& argumentos, const QString& carpetaTrabajo,
                          const QString& destino, const QString& nombre) {
    try {
        return os::createDesktopShortcut(programa, argumentos, carpetaTrabajo, destino, nombre);
    } catch (const std::runtime_error& e) {
        throw Error(QString::fromStdString(e.what()));
    }
}

QStringList CreaAccesosDirectosPrograma(const QString& programa, const QString& argumentos,
                                        const QString& carpetaPrograma, const QString& nombre) {
    // Both folders are cleaned before they are compared, so a final slash or a "." in the path
    // does not count as a difference.
    const QString carpeta = QDir::cleanPath(carpetaPrograma);
    QStringList entorno;
    if (carpeta != QDir::cleanPath(QFileInfo(programa).absolutePath())) entorno << "BRENVO_HOME=" + carpeta;
    try {
        QStringList rutas{
            os::createDesktopShortcut(programa, argumentos, carpeta, os::applicationsFolder(), nombre, entorno)};
        // An empty desktop folder means the user has none, and the menu shortcut alone is then
        // returned.
        const QString escritorio = os::desktopFolder();
        if (!escritorio.isEmpty())
            rutas << os::createDesktopShortcut(programa, argumentos, carpeta, escritorio, nombre, entorno);
        return rutas;
    } catch (const std::runtime_error& e) {
        throw Error(QString::fromStdString(e.what()));
    }
}

bool EjecutaPrograma(const QString& fichero, const QString& parametros, const QString& carpeta) {
    return os::openWithDefault(fichero, parametros, carpeta);
}

QIcon GetIconoAsociado(const QString& fichero) { return os::associatedIcon(fichero); }

bool CargaImagenBlob(const db::Value& blob, QImage& imagen) {
    // The image is cleared first so that a null blob does not leave the caller with the previous
    // picture.
    imagen = QImage();
    if (blob.isNull()) return false;
    return imagen.loadFromData(blob.asBytes());
}

void GuardaImagenBlob(db::Value& blob, const QString& fichero) {
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) throw Error(QString("No se puede leer el fichero «%1».").arg(fichero));
    // The file's own bytes are stored, not a re-encoded picture. The blob is assigned only after
    // the reader has recognised the format, so a refused file leaves the old value in place.
    const QByteArray bytes = f.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    if (!reader.canRead()) throw Error(QString("El fichero «%1» no es una imagen.").arg(fichero));
    blob = db::Value(bytes);
}

void ReproduceSonido(const QString& nombre) {
    try {
        os::playSound(nombre);
    } catch (const std::invalid_argument& e) {
        throw Error(QString::fromStdString(e.what()));
    }
}

namespace {
QString sinSeparadores(QString s) {
    static const QString prohibidos = QStringLiteral("/\\:*?\"<>|");
    // Control characters below 32 go too, along with the characters that Windows forbids in file
    // names.
    s.removeIf([](QChar c) { return prohibidos.contains(c) || c.unicode() < 32; });
    return s;
}
}  // namespace

// Prefix "C", owner "12/A" and file "D:\fotos\eje.jpg" give "C12A_001_eje.jpg", or
// "C12A_002_eje.jpg" when the first is there. Three digits are a minimum width, so 1000 follows
// 999. The name is not reserved: another process can take it before the caller uses it.
QString NombreAdjuntoNumerado(const QString& carpeta, const QString& prefijo, const QString& propietario,
                              const QString& fichero) {
    const QDir dir(carpeta);
    const QString base = sinSeparadores(prefijo + propietario);
    // A name with a backslash is a Windows path: its last part is the file.
    const QString propio = QFileInfo(QString(fichero).replace('\\', '/')).fileName();
    for (int n = 1;; ++n) {
        const QString nombre = QStringLiteral("%1_%2_%3").arg(base).arg(n, 3, 10, QLatin1Char('0')).arg(propio);
        if (!dir.exists(nombre)) return nombre;
    }
}

QString CopiaAdjuntoNumerado(const QString& origen, const QString& carpeta, const QString& prefijo,
                             const QString& propietario) {
    if (!QFileInfo(origen).isFile()) throw Error(QString("No se encuentra el fichero «%1».").arg(origen));
    if (!QDir().mkpath(carpeta)) throw Error(QString("No se puede crear la carpeta «%1».").arg(carpeta));
    // QFile::copy refuses to overwrite, which is what protects a file that another workstation has
    // just written. Each turn looks for a free number again, and the limit keeps constant
    // collisions from looping for ever.
    for (int intento = 0; intento < 100; ++intento) {
        const QString nombre = NombreAdjuntoNumerado(carpeta, prefijo, propietario, origen);
        QFile f(origen);
        if (f.copy(QDir(carpeta).filePath(nombre))) return nombre;
        // If the name is still absent, the copy failed for another reason, such as permissions or
        // a full disk, and trying again would not help. If it is present, someone else took it and
        // the next turn picks a later number.
        if (!QDir(carpeta).exists(nombre))
            throw Error(QString("No se puede copiar «%1» en «%2»: %3").arg(origen, carpeta, f.errorString()));
    }
    throw Error(QString("No se puede copiar «%1» en «%2».").arg(origen, carpeta));
}

}  // namespace utils
