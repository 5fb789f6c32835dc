#pragma once
// The stock tool windows: "Recálculo del Stock Total" (TFRecalculaStocks),
// "Inicialización de Stocks" (TFInicializarStocks), "Recálculo de
// Pendientes y Reservadas" (TFRecalculoPendientes), "Recálculo Inventario"
// (TFRecalculoInventario) and "Lectura Stocks" (TFLecturaStocks). The jobs
// are in stock_tools.h; these only start them and show how they go.

#include <QDate>
#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDM;

namespace ui {
class DataGrid;
}

namespace stock {

class TFRecalculaStocks : public QDialog {
    Q_OBJECT
public:
    explicit TFRecalculaStocks(TDM& dm, QWidget* parent = nullptr);
    // OK: runs, and closes when done.
    void Ejecuta();
    QLabel* proceso() const { return proceso_; }
    QPushButton* botonOK() const { return ok_; }

private:
    TDM& dm_;
    QLabel* proceso_;
    QPushButton* ok_;
};

class TFInicializarStocks : public QDialog {
    Q_OBJECT
public:
    explicit TFInicializarStocks(TDM& dm, QWidget* parent = nullptr);
    // "Inicializar": asks, Yes runs.
    void Inicializa();
    QLabel* principal() const { return principal_; }
    QLabel* almacenes() const { return almacenes_; }
    QPushButton* botonInicializar() const { return inicializar_; }

private:
    TDM& dm_;
    QLabel* principal_;
    QLabel* almacenes_;
    QPushButton* inicializar_;
};

class TFRecalculoPendientes : public QDialog {
    Q_OBJECT
public:
    explicit TFRecalculoPendientes(TDM& dm, QWidget* parent = nullptr);
    void Recalcula();
    const QList<QCheckBox*>& etapas() const { return etapas_; }
    QPushButton* botonRecalcular() const { return recalcular_; }

private:
    TDM& dm_;
    QList<QCheckBox*> etapas_;
    QPushButton* recalcular_;
};

class TFRecalculoInventario : public QDialog {
    Q_OBJECT
public:
    explicit TFRecalculoInventario(TDM& dm, QWidget* parent = nullptr);
    void Recalcula();
    QLabel* ultima() const { return ultima_; }
    QLabel* proceso() const { return proceso_; }
    QPushButton* botonRecalcular() const { return recalcular_; }
    // The day the run takes as today (tests move it).
    QDate hoy = QDate::currentDate();

private:
    TDM& dm_;
    QLabel* ultima_;
    QLabel* proceso_;
    QPushButton* recalcular_;
};

class TFLecturaStocks : public QDialog {
    Q_OBJECT
public:
    explicit TFLecturaStocks(TDM& dm, QWidget* parent = nullptr);
    // "Abrir CSV": reads the file named in the file field into the grid.
    void AbreCSV();
    // "Actualizar": writes the rows read into the warehouse stocks.
    void Actualiza();

    QLineEdit* fichero() const { return fichero_; }
    QCheckBox* borrarFamilia() const { return borrarFamilia_; }
    QCheckBox* recalcularTotal() const { return recalcularTotal_; }
    QRadioButton* porBarras() const { return barras_; }
    QRadioButton* porArticulo() const { return articulo_; }
    ui::DataGrid* grid() const { return grid_; }

private:
    TDM& dm_;
    QLineEdit* fichero_;
    QCheckBox* borrarFamilia_;
    QCheckBox* recalcularTotal_;
    QRadioButton* barras_;
    QRadioButton* articulo_;
    ui::DataGrid* grid_;
};

}  // namespace stock
