#pragma once
// The incident register's window ("Incidencias"): the grid of INCIDENCIAS
// over the comment memo, the framework's navigator (delete included) and
// "Eliminar todas las incidencias" for a user who may delete.

#include <QDialog>

class QPushButton;
class TDM;

namespace db {
class Dataset;
}
namespace ui {
class DataGrid;
class DbMemo;
class DbNavigator;
}  // namespace ui

namespace listings {

class TFIncidencias : public QDialog {
    Q_OBJECT
public:
    explicit TFIncidencias(TDM& dm, QWidget* parent = nullptr);
    ~TFIncidencias() override;

    // Asks "¿Borrar todas las incidencias?"; Yes deletes every row of the
    // table (other workstations' too) and reads it again.
    void EliminarTodas();

    ui::DataGrid* grid() const { return grid_; }
    ui::DbMemo* notas() const { return notas_; }
    ui::DbNavigator* navegador() const { return navegador_; }
    QPushButton* bEliminarTodas() const { return eliminarTodas_; }
    db::Dataset& dataset() const { return *ds_; }

protected:
    void done(int r) override;

private:
    TDM& dm_;
    db::Dataset* ds_;
    ui::DataGrid* grid_;
    ui::DbMemo* notas_;
    ui::DbNavigator* navegador_;
    QPushButton* eliminarTodas_;
    bool cerrada_ = false;
};

}  // namespace listings
