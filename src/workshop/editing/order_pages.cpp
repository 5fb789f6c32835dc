/*
 * Builds the order's tab pages from tables of fields and grids, binds their controls to the data
 * module and runs the business rules as the user moves through them. Tabs start empty; a page is
 * filled when it is first shown or when one of its controls is asked for, and lists or actions
 * that arrive earlier wait until then. Focus events pass through one event filter, which turns
 * them into an entry or an exit of a field; an exit stores the text first and then calls the
 * rules. Grids report the cells and the focus they lose, and also decide which dataset the
 * navigator serves.
 */
#include "workshop/editing/order_pages.h"

#include "common/parameters.h"
#include "core/registry/openers.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/areas/sales.h"
#include "platform/db/query.h"
#include "platform/ui/bound_editors.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QPlainTextEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>

namespace workshop {

namespace {

// Chooses the control that llenaPagina makes for a field. Texto and SoloLectura share the same
// edit, the second one fixed as read-only; Combo and Lista share the same combo, and only Combo
// accepts typed text.
enum class Tipo { Texto, SoloLectura, Memo, Fecha, Marca, Combo, Lista, Radio };

// One row per control, laid out in table order. `pagina` is the tab's index in kPaginas and
// `grupo` the exact caption of its box: rows with the same page and caption land in the same box
// even when they are apart in the table, and a new caption opens a new box.
struct CampoDef {
    int pagina;
    const char* grupo;
    const char* campo;
    const char* titulo;
    Tipo tipo = Tipo::Texto;
    const char* opciones = "";  // radio groups: "valor=Título|..."
};

// The stored value stands before "=" and the caption after it, so "2=Garantía" shows "Garantía"
// and stores "2".
const char* kQuien = "1=Cliente|2=Garantía|3=Propia";

// The order's own fields, page by page and group by group.
const CampoDef kCampos[] = {
    {0, "Resguardo", "NUMERO", "Nº de Reparación", Tipo::SoloLectura},
    {0, "Resguardo", "F_ENTRADA", "Fecha Entrada", Tipo::Fecha},
    {0, "Resguardo", "F_PREVISTA", "Fecha Prevista", Tipo::Fecha},
    {0, "Resguardo", "PHORA", "De las"},
    {0, "Resguardo", "UHORA", "a las"},
    {0, "Resguardo", "F_AVISO", "Fecha Aviso", Tipo::Fecha},
    {0, "Resguardo", "RMA", "RMA"},
    {0, "Resguardo", "SU_REFERENCIA", "Su Ref."},
    // Captioned by the order's NOMREF1..3 (ExtrasOrden).
    {0, "Resguardo", "REF1", ""},
    {0, "Resguardo", "REF2", ""},
    {0, "Resguardo", "REF3", ""},
    {0, "Resguardo", "NUMERO_POLIZA", "Póliza"},
    {0, "Resguardo", "RECOGIDA", "Recoger", Tipo::Marca},
    {0, "Resguardo", "A_DOMICILIO", "Domicilo", Tipo::Marca},
    {0, "Resguardo", "ENTREGA", "Entrega", Tipo::Marca},
    {0, " Datos del Aparato ", "MARCA", "Marca", Tipo::Combo},
    {0, " Datos del Aparato ", "TIPO_APARATO", "Tipo", Tipo::Combo},
    {0, " Datos del Aparato ", "MODELO", "Modelo", Tipo::Combo},
    {0, " Datos del Aparato ", "SERIE", "Ser/Sust."},
    {0, " Datos del Aparato ", "SERIE_SUSTITUTO", ""},
    {0, " Datos del Aparato ", "MODELO_SUSTUTUCION", "Sustituto", Tipo::Combo},
    {0, " Datos del Aparato ", "NUMERO_GARANTIA", "Número Garantía"},
    {0, " Datos del Aparato ", "FECHA_COMPRA", "F.Compra", Tipo::Fecha},
    {0, " Datos del Aparato ", "LUGAR_COMPRA", "Lugar de Compra"},
    {0, " Datos del Aparato ", "ACCESORIOS", "Accesorios"},
    // Captioned by the device type's accessories (ExtrasOrden).
    {0, " Datos del Aparato ", "ACCESORIO1", "", Tipo::Marca},
    {0, " Datos del Aparato ", "ACCESORIO2", "", Tipo::Marca},
    {0, " Datos del Aparato ", "ACCESORIO3", "", Tipo::Marca},
    {0, " Datos del Aparato ", "ACCESORIO4", "", Tipo::Marca},
    {0, " Datos del Aparato ", "ACCESORIO5", "", Tipo::Marca},
    {0, "Facturación", "NOMBRE", "Nombre/Valor Búsqueda"},
    {0, "Facturación", "RAZON_SOCIAL", "Razón Social"},
    {0, "Facturación", "CALLE", "Calle"},
    {0, "Facturación", "DISTRITO", "Distrito"},
    {0, "Facturación", "CIUDAD", "Ciudad"},
    {0, "Facturación", "PROVINCIA", "Provincia"},
    {0, "Facturación", "NIF", "NIF"},
    {0, "Facturación", "CONTACTO", "Contacto"},
    {0, "Facturación", "TELEFONO1", "Teléfono"},
    {0, "Facturación", "TELEFONO2", "Movil"},
    {0, "Facturación", "FAX", "Fax"},
    {0, "Facturación", "EMAIL", "E-mail"},
    {0, "Facturación", "MODO_AVISO", " Modo Aviso ", Tipo::Radio, "1=Tel.|2=Fax|3=Email|4=SMS"},
    {0, "Facturación", "PIN", "PIN", Tipo::SoloLectura},
    {0, "Facturación", "CONFIDENCIALIDAD", "Confidencialid.", Tipo::Marca},
    {0, "Envío/Depositario", "AGENCIA", "Agencia", Tipo::Combo},
    {0, "Envío/Depositario", "CODIGO_ENVIO", "Dirección Envío"},
    {0, " Depositario ", "DEPOSITARIO", "Depositario", Tipo::Combo},
    {0, "Facturación ", "DESCUENTO", "Descuento General"},
    {0, "Facturación ", "DPP", "Descuento P.Pago"},
    {0, "Facturación ", "TIPO_IVA", "Tipo IVA"},
    {0, "Facturación ", "TIPO_RE", "% RE"},
    {0, "Facturación ", "T_PORTES_ENTRADA", "Portes"},
    {0, "Facturación ", "FORMA_PAGO", "Forma de Pago", Tipo::Combo},
    {0, "Facturación ", "BANCO", "Banco"},
    {0, "Facturación ", "CODIGO_IBAN", "IBAN"},
    {0, "Facturación ", "CODIGO_CONTABLE", "SubCta."},
    {0, "Facturación ", "TIPO_FACTURACION", "Factura/Albarán"},
    {0, " Tipo Reparación ", "TIPO_REPARACION", " Tipo Reparación ", Tipo::Radio,
     "1=No Garantía|2=Garantía|3=Reclamación"},
    {0, " Tipo Reparación ", "TIPO_MODIFICADO", "Tipo de Reparación Manual", Tipo::Marca},
    {0, " Tipo Reparación ", "ORIGEN", "Origen", Tipo::Lista},
    {0, " Tipo Reparación ", "SITUACION_ALMACEN", "Posición"},

    {1, "Avería", "AVERIA", "Avería", Tipo::Memo},
    {1, "Avería", "OBSERVACIONES", "Observaciones", Tipo::Memo},
    {1, "Avería", "NOTAS", "Notas", Tipo::Memo},
    {1, " Condiciones ", "EMPRESA_GARANTIA", "Empresa Garantía", Tipo::Combo},
    {1, " Condiciones ", "CONDICION", "Condición", Tipo::Combo},
    {1, " Condiciones ", "C_DESCRIPCION", "Descripción"},
    {1, " Condiciones ", "C_MODIFICADA", "Condición Modificada", Tipo::Marca},
    {1, " Condiciones ", "DESCUENTO_GARANTIA", "%Dto"},
    {1, " Condiciones ", "DPP_GARANTIA", "DPP"},
    {1, " Condiciones ", "TIPO_IVA_GARANTIA", "Tipo IVA"},
    {1, " Condiciones ", "TIPO_RE_GARANTIA", "% RE"},
    {1, " Condiciones ", "TIPO_FACTURACION_GARANTIA", "Factura/Albarán"},
    {1, " Condiciones ", "CTG", "CTG"},
    {1, " Precios ", "C_PRECIO_MANO_OBRA", "Precio Hora"},
    {1, " Precios ", "C_PRECIO_PRESUPUESTO", "Fijo Presupuesto"},
    {1, " Precios ", "C_PRECIO_GESTION", "Gestión"},
    {1, " Precios ", "C_PRECIO_DESPLAZAMIENTOS", "Desplazamientos"},
    {1, " Precios ", "C_PRECIOKM", "Precio Km"},
    {1, " Precios ", "C_KMGRATIS", "Km Gratis"},
    {1, " Precios ", "C_MESES_GARANTIA", "Garantía"},
    {1, " Precios ", "C_MESES_IN_SITU", "In Situ"},
    {1, " Precios ", "C_MESES_CADENCIA", "Cadencia"},
    {1, " Quién paga ", "C_TIPO_PORTES_ENTRADA", " Portes Entrada ", Tipo::Radio, kQuien},
    {1, " Quién paga ", "C_TIPO_PORTES_SALIDA", " Portes Salida ", Tipo::Radio, kQuien},
    {1, " Quién paga ", "C_TIPO_DESPLAZAMIENTOS", " Desplazamientos ", Tipo::Radio, kQuien},
    {1, " Quién paga ", "C_TIPO_TRABAJOS", " Trabajos ", Tipo::Radio, kQuien},
    {1, " Quién paga ", "C_TIPO_RECAMBIOS", " Recambios ", Tipo::Radio, kQuien},
    {1, " Quién paga ", "C_TIPO_PRECIO", " Precio ", Tipo::Radio, "1=Hora|2=Fijo|3=Cambio"},
    {1, " Cálculo Desplazamientos ", "NUM_VIAJES", "Número Viajes"},
    {1, " Cálculo Desplazamientos ", "DISTANCIA", "Distancia Km"},
    // The receipt's policy number again, beside the claim's.
    {1, "Datos Seguro:", "NUMERO_POLIZA", "Nº Póliza"},
    {1, "Datos Seguro:", "NUMERO_SINIESTRO", "Nº Siniestro"},
    {1, "Datos Seguro:", "NUMERO_ENCARGO", "Nº Encargo"},

    {2, " Resumen del Presupuesto ", "TP_MATERIALES", "Materiales"},
    {2, " Resumen del Presupuesto ", "TP_MANO_OBRA", "Mano de Obra"},
    {2, " Resumen del Presupuesto ", "T_PORTES_SALIDA", "Portes Salida"},
    {2, " Resumen del Presupuesto ", "P_DESPLAZAMIENTOS", "Desplazamientos"},
    {2, " Resumen del Presupuesto ", "P_PORTES_ENTRADA", "Portes Entrada"},
    {2, " Resumen del Presupuesto ", "P_PORTES_SALIDA", "Portes Salida"},
    {2, " Resumen del Presupuesto ", "P_OTROS_GASTOS", "Otros gastos"},
    {2, " Resumen del Presupuesto ", "P_BRUTO", "Bruto", Tipo::SoloLectura},
    {2, " Resumen del Presupuesto ", "P_DESCUENTO", "Descuento", Tipo::SoloLectura},
    {2, " Resumen del Presupuesto ", "P_DPP", "D.P.P.", Tipo::SoloLectura},
    {2, " Resumen del Presupuesto ", "P_BASE_IMPONIBLE", "Base Imponible", Tipo::SoloLectura},
    {2, " Resumen del Presupuesto ", "P_CUOTA_IVA", "IVA", Tipo::SoloLectura},
    {2, " Resumen del Presupuesto ", "P_CUOTA_RE", "R.E.", Tipo::SoloLectura},
    {2, " Resumen del Presupuesto ", "P_LIQUIDO", "Total", Tipo::SoloLectura},
    {2, "Presupuesto", "F_PRESUPUESTO", "Fecha Presupuesto", Tipo::Fecha},
    {2, "Presupuesto", "P_HORAS", "Tiempo"},
    {2, "Presupuesto", "P_MINUTOS", ""},
    {2, "Presupuesto", "RECHAZADO", "Rechazado", Tipo::Marca},
    {2, "Presupuesto", "AVISOS_PRESUPUESTO", "Avisos"},
    {2, "Presupuesto", "F_AVISO_PRESUPUESTO", "Ultimo Aviso", Tipo::Fecha},
    {2, "Presupuesto", "F_RESPUESTA_PPTO", "Fecha Respuesta", Tipo::Fecha},
    {2, "Presupuesto", "PRESUPUESTAR", " Presupuestar ", Tipo::Radio, "S=Si|N=No"},
    {2, " Descripción Reparación Presupuestada ", "PRESUPUESTO", "", Tipo::Memo},

    {3, "Reparación", "F_COMIENZO", "Fecha Inicio", Tipo::Fecha},
    {3, "Reparación", "F_REPARACION", "F.Reparación", Tipo::Fecha},
    {3, "Reparación", "F_ENTREGA", "F. Entrega", Tipo::Fecha},
    {3, "Reparación", "F_HORAS", "Horas"},
    {3, "Reparación", "F_MINUTOS", ""},
    {3, "Reparación", "HORAS_REALES", "Reales"},
    {3, "Reparación", "MINUTOS_REALES", ""},
    {3, "Reparación", "ALMACEN", "Almacén"},
    {3, "Reparación", "LKALMACEN", "", Tipo::SoloLectura},
    {3, "Reparación", "PESO", "Peso"},
    {3, "Reparación", "PESO2", "Peso 2"},
    {3, "Reparación", "OPERARIO", "Operario", Tipo::Combo},
    {3, " Descripción Reparación ", "REPARACION", "", Tipo::Memo},
    {3, " Descripción Reparación ", "IRIS_CONDICION", "Condición", Tipo::SoloLectura},
    {3, " Descripción Reparación ", "IRIS_SINTOMA", "Síntoma", Tipo::SoloLectura},
    {3, " Descripción Reparación ", "IRIS_SECCION", "Sección", Tipo::SoloLectura},
    {3, " Descripción Reparación ", "IRIS_TRABAJO", "Trabajo", Tipo::SoloLectura},
    {3, " Descripción Reparación ", "IRIS_PROBLEMA", "Problema", Tipo::SoloLectura},
    {3, "Reclamación", "PRERMA", "PRERMA"},
    {3, "Reclamación", "EXTENDED_G_NUMBER", "Eded. Guarantee Nº"},
    {3, "Reclamación", "BATCH_NUMBER", "Batch Nº"},
    {3, "Reclamación", "BATCH_NUMBER2", ""},
    {3, "Reclamación", "BATCH_NUMBER3", ""},
    {3, "Reclamación", "AUTORIZACION_NUMBER", "Nº Autorización 1"},
    {3, "Reclamación", "AUTORIZACION_NUMBER2", "Nº Autorización 2"},
    {3, "Reclamación", "LKAUTORIZACION", "Tipo de Autorización", Tipo::SoloLectura},
    {3, "Reclamación", "KIND_OF_CLAIM", " Tipo Garantía ", Tipo::Radio, "E=Canje|R=Reparación"},
    {3, "Reclamación", "KIND_OF_CLAIM_CR", " Resultado C/R", Tipo::Radio,
     "C=Canje|R=Reparación|F=Refurbishing|A=Reembolso"},
    {3, "Reclamación", "F_CAMBIO_PROCESO_ESTADO", "F.Cambio Estado", Tipo::SoloLectura},
    {3, "Reclamación", "ULTIMO_PROCESO", "Ultimo Proceso", Tipo::SoloLectura},
    {3, "Reclamación", "ULTIMO_ESTADO", "Ultimo Estado", Tipo::SoloLectura},
    {3, "Reclamación", "ADDITIONAL_LABOUR", "A. Labour"},
    {3, "Reclamación", "ENTREGA_EN_DOMICILIO", "Cambio en Domicilio del Cliente", Tipo::Marca},

    {4, "Importes a Facturar", "T_MATERIALES", "Materiales"},
    {4, "Importes a Facturar", "T_MANO_OBRA", "Mano de Obra"},
    {4, "Importes a Facturar", "calTotalDesplazamientos", "Desplazamientos", Tipo::SoloLectura},
    {4, "Importes a Facturar", "F_OTROS_GASTOS", "Otros gastos"},
    {4, "Proceso Administrativo", "PROCESO_ADMINISTRATIVO", "Proceso Administrativo", Tipo::Radio,
     "0=<Fuera del Proceso>|1=Pendiente de Revisar|2=Pendiente de Facturar|3=<Proceso Finalizado>"},
    {4, "Documento Cliente", "SERIE_FACTURA", "Serie"},
    {4, "Documento Cliente", "FACTURA", "Número"},
    {4, "Documento Cliente", "F_FACTURA", "Fecha", Tipo::Fecha},
    {4, "Documento Cliente", "F_LIQUIDO", "Total", Tipo::SoloLectura},
    {4, "Documento Garantía", "SERIE_FACTURA_GARANTIA", "Serie"},
    {4, "Documento Garantía", "FACTURA_GARANTIA", "Número"},
    {4, "Documento Garantía", "F_FACTURA_GARANTIA", "Fecha", Tipo::Fecha},
    {4, "Documento Garantía", "G_LIQUIDO", "Total", Tipo::SoloLectura},
    {4, "Proceso Administrativo", "AVISOS_RECOGIDA", "Número de Avisos"},
    {4, "Proceso Administrativo", "F_AVISO_RECOGIDA", "Ultimo Aviso", Tipo::Fecha},

    {10, " Planner ", "START_TIMESTAMP", "Inicio"},
    {10, " Planner ", "COMPLETION_TIMESTAMP", "Final"},
    {10, " Planner ", "SERVICE_ENGINEER_NAME", "Service Engineer Name", Tipo::Combo},
};

// Fields whose number goes to EntradaImporte when the control is entered and to SalidaImporte when
// it is left. Both ends read this one list, so a field added here gets the pair.
const QStringList kImportes = {"DESCUENTO",
                               "DPP",
                               "TIPO_IVA",
                               "TIPO_RE",
                               "T_PORTES_ENTRADA",
                               "DESCUENTO_GARANTIA",
                               "DPP_GARANTIA",
                               "TIPO_IVA_GARANTIA",
                               "TIPO_RE_GARANTIA",
                               "C_PRECIO_MANO_OBRA",
                               "C_PRECIO_PRESUPUESTO",
                               "C_PRECIO_GESTION",
                               "C_PRECIO_DESPLAZAMIENTOS",
                               "C_PRECIOKM",
                               "C_KMGRATIS",
                               "NUM_VIAJES",
                               "DISTANCIA",
                               "F_HORAS",
                               "F_MINUTOS",
                               "HORAS_REALES",
                               "MINUTOS_REALES",
                               "T_MATERIALES",
                               "T_MANO_OBRA",
                               "calTotalDesplazamientos",
                               "T_PORTES_SALIDA",
                               "F_OTROS_GASTOS"};
// Leaving one of these fields runs SalidaResumenPresupuesto. Three of them,
// calTotalDesplazamientos, T_PORTES_ENTRADA and T_PORTES_SALIDA, are in kImportes too, and for
// those salida runs SalidaImporte first and this rule after it.
const QStringList kResumenPresupuesto = {
    "TP_MATERIALES",     "TP_MANO_OBRA",       "calTotalDesplazamientos", "T_PORTES_ENTRADA", "T_PORTES_SALIDA",
    "P_DESPLAZAMIENTOS", "P_PORTES_ENTRADA",   "P_PORTES_SALIDA",         "P_OTROS_GASTOS",   "P_HORAS",
    "P_MINUTOS",         "AVISOS_PRESUPUESTO", "F_AVISO_PRESUPUESTO",     "AVISOS_RECOGIDA",  "F_AVISO_RECOGIDA"};

// The position in this table is the tab's index, the number that kCampos, kNombresGrupos and
// kGrids use as their page. Inserting or moving a row means renumbering those tables and checking
// the named page constants. The first text is the object name of the tab's scroll area, the second
// its caption.
const char* kPaginas[][2] = {
    {"TabSheetResguardo", "Resguardo"},
    {"TabSheetCondiciones", "Condiciones"},
    {"TabSheetPresupuesto", "Presupuesto"},
    {"TabSheetReparacion", "Reparación"},
    {"TabSheetFacturas", "Facturas"},
    {"TabSheet3", "Docs."},
    {"TabSheet4", "Incid."},
    {"TabSheet5", "Movimientos"},
    {"tsEstados", "Cambios Estados"},
    {"TabSheetHistorial", "Historial Aparato"},
    {"tsFiltroAvanzado", "Filtro Avanzado"},
};

// Describes one grid: its page, its object name, and the dataset fields it shows, in column order.
// The data source is not here; construyeGrid picks it by `grid`.
struct GridDef {
    GridOrden grid;
    int pagina;
    const char* nombre;
    QStringList columnas;
    // Column captions; a column without one shows its field's name.
    QList<std::pair<const char*, const char*>> titulos;
};

// The group boxes the user's page rights show or hide, by page and caption.
struct NombreGrupo {
    // The caption is compared letter by letter, spaces included: "Facturación" and "Facturación "
    // are two different boxes on page 0. Several boxes may carry the same object name, as the
    // three of GroupBoxDatosDelCliente do, so a search by name must expect more than one result.
    int pagina;
    const char* grupo;
    const char* nombre;
};
const NombreGrupo kNombresGrupos[] = {
    {0, "Facturación", "GroupBoxDatosDelCliente"},
    {0, "Envío/Depositario", "GroupBoxDatosDelCliente"},
    {0, "Facturación ", "GroupBoxDatosDelCliente"},
    {1, " Condiciones ", "gbCondiciones"},
    {2, "Presupuesto", "gbPresupuesto1"},
    {2, " Descripción Reparación Presupuestada ", "gbPresupuesto2"},
    {2, " Resumen del Presupuesto ", "gbResumenPto"},
    {3, "Reparación", "GroupBoxReparacion"},
    {3, " Descripción Reparación ", "GroupBoxDescripcionReparacion"},
    {4, "Importes a Facturar", "gbFacturas"},
};

const GridDef kGrids[] = {
    {GridOrden::LineasPresupuesto,
     2,
     "DBGridRepuestosPresupuesto",
     {"CODIGO_RECAMBIO", "DESCRIPCION", "UNIDADES", "PRECIO", "BRUTO", "DESCUENTO", "IMPORTE", "POSICION", "MOSTRAR"},
     {{"CODIGO_RECAMBIO", "Código Recambio"},
      {"DESCRIPCION", "Descripción"},
      {"UNIDADES", "Udes."},
      {"PRECIO", "Precio"},
      {"BRUTO", "Bruto"},
      {"DESCUENTO", "Dto."},
      {"IMPORTE", "Importe"},
      {"POSICION", "Posición"},
      {"DESCONTAR", "Descontar"},
      {"MOSTRAR", "Mostrar"}}},
    {GridOrden::LineasReparacion,
     3,
     "DBGridRepuestosReparacion",
     {"CODIGO_RECAMBIO",
      "DESCRIPCION",
      "POSICION",
      "UNIDADES",
      "PRECIO",
      "BRUTO",
      "DESCUENTO",
      "IMPORTE",
      "COSTE",
      "BANDEROLA",
      "IRIS_DEFECTO",
      "IRIS_REPARACION",
      "DESCONTAR",
      "MOSTRAR",
      "NSERIE",
      "SERIE_ULTIMA_FACTURA",
      "NUMERO_ULTIMA_FACTURA",
      "IRIS_CONDICION",
      "IRIS_SINTOMA",
      "IRIS_SECCION",
      "IRIS_TRABAJO",
      "IRIS_PROBLEMA",
      "ID"},
     {{"CODIGO_RECAMBIO", "Código Recambio"},
      {"DESCRIPCION", "Descripción"},
      {"POSICION", "Posición"},
      {"UNIDADES", "Udes."},
      {"PRECIO", "Precio"},
      {"BRUTO", "Bruto"},
      {"DESCUENTO", "Dtl."},
      {"IMPORTE", "Importe"},
      {"COSTE", "Coste"},
      {"BANDEROLA", "Flag"},
      {"IRIS_DEFECTO", "Defecto"},
      {"IRIS_REPARACION", "Reparación"},
      {"DESCONTAR", "Descontar"},
      {"MOSTRAR", "Mostrar"},
      {"NSERIE", "Nº de Serie"},
      {"SERIE_ULTIMA_FACTURA", "SUF"},
      {"NUMERO_ULTIMA_FACTURA", "Nº UF"},
      {"IRIS_CONDICION", "Condición"},
      {"IRIS_SINTOMA", "Síntoma"},
      {"IRIS_SECCION", "Sección"},
      {"IRIS_TRABAJO", "Trabajo"},
      {"IRIS_PROBLEMA", "Problema"}}},
    // The incident type's lookup has no caption of its own: it gets a readable one.
    {GridOrden::Incidencias,
     6,
     "dbgIncidenciasReparaciones",
     {"FECHA", "LKTipoIncidencia", "TIPO", "USUARIO", "INCIDENCIA", "REFERENCIA", "NUMERO_AVISO", "RE"},
     {{"LKTipoIncidencia", "Tipo Incidencia"}, {"TIPO", "TI"}}},
    {GridOrden::Movimientos,
     7,
     "grReparacionesMovimientos",
     {"FECHA", "OPERARIO", "LKCODIGO", "CODIGO_MOVIMIENTO", "DESCRIPCION_MOVIMIENTO", "UNIDADES", "PRECIO", "IMPORTE",
      "SALDADO"},
     {{"LKCODIGO", "MOVIMIENTO"}, {"CODIGO_MOVIMIENTO", "COD"}, {"DESCRIPCION_MOVIMIENTO", "DESCRIPCION"}}},
    {GridOrden::Estados,
     8,
     "DBGrid6",
     {"FECHA", "PROCESO_INICIAL", "LKProcesoInicial", "PROCESO_FINAL", "LKProcesoFinal", "ESTADO_INICIAL",
      "LKEstadoInicial", "ESTADO_FINAL", "LKEstadoFinal", "PROCESADO1", "PROCESADO2", "PROCESADO3", "PROCESADO4"},
     {{"FECHA", "Fecha"},
      {"PROCESO_INICIAL", "PI"},
      {"LKProcesoInicial", "Proceso Inicial"},
      {"PROCESO_FINAL", "PF"},
      {"LKProcesoFinal", "Proceso Final"},
      {"ESTADO_INICIAL", "EI"},
      {"LKEstadoInicial", "Estado Inicial"},
      {"ESTADO_FINAL", "EF"},
      {"LKEstadoFinal", "Estado Final"},
      {"PROCESADO1", "Proceso 1"},
      {"PROCESADO2", "Proceso 2"},
      {"PROCESADO3", "Proceso 3"},
      {"PROCESADO4", "Proceso 4"}}},
};

// A combo that reads its list each time it drops down.
class ComboCargable : public ui::DbComboBox {
public:
    // May be empty, and then the combo opens with the items it already has. Otherwise it runs
    // before the base class shows the popup, so the list the user sees is the one just read.
    std::function<void()> alDesplegar;
    void showPopup() override {
        if (alDesplegar) ui::guard(alDesplegar);
        ui::DbComboBox::showPopup();
    }
};

// Cell colours of a grid from a rule on the cell; the cells edit as in
// every grid.
class DelegadoColores : public ui::GridDelegate {
public:
    DelegadoColores(std::function<ColoresCelda(const QModelIndex&, bool)> regla, QObject* parent)
        : ui::GridDelegate(parent), regla_(std::move(regla)) {}

protected:
    // The base class fills the option first, and the rule then overrides only what it gives: an
    // invalid colour keeps the normal one. Clearing the text affects the painting alone; the
    // model's value stays and the rule can still read it.
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
        ui::GridDelegate::initStyleOption(o, index);
        const ColoresCelda c = regla_(index, o->state & QStyle::State_Selected);
        if (c.fondo.isValid()) o->backgroundBrush = c.fondo;
        if (c.texto.isValid()) o->palette.setColor(QPalette::Text, c.texto);
        if (c.sinTexto) o->text.clear();
    }

private:
    std::function<ColoresCelda(const QModelIndex&, bool)> regla_;
};

}  // namespace

