#pragma once
// The documents of a repair order: files in the documents folder, each
// named by its order and a counter that makes the name free, and a row of
// REPARACIONES_DOC naming it. A stored file is never replaced, a copy
// without its row is removed again, and a row's name is only ever read as
// a file of the documents folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;

namespace db {
class Dataset;
}

namespace workshop {

// "NR57_001_factura.pdf": a file picked with "Buscar Documento".
QString NombreDocumentoElegido(const QString& carpeta, int numero, const QString& fichero);
// "NR5701.pdf": a file dropped on the main window.
QString NombreDocumentoSoltado(const QString& carpeta, int numero, const QString& fichero);
// "NR57_Foto01.jpg": a phone photo (counted per extension).
QString NombreFotoMovil(const QString& carpeta, int numero, const QString& extension);
QString NombreFirma(int numero);       // "57_Firma.bmp"
QString NombreFotoWebcam(int numero);  // "57_Foto Webcam.jpg"
// ".png", ".jpg" or empty: the kind of a phone photo by its first bytes;
// ten bytes or fewer are no photo.
QString ExtensionFotoMovil(const QByteArray& datos);

// The repair number of a photo name "Rep_" + number + "_" + rest; 0 when
// what stands there is not a number.
int ExtraeNumeroReparacion(const QString& Nombre);
// The first item of `Combo` equal to `Texto`; the item count when none is.
int BuscaIndiceCombo(const QComboBox* Combo, const QString& Texto);

// The full path of a document row's name in the documents folder; empty
// when the name is empty or is not a plain file name.
QString RutaDocumento(const QString& carpeta, const QString& documento);

// The documents of the current order of `orden`, through its detail `documentos`.
class DocumentosOrden {
public:
    DocumentosOrden(db::Dataset& orden, db::Dataset& documentos, QString carpeta);

    // Each file copied under its name and given its row, in order; a file
    // that cannot be copied or recorded is told and the next one handled.
    // The names stored.
    QStringList AnadeElegidos(const QStringList& ficheros);
    QStringList AnadeSoltados(const QStringList& ficheros);
    // A scanned page the scanning window saved in the folder.
    void AnadeEscaneado(const QString& archivo, const QString& titulo);
    // TSAT.AnadeDocumentoFirma: the row of the order's signature file.
    void AnadeDocumentoFirma();
    // TSAT.GuardaFotoMovil: a phone photo written under its name, with its
    // row; empty when the bytes are no PNG or JPEG photo.
    QString GuardaFotoMovil(const QByteArray& datos);

    // Opens the current document row's file with the desktop.
    void AbreActual();
    // How a file is opened (tests record it); default: the desktop's
    // program for the file, never the file run as a program.
    static std::function<bool(const QString& fichero)>& abreFichero();

    int numero() const;
    const QString& carpeta() const { return carpeta_; }

private:
    QStringList anade(const QStringList& ficheros, bool elegidos);
    void insertaFila(const QString& documento, const QString& descripcion, bool conDescripcion);
    bool hayOrden() const;

    db::Dataset& orden_;
    db::Dataset& documentos_;
    QString carpeta_;
};

}  // namespace workshop
