/*
 * Shows sales delivery notes and connects them with the rest of the program: invoices, cash,
 * carrier notes, orders and tracking. Editing and printing come from the base window, amounts and
 * invoicing from the sales rules of the data module, and other windows are reached through the
 * openers in the registry, so this code does not depend on their classes. The methods share the
 * base's header dataset cab_ and act on its current note. Those that generate or import something
 * save pending edits first, so that the rules work on stored data.
 */
#include "sales/delivery_notes.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "core/startup/restrictions.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "platform/ui/data_window_keys.h"
#include "platform/ui/messages.h"
#include "sales/document_fields.h"
#include "sales/order_import.h"

#include <QToolButton>

namespace sales {

namespace {

// Describes the note to the base window. As the initialiser is positional, the order of its
// entries is part of their meaning. The note's own fields go first, then the shared customer and
// billing ones.
DefinicionDocumento definicionAlbaran() {
    using C = CampoCabecera;
    DefinicionDocumento d{
        "FAlbaranesVentas",
        "Albaranes de Venta",
        "AlbaranesdeVenta.html",
        "ALBARAN",
        "CABECERAS_ALBARANES",
        "este Albarán?",
        "esta Linea del Albarán?",
        "AV",
        "Ventas/Albaranes/",
        {
            {"ALBARAN", "Número", C::Lectura},
            {"FECHA", "Fecha", C::Fecha},
            {"SERIE_FACTURA", "Serie de Ventas"},
            {"LKDescripcionSerie", "", C::Lectura},
            {"FACTURADA", "Facturado", C::Marca},
            {"FACTURA", "Fra.", C::Lectura},
            {"ALMACEN", "Almacén"},
            {"LKALMACEN", "", C::Lectura},
        },
        {"UNIDADES", "CODIGO_RECAMBIO", "DESCRIPCION", "PRECIO", "BRUTO", "DESCUENTO", "IMPORTE", "PEDIDO", "OT",
         "NSERIE", "SERIE_ULTIMA_FACTURA", "NUMERO_ULTIMA_FACTURA", "calIMPORTE_CON_IVA"},
        {{"UNIDADES", "Udes."},
         {"CODIGO_RECAMBIO", "Código"},
         {"DESCRIPCION", "Descripción"},
         {"PRECIO", "Precio"},
         {"BRUTO", "Bruto"},
         {"DESCUENTO", "Dto."},
         {"IMPORTE", "Importe"},
         {"NSERIE", "SERIE ARTICULO"},
         {"SERIE_ULTIMA_FACTURA", "Nº SERIE ULTIMA FACTURA"},
         {"NUMERO_ULTIMA_FACTURA", "Nº ULTIMA FACTURA"},
         {"calIMPORTE_CON_IVA", "Importe con IVA"}},
        true,
        true};
    for (const C& c : CamposCliente()) d.campos.push_back(c);
    for (const C& c : CamposFacturacion()) d.campos.push_back(c);
    // Added after the shared billing fields, so the account comes last in that group.
    d.campos.push_back({"CUENTA", "Cuenta", C::Texto, C::Facturacion});
    return d;
}

}  // namespace

TFAlbaranesVentas::TFAlbaranesVentas(TDM& dm, QWidget* parent)
    : VentanaDocumento(dm, *dm.TAlbVentas, *dm.TLinAlbVentas, definicionAlbaran(), parent) {
    anadeBotonesDocumento("Eliminar", "Buscar Albarán", "Imprimir Formato Gráfico");
    anadeBoton(
        "btnImprimirTexto", "Imprimir Varios", "Imprimir Formato Texto",
        [this] {
            // The note on screen may be among those printed, so its edits are saved before the
            // selection opens.
            GuardaPendientes();
            registry::entradas().TFSelAlbaranes.SeleccionaDocumento(this);
        },
        bool(registry::entradas().TFSelAlbaranes.SeleccionaDocumento));
    anadeBoton(
        "btnArticulos", "Artículos", "Abrir Fichero Artículos", [this] { FichaArticulo(); },
        bool(registry::entradas().TFRMArticulos.Muestra));
    anadeBoton("btnImportarPedido", "Importar Pedido", "Importar Pedido", [this] { ImportaPedido(); });
    anadeBoton("btnGenerarFactura", "Generar Factura", "Generar Factura", [this] { GeneraFactura(); });
    anadeBoton("btnRecalcular", "Recalcular", "Recalcular importes", [this] { Recalcula(); });
    anadeBoton(
        "btnNuevoCliente", "Nuevo Cliente", "Nuevo Cliente", [this] { NuevoCliente(); },
        bool(registry::entradas().TFClientes.AltaCliente));
    // The click does nothing by itself: the button is a switch, and what matters is its checked
    // state, for which the pointer is kept.
    barras_ = anadeBoton("sbCodigoBarras", "Código de barras", "Utilizar código de barras", [] {});
    barras_->setCheckable(true);
    anadeBoton(
        "btnAlbaranAgencia", "Agencia", "Albarán Agencia", [this] { AlbaranAgencia(); },
        bool(registry::entradas().TFAlbaranesAgencia.Envio));

    const auto ctrl = [](Qt::Key k) { return QKeyCombination(Qt::ControlModifier, k); };
    anadeOpcion("Buscar", QKeyCombination(Qt::Key_F7), [this] { Busca(); });
    anadeOpcion(
        "Mostrar Cliente", ctrl(Qt::Key_L), [this] { MuestraCliente(); },
        bool(registry::entradas().TFClientes.Muestra));
    anadeOpcion(
        "Mostrar Factura", ctrl(Qt::Key_F), [this] { MuestraFactura(); },
        bool(registry::entradas().TFFacturas.Muestra));
    anadeOpcion(
        "Mostrar Caja", ctrl(Qt::Key_F8), [this] { MuestraCaja(); }, bool(registry::entradas().TFCaja.Entrada));
    anadeOpcion(
        "Mostrar Seguimiento", QKeyCombination(Qt::Key_F8), [this] { MuestraSeguimiento(); },
        bool(registry::entradas().TFMantenimientoMovimientos.Muestra));
    anadeOpcion("Registrar Incidencia", QKeyCombination(Qt::Key_F12), [this] { RegistraIncidencia(); });
    anadeOpcion(
        "Entrada Rápida de Artículo", ctrl(Qt::Key_O), [this] { EntradaRapida(); },
        bool(registry::entradas().TFRMArticulosRapido.Muestra));
    anadeOpcion(
        "Mostrar Albarán de Agencia", ctrl(Qt::Key_A), [this] { MuestraAgencia(); },
        bool(registry::entradas().TFAlbaranesAgencia.Muestra));

    // Users without permission to change notes can still consult them. Both datasets are locked,
    // because the lines could otherwise be edited under a locked header.
    if (!ModificarAlbaranes) ui::setReadOnlyWhileOpen(this, {dm.TAlbVentas, dm.TLinAlbVentas});
}

// A cash sale is an ordinary note made out to the customer set for that purpose in the parameters.
int TFAlbaranesVentas::CreaContado() { return CreaDocumento(Parametros.ClienteContado); }

QString TFAlbaranesVentas::almacen() const { return cab_["ALMACEN"].asString(); }

// The amounts are worked out by the sales rules on the header passed in, so the window holds no
// arithmetic of its own.
void TFAlbaranesVentas::calculaTotales() { dm_.Ventas().CalculosAlbaran(cab_); }

// Picks the print template from the most specific setting to the most general: the customer's own,
// then the one in the parameters, then "Standard". A text of blanks counts as unset, so it does
// not hide the next choice.
QString TFAlbaranesVentas::formatoInicial() {
    const QString propio = dm_.Clientes().getFormatosCliente(cab_["NOMBRE"].asString()).Albaran;
    if (!propio.trimmed().isEmpty()) return propio;
    if (!Parametros.ForCliAlbaranVentas.trimmed().isEmpty()) return Parametros.ForCliAlbaranVentas;
    return QStringLiteral("Standard");
}

// Invoices the current note and reports the outcome. The series and number are read from cab_
// after the rule has run, because the invoice does not exist before: invoice 15 of series A for
// note 7 is announced as "A/15".
void TFAlbaranesVentas::GeneraFactura() {
    GuardaPendientes();
    if (cab_.isEmpty()) return;
    if (dm_.Ventas().GeneraFacturaAlbaran())
        avisa(QStringLiteral("Generada la factura %1/%2 del albarán %3")
                  .arg(cab_["SERIE_FACTURA"].asString().trimmed(), cab_["FACTURA"].asString(),
                       cab_["ALBARAN"].asString()));
    else avisa(QStringLiteral("No se ha generado ninguna factura"));
}

void TFAlbaranesVentas::ImportaPedido() {
    // The import receives only the data module and the window, so what the user typed has to be
    // stored before it starts.
    GuardaPendientes();
    ImportaPedidoCliente(dm_, this);
}

// Sends one parcel of this note to the carrier. It does nothing without a registered opener or a
// current note; a blank carrier is passed on, and the check for it belongs to the receiving side.
void TFAlbaranesVentas::AlbaranAgencia() {
    auto& envio = registry::entradas().TFAlbaranesAgencia.Envio;
    if (!envio || cab_.isEmpty()) return;
    // The "A/" prefix marks the number as that of a delivery note, so note 120 is recorded as
    // "A/120". MuestraAgencia searches for the same text, and the two must be changed together.
    envio(this, cab_["AGENCIA"].asString(), cab_["NOMBRE"].asString(), "A/" + cab_["ALBARAN"].asString(),
          cab_["CODIGO_ENVIO"].asString());
}

void TFAlbaranesVentas::MuestraFactura() {
    // Invoice numbers are looked up together with their series, so both are passed.
    registry::entradas().TFFacturas.Muestra(this, cab_["SERIE_FACTURA"].asString(), int(cab_["FACTURA"].asInt()));
}

// Opens a cash entry already filled in from the note: its number, net amount, payment method and a
// text such as "N/Alb. 120".
void TFAlbaranesVentas::MuestraCaja() {
    registry::entradas().TFCaja.Entrada(this, QString(), int(cab_["ALBARAN"].asInt()), cab_["LIQUIDO"].asDouble(),
                                        "N/Alb. " + cab_["ALBARAN"].asString(), cab_["FORMA_PAGO"].asString());
}

// Fills a movement from the current note and passes it to the tracking window. The struct is a
// local copy, so nothing in the note changes.
void TFAlbaranesVentas::MuestraSeguimiento() {
    registry::MovimientoDocumento m;
    m.cliente = cab_["RAZON_SOCIAL"].asString();
    m.serie = cab_["SERIE_FACTURA"].asString();
    m.documento = cab_["FACTURA"].asString();
    m.descripcion = "N/Alb " + cab_["FACTURA"].asString() + " /Rep.: " + cab_["ALBARAN"].asString();
    m.orden = 1;
    m.fecha = cab_["FECHA"].asDate();
    m.tipo = "V";
    // The sign is turned, so a note of 121.00 is passed as -121.00.
    m.importe = -cab_["LIQUIDO"].asDouble();
    registry::entradas().TFMantenimientoMovimientos.Muestra(this, m);
}

void TFAlbaranesVentas::MuestraAgencia() {
    registry::entradas().TFAlbaranesAgencia.Muestra(this, "A/" + cab_["ALBARAN"].asString());
}

// The repair order's "(FACTURADO)" labels follow what was invoiced here.
void TFAlbaranesVentas::trasSalir() {
    // One call covers all that was invoiced while the window was open. The guard keeps a database
    // error from escaping while the window is closing.
    ui::guard([this] { dm_.Ventas().ActualizaAlbaranesFacturados(); });
}

}  // namespace sales
