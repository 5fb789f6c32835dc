#pragma once
// The till settings window TFConfig ("Configuración del TPV"): the logged
// user's defaults of the day's invoice, and the buttons that open the
// template designer on the till's templates.

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace pos {

class TDM;

class TFConfig : public QDialog {
    Q_OBJECT
public:
    explicit TFConfig(TDM& dm, QWidget* parent = nullptr);

    void CargaControles();
    void LeeControles();

    QTabWidget* PageControl;
    QComboBox* cbSeriesFactura;
    QComboBox* cbFormasDePagp;
    QCheckBox* cbPagadaPorDefecto;
    QLineEdit* eClienteTiquet;
    QLineEdit* eSubcuentaVentas;
    QLineEdit* eAperturaCajon;
    QComboBox* cbAlmacen;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnTiquetEfectivo;
    QPushButton* btnTiquetTarjeta;
    QPushButton* btnFactura;
    QPushButton* btnInforme;

    // Opens the designer on a template of the folder; tests replace it.
    std::function<void(const QString& fichero)> Disena;

private:
    void aceptar();
    void disena(const QString& fichero);

    TDM& dm_;
};

}  // namespace pos
