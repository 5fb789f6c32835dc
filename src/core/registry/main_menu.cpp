/*
 * Holds the main menu as a table and turns it into Qt menus on a menu bar.
 * ConstruyeMenuPrincipal() walks the table, anadeItems() creates the actions and descends into
 * submenus, and NombreComponente() gives a unique object name to each item that brings none of its
 * own. An EstadoMenu owned by the bar keeps the caller's services: it enables or disables the
 * actions by asking them, when a menu is built, when it opens and on ActualizaMenuPrincipal(), and
 * a triggered action passes its destination to the same services.
 */
#include "core/registry/main_menu.h"

#include <QAction>
#include <QObject>
#include <QMenu>
#include <QMenuBar>

namespace registry {

namespace {
// Makes a plain item with no fixed name and no submenu, so anadeItems() derives its name from the
// caption. The texts are read as UTF-8 because the captions carry accents.
ItemMenu v(const char* caption, const char* destino, bool oculto = false) {
    return ItemMenu{QString::fromUtf8(caption), QString::fromUtf8(destino), oculto, {}, {}};
}
}  // namespace

const QList<MenuDef>& MenuPrincipal() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The order matters beyond the display, because names are numbered in table order: "Albaranes
    // Recepción" appears under Almacén and again under Gestión, and becomes AlbaranesRecepcion1
    // and AlbaranesRecepcion2. Swapping the two would swap their names, and with them the access
    // rights. An item with neither destination nor submenu, such as "Verificar Contadores", is
    // shown disabled.
    static const QList<MenuDef> m = {
        {"&Auxiliares",
         {v("Clientes", "TFClientes"), v("Condiciones Comerciales", "#CondicionesComerciales"),
          v("Tiendas", "TFTiendas"), v("Proveedores", "TFProveedores"), v("Agencias", "TFAgencias"),
          v("Origenes", "TFOrigenes"), v("Operarios", "TFOperarios"), v("Comerciales", "TFComerciales"),
          v("Formas de Pago", "TFFormasDePago"), v("Tipos de Aparatos", "TFTIposDeAparato"), v("Marcas", "TFMarcas"),
          v("Modelos", "TFModelos"), v("Trabajos Standard", "TFTrabajosStandard"),
          v("Averías Standard", "TFTiposAveria"), v("Posiciones Standard", "TFTiposSituacion"),
          v("Códigos Postales", "TFCodigosPostales"), v("Documentos", "TFDocumentos"),
          v("Tipos de Incidencias", "TFTiposIncidencias"),
          v("Tipos Movimientos Reparaciones", "TFTiposMovimientosReparaciones")}},
        {QStringLiteral("A&lmacén"),
         {v("Artículos", "TFRMArticulos"), v("Familias", "TFFamilias"), v("Almacenes", "TFAlmacenes"),
          v("Albaranes de Almacén", "TFAlbaranes"), v("Pedidos Almacén", "TFPedidos"),
          v("Generar Pedidos ", "TFSelPedidos"), v("Albaranes Recepción", "TFAlbProv"),
          v("Recalcular Pendientes", "TFRecalculoPendientes"), v("Recalcular Inventario", "TFRecalculoInventario"),
          v("Recalcular Stock Total", "TFRecalculaStocks"), v("Inicializar stocks", "TFInicializarStocks"),
          v("Importar Stocks desde CSV", "TFLecturaStocks"), v("Importar Tarifas Proveedores", "TFImportacionTarifas"),
          v("Crear Tarifa Proveedor", "TFCrearTarifa", true),
          v("Consultar Tarifas Proveedores", "TFTarifasProveedores"), v("Definir Márgenes", "TFMargenes"),
          v("Cambiar Precios", "TFCambiaPrecios")}},
        {QStringLiteral("&Gestión"),
         {v("Presupuestos de venta", "TFPresupuestos"), v("Pedidos de Venta", "TFPedidosClientes"),
          v("Albaranes de Venta", "TFAlbaranesVentas"), v("Facturas de Venta", "TFFacturas"),
          v("Albaranes Agencias", "TFAlbaranesAgencia"), v("Facturación de Albaranes", "TFFacturacionAlbaranes"),
          v("Generar Albaranes de Ventas", "TFGeneraAlbaranes"), v("Gestión de Efectos", "TFCartera"),
          v("Albaranes Envíos", "TFAlbaranesEnvio"), v("Albaranes Recepción", "TFAlbaranesRecepcion"),
          v("Facturas de Compra", "TFFactProv"), v("Movimientos Cajas", "TFConsultaCajas"),
          v("Movimientos Económicos", "TFMantenimientoMovimientos"),
          v("Entrada Rápida de Aparatos", "#EntradaRapida")}},
        {"&Informes",
         {v("Informes de Clientes", "TFSelClientes"), v("Informes de Proveedores", "TFSelProveedores"),
          v("Informes de  Ficheros Auxiliares", "#InformeAuxiliares"), v("Informes de Almacén", "#InformesAlmacen"),
          v("Informes Albaranes de Almacén", "TFImpAlbaranesAlmacen"),
          v("Pedidos a Proveedores", "TFSelPedidosAProveedores"), v("Informes de Taller", "TFSelReparaciones"),
          v("Informes Presupuestos de Venta", "TFSelPresupuestos"), v("Informes Pedidos Venta", "TFSelLisPedVentas"),
          v("Informes Albaranes de Venta", "TFSelAlbaranes"), v("Informes Facturas de Venta", "TFSelFacturas"),
          v("Informes Efectos", "TFSelEfectos"), v("Informes de Facturas de Compra", "TFSelCompras"),
          v("Informes de Caja", "TFSelCajas"), v("Informes Movimientos", "TFSelMovimientos"),
          v("Importar informes", "", true)}},
        {"&Utilidades",
         {v("Consultas SQL", "TFSQL"),
          v("Seleccionar Series Facturas", "TFSeleccionEmpresa"),
          v("Seleccionar Almacén", "TFSeleccionAlmacen"),
          v("Contadores Maestros", "TFContadores"),
          v("Contadores Series Documentos", "TFContadoresEmpresa"),
          v("Verificar Contadores", ""),
          v("Cambiar Contadores", "TFCambioSeries"),
          v("Cambiar Serie Documentos", "TFCambioSerieyNumerosFactura"),
          v("Eliminar Pedidos Almacén", "#EliminarPedidosAlmacen"),
          v("Eliminar Albaranes Almacén", "#EliminarAlbaranesAlmacen"),
          v("Eliminar Pedidos de Venta", "#EliminarPedidosVenta"),
          v("Eliminar Albaranes de Venta", "#EliminarAlbaranesVenta"),
          v("Eliminar Reparaciones del Histórico", "TFBorraHistorico"),
          v("Generar Cuentas Contabilidad", "TFGenerarCuentas"),
          v("Actualizar Subcuentas Facturas", "TFActualizarSubcuentasFacturas"),
          v("Regenerar Aparatos Clientes", "TFRegeneracionAparatosClientes"),
          v("Regenerar Modelos", "TFGeneraModelos"),
          v("Recalcular Vencimientos Facturas Ventas", "#RecalcularVencimientosVentas"),
          v("Recalcular Vencimientos Facturas Compras", "#RecalcularVencimientosCompras"),
          v("Generar Fichero de Efectos", "#GenerarFicheroEfectos"),
          v("Poner Nombre en depositario si está vacío", "#PonerDepositario"),
          v("Incidencias", "TFIncidencias"),
          v("Aperturas Cajon TPV", "TFAperturasCajon"),
          ItemMenu{QStringLiteral("Establecer Ordenador Principal"),
                   "#EstablecerOrdenadorPrincipal",
                   false,
                   "EstablecerMaestroCliente1",
                   {}}}},
        {QStringLiteral("&Configuración"),
         {v("Informes y Formatos Gráficos", "TFConfiguracionFormatos"),
          ItemMenu{"Formatos de Texto", "", true, {}, {}},
          ItemMenu{QStringLiteral("Formatos Electrónicos"),
                   "",
                   false,
                   {},
                   {v("Presupuesto Reparación", "#FormatoElectronico"), v("Factura Reparación", "#FormatoElectronico"),
                    v("Presupuesto Ventas", "#FormatoElectronico"), v("Factura Ventas", "#FormatoElectronico")}},
          v("Servidor SMS", "TFConfigSMS"),
          v("Mensajes SMS", "TFMantenimientoSMS"),
          v("E-Mails Standards", "TFMantenimientoEmails"),
          v("Parámetros del Programa", "TFParametros"),
          v("Cabeceras Empresas", "TFCabecerasEmpresas"),
          v("Textos Legales", "TFTextosLegales"),
          v("Personalizar Procesos", "TFPersonalizarProcesos"),
          v("Personalizar Estados", "TFEstados"),
          v("Configurar Alertas", "TFAlertas"),
          v("Cambiar Títulos Etiquetas", "TFTraduccion"),
          v("Tipos de IVA", "TFIVA"),
          v("Tipos de RE", "TFRE"),
          v("Tipos IRPF", "TFIRPF"),
          v("Impresoras Texto", ""),
          v("Definir Accesos", "TFAccesos"),
          v("Posiciones Almacén", "TFGenPosiciones"),
          v("Seleccionar Estilo", "#SeleccionarEstilo")}},
        {"&Ayuda",
         {v("Información", "#Informacion"), v("Indice", "#Indice"), v("Soporte Electrónico", "#SoporteElectronico")}},
    };
    return m;
}

