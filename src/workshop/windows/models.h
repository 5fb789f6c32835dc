#pragma once
// Model upkeep: the catalogue filled from the models the repair orders
// use, the rebuild of the customers' devices, and the choice of one model
// row among several of a name.

#include "workshop/editing/order_rules.h"

#include <QDialog>
#include <QList>

class QProgressBar;
class TDM;

namespace db {
class DataSource;
}
namespace ui {
class DataGrid;
}

namespace workshop {

class TFGeneraModelos : public QDialog {
    Q_OBJECT
public:
    explicit TFGeneraModelos(TDM& dm, QWidget* parent = nullptr);
    // OK: the number of catalogue rows inserted.
    int Genera();
    QProgressBar* Progreso;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TDM& dm_;
};

class TFRegeneracionAparatosClientes : public QDialog {
    Q_OBJECT
public:
    explicit TFRegeneracionAparatosClientes(TDM& dm, QWidget* parent = nullptr);
    void Regenera();
    QProgressBar* Progreso;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TDM& dm_;
};

// A grid over the caller's rows (MODELO, MARCA, TIPO); after OK the caller
// reads the current row of its dataset.
class TFEscogeModelo : public QDialog {
    Q_OBJECT
public:
    explicit TFEscogeModelo(db::DataSource* filas, QWidget* parent = nullptr);
    ui::DataGrid* Grid;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// The row of `filas` the user chose in the model choice window; -1 when
// it was left otherwise.
int EscogeModelo(const QList<ModeloCatalogo>& filas, QWidget* parent);

}  // namespace workshop
