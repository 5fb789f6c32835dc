#pragma once
// What the purchase document windows (orders, supplier delivery notes and
// invoices) share beside the document frame: their buttons, bound edits, line grids with the user's
// column layout, the supplier header's field rules and
// the small lists of a query's rows that choose a document.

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

// An edit of `columna`, named "DBEdit" + columna.
ui::DbEdit* EditDe(QWidget* dueno, db::DataSource* origen, const QString& columna);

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

// The rules of leaving the supplier header's edits (delivery notes and
// invoices): the postal code fills town and province (only a whole code
// when `codigoEntero`), a town without a code fills it, the tax number gets
// its check letter, the company name starts as the supplier's name.
class CamposProveedor : public QObject {
    Q_OBJECT
public:
    CamposProveedor(TDM& dm, db::Dataset& cabecera, bool codigoEntero, QObject* parent);
    void vigila(QWidget* control, const QString& columna);

    // The payment forms, and the carriers after "LO RECOGERA", as their
    // drop-downs list them.
    QStringList FormasPago() const;
    QStringList Agencias() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sale(QWidget* control, const QString& columna);
    TDM& dm_;
    db::Dataset& cabecera_;
    bool codigoEntero_;
};

// A combo whose list is read again each time it drops down.
ui::DbComboBox* ComboRecargable(QWidget* dueno, db::DataSource* origen, const QString& columna,
                                std::function<QStringList()> lista, bool primeroMarcado);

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