// The order of the steps matters. The rules come first because pages call them; the tab bar must
// be in place before a tab is added, as Qt requires; the empty tabs come before any page is
// filled; and the tab-order marker comes after the pages built here, since construye takes its
// absence to mean that the window is still being set up.
TPaginasOrden::TPaginasOrden(TDM& dm, OperacionesOrden ops, OperacionesLineas opsLineas, QWidget* parent)
    : QTabWidget(parent), dm_(dm) {
    setObjectName("PageControl1");
    reglas_ = std::make_unique<ReglasOrden>(*dm.TReparaciones, dm.DatabaseMAESTROS, std::move(ops),
                                            AjustesReglas::actuales());
    reglasLineas_ = std::make_unique<ReglasLineas>(*dm.TReparaciones, std::move(opsLineas), ParametrosUsuario.Almacen,
                                                   Parametros.PVPEnReparacion);
    // A page shown for the first time is made before the switch shows it:
    // this bar's first listener is the pages', ahead of the tab widget's own.
    auto* barra = new QTabBar(this);
    // The same name and base setting that QTabWidget gives its own bar, so style rules and
    // searches by that name still find it.
    barra->setObjectName("qt_tabwidget_tabbar");
    barra->setDrawBase(false);
    connect(barra, &QTabBar::currentChanged, this, [this](int i) {
        // The bar reports -1 when it has no current tab.
        if (i >= 0) construye(i);
    });
    setTabBar(barra);
    for (int i = 0; i < int(std::size(kPaginas)); ++i) creaPestanya(i);
    // Made with the window: the page shown first and the one other parts of
    // the window build into at the start-up. The rest wait to be shown (the
    // start paints sooner).
    for (int i : {int(Resguardo), int(FiltroAvanzado)}) construye(i);
    // An invisible, zero-sized anchor in the focus chain, created behind the widgets of the pages
    // made above. Pages made later are chained after it. It has a tab focus policy because it
    // serves as the starting point for setTabOrder.
    marcaTabulacion_ = new QWidget(this);
    marcaTabulacion_->setObjectName("marcaTabulacion");
    marcaTabulacion_->setFocusPolicy(Qt::TabFocus);
    marcaTabulacion_->setFixedSize(0, 0);
    marcaTabulacion_->setVisible(false);
    // This is the tab widget's signal, not the bar's, so the page rule runs when the new page has
    // already been built and put in place.
    connect(this, &QTabWidget::currentChanged, this, [this] { ui::guard([&] { reglas_->CambioPagina(); }); });
}

