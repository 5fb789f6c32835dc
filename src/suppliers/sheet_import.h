#pragma once
// "Importación Tarifas Proveedores": a supplier's price-list file loaded
// into a grid, its columns paired with the price list's, the first data row
// chosen by a click, and its rows written into the current price list in
// one transaction the user confirms (the old rows' deletion included).

#include "platform/files/sheet_reader.h"

#include <QDialog>

#include <vector>

class QAbstractTableModel;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTabBar;
class QTableView;
class QToolButton;
class TDM;

namespace db {
class Dataset;
}

namespace ui {
class DbNavigator;
}

namespace suppliers {

class ModeloHoja;

class TFImportacionTarifas : public QDialog {
    Q_OBJECT
public:
    explicit TFImportacionTarifas(TDM& dm, QWidget* parent = nullptr);
    ~TFImportacionTarifas() override;

    // Loads the file into the grid and names it in the list's ARCHIVO.
    void Carga(const QString& fichero);
    void AbreFichero();     // "Abrir Fichero Excel"
    void CargaDeArchivo();  // "Cargar Fichero Excel": the file the list names
    void Importa();         // "Importar a Tarifa"
    void EliminaTarifa();   // "Eliminar Tarifa"
    void MuestraHoja(int indice);

    // What a click and a double click on a cell of the grid do.
    void PulsaCelda(int fila, int columna);
    void DobleClickCelda(int fila, int columna);
    // A double click on the offered columns, or on an entry of the mapping.
    void AnadeCampo(int indice);
    void QuitaEnlace(QListWidget* lista, int indice);

    int primeraFila() const { return primeraFila_; }
    int filaTitulos() const { return filaTitulos_; }
    QTableView* hoja() const { return hoja_; }
    QTabBar* hojas() const { return pestanas_; }
    QListWidget* columnasHoja() const { return lbColSel_; }
    QListWidget* camposTarifa() const { return lbFieldSel_; }
    QListWidget* campos() const { return lbCampos_; }
    QPlainTextEdit* errores() const { return errores_; }
    QLabel* estado() const { return estado_; }
    QToolButton* boton(const QString& nombre) const;
    ui::DbNavigator* navegador() const { return navegador_; }
    db::Dataset& tarifas() const { return *tarifa_; }

protected:
    void done(int r) override;

private:
    void focoMovido(QWidget* antes, QWidget* ahora);

    TDM& dm_;
    db::Dataset* tarifa_;
    db::Dataset* lineas_;
    std::vector<files::HojaCalculo> libro_;
    int hojaActual_ = -1;
    int primeraFila_ = 2;
    int filaTitulos_ = 1;
    ModeloHoja* modelo_ = nullptr;
    QTableView* hoja_ = nullptr;
    QTabBar* pestanas_ = nullptr;
    QListWidget* lbColSel_ = nullptr;
    QListWidget* lbFieldSel_ = nullptr;
    QListWidget* lbCampos_ = nullptr;
    QPlainTextEdit* errores_ = nullptr;
    QLabel* estado_ = nullptr;
    QWidget* panel_ = nullptr;
    ui::DbNavigator* navegador_ = nullptr;
    bool abrio_[2] = {false, false};
};

}  // namespace suppliers
