#pragma once
// A window over one data-module table: a navigator, "Ayuda" and "Salir"
// above a grid of some of its columns, the data windows' keys; it opens the
// dataset when made and closes it when closed.

#include "platform/db/data_source.h"
#include "platform/ui/db_navigator.h"

#include <QDialog>

class TDM;

namespace db {
class Dataset;
}

namespace ui {
class DataGrid;
class DataWindowKeys;
}  // namespace ui

namespace finance {

struct DefinicionTabla {
    const char* dataset;
    const char* nombre;  // the window's object name ("FAperturasCajon")
    QString titulo;
    QStringList columnas;
    QList<std::pair<QString, QString>> titulos;  // column, title
    QList<ui::DbNavigator::Button> botones;
    const char* ayuda;
};

class VentanaTabla : public QDialog {
    Q_OBJECT
public:
    VentanaTabla(TDM& dm, const DefinicionTabla& d, QWidget* parent);
    ~VentanaTabla() override;

    ui::DataGrid* grid() const { return grid_; }
    ui::DbNavigator* navegador() const { return navegador_; }

protected:
    void done(int r) override;

    TDM& dm_;
    db::Dataset* ds_;
    ui::DataGrid* grid_;
    ui::DbNavigator* navegador_;
    ui::DataWindowKeys* teclas_;
    bool cerrada_ = false;
};

}  // namespace finance
