#pragma once
// The frame of a window over one data-module table in a grid: the top bar
// (navigator, an optional "Eliminar", help and exit), the grid of some of
// its columns, the data windows' keys; the dataset opens when the window
// is made and closes as it goes, a refused save keeping the window open.
// Each window is a DefinicionTabla and what it adds.

#include "platform/db/data_source.h"
#include "platform/ui/db_navigator.h"

#include <QDialog>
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
class TopBar;
}  // namespace ui

namespace cards {

struct DefinicionTabla {
    const char* dataset;  // the data module's name ("TTRaducciones")
    const char* nombre;   // the window's object name ("FAperturasCajon")
    QString titulo;
    QStringList columnas;
    QList<std::pair<QString, QString>> titulos;  // column, title
    QList<ui::DbNavigator::Button> botones;
    const char* ayuda;
    QString pistaAyuda = QStringLiteral("Indice de la Ayuda");
    // "Eliminar" on the bar under this object name, asking `preguntaBoton`
    // (none when null); Ctrl+Delete asks `preguntaTeclas` (the keys' own when empty).
    const char* botonEliminar = nullptr;
    QString preguntaBoton{};
    QString preguntaTeclas{};
    // Leaving a row of the grid saves it.
    bool guardaAlSalirFila = false;
    // Leaving the window saves a pending row before the close (otherwise
    // the focused editor is left and the close rule decides).
    bool guardaAlSalir = false;
    bool guardaPosicion = true;
    int ancho = 760, alto = 460;
};

class VentanaTabla : public QDialog {
    Q_OBJECT
public:
    VentanaTabla(TDM& dm, const DefinicionTabla& d, QWidget* parent);
    ~VentanaTabla() override;

    db::Dataset& dataset() const { return *ds_; }
    ui::DataGrid* grid() const { return grid_; }
    ui::TopBar* barra() const { return barra_; }
    ui::DbNavigator* navegador() const { return navegador_; }
    // "Eliminar": the current row after the window's question.
    void Elimina();

protected:
    void done(int r) override;

    TDM& dm_;
    db::Dataset* ds_;
    DefinicionTabla def_;
    ui::TopBar* barra_;
    ui::DataGrid* grid_;
    ui::DbNavigator* navegador_;
    ui::DataWindowKeys* teclas_;
    bool cerrada_ = false;
};

}  // namespace cards