// Derives an identifier from a caption and records it in `usados`, so that the next call with the
// same list avoids it. "A&lmacén" becomes "Almacen1": the ampersand is dropped, the accent is
// removed and the first free number is added.
QString NombreComponente(const QString& caption, QStringList& usados) {
    QString base;
    // Form D splits an accented letter into its base letter and a combining mark; the filter keeps
    // the ASCII letter and drops the mark, along with spaces and punctuation.
    for (const QChar c : caption.normalized(QString::NormalizationForm_D))
        if ((c.isLetterOrNumber() && c.unicode() < 128)) base += c;
    // A name may not start with a digit or be empty: a caption of symbols alone gives "N1", and "3
    // Meses" gives "N3Meses1".
    if (base.isEmpty() || base[0].isDigit()) base.prepend('N');
    for (int n = 1;; ++n) {
        const QString nombre = base + QString::number(n);
        // Names that differ only in case count as the same, so "MARCAS" after "Marcas" would
        // become "MARCAS2".
        if (!usados.contains(nombre, Qt::CaseInsensitive)) {
            usados << nombre;
            return nombre;
        }
    }
}

namespace {

// The menu's services, kept by the bar; each action carries its destination.
class EstadoMenu : public QObject {
public:
    // The bar is the parent and deletes this object with itself, so the services last as long as
    // the menus that use them.
    EstadoMenu(QMenuBar* bar, ServiciosMenu s) : QObject(bar), servicios(std::move(s)) {
        setObjectName("EstadoMenuPrincipal");
    }
    // Finds the state by its fixed object name among the bar's direct children. The class declares
    // no Q_OBJECT, so the type alone would not tell it from another QObject. Null for a null bar
    // or one whose menu has not been built.
    static EstadoMenu* de(QMenuBar* bar) {
        return bar ? bar->findChild<EstadoMenu*>("EstadoMenuPrincipal", Qt::FindDirectChildrenOnly) : nullptr;
    }
    // The state of the actions of `menu` itself (its submenus do this when shown).
    void actualiza(QMenu* menu) const {
        for (QAction* a : menu->actions()) {
            // An action that opens a submenu has no destination of its own and would end up
            // disabled, which would make the submenu unreachable.
            if (a->menu() || a->isSeparator()) continue;
            const QString destino = a->property("destino").toString();
            // Without a `disponible` service nothing counts as available and the items stay
            // disabled, whereas a missing `permitido` service restricts nothing.
            const bool hay = !destino.isEmpty() && servicios.disponible && servicios.disponible(destino);
            // Availability is asked by destination but permission by object name, so two items
            // that share a destination, like the four under "Formatos Electrónicos", can have
            // different rights.
            a->setEnabled(hay && (!servicios.permitido || servicios.permitido(a->objectName())));
        }
    }
    ServiciosMenu servicios;
};

// Adds the items to `menu` in table order and calls itself for submenus. An item's name is taken
// before those of its submenu, and all levels share `usados`, so names are unique over the whole
// bar and not just within one menu.
void anadeItems(QMenu* menu, const QList<ItemMenu>& items, QStringList& usados, EstadoMenu* estado) {
    for (const ItemMenu& i : items) {
        const QString nombre = i.nombre.isEmpty() ? NombreComponente(i.caption, usados) : i.nombre;
        // A fixed name is recorded so that later derived names avoid it. It takes the place of the
        // caption's own: "Establecer Ordenador Principal" is known as EstablecerMaestroCliente1,
        // not EstablecerOrdenadorPrincipal1.
        if (!i.nombre.isEmpty()) usados << i.nombre;
        QAction* a;
        if (!i.submenu.isEmpty()) {
            QMenu* sub = menu->addMenu(i.caption);
            a = sub->menuAction();
            anadeItems(sub, i.submenu, usados, estado);
        } else {
            a = menu->addAction(i.caption);
            // Kept on the action as a property because actualiza() sees only the actions, not the
            // table they came from.
            a->setProperty("destino", i.destino);
            const QString destino = i.destino;
            QObject::connect(a, &QAction::triggered, menu, [estado, destino] {
                // The service is looked up when the item is triggered; with none installed the
                // click does nothing.
                if (estado->servicios.ejecuta) estado->servicios.ejecuta(destino);
            });
        }
        // The access rights find items by this name; the action is the
        // window's child through its menu.
        a->setObjectName(nombre);
        // A hidden item is still created and still takes its name, so hiding or showing one does
        // not renumber the others.
        a->setVisible(!i.oculto);
    }
    // Asks the services again each time the menu opens, so a change in rights or availability
    // shows without rebuilding the bar.
    QObject::connect(menu, &QMenu::aboutToShow, estado, [estado, menu] { estado->actualiza(menu); });
    // Sets the first state before the menu is ever opened. It has to come after the loop, since it
    // reads the destination and the object name set there.
    estado->actualiza(menu);
}

}  // namespace

// Appends the menus to whatever the bar already holds, so it should run once per bar: a second
// call would add them all again.
void ConstruyeMenuPrincipal(QMenuBar* bar, ServiciosMenu servicios) {
    auto* estado = new EstadoMenu(bar, std::move(servicios));
    // One list for the whole bar; a list per menu would give both "Albaranes Recepción" items the
    // same name.
    QStringList usados;
    for (const MenuDef& m : MenuPrincipal()) {
        QMenu* menu = bar->addMenu(m.caption);
        QString nombre = NombreComponente(m.caption, usados);
        menu->setObjectName(nombre);
        // The top-level menu and its action both carry the name, while in anadeItems() a submenu's
        // name goes on its action only.
        menu->menuAction()->setObjectName(nombre);
        anadeItems(menu, m.items, usados, estado);
    }
}

// Refreshes all menus at once instead of waiting for each to open. The search is recursive, so
// submenus are included; a bar without a built menu is left alone.
void ActualizaMenuPrincipal(QMenuBar* bar) {
    const EstadoMenu* estado = EstadoMenu::de(bar);
    if (!estado) return;
    for (QMenu* menu : bar->findChildren<QMenu*>()) estado->actualiza(menu);
}

}  // namespace registry
