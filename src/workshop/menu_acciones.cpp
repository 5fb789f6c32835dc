/*
 * Builds the main menu bar and the options pop-up from two constant tables. ConstruyeMenuPrincipal
 * takes its table menu by menu and hands the entries to anadeItems, which turns them into actions
 * and calls itself for a nested submenu. One list of used names runs through the whole build, so
 * that NombreComponente can number repeated captions apart; the names therefore depend on the
 * order of the table. The caller's callbacks decide which items are enabled and receive the
 * destination of a click. The options pop-up sets no component names and passes on a key action
 * instead of a destination.
 */
#include "workshop/menu_acciones.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace workshop {

namespace {
// Short form for a plain entry. It leaves the component name empty, so the name is made from the
// caption, and leaves the submenu empty, so the entry becomes an action. Entries that need a fixed
// name or a submenu are written out as ItemMenu.
ItemMenu v(const char* caption, const char* destino, bool oculto = false) {
    return ItemMenu{QString::fromUtf8(caption), QString::fromUtf8(destino), oculto, {}, {}};
}
}  // namespace

// The order of the entries is part of the data, because equal captions are numbered as they come.
// "Albaranes Recepción" stands in two menus: the one under Almacén becomes AlbaranesRecepcion1 and
// the one under Gestión AlbaranesRecepcion2. Swapping them, or putting another entry with that
// caption before them, would move stored access rights to a different item. Hidden entries take a
// name as well.
const QList<MenuDef>& MenuPrincipal() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QList<MenuDef> m = {
        {"&Auxiliares",
         {v("Clientes", "TFClientes"), v("Condiciones Comerciales", "#CondicionesComerciales"),
          v("Tiendas", "TFTiendas"), v("Proveedores", "TFProveedores"), v("Agencias", "TFAgencias"),
          v("Origenes", "TFOrigenes"), v("Operarios", "TFOperarios"), v("Comerciales", "TFComerciales"),
          v("Formas de Pago", "TFFormasDePago"), v("Tipos de Aparatos", "TFTIposDeAparato"),
          v("Marcas", "TFMarcas"), v("Modelos", "TFModelos"), v("Trabajos Standard", "TFTrabajosStandard"),
          v("Averías Standard", "TFTiposAveria"), v("Posiciones Standard", "TFTiposSituacion"),
          v("Códigos Postales", "TFCodigosPostales"), v("Documentos", "TFDocumentos"),
          v("Tipos de Incidencias", "TFTiposIncidencias"),
          v("Tipos Movimientos Reparaciones", "TFTiposMovimientosReparaciones")}},
        {QString::fromUtf8("A&lmacén"),
         {v("Artículos", "TFRMArticulos"), v("Familias", "TFFamilias"), v("Almacenes", "TFAlmacenes"),
          v("Albaranes de Almacén", "TFAlbaranes"), v("Pedidos Almacén", "TFPedidos"),
          v("Generar Pedidos ", "TFSelPedidos"), v("Albaranes Recepción", "TFAlbProv"),
          v("Recalcular Pendientes", "TFRecalculoPendientes"),
          v("Recalcular Inventario", "TFRecalculoInventario"),
          v("Recalcular Stock Total", "TFRecalculaStocks"), v("Inicializar stocks", "TFInicializarStocks"),
          v("Importar Stocks desde CSV", "TFLecturaStocks"),
          v("Importar Tarifas Proveedores", "TFImportacionTarifas"),
          v("Crear Tarifa Proveedor", "TFCrearTarifa", true),
          v("Consultar Tarifas Proveedores", "TFTarifasProveedores"), v("Definir Márgenes", "TFMargenes"),
          v("Cambiar Precios", "TFCambiaPrecios")}},
        {QString::fromUtf8("&Gestión"),
         {v("Presupuestos de venta", "TFPresupuestos"), v("Pedidos de Venta", "TFPedidosClientes"),
          v("Albaranes de Venta", "TFAlbaranesVentas"), v("Facturas de Venta", "TFFacturas"),
          v("Albaranes Agencias", "TFAlbaranesAgencia"),
          v("Facturación de Albaranes", "TFFacturacionAlbaranes"),
          v("Generar Albaranes de Ventas", "TFGeneraAlbaranes"), v("Gestión de Efectos", "TFCartera"),
          v("Albaranes Envíos", "TFAlbaranesEnvio"), v("Albaranes Recepción", "TFAlbaranesRecepcion"),
          v("Facturas de Compra", "TFFactProv"), v("Movimientos Cajas", "TFConsultaCajas"),
          v("Movimientos Económicos", "TFMantenimientoMovimientos"),
          v("Entrada Rápida de Aparatos", "#EntradaRapida")}},
        {"&Informes",
         {v("Informes de Clientes", "TFSelClientes"), v("Informes de Proveedores", "TFSelProveedores"),
          v("Informes de  Ficheros Auxiliares", "#InformeAuxiliares"),
          v("Informes de Almacén", "#InformesAlmacen"),
          v("Informes Albaranes de Almacén", "TFImpAlbaranesAlmacen"),
          v("Pedidos a Proveedores", "TFSelPedidosAProveedores"), v("Informes de Taller", "TFSelReparaciones"),
          v("Informes Presupuestos de Venta", "TFSelPresupuestos"),
          v("Informes Pedidos Venta", "TFSelLisPedVentas"), v("Informes Albaranes de Venta", "TFSelAlbaranes"),
          v("Informes Facturas de Venta", "TFSelFacturas"), v("Informes Efectos", "TFSelEfectos"),
          v("Informes de Facturas de Compra", "TFSelCompras"), v("Informes de Caja", "TFSelCajas"),
          v("Informes Movimientos", "TFSelMovimientos"), v("Importar informes", "", true)}},
        {"&Utilidades",
         {v("Consultas SQL", "TFSQL"), v("Seleccionar Series Facturas", "TFSeleccionEmpresa"),
          v("Seleccionar Almacén", "TFSeleccionAlmacen"), v("Contadores Maestros", "TFContadores"),
          v("Contadores Series Documentos", "TFContadoresEmpresa"), v("Verificar Contadores", ""),
          v("Cambiar Contadores", "TFCambioSeries"), v("Cambiar Serie Documentos", "TFCambioSerieyNumerosFactura"),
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
          v("Incidencias", "TFIncidencias"), v("Aperturas Cajon TPV", "TFAperturasCajon"),
          ItemMenu{QString::fromUtf8("Establecer Ordenador Principal"), "#EstablecerOrdenadorPrincipal", false,
                   "EstablecerMaestroCliente1", {}}}},
        {QString::fromUtf8("&Configuración"),
         {v("Informes y Formatos Gráficos", "TFConfiguracionFormatos"),
          ItemMenu{"Formatos de Texto", "", true, {}, {}},
          ItemMenu{QString::fromUtf8("Formatos Electrónicos"), "", false, {},
                   {v("Presupuesto Reparación", "#FormatoElectronico"), v("Factura Reparación", "#FormatoElectronico"),
                    v("Presupuesto Ventas", "#FormatoElectronico"), v("Factura Ventas", "#FormatoElectronico")}},
          v("Servidor SMS", "TFConfigSMS"), v("Mensajes SMS", "TFMantenimientoSMS"),
          v("E-Mails Standards", "TFMantenimientoEmails"), v("Parámetros del Programa", "TFParametros"),
          v("Cabeceras Empresas", "TFCabecerasEmpresas"), v("Textos Legales", "TFTextosLegales"),
          v("Personalizar Procesos", "TFPersonalizarProcesos"), v("Personalizar Estados", "TFEstados"),
          v("Configurar Alertas", "TFAlertas"), v("Cambiar Títulos Etiquetas", "TFTraduccion"),
          v("Tipos de IVA", "TFIVA"), v("Tipos de RE", "TFRE"), v("Tipos IRPF", "TFIRPF"),
          v("Impresoras Texto", ""), v("Definir Accesos", "TFAccesos"),
          v("Posiciones Almacén", "TFGenPosiciones"), v("Seleccionar Estilo", "#SeleccionarEstilo")}},
        {"&Ayuda",
         {v("Información", "#Informacion"), v("Indice", "#Indice"),
          v("Soporte Electrónico", "#SoporteElectronico")}},
    };
    return m;
}

