#pragma once
// The bill portfolio ("Cartera de Efectos"): the bills filtered by customer,
// state and remittance, their state changes, returns and re-presentations,
// and the remittances built from them, with their bank file. Also its small
// dialogs: the return ("Devolución Efecto") and the dates ("Introduzca
// Fecha"). The remittances' bank accounts: bank_accounts_window.h.

#include "finance/portfolio_rules.h"
#include "cards/table_window.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QCalendarWidget;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDM;

namespace ui {
class DataGrid;
class DateRangeCalendar;
class DbEdit;
class DbNavigator;
}  // namespace ui

namespace finance {

class TFDevolucion : public QDialog {
    Q_OBJECT
public:
    explicit TFDevolucion(QWidget* parent = nullptr);
    QCalendarWidget* fecha;
    QLineEdit* gastos;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class TFFecha : public QDialog {
    Q_OBJECT
public:
    explicit TFFecha(QWidget* parent = nullptr);
    ui::DateRangeCalendar* calendario;
    QDate desde() const;
    QDate hasta() const;
};

// The states' colours ("Colores Estados"): each row painted in its colour;
// "Color" picks another for the current state.
class TFTiposEstadoEfectos : public cards::VentanaTabla {
    Q_OBJECT
public:
    explicit TFTiposEstadoEfectos(TDM& dm, QWidget* parent = nullptr);
    // Asks the colour (preset with the current one); false when cancelled.
    std::function<bool(QColor& color)> PideColor;
    void CambiaColor();
};

// A Windows colour value (0x00BBGGRR) and back.
QColor ColorWindows(qint64 valor);
qint64 ValorWindows(const QColor& c);

class TFCartera : public QDialog {
    Q_OBJECT
public:
    explicit TFCartera(TDM& dm, QWidget* parent = nullptr);
    ~TFCartera() override;

    // The bills of the customer (its legal name), on the first instalment of
    // the invoice when a series is given.
    int MuestraEfectosCliente(const QString& cliente, const QString& serie, int numero);

    // What the dialogs ask, replaceable (tests): the return's date and
    // charges, a date range, the bank account, the bank file's name. Each
    // returns false when the user cancels.
    std::function<bool(QDate& fecha, QString& gastos)> PideDevolucion;
    std::function<bool(QDate& desde, QDate& hasta)> PideFechas;
    std::function<bool(QString& cuenta)> PideCuenta;
    std::function<bool(QString& fichero)> PideFichero;

    void AplicaFiltro();
    void ModoRemesa(bool on);
    bool enModoRemesa() const;
    void DobleClick();
    void Devolucion();
    void PresentaNuevo();
    void EligeCuenta();
    void RemesaPorFechas();
    void Exporta();
    void EliminaRemesa();
    // The current bill, or the current remittance with its totals summed
    // again, through the bills listing.
    void ImprimeEfecto();
    void ImprimeRemesa();
    void EliminaEfecto();
    void EliminaPagados();
    // Colours the state boxes as their states say.
    void ColoreaEstados();

    ui::DataGrid* efectos() const { return efectos_; }
    ui::DbNavigator* navegador() const { return navegador_; }
    QComboBox* cliente() const { return cliente_; }
    QCheckBox* estado(int i) const { return estados_[i]; }  // 0 paid .. 3 re-presented
    QRadioButton* remesadas(Remesadas r) const { return remesadas_[int(r)]; }
    QPushButton* boton(const QString& nombre) const;
    ui::DbEdit* campoRemesa(const QString& columna) const;

protected:
    void done(int r) override;

private:
    FiltroCartera filtro() const;
    void ordena(int i);

    TDM& dm_;
    QComboBox* cliente_;
    QCheckBox* estados_[4];
    QRadioButton* remesadas_[4];
    ui::DataGrid* efectos_;
    ui::DbNavigator* navegador_;
    QPushButton* aplicar_;
    QPushButton* crearRemesa_;
    QList<QWidget*> camposRemesa_;
    QList<QAbstractButton*> botonesRemesa_;
    bool cerrada_ = false;
    bool filtrando_ = false;
};

}  // namespace finance
