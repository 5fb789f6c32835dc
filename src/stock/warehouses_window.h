#pragma once
// The warehouses: their list "Almacenes" (TFAlmacenes) over the data
// module's TNombresAlmacenes, and "Selección Almacén" (TFSeleccionAlmacen),
// where the user chooses the default warehouse of his or her documents.

#include "cards/table_window.h"

#include <QDialog>

class QPushButton;
class TDM;

namespace db {
class DataSource;
class Dataset;
}  // namespace db

namespace ui {
class TopBar;
class DataGrid;
class DataWindowKeys;
}  // namespace ui

namespace stock {

class TFAlmacenes : public cards::VentanaTabla {
    Q_OBJECT
public:
    explicit TFAlmacenes(TDM& dm, QWidget* parent = nullptr);

    db::Dataset& almacenes() const { return dataset(); }
};

class TFSeleccionAlmacen : public QDialog {
    Q_OBJECT
public:
    explicit TFSeleccionAlmacen(TDM& dm, QWidget* parent = nullptr);
    ~TFSeleccionAlmacen() override;

    ui::DataGrid* grid() const { return grid_; }
    QPushButton* botonOK() const { return ok_; }

    // OK: the current row's code becomes the user's warehouse, saved.
    void Acepta();

private:
    TDM& dm_;
    db::Dataset* ds_;
    ui::DataGrid* grid_;
    QPushButton* ok_;
    bool abrio_ = false;
};

}  // namespace stock
