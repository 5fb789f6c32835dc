#pragma once
// The import of a customer's delivery notes into the invoice on screen
// ("Importación de  Albaranes de Clientes a Factura"): the notes not yet
// invoiced are listed, the marked ones are copied into the invoice in the
// order they were marked, each note in one change.

#include <QDialog>

#include <memory>

class QLabel;
class TDM;

namespace db {
class DataSource;
class QueryDataset;
}  // namespace db

namespace ui {
class DataGrid;
class MarkedRows;
}  // namespace ui

namespace invoicing {

class TFImportarALbaranesAFactura : public QDialog {
    Q_OBJECT
public:
    explicit TFImportarALbaranesAFactura(TDM& dm, QWidget* parent = nullptr);
    ~TFImportarALbaranesAFactura() override;

    int ImportarAlbaranVentasAFactura(int Factura, const QString& Serie, const QString& Nombre);
    // "Importar Seleccionados".
    void ImportaMarcados();

    ui::DataGrid* lista() const { return grid_; }
    ui::MarkedRows* marcas() const { return marcas_; }
    db::QueryDataset* albaranes() const { return q_.get(); }

protected:
    void done(int r) override;

private:
    TDM& dm_;
    int factura_ = 0;
    QString serie_;
    std::unique_ptr<db::QueryDataset> q_;
    db::DataSource* origen_;
    QLabel* lbCliente_;
    ui::DataGrid* grid_;
    ui::MarkedRows* marcas_;
};

// "Importar Albaranes" of the invoice window.
int ImportaAlbaranes(TDM& dm, QWidget* propietario, int factura, const QString& serie, const QString& nombre);

}  // namespace invoicing