TPaginasOrden::~TPaginasOrden() = default;

// Asks the sales area for a number and then tells the user in the status bar how it went. With
// series "A" and number 15 the text names "Factura A/15" when the invoicing type is "F" and
// "Albarán 15" otherwise. If no number was given, the order has none and the total is not zero,
// the text stays empty and nothing is shown.
void TPaginasOrden::NumeroDocumento(bool garantia) {
    const bool dado = dm_.Ventas().NumeroDocumentoReparacion(garantia);
    // The document itself is written by the order's save: the user is told,
    // as when no number is given (the counter's errors speak for themselves).
    db::Dataset& R = *dm_.TReparaciones;
    if (!R.isActive() || R.isEmpty()) return;
    // The customer's and the warranty's fields differ only in this suffix, as in FACTURA and
    // FACTURA_GARANTIA. The totals do not follow that pattern, so they are named in full further
    // down.
    const QString sufijo = garantia ? "_GARANTIA" : "";
    const int numero = R["FACTURA" + sufijo].isNull() ? 0 : int(R["FACTURA" + sufijo].asInt());
    const QString documento = R["TIPO_FACTURACION" + sufijo].asString() == "F"
                                  ? QString("Factura %1/%2").arg(R["SERIE_FACTURA" + sufijo].asString()).arg(numero)
                                  : QStringLiteral("Albarán %1").arg(numero);
    QString texto;
    if (dado) texto = QStringLiteral("Número asignado: %1. El documento se crea al pulsar \"Grabar\".").arg(documento);
    else if (numero > 0) texto = QStringLiteral("La reparación ya tiene su documento: %1.").arg(documento);
    else if (R[garantia ? "G_LIQUIDO" : "F_LIQUIDO"].asDouble() == 0)
        texto = QStringLiteral("Sin importe que facturar: no se asigna documento.");
    avisa(texto);
}

// The message goes to the main window's status bar and does not stop the user. Inside a window of
// another kind it is dropped.
void TPaginasOrden::avisa(const QString& texto) {
    if (texto.isEmpty()) return;
    if (auto* principal = qobject_cast<QMainWindow*>(window())) principal->statusBar()->showMessage(texto);
}

