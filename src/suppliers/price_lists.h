#pragma once
// The supplier price lists ("Tarifas Proveedores"): the lists and their
// rows, recalculating one price column of a list by a factor, carrying rows
// into the article master; the option dialog of that export and the
// dialog that creates an empty list.

#include "suppliers/price_list_export.h"

#include <QDialog>

#include <initializer_list>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TDM;

namespace db {
class DataSource;
class Dataset;
}  // namespace db

namespace ui {
class CardToolbar;
class DataGrid;
class DbNavigator;
}  // namespace ui

namespace suppliers {

// The box of the current price list ("Tarifas Disponibles"): its name,
// description, file and date.
QGroupBox* CreaPanelTarifas(QWidget* dueno, db::DataSource* tarifa);

// The toolbar of the price-list windows: a hidden navigator on `origen`
// (the window may point it elsewhere) and a button for each entry acting
// through the toolbar's tags; the caller adds what follows, then help and exit.
struct BotonTarifa {
    const char* nombre;
    const char* texto;
    int tag;
};
struct BarraTarifas {
    QWidget* barra;
    ui::DbNavigator* navegador;
    ui::CardToolbar* acciones;
    QHBoxLayout* fila;
    // Help (topic `ayuda`) and exit at the right end.
    void terminaCon(QDialog* ventana, const char* ayuda) const;
};
BarraTarifas CreaBarraTarifas(QDialog* ventana, db::DataSource* origen, std::initializer_list<BotonTarifa> botones);

// "Importar Tarifa": the export's option.
class TFImportarTarifa : public QDialog {
    Q_OBJECT
public:
    explicit TFImportarTarifa(QWidget* parent = nullptr);
    OpcionExportacion opcion() const;
    QRadioButton* boton(OpcionExportacion o) const;

private:
    QButtonGroup* opciones_;
};

class TFTarifasProveedores : public QDialog {
    Q_OBJECT
public:
    explicit TFTarifasProveedores(TDM& dm, QWidget* parent = nullptr);
    ~TFTarifasProveedores() override;

    // "Exportar a Fichero de Artículos".
    void Exporta();
    // The buttons of the calculation panel: `destino` := Redondea(factor × `origen`) on every row.
    void Recalcula(const QString& origen, const QString& destino);
    // "Ordenar": 0 code, 1 description, 2 supplier reference, 3 family.
    void Ordena(int orden);
    // The suppliers whose name holds `texto`, as the drop-down lists them.
    QStringList ListaProveedores(const QString& texto) const;
    CamposExportacion campos() const;

    ui::DataGrid* filas() const { return filas_; }
    ui::DbNavigator* navegador() const { return navegador_; }
    QComboBox* proveedor() const { return proveedor_; }
    QLineEdit* buscar() const { return buscar_; }
    QLineEdit* factor() const { return factor_; }
    QWidget* panelCalculo() const { return calculo_; }
    QCheckBox* campo(const QString& texto) const;
    QToolButton* boton(const QString& nombre) const;
    db::Dataset& tarifas() const { return *tarifa_; }
    db::Dataset& lineas() const { return *lineas_; }

protected:
    void done(int r) override;

private:
    void exporta(OpcionExportacion opcion);

    TDM& dm_;
    db::Dataset* tarifa_;
    db::Dataset* lineas_;
    ui::DataGrid* filas_ = nullptr;
    ui::DbNavigator* navegador_ = nullptr;
    QComboBox* proveedor_ = nullptr;
    QLineEdit* buscar_ = nullptr;
    QLineEdit* factor_ = nullptr;
    QWidget* calculo_ = nullptr;
    QButtonGroup* orden_ = nullptr;
    bool abrio_[2] = {false, false};
};

// "Creación Tarifa Proveedor": OK creates an empty list of that name.
class TFCrearTarifa : public QDialog {
    Q_OBJECT
public:
    explicit TFCrearTarifa(TDM& dm, QWidget* parent = nullptr);
    QLineEdit* nombre() const { return nombre_; }
    // Stores the list; false (with its message) when it cannot be.
    bool Crea();

private:
    TDM& dm_;
    QLineEdit* nombre_;
};

}  // namespace suppliers
