#pragma once
// The till's main window TMain: it starts the program (login, settings,
// families), holds the touch lists of families and articles, the line grid
// of the current ticket with its totals and keypad, the actions of the
// till, ticket navigation, payment, printing and the drawer.

#include "pos/data_module.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QToolButton;

namespace db {
class DataSource;
}
namespace ui {
class DataGrid;
class DatasetModel;
}  // namespace ui

namespace pos {

class Calculadora;
class TecladoTactil;

// Columns of the product list for its width (183 pixels each).
int ColumnasProductos(int ancho);

class TMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TMain(QWidget* parent = nullptr);
    ~TMain() override;

    // The start-up: login, settings, families, the day's invoice. False
    // when the program ends (login cancelled, no family, no database).
    bool Arranca();

    TDM& dm() { return *DM; }

    // Actions, named as in the form.
    QAction *acLogin, *acNuevoTiquet, *acNuevoArticulo, *acNuevoServicio, *acTiquetAnterior, *acTiquetSiguiente,
        *acTiquetPrimero, *acTiquetUltimo, *acBorrarLinea, *acBorrarTiquet, *acEfectivo, *acTarjeta, *acImprimirTiquet,
        *acImprimirFactura, *acAbrirCajon, *acInformes, *acConfigurar, *acEstilo, *acMostrarCalculadora,
        *acMostrarTeclado, *acFinalizar, *acAltaCliente;

    QListWidget* ilbFamilias;
    QListWidget* ilbProductos;
    QLabel* LCabeceraProductos;
    QLineEdit* ebBusqueda;
    ui::DataGrid* grLineas;
    QLabel* LImporte;
    QLabel* LTiquet;
    QLabel* LUsuario;
    QLabel* LTerminal;
    QLabel* ImageTrans;
    Calculadora* PanelCalculadora;
    TecladoTactil* TouchKeyboard1;
    QMenu* pmEstilos;

    bool acLoginExecute();
    void ActivaBotones(bool OnOff);
    void MuestraTransaccion();  // ImageTrans follows the transaction
    bool CargaFamilias();
    void CargaArticulosFamilia(const QString& NombreFamilia);
    void CargaArticulosBusqueda(int CampoOrigen);
    void CargaArticulo(const QString& Codigo);
    void NuevaLinea();
    void NuevoTiquet();
    void NuevoServicio();
    void Efectivo();
    void Tarjeta();
    void ImprimeTiquet();
    void ImprimeFactura();
    void AbreCajon();
    void Informes();
    // "Configurar": the settings window; another series or ticket customer
    // leaves the day's invoice to be found again.
    void Configura();
    void RegistraAperturaCajon(const QString& AMotivo);
    // The totals of the current ticket into "Importe".
    void MuestraTotales();
    // The hint of an article: its stock by warehouse.
    QString PistaArticulo(const QString& codigo);

    int TipoPago = 1;
    PagoTiquet UltimoPago;
    int vIDLogin = -1;
    bool CargadoPorBoton = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void construye();
    QAction* accion(const QString& nombre, const QString& texto, const QString& pista, const QKeySequence& tecla = {});
    void cargaItemsProductos(db::Query& q);
    void productoElegido(QListWidgetItem* item);
    void celdaDejada(int columna, const QString& campo);
    void teclaNumerica(const QString& tecla);
    void guardaLineaPendiente();
    void pagaConTarjetaOEfectivo();
    void imprime(const QString& fichero, bool conDialogo);
    void navega(int n);
    void borraLinea();
    void borraTiquet();
    void cierraSesion();

    std::unique_ptr<TDM> DM;
    db::DataSource* dsTLin;
    ui::DatasetModel* modelo_;
    bool cerrado_ = false;
    QAction* imagenTransaccion_ = nullptr;
};

}  // namespace pos
