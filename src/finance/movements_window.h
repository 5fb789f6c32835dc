#pragma once
// The economic movements of customers and suppliers ("Mantenimiento
// Movimientos Económicos"): a selection record (customer, document, box,
// date, type) above the movements it shows, by customer, document or box,
// with their balance.

#include <QDialog>

class QLabel;
class QRadioButton;
class TDM;

namespace dm {
struct ApunteDocumento;
}

namespace ui {
class DataGrid;
class DbEdit;
class DbNavigator;
}  // namespace ui

namespace finance {

class TFMantenimientoMovimientos : public QDialog {
    Q_OBJECT
public:
    explicit TFMantenimientoMovimientos(TDM& dm, QWidget* parent = nullptr);
    ~TFMantenimientoMovimientos() override;

    // Books (or updates) the document's movement and shows it in view
    // `Orden` (0 customer, 1 document, 2 cash box).
    int Muestra(const dm::ApunteDocumento& a, int Orden);
    // The customer's movements, booking nothing.
    int MuestraSinAlta(const QString& Cliente);
    // The balance label from the movements shown.
    void CalculaSaldo();
    // The window open now, if any (the data module asks it for the balance).
    static TFMantenimientoMovimientos* abierta();

    void Mostrar(int Orden);  // "Mostrar"
    void Cobro();
    void ACuenta();

    QLabel* saldo() const { return saldo_; }
    ui::DataGrid* grid() const { return grid_; }
    ui::DbNavigator* navegador() const { return navegador_; }
    ui::DbEdit* edit(const QString& columna) const;
    QRadioButton* vista(int orden) const;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void cierra();

    TDM& dm_;
    QLabel* saldo_;
    ui::DataGrid* grid_;
    ui::DbNavigator* navegador_;
    QRadioButton* vistas_[3];
    bool preparada_ = false;
    bool cerrada_ = false;
};

}  // namespace finance