void TPaginasOrden::avisaManoObra(bool presupuesto) {
    // The rule is asked only while the order is being edited; merely walking through the fields of
    // an order raises no notice.
    if (dm_.TReparaciones->isActive() && dm_.TReparaciones->isEditing()) avisa(reglas_->AvisoManoObra(presupuesto));
}

namespace {

// The page of each field's first control.
int paginaDe(const QString& campo) {
    // Built once, on first use, from kCampos. The first row of a repeated field wins:
    // NUMERO_POLIZA appears on pages 0 and 1 and answers 0. That must agree with registra, which
    // also keeps the first control made as the field's own.
    static const QHash<QString, int> paginas = [] {
        QHash<QString, int> h;
        for (const CampoDef& d : kCampos)
            if (!h.contains(QLatin1String(d.campo))) h.insert(QLatin1String(d.campo), d.pagina);
        return h;
    }();
    // A name that is not in the table gives -1, which callers treat as belonging to no page.
    return paginas.value(campo, -1);
}

int paginaDe(GridOrden g) {
    for (const GridDef& d : kGrids)
        if (d.grid == g) return d.pagina;
    return -1;
}

}  // namespace

// Returns the field's first control, building its page if needed, or null for an unknown field.
// The const_cast is there because callers see a plain query while the page is made on demand.
// Calling this for a field of another page therefore has a cost and side effects: that page's
// widgets, its waiting lists and its waiting actions all come with it.
QWidget* TPaginasOrden::control(const QString& campo) const {
    const int p = paginaDe(campo);
    if (p >= 0 && !construidas_[size_t(p)]) const_cast<TPaginasOrden*>(this)->construye(p);
    return controles_.value(campo);
}

ui::DataGrid* TPaginasOrden::grid(GridOrden g) const {
    // As with the fields, asking for a grid makes its page first.
    const int p = paginaDe(g);
    if (p >= 0 && !construidas_[size_t(p)]) const_cast<TPaginasOrden*>(this)->construye(p);
    return grids_.value(int(g));
}

bool TPaginasOrden::construida(int pagina) const {
    return pagina >= 0 && pagina < int(construidas_.size()) && construidas_[size_t(pagina)];
}

void TPaginasOrden::construyeTodas() {
    for (int i = 0; i < int(construidas_.size()); ++i) construye(i);
}

// Runs the action at once if the page exists; otherwise keeps it until construye has filled the
// page. Either way it runs one time, and waiting actions of a page run in the order they were
// added.
void TPaginasOrden::alConstruir(int pagina, std::function<void()> accion) {
    if (construida(pagina)) accion();
    else alConstruir_[pagina].push_back(std::move(accion));
}

// Fills a page, a single time: fields, grids, the signals between fields, then the lists and
// actions that were waiting for it. Later steps rely on earlier ones, since the signals need
// registered controls and the waiting actions may ask for anything on the page. An index out of
// range or a page already made does nothing.
void TPaginasOrden::construye(int pagina) {
    if (pagina < 0 || pagina >= int(construidas_.size()) || construidas_[size_t(pagina)]) return;
    // Set before the work starts, because the steps below call control() for fields of this same
    // page; with the flag still false each such call would start building the page again.
    construidas_[size_t(pagina)] = true;
    QWidget* ventana = window();
    // The focus chain is a ring, so the widget before the window is the last one in it. Whatever
    // comes after it once the page is filled belongs to the new page.
    QWidget* ultimoAntes = ventana->previousInFocusChain();
    llenaPagina(pagina);
    for (int i = 0; i < int(std::size(kGrids)); ++i)
        if (kGrids[i].pagina == pagina) construyeGrid(i);
    enlazaCampos(pagina);
    // The lists the window handed over before the page was made.
    for (auto it = combosPendientes_.begin(); it != combosPendientes_.end();) {
        if (paginaDe(it.key()) == pagina) {
            const auto [items, conservaTexto] = it.value();
            const QString campo = it.key();
            // The entry is erased before the list is loaded, and its contents were copied above,
            // so the loop no longer depends on it. The page now counts as built, so cargaCombo
            // fills the combo instead of putting the list back to wait.
            it = combosPendientes_.erase(it);
            cargaCombo(campo, items, conservaTexto);
        } else {
            ++it;
        }
    }
    // The two labels are created hidden, and MuestraAlbaranesFacturados may have run while they
    // did not exist. The flags it refreshed are still in the sales area and are applied here.
    if (pagina == Facturas) {
        if (auto* l = findChild<QLabel*>("LFacturado")) l->setVisible(dm_.Ventas().AlbaranFacturado);
        if (auto* l = findChild<QLabel*>("LFacturadoGarantia")) l->setVisible(dm_.Ventas().AlbaranGarantiaFacturado);
    }
    if (auto it = alConstruir_.find(pagina); it != alConstruir_.end()) {
        // The actions leave the map before they run, so one that registers or builds something
        // else does not change the list being walked.
        const std::vector<std::function<void()>> acciones = std::move(it->second);
        alConstruir_.erase(it);
        for (const auto& a : acciones) a();
    }
    // No marker yet means that the constructor is building its starting pages: their widgets keep
    // the place they took in the chain, and no signal is sent because nobody can be connected yet.
    if (!marcaTabulacion_) return;
    colocaEnOrdenTabulacion(ultimoAntes);
    emit paginaConstruida(pagina);
}

void TPaginasOrden::colocaEnOrdenTabulacion(QWidget* ultimoAntes) {
    // The page's widgets joined the chain at its end; they go after the
    // pages made with the window, in the order they joined.
    QWidget* ventana = window();
    // The widgets are collected before any is moved, since setTabOrder rewires the very chain this
    // loop follows. Those that take no focus are left out.
    QList<QWidget*> nuevos;
    for (QWidget* w = ultimoAntes->nextInFocusChain(); w && w != ventana; w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus) nuevos << w;
    // Each widget is chained to the one before it, starting at the marker: with new widgets a, b,
    // c the order becomes marker, a, b, c. A page built later is inserted at the same point and so
    // comes ahead of the ones placed there earlier.
    QWidget* previo = marcaTabulacion_;
    for (QWidget* w : nuevos) {
        QWidget::setTabOrder(previo, w);
        previo = w;
    }
}

// The data source the navigator should act on: that of the grid last entered, or the order's own
// when no grid is in use.
db::DataSource* TPaginasOrden::navegador() const {
    if (gridNavegador_)
        if (ui::DataGrid* g = grid(*gridNavegador_)) return g->datasetModel()->source();
    return dm_.dsTReparaciones;
}

void TPaginasOrden::fijaNavegador(std::optional<GridOrden> g) {
    // Setting the same target again sends no signal, which matters because NuevaLinea and the
    // focus event both report the same grid.
    if (gridNavegador_ == g) return;
    gridNavegador_ = g;
    emit navegadorCambiado(navegador());
}

// Starts a new row in a grid, building the grid's page if needed; a closed dataset is left alone.
// The focus moves before the insert, so that the exit rules of the control being left run before
// the new row exists. The navigator is set here as well and does not depend on the focus event
// arriving.
void TPaginasOrden::NuevaLinea(GridOrden tipo) {
    ui::DataGrid* g = grid(tipo);
    db::Dataset* ds = g ? g->datasetModel()->dataset() : nullptr;
    if (!ds || !ds->isActive()) return;
    g->setFocus(Qt::OtherFocusReason);
    fijaNavegador(tipo);
    ds->insert();
    g->focusFirstEditableCell();
}

// Climbs from the focused widget through its parents until one is registered to a field, because
// the focus may sit on an inner part: a radio button inside KIND_OF_CLAIM answers "KIND_OF_CLAIM".
// The climb ends at this widget, and a focus elsewhere gives an empty text.
QString TPaginasOrden::campoActivo() const {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        const QString campo = camposDe_.value(w);
        if (!campo.isEmpty()) return campo;
        if (w == this) break;
    }
    return {};
}

// Ties a control to its field in both directions. controles_ holds one control per field, while
// camposDe_ may lead several widgets to the same field, and that second map is what the event
// filter consults.
void TPaginasOrden::registra(const QString& campo, QWidget* control) {
    // A field shown on two pages: the first control is the field's, the
    // second runs the same rules under a name of its own.
    const bool segundo = controles_.contains(campo);
    // Page 0 is made in the constructor, so the policy number there keeps the plain name and the
    // one on page 1 becomes "NUMERO_POLIZA_2".
    control->setObjectName(segundo ? campo + "_2" : campo);
    if (!segundo) controles_.insert(campo, control);
    camposDe_.insert(control, campo);
    control->installEventFilter(this);
    // Date edits and editable combos hold a line edit of their own that can receive the events, so
    // it is registered under the same field and filtered as well.
    if (auto* fecha = qobject_cast<ui::DbDateEdit*>(control)) {
        camposDe_.insert(fecha->lineEdit(), campo);
        fecha->lineEdit()->installEventFilter(this);
    }
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
        camposDe_.insert(combo->lineEdit(), campo);
        combo->lineEdit()->installEventFilter(this);
    }
}

// Finds the loader for a combo's list, or an empty function when the field has none. MODELO and
// MODELO_SUSTUTUCION are without one because entrada reloads them, and the two technician combos
// because CargaComboOperarios fills them.
std::function<void()> TPaginasOrden::cargadorDe(const QString& campo) {
    const QHash<QString, void (TPaginasOrden::*)()> cargadores = {
        {"AGENCIA", &TPaginasOrden::CargaComboAgencias},
        {"FORMA_PAGO", &TPaginasOrden::CargaComboFormasDePago},
        {"MARCA", &TPaginasOrden::CargaComboMarcas},
        {"TIPO_APARATO", &TPaginasOrden::CargaComboTiposDeAparatos},
        {"EMPRESA_GARANTIA", &TPaginasOrden::CargaComboEmpresasGarantia},
        {"CONDICION", &TPaginasOrden::CargaComboCondiciones},
        {"ORIGEN", &TPaginasOrden::CargaComboOrigenes},
        {"DEPOSITARIO", &TPaginasOrden::CargaComboDepositarios},
    };
    const auto m = cargadores.value(campo);
    if (!m) return {};
    return [this, m] { (this->*m)(); };
}

