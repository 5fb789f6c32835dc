/*
 * Names, stores, records and opens the files that belong to a repair order. The free functions
 * compute names and paths; DocumentosOrden joins them to two datasets, the order and its document
 * rows. Picked and dropped files go through anade, phone photos through GuardaFotoMovil: both post
 * a new order first, write the file, then add the row with insertaFila, and delete the file if the
 * row fails. Scanned pages and signatures only get a row.
 */
#include "workshop/repair_documents.h"

#include "core/utils/error.h"
#include "platform/db/dataset.h"
#include "platform/ui/messages.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace workshop {

namespace {

// What a file name cannot hold on any desktop the documents folder is shared with.
QString nombreLimpioDocumento(QString nombre) {
    for (const QChar c : QStringLiteral("/\\:*?\"<>|")) nombre.remove(c);
    return nombre;
}

// The first name `nombre(n)` for n = 1, 2... that no file of `carpeta` has.
QString primerNombreLibre(const QString& carpeta, const std::function<QString(int)>& nombre) {
    const QDir dir(carpeta);
    // The look reserves nothing: another program can take the name before it is used, so callers
    // that write must refuse to overwrite. A number freed by a deleted file is used again.
    for (int n = 1;; ++n) {
        const QString candidato = nombre(n);
        if (!dir.exists(candidato)) return candidato;
    }
}

// Pads to two digits without cutting: 7 gives "07", 100 gives "100".
QString dosCifras(int n) { return QString::asprintf("%2.2d", n); }

}  // namespace

QString NombreDocumentoElegido(const QString& carpeta, int numero, const QString& fichero) {
    const QString propio = nombreLimpioDocumento(QFileInfo(fichero).fileName());
    // The counter and the file name go into a single arg call, so a "%1" inside the picked file's
    // name is kept as text and not replaced.
    return primerNombreLibre(
        carpeta, [&](int n) { return QString("NR%1_%2_%3").arg(numero).arg(QString::asprintf("%3.3d", n), propio); });
}

QString NombreDocumentoSoltado(const QString& carpeta, int numero, const QString& fichero) {
    const QString sufijo = QFileInfo(fichero).suffix();
    // Only the part after the last dot survives: "datos.tar.gz" dropped on order 57 becomes
    // "NR5701.gz". Without a suffix no dot is added.
    const QString extension = sufijo.isEmpty() ? QString() : "." + nombreLimpioDocumento(sufijo);
    return primerNombreLibre(carpeta, [&](int n) { return "NR" + QString::number(numero) + dosCifras(n) + extension; });
}

QString NombreFotoMovil(const QString& carpeta, int numero, const QString& extension) {
    return primerNombreLibre(
        carpeta, [&](int n) { return "NR" + QString::number(numero) + "_Foto" + dosCifras(n) + extension; });
}

QString NombreFirma(int numero) { return QString("%1_Firma.bmp").arg(numero); }

QString NombreFotoWebcam(int numero) { return QString("%1_Foto Webcam.jpg").arg(numero); }

QString ExtensionFotoMovil(const QByteArray& datos) {
    // The size test comes first because at() needs an existing index. A PNG starts with 0x89 and
    // then "PNG", so its second byte decides; a JPEG starts with FF D8.
    if (datos.size() <= 10) return {};
    if (datos.at(1) == 'P') return ".png";
    if (uchar(datos.at(0)) == 0xFF && uchar(datos.at(1)) == 0xD8) return ".jpg";
    return {};
}

int ExtraeNumeroReparacion(const QString& Nombre) {
    // The four prefix characters are skipped without being checked. "Rep_57_a.jpg" leaves
    // "57_a.jpg" and gives 57; with no further underscore the last character is dropped instead,
    // so "Rep_57x" also gives 57.
    const QString resto = Nombre.mid(4);
    const int guion = resto.indexOf('_');
    const QString cifras = guion >= 0 ? resto.left(guion) : resto.left(resto.size() - 1);
    bool ok = false;
    const int n = cifras.toInt(&ok);
    return ok ? n : 0;
}

int BuscaIndiceCombo(const QComboBox* Combo, const QString& Texto) {
    for (int i = 0; i < Combo->count(); ++i)
        if (Combo->itemText(i) == Texto) return i;
    // This is one past the last item, so a caller must compare it with count() before using it as
    // an index.
    return Combo->count();
}

QString RutaDocumento(const QString& carpeta, const QString& documento) {
    // Rows written by the old program may carry a folder with "\": only the name counts.
    const QString nombre = QFileInfo(QString(documento).replace('\\', '/')).fileName();
    // A name ending in a separator leaves an empty file name, and "..\.." reduces to "..". Joined
    // to the folder these would name a directory, so they give no path. "viejo\NR5701.pdf" becomes
    // NR5701.pdf inside carpeta.
    if (nombre.isEmpty() || nombre == QLatin1String("..") || nombre == QLatin1String(".")) return {};
    return QDir(carpeta).filePath(nombre);
}

// ---- the order's documents ---------------------------------------------------------

DocumentosOrden::DocumentosOrden(db::Dataset& orden, db::Dataset& documentos, QString carpeta)
    : orden_(orden), documentos_(documentos), carpeta_(std::move(carpeta)) {}

std::function<bool(const QString&)>& DocumentosOrden::abreFichero() {
    // One function serves all DocumentosOrden objects: assigning through the returned reference
    // changes it for each of them.
    static std::function<bool(const QString&)> f = [](const QString& fichero) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fichero));
    };
    return f;
}