// `usados` holds the names given so far and gets the new one added. Names are unique only among
// calls that share the same list, so a whole menu has to be built with one.
QString NombreComponente(const QString& caption, QStringList& usados) {
    QString base;
    // Form D splits an accented letter into its base letter and a combining mark. The mark is not
    // ASCII and drops out, as do spaces, hyphens and the "&" of the keyboard mnemonic: "A&lmacén"
    // gives "Almacen" and "E-Mails Standards" gives "EMailsStandards".
    for (const QChar c : caption.normalized(QString::NormalizationForm_D))
        if ((c.isLetterOrNumber() && c.unicode() < 128)) base += c;
    // A component name can't be empty or begin with a digit. A caption without usable characters
    // ends up as "N1", and one such as "3 Cajas" as "N3Cajas1".
    if (base.isEmpty() || base[0].isDigit()) base.prepend('N');
    // The number is always added, even to the first use of a caption, so "Clientes" gives
    // "Clientes1". The loop ends at the first number not in the list.
    for (int n = 1;; ++n) {
        const QString nombre = base + QString::number(n);
        // Case is ignored, so two captions that differ only in capitals still get different
        // numbers.
        if (!usados.contains(nombre, Qt::CaseInsensitive)) {
            usados << nombre;
            return nombre;
        }
    }
}