void TPaginasOrden::enlazaCampos(int pagina) {
    // The page's own controls, never another page's (that would make it).
    auto de = [&](const char* campo) -> QWidget* {
        return paginaDe(QLatin1String(campo)) == pagina ? controles_.value(QLatin1String(campo)) : nullptr;
    };
    // The notes start hidden; a double click on their label, caught in eventFilter, shows or hides
    // them. notas_ keeps the control so that the filter need not search for it.
    if (QWidget* n = de("NOTAS")) n->setVisible(false), notas_ = n;

    // Colours and fonts that follow the text.
    if (auto* nombre = qobject_cast<QLineEdit*>(de("NOMBRE")))
        connect(nombre, &QLineEdit::textChanged, this, [this, nombre](const QString& t) {
            // An invalid colour means no highlight. The normal base colour is then taken from this
            // widget's palette, not from the edit's, which may still hold the colour of the
            // previous name.
            const QColor c = reglas_->ColorNombre(t);
            QPalette p = nombre->palette();
            p.setColor(QPalette::Base, c.isValid() ? c : palette().color(QPalette::Base));
            nombre->setPalette(p);
        });
    for (const char* campo : {"TELEFONO1", "TELEFONO2", "FAX", "EMAIL"}) {
        auto* e = qobject_cast<QLineEdit*>(de(campo));
        if (!e) continue;
        const bool correo = QLatin1String(campo) == QLatin1String("EMAIL");
        connect(e, &QLineEdit::textChanged, this, [e, correo](const QString& t) {
            QPalette p = e->palette();
            p.setColor(QPalette::Text, correo ? ReglasOrden::ColorEmail(t) : ReglasOrden::ColorTelefono(t));
            e->setPalette(p);
        });
    }
    if (auto* tipo = qobject_cast<ui::DbComboBox*>(de("TIPO_APARATO")))
        connect(tipo, &QComboBox::currentTextChanged, this, [this, tipo] {
            // Only the user's change: the type the model rule has just set shows
            // as a load of the field and must not empty that model.
            if (!tipo->link().isLoading() && reglas_->CambioTipoAparato())
                if (auto* m = qobject_cast<QComboBox*>(control("MODELO"))) m->setEditText({});
        });
    // `activated` comes from a choice made by the user, not from a record being shown, so the
    // condition's exit rule runs straight after a choice without waiting for the focus to leave.
    if (auto* condicion = qobject_cast<QComboBox*>(de("CONDICION")))
        connect(condicion, &QComboBox::activated, this, [this] { salida("CONDICION"); });
    if (auto* grupo = qobject_cast<ui::DbRadioGroup*>(de("KIND_OF_CLAIM")))
        for (auto* b : grupo->findChildren<QRadioButton*>())
            connect(b, &QRadioButton::clicked, this, [this] { salida("KIND_OF_CLAIM"); });
}

// Creates the bare frame of a page: scroll area, content widget, grid layout. llenaPagina and
// construyeGrid cast to exactly this nesting, so a change here must be made there too. The scroll
// area's object name is also what OrdenActualCambiada collects to decide which tabs are shown.
void TPaginasOrden::creaPestanya(int pagina) {
    auto* area = new QScrollArea;
    area->setObjectName(kPaginas[pagina][0]);
    area->setWidgetResizable(true);
    auto* contenido = new QWidget;
    // The history page's panel, which its page right hides whole.
    if (pagina == Historial) contenido->setObjectName("PanelHistorico");
    new QGridLayout(contenido);
    area->setWidget(contenido);
    // In its tab before it is filled: a filled page moved in would have every
    // widget in it styled once more.
    addTab(area, QString::fromUtf8(kPaginas[pagina][1]));
}

// Makes the controls of one page from kCampos, grouped in boxes, and then the page's buttons. Each
// control is bound to the order's data source and passed to registra, which is what later makes
// its focus events reach the rules. The buttons come last because they are placed in boxes that
// the fields have created.
void TPaginasOrden::llenaPagina(int pagina) {
    auto* area = qobject_cast<QScrollArea*>(widget(pagina));
    QWidget* contenido = area->widget();
    auto* capa = qobject_cast<QGridLayout*>(contenido->layout());
    QHash<QString, QFormLayout*> grupos;
    for (const CampoDef& d : kCampos) {
        if (d.pagina != pagina) continue;
        const QString grupo = QString::fromUtf8(d.grupo);
        QFormLayout* form = grupos.value(grupo);
        if (!form) {
            auto* caja = new QGroupBox(grupo, contenido);
            for (const NombreGrupo& n : kNombresGrupos)
                if (n.pagina == pagina && grupo == QString::fromUtf8(n.grupo)) caja->setObjectName(n.nombre);
            form = new QFormLayout(caja);
            // The number of boxes so far gives the place, three to a row: the first box, n = 0,
            // goes to row 0, column 0, and the fifth, n = 4, to row 1, column 1. It must be read
            // before the new box is added to the map.
            const int n = int(grupos.size());
            grupos.insert(grupo, form);
            capa->addWidget(caja, n / 3, n % 3, Qt::AlignTop);
        }
        const QString campo = QString::fromLatin1(d.campo);
        const QString titulo = QString::fromUtf8(d.titulo);
        QWidget* control = nullptr;
        switch (d.tipo) {
        case Tipo::Texto:
        case Tipo::SoloLectura: {
            auto* e = new ui::DbEdit;
            e->bind(dm_.dsTReparaciones, campo);
            e->setFixedReadOnly(d.tipo == Tipo::SoloLectura);
            control = e;
            break;
        }
        case Tipo::Memo: {
            auto* m = new ui::DbMemo;
            m->bind(dm_.dsTReparaciones, campo);
            control = m;
            break;
        }
        case Tipo::Fecha: {
            auto* f = new ui::DbDateEdit;
            f->bind(dm_.dsTReparaciones, campo);
            control = f;
            break;
        }
        case Tipo::Marca: {
            auto* c = new ui::DbCheckBox(titulo);
            c->bind(dm_.dsTReparaciones, campo);
            control = c;
            break;
        }
        case Tipo::Combo:
        case Tipo::Lista: {
            auto* c = new ComboCargable;
            // For a field without a loader this is an empty function, which both showPopup and
            // cargaSiVacio check for.
            c->alDesplegar = cargadorDe(campo);
            c->setEditable(d.tipo == Tipo::Combo);
            c->bind(dm_.dsTReparaciones, campo);
            control = c;
            break;
        }
        case Tipo::Radio: {
            auto* r = new ui::DbRadioGroup(titulo);
            QStringList titulos, valores;
            for (const QString& o : QString::fromUtf8(d.opciones).split('|')) {
                // "E=Canje|R=Reparación" becomes the values E and R with the captions Canje and
                // Reparación. The caption is everything after the first "=", so it may contain
                // another one.
                valores << o.section('=', 0, 0);
                titulos << o.section('=', 1);
            }
            r->setItems(titulos, valores);
            r->bind(dm_.dsTReparaciones, campo);
            control = r;
            break;
        }
        }
        registra(campo, control);
        // A check box and a radio group show their caption themselves, so they take the whole row;
        // a separate label would show it twice.
        if (d.tipo == Tipo::Marca || d.tipo == Tipo::Radio) {
            form->addRow(control);
        } else if (d.tipo == Tipo::Fecha && (campo == "F_PRESUPUESTO" || campo == "F_RESPUESTA_PPTO" ||
                                             campo == "F_COMIENZO" || campo == "F_REPARACION")) {
            // These four dates get a "<<" button beside them. It calls botonFecha with the field's
            // name and is itself called "sbHoy_" plus that name.
            auto* fila = new QWidget;
            auto* h = new QHBoxLayout(fila);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(control);
            auto* hoy = new QPushButton("<<");
            hoy->setObjectName("sbHoy_" + campo);
            hoy->setFixedWidth(28);
            connect(hoy, &QPushButton::clicked, this, [this, campo] { botonFecha(campo); });
            h->addWidget(hoy);
            form->addRow(titulo, fila);
        } else if (campo == "NOTAS") {
            // The label is made by hand, not by the form, because it needs the object name and the
            // event filter with which its double click is recognised.
            auto* etiqueta = new QLabel(titulo);
            etiqueta->setObjectName("LNotas");
            etiqueta->installEventFilter(this);
            form->addRow(etiqueta, control);
        } else {
            form->addRow(titulo, control);
        }
    }

    // Buttons of the pages.
    auto boton = [&](const char* grupo, const char* nombre, const char* texto, std::function<void()> accion) {
        // Adds a button at the foot of the box with that caption. If the page has no such box the
        // button is silently not made, so the caption must match the one in kCampos, spaces
        // included.
        QFormLayout* form = grupos.value(QString::fromUtf8(grupo));
        if (!form) return;
        auto* b = new QPushButton(QString::fromUtf8(texto));
        b->setObjectName(nombre);
        connect(b, &QPushButton::clicked, this, [accion] { ui::guard(accion); });
        form->addRow(b);
    };
    // Opens the edit before a text is chosen, so that the choice finds the order already editable.
    // The buttons hold a copy of this function, as they outlive this call.
    auto enEdicion = [this] {
        if (!dm_.TReparaciones->isEditing()) dm_.TReparaciones->edit();
    };
    switch (pagina) {
    case Resguardo:
        boton(" Datos del Aparato ", "sbTiendas", "Buscar/Añadir Tienda", [this] {
            if (!altaTienda) return;
            // The callback works on a local copy of the shop's name. The copy reaches the record
            // only if the order is in edit state afterwards; otherwise the result is dropped.
            QString tienda = textoDe("LUGAR_COMPRA");
            altaTienda(tienda);
            if (dm_.TReparaciones->isEditing()) {
                (*dm_.TReparaciones)["LUGAR_COMPRA"].setAsString(tienda);
                control("LUGAR_COMPRA")->setFocus();
            }
        });
        boton("Facturación", "sbBuscarCliente", "Buscar Cliente", [this] {
            // BuscaCliente is given no text, so the name on screen must be in the record before it
            // runs. The search window opens only if the rule asks for it.
            guarda("NOMBRE");
            if (reglas_->BuscaCliente() && abreVentana) abreVentana("TDlgFacCliente");
        });
        boton(" Tipo Reparación ", "sbOrigenes", "Orígenes", [this] {
            if (abreVentana) abreVentana("TFOrigenes");
        });
        boton(" Datos del Aparato ", "sbModelos", "Modelos", [this] {
            if (abreVentana) abreVentana("TFModelos");
        });
        break;
    case Condiciones:
        boton("Avería", "sbTiposAveria", "Tabla de tipos de averías", [this, enEdicion] {
            enEdicion();
            if (eligeDescripciones)
                eligeDescripciones("TFTiposAveria", qobject_cast<QPlainTextEdit*>(control("AVERIA")));
        });
        boton("Avería", "sbTiposSituacion", "Tabla de posiciones averías", [this, enEdicion] {
            enEdicion();
            if (eligeDescripciones)
                eligeDescripciones("TFTiposSituacion", qobject_cast<QPlainTextEdit*>(control("AVERIA")));
        });
        boton(" Condiciones ", "sbCondiciones", "Condiciones Comerciales", [this] {
            // Without a chosen condition, or with the order not being edited, nothing changes.
            // Otherwise the condition is written to the record and the same rule runs as when the
            // user leaves the field.
            if (!eligeCondicion) return;
            const QString c = eligeCondicion();
            if (c.isEmpty() || !dm_.TReparaciones->isEditing()) return;
            (*dm_.TReparaciones)["CONDICION"].setAsString(c);
            salida("CONDICION");
        });
        boton(" Condiciones ", "sbCargarEmpresaCondicion", "Cargar Empresa de Garantía y Condición",
              [this] { reglas_->CargaEmpresaYCondicion(textoDe("CONDICION")); });
        boton(" Cálculo Desplazamientos ", "sbObtener", "Obtener", [this] { reglas_->Distancia(distritoEnvio()); });
        break;
    case Presupuesto:
        boton(" Resumen del Presupuesto ", "sbRecalcularPresupuesto", "Recalcular importes presupuesto", [this] {
            // The amounts are worked out first, so the labour notice that follows speaks of the
            // new figures.
            dm_.Reparaciones().RecalculaPresupuestoReparacion();
            avisaManoObra(true);
        });
        boton(" Descripción Reparación Presupuestada ", "sbTrabajosPresupuesto", "Trabajos Standard", [this] {
            if (eligeDescripciones)
                eligeDescripciones("TFTrabajosStandard", qobject_cast<QPlainTextEdit*>(control("PRESUPUESTO")));
        });
        break;
    case Facturas:
        boton("Importes a Facturar", "sbRecalcularImportes", "Recalcular importes", [this] {
            dm_.Reparaciones().RecalculaFacturasReparacion();
            avisaManoObra(false);
        });
        // Both document boxes get the same button and label; the flag captured by the button tells
        // NumeroDocumento which set of fields to use. The label stays hidden until the sales area
        // reports the delivery note as invoiced.
        for (const bool garantia : {false, true}) {
            const char* grupo = garantia ? "Documento Garantía" : "Documento Cliente";
            boton(grupo, garantia ? "sbDocumentoGarantia" : "sbDocumentoCliente",
                  garantia ? "&Generar Documento Garantía" : "&Generar Documento Cliente",
                  [this, garantia] { NumeroDocumento(garantia); });
            if (QFormLayout* form = grupos.value(QString::fromUtf8(grupo))) {
                auto* facturado = new QLabel("(FACTURADO)");
                facturado->setObjectName(garantia ? "LFacturadoGarantia" : "LFacturado");
                facturado->setStyleSheet("color: red; font-weight: bold;");
                facturado->setVisible(false);
                form->addRow(facturado);
            }
        }
        break;
    case Reparacion:
        boton(" Descripción Reparación ", "sbTrabajosReparacion", "Trabajos Standard", [this] {
            if (eligeDescripciones)
                eligeDescripciones("TFTrabajosStandard", qobject_cast<QPlainTextEdit*>(control("REPARACION")));
        });
        boton(" Descripción Reparación ", "sbCargarPresupuesto", "Cargar datos del presupuesto",
              [this] { dm_.Reparaciones().CargaDatosPresupuesto(); });
        boton(" Descripción Reparación ", "sbAyudaIRIS", "Mostrar ayuda IRIS Philips TV", [this] {
            if (abreVentana) abreVentana("TFIRISTV");
        });
        break;
    default: break;
    }
    // An empty row below the boxes takes the spare height and keeps them at the top. On a page
    // with a grid, construyeGrid sets this stretch back to 0.
    capa->setRowStretch(capa->rowCount(), 1);
}