bool DocumentosOrden::hayOrden() const { return orden_.isActive() && !orden_.isEmpty(); }

int DocumentosOrden::numero() const { return hayOrden() ? int(orden_["NUMERO"].asInt()) : 0; }

void DocumentosOrden::insertaFila(const QString& documento, const QString& descripcion, bool conDescripcion) {
    if (!documentos_.isActive()) documentos_.open();
    // A row still being edited is posted before the new one is appended; if that post fails, the
    // error leaves before a new row exists.
    if (documentos_.isEditing()) documentos_.post();
    documentos_.append();
    try {
        documentos_["NUMERO"].setAsInt(numero());
        documentos_["DOCUMENTO"].setAsString(documento);
        if (conDescripcion) documentos_["DESCRIPCION"].setAsString(descripcion);
        documentos_.post();
    } catch (...) {
        // The unfinished row is dropped, and the error goes on so that a caller that wrote a file
        // can delete it.
        if (documentos_.isEditing()) documentos_.cancel();
        throw;
    }
}

// The flag elegidos decides both the name pattern and whether the row gets its file name as
// description; for dropped files DESCRIPCION is not set.
QStringList DocumentosOrden::anade(const QStringList& ficheros, bool elegidos) {
    QStringList guardados;
    if (!hayOrden()) {
        ui::Messages::error(QStringLiteral("No hay ninguna reparación a la que añadir el documento."));
        return guardados;
    }
    // A new order is stored first: its documents name it.
    if (orden_.state() == db::DatasetState::Insert) orden_.post();
    QDir().mkpath(carpeta_);
    for (const QString& fichero : ficheros) {
        ui::guard([&] {
            if (!QFileInfo(fichero).isFile())
                throw utils::Error(QStringLiteral("No se encuentra el fichero «%1».").arg(fichero));
            // Another workstation may take the name between the look and the
            // copy: the copy never replaces, so the next name is tried.
            QString nombre;
            for (int intento = 0; intento < 100 && nombre.isEmpty(); ++intento) {
                const QString candidato = elegidos ? NombreDocumentoElegido(carpeta_, numero(), fichero)
                                                   : NombreDocumentoSoltado(carpeta_, numero(), fichero);
                // QFile::copy fails if the target exists. When the candidate is there after a
                // failure, the next round looks for a free number again; when it is not, the cause
                // lies elsewhere, such as missing rights, and trying again would not help.
                if (QFile::copy(fichero, QDir(carpeta_).filePath(candidato))) nombre = candidato;
                else if (!QDir(carpeta_).exists(candidato)) break;
            }
            if (nombre.isEmpty())
                throw utils::Error(QStringLiteral("No se puede copiar «%1» en «%2».")
                                       .arg(fichero, QDir::toNativeSeparators(carpeta_)));
            try {
                insertaFila(nombre, nombre, elegidos);
            } catch (...) {
                // No row: nothing is left in the folder that no row names.
                QFile::remove(QDir(carpeta_).filePath(nombre));
                throw;
            }
            guardados << nombre;
        });
    }
    return guardados;
}

QStringList DocumentosOrden::AnadeElegidos(const QStringList& ficheros) { return anade(ficheros, true); }

QStringList DocumentosOrden::AnadeSoltados(const QStringList& ficheros) { return anade(ficheros, false); }

void DocumentosOrden::AnadeEscaneado(const QString& archivo, const QString& titulo) {
    if (!hayOrden()) return;
    // The file itself is neither written nor looked for here; its folder is cut off so that the
    // row holds a bare name.
    insertaFila(QFileInfo(archivo).fileName(), titulo, true);
}

void DocumentosOrden::AnadeDocumentoFirma() {
    if (!hayOrden()) return;
    insertaFila(NombreFirma(numero()), "Firma del cliente", true);
}

QString DocumentosOrden::GuardaFotoMovil(const QByteArray& datos) {
    // Checked before anything is stored, so unrecognised bytes neither post a new order nor create
    // the folder.
    const QString extension = ExtensionFotoMovil(datos);
    if (extension.isEmpty() || !hayOrden()) return {};
    if (orden_.state() == db::DatasetState::Insert) orden_.post();
    QDir().mkpath(carpeta_);
    const QString nombre = NombreFotoMovil(carpeta_, numero(), extension);
    QFile f(QDir(carpeta_).filePath(nombre));
    // NewOnly: a file another workstation wrote meanwhile is never replaced.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(datos) != datos.size()) {
        // The reason is read before close(), which resets it. Only a file this call managed to
        // open is removed: when NewOnly refuses an existing name, f is not open and that file
        // stays.
        const QString motivo = f.errorString();
        if (f.isOpen()) {
            f.close();
            f.remove();
        }
        throw utils::Error(QStringLiteral("No se puede guardar la foto «%1»: %2").arg(f.fileName(), motivo));
    }
    f.close();
    try {
        insertaFila(nombre, {}, false);
    } catch (...) {
        f.remove();
        throw;
    }
    return nombre;
}

void DocumentosOrden::AbreActual() {
    if (!documentos_.isActive() || documentos_.isEmpty()) return;
    const QString fichero = RutaDocumento(carpeta_, documentos_["DOCUMENTO"].asString());
    // A row whose name gives no path is passed over without a message; only a failed opening is
    // told.
    if (fichero.isEmpty()) return;
    if (!abreFichero()(fichero)) ui::Messages::error(QStringLiteral("No se puede abrir «%1».").arg(fichero));
}

}  // namespace workshop
