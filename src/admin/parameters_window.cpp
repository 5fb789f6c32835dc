/*
 * Builds and runs the dialog that edits the program's general and per-user parameters from a table
 * instead of hand-made forms. construye() merges that table with the descriptor columns of both
 * records and lets creaEditor() turn each entry into a widget plus two closures, carga and guarda,
 * kept in editores_. Carga() runs the first over the globals Parametros and ParametrosUsuario, so
 * the editors must exist before it. Guarda() runs the second on copies, stores them in one
 * transaction and replaces the globals afterwards, so a bad field or a failed write leaves the
 * running settings as they were.
 */
#include "admin/parameters_window.h"

#include "admin/window_helpers.h"
#include "common/parameter_table.h"
#include "core/utils/processes.h"
#include "core/windows/help_viewer.h"
#include "datamodule/dm.h"
#include "platform/base/error.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace admin {

namespace {

using P = TipoParametrosDefecto;
using U = TipoParametrosUsuario;
using T = TipoControl;

constexpr const char* kTema = "ParametrosdelPrograma.html";
constexpr const char* kNinguno = "<ninguno>";
constexpr const char* kReparaciones = "Reparaciones";
constexpr const char* kDocumentos = "Presupuestos/Pedidos/Albaranes/Facturas";
constexpr const char* kSeguridad = "Seguridad";
constexpr const char* kVarios = "Varios";
constexpr const char* kEspeciales = "Especiales";
constexpr const char* kOtros = "Otros";

// Shorthand for a row on the general record: the leading false is the usuario flag. valores holds
// the stored codes that run parallel to opciones, and lista the query of a drop-down; left out,
// they are empty and null.
PresentacionParametro p(const char* campo, const char* pagina, const char* grupo, const char* etiqueta, T tipo,
                        QStringList opciones = {}, QStringList valores = {}, const char* lista = nullptr) {
    return {false, campo, pagina, grupo, etiqueta, tipo, std::move(opciones), std::move(valores), lista};
}
// Shorthand for a row on the per-user record. It takes neither codes nor a query, so a user field
// shown as options is stored by index, as SimboloDecimal is with 0 to 2.
PresentacionParametro u(const char* campo, const char* pagina, const char* grupo, const char* etiqueta, T tipo,
                        QStringList opciones = {}) {
    return {true, campo, pagina, grupo, etiqueta, tipo, std::move(opciones), {}, nullptr};
}

const QStringList kPagada = {"Pagada", "Pendiente"};
// creaEditor() compares a drop-down's query with this text to pick the payment-method behaviour,
// so those rows must use the constant or an identical string.
constexpr const char* kFormasPago = "SELECT FORMA_PAGO FROM FORMAS_DE_PAGO ORDER BY FORMA_PAGO";

QString t8(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// The table of what the window shows and where. Its order is the layout: construye() opens a new
// tab when pagina changes and a new box when grupo changes, so rows of one page or group must stay
// together, or a second tab or box with the same title appears. campo must match a descriptor
// column of its record exactly, because Acceso::columna() throws otherwise, and tipo must suit the
// type of that member.
const std::vector<PresentacionParametro>& Presentacion() {
    // Built once on the first call; later calls get the same vector, so the reference stays valid
    // while the program runs.
    static const std::vector<PresentacionParametro> tabla = [] {
        std::vector<PresentacionParametro> v = {
            // Reparaciones
            p("ForCliAlbaranVentas", kReparaciones, " Formatos por Defecto ", "Formato Albarán Ventas", T::Texto),
            p("ForCliFacturaVentas", kReparaciones, " Formatos por Defecto ", "Formato Factura Ventas", T::Texto),
            p("ForCliResguardo", kReparaciones, " Formatos por Defecto ", "Formato Resguardo", T::Texto),
            p("ForCliReparacion", kReparaciones, " Formatos por Defecto ", "Formato Reparación", T::Texto),
            p("ForCliFacturaReparacion", kReparaciones, " Formatos por Defecto ", "Formato Factura Reparación",
              T::Texto),
            p("ForCliResguardoAgrupado", kReparaciones, " Formatos por Defecto ", "Formato resguardo Agrupado",
              T::Texto),
            p("PlazoReparacion", kReparaciones, " General ", "Plazo reparación", T::Entero),
            p("Condicion", kReparaciones, " General ", "Condición", T::Desplegable, {}, {},
              "SELECT CONDICION FROM CONDICIONES ORDER BY CONDICION"),
            p("FormaDePago", kReparaciones, " General ", "Forma de Pago", T::Desplegable, {}, {}, kFormasPago),
            p("Agencia", kReparaciones, " General ", "Agencia", T::Desplegable, {"LO RECOGERA"}, {},
              "SELECT AGENCIA FROM AGENCIAS ORDER BY AGENCIA"),
            p("Descuento", kReparaciones, " General ", "Descuento", T::Decimal),
            p("DPP", kReparaciones, " General ", "Descuento P.P.", T::Decimal),
            p("TipoIVA", kReparaciones, " General ", "Tipo de IVA", T::Texto),
            p("TipoRE", kReparaciones, " General ", "Tipo de RE", T::Texto),
            p("TipoFacturacion", kReparaciones, " General ", "Tipo de Facturación", T::Opciones,
              {"Factura", t8("Albarán")}, {"F", "A"}),
            p("Cuenta", kReparaciones, " General ", "Cuenta de Ventas", T::Texto),
            p("CuentaCliente", kReparaciones, " General ", "Cuenta de Cliente", T::Texto),
            p("Pagada", kReparaciones, " General ", "Estado de Pago Facturas", T::Opciones, kPagada),
            u("DistritoTaller", kReparaciones, " General ", "Distrito Taller", T::Texto),
            p("AlmacenSustitutos", kReparaciones, " General ", "Almacén Sustitutos", T::Almacen),
            p("ArchivarReparacionesSoloSiEstanFacturadas", kReparaciones, " General ",
              "Archivar Reparaciones sólo si están facturadas", T::Casilla),
            p("ProcesoPorDefecto", kReparaciones, " General ", "Proceso por Defecto", T::Proceso),
            p("Max_Records", kReparaciones, " General ", "Mostrar Máximo de OTs", T::Entero),
            p("Max_Dias", kReparaciones, " General ", "Max. Días", T::Entero),
            u("SimboloDecimal", kReparaciones, " Símbolo Decimal del Teclado Numérico", "", T::Opciones,
              {"Punto ( . )", "Coma ( , )", "No Cambiar"}),
            p("FechaEntradaAuto", kReparaciones, "Poner Fecha entrada cuando :", "", T::Opciones,
              {"Cambiar Proceso", "Nuevo Aviso"}),
            p("FechaEntradaDonde", kReparaciones, "Valor asignado a la  Fecha Entrada", "", T::Opciones,
              {"Manual", t8("Fecha del Día"), "Fecha Aviso"}),
            p("sqlListado", kReparaciones, " SQL Panel de Control ", "", T::Memo),
            p("Orden", kReparaciones, " SQL Panel de Control ", " Orden ", T::Opciones, {"Ascendente", "Descendiente"}),
            // Presupuestos/Pedidos/Albaranes/Facturas
            p("CuentaClienteFactura", kDocumentos, "Valores por defecto en Facturas de Venta", "Cuenta de clientes",
              T::Texto),
            p("CuentaFactura", kDocumentos, "Valores por defecto en Facturas de Venta", "Cuenta de ventas", T::Texto),
            p("FormaDePagoFactura", kDocumentos, "Valores por defecto en Facturas de Venta", "Forma de pago",
              T::Desplegable, {}, {}, kFormasPago),
            p("TipoIVAFactura", kDocumentos, "Valores por defecto en Facturas de Venta", "Tipo de IVA", T::Texto),
            p("TipoREFactura", kDocumentos, "Valores por defecto en Facturas de Venta", "Tipo de RE", T::Texto),
            p("DescuentoFactura", kDocumentos, "Valores por defecto en Facturas de Venta", "Descuento", T::Decimal),
            p("DPPfactura", kDocumentos, "Valores por defecto en Facturas de Venta", "Descuento P.P.", T::Decimal),
            p("PagadaFactura", kDocumentos, "Valores por defecto en Facturas de Venta", "Estado de Pago Facturas",
              T::Opciones, kPagada),
            p("IndicarAlbaran", kDocumentos, "Valores por defecto en Facturas de Venta", "Indicar Nº de Albaran",
              T::Casilla),
            p("ClienteContado", kDocumentos, "Valores por defecto en Facturas de Venta", "Cliente de Contado",
              T::Texto),
            p("DireccionEnvioAlFacturarReparaciones", kDocumentos, "Valores por defecto en Facturas de Venta",
              "Utilizar Dirección de Envio", T::Casilla),
            p("AgruparArticulos", kDocumentos, "Valores por defecto en Facturas de Venta",
              "Agrupar Artículos en Albaranes y Facturas", T::Casilla),
            p("CuentaProveedorFactura", kDocumentos, "Valores por defecto en Facturas de Compra",
              "Cuenta de proveedor:", T::Texto),
            p("CuentaFacturaCompra", kDocumentos, "Valores por defecto en Facturas de Compra",
              "Cuenta de compras:", T::Texto),
            p("TipoIVAFacturaCompra", kDocumentos, "Valores por defecto en Facturas de Compra",
              "Tipo de IVA:", T::Texto),
            p("TipoREFacturaCompra", kDocumentos, "Valores por defecto en Facturas de Compra", "Tipo RE:", T::Texto),
            p("TipoIRPFFacturaCompra", kDocumentos, "Valores por defecto en Facturas de Compra",
              "Tipo IRPF:", T::Texto),
            p("PagadaCompras", kDocumentos, "Valores por defecto en Facturas de Compra", "Estado de Pago Facturas",
              T::Opciones, kPagada),
            p("AvisoStockCero", kDocumentos, "Opciones generales", "Avisar stock <= 0", T::Casilla),
            p("GenerarCuentas", kDocumentos, "Opciones generales", "Generar cuentas", T::Casilla),
            p("StockNegativo", kDocumentos, "Opciones generales", "Permitir stocks negativos", T::Casilla),
            p("PrefijoCliente", kDocumentos, "Opciones generales", "Prefijo Cliente", T::Texto),
            p("PrefijoProveedor", kDocumentos, "Opciones generales", "Prefijo Proveedor", T::Texto),
            p("EmailServer", kDocumentos, "Datos Correo Electrónico", "Servidor de Correo", T::Texto),
            p("EmailPort", kDocumentos, "Datos Correo Electrónico", "Port", T::Texto),
            p("SMTPuser", kDocumentos, "Datos Correo Electrónico", "Usuario:", T::Texto),
            p("SMTPpassword", kDocumentos, "Datos Correo Electrónico", "Password:", T::Clave),
            p("ConfirmarRecepcion", kDocumentos, "Datos Correo Electrónico", "Confirmar recepción", T::Casilla),
            p("SmtpAuthType", kDocumentos, "Datos Correo Electrónico", "Tipo Autentificación", T::Lista,
              {"Ninguno", "Login Simple", "Seguridad SSL"}),
            p("MAPIMail", kDocumentos, "Datos Correo Electrónico",
              "Utilizar correo predeterminado (Copia en Elementos Enviados", T::Casilla),
            p("CC", kDocumentos, "Datos Correo Electrónico", "Enviar copia a  (CC:)", T::Texto),
            p("PlazoPresupuestosVenta", kDocumentos, "Opciones Presupuestos de Venta",
              "Plazo de Validez de los Presupuestos de Venta", T::Entero),
            // Seguridad
            p("PDFResguardo", kSeguridad, " Formato PDF para Copia de Reparaciones ", "Resguardo", T::Plantilla),
            p("PDFPresupuestoReparacion", kSeguridad, " Formato PDF para Copia de Reparaciones ", "Presupuesto",
              T::Plantilla),
            p("PDFReparacion", kSeguridad, " Formato PDF para Copia de Reparaciones ", "Reparación", T::Plantilla),
            p("PDFFacturaReparacion", kSeguridad, " Formato PDF para Copia de Reparaciones ", "Factura", T::Plantilla),
            p("PDFFacturaGarantiaReparacion", kSeguridad, " Formato PDF para Copia de Reparaciones ",
              "Factura Garantía", T::Plantilla),
            p("PDFPresupuestoVentas", kSeguridad, " Formato PDF para Copia de Documentos de Venta ", "Presupuesto",
              T::Plantilla),
            p("PDFPedidoVentas", kSeguridad, " Formato PDF para Copia de Documentos de Venta ", "Pedido", T::Plantilla),
            p("PDFAlbaranVentas", kSeguridad, " Formato PDF para Copia de Documentos de Venta ", "Albaran",
              T::Plantilla),
            p("PDFFacturaVentas", kSeguridad, " Formato PDF para Copia de Documentos de Venta ", "Factura",
              T::Plantilla),
            // Varios
            p("AvisoActualizacion", kVarios, "", "Avisar al actualizar la reparación", T::Casilla),
            p("CalcularNIF", kVarios, "", "Calcular automáticamente la letra del NIF", T::Casilla),
            u("F9Opcional", kVarios, "", "F9 para editar un registro opcional", T::Casilla),
            p("ResguardoEditable", kVarios, "", "Permitir cambiar el número de Resguardo", T::Casilla),
            p("DesactivarFiltrosEnAlta", kVarios, "", "Desactivar los filtros al crear nuevos Resguardos", T::Casilla),
            p("PasoProceso", kVarios, "", "Pasar al siguiente proceso al imprimir la reparación", T::Casilla),
            p("VerRazonSocial", kVarios, "", "Mostrar la razón social en el panel de control", T::Casilla),
            p("ModeloEstricto", kVarios, "", "Control estricto de Tipos, Modelos", T::Casilla),
            p("GenerarNumerosGarantia", kVarios, "", "Generar automáticamente números de garantía", T::Casilla),
            p("PVPEnReparacion", kVarios, "", "Utilizar siempre PVP en reparaciones a distribuidores", T::Casilla),
            p("CalculoBeneficioInverso", kVarios, "", "Cálculo de precios por Beneficio Inverso", T::Casilla),
            p("CalculoBeneficio", kVarios, "", "Cálculos de precios a partir de márgenes y beneficios", T::Casilla),
            p("EditarStock", kVarios, "", "Permitir la edición directa de los datos del stock", T::Casilla),
            p("CambiarPagoFactura", kVarios, "", "Permitir cambias estado pago facturas desde reparación", T::Casilla),
            p("GuardarPreferenciasImpresion", kVarios, "", "Guardar preferencias de impresión durante la sesión",
              T::Casilla),
            p("SituacionUnica", kVarios, "", "Controlar que la situación almacén sea única por aparato", T::Casilla),
            p("AyudaWeb", kVarios, "", "Obtener siempre la ayuda desde la web del programa", T::Casilla),
            u("SeleccionImpresora", kVarios, "", "Mostrar diálogo selección impresora antes de imprimir/listar",
              T::Casilla),
            p("DescuentoALinea", kVarios, "", "Cargar Descuento General en el Descuento de la Línea", T::Casilla),
            p("ClientesReferencia1", kVarios, " Clientes ", "Referencia 1", T::Texto),
            p("ClientesReferencia2", kVarios, " Clientes ", "Referencia 2", T::Texto),
            p("ClientesReferencia3", kVarios, " Clientes ", "Referencia 3", T::Texto),
            p("DirectorioImportacion", kVarios, " Directorio Importación ", "", T::Carpeta),
            p("MostrarNotasArticulos", kVarios, " ", "Mostrar Notas del Artículo al cargarlo en un documento",
              T::Casilla),
            u("MostrarVersionDisponible", kVarios, " ", "Mostrar versión disponible para actualizar", T::Casilla),
            u("Contados", kVarios, " ", "Activar Albaranes y Facturas contado (F6 y F11)", T::Casilla),
            p("TipoReparacionAutomatico", kVarios, " ", "Establecer Tipo Reparación Automáticamente", T::Casilla),
            p("ResguardoEnSerie", kVarios, " ", "Cargar Nº Resguardo en Nº Serie si está vacío", T::Casilla),
            u("NotasVisibles", kVarios, " ", "Mantener las Notas de la Reparación Siempre Visibles", T::Casilla),
            p("CangeReparacionAutomatico", kVarios, " ", "(PHILIPS) Cargar Reparación o Cange al crear resguardo",
              T::Casilla),
            p("MostrarNotasClientes", kVarios, " ", "Mostrar Notas del Cliente al cargarlo en un documento",
              T::Casilla),
            p("RecalcularSiempre", kVarios, " ", "Recalcular siempre los Importes de las Reparaciones", T::Casilla),
            p("BuscarEnPueblos", kVarios, " ", "Utilizar la base de datos general de Poblaciones", T::Casilla),
            p("EstadoPago", kVarios, " ", "Confirmnar estado de pago de la factura antes de imprimir", T::Casilla),
            p("Confidencialidad", kVarios, " ", "Estado inicial de la confidencialidad", T::Triestado),
            p("CodigoACodigoBarras", kVarios, " ", "Copiar Código a Código de Barras si está Vacío", T::Casilla),
            p("ConfirmarSMSMAILEstados", kVarios, " ", "Confirmar envío SMS/EMAIL de cambio de Estado", T::Casilla),
            u("DE", kVarios, " Datos Emails ", "De:", T::Texto),
            u("Responder_a", kVarios, " Datos Emails ", "Responder a:", T::Texto),
            p("DirectorioDocumentos", kVarios, " Directorio Documentos ", "", T::Carpeta),
            p("DirectorioCopiasPDF", kVarios, " Directorio Copias en PDF ", "", T::Carpeta),
            u("Caja", kVarios, "Caja de este Terminal", "", T::Texto),
            // Especiales
            u("ShortDateFormat", kEspeciales, "", "Formato Fecha Corta", T::Texto),
            u("CurrencyString", kEspeciales, "", "Símbolo de moneda", T::Texto),
            u("CurrencyFormat", kEspeciales, "", "Formato Moneda", T::Entero),
            u("NegCurrFormat", kEspeciales, "", "Formato Moneda Negativo", T::Entero),
            p("EstadosCambioEnDomicilio", kEspeciales, "", "Estados que Generan Cange en Domicilio del Cliente",
              T::Estados),
            u("ComandoeScanner", kEspeciales, "", "Comando activación Scanner", T::Texto),
            // Otros: what no other page shows.
            p("EmpresaPhillips", kOtros, " Philips ", "Empresa de garantía Philips", T::Texto),
            p("MarcaPhillips", kOtros, " Philips ", "Marca Philips", T::Texto),
            p("IdTallerPhilips", kOtros, " Philips ", "Identificador del taller en Philips", T::Texto),
            p("Halcourier", kOtros, " Philips ", "Agencia de la tabla de portes", T::Texto),
            p("EstadoCanjeETCODomicilio", kOtros, " Philips ", "Estado que da NIF del contador", T::Entero),
            p("MagneticoNIF", kOtros, " Soporte magnético ", "NIF", T::Texto),
            p("MagneticoNombre", kOtros, " Soporte magnético ", "Nombre", T::Texto),
            p("MagneticoEntidad", kOtros, " Soporte magnético ", "Entidad", T::Texto),
            p("MagneticoOficina", kOtros, " Soporte magnético ", "Oficina", T::Texto),
            p("MagneticoControl", kOtros, " Soporte magnético ", "Dígito de control", T::Texto),
            p("MagneticoCuenta", kOtros, " Soporte magnético ", "Cuenta", T::Texto),
            p("MagneticoArchivo", kOtros, " Soporte magnético ", "Archivo", T::Texto),
            p("MascaraPosiciones", kOtros, " Almacén ", "Máscara de posiciones", T::Texto),
            p("UltimoInventario", kOtros, " Almacén ", "Último inventario", T::Fecha),
            p("SeriesImportadas", kOtros, " Almacén ", "Series importadas", T::Texto),
            p("SeleccionImpresora", kOtros, " Almacén ", "Selección de impresora (valor general)", T::Casilla),
            u("SerieVentas", kOtros, " Usuario ", "Serie de ventas", T::Texto),
            u("SerieReparacion", kOtros, " Usuario ", "Serie de reparaciones", T::Texto),
            u("SerieGarantia", kOtros, " Usuario ", "Serie de garantías", T::Texto),
            u("Almacen", kOtros, " Usuario ", "Almacén", T::Texto),
            u("Impresora", kOtros, " Usuario ", "Impresora", T::Texto),
        };
        return v;
    }();
    return tabla;
}

// Tells which descriptor columns construye() must leave out of the catch-all page. The lists are
// per record: Estilo counts as derived with usuario true but not with false. A column that is
// added to a record and named neither here nor in Presentacion() turns up on Otros by itself.
bool CampoDerivado(bool usuario, const QString& campo) {
    // CambiarPago and NumeroReadOnly load from other columns, Autoedicion is
    // the user's F9 setting; the style picker keeps Estilo, the main window
    // saves its filter buttons and technician when it closes.
    static const QStringList generales = {"CambiarPago", "NumeroReadOnly", "Autoedicion"};
    static const QStringList delUsuario = {"BotonesFiltro", "Operario", "Estilo"};
    return (usuario ? delUsuario : generales).contains(campo);
}

// The prefix keeps object names apart where both records have a field of the same name:
// SeleccionImpresora yields P_SeleccionImpresora for the general value and U_SeleccionImpresora
// for the user's.
QString NombreControl(bool usuario, const QString& campo) { return (usuario ? "U_" : "P_") + campo; }

namespace {

// A field of either record, by the descriptor tables.
struct Acceso {
    bool usuario;
    QString campo;

    // Finds the descriptor by exact, case-sensitive name in a linear search and throws when there
    // is none, so a misspelt campo surfaces as an error instead of an editor bound to nothing.
    template <class R>
    static const ColumnaParametro<R>& columna(const QString& campo) {
        for (const auto& c : R::Columnas())
            if (campo == QLatin1String(c.campo)) return c;
        throw base::Error("Parámetro desconocido: " + campo);
    }
    // Follows the member pointer of the column into the chosen record and hands out a reference,
    // which guarda assigns through. V must be exactly the member's type: std::get throws
    // std::bad_variant_access on a mismatch, for instance de<int> on a bool member, so tipo in the
    // table and the member type have to agree.
    template <class V>
    V& de(P& p, U& u) const {
        if (usuario) return u.*std::get<V U::*>(columna<U>(campo).miembro);
        return p.*std::get<V P::*>(columna<P>(campo).miembro);
    }
    // The const_cast lets reading share the lookup above; nothing is written through it, as the
    // value is returned by copy.
    template <class V>
    V de(const P& p, const U& u) const {
        return de<V>(const_cast<P&>(p), const_cast<U&>(u));
    }
    // The kind a field without presentation gets from its type.
    TipoControl tipoPorDefecto() const {
        return usuario ? std::visit(porTipo<U>, columna<U>(campo).miembro)
                       : std::visit(porTipo<P>, columna<P>(campo).miembro);
    }
    // Maps a member pointer's type to an editor kind at compile time. The last branch takes
    // whatever type is not named before it, so a new member type would be given a text editor,
    // whose de<QString> then throws, until it has a branch of its own.
    template <class R>
    static constexpr auto porTipo = [](auto m) {
        using V = std::remove_reference_t<decltype(std::declval<R&>().*m)>;
        if constexpr (std::is_same_v<V, bool>) return T::Casilla;
        else if constexpr (std::is_same_v<V, int>) return T::Entero;
        else if constexpr (std::is_same_v<V, double>) return T::Decimal;
        else if constexpr (std::is_same_v<V, QDate>) return T::Fecha;
        else return T::Texto;
    };
};

// A typed text with a drop-down filled from the database each time it opens;
// the text typed stays as it was until the user picks an item.
// What the box shows once its list is filled: the typed text, nothing until
// the user picks (payment methods), or the first fixed item (carriers).
enum class TrasAbrir { Conserva, Vacia, PrimeraFija };

// Runs the query on opening rather than on construction, so the list follows changes made to the
// table meanwhile. It keeps a reference to the connection, which must outlive the box.
class ListaAlAbrir : public QComboBox {
public:
    ListaAlAbrir(db::Connection& c, QStringList fijos, QString consulta, TrasAbrir tras)
        : conexion_(c), fijos_(std::move(fijos)), consulta_(std::move(consulta)), tras_(tras) {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void showPopup() override {
        // Read before the list is rebuilt, because clear() and the index change below overwrite
        // the edit text.
        const QString texto = currentText();
        // A failure in the body makes ok false, and the popup stays closed. The query has been
        // read to its end before clear(), so a failed one leaves the old items and text in place.
        const bool ok = ui::guard([&] {
            QStringList items = fijos_;
            db::Query q(conexion_, consulta_);
            q.execute();
            while (q.next()) items << q.value(0).asString();
            blockSignals(true);
            clear();
            addItems(items);
            // Adding items to an empty box selects the first one by itself, so the index is set to
            // -1 unless the fixed item is wanted. With LO RECOGERA as fixed item, opening the
            // carriers shows that text; the conditions show again what was typed.
            setCurrentIndex(tras_ == TrasAbrir::PrimeraFija && !fijos_.isEmpty() ? 0 : -1);
            if (tras_ == TrasAbrir::Conserva) setEditText(texto);
            if (tras_ == TrasAbrir::Vacia) setEditText(QString());
            blockSignals(false);
        });
        if (ok) QComboBox::showPopup();
    }

private:
    db::Connection& conexion_;
    QStringList fijos_;
    QString consulta_;
    TrasAbrir tras_;
};

// Accepts blanks around the number but no empty text, fraction or value beyond int: " 12 " gives
// 12, while "", "3,5" and "99999999999" throw with the field's label in the message. Guarda()
// catches that and moves to the field.
int enteroDe(const QString& texto, const QString& etiqueta) {
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok) throw base::Error(QString("«%1» no es un número entero válido (%2).").arg(texto, etiqueta));
    return n;
}

double decimalDe(const QString& texto, const QString& etiqueta) {
    bool ok = false;
    const double d = QLocale().toDouble(texto.trimmed(), &ok);
    if (!ok || !std::isfinite(d)) throw base::Error(QString("«%1» no es un número válido (%2).").arg(texto, etiqueta));
    return d;
}

QString sinEspacios(const char* s) { return QString::fromUtf8(s).trimmed(); }

}  // namespace

// construye() must come first, since Carga() walks editores_, which is empty until then.
// creaEditor() runs some queries with no guard around them, so an exception there leaves the
// constructor and no window is made.
TFParametros::TFParametros(db::Connection& conexion, QWidget* parent) : QDialog(parent), conexion_(conexion) {
    setObjectName("FParametros");
    setWindowTitle(QStringLiteral("Parámetros"));
    construye();
    Carga();
    resize(1180, 700);
}

TFParametros::~TFParametros() = default;

// Turns one presentation row into a widget and its two closures. carga copies a field from the
// records into the widget and guarda does the reverse, throwing base::Error on input it cannot
// take. Both capture the raw widget pointer and a copy of the Acceso, so they hold good as long as
// the widget lives; the dialog owns it once construye() has placed it in a layout.
TFParametros::Editor TFParametros::creaEditor(const PresentacionParametro& pr) {
    const Acceso a{pr.usuario, QString::fromLatin1(pr.campo)};
    // Label for error messages; a row without etiqueta, such as DirectorioDocumentos, falls back
    // on its group title, giving "Directorio Documentos".
    const QString etiqueta = sinEspacios(*pr.etiqueta ? pr.etiqueta : pr.grupo);
    Editor e{pr.usuario, a.campo, etiqueta, nullptr, {}, {}};
    const QString nombre = NombreControl(pr.usuario, a.campo);
    switch (pr.tipo) {
    case T::Casilla: {
        auto* c = new QCheckBox(QString::fromUtf8(pr.etiqueta));
        e.control = c;
        e.carga = [c, a](const P& p, const U& u) { c->setChecked(a.de<bool>(p, u)); };
        e.guarda = [c, a](P& p, U& u) { a.de<bool>(p, u) = c->isChecked(); };
        break;
    }
    // Stored as 0 unchecked, 1 checked and 2 in between. Another number also shows as the
    // in-between state and is saved as 2, so a stored 5 becomes 2 on the next save.
    case T::Triestado: {
        auto* c = new QCheckBox(QString::fromUtf8(pr.etiqueta));
        c->setTristate(true);
        e.control = c;
        e.carga = [c, a](const P& p, const U& u) {
            const int v = a.de<int>(p, u);
            c->setCheckState(v == 0 ? Qt::Unchecked : v == 1 ? Qt::Checked : Qt::PartiallyChecked);
        };
        e.guarda = [c, a](P& p, U& u) {
            const Qt::CheckState s = c->checkState();
            a.de<int>(p, u) = s == Qt::Unchecked ? 0 : s == Qt::Checked ? 1 : 2;
        };
        break;
    }
    case T::Entero: {
        auto* l = new QLineEdit;
        e.control = l;
        e.carga = [l, a](const P& p, const U& u) { l->setText(QString::number(a.de<int>(p, u))); };
        e.guarda = [l, a, etiqueta](P& p, U& u) { a.de<int>(p, u) = enteroDe(l->text(), etiqueta); };
        break;
    }
    case T::Decimal: {
        auto* l = new QLineEdit;
        e.control = l;
        // Writes the shortest form that reads back as the same double, so saving an untouched
        // field does not change its value.
        e.carga = [l, a](const P& p, const U& u) {
            l->setText(QLocale().toString(a.de<double>(p, u), 'g', QLocale::FloatingPointShortest));
        };
        e.guarda = [l, a, etiqueta](P& p, U& u) { a.de<double>(p, u) = decimalDe(l->text(), etiqueta); };
        break;
    }
    case T::Texto:
    case T::Clave: {
        auto* l = new QLineEdit;
        if (pr.tipo == T::Clave) l->setEchoMode(QLineEdit::Password);
        e.control = l;
        e.carga = [l, a](const P& p, const U& u) { l->setText(a.de<QString>(p, u)); };
        e.guarda = [l, a](P& p, U& u) { a.de<QString>(p, u) = l->text(); };
        break;
    }
    case T::Memo: {
        auto* m = new QPlainTextEdit;
        m->setMinimumHeight(80);
        e.control = m;
        e.carga = [m, a](const P& p, const U& u) { m->setPlainText(a.de<QString>(p, u)); };
        e.guarda = [m, a](P& p, U& u) { a.de<QString>(p, u) = m->toPlainText(); };
        break;
    }
    case T::Carpeta: {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* l = new QLineEdit;
        l->setObjectName(nombre + "_texto");
        auto* b = new QToolButton;
        b->setText("...");
        b->setToolTip("Seleccionar carpeta");
        h->addWidget(l, 1);
        h->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, l] {
            const QString d = QFileDialog::getExistingDirectory(this, QString(), l->text());
            if (!d.isEmpty()) l->setText(d);
        });
        // Guarda() puts the focus on e.control when a field is wrong; the proxy passes it on to
        // the line edit inside the wrapper.
        w->setFocusProxy(l);
        e.control = w;
        e.carga = [l, a](const P& p, const U& u) { l->setText(a.de<QString>(p, u)); };
        // A folder that is not there would be dropped or fail later, unseen.
        e.guarda = [l, a, etiqueta](P& p, U& u) {
            // Empty is accepted as no folder. {AppDir} is expanded in a copy just for the check
            // and the stored text keeps the placeholder, so "{AppDir}/Copias" is saved as such
            // while the directory tested is the one under the program's.
            const QString carpeta = l->text().trimmed();
            if (!carpeta.isEmpty() &&
                !QFileInfo(QString(carpeta).replace("{AppDir}", GetDirectorioPrograma(), Qt::CaseSensitive)).isDir())
                throw base::Error(QString("La carpeta «%1» no existe (%2).").arg(carpeta, etiqueta));
            a.de<QString>(p, u) = carpeta;
        };
        break;
    }
    case T::Fecha: {
        auto* d = new QDateEdit;
        d->setCalendarPopup(true);
        // The earliest date stands for "none".
        d->setMinimumDate(QDate(1899, 12, 30));
        // Qt shows this text instead of the date while the minimum is set; it has to be non-empty
        // to take effect, hence the blank.
        d->setSpecialValueText(" ");
        d->setDisplayFormat("dd/MM/yyyy");
        e.control = d;
        // An invalid date loads as the minimum and guarda turns the minimum back into QDate(), so
        // "none" survives a round trip; 30/12/1899 itself counts as none.
        e.carga = [d, a](const P& p, const U& u) {
            const QDate f = a.de<QDate>(p, u);
            d->setDate(f.isValid() ? f : d->minimumDate());
        };
        e.guarda = [d, a](P& p, U& u) { a.de<QDate>(p, u) = d->date() == d->minimumDate() ? QDate() : d->date(); };
        break;
    }
    // The field takes one of three shapes: codes from valores, a bool, or the button index as int.
    // In all three guarda leaves the record alone when no button is checked.
    case T::Opciones: {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* g = new QButtonGroup(w);
        for (int i = 0; i < pr.opciones.size(); ++i) {
            auto* r = new QRadioButton(pr.opciones[i]);
            r->setObjectName(nombre + "_" + QString::number(i));
            g->addButton(r, i);
            h->addWidget(r);
        }
        h->addStretch(1);
        e.control = w;
        const QStringList valores = pr.valores;
        // Checks button i, or clears the group if there is none. An exclusive group refuses to
        // uncheck its checked button, so exclusivity is lifted for that moment. An int option
        // holding 7 with three buttons thus shows nothing checked, and guarda then keeps the 7.
        auto marca = [g](int i) {
            if (QAbstractButton* b = g->button(i)) {
                b->setChecked(true);
            } else if (QAbstractButton* x = g->checkedButton()) {
                g->setExclusive(false);
                x->setChecked(false);
                g->setExclusive(true);
            }
        };
        // The test on usuario comes first because columna<P>() throws for a name that exists just
        // in the user record.
        const bool logico = !a.usuario && std::holds_alternative<bool P::*>(Acceso::columna<P>(a.campo).miembro);
        if (!valores.isEmpty()) {
            // A code none of the values is takes the last option.
            e.carga = [marca, a, valores](const P& p, const U& u) {
                // With the codes F and A, a stored X gives -1 and so index 1, the second button;
                // saving then writes A in place of X.
                const int i = int(valores.indexOf(a.de<QString>(p, u)));
                marca(i < 0 ? int(valores.size()) - 1 : i);
            };
            e.guarda = [g, a, valores](P& p, U& u) {
                if (g->checkedId() >= 0) a.de<QString>(p, u) = valores[g->checkedId()];
            };
        } else if (logico) {
            // The first option is true.
            e.carga = [marca, a](const P& p, const U& u) { marca(a.de<bool>(p, u) ? 0 : 1); };
            e.guarda = [g, a](P& p, U& u) {
                if (g->checkedId() >= 0) a.de<bool>(p, u) = g->checkedId() == 0;
            };
        } else {
            e.carga = [marca, a](const P& p, const U& u) { marca(a.de<int>(p, u)); };
            e.guarda = [g, a](P& p, U& u) {
                if (g->checkedId() >= 0) a.de<int>(p, u) = g->checkedId();
            };
        }
        break;
    }
    // The index is the stored value. One beyond the list shows an empty box and is kept on saving:
    // with three entries, 7 gives -1, and guarda skips a negative index.
    case T::Lista: {
        auto* c = new QComboBox;
        c->addItems(pr.opciones);
        e.control = c;
        e.carga = [c, a](const P& p, const U& u) {
            c->setCurrentIndex(a.de<int>(p, u) < c->count() ? a.de<int>(p, u) : -1);
        };
        e.guarda = [c, a](P& p, U& u) {
            if (c->currentIndex() >= 0) a.de<int>(p, u) = c->currentIndex();
        };
        break;
    }
    case T::Desplegable: {
        const QString consulta = QString::fromUtf8(pr.lista);
        // What opening the list does to the text follows from the row: fixed options win, then the
        // payment query, then the default of keeping the text. Agencia therefore gets PrimeraFija,
        // FormaDePago Vacia and Condicion Conserva.
        const TrasAbrir tras = !pr.opciones.isEmpty()    ? TrasAbrir::PrimeraFija
                               : consulta == kFormasPago ? TrasAbrir::Vacia
                                                         : TrasAbrir::Conserva;
        auto* c = new ListaAlAbrir(conexion_, pr.opciones, consulta, tras);
        e.control = c;
        // The list is empty until first opened, so the value is set as text instead of being
        // looked up among items.
        e.carga = [c, a](const P& p, const U& u) { c->setEditText(a.de<QString>(p, u)); };
        e.guarda = [c, a](P& p, U& u) { a.de<QString>(p, u) = c->currentText(); };
        break;
    }
    case T::Plantilla: {
        auto* c = new QComboBox;
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        c->addItem(kNinguno);
        e.control = c;
        e.carga = [c, a](const P& p, const U& u) { c->setEditText(a.de<QString>(p, u)); };
        e.guarda = [c, a](P& p, U& u) { a.de<QString>(p, u) = c->currentText(); };
        break;
    }
    case T::Almacen: {
        auto* t = new QTreeWidget;
        t->setColumnCount(2);
        t->setHeaderHidden(true);
        t->setRootIsDecorated(false);
        t->setMinimumHeight(90);
        new QTreeWidgetItem(t, {QString(), "NO DESCONTAR"});
        db::Query q(conexion_, "SELECT ALMACEN, NOMBRE FROM NOMBRES_ALMACENES ORDER BY ALMACEN");
        q.execute();
        while (q.next()) new QTreeWidgetItem(t, {q.value(0).asString(), q.value(1).asString()});
        t->resizeColumnToContents(0);
        e.control = t;
        e.carga = [t, a](const P& p, const U& u) {
            const QString v = a.de<QString>(p, u);
            // The old selection goes first, as a code missing from the list would otherwise leave
            // the previous row marked. An empty value returns with nothing selected, not on the NO
            // DESCONTAR row, and guarda then leaves the empty value in place.
            t->setCurrentItem(nullptr);
            t->clearSelection();
            if (v.isEmpty()) return;
            for (int i = 0; i < t->topLevelItemCount(); ++i)
                if (t->topLevelItem(i)->text(0) == v) t->setCurrentItem(t->topLevelItem(i));
        };
        e.guarda = [t, a](P& p, U& u) {
            // A tree can have a current item that is not selected, for example after a Ctrl click
            // on it; such a row is no choice. With no selected row the record keeps the value it
            // had.
            if (const QTreeWidgetItem* i = t->currentItem(); i && i->isSelected()) a.de<QString>(p, u) = i->text(0);
        };
        break;
    }
    case T::Proceso: {
        auto* t = new QTreeWidget;
        t->setColumnCount(2);
        t->setHeaderHidden(true);
        t->setRootIsDecorated(false);
        t->setMinimumHeight(110);
        // IS DISTINCT FROM keeps rows whose TAG is null, which a plain inequality would drop; rows
        // tagged with the Archivar value are left out.
        db::Query q(conexion_,
                    "SELECT DESCRIPCION, TAG FROM PROCESOS WHERE TAG IS DISTINCT FROM :ARCHIVAR ORDER BY ORDEN");
        q.setParam("ARCHIVAR", int(utils::Archivar));
        q.execute();
        while (q.next()) new QTreeWidgetItem(t, {q.value(0).asString(), QString::number(q.value(1).asInt())});
        t->resizeColumnToContents(0);
        e.control = t;
        e.carga = [t, a](const P& p, const U& u) {
            const int v = a.de<int>(p, u);
            t->setCurrentItem(nullptr);
            t->clearSelection();
            // Two passes: the value is first taken as a row position, then as a TAG, and a TAG
            // match wins because it comes later. With TAGs 10, 20 and 30, a stored 1 marks the
            // second row, while a stored 30 fits no position and marks the third by TAG. Saving
            // writes the TAG, so that 1 becomes 20.
            if (v >= 0 && v < t->topLevelItemCount()) t->setCurrentItem(t->topLevelItem(v));
            for (int i = 0; i < t->topLevelItemCount(); ++i)
                if (t->topLevelItem(i)->text(1) == QString::number(v)) t->setCurrentItem(t->topLevelItem(i));
        };
        e.guarda = [t, a](P& p, U& u) {
            if (const QTreeWidgetItem* i = t->currentItem(); i && i->isSelected()) a.de<int>(p, u) = i->text(1).toInt();
        };
        break;
    }
    case T::Estados: {
        auto* l = new QListWidget;
        l->setMinimumHeight(120);
        // The rows are read once, here; carga then sets the marks from the stored text and guarda
        // builds that text again from the marks.
        LlenaListaMarcada(l, conexion_, "SELECT DESCRIPCION, TAG FROM ESTADOS ORDER BY ORDEN");
        e.control = l;
        e.carga = [l, a](const P& p, const U& u) { MarcaDeTexto(l, a.de<QString>(p, u)); };
        e.guarda = [l, a](P& p, U& u) { a.de<QString>(p, u) = TextoMarcados(l); };
        break;
    }
    }
    e.control->setObjectName(nombre);
    return e;
}

