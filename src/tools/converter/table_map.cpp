/*
 * Holds the fixed import plan as static tables and answers questions about it: which source goes
 * to which target, in what order, under what column names and with which generator. MapaTablas
 * turns the static rows into FilaMapa values, and FilasLista builds its captions from that result,
 * so both use the same spelling for the one source whose name varies. CampoDestino and
 * GeneradorDelMapa take target table names, not source names. Nothing here reads or writes rows,
 * and no state is kept between calls; the folder is consulted only to see whether certain tables
 * exist.
 */
#include "tools/converter/table_map.h"

#include "platform/files/paradox_table.h"

namespace converter {

namespace {

// Static form of a FilaMapa row. No pointer may be null, since MapaTablas and GeneradorDelMapa
// read the first character of origen and generador without a check; "nothing here" is written as
// an empty string.
struct Fila {
    const char* origen;
    const char* destino;
    bool vaciar;
    const char* generador;
};

constexpr bool E = true;   // empties the target first
constexpr bool A = false;  // appends to it

// Row 52's source is the name variant of the folder.
constexpr const char* kVariante = "";

// Row order matters where two rows share a target. The Historico row comes first with E and the
// current one follows with A, so CABECERAS_FACTURAS is emptied, filled from
// HistoricoCabecerasFacturas and then extended from CabecerasFacturas; swapping the two would
// discard the current rows. In such pairs a generator, if there is one, stands on the second row.
// USUARIOS has a single row, marked A, so nothing in the map asks for it to be emptied. A row
// added at the end also shifts what kFinalDelMapa cuts off.
const Fila kMapa[] = {
    {"Accesos", "ACCESOS", E, "ACCESOS_ID_GEN"},
    {"Agencias", "AGENCIAS", E, ""},
    {"AlbaranesEnvio", "ALBARANES_ENVIO", E, ""},
    {"AlbaranesRecepcion", "ALBARANES_RECEPCION", E, ""},
    {"AlbaranesSalida", "ALBARANES_SALIDA", E, ""},
    {"AlbaranesProveedoresVencimientos", "ALB_PROV_VENTOS", E, "ALB_PROV_VENTOS_ID_GEN"},
    {"Almacenes", "ALMACENES", E, "ALMACENES_ID_GEN"},
    {"Articulos", "ARTICULOS", E, ""},
    {"ArticulosDocumentos", "ARTICULOS_DOCUMENTOS", E, "ARTICULOS_DOCUMENTOS_ID_GEN"},
    {"ArticulosInventario", "ARTICULOS_INVENTARIO", E, ""},
    {"ArticulosModelos", "ARTICULOS_MODELOS", E, ""},
    {"ArticulosProveedores", "ARTICULOS_PROVEEDORES", E, ""},
    {"ArticulosSeries", "ARTICULOS_SERIES", E, ""},
    {"CabecerasAlbaranes", "CABECERAS_ALBARANES", E, ""},
    {"CabecerasAlbaranesAlmacen", "CABECERAS_ALBARANES_ALMACEN", E, ""},
    {"CabecerasAlbaranesEntrada", "CABECERAS_ALBARANES_ENTRADA", E, ""},
    {"CabecerasPedidos", "CABECERAS_PEDIDOS", E, ""},
    {"CabecerasPresupuestos", "CABECERAS_PRESUPUESTOS", E, ""},
    {"Clientes", "CLIENTES", E, ""},
    {"ClientesAparatos", "CLIENTES_APARATOS", E, ""},
    {"ClientesDirecciones", "CLIENTES_DIRECCIONES", E, ""},
    {"Comerciales", "COMERCIALES", E, ""},
    {"Condiciones", "CONDICIONES", E, ""},
    {"CondicionesTipos", "CONDICIONES_TIPOS", E, ""},
    {"Configuracion", "CONFIGURACION", E, ""},
    {"Contadores", "CONTADORES", E, ""},
    {"ContadoresSeries", "CONTADORES_SERIES", E, ""},
    {"CuentasRemesas", "CUENTAS_REMESAS", E, ""},
    {"DatosEmpresa", "DATOS_EMPRESA", E, ""},
    {"DescuentosFamilia", "DESCUENTOS_FAMILIA", E, "DESCUENTOS_FAMILIA_ID_GEN"},
    {"DistritosPostales", "DISTRITOS_POSTALES", E, ""},
    {"Documentos", "DOCUMENTOS", E, ""},
    {"Efectos", "EFECTOS", E, "EFECTOS_ID_GEN"},
    {"Emails", "EMAILS", E, ""},
    {"Empresas", "EMPRESAS", E, ""},
    {"Estados", "ESTADOS", E, ""},
    {"EstadosPedidosMaterial", "ESTADOS_PEDIDOS_MATERIAL", E, ""},
    {"Etiart", "ETIART", E, "ETIART_ID_GEN"},
    {"Etiquetas", "ETIQUETAS", E, "ETIQUETAS_ID_GEN"},
    {"FacturasProveedores", "FACTURAS_PROVEEDORES", E, ""},
    {"FacturasProveedoresVencimientos", "FACTURAS_PROVEEDORES_VTOS", E, "FACTURAS_PRO_VTO_ID_GEN"},
    {"Familias", "FAMILIAS", E, ""},
    {"FormasDePago", "FORMAS_DE_PAGO", E, ""},
    {"GeneradorPosiciones", "GENERADOR_POSICIONES", E, ""},
    {"HistoricoCabecerasFacturas", "CABECERAS_FACTURAS", E, ""},
    {"CabecerasFacturas", "CABECERAS_FACTURAS", A, ""},
    {"HistoricoLineasFacturas", "LINEAS_FACTURAS", E, ""},
    {"LineasFacturas", "LINEAS_FACTURAS", A, "LINEAS_FACTURAS_ID_GEN"},
    {"HistoricoFacturasClientesVencimientos", "FACTURAS_CLIENTES_VENCIMIENTOS", E, ""},
    {"FacturasClientesVencimientos", "FACTURAS_CLIENTES_VENCIMIENTOS", A, "FACTURAS_CLI_VEN_ID_GEN"},
    {"HistoricoLineasPresupuestosReparacion", "LINEAS_PRES_REP", E, ""},
    {kVariante, "LINEAS_PRES_REP", A, "LINEAS_PRES_REP_ID_GEN"},
    {"HistoricoLineasReparacion", "LINEAS_REPARACION", E, ""},
    {"LineasReparacion", "LINEAS_REPARACION", A, "LINEAS_REPARACION_ID_GEN"},
    {"HistoricoReparaciones", "REPARACIONES", E, ""},
    {"Reparaciones", "REPARACIONES", A, ""},
    {"HistoricoReparacionesDocumentos", "REPARACIONES_DOC", E, ""},
    {"ReparacionesDocumentos", "REPARACIONES_DOC", A, "REPARACIONES_DOC_ID_GEN"},
    {"HistoricoReparacionesEstados", "REPARACIONES_EST", E, ""},
    {"ReparacionesEstados", "REPARACIONES_EST", A, "REPARACIONES_EST_ID_GEN"},
    {"HistoricoReparacionesIncidencias", "REPARACIONES_INC", E, ""},
    {"ReparacionesIncidencias", "REPARACIONES_INC", A, "REPARACIONES_INC_ID_GEN"},
    {"HistoricoReparacionesMovimientos", "REPARACIONES_MOV", E, ""},
    {"ReparacionesMovimientos", "REPARACIONES_MOV", A, "REPARACIONES_MOV_ID_GEN"},
    {"Incidencias", "INCIDENCIAS", E, ""},
    {"LineasAlbaranes", "LINEAS_ALBARANES", E, "LINEAS_ALBARANES_ID_GEN"},
    {"LineasAlbaranesAlmacen", "LINEAS_ALBARANES_ALM", E, "LINEAS_ALBARANES_ALM_ID_GEN"},
    {"LineasAlbaranesAlmacenSerie", "LINEAS_ALBARANES_ALM_SER", E, ""},
    {"LineasAlbaranesEntrada", "LINEAS_ALBARANES_ENTRADA", E, "LINEAS_ALBARANES_ENTRADA_ID_GEN"},
    {"LineasAlbaranesEntradaSeries", "LINEAS_ALBARANES_ENT_SER", E, ""},
    {"LineasAlbaranesEnvio", "LINEAS_ALBARANES_ENV", E, "LINEAS_ALBARANES_ENV_ID_GEN"},
    {"LineasAlbaranesRecepcion", "LINEAS_ALBARANES_REC", E, "LINEAS_ALBARANES_REC_ID_GEN"},
    {"LineasAlbaranesSalida", "LINEAS_ALBARANES_SAL", E, "LINEAS_ALBARANES_SAL_ID_GEN"},
    {"LineasFacturasProveedores", "LINEAS_FACTURAS_PRO", E, "LINEAS_FACTURAS_PRO_ID_GEN"},
    {"LineasPedidos", "LINEAS_PEDIDOS", E, "LINEAS_PEDIDOS_ID_GEN"},
    {"LineasPedidosMaterial", "LINEAS_PEDIDOS_MAT", E, "LINEAS_PEDIDOS_MAT_ID_GEN"},
    {"LineasPedidosMaterialSerie", "LINEAS_PEDIDOS_MAT_SER", E, ""},
    {"LineasPresupuestos", "LINEAS_PRESUPUESTOS", E, "LINEAS_PRESUPUESTOS_ID_GEN"},
    {"Logins", "LOGINS", E, "LOGINS_ID_GEN"},
    {"Marcas", "MARCAS", E, ""},
    {"Margenes", "MARGENES", E, ""},
    {"Modelos", "MODELOS", E, ""},
    {"Movimientos", "MOVIMIENTOS", E, "MOVIMIENTOS_ID_GEN"},
    {"MovimientosCajas", "MOVIMIENTOS_CAJAS", E, "MOVIMIENTOS_CAJAS_ID_GEN"},
    {"NombresAlmacenes", "NOMBRES_ALMACENES", E, ""},
    {"Operarios", "OPERARIOS", E, ""},
    {"Origenes", "ORIGENES", E, ""},
    {"Paises", "PAISES", E, ""},
    {"PedidosEtco", "PEDIDOS_ETCO", E, "PEDIDOS_ETCO_ID_GEN"},
    {"phAreasNegocio", "PHAREAS_NEGOCIO", E, ""},
    {"phAreasNegocioModelos", "PHAREAS_NEGOCIO_MODELOS", E, ""},
    {"phArTypes", "PHAR_TYPES", E, ""},
    {"phClaimModels", "PHCLAIM_MODELS", E, ""},
    {"phCTG", "PHCTG", E, ""},
    {"phSustitutos", "PHSUSTITUTOS", E, ""},
    {"phTarifasECS", "PHTARIFAS_ECS", E, ""},
    {"Planner", "PLANNER", E, ""},
    {"PlannerRecursos", "PLANNER_RECURSOS", E, ""},
    {"Preferencias", "PREFERENCIAS", E, ""},
    {"Procesos", "PROCESOS", E, ""},
    {"Proveedores", "PROVEEDORES", E, ""},
    {"Remesas", "REMESAS", E, ""},
    {"RES3000", "RES3000", E, ""},
    {"SERIES", "SERIES", E, ""},
    {"Situaciones", "SITUACIONES", E, ""},
    {"SMS", "SMS", E, ""},
    {"TextoLegal", "TEXTO_LEGAL", E, "TEXTO_LEGAL_ID_GEN"},
    {"Tiendas", "TIENDAS", E, ""},
    {"TiposAveria", "TIPOS_AVERIA", E, ""},
    {"TiposAviso", "TIPOS_AVISO", E, ""},
    {"TiposDeAparatos", "TIPOS_DE_APARATOS", E, ""},
    {"TiposDeIVA", "TIPOS_DE_IVA", E, ""},
    {"TiposDeRE", "TIPOS_DE_RE", E, ""},
    {"TiposDocumentos", "TIPOS_DOCUMENTOS", E, ""},
    {"TiposEstadosEfectos", "TIPOS_ESTADOS_EFECTOS", E, ""},
    {"TiposFunciones", "TIPOS_FUNCIONES", E, ""},
    {"TiposIncidencias", "TIPOS_INCIDENCIAS", E, ""},
    {"TiposReparacion", "TIPOS_REPARACION", E, ""},
    {"TiposSituacion", "TIPOS_SITUACION", E, ""},
    {"TipoIRPF", "TIPO_IRPF", E, ""},
    {"TrabajosStandard", "TRABAJOS_STANDARD", E, ""},
    {"CabeceraPedidoMaterial", "CABECERA_PEDIDO_MATERIAL", E, ""},
    {"csClaimModels", "CS_CLAIM_MODELS", E, ""},
    {"Traducciones", "TRADUCCIONES", E, ""},
    {"Usuarios", "USUARIOS", A, ""},
};

// Kept apart from kMapa, so MapaTablas never returns these and GeneradorDelMapa finds no generator
// for them. REPARACION here is a different table from the map's REPARACIONES.
const char* const kIRIS[] = {"Condicion", "Defecto", "REPARACION", "SECCION", "SINTOMA", "SINTOMA1", "SINTOMA2"};

// The map's last five rows close the list in another order, with the IRIS
// tables among them.
constexpr int kFinalDelMapa = 5;
// Must name each of the map rows that kFinalDelMapa cuts off, or that row would have no caption.
// The seven capitalised names are the targets TablasIRIS produces, in the same order.
const char* const kFinalDeLista[] = {"Traducciones",
                                     "Usuarios",
                                     "CONDICION",
                                     "DEFECTO",
                                     "REPARACION",
                                     "SECCION",
                                     "SINTOMA",
                                     "SINTOMA1",
                                     "SINTOMA2",
                                     "TrabajosStandard",
                                     "CabeceraPedidoMaterial",
                                     "csClaimModels"};

// The pairs whose two list rows depend on the current table's file.
const char* const kParesOpcionales[] = {"ReparacionesDocumentos", "ReparacionesEstados", "ReparacionesIncidencias",
                                        "ReparacionesMovimientos"};

// Asks the folder again on every call, so two answers can differ if files come or go in between.
bool existe(const QString& carpeta, const QString& tabla) {
    return !files::ParadoxTable::findTable(carpeta, tabla).isEmpty();
}

}  // namespace

// If both spellings are present, the first one wins. If neither is, the second is still returned,
// so the result is no proof that the table exists.
QString NombreLineasPresupuestoRep(const QString& carpeta) {
    return existe(carpeta, "LineasPresupuestoReparacion") ? QStringLiteral("LineasPresupuestoReparacion")
                                                          : QStringLiteral("LineasPresupuestosReparacion");
}

// Returns every row whether or not its source is in the folder; a caller has to cope with missing
// tables itself.
std::vector<FilaMapa> MapaTablas(const QString& carpeta) {
    std::vector<FilaMapa> mapa;
    for (const Fila& f : kMapa) {
        // An empty origen marks the source whose name depends on the folder; any other is taken
        // literally.
        QString origen = *f.origen ? QString::fromLatin1(f.origen) : NombreLineasPresupuestoRep(carpeta);
        mapa.push_back({origen, QString::fromLatin1(f.destino), f.vaciar, QString::fromLatin1(f.generador)});
    }
    return mapa;
}

// The source keeps its spelling and the target is its upper case: "Condicion" goes to "CONDICION".
// The same vaciar applies to all the rows, and generador stays empty.
std::vector<FilaMapa> TablasIRIS(bool vaciar) {
    std::vector<FilaMapa> t;
    for (const char* n : kIRIS) t.push_back({QString::fromLatin1(n), QString::fromLatin1(n).toUpper(), vaciar, {}});
    return t;
}

// Captions don't line up with MapaTablas by index: some map rows are left out, three captions have
// no map row, and the end is reordered. Match them by name. With all the optional tables present
// there are 120 + 3 + 12 = 135 captions, and each missing one takes away two.
QStringList FilasLista(const QString& carpeta) {
    QStringList filas;
    const auto mapa = MapaTablas(carpeta);
    // With 125 rows this stops after index 119, TipoIRPF. Adding to i instead of subtracting from
    // the unsigned size avoids a wrap-around if the map were ever shorter than the tail.
    for (size_t i = 0; i + kFinalDelMapa < mapa.size(); ++i) {
        const QString& t = mapa[i].origen;
        bool fuera = false;
        for (const char* par : kParesOpcionales) {
            const QString actual = QString::fromLatin1(par);
            // The history row is judged by the current table's file, not its own: without
            // ReparacionesEstados, HistoricoReparacionesEstados loses its caption too, even if its
            // file is there. The name is compared first, so the folder is searched only for rows
            // of these pairs.
            if ((t == actual || t == "Historico" + actual) && !existe(carpeta, actual)) fuera = true;
        }
        if (!fuera) filas << t;
        // Alertas, and Provincias and Pueblos below, are captions only; their place in the list
        // hangs on the row just handled.
        if (t == "AlbaranesProveedoresVencimientos") filas << "Alertas";
        if (t == "Proveedores")
            filas << "Provincias"
                  << "Pueblos";
    }
    for (const char* t : kFinalDeLista) filas << QString::fromLatin1(t);
    return filas;
}

// Expects the target table's name: "TIPOS_DE_IVA" finds its rename, "TiposDeIVA" doesn't.
QString CampoDestino(const QString& tablaDestino, const QString& campoOrigen) {
    struct Renombre {
        const char* tabla;  // null: any table
        const char* origen;
        const char* destino;
    };
    // Apply these once, to source names only, because some results are themselves source names. In
    // REPARACIONES, PORCENTAJE_RE_GARANTIA becomes RE_GARANTIA, while a source RE_GARANTIA becomes
    // TIPO_RE_GARANTIA; a second pass would merge the two columns.
    static const Renombre kRenombres[] = {
        {nullptr, "PASSWORD", "CONTRASENYA"},
        {"REPARACIONES", "TIPO_IVA_CLIENTE", "TIPO_IVA"},
        {"REPARACIONES", "IVA_CLIENTE", "IVA"},
        {"REPARACIONES", "PORCENTAJE_RE_CLIENTE", "RE"},
        {"REPARACIONES", "PORCENTAJE_RE_GARANTIA", "RE_GARANTIA"},
        {"REPARACIONES", "RE_CLIENTE", "TIPO_RE_CLIENTE"},
        {"REPARACIONES", "RE_GARANTIA", "TIPO_RE_GARANTIA"},
        {"LINEAS_ALBARANES_ALM_SER", "SERIE", "NSERIE"},
        {"TIPOS_DE_IVA", "TIPO_IVA", "TIPO"},
        {"FAMILIAS", "FAMILIA", "FAMILA"},
    };
    // The first match wins, so a rule for any table placed ahead of a specific one for the same
    // column would hide it.
    for (const Renombre& r : kRenombres) {
        if (r.tabla && tablaDestino.compare(QLatin1String(r.tabla), Qt::CaseInsensitive) != 0) continue;
        if (campoOrigen.compare(QLatin1String(r.origen), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(r.destino);
    }
    return campoOrigen.toUpper();
}

// The names equal the origen values MapaTablas gives for the same folder, including the variable
// one, so the two can be compared directly. The order isn't the map's.
QStringList TablasActualesDeReparacion(const QString& carpeta) {
    return {"Reparaciones",           "LineasReparacion",        NombreLineasPresupuestoRep(carpeta),
            "ReparacionesDocumentos", "ReparacionesIncidencias", "ReparacionesEstados",
            "ReparacionesMovimientos"};
}

// Rows without a generator are passed over rather than ending the search: for LINEAS_FACTURAS the
// history row has none, and the current row then gives LINEAS_FACTURAS_ID_GEN.
QString GeneradorDelMapa(const QString& destino) {
    for (const Fila& f : kMapa)
        if (*f.generador && destino.compare(QLatin1String(f.destino), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(f.generador);
    return {};
}

}  // namespace converter
