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

namespace report {
class DesignerWindow;
}

namespace pos {

class TDM;
class DatosDocumento;

// The designer on the template `fichero` of the till's folder, with what the
// documents print (the day's invoice, the current ticket) for its preview.
void PreparaDisenador(report::DesignerWindow& d, TDM& dm, const DatosDocumento& datos, const QString& fichero);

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