// Makes the grid at position `indice` of kGrids, below the page's boxes, and connects it to the
// rules. All the grids share the navigator and focus handling; what differs by kind is the rule on
// leaving a cell, the delegate that colours it and the extra buttons.
void TPaginasOrden::construyeGrid(int indice) {
    const QHash<int, db::DataSource*> origenes = {
        {int(GridOrden::LineasPresupuesto), dm_.dsTLineasPresupuesto},
        {int(GridOrden::LineasReparacion), dm_.dsTLineasReparacion},
        {int(GridOrden::Incidencias), dm_.dsTReparacionesIncidencias},
        {int(GridOrden::Movimientos), dm_.dsTReparacionesMovimientos},
        {int(GridOrden::Estados), dm_.dsTReparacionesEstados},
    };
    {
        const GridDef& d = kGrids[indice];
        auto* area = qobject_cast<QScrollArea*>(widget(d.pagina));
        QWidget* contenido = area ? area->widget() : widget(d.pagina);
        auto* capa = qobject_cast<QGridLayout*>(contenido->layout());
        auto* modelo = new ui::DatasetModel(origenes.value(int(d.grid)), this);
        modelo->setColumns(d.columnas);
        for (const auto& [campo, titulo] : d.titulos)
            modelo->setColumnTitle(QString::fromUtf8(campo), QString::fromUtf8(titulo));
        auto* g = new ui::DataGrid(contenido);
        g->setObjectName(d.nombre);
        g->setDatasetModel(modelo);
        g->setMinimumHeight(160);
        g->installEventFilter(this);
        // Leaving the grid (from a cell editor too) posts a row only when its
        // key text is there: the rule below, not the grid's own post.
        g->setPostOnExit(false);
        // When the focus leaves, the pending row is dealt with first, and only then does the
        // navigator go back to the order. The kind is captured by value, since the connection
        // lives on after this function ends.
        connect(g, &ui::DataGrid::focusLeft, this, [this, g, tipo = d.grid] {
            if (db::Dataset* ds = g->datasetModel()->dataset()) ui::guard([&] { ReglasLineas::SalidaGrid(tipo, *ds); });
            fijaNavegador(std::nullopt);
        });
        grids_.insert(int(d.grid), g);
        const GridOrden tipo = d.grid;
        // The page's spare height goes to the grid, not to an empty row above it.
        for (int r = 0; r < capa->rowCount(); ++r) capa->setRowStretch(r, 0);
        // The first row under everything placed so far. The grid spans the three columns in which
        // llenaPagina lays its boxes.
        const int filaGrid = capa->rowCount();
        if (tipo == GridOrden::LineasPresupuesto || tipo == GridOrden::LineasReparacion) {
            QWidget* lineas =
                ui::withAddLineButton(contenido, g, QStringLiteral("btnNuevaLinea") + QLatin1String(d.nombre),
                                      [this, tipo] { NuevaLinea(tipo); });
            // The spare parts of the quote or of the repair, for the page rights.
            lineas->setObjectName(tipo == GridOrden::LineasPresupuesto ? "GroupBoxRecambiosPresupuesto"
                                                                       : "GroupBoxRecambios");
            capa->addWidget(lineas, filaGrid, 0, 1, 3);
        } else {
            capa->addWidget(g, filaGrid, 0, 1, 3);
        }
        capa->setRowStretch(filaGrid, 1);
        // Movements work out their amount, and the two lines grids go through reglasLineas_, which
        // needs the order and its lookups. Incidents and status changes have no rule on leaving a
        // cell. The bar-code setting is asked for at each exit, so a change takes effect at once;
        // without the callback it counts as off.
        connect(g, &ui::DataGrid::cellLeft, this, [this, tipo, modelo](int, int, const QString& campo) {
            ui::guard([&] {
                db::Dataset* ds = modelo->dataset();
                if (!ds) return;
                if (tipo == GridOrden::Movimientos) ReglasLineas::SalidaColumnaMovimiento(*ds);
                else if (tipo == GridOrden::LineasPresupuesto || tipo == GridOrden::LineasReparacion)
                    reglasLineas_->SalidaColumna(tipo, *ds, campo, usaCodigoBarras && usaCodigoBarras());
            });
        });
        if (tipo == GridOrden::Movimientos) {
            // A double click on whichever cell switches the paid flag of the current movement. The
            // row is left in edit state and is posted when the grid is left, provided it has a
            // movement code.
            connect(g, &QAbstractItemView::doubleClicked, this,
                    [modelo] { ui::guard([&] { ReglasLineas::AlternaSaldado(*modelo->dataset()); }); });
            g->setItemDelegate(new DelegadoColores(
                [modelo](const QModelIndex& i, bool sel) {
                    // The rule is asked for every cell, so the ones outside SALDADO get an empty
                    // result and are drawn normally.
                    const db::Field* f = modelo->fieldAt(i.column());
                    if (!f || f->name() != QLatin1String("SALDADO")) return ColoresCelda{};
                    return ColorSaldado(i.data(Qt::EditRole).toBool(), sel);
                },
                g));
        }
        if (tipo == GridOrden::LineasReparacion) {
            // The column is looked up once, as the grid's columns were fixed above. Each cell then
            // reads DESCONTAR from its own row, which is how the whole row takes the colour and
            // not only that cell.
            const int col = modelo->columnOf("DESCONTAR");
            g->setItemDelegate(new DelegadoColores(
                [modelo, col](const QModelIndex& i, bool sel) {
                    if (col < 0) return ColoresCelda{};
                    return ColorLineaReparacion(i.siblingAtColumn(col).data(Qt::EditRole).toString(), sel);
                },
                g));
        }
        if (tipo == GridOrden::Estados) {
            // A new order's first change comes from no process (-1): its cell stays empty.
            g->setItemDelegate(new DelegadoColores(
                [modelo](const QModelIndex& i, bool) {
                    const db::Field* f = modelo->fieldAt(i.column());
                    ColoresCelda c;
                    // Only the drawing is blanked; the negative number stays in the dataset. Other
                    // cells, and processes from 0 upwards, keep their text.
                    c.sinTexto = f && f->name() == QLatin1String("PROCESO_INICIAL") && i.data(Qt::EditRole).toInt() < 0;
                    return c;
                },
                g));
        }
        if (tipo == GridOrden::LineasPresupuesto) {
            // The button sits in a row of its own under the quote's grid, and works on the whole
            // set of quote lines, not on the selected one.
            auto* b = new QPushButton(QStringLiteral("Bloquear stock"), contenido);
            b->setObjectName("sbBloquearStock");
            connect(b, &QPushButton::clicked, this,
                    [this] { ui::guard([&] { reglasLineas_->BloqueaStock(*dm_.TLineasPresupuesto); }); });
            capa->addWidget(b, capa->rowCount(), 0);
        }
    }
}

// Receives the events of the notes label, the grids and the field controls, tried in that order.
// It returns true only for the double clicks it has dealt with; every other event goes on to its
// widget, so focus changes and typing work as usual. A widget that belongs to no field is passed
// over.
bool TPaginasOrden::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && watched->objectName() == QLatin1String("LNotas")) {
        if (notas_) notas_->setVisible(!notas_->isVisible());
        return true;
    }
    for (auto it = grids_.cbegin(); it != grids_.cend(); ++it) {
        if (watched != it.value()) continue;
        const GridOrden g = GridOrden(it.key());
        // Entering a grid points the navigator at its dataset. The way back is handled by the
        // grid's focusLeft signal, not here.
        if (event->type() == QEvent::FocusIn) {
            fijaNavegador(g);
        }
        return false;
    }
    const QString campo = camposDe_.value(watched);
    if (campo.isEmpty()) return false;
    if (event->type() == QEvent::MouseButtonDblClick &&
        (campo == QLatin1String("EMAIL") || campo == QLatin1String("FAX"))) {
        ui::guard([&] { EnviaMensaje(campo == QLatin1String("FAX")); });
        return true;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // A message, a dialog or a drop-down taking the focus is not the user
        // leaving the field (nor coming back to it): a rule run then would open
        // its windows behind the message and take the keys meant for it.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        const bool ventana = motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason;
        // Coming back to the field the user was in is no entry either; one the
        // focus reached while a window was up (a Tab that opened it) is.
        if (ventana && (event->type() == QEvent::FocusOut || campo == campoEntrado_)) return false;
    }
    if (event->type() == QEvent::FocusIn) {
        // Noted before the rules run. If an entry rule opens a window, the focus later returns to
        // this field with a window reason, and the comparison above then recognises it, so the
        // entry does not run a second time.
        campoEntrado_ = campo;
        // The combo's list is read before the entry rules, so they find it filled.
        cargaSiVacio(campo);
        entrada(campo);
    } else if (event->type() == QEvent::FocusOut) {
        // A field's second control writes its text first: the rules read the
        // field's first control, which then shows it.
        if (auto* e = qobject_cast<ui::DbEdit*>(watched); e && watched != control(campo))
            ui::guard([e] { e->store(); });
        salida(campo);
    } else if (event->type() == QEvent::KeyPress && campo == QLatin1String("AVERIA")) {
        // F4 starts the key entry of standard texts, which the menu part owns.
    }
    return false;
}