namespace {
// Adds the entries to `menu` in table order. The recursion passes the same `usados` down, so names
// are unique across all menus and not just within one submenu.
void anadeItems(QMenu* menu, const QList<ItemMenu>& items, QStringList& usados,
                const std::function<bool(const QString&)>& disponible,
                const std::function<void(const QString&)>& ejecuta) {
    for (const ItemMenu& i : items) {
        // The name is taken before a submenu is filled, so a parent gets its number ahead of its
        // children.
        const QString nombre = i.nombre.isEmpty() ? NombreComponente(i.caption, usados) : i.nombre;
        // NombreComponente records the names it makes, but a fixed name must be recorded here.
        // Otherwise a later caption could be given the same one: with "EstablecerMaestroCliente1"
        // in the list, a caption "Establecer Maestro Cliente" would get the number 2.
        if (!i.nombre.isEmpty()) usados << i.nombre;
        QAction* a;
        // An entry with a submenu has no click of its own, and its `destino` is not looked at. Its
        // action is the one Qt makes for the submenu, so that the name and visibility set below
        // apply to it too.
        if (!i.submenu.isEmpty()) {
            QMenu* sub = menu->addMenu(i.caption);
            a = sub->menuAction();
            anadeItems(sub, i.submenu, usados, disponible, ejecuta);
        } else {
            a = menu->addAction(i.caption);
            // Asked once, while the menu is built; a destination that becomes available later does
            // not enable the item by itself. An empty destination is never passed to `disponible`,
            // and without a `disponible` callback the plain items all stay disabled.
            a->setEnabled(!i.destino.isEmpty() && disponible && disponible(i.destino));
            const QString destino = i.destino;
            // The click comes long after this function has returned, so the lambda holds its own
            // copies of the callback and the destination; references to the parameters would
            // dangle. With `menu` as the context object, Qt drops the connection when the menu is
            // destroyed.
            QObject::connect(a, &QAction::triggered, menu, [ejecuta, destino] {
                if (ejecuta) ejecuta(destino);
            });
        }
        // The access rights find items by this name; the action is the
        // window's child through its menu.
        a->setObjectName(nombre);
        // A hidden entry is still created and named, so it can be found by name and the numbering
        // of the entries after it does not change.
        a->setVisible(!i.oculto);
    }
}
}  // namespace

// Appends to whatever `bar` already holds and does not clear it, so a second call on the same bar
// would add the menus again.
void ConstruyeMenuPrincipal(QMenuBar* bar, const std::function<bool(const QString&)>& disponible,
                            const std::function<void(const QString&)>& ejecuta) {
    // Starts empty on each call, so that a rebuilt menu gets the same names as before.
    QStringList usados;
    for (const MenuDef& m : MenuPrincipal()) {
        QMenu* menu = bar->addMenu(m.caption);
        QString nombre = NombreComponente(m.caption, usados);
        // The menu and its action in the bar are separate objects. Both get the name, so a search
        // for either kind finds it: "&Ayuda" is Ayuda1 in both.
        menu->setObjectName(nombre);
        menu->menuAction()->setObjectName(nombre);
        anadeItems(menu, m.items, usados, disponible, ejecuta);
    }
}

// The order here is the order shown in the pop-up. The key label is not stored in the table;
// ConstruyeMenuOpciones asks the key map for it through EtiquetaTecla.
const QList<ItemOpcion>& MenuOpciones() {
    using A = AccionTecla;
    static const QList<ItemOpcion> o = {
        {"Buscar Reparación", A::BuscaPorCampo},
        {"Buscar Reparación por Código de Barras", A::BuscaPorCodigoBarras},
        {"Buscar Reparación por Número", A::BuscaPorNumero},
        {"Buscar Reparación por Nombre", A::BuscaPorNombre},
        {"Mostrar Factura", A::MostrarFactura},
        {"Mostrar Efectos", A::MostrarEfectos},
        {"Mostrar  Pedidos", A::MostrarPedidos},
        {"Mostrar Albarán", A::MostrarAlbaran},
        {"Mostrar Albarán Garantía", A::MostrarAlbaranGarantia},
        {"Mostar Notas y Pagos Cliente", A::NotasCliente},
        {"Mostrar Artículo", A::MostrarArticulo},
        {"Mostrar Cliente", A::MostrarCliente},
        {"Mostrar Caja", A::MostrarCaja},
        {"Mostrar Seguimiento", A::MostrarSeguimiento},
        {"Registrar Incidencia", A::RegistrarIncidencia},
        {"Imprimir Formato Gráfico", A::ImprimeReparacion},
        {"Entrada Artículo Rápida", A::EntradaArticulo},
        {"Mostrar Aparatos en Taller", A::AparatosCompatibles},
    };
    return o;
}

// Every table entry becomes an enabled action that hands its key action to `ejecuta`. Like the
// main menu, it appends without clearing, so the menu should come in empty.
void ConstruyeMenuOpciones(QMenu* menu, const std::function<void(AccionTecla)>& ejecuta) {
    for (const ItemOpcion& o : MenuOpciones()) {
        // "\t" puts the key in the shortcut column without binding it.
        QAction* a = menu->addAction(o.caption + "\t" + EtiquetaTecla(o.accion));
        const AccionTecla accion = o.accion;
        QObject::connect(a, &QAction::triggered, menu, [ejecuta, accion] {
            if (ejecuta) ejecuta(accion);
        });
    }
    // Ctrl+K, shown as the item's caption has it; no action of its own.
    QAction* agencia = menu->addAction(QString::fromUtf8("Mostar Albarán de Agencia\tCtrl+K"));
    // Nothing is connected to this entry, so it is shown greyed out rather than as a click without
    // effect.
    agencia->setEnabled(false);
}

}  // namespace workshop
