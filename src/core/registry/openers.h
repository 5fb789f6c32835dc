#pragma once
// The entry points of windows that take arguments, reachable from any area
// without depending on the one that owns the window: the area fills its
// slots from its RegistraVentanas; an empty slot means the window is not
// there yet, and its callers leave their menu item or key disabled. Each
// opener shows its window owned by `propietario` and returns the window's
// modal result.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace db {
class Dataset;
}

namespace registry {

// The economic movement of a document, as TFMantenimientoMovimientos.Muestra books it.
struct MovimientoDocumento {
    QString cliente;
    QString serie;
    QString documento;
    QString descripcion;
    int orden = 1;  // the window's view: 0 customer, 1 document, 2 cash box
    QDate fecha;
    QString tipo;  // "V" sales, "C" purchases
    double importe = 0;
};

struct Entradas {
    struct {
        std::function<int(QWidget* propietario, const QString& serie, int numero)> Muestra;
        // A new invoice for the customer.
        std::function<int(QWidget* propietario, const QString& cliente)> CreaFacturaCliente;
        // A cash invoice for ParametrosUsuario's cash customer (F11).
        std::function<int(QWidget* propietario)> CreaContado;
    } TFFacturas;
    struct {
        std::function<int(QWidget* propietario, int numero)> Muestra;
        std::function<int(QWidget* propietario, const QString& cliente)> CreaAlbaranCliente;
        // A cash delivery note (F6).
        std::function<int(QWidget* propietario)> CreaContado;
    } TFAlbaranesVentas;
    struct {
        std::function<int(QWidget* propietario, const QString& cliente)> CreaPedidoCliente;
        // The order window on order `pedido`.
        std::function<int(QWidget* propietario, int pedido)> MuestraPedidoCliente;
    } TFPedidosClientes;
    struct {
        std::function<int(QWidget* propietario, const QString& nombre)> Muestra;
        // Shows the card on `nombre`, then sets it to the customer current
        // at closing (empty when there was none).
        std::function<int(QWidget* propietario, QString& nombre)> AltaCliente;
    } TFClientes;
    struct {
        // The customer report chosen for the names from `desde` to `hasta`.
        std::function<int(QWidget* propietario, const QString& desde, const QString& hasta)> SeleccionaInforme;
    } TFSelClientes;
    struct {
        // The bills listing on one remittance (its code from `pRem` to `uRem`)
        // or on one bill (invoice series, number and instalment, from and to).
        std::function<int(QWidget* propietario, const QString& pRem, const QString& uRem)> ImprimeRemesa;
        std::function<int(QWidget* propietario, const QString& pSer, int pFac, int pEfe, const QString& uSer, int uFac,
                          int uEfe)>
            ImprimeEfecto;
    } TFSelEfectos;
    struct {
        // The supplier report chosen for the names from `desde` to `hasta`.
        std::function<int(QWidget* propietario, const QString& desde, const QString& hasta)> SeleccionaInforme;
    } TFSelProveedores;
    struct {
        // The article report chosen for the codes from `codigo` to `codigo`.
        std::function<int(QWidget* propietario, const QString& codigo)> SeleccionaInforme;
    } TFSelArticulos;
    struct {
        // The documents numbered from `numero` to `numero` printed with a
        // template of their documents' folder.
        std::function<int(QWidget* propietario, int numero)> SeleccionaDocumento;
    } TFImpPedidosCompras, TFImpAlbaranesCompras, TFImpAlbaranesAlmacen;
    struct {
        // A page scanned into `carpeta` for `propietario`: false when none
        // was; else the stored file's name and its title.
        std::function<bool(QWidget* ventana, const QString& carpeta, const QString& propietario, QString& archivo,
                           QString& titulo)>
            Escanea;
    } TFEscaner;
    // What the message window leaves for its caller after it closed.
    struct MensajeEnviado {
        QString asunto;      // eAsunto
        QString texto;       // mResultado
        bool notas = false;  // cbNotas: the caller keeps the text too
    };
    struct {
        // 1 when the message left, 2 when the window closed without
        // sending it (a failed send is reported and keeps the window
        // open); `documento` is the kind 0 ("Ninguno") to 4.
        std::function<int(QWidget* propietario, const QString& destinatario, const QString& direccion, int documento,
                          MensajeEnviado& enviado)>
            EnviaMail;
        std::function<int(QWidget* propietario, const QString& destinatario, const QString& fax, int documento,
                          MensajeEnviado& enviado)>
            EnviaFax;
    } TFMail;
    struct {
        std::function<int(QWidget* propietario, const QString& cliente, const QString& serie, int numero)>
            MuestraEfectosCliente;
    } TFCartera;
    struct {
        std::function<int(QWidget* propietario, const QString& serie, int documento, double importe,
                          const QString& concepto, const QString& formaPago)>
            Entrada;
    } TFCaja;
    struct {
        std::function<int(QWidget* propietario, const MovimientoDocumento& movimiento)> Muestra;
        // The movements of a customer (its business name), creating none.
        std::function<int(QWidget* propietario, const QString& cliente)> MuestraSinAlta;
        // The balance of the movements window again, after a movement was
        // saved; nothing when the window is not open.
        std::function<void()> CalculaSaldo;
    } TFMantenimientoMovimientos;
    struct {
        std::function<int(QWidget* propietario, const QString& codigo)> Muestra;
    } TFRMArticulos;
    struct {
        // The article lookup window on `valor` in the order of `indice`
        // (empty: by code): true when an article was chosen, its code in
        // `codigo`, with the serial its serial list stood on (empty: none)
        // and that serial's stock.
        std::function<bool(const QString& indice, const QString& valor, QString& codigo, QString& serie,
                           double& stockSerie)>
            LocalizaArticulo;
    } TVLocArt;
    struct {
        std::function<int(QWidget* propietario, int numero)> Muestra;
    } TFPedidos, TFAlbProv;
    struct {
        std::function<int(QWidget* propietario, const QString& serie, int numero)> Muestra;
    } TFFactProv;
    struct {
        // The open orders of the supplier (purchase) or customer (sales):
        // 1 when one was chosen, its number in `numero` (0 when none).
        std::function<int(QWidget* propietario, const QString& nombre, int& numero)> SeleccionaPedidoCompra;
        std::function<int(QWidget* propietario, const QString& nombre, int& numero)> SeleccionaPedidoVenta;
    } TFSeleccionPedidosProveedores;
    struct {
        // The rows of `sentencia` (its lines), its parameters by name, under
        // the caption `titulo`; the order window opens on a row's NUMERO.
        std::function<int(QWidget* propietario, const QString& titulo, const QStringList& sentencia,
                          const QVariantMap& parametros)>
            Muestra;
    } TFMostrarPendientes;
    struct {
        // The quick entry for the current line of `lineas` (its
        // CODIGO_RECAMBIO, DESCRIPCION and PRECIO).
        std::function<int(QWidget* propietario, db::Dataset& lineas)> Muestra;
    } TFRMArticulosRapido;
    struct {
        std::function<int(QWidget* propietario, const QString& marca, const QString& modelo)> Muestra;
    } TFAparatosCompatibles;
    struct {
        // The positions of the current IRIS object: true when one was
        // chosen, in `situacion`.
        std::function<bool(QWidget* propietario, QString& situacion)> Selecciona;
    } TVlocSituacion;
    // The ranges the bulk-deletion dialogs ask for; they delete nothing
    // themselves, the main window does. True on OK.
    struct RangoEliminacion {
        int primero = 0;                 // pNum
        int ultimo = 0;                  // uNum
        QString primeraSerie;            // pSer (delivery notes only)
        QString ultimaSerie;             // uSer
        bool tambienPendientes = false;  // cbBorrarNoFactuados / cbBorrarNoCompletos
    };
    using PideRango = std::function<bool(QWidget* propietario, RangoEliminacion& rango)>;
    struct {
        PideRango Pide;
    } TFSelAlbVentasEliminar, TFSelPedVentasEliminar, TSelAlbAmacenDlg, TSelPedidosAmacenDlg;
    struct {
        // The repair orders of a range printed with a template of the
        // documents' folder `carpeta` ("Reparaciones/Resguardos/").
        std::function<int(QWidget* propietario, const QString& carpeta)> SeleccionaDocumento;
    } TFSelReparaciones;
    struct {
        // The carrier note that carries `documento` ("R/" + repair number).
        std::function<int(QWidget* propietario, const QString& documento)> Muestra;
        // One parcel more on the carrier's open note; 0 when it was stored.
        std::function<int(QWidget* propietario, const QString& agencia, const QString& nombre, const QString& documento,
                          const QString& codigoEnvio)>
            Envio;
    } TFAlbaranesAgencia;
    struct {
        // A range of the documents printed with a template of their
        // documents' folder ("Ventas/Albaranes/", "Ventas/Facturas/",
        // "Ventas/Presupuestos/", "Ventas/Albaranes Agencia/").
        std::function<int(QWidget* propietario)> SeleccionaDocumento;
    } TFSelAlbaranes, TFSelFacturas, TFSelPresupuestos;
    struct {
        std::function<int(QWidget* propietario)> SeleccionaDocumento;
        // The labels of the carrier note `numero` (the range starts on it).
        std::function<int(QWidget* propietario, int numero)> SeleccionaEtiqueta;
    } TFImpAlbaranesAgencias;
    // The pickers of the master tables: each row the user double-clicks
    // hands its description to `anade`; the window stays open until closed.
    using Anade = std::function<void(const QString& descripcion)>;
    struct {
        std::function<int(QWidget* propietario, Anade anade)> Selecciona;             // the repair text
        std::function<int(QWidget* propietario, Anade anade)> SeleccionaPresupuesto;  // the quote text
    } TFTrabajosStandard;
    struct {
        std::function<int(QWidget* propietario, Anade anade)> Selecciona;
    } TFTiposAveria;
    struct {
        std::function<int(QWidget* propietario, Anade anade)> Selecciona;
    } TFTiposSituacion;
    struct {
        // The condition "Cargar condición en Reparación" handed back; empty when none.
        std::function<QString(QWidget* propietario)> Seleccionada;
    } TFCondiciones;
    struct {
        // Opens the shops on `nombre`, then sets it to the shop current at closing.
        std::function<int(QWidget* propietario, QString& nombre)> AltaCliente;
    } TFTiendas;
    struct {
        // The documents whose name holds the model.
        std::function<int(QWidget* propietario, const QString& modelo)> BuscaFichaModelo;
    } TFDocumentos;
    struct {
        // The customer's shipping addresses in the run's chooser: 1 when one
        // was chosen, with its code and carrier, else 2.
        std::function<int(const QString& nombre, QString& codigo, QString& agencia)> Busca;
    } TFBuscaDirEnvio;
};

// The program's entry points.
Entradas& entradas();

}  // namespace registry