// Sends a fax or an e-mail through the registered mail window and, if it went out, adds an entry
// to the order's notes. The address is the text on screen, which may differ from the stored one. A
// missing handler or a closed order ends it without a word.
void TPaginasOrden::EnviaMensaje(bool fax) {
    const auto& mensajeria = registry::entradas().TFMail;
    const auto& envia = fax ? mensajeria.EnviaFax : mensajeria.EnviaMail;
    db::Dataset& r = *dm_.TReparaciones;
    if (!envia || !r.isActive()) return;
    auto* edit = qobject_cast<QLineEdit*>(control(fax ? "FAX" : "EMAIL"));
    registry::Entradas::MensajeEnviado enviado;
    // Only a message that left is noted.
    if (envia(window(), r["NOMBRE"].asString(), edit ? edit->text() : QString(), 0, enviado) != 1) return;
    QStringList lineas{QString(fax ? "Fax: " : "E-Mail: ") + QDate::currentDate().toString("dd/MM/yyyy") + " " +
                       enviado.asunto};
    // The message body is added only if the sender asked for it; the heading with the date and
    // subject is written in both cases. The last line, a single space, keeps this entry apart from
    // the next.
    if (enviado.notas) lineas << enviado.texto.split('\n');
    lineas << " ";
    // The edit is opened only now, so a cancelled message does not leave the order in edit state.
    // The note is added after the existing text and is saved with the order, not here.
    if (!r.isEditing()) r.edit();
    const QString notas = r["NOTAS"].asString();
    r["NOTAS"].setAsString(notas.isEmpty() ? lineas.join('\n') : notas + '\n' + lineas.join('\n'));
}

// Writes what the control shows into the record without waiting for the control to do it. Edits,
// memos, dates and combos are covered; check boxes and radio groups are not touched.
void TPaginasOrden::guarda(const QString& campo) {
    QWidget* c = control(campo);
    if (auto* e = qobject_cast<ui::DbEdit*>(c)) e->store();
    else if (auto* m = qobject_cast<ui::DbMemo*>(c)) m->store();
    else if (auto* f = qobject_cast<ui::DbDateEdit*>(c)) f->store();
    else if (auto* cb = qobject_cast<ui::DbComboBox*>(c)) cb->store();
}

// Gives the text on screen, which may not have reached the record yet. Controls without a text,
// such as check boxes and radio groups, and unknown fields give an empty one.
QString TPaginasOrden::textoDe(const QString& campo) const {
    QWidget* c = control(campo);
    if (auto* e = qobject_cast<QLineEdit*>(c)) return e->text();
    if (auto* cb = qobject_cast<QComboBox*>(c)) return cb->currentText();
    if (auto* m = qobject_cast<QPlainTextEdit*>(c)) return m->toPlainText();
    if (auto* f = qobject_cast<ui::DbDateEdit*>(c)) return f->lineEdit()->text();
    return {};
}

void TPaginasOrden::ponTexto(const QString& campo, const QString& texto) {
    QWidget* c = control(campo);
    if (auto* e = qobject_cast<ui::DbEdit*>(c)) {
        e->setText(texto);
        // QLineEdit::setText clears the modified flag, so it is raised again before store(); the
        // new text then counts as a change, as if the user had typed it.
        e->setModified(true);
        e->store();
    }
}

// The district of the order's shipping address, or a null value when no address is loaded. It is
// returned as a value, so the caller decides how to treat the null.
db::Value TPaginasOrden::distritoEnvio() const {
    db::Dataset* envio = dm_.LKCliDirRep;
    if (!envio || !envio->isActive() || envio->isEmpty()) return {};
    return (*envio)["DISTRITO"].value();
}

// Rules on entering a field. Amounts pass their current number to the rules so that the exit can
// be matched with it; this is skipped while the order is closed, as there is no number to read.
void TPaginasOrden::entrada(const QString& campo) {
    ui::guard([&] {
        if (campo == QLatin1String("RAZON_SOCIAL")) reglas_->EntradaRazonSocial();
        else if (campo == QLatin1String("ENTREGA_EN_DOMICILIO"))
            reglas_->EntradaCambioDomicilio((*dm_.TReparaciones)[campo].asBool());
        if (kImportes.contains(campo) && dm_.TReparaciones->isActive())
            reglas_->EntradaImporte((*dm_.TReparaciones)[campo].asDouble());
        // The models depend on the brand and the device type, which may have changed since the
        // last visit, so this list is read on each entry and not just the first time.
        if (campo == QLatin1String("MODELO") || campo == QLatin1String("MODELO_SUSTUTUCION")) CargaComboModelos();
    });
}

// Rules on leaving a field; radio buttons, the condition combo and some buttons call it too. The
// text is stored first, so the rules find the same value in the record and in `texto`. Then comes
// the field's own rule, and after it the general ones for amounts and the quote summary. An
// exception in an earlier step skips the rest.
void TPaginasOrden::salida(const QString& campo) {
    ui::guard([&] {
        db::Dataset& orden = *dm_.TReparaciones;
        if (!orden.isActive()) return;
        guarda(campo);
        const QString texto = textoDe(campo);
        if (campo == "NIF" || campo == "PIN") {
            // The rule may answer with a corrected text. An unset answer keeps what the user
            // typed; a set one is shown and stored through ponTexto.
            const Salida s = reglas_->SalidaNIF(texto, orden);
            if (s.texto) ponTexto(campo, *s.texto);
        } else if (campo == "DISTRITO") {
            reglas_->SalidaDistrito(texto, orden);
        } else if (campo == "CIUDAD") {
            reglas_->SalidaCiudad(texto, orden);
        } else if (campo == "NUMERO_POLIZA") {
            reglas_->SalidaPoliza(texto, textoDe("NOMBRE"));
        } else if (campo == "SERIE" || campo == "SERIE_SUSTITUTO") {
            // Both serial fields lead to the same check, which takes the text of SERIE, not of the
            // field that was left, and puts its correction there too.
            const Salida s = reglas_->SalidaSerie(textoDe("SERIE"), textoDe("NOMBRE"));
            if (s.texto) ponTexto("SERIE", *s.texto);
        } else if (campo == "NUMERO_GARANTIA") {
            const Salida s = reglas_->SalidaNumeroGarantia(texto);
            if (s.texto) ponTexto(campo, *s.texto);
        } else if (campo == "TIPO_APARATO") {
            reglas_->SalidaTipoAparato(texto, textoDe("CONDICION"));
        } else if (campo == "MODELO") {
            auto* combo = qobject_cast<QComboBox*>(control(campo));
            QStringList lista;
            // The rule compares the model with the items now in the combo, so it judges by the
            // list loaded on entry. If it wants the focus back, the request is queued: this code
            // runs inside the focus change, and a direct setFocus would be undone when that change
            // ends.
            for (int i = 0; i < combo->count(); ++i) lista << combo->itemText(i);
            if (reglas_->SalidaModelo(texto, lista).recuperaFoco)
                QMetaObject::invokeMethod(
                    combo, [combo] { combo->setFocus(); }, Qt::QueuedConnection);
        } else if (campo == "FECHA_COMPRA") {
            reglas_->SalidaFechaCompra();
        } else if (campo == "LUGAR_COMPRA") {
            reglas_->SalidaLugarCompra(texto);
        } else if (campo == "SITUACION_ALMACEN") {
            reglas_->SalidaSituacion(texto);
        } else if (campo == "EMPRESA_GARANTIA") {
            reglas_->SalidaEmpresaGarantia(texto);
        } else if (campo == "CONDICION") {
            reglas_->SalidaCondicion(texto);
        } else if (campo == "KIND_OF_CLAIM") {
            auto* grupo = qobject_cast<ui::DbRadioGroup*>(control(campo));
            reglas_->ClaseReclamacion(grupo && grupo->checkedIndex() >= 0);
        } else if (campo == "PESO" || campo == "PESO2") {
            reglas_->SalidaPeso(distritoEnvio().asString());
        } else if (campo == "ENTREGA_EN_DOMICILIO") {
            reglas_->SalidaCambioDomicilio(orden[campo].asBool());
        } else if (campo == "TIPO_FACTURACION" || campo == "TIPO_FACTURACION_GARANTIA") {
            // A part of "FA": F, A or FA.
            if (texto.isEmpty() || !QStringLiteral("FA").contains(texto)) {
                // Reached by an empty text, and also by "AF" or "f", since the comparison minds
                // order and case. Going back to the field is queued before the exception is
                // thrown, because nothing after the throw runs.
                if (auto* e = qobject_cast<QLineEdit*>(control(campo))) {
                    QMetaObject::invokeMethod(
                        e,
                        [e] {
                            e->setFocus();
                            e->selectAll();
                        },
                        Qt::QueuedConnection);
                }
                throw ECaracterErroneo(QStringLiteral("Sólo puede se A o F"));
            }
        } else if (campo.startsWith("FACTURA") || campo.startsWith("F_FACTURA")) {
            // Covers the number and the date of both documents, so the check runs on leaving
            // either of them. A number other than 0 without a date brings up the notice and sends
            // the focus to the date field.
            const bool garantia = campo.endsWith("_GARANTIA");
            const QString sufijo = garantia ? "_GARANTIA" : "";
            const db::Value numero = orden["FACTURA" + sufijo].value();
            if (!numero.isNull() && numero.asInt() != 0 && orden["F_FACTURA" + sufijo].isNull()) {
                ui::Messages::notice(garantia ? QStringLiteral("Fecha factura garantía no establecida.")
                                              : QString("Fecha factura no establecida."));
                if (QWidget* fecha = control("F_FACTURA" + sufijo))
                    QMetaObject::invokeMethod(
                        fecha, [fecha] { fecha->setFocus(); }, Qt::QueuedConnection);
            }
        }
        // These run after the field's own rule and read the record again, so they work with a
        // value which that rule may have changed.
        if (kImportes.contains(campo)) reglas_->SalidaImporte(orden[campo].asDouble());
        if (kResumenPresupuesto.contains(campo)) reglas_->SalidaResumenPresupuesto();
        // A labour typed over is worked out again from the time: say so.
        if (campo == "TP_MANO_OBRA" || campo == "P_HORAS" || campo == "P_MINUTOS") avisaManoObra(true);
        if (campo == "T_MANO_OBRA" || campo == "F_HORAS" || campo == "F_MINUTOS") avisaManoObra(false);
    });
}

