#pragma once
// The small master-table windows the order's pages open: standard jobs,
// fault types and positions (choosing appends a description to a memo),
// commercial conditions (choosing closes with the condition), shops
// (closing hands back the current shop), origins and models (upkeep).
// One window class configured by a table of definitions.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLineEdit;

namespace db {
class Connection;
class DataSource;
class Dataset;
class TableDataset;
}

namespace ui {
class DataGrid;
class DatasetModel;
}

namespace workshop {

struct DefinicionTabla {
    QString nombre;         // "TFTiposAveria"
    QString titulo;         // caption
    QString tabla;          // table
    QString indice;         // index the dataset reads along
    QStringList columnas;   // grid columns
    QString columnaElegida; // the value a choice hands over
    QString columnaBusqueda;  // the search edit moves to the nearest of this column; empty: no edit
};

// The definition by window name; a name not defined is a std::out_of_range.
const DefinicionTabla& DefinicionVentana(const QString& nombre);

class TFTablaMaestra : public QDialog {
    Q_OBJECT
public:
    TFTablaMaestra(db::Connection& conn, const DefinicionTabla& def, QWidget* parent = nullptr);
    ~TFTablaMaestra() override;

    // The modes without showing the window (the shown calls use them).
    void PreparaEleccion(std::function<void(const QString&)> alElegir);
    void PreparaEleccionUnica();

    // Choosing mode: each double click hands the chosen column's value to
    // `alElegir`; the window stays open. Shown modally; the modal result.
    int Selecciona(std::function<void(const QString&)> alElegir);
    // Choosing closes the window with the value in `Seleccionada`.
    int SeleccionaUno();
    // Upkeep: shown modally.
    int Muestra();
    // Positions on the row whose chosen column is `valor`, shows the window
    // and sets `valor` to the current row's value when it closes.
    int Posiciona(QString& valor);

    QString Seleccionada;

    // What a double click on the current row does (tests call it).
    void EligeActual();
    // The search edit's text: moves to the nearest row.
    void Busca(const QString& texto);
    db::TableDataset& dataset() { return *tabla_; }
    ui::DataGrid* grid() const { return grid_; }

private:
    void prepara();

    const DefinicionTabla def_;
    std::unique_ptr<db::TableDataset> tabla_;
    db::DataSource* origen_;
    ui::DatasetModel* modelo_;
    ui::DataGrid* grid_;
    QLineEdit* busqueda_ = nullptr;
    std::function<void(const QString&)> alElegir_;
    bool cierraAlElegir_ = false;
};

// Appends `linea` as a new line of a memo text.
QString AnadeLinea(const QString& texto, const QString& linea);

class TPaginasOrden;

// The pages' windows of these tables: conditions, standard texts into the
// order's memos, shops, origins and models; other windows through the
// program's window factory.
void EnlazaVentanasPaginas(TPaginasOrden& paginas, db::Connection& conn, db::Dataset& orden);

}  // namespace workshop
