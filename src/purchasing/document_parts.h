#pragma once
// What the purchase document windows (orders, supplier delivery notes and
// invoices) share beside the document frame: their buttons, line grids with
// the user's column layout and the small lists of a query's rows that choose
// a document.

#include "documents/frame.h"
#include "platform/db/value.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QHBoxLayout;
class QTableWidget;
class QVBoxLayout;
class QToolButton;
class TDM;

namespace db {
class DataSource;
class Dataset;
}  // namespace db

namespace ui {
class DataGrid;
class DbComboBox;
class DbEdit;
class DbNavigator;
class TopBar;
}  // namespace ui

namespace purchasing {

// What the user types becomes upper case (the frame's).
using documents::EnMayusculas;

// The window's own buttons into its bar, each running its action under
// ui::guard; they take no focus.
struct BotonBarra {
    const char* nombre;
    const char* texto;
    const char* pista;
    std::function<void()> accion;
};
void AnadeBotones(ui::TopBar* barra, std::initializer_list<BotonBarra> botones);

// A lines grid named `nombre` with these columns and titles, its layout
// kept in the user's ".COL" file (copied from the factory one when missing).
ui::DataGrid* GridDe(QWidget* dueno, db::DataSource* origen, const QString& nombre, const QStringList& columnas,
                     const std::vector<std::pair<QString, QString>>& titulos = {});
// A grid made elsewhere (the frame's lines) gets the same layout files and columns.
void PreparaGrid(ui::DataGrid* grid, const QStringList& columnas,
                 const std::vector<std::pair<QString, QString>>& titulos = {});
// The user's layout of a grid, first copied from the factory one when missing.
void DisenoUsuario(ui::DataGrid* grid);
// The columns of a grid again once its dataset is open.
void ColumnasDe(ui::DataGrid* grid, const QStringList& columnas,
                const std::vector<std::pair<QString, QString>>& titulos = {});

// The rows of a statement in a read-only list: OK and Cancel (a double click
// is OK) when it chooses, a close button otherwise. After closing, by any
// button, Elegido() is the first column of the current row (0 when empty).
class ListaDocumentos : public QDialog {
    Q_OBJECT
public:
    ListaDocumentos(const QString& titulo, bool elige, QWidget* parent = nullptr);
    // Fills the list; the titles name the columns ("" keeps the column's name).
    void Carga(TDM& dm, const QString& sql, const db::Params& params, const QStringList& titulos = {});
    qint64 Elegido() const { return elegido_; }
    QTableWidget* lista() const { return lista_; }
    QHBoxLayout* botones() const { return botones_; }
    QVBoxLayout* capa() const { return capa_; }  // controls above the list go in first

protected:
    void done(int r) override;

private:
    QTableWidget* lista_;
    QHBoxLayout* botones_;
    QVBoxLayout* capa_;
    qint64 elegido_ = 0;
};

}  // namespace purchasing
