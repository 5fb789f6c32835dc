#pragma once
// Prices of many articles at once: the margin sets ("Mantenimiento de
// Márgenes"), whose margins go into every article of their families and
// code range, and the bulk price change ("Cambiar Precios"), which
// multiplies cost and prices of the articles of a family and code range by
// percentages. Values and factors always go in as parameters.

#include "cards/card_frame.h"
#include "platform/db/dataset.h"
#include "platform/db/value.h"

#include <QDialog>
#include <QString>

#include <array>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QToolButton;
class TDM;

namespace db {
class Connection;
class Dataset;
class Transaction;
}  // namespace db

namespace ui {
class DbEdit;
}

namespace suppliers {

// A WHERE condition over ARTICULOS with its parameters.
struct CondicionArticulos {
    QString sql;
    db::Params params;
};

// The articles of a margin set: of one of its families and inside its
// code range (an empty end leaves that side open); none without families.
CondicionArticulos CondicionDeMargen(const QString& nombre, const QString& desde, const QString& hasta);
// The articles of the bulk change's filter; none of its three parts given: an error.
CondicionArticulos CondicionDeCambio(const QString& familia, const QString& desde, const QString& hasta);

// Margins of a set written into its articles; the number of articles changed.
int ActualizaMargenes(db::Connection& c, db::Transaction& t, const QString& nombre, const QString& desde,
                      const QString& hasta, const std::array<db::Value, 4>& margenes);

// The bulk change's percentages: cost, PVP, PVD, warranty, exchange.
using PorcentajesCambio = std::array<double, 5>;
// Statement A (cost and prices by their factors) and B (the prices with VAT
// from each article's own VAT type) for the columns taking part (a
// percentage other than -100); the number of articles A changed. Nothing
// to change (every percentage -100): an error.
int CambiaPrecios(db::Connection& c, db::Transaction& t, const CondicionArticulos& filtro,
                  const PorcentajesCambio& porcentajes);

class TFMargenes : public cards::MarcoFicha {
    Q_OBJECT
public:
    explicit TFMargenes(TDM& dm, QWidget* parent = nullptr);
    ~TFMargenes() override;

    void Selecciona();   // "Seleccionar": the set's articles on page "Resultado"
    void Actualiza();    // "Actualizar Productos"
    void Busca();        // the search button and F7
    void Elimina();      // the delete button
    void BuscaCodigo();  // the lookup button of the focused code edit

    ui::DbEdit* edit(const QString& columna) const;
    ui::DataGrid* grid(const QString& nombre) const;  // "DBGridMargenes", "DBGridFamilias"
    QTableView* resultado() const { return resultado_; }
    QToolButton* boton(const QString& nombre) const;
    db::Dataset& margenes() const { return *margenes_; }

protected:
    void done(int r) override;

private:
    void guardaPendiente();
    // The set's fields, and the grid of its families into `gf`.
    QWidget* paginaMargen(ui::DataGrid*& gf);

    db::Dataset* margenes_;
    db::Dataset* familias_;
    QTableView* resultado_ = nullptr;
    QStandardItemModel* filas_ = nullptr;
    ui::DbEdit* ultimoCodigo_ = nullptr;
    db::ScopedHandler antesInsertar_;
    bool abrio_[2] = {false, false};
};

class TFCambiaPrecios : public QDialog {
    Q_OBJECT
public:
    explicit TFCambiaPrecios(TDM& dm, QWidget* parent = nullptr);

    void Ver();        // "&Ver"
    void Actualiza();  // "Comenzar actualización"

    QComboBox* familia() const { return familia_; }
    QLineEdit* desde() const { return desde_; }
    QLineEdit* hasta() const { return hasta_; }
    QDoubleSpinBox* porcentaje(int i) const { return porcentajes_[size_t(i)]; }  // cost, PVP, PVD, warranty, exchange
    QTableView* vista() const { return vista_; }
    QToolButton* boton(const QString& nombre) const;

private:
    CondicionArticulos condicion() const;

    TDM& dm_;
    QComboBox* familia_;
    QLineEdit* desde_;
    QLineEdit* hasta_;
    std::array<QDoubleSpinBox*, 5> porcentajes_{};
    QTableView* vista_;
    QStandardItemModel* filas_;
};

}  // namespace suppliers
