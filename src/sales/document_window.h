#pragma once
// What the sales document windows (delivery notes, customer orders,
// quotes) share: a header on the data module's dataset with its customer,
// conditions and shipping pages, a lines grid on the data module's lines
// dataset (so every line rule runs) with article entry by code, barcode,
// description and the article lookup, the totals footer, the navigator
// and keys that serve the lines while the grid has the focus, the search,
// the printing through the document output and the create mode that opens
// on a new document for a customer. Each window adds its own buttons.

#include "documents/frame.h"
#include "platform/db/dataset.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class TDM;
class TFSelInformeFormato;

namespace db {
class DataSource;
}

namespace ui {
class DataGrid;
class DataWindowKeys;
class DbComboBox;
class DbEdit;
class DbNavigator;
}  // namespace ui

namespace sales {

// A field of the header (the frame's kinds of editor) and its page.
struct CampoCabecera {
    using enum documents::TipoCampo;
    const char* columna;
    const char* etiqueta;
    documents::TipoCampo tipo = Texto;
    enum Pagina { Datos, Facturacion } pagina = Datos;
};

struct DefinicionDocumento {
    const char* objeto;      // "FAlbaranesVentas"
    const char* titulo;      // "Albaranes de Venta"
    const char* ayuda;       // help topic
    const char* clave;       // "ALBARAN"
    const char* tabla;       // "CABECERAS_ALBARANES"
    const char* esteDoc;     // "este Albarán?"
    const char* estaLinea;   // "esta Linea del Albarán?"
    const char* incidencia;  // document code of the incident register
    const char* carpeta;     // "Ventas/Albaranes/"
    std::vector<CampoCabecera> campos;
    QStringList columnas;  // of the lines grid, in order
    QList<QPair<QString, QString>> titulos;
    bool totales = true;         // amounts and the totals footer
    bool controlaStock = false;  // article entry refuses units above the stock
    bool cliente = true;         // a customer's document: billing and shipping pages
};

class VentanaDocumento : public documents::MarcoDocumento {
    Q_OBJECT
public:
    VentanaDocumento(TDM& dm, db::Dataset& cabecera, db::Dataset& lineas, DefinicionDocumento def,
                     QWidget* parent = nullptr);
    ~VentanaDocumento() override;

    // Positions on the document of that number (stays put when there is
    // none) and shows the window; the modal result.
    int Muestra(int numero);
    // Opens on a new document for the customer (`nombre`), focused on a
    // first new line.
    int CreaDocumento(const QString& nombre);

    // Toolbar and options actions, also for callers and tests.
    void Imprime();                        // "Imprimir Formato Gráfico"
    virtual void Recalcula();              // "Recalcular importes"
    void BuscaCliente() { CargaParte(); }  // "Buscar Cliente"
    void NuevoCliente();                   // "Nuevo Cliente"
    void MuestraCliente();                 // Ctrl+L
    void FichaArticulo();                  // the article card on the current line
    void RegistraIncidencia();             // F12

    // Posts the line, then the header, when they are being edited.
    void GuardaPendientes();

    db::Dataset& cabecera() const { return cab_; }
    db::Dataset& lineas() const { return lin_; }
    ui::DataGrid* grid() const { return gridLineas(); }
    QTabWidget* paginas() const { return paginas_; }
    QWidget* control(const QString& columna) const;  // the header's editor of that column
    ui::DbEdit* edit(const QString& columna) const;
    QToolButton* boton(const QString& nombre) const;
    QMenu* opciones() const { return opciones_; }
    QLabel* etiquetaEmail() const { return email_; }
    TFSelInformeFormato& selector() const { return selectorFormatos(); }
    int tipoPrecio() const { return tipoPrecio_; }
    // "Utilizar código de barras" (delivery notes only; off otherwise).
    bool codigoBarras() const;

protected:
    // A line with its article saved as leaving would; one without is dropped.
    void guardaAlSalir() override;
    void alCerrar() override { trasMover_ = db::ScopedHandler(); }
    bool guardaAlCerrar(const db::Dataset&) const override { return false; }
    QString preguntaElimina(const db::Dataset& d, bool teclado) const override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The warehouse of the article entry: the user's unless overridden.
    virtual QString almacen() const;
    // The totals of the current header (leaves it in edit).
    virtual void calculaTotales() {}
    // The template preselected in the chooser.
    virtual QString formatoInicial() { return QStringLiteral("Standard"); }
    // Just before the document output runs.
    virtual void preparaSalida() {}
    // Printing: after the pending edits are saved, before the chooser opens.
    virtual void antesDeElegir() {}
    virtual QString destinatario() const;
    // After each move of the header and change of the name.
    virtual void trasMover();
    // Leaving a header editor of that column, after it stored the text.
    virtual void salidaCampo(const QString& columna);
    // Leaving a cell of the lines grid while the lines are being edited.
    virtual void salidaColumna(const QString& campo);

    void trasCargarParte() override { trasMover(); }

    // A toolbar button of the window's own, left of help and exit.
    QToolButton* anadeBoton(const char* nombre, const char* texto, const char* pista, std::function<void()> accion,
                            bool disponible = true);
    // "Eliminar", the search and the printing, with their hints.
    void anadeBotonesDocumento(const char* pistaEliminar, const char* pistaBuscar, const char* pistaImprimir);
    // The options of the quote and order windows: search, customer card,
    // article card, incident and quick article entry.
    void anadeOpcionesDocumento();
    // An option of the "Opciones disponibles" menu; its shortcut is a key of the window.
    void anadeOpcion(const char* texto, QKeyCombination tecla, std::function<void()> accion, bool disponible = true);
    // The page of the header that takes a window's own controls.
    QWidget* paginaDatos() const { return datos_; }

    db::Dataset& cab_;
    db::Dataset& lin_;
    db::DataSource* origenCab_;
    db::DataSource* origenLin_;
    const DefinicionDocumento def_;
    int tipoPrecio_ = 1;
    QToolButton* barras_ = nullptr;  // "Utilizar código de barras"

private:
    void construye();
    QWidget* construyeCampos(CampoCabecera::Pagina pagina);
    QWidget* construyeEnvios();
    QToolButton* botonMantener(QWidget* dueno, const QString& columna);
    QWidget* construyeTotales();
    void abre();
    void descuentoFamilia();
    db::Dataset* servido() const;

    QTabWidget* paginas_ = nullptr;
    QWidget* datos_ = nullptr;
    QMenu* opciones_ = nullptr;
    QLabel* email_ = nullptr;
    QHash<QString, QWidget*> controles_;
    db::ScopedHandler trasMover_;
    bool crear_ = false;
    bool abriendo_ = false;
    QString nombreCrear_;
};

}  // namespace sales
