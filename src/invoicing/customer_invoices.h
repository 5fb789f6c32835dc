#pragma once
// "Facturas del Cliente": the invoices of the current repair order's
// customer with their paid state, and the customer's notes. A double click
// flips an invoice's paid state when the parameters allow it.

#include <QDialog>

#include <memory>

class QPlainTextEdit;
class TDM;

namespace db {
class DataSource;
class QueryDataset;
}  // namespace db

namespace ui {
class DataGrid;
}

namespace invoicing {

class TDlgFacCliente : public QDialog {
    Q_OBJECT
public:
    explicit TDlgFacCliente(TDM& dm, QWidget* parent = nullptr);
    ~TDlgFacCliente() override;

    // Lists the invoices of the customer now on the repair order.
    void Lista();
    // The double click on the current invoice.
    void CambiaPago();

    ui::DataGrid* lista() const { return grid_; }
    db::QueryDataset* facturas() const { return q_.get(); }
    QPlainTextEdit* notas() const { return notas_; }

protected:
    bool event(QEvent* e) override;
    void done(int r) override;

private:
    TDM& dm_;
    std::unique_ptr<db::QueryDataset> q_;
    db::DataSource* origen_;
    ui::DataGrid* grid_;
    QPlainTextEdit* notas_;
};

}  // namespace invoicing
