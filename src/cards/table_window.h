#pragma once
// The frame of a window over one data-module table in a grid: the top bar
// (navigator, an optional "Eliminar", the window's own buttons, help and
// exit), the grid of some of its columns with room beside it, the data
// windows' keys; the dataset opens when the window is made and closes as
// it goes, a refused save keeping the window open. Each window is a
// DefinicionTabla and what it adds (the master tables are a table of them).

#include "platform/db/data_source.h"
#include "platform/ui/db_navigator.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class TDM;

namespace db {
class Dataset;
}

namespace ui {
class DataGrid;
class DataWindowKeys;
class DatasetModel;
class TopBar;
}  // namespace ui

namespace cards {

struct DefinicionTabla {
    QString dataset;  // the data module's name ("TTRaducciones")
    QString nombre;   // the window's object name ("FAperturasCajon")
    QString titulo;
    QStringList columnas;                        // empty: every column of the table
    QList<std::pair<QString, QString>> titulos;  // column, title
    QList<ui::DbNavigator::Button> botones;
    QString ayuda;
    QString pistaAyuda = QStringLiteral("Indice de la Ayuda");
    // "Eliminar" on the bar under this object name, with this hint, asking
    // `preguntaBoton` (none when empty); Ctrl+Delete asks `preguntaTeclas`
    // (the keys' own when empty).
    QString botonEliminar{};
    QString pistaEliminar = QStringLiteral("Eliminar");
    QString preguntaBoton{};
    QString preguntaTeclas{};
    // Leaving a row of the grid saves it.
    bool guardaAlSalirFila = false;
    // Leaving the window saves a pending row before the close (otherwise
    // the focused editor is left and the close rule decides).
    bool guardaAlSalir = false;
    bool guardaPosicion = true;
    QString clavePosicion{};  // the kept position's key; the window's name when empty
    // A dataset found open (the families', open for another window) is left open.
    bool dejaAbierto = false;
    int ancho = 760, alto = 460;
};

class VentanaTabla : public QDialog {
    Q_OBJECT
public:
    VentanaTabla(TDM& dm, const DefinicionTabla& d, QWidget* parent);
    ~VentanaTabla() override;

    db::Dataset& dataset() const { return *ds_; }
    db::DataSource* origen() const { return origen_; }
    ui::DataGrid* grid() const { return grid_; }
    ui::DatasetModel* modelo() const { return modelo_; }
    ui::TopBar* barra() const { return barra_; }
    ui::DbNavigator* navegador() const { return navegador_; }
    ui::DataWindowKeys& teclas() const { return *teclas_; }
    // "Eliminar": the current row after the window's question.
    virtual void Elimina();

protected:
    void done(int r) override;
    // The row beside the grid, for a window's own controls.
    QHBoxLayout* cuerpo() const { return cuerpo_; }

    TDM& dm_;
    db::Dataset* ds_;
    db::DataSource* origen_;
    DefinicionTabla def_;
    ui::TopBar* barra_;
    ui::DatasetModel* modelo_;
    ui::DataGrid* grid_;
    QHBoxLayout* cuerpo_;
    ui::DbNavigator* navegador_;
    ui::DataWindowKeys* teclas_;
    bool cerrada_ = false;

private:
    bool cierraAlSalir() const { return abrio_ || !def_.dejaAbierto; }
    bool abrio_ = true;  // the window opened the dataset (it was closed)
};

}  // namespace cards