// Lays out the buttons, gathers the list of fields, then walks it once to make tabs, boxes and
// editors. editores_ is filled in the order of that list, which is also the order in which
// Guarda() checks the fields and so decides which of several wrong ones is reported.
void TFParametros::construye() {
    auto* guardar = new QPushButton("Guardar");
    guardar->setObjectName("btnGuardar");
    guardar->setToolTip(QStringLiteral("Guardar configuración"));
    auto* ayuda = new QPushButton("A&yuda");
    ayuda->setObjectName("btnAyuda");
    ayuda->setToolTip("Indice de la Ayuda");
    auto* salir = new QPushButton("&Salir");
    salir->setObjectName("btnSalir");
    salir->setToolTip("Salir");
    connect(guardar, &QPushButton::clicked, this, [this] { Guarda(); });
    connect(ayuda, &QPushButton::clicked, this, [] { ui::guard([] { TFHelp::MuestraTema(kTema); }); });
    connect(salir, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a field moves on; it never saves nor closes.
    for (QPushButton* b : {guardar, ayuda, salir}) b->setAutoDefault(false);
    auto* barra = new QHBoxLayout;
    barra->addWidget(guardar);
    barra->addWidget(ayuda);
    barra->addStretch(1);
    barra->addWidget(salir);

    // Every field of the descriptor tables once: where the presentation
    // places it, else on "Otros" by its type.
    std::vector<PresentacionParametro> campos = Presentacion();
    // Looks at the record as well as the name, since a name can be in both. It searches campos,
    // which grows below, so a column listed twice is still added once.
    auto presente = [&](bool usuario, const char* campo) {
        for (const auto& pr : campos)
            if (pr.usuario == usuario && QLatin1String(pr.campo) == QLatin1String(campo)) return true;
        return false;
    };
    // Adds a column with no row of its own to the Otros page, with its raw name as label and the
    // editor kind taken from its member type. Since the table already ends with Otros rows, these
    // join the same tab in a further box.
    auto sinPresentar = [&](bool usuario, const char* campo) {
        if (presente(usuario, campo) || CampoDerivado(usuario, QString::fromLatin1(campo))) return;
        const Acceso a{usuario, QString::fromLatin1(campo)};
        campos.push_back({usuario, campo, kOtros, " Otros ", campo, a.tipoPorDefecto(), {}, {}, nullptr});
    };
    for (const auto& c : P::Columnas()) sinPresentar(false, c.campo);
    for (const auto& c : U::Columnas()) sinPresentar(true, c.campo);

    paginas_ = new QTabWidget;
    paginas_->setObjectName("PageControl1");
    struct Grupo {
        QString titulo;
        QFormLayout* form;
        QGroupBox* caja;
        // Height estimate in form rows, used to spread the boxes over columns; a new group starts
        // at 1 for its title.
        int peso = 0;
    };
    QString paginaActual;
    std::vector<Grupo> grupos;
    // Closes the page being gathered: puts its boxes in one to three columns inside a scroll area
    // and adds the tab under paginaActual, so it has to run before that name changes. With no
    // groups it does nothing, which covers the first call of the loop.
    auto cierraPagina = [&] {
        if (grupos.empty()) return;
        int total = 0;
        for (const Grupo& g : grupos) total += g.peso;
        // One column per 16 units started, at most 3: a total of 16 gives (16 + 15) / 16 = 1, 17
        // gives 2, and 33 or more gives 3.
        const int columnas = std::clamp((total + 15) / 16, 1, 3);
        auto* contenido = new QWidget;
        auto* h = new QHBoxLayout(contenido);
        std::vector<QVBoxLayout*> cols;
        for (int i = 0; i < columnas; ++i) {
            cols.push_back(new QVBoxLayout);
            h->addLayout(cols.back(), 1);
        }
        int acumulado = 0, col = 0;
        for (const Grupo& g : grupos) {
            // Moves to the next column once the middle of a box lies past this column's share of
            // the total. Three boxes of 10 make 30 in two columns, with a limit of 15: the second
            // stays, as 10 + 5 = 15 is not above it, and the third moves on with 20 + 5 = 25. The
            // test on acumulado keeps the first box in the first column, and the one on columnas
            // keeps col in range.
            if (col + 1 < columnas && acumulado > 0 && acumulado + g.peso / 2 > total * (col + 1) / columnas) ++col;
            cols[size_t(col)]->addWidget(g.caja);
            acumulado += g.peso;
        }
        for (QVBoxLayout* c : cols) c->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(contenido);
        paginas_->addTab(scroll, paginaActual);
        grupos.clear();
    };
    for (const PresentacionParametro& pr : campos) {
        const QString pagina = QString::fromUtf8(pr.pagina);
        if (pagina != paginaActual) {
            cierraPagina();
            paginaActual = pagina;
        }
        const QString grupo = QString::fromUtf8(pr.grupo);
        if (grupos.empty() || grupos.back().titulo != grupo) {
            auto* caja = new QGroupBox(grupo);
            auto* form = new QFormLayout(caja);
            form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
            grupos.push_back({grupo, form, caja, 1});
        }
        Editor e = creaEditor(pr);
        Grupo& g = grupos.back();
        // Check boxes carry their own caption and take a full row; so does a field with no label,
        // which relies on the title of its box.
        const bool propio = pr.tipo == T::Casilla || pr.tipo == T::Triestado;
        if (propio || !*pr.etiqueta) {
            g.form->addRow(e.control);
        } else {
            auto* l = new QLabel(QString::fromUtf8(pr.etiqueta));
            l->setBuddy(e.control);
            g.form->addRow(l, e.control);
        }
        // The currency formats are edited as bare integers, so a legend of the codes follows the
        // row. The record flag is tested too, as a name may repeat across records.
        if (pr.usuario && QLatin1String(pr.campo) == QLatin1String("CurrencyFormat"))
            g.form->addRow(new QLabel("0 = $1      1 = 1$      2 = $ 1      3 = 1 $"));
        if (pr.usuario && QLatin1String(pr.campo) == QLatin1String("NegCurrFormat")) {
            auto* leyenda = new QLabel(
                "0 = ($1)    4 = (1$)    8 = -1 $     12 = $ -1\n"
                "1 = -$1     5 = -1$     9 = -$ 1     13 = 1- $\n"
                "2 = $-1     6 = 1-$    10 = 1 $-    14 = ($ 1)\n"
                "3 = $1-     7 = 1$-    11 = $ 1-    15 = (1 $)");
            // The columns of the legend are lined up with blanks, which needs a fixed-width font.
            leyenda->setFont(QFont("Monospace"));
            g.form->addRow(leyenda);
        }
        // Rough height of the editor in form rows: the tall widgets count 4 or 5, the rest 1. A
        // box with two texts and a memo thus weighs 1 + 2 + 4 = 7.
        g.peso += pr.tipo == T::Memo                                 ? 4
                  : (pr.tipo == T::Almacen || pr.tipo == T::Proceso) ? 4
                  : pr.tipo == T::Estados                            ? 5
                                                                     : 1;
        editores_.push_back(std::move(e));
    }
    // The loop closes a page just when the next one begins, so the last is closed here.
    cierraPagina();

    auto* v = new QVBoxLayout(this);
    v->addLayout(barra);
    v->addWidget(paginas_, 1);
}

// Overwrites what the widgets show with the globals, so a further call drops edits not yet saved.
// The warning comes after the loop, when the fields are already filled.
void TFParametros::Carga() {
    for (const Editor& e : editores_) e.carga(Parametros, ParametrosUsuario);
    if (Parametros.SecretosIlegibles.contains("SMTPPASSWORD"))
        ui::Messages::warning(TextoSecretoIlegible(QStringLiteral("La contraseña del correo (SMTP)")));
}

// Checks, stores and then publishes the parameters; true means that all three were done. Starting
// from copies of the globals rather than empty records carries fields without an editor, such as
// Operario or BotonesFiltro, through the save with the values they have.
bool TFParametros::Guarda() {
    P p = Parametros;
    U u = ParametrosUsuario;
    for (const Editor& e : editores_) {
        try {
            e.guarda(p, u);
        } catch (const base::Error& error) {
            // Show the page of the field that is wrong, with the focus in it.
            for (QWidget* w = e.control; w; w = w->parentWidget()) {
                // The scroll area is what was added as a tab, so indexOf gives -1 for the control
                // and the boxes around it until the climb from parent to parent reaches it.
                const int i = paginas_->indexOf(w);
                if (i >= 0) {
                    paginas_->setCurrentIndex(i);
                    break;
                }
            }
            e.control->setFocus();
            ui::Messages::error(error.message());
            // Stops at the first wrong field; p and u are dropped, so neither the globals nor the
            // database have changed.
            return false;
        }
    }
    // The derived fields have no editor and are set from the ones they follow before the write, so
    // the stored record agrees with itself. NumeroReadOnly is the reverse of ResguardoEditable:
    // with the box ticked it is false. Autoedicion, though in the general record, takes the F9
    // setting of the user record.
    p.Autoedicion = u.F9Opcional;
    p.CambiarPago = p.CambiarPagoFactura;
    p.NumeroReadOnly = !p.ResguardoEditable;
    // Both records go out under one transaction with a single commit after the second, so an
    // exception in either write skips the commit.
    const bool ok = ui::guard([&] {
        db::Transaction t(conexion_);
        db::TransactionGuard g(t);
        p.Guarda(conexion_, &t);
        u.Guarda(conexion_, &t);
        g.commit();
    });
    if (!ok) return false;
    // Reached after a successful commit, so the running program does not take on values the
    // database lacks.
    Parametros = p;
    ParametrosUsuario = u;
    // State worked out from the parameters does not follow the assignments by itself, so it is
    // renewed here: EsSATPhilips holds when EmpresaPhillips is not empty, and the repairs data
    // source gets the new auto-edit setting. DM may be null, hence the test.
    EsSATPhilips = !Parametros.EmpresaPhillips.isEmpty();
    if (DM) DM->dsTReparaciones->setAutoEdit(ParametrosUsuario.F9Opcional);
    return true;
}

// F1 opens the help topic and ends there; other keys go to QDialog, where Escape rejects the
// dialog.
void TFParametros::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ui::guard([] { TFHelp::MuestraTema(kTema); });
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace admin
