#pragma once
// The scanning window TFEscaner ("Escanéo de  Documentos"): one page from
// one of the machine's scanners, shown, then saved into the caller's
// folder as a one-page PDF or a JPEG picture under a numbered name made of
// the caller's prefix and the description the user types. It never
// replaces a file.

#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace devices {
class Escaner;
}

namespace articles {

// `carpeta` + the base name (its folder and last extension left out), a
// blank, the first three-digit number from 000 for which no such file is
// there, and `extension`.
QString NombreNumerado(const QString& carpeta, const QString& nombreBase, const QString& extension);

class TFEscaner : public QDialog {
    Q_OBJECT
public:
    explicit TFEscaner(QWidget* parent = nullptr);
    ~TFEscaner() override;

    // Keeps the folder and the name prefix and shows the window; the modal result.
    int Escanea(const QString& ACarpeta, const QString& ANombre);

    // After a save: the saved file's name (without folder) and its description.
    QString NombreArchivo;
    QString Titulo;

    void BuscaEscaneres();        // "Buscar Escáneres"
    void Escanear(bool dialogo);  // "Escanear con Diálogo" / "Escanear Directamente"
    void GuardaPDF();             // "Guardar Documento como PDF"
    void GuardaImagen();          // "Guardar Documento como Imagen"

    QComboBox* cbEscaneres;  // "Seleccione el Escáner"
    QLabel* PRImage1;        // the scanned page
    const QImage& imagen() const { return imagen_; }
    // For the window's own set-up and for tests: the folder and prefix.
    void Prepara(const QString& ACarpeta, const QString& ANombre);

private:
    bool pideTitulo();
    QString guardaNumerado(const QString& extension, const std::function<void(QIODevice&)>& escribe);
    void muestraImagen();

    std::unique_ptr<devices::Escaner> escaner_;
    QString carpeta_, nombre_;
    QImage imagen_;
    QPushButton* btnPDF_;
    QPushButton* btnImagen_;
};

}  // namespace articles
