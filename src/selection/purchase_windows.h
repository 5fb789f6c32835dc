#pragma once
// The report-selection windows of purchases, articles and stock: articles
// and stock (with their labels), suppliers, supplier invoices (with the
// annual summary of suppliers above 3,005.06), the purchase-order listing,
// the purchase-order and supplier delivery-note prints and the warehouse
// notes; and the stock-movement date dialog.

#include "selection/frame.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;

namespace ui {
class MaskedLineEdit;
}

namespace seleccion {

class TFSelArticulos : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelArticulos(TDM& dm, QWidget* parent = nullptr);
    // Both ends of the code range, as the article card presets them.
    void PresetCodigo(const QString& codigo);
    // "Generar Etiquetas": the user's label rows for the from-code's article.
    void bbEtiquetasClick();

    RangoEdits codigos() const { return codigos_; }
    QSpinBox* etiquetasGenerar() const { return generar_; }
    QSpinBox* etiquetasSaltar() const { return saltar_; }

protected:
    void antesDeListar(report::Report& informe, Condiciones& condiciones) override;

private:
    RangoEdits codigos_;
    QSpinBox* generar_ = nullptr;
    QSpinBox* saltar_ = nullptr;
};

class TFSelProveedores : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelProveedores(TDM& dm, QWidget* parent = nullptr);
    void PresetNombres(const QString& desde, const QString& hasta);

private:
    RangoEdits nombres_;
};

class TFSelCompras : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelCompras(TDM& dm, QWidget* parent = nullptr);
    // "Calcular Proveedores 3,000 €": the annual summary into RES3000.
    void Button1Click();

    QLineEdit* serieAbonos() const { return eSerieAbonos_; }
    ui::MaskedLineEdit* anyo() const { return Any_; }

private:
    RangoEdits series_;
    QLineEdit* eSerieAbonos_ = nullptr;
    ui::MaskedLineEdit* Any_ = nullptr;
};

class TFSelPedidosAProveedores : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFSelPedidosAProveedores(TDM& dm, QWidget* parent = nullptr);
};

// The purchase-order and supplier delivery-note prints: many documents of
// a range at once with a template of their documents' folder.
class TFImpDocumentosCompra : public VentanaSeleccion {
    Q_OBJECT
public:
    // Document mode on the folder of its kind.
    int SeleccionaDocumento();
    // Both ends of the number range, as the document windows preset them.
    void PresetNumero(int numero);

protected:
    TFImpDocumentosCompra(TDM& dm, const QString& clase, const QString& titulo, const QString& tabla,
                          const QString& carpeta, QWidget* parent);

private:
    QString carpetaDocumentos_;
    RangoEdits numeros_;
};

class TFImpPedidosCompras : public TFImpDocumentosCompra {
    Q_OBJECT
public:
    explicit TFImpPedidosCompras(TDM& dm, QWidget* parent = nullptr);
};

class TFImpAlbaranesCompras : public TFImpDocumentosCompra {
    Q_OBJECT
public:
    explicit TFImpAlbaranesCompras(TDM& dm, QWidget* parent = nullptr);
};

class TFImpAlbaranesAlmacen : public VentanaSeleccion {
    Q_OBJECT
public:
    explicit TFImpAlbaranesAlmacen(TDM& dm, QWidget* parent = nullptr);
    using VentanaSeleccion::SeleccionaDocumento;
    int SeleccionaDocumento();
    void PresetNumero(int numero);

    QLineEdit* nombreOrigen() const { return nombreOrigen_; }
    QLineEdit* nombreDestino() const { return nombreDestino_; }

private:
    void muestraNombreAlmacen(QLineEdit* edit, QLineEdit* nombre);
    RangoEdits numeros_;
    QLineEdit* nombreOrigen_ = nullptr;
    QLineEdit* nombreDestino_ = nullptr;
};

// "Selección Movimientos Almacén": dates and codes of a stock-movement
// listing that the program does not have; it only collects them.
class TFSelMovimientosAlmacen : public QDialog {
    Q_OBJECT
public:
    explicit TFSelMovimientosAlmacen(QWidget* parent = nullptr);
    // Keeps the report's name and shows the dialog; its modal result.
    int Lista(const QString& informe);
    QString informe() const { return informe_; }

    ui::MaskedLineEdit* primeraFecha() const { return primeraFecha_; }
    ui::MaskedLineEdit* ultimaFecha() const { return ultimaFecha_; }
    QLineEdit* primerCodigo() const { return primerCodigo_; }
    QLineEdit* ultimoCodigo() const { return ultimoCodigo_; }

private:
    QString informe_;
    ui::MaskedLineEdit* primeraFecha_;
    ui::MaskedLineEdit* ultimaFecha_;
    QLineEdit* primerCodigo_;
    QLineEdit* ultimoCodigo_;
};

// Registers the windows by class name and fills their entry points.
void RegistraVentanasCompras();

}  // namespace seleccion
