#pragma once
// The batch-invoicing window ("Facturacion Albaranes"): the user selects
// delivery notes not yet invoiced by ranges, may mark some of them, and
// generates their invoices under a progress window that can stop between
// invoices.

#include "invoicing/batch_invoicing.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM;

namespace db {
class DataSource;
class QueryDataset;
class Transaction;
}  // namespace db

namespace ui {
class DataGrid;
class MarkedRows;
class ProgressWindow;
}  // namespace ui

namespace invoicing {

class TFFacturacion : public QDialog {
    Q_OBJECT
public:
    explicit TFFacturacion(TDM& dm, QWidget* parent = nullptr);
    ~TFFacturacion() override;

    // "&Seleccionar": the list of the notes the fields select.
    void Selecciona();
    // "&Generar": invoices the marked rows, or every row when none is marked.
    ResultadoFacturacion Genera();
    // "Generar": after the run, the invoices made, or that none was.
    void InformaResultado(const ResultadoFacturacion& r);
    // "S&uma Marcados".
    void SumaMarcados();
    // What the fields select.
    FiltroAlbaranes filtro() const;

    // Parts of the window, for the program's tests.
    QComboBox* cliente() const { return cbCliente_; }
    QLineEdit* campo(const QString& nombre) const;  // "ePrimerAlbaran", "eFechaFacturas"...
    QCheckBox* opcion(const QString& nombre) const;
    QComboBox* tipoCliente() const { return cbTipoCliente_; }
    QPushButton* boton(const QString& nombre) const;
    ui::DataGrid* lista() const { return grid_; }
    ui::MarkedRows* marcas() const { return marcas_; }
    db::QueryDataset* albaranes() const { return lista_.get(); }
    QLabel* importeAlbaranes() const { return lbImporte_; }
    QLabel* importeMarcados() const { return lbMarcados_; }
    // The progress window of the last run (tests stop it).
    static std::function<void(ui::ProgressWindow&)>& alEmpezar();

protected:
    void done(int r) override;

private:
    void construye();
    void cierraLista();

    TDM& dm_;
    std::unique_ptr<db::Transaction> seleccion_;
    std::unique_ptr<db::QueryDataset> lista_;
    db::DataSource* origen_ = nullptr;
    QComboBox* cbCliente_ = nullptr;
    QComboBox* cbTipoCliente_ = nullptr;
    ui::DataGrid* grid_ = nullptr;
    ui::MarkedRows* marcas_ = nullptr;
    QLabel* lbImporte_ = nullptr;
    QLabel* lbMarcados_ = nullptr;
};

}  // namespace invoicing
