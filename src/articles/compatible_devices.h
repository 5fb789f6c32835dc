#pragma once
// The compatible devices window TFAparatosCompatibles ("Aparatos
// Compatibles"): for a brand and model, the repair orders of that model
// not delivered yet and the stock per warehouse of the article that
// stands for the model (coded brand, hyphen, model).

#include <QDialog>
#include <QString>

class QLabel;

namespace db {
class Connection;
class DataSource;
class QueryDataset;
}  // namespace db

namespace ui {
class DataGrid;
}

namespace articles {

class TFAparatosCompatibles : public QDialog {
    Q_OBJECT
public:
    explicit TFAparatosCompatibles(db::Connection& conn, QWidget* parent = nullptr);
    ~TFAparatosCompatibles() override;

    // Reads both lists for the model and shows the window; the modal result.
    int Muestra(const QString& AMarca, const QString& AModelo);
    // The same reading, without showing.
    void Carga(const QString& AMarca, const QString& AModelo);

    QLabel* lblModelo;
    db::QueryDataset* Q;   // the repair orders
    db::QueryDataset* Q1;  // the stock rows
    ui::DataGrid* gridReparaciones() const { return gridQ_; }
    ui::DataGrid* gridAlmacen() const { return gridQ1_; }

    void done(int r) override;

private:
    ui::DataGrid* gridQ_;
    ui::DataGrid* gridQ1_;
};

}  // namespace articles