// The quote's date has a rule of its own; the other buttons share FechaHoy, which receives the
// field's name.
void TPaginasOrden::botonFecha(const QString& campo) {
    ui::guard([&] {
        if (campo == QLatin1String("F_PRESUPUESTO")) reglas_->FechaPresupuestoHoy();
        else reglas_->FechaHoy(campo);
    });
}

// Brings the pages into line with the order now shown: the rules' own state, the tabs that depend
// on the brand, whether typing may open the edit, and the invoiced labels. It has to run each time
// the current order changes.
void TPaginasOrden::OrdenActualCambiada() {
    ui::guard([&] {
        reglas_->OrdenActualCambiada();
        db::Dataset& orden = *dm_.TReparaciones;
        if (EsSATPhilips && count() > 9) {
            QStringList nombres;
            for (int i = 0; i < count(); ++i) nombres << widget(i)->objectName();
            // With no order loaded the calculation gets empty texts, so no field is read from a
            // closed or empty dataset.
            const bool activa = orden.isActive() && !orden.isEmpty();
            const PaginasMarca p =
                CalculaPaginasMarca(nombres, currentIndex(), activa ? orden["EMPRESA_GARANTIA"].asString() : QString(),
                                    activa ? orden["MARCA"].asString() : QString(),
                                    activa ? orden["TIPO_REPARACION"].asString() : QString(),
                                    Parametros.EmpresaPhillips, Parametros.MarcaPhillips);
            // The switch to the first tab comes before the hiding, so that the current tab is not
            // one about to disappear. visibles[0] belongs to tab 9, visibles[1] to tab 10 and so
            // on, which is why more than nine tabs are required above.
            if (p.activaAPrimera) setCurrentIndex(0);
            for (int i = 0; i < p.visibles.size(); ++i) setTabVisible(9 + i, p.visibles[i]);
        }
        // Decides whether typing in a bound control may put the order in edit state by itself.
        // Without an order it is off; otherwise it depends on the user's setting and the order's
        // status.
        const bool autoEdicion =
            orden.isActive() && !orden.isEmpty() &&
            ReglasOrden::PermiteAutoEdicion(ParametrosUsuario.F9Opcional, int(orden["ESTADO"].asInt()));
        dm_.dsTReparaciones->setAutoEdit(autoEdicion);
        MuestraAlbaranesFacturados();
    });
}

void TPaginasOrden::MuestraAlbaranesFacturados() {
    ui::guard([&] {
        // The flags are refreshed first and then copied to the labels. If the invoice page has not
        // been made, there are no labels to find and construye applies the flags later.
        dm_.Ventas().ActualizaAlbaranesFacturados();
        if (auto* l = findChild<QLabel*>("LFacturado")) l->setVisible(dm_.Ventas().AlbaranFacturado);
        if (auto* l = findChild<QLabel*>("LFacturadoGarantia")) l->setVisible(dm_.Ventas().AlbaranGarantiaFacturado);
    });
}

// ---- combo lists -------------------------------------------------------------------

QStringList TPaginasOrden::lee(const QString& sql, const db::Params& params) const {
    // Returns the first column of every row as text. Values go in as named parameters, never
    // inside the SQL, so a name with a quote mark in it does no harm to the query.
    db::Query q(dm_.DatabaseMAESTROS, sql);
    q.setParams(params);
    q.execute();
    QStringList r;
    while (q.next()) r << q.value(0).asString();
    return r;
}

void TPaginasOrden::cargaCombo(const QString& campo, const QStringList& items, bool conservaTexto) {
    // A page not made yet takes the list when it is.
    if (const int p = paginaDe(campo); p >= 0 && !construida(p)) {
        // Only the list is put aside: reading it does not force the page into being. construye
        // hands it over through this same function.
        combosPendientes_.insert(campo, {items, conservaTexto});
        return;
    }
    auto* combo = qobject_cast<ui::DbComboBox*>(control(campo));
    if (!combo) return;
    // Replacing the items may change the text, so it is kept and put back if the caller wants that
    // and the combo accepts free text. Signals are blocked meanwhile; otherwise a new list of
    // device types would look like a change of type and could empty the model.
    const QString texto = combo->currentText();
    const QSignalBlocker bloqueo(combo);
    combo->setItems(items);
    if (conservaTexto && combo->isEditable()) combo->setEditText(texto);
    // Marks that a list has been given, even an empty one, so that cargaSiVacio does not query
    // again each time the field is entered.
    combo->setProperty("cargada", true);
}

// Reads a combo's list on the first entry to the field, so that typing can be matched against it
// before the list is ever opened. Combos without a loader are left out. The cast is dynamic_cast
// because ComboCargable has no Q_OBJECT of its own.
void TPaginasOrden::cargaSiVacio(const QString& campo) {
    auto* combo = dynamic_cast<ComboCargable*>(control(campo));
    if (!combo || !combo->alDesplegar || combo->property("cargada").toBool()) return;
    ui::guard([&] {
        // The customers' combos hold every customer until a text narrows them.
        if (campo == QLatin1String("EMPRESA_GARANTIA") || campo == QLatin1String("DEPOSITARIO"))
            cargaCombo(campo, lee("SELECT NOMBRE FROM CLIENTES ORDER BY NOMBRE"));
        else combo->alDesplegar();
    });
}

// Hands out a combo's items, loading them first if needed. A field that is not a combo gives an
// empty list.
QStringList TPaginasOrden::ListaCombo(const QString& campo) {
    cargaSiVacio(campo);
    QStringList r;
    if (auto* c = qobject_cast<QComboBox*>(control(campo)))
        for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
    return r;
}

void TPaginasOrden::CargaComboAgencias() {
    cargaCombo("AGENCIA", QStringList{"LO RECOGERA"} + lee("SELECT AGENCIA FROM AGENCIAS ORDER BY AGENCIA"));
}

void TPaginasOrden::CargaComboFormasDePago() {
    cargaCombo("FORMA_PAGO", lee("SELECT FORMA_PAGO FROM FORMAS_DE_PAGO ORDER BY FORMA_PAGO"));
}

void TPaginasOrden::CargaComboTiposDeAparatos() {
    // In strict mode only the types that have models of the current brand are offered, so the list
    // changes with MARCA; dropping it down reads it again. Otherwise the general table of types is
    // used.
    if (Parametros.ModeloEstricto)
        cargaCombo("TIPO_APARATO", lee("SELECT DISTINCT TIPO FROM MODELOS WHERE MARCA = :MARCA ORDER BY TIPO",
                                       {{"MARCA", textoDe("MARCA")}}));
    else cargaCombo("TIPO_APARATO", lee("SELECT DISTINCT TIPO_APARATO FROM TIPOS_DE_APARATOS ORDER BY TIPO_APARATO"));
}

void TPaginasOrden::CargaComboEmpresasGarantia() {
    // What is typed in the combo narrows the list to the customers whose name contains it,
    // whatever the case; with no text all are listed. This happens on dropping down, while the
    // first entry to the field loads the full list.
    const QString t = textoDe("EMPRESA_GARANTIA");
    cargaCombo("EMPRESA_GARANTIA",
               t.isEmpty() ? lee("SELECT NOMBRE FROM CLIENTES ORDER BY NOMBRE")
                           : lee("SELECT NOMBRE FROM CLIENTES WHERE UPPER(NOMBRE) CONTAINING UPPER(:T) ORDER BY NOMBRE",
                                 {{"T", t}}));
}

void TPaginasOrden::CargaComboDepositarios() {
    // The same narrowing as for the warranty company, here with this combo's own text.
    const QString t = textoDe("DEPOSITARIO");
    cargaCombo("DEPOSITARIO",
               t.isEmpty() ? lee("SELECT NOMBRE FROM CLIENTES ORDER BY NOMBRE")
                           : lee("SELECT NOMBRE FROM CLIENTES WHERE UPPER(NOMBRE) CONTAINING UPPER(:T) ORDER BY NOMBRE",
                                 {{"T", t}}));
}

void TPaginasOrden::CargaComboMarcas() { cargaCombo("MARCA", lee("SELECT MARCA FROM MARCAS ORDER BY MARCA")); }

void TPaginasOrden::CargaComboModelos() {
    const QString marca = textoDe("MARCA");
    // Three sources: the built-in list of the brand set in the parameters, the built-in Casio
    // list, or the models table by brand and type. The brand must not be empty for the first;
    // otherwise an unset parameter would match an order without a brand.
    const QStringList modelos = !marca.isEmpty() && marca == Parametros.MarcaPhillips ? ModelosPhilips
                                : marca == QLatin1String("CASIO")
                                    ? ModelosCasio
                                    : lee("SELECT MODELO FROM MODELOS WHERE MARCA = :MARCA AND TIPO = :TIPO "
                                          "ORDER BY MARCA, TIPO, MODELO",
                                          {{"MARCA", marca}, {"TIPO", textoDe("TIPO_APARATO")}});
    // The replacement device is chosen from the same models as the device itself.
    cargaCombo("MODELO", modelos);
    cargaCombo("MODELO_SUSTUTUCION", modelos);
}

void TPaginasOrden::CargaComboCondiciones() {
    cargaCombo("CONDICION", lee("SELECT CONDICION FROM CONDICIONES ORDER BY CONDICION"));
}

void TPaginasOrden::CargaComboOperarios() {
    CargaComboOperarios(lee("SELECT OPERARIO FROM OPERARIOS ORDER BY OPERARIO"));
}

void TPaginasOrden::CargaComboOperarios(const QStringList& operarios) {
    // The two combos are on different pages. The second is on a page made with the window; the
    // first may have to wait for its page, and cargaCombo then keeps the list.
    cargaCombo("OPERARIO", operarios);
    cargaCombo("SERVICE_ENGINEER_NAME", operarios);
}

void TPaginasOrden::CargaComboOrigenes() { CargaComboOrigenes(lee("SELECT ORIGEN FROM ORIGENES ORDER BY ORIGEN")); }

void TPaginasOrden::CargaComboOrigenes(const QStringList& origenes) {
    // The first entry is a fixed one that is not in the table. No text is kept, as this combo
    // accepts none outside its list.
    cargaCombo("ORIGEN", QStringList{"<Todos>"} + origenes, false);
}

// Gives the images to the panel's buttons in the order of its children. Children that are not
// buttons use up no image, and when the images run out the remaining buttons keep their icon: with
// three images and five buttons the last two do not change.
void PersonalizaBotonesProcesos(QWidget* panelFiltro, const QList<QIcon>& imagenes) {
    if (!panelFiltro) return;
    int i = 0;
    for (QObject* hijo : panelFiltro->children()) {
        auto* boton = qobject_cast<QAbstractButton*>(hijo);
        if (!boton) continue;
        if (i >= imagenes.size()) break;
        boton->setIcon(imagenes[i++]);
    }
}

}  // namespace workshop
