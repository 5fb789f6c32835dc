#pragma once
// The report-template chooser: one button per template of a document
// kind's folder, and the outputs wanted.

#include "core/output/print_outputs.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class TFSelInformeFormato : public QDialog {
    Q_OBJECT
public:
    explicit TFSelInformeFormato(QWidget* parent = nullptr);

    // Rebuilds the template buttons from the folder (AFormato is not used)
    // and shows the window; 1 when a template was chosen, 2 otherwise.
    int SeleccionaNombreFormato(const QString& ACarpeta, const QString& AFormato = {});

    QString FormatoSeleccionado;
    TSalidasImpresion SalidasImpresion;

    int formatoExportacion() const;  // the group's index, -1 when none is marked
    void setFormatoExportacion(int index);
    bool mostrarPdf() const;

    // Opens a help page; the program installs its help viewer.
    static std::function<void(const QString& tema)>& muestraAyuda();

    // For tests and callers that fill the buttons themselves.
    void cargaFormatos(const QString& carpeta);
    QList<QToolButton*> botonesFormato() const { return formatos_; }
    QToolButton* boton(TSalidaImpresion s) const;

protected:
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void pulsado(TSalidaImpresion s, bool down);
    void eligeFormato(QToolButton* b);
    void recogeSalidas();

    QLabel* lbCarpeta_;
    QWidget* panelFormatos_;
    QVBoxLayout* layoutFormatos_;
    QList<QToolButton*> formatos_;
    QToolButton* elegido_ = nullptr;
    QToolButton* sbPantalla_;
    QToolButton* sbImpresora_;
    QToolButton* sbPDF_;
    QToolButton* sbEMail_;
    QToolButton* sbExportar_;
    QGroupBox* rgFormatoExportacion_;
    QButtonGroup* formatosExportacion_;
    QCheckBox* cbMostrarPDF_;
};
