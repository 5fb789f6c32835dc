#pragma once
// The cash box: the entry of one movement ("Caja", TFCaja), the boxes'
// balances with their movements ("Consulta Movimientos Cajas",
// TFConsultaCajas) and the till's drawer log ("Aperturas Cajon",
// TFAperturasCajon), over the data module's datasets.

#include "cards/table_window.h"
#include "platform/db/dataset.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TDM;

namespace ui {
class DataGrid;
class DbEdit;
class DbNavigator;
}  // namespace ui

namespace finance {

class TFCaja : public QDialog {
    Q_OBJECT
public:
    explicit TFCaja(TDM& dm, QWidget* parent = nullptr);
    ~TFCaja() override;

    // Books the cash movement of the document (the one it has, or a new
    // one) and shows the window; Enter keeps it, Escape drops it.
    int Entrada(const QString& ASerie, int ADocumento, double AImporte, const QString& AConcepto,
                const QString& AFormaPago);

    ui::DbEdit* edit(const QString& columna) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void confirma();
    void abandona();

    TDM& dm_;
    bool liberada_ = false;
};

class TFConsultaCajas : public QDialog {
    Q_OBJECT
public:
    explicit TFConsultaCajas(TDM& dm, QWidget* parent = nullptr);
    ~TFConsultaCajas() override;

    // F8: an opening balance, typed into a new movement.
    void SaldoInicial();
    // "Borrar Movimientos Cajas".
    void BorraMovimientos();

    ui::DataGrid* saldos() const { return saldos_; }
    ui::DataGrid* movimientos() const { return movimientos_; }

protected:
    void done(int r) override;

private:
    void abre();
    void cierra();

    TDM& dm_;
    ui::DataGrid* saldos_;
    ui::DataGrid* movimientos_;
    bool cerrada_ = false;
};

// The till's drawer log: its rows are not deleted while it is shown.
class TFAperturasCajon : public cards::VentanaTabla {
    Q_OBJECT
public:
    explicit TFAperturasCajon(TDM& dm, QWidget* parent = nullptr);

protected:
    void done(int r) override;

private:
    db::ScopedHandler sinBorrar_;
};

}  // namespace finance
