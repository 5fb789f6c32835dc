#pragma once
// The members that do more than edit their grid: brands (conditions,
// warranty company and logo of each brand), models (searched by brand or by
// model as the user types), families (picture and till presence) and
// documents (searched by name, opened with the desktop's program).

#include "listings/master_table.h"

class QLabel;
class QLineEdit;

namespace ui {
class DbComboBox;
class DbImage;
class DbLookupCombo;
}  // namespace ui

namespace listings {

class TFMarcas : public TFTablaMaestra {
    Q_OBJECT
public:
    explicit TFMarcas(TDM& dm, QWidget* parent = nullptr);

    // "Empresa de Garantía" as it drops down: the customers whose name holds
    // its text, in any case (every customer when it is empty).
    void RellenaEmpresas();
    // "Cargar logotipo del disco" with the file chosen.
    void CargaLogotipo(const QString& fichero);

    ui::DbComboBox* cbEmpresa() const { return empresa_; }
    ui::DbLookupCombo* cbCondicion(const QString& columna) const;
    ui::DbImage* logotipo() const { return logo_; }

protected:
    void done(int r) override;

private:
    ui::DbComboBox* empresa_;
    ui::DbImage* logo_;
};

class TFModelos : public TFTablaMaestra {
    Q_OBJECT
public:
    explicit TFModelos(TDM& dm, QWidget* parent = nullptr);

    // A title click: "LKMARCA" searches by brand, "MODELO" by model.
    void OrdenaPor(const QString& campo);
    // Each change of the search edit: the nearest row at or after the text.
    void Busca(const QString& texto);

    QLineEdit* eBusca() const { return busca_; }
    QLabel* lBusca() const { return etiqueta_; }

protected:
    void changeEvent(QEvent* e) override;
    void done(int r) override;

private:
    QLineEdit* busca_;
    QLabel* etiqueta_;
};

class TFFamilias : public TFTablaMaestra {
    Q_OBJECT
public:
    explicit TFFamilias(TDM& dm, QWidget* parent = nullptr);

    // "Cargar Imagen" with the file chosen: only while the family is edited.
    void CargaImagen(const QString& fichero);
    ui::DbImage* imagen() const { return imagen_; }

protected:
    // Closing keeps a family being edited that has its name: the tick for
    // the till and the picture are not lost with the window.
    void done(int r) override;

private:
    ui::DbImage* imagen_;
};

class TFDocumentos : public TFTablaMaestra {
    Q_OBJECT
public:
    explicit TFDocumentos(TDM& dm, QWidget* parent = nullptr);

    // Puts the model into the search edit, searches and shows the window.
    int BuscaFichaModelo(const QString& Modelo);
    // The documents whose name holds the search text, in any case, on a
    // silver grid; Termina goes back to the table on a white one.
    void Busca();
    void TerminaBusqueda();
    bool buscando() const;
    // A double click: opens the row's file with the desktop's program.
    void AbreDocumento();
    // The delete button and Ctrl+Delete: the document the grid shows.
    void BorraSeleccionado();
    void Elimina() override;

    QLineEdit* eBusca() const { return busca_; }
    QToolButton* bBusca() const { return boton_; }

protected:
    void done(int r) override;

private:
    QLineEdit* busca_;
    QToolButton* boton_;
};

}  // namespace listings
