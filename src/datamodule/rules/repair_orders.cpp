// The repair order (TReparaciones): number and defaults of a new order, the
// checks and master-data upkeep of every save, its logs, the after-save
// work, cancel and delete; loading a customer into a document and the
// repair type from the purchase date.
//
// A save runs in one transaction of the connection's default transaction:
// the side writes of the pre-save rule (customer card, postal district,
// customer device, brand, type, model, logs) and the order's own row are
// committed together, or none of them. The after-save work (card from the
// procedure, substitute stock, documents, storage position, policy number)
// runs in a second one. Counters keep their own transaction. A deletion of
// an order and its detail rows is one transaction as well.

#include "datamodule/areas/customers.h"
#include "core/utils/processes.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/rules/alert_rules.h"
#include "datamodule/rules/support.h"
#include "datamodule/stock_ops.h"

#include "common/parameters.h"
#include "core/utils/identifiers.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <optional>

namespace {

const QString kPreguntaFicha = QStringLiteral("¿Desea crear una ficha para este cliente?");

int entero(const db::Field& f) { return f.isNull() ? 0 : int(f.asInt()); }

// The order's own alert check: the one whose windows the save can foresee.
struct AlertasPropias {
    dm::AreaReparaciones* a;
    bool operator()() const {
        return a->CompruebaAlertas(
            dm::TDatosAlertas{a->MarcaAnyadida, a->TipoAparatoAnyadido, a->ModeloAnyadido, EsPhilipsTV});
    }
};

}  // namespace

namespace dm::guardado {

// What a save writes beside the order's row, in one statement: the
// customer's device, under the order's serial number or under one the
// statement takes from the counter, and the order's incident.
enum class Aparato { Ninguno, ConSerie, ConContador };

struct Incidencia {
    QString tipo, nombre, texto;
    bool tipoExiste = false;
};

// The save's first read, by column: what is on file, and for a new order
// what the same statement wrote.
struct Lectura {
    bool hayCliente = false, hayMarca = false, hayTipo = false, hayModelo = false;
    bool hayTipoAlta = false;  // the intake incident's type
    bool hayDistrito = false;
    QString nombreProceso;      // the order's process, for its intake incident
    bool escrito = false;       // the device and the intake incident are written
    bool serieEscrita = false;  // the serial number was tried from the counter
    db::Value serieTomada;      // what the counter gave, null when none
    db::Value incidencia;       // the intake incident's ID
    std::vector<dm::alertas::FilaAlerta> alertas;
};

}  // namespace dm::guardado

namespace {

using dm::guardado::Aparato;
using dm::guardado::Incidencia;

struct Lateral {
    db::Value serie;       // the counter's number (ConContador), null when none was had
    db::Value incidencia;  // the incident's ID
};

QString sqlLateral(Aparato aparato, bool incidencia) {
    QStringList entradas;
    if (aparato == Aparato::ConSerie) entradas << "P_SERIE TYPE OF COLUMN CLIENTES_APARATOS.SERIE = :SERIE";
    if (aparato != Aparato::Ninguno)
        entradas << "P_MARCA TYPE OF COLUMN CLIENTES_APARATOS.MARCA = :MARCA"
                 << "P_MODELO TYPE OF COLUMN CLIENTES_APARATOS.MODELO = :MODELO"
                 << "P_TIPO TYPE OF COLUMN CLIENTES_APARATOS.TIPO_APARATO = :TIPO_APARATO"
                 << "P_CLIENTE TYPE OF COLUMN CLIENTES_APARATOS.CLIENTE = :CLIENTE";
    if (incidencia)
        entradas << "I_NUMERO TYPE OF COLUMN REPARACIONES_INC.NUMERO = :I_NUMERO"
                 << "I_TIPO TYPE OF COLUMN REPARACIONES_INC.TIPO = :I_TIPO"
                 << "I_FECHA TYPE OF COLUMN REPARACIONES_INC.FECHA = :I_FECHA"
                 << "I_USUARIO TYPE OF COLUMN REPARACIONES_INC.USUARIO = :I_USUARIO"
                 << "I_INCIDENCIA TYPE OF COLUMN REPARACIONES_INC.INCIDENCIA = :I_INCIDENCIA";
    // The block's variables are quoted so that only its parameters are rewritten.
    const QString aparatoCambiado =
        "UPDATE CLIENTES_APARATOS SET MARCA = :\"P_MARCA\", MODELO = :\"P_MODELO\", "
        "TIPO_APARATO = :\"P_TIPO\", CLIENTE = :\"P_CLIENTE\" WHERE SERIE = :\"P_SERIE\"; "
        "IF (ROW_COUNT = 0) THEN INSERT INTO CLIENTES_APARATOS (SERIE, MARCA, MODELO, TIPO_APARATO, "
        "CLIENTE) VALUES (:\"P_SERIE\", :\"P_MARCA\", :\"P_MODELO\", :\"P_TIPO\", :\"P_CLIENTE\"); ";
    QString sql = "EXECUTE BLOCK (" + entradas.join(", ") +
                  ") RETURNS (NUMERO INTEGER, ID_INCIDENCIA TYPE OF COLUMN REPARACIONES_INC.ID) AS ";
    if (aparato == Aparato::ConContador)
        sql +=
            "DECLARE RESULTADO BOOLEAN; DECLARE CREADO BOOLEAN; "
            "DECLARE P_SERIE TYPE OF COLUMN CLIENTES_APARATOS.SERIE; BEGIN "
            "EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO('SERIE') RETURNING_VALUES :\"NUMERO\", :\"RESULTADO\", "
            ":\"CREADO\"; "
            "IF (RESULTADO IS NOT TRUE) THEN NUMERO = NULL; ELSE BEGIN "
            "P_SERIE = CAST(:\"NUMERO\" AS VARCHAR(11)); " +
            aparatoCambiado + "END ";
    else sql += "BEGIN " + (aparato == Aparato::ConSerie ? aparatoCambiado : QString());
    if (incidencia)
        sql +=
            "INSERT INTO REPARACIONES_INC (NUMERO, TIPO, FECHA, USUARIO, INCIDENCIA) VALUES (:\"I_NUMERO\", "
            ":\"I_TIPO\", :\"I_FECHA\", :\"I_USUARIO\", :\"I_INCIDENCIA\") RETURNING ID INTO :\"ID_INCIDENCIA\"; ";
    return sql + "SUSPEND; END";
}

// The save's first read (see leeGuardado).
QString sqlLecturaGuardado() {
    return "SELECT IIF(EXISTS(SELECT 1 FROM CLIENTES WHERE NOMBRE = :NOMBRE), 1, 0) AS HAY_CLIENTE, "
           "IIF(EXISTS(SELECT 1 FROM MARCAS WHERE MARCA = :MARCA), 1, 0) AS HAY_MARCA, "
           "IIF(EXISTS(SELECT 1 FROM TIPOS_DE_APARATOS WHERE TIPO_APARATO = :TIPO), 1, 0) AS HAY_TIPO, "
           "IIF(EXISTS(SELECT 1 FROM MODELOS WHERE MARCA = :MARCA AND TIPO = :TIPO AND MODELO = :MODELO), 1, 0) "
           "AS HAY_MODELO, "
           "IIF(EXISTS(SELECT 1 FROM TIPOS_INCIDENCIAS WHERE CODIGO = 'AA'), 1, 0) AS HAY_TIPO_ALTA, "
           "IIF(EXISTS(SELECT 1 FROM DISTRITOS_POSTALES WHERE DISTRITO = :DISTRITO), 1, 0) AS HAY_DISTRITO, "
           "(SELECT FIRST 1 DESCRIPCION FROM PROCESOS WHERE TAG = :PROCESO) AS NOMBRE_PROCESO, " +
           dm::AreaReparaciones::columnasAlertas() + " FROM RDB$DATABASE LEFT JOIN ALERTAS A ON A.MOSTRAR = TRUE";
}

// The same read for a new order, and when its customer is on file (or it
// has none) the writes that follow it with no question between: the device
// and the intake incident. Its columns: the read's, whether it wrote
// (ESCRITO), whether it tried the serial number's counter (INTENTADA), what
// that gave (NUMERO), the incident's ID, then the alerts.
QString sqlAltaDeUnaVez() {
    return "EXECUTE BLOCK (P_NOMBRE TYPE OF COLUMN REPARACIONES.NOMBRE = :NOMBRE, "
           "P_MARCA TYPE OF COLUMN REPARACIONES.MARCA = :MARCA, "
           "P_TIPO TYPE OF COLUMN REPARACIONES.TIPO_APARATO = :TIPO, "
           "P_MODELO TYPE OF COLUMN REPARACIONES.MODELO = :MODELO, "
           "P_DISTRITO TYPE OF COLUMN REPARACIONES.DISTRITO = :DISTRITO, "
           "P_PROCESO TYPE OF COLUMN REPARACIONES.PROCESO = :PROCESO, "
           "P_SERIE TYPE OF COLUMN CLIENTES_APARATOS.SERIE = :SERIE, P_CON_APARATO BOOLEAN = :CON_APARATO, "
           "P_TOMA_SERIE BOOLEAN = :TOMA_SERIE, P_PROCESO_TEXTO VARCHAR(12) = :PROCESO_TEXTO, "
           "P_TIPO_REPARACION VARCHAR(10) = :TIPO_REPARACION, I_NUMERO TYPE OF COLUMN REPARACIONES_INC.NUMERO = :I_NUMERO, "
           "I_FECHA TYPE OF COLUMN REPARACIONES_INC.FECHA = :I_FECHA, "
           "I_USUARIO TYPE OF COLUMN REPARACIONES_INC.USUARIO = :I_USUARIO) "
           "RETURNS (HAY_CLIENTE INTEGER, HAY_MARCA INTEGER, HAY_TIPO INTEGER, HAY_MODELO INTEGER, "
           "HAY_TIPO_ALTA INTEGER, HAY_DISTRITO INTEGER, NOMBRE_PROCESO TYPE OF COLUMN PROCESOS.DESCRIPCION, "
           "ESCRITO BOOLEAN, INTENTADA BOOLEAN, NUMERO INTEGER, ID_INCIDENCIA TYPE OF COLUMN REPARACIONES_INC.ID, "
           "A_ID TYPE OF COLUMN ALERTAS.ID, A_MOSTRAR TYPE OF COLUMN ALERTAS.MOSTRAR, "
           "A_NORMAL TYPE OF COLUMN ALERTAS.NORMAL, A_GARANTIA TYPE OF COLUMN ALERTAS.GARANTIA, "
           "A_RECLAMACION TYPE OF COLUMN ALERTAS.RECLAMACION, A_PROCESOS TYPE OF COLUMN ALERTAS.PROCESOS, "
           "A_TEXTO TYPE OF COLUMN ALERTAS.TEXTO_ALERTA, A_NIVEL TYPE OF COLUMN ALERTAS.NIVEL) AS "
           "DECLARE RESULTADO BOOLEAN; DECLARE CREADO BOOLEAN; DECLARE FILAS INTEGER = 0; BEGIN "
           "SELECT IIF(EXISTS(SELECT 1 FROM CLIENTES WHERE NOMBRE = :\"P_NOMBRE\"), 1, 0), "
           "IIF(EXISTS(SELECT 1 FROM MARCAS WHERE MARCA = :\"P_MARCA\"), 1, 0), "
           "IIF(EXISTS(SELECT 1 FROM TIPOS_DE_APARATOS WHERE TIPO_APARATO = :\"P_TIPO\"), 1, 0), "
           "IIF(EXISTS(SELECT 1 FROM MODELOS WHERE MARCA = :\"P_MARCA\" AND TIPO = :\"P_TIPO\" "
           "AND MODELO = :\"P_MODELO\"), 1, 0), "
           "IIF(EXISTS(SELECT 1 FROM TIPOS_INCIDENCIAS WHERE CODIGO = 'AA'), 1, 0), "
           "IIF(EXISTS(SELECT 1 FROM DISTRITOS_POSTALES WHERE DISTRITO = :\"P_DISTRITO\"), 1, 0), "
           "(SELECT FIRST 1 DESCRIPCION FROM PROCESOS WHERE TAG = :\"P_PROCESO\") FROM RDB$DATABASE "
           "INTO :\"HAY_CLIENTE\", :\"HAY_MARCA\", :\"HAY_TIPO\", :\"HAY_MODELO\", :\"HAY_TIPO_ALTA\", "
           ":\"HAY_DISTRITO\", :\"NOMBRE_PROCESO\"; "
           "ESCRITO = HAY_CLIENTE = 1 OR TRIM(COALESCE(P_NOMBRE, '')) = ''; "
           "IF (ESCRITO) THEN BEGIN "
           // No shown alert applies to the order (dm::alertas::aplica).
           "INTENTADA = P_TOMA_SERIE AND NOT EXISTS(SELECT 1 FROM ALERTAS WHERE MOSTRAR = TRUE "
           "AND POSITION(:\"P_PROCESO_TEXTO\" IN COALESCE(PROCESOS, '')) > 0 "
           "AND ((:\"P_TIPO_REPARACION\" = '1' AND NORMAL IS TRUE) OR (:\"P_TIPO_REPARACION\" = '2' AND GARANTIA "
           "IS TRUE) OR (:\"P_TIPO_REPARACION\" = '3' AND RECLAMACION IS TRUE))); "
           "IF (INTENTADA) THEN BEGIN "
           "EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO('SERIE') RETURNING_VALUES :\"NUMERO\", :\"RESULTADO\", "
           ":\"CREADO\"; "
           "IF (RESULTADO IS NOT TRUE) THEN NUMERO = NULL; ELSE P_SERIE = CAST(:\"NUMERO\" AS VARCHAR(11)); END "
           "IF (P_CON_APARATO OR NUMERO IS NOT NULL) THEN BEGIN "
           "UPDATE CLIENTES_APARATOS SET MARCA = :\"P_MARCA\", MODELO = :\"P_MODELO\", "
           "TIPO_APARATO = :\"P_TIPO\", CLIENTE = :\"P_NOMBRE\" WHERE SERIE = :\"P_SERIE\"; "
           "IF (ROW_COUNT = 0) THEN INSERT INTO CLIENTES_APARATOS (SERIE, MARCA, MODELO, TIPO_APARATO, "
           "CLIENTE) VALUES (:\"P_SERIE\", :\"P_MARCA\", :\"P_MODELO\", :\"P_TIPO\", :\"P_NOMBRE\"); END "
           "IF (HAY_TIPO_ALTA = 0) THEN "
           "INSERT INTO TIPOS_INCIDENCIAS (CODIGO, DESCRIPCION) VALUES ('AA', 'ALTA AVISO'); "
           "INSERT INTO REPARACIONES_INC (NUMERO, TIPO, FECHA, USUARIO, INCIDENCIA) VALUES (:\"I_NUMERO\", "
           "'AA', :\"I_FECHA\", :\"I_USUARIO\", 'Entrada del Aviso. Proceso: ' || COALESCE(:\"NOMBRE_PROCESO\", "
           "'')) RETURNING ID INTO :\"ID_INCIDENCIA\"; END "
           "FOR SELECT ID, MOSTRAR, NORMAL, GARANTIA, RECLAMACION, PROCESOS, TEXTO_ALERTA, NIVEL FROM ALERTAS "
           "WHERE MOSTRAR = TRUE INTO :\"A_ID\", :\"A_MOSTRAR\", :\"A_NORMAL\", :\"A_GARANTIA\", "
           ":\"A_RECLAMACION\", :\"A_PROCESOS\", :\"A_TEXTO\", :\"A_NIVEL\" DO BEGIN FILAS = FILAS + 1; "
           "SUSPEND; END "
           "IF (FILAS = 0) THEN SUSPEND; END";
}

// Two workstations saving the same device at once: the statement of the
// one that waited for the other's write fails (on the new device's key, or
// as a conflict), and run again it finds the device as the other left it
// and writes over it.
void otraVezSiElAparatoYaEsta(const std::function<void()>& ejecuta) {
    for (int intento = 1;; ++intento) {
        try {
            db::retryOnLockConflict(ejecuta);
            return;
        } catch (const db::Error& e) {
            if (intento >= 3 || !e.isUniqueViolation() || !e.engineMessage().contains("CLIENTES_APARATOS")) throw;
        }
    }
}

dm::guardado::Lectura leeLectura(db::Query& q, bool alta) {
    auto v = [&q](const char* columna) -> const db::Value& { return q.value(QString::fromLatin1(columna)); };
    dm::guardado::Lectura l;
    l.hayCliente = v("HAY_CLIENTE").asInt() != 0;
    l.hayMarca = v("HAY_MARCA").asInt() != 0;
    l.hayTipo = v("HAY_TIPO").asInt() != 0;
    l.hayModelo = v("HAY_MODELO").asInt() != 0;
    l.hayTipoAlta = v("HAY_TIPO_ALTA").asInt() != 0;
    l.hayDistrito = v("HAY_DISTRITO").asInt() != 0;
    l.nombreProceso = v("NOMBRE_PROCESO").asString();
    if (alta && v("ESCRITO").asBool()) {
        l.escrito = true;
        l.serieEscrita = v("INTENTADA").asBool();
        l.serieTomada = v("NUMERO");
        l.incidencia = v("ID_INCIDENCIA");
    }
    do dm::AreaReparaciones::anadeFilaAlerta(l.alertas, q);
    while (q.next());
    return l;
}

Lateral escribeLateral(db::Connection& c, Aparato aparato, const db::Dataset& R, const Incidencia* incidencia,
                       int numero, const QString& usuario, const QDateTime& fecha) {
    db::Params p;
    if (aparato == Aparato::ConSerie) p.push_back({"SERIE", R["SERIE"].value()});
    if (aparato != Aparato::Ninguno) {
        p.push_back({"MARCA", R["MARCA"].value()});
        p.push_back({"MODELO", R["MODELO"].value()});
        p.push_back({"TIPO_APARATO", R["TIPO_APARATO"].value()});
        p.push_back({"CLIENTE", R["NOMBRE"].value()});
    }
    if (incidencia) {
        p.push_back({"I_NUMERO", numero});
        p.push_back({"I_TIPO", incidencia->tipo});
        p.push_back({"I_FECHA", fecha});
        p.push_back({"I_USUARIO", usuario});
        p.push_back({"I_INCIDENCIA", incidencia->texto});
    }
    // One statement of each shape, kept prepared.
    static QString textos[3][2];
    QString& sql = textos[int(aparato)][incidencia ? 1 : 0];
    if (sql.isEmpty()) sql = sqlLateral(aparato, incidencia);
    db::CachedQuery q(c, sql);
    q->setParamRewriting(true);
    q->setParams(p);
    otraVezSiElAparatoYaEsta([&] { q->executeForFirstRow(); });
    Lateral hecho;
    if (q->next()) hecho = {q->value(0), q->value(1)};
    q->close();
    return hecho;
}

}  // namespace

void dm::AreaReparaciones::InstalaReglasReparaciones() {
    // What the program has not installed works without windows.
    if (!Hooks.Localiza) Hooks.Localiza = [](const QString&, const QString&, const QString&, QString&) { return 2; };
    if (!Hooks.SeleccionaAparatoCliente) Hooks.SeleccionaAparatoCliente = [](const QString&, QString&) { return 2; };
    if (!Hooks.SeleccionaPoblacion) Hooks.SeleccionaPoblacion = [](const QStringList&, QString&) { return 2; };
    if (!Hooks.ClaveReparacion) Hooks.ClaveReparacion = [](int) {};
    if (!Hooks.FocoFechaPrevista) Hooks.FocoFechaPrevista = [] {};
    auto nada = [] {};
    if (!ReglasExternas.CompruebaAlertas) ReglasExternas.CompruebaAlertas = AlertasPropias{this};
    if (!ReglasExternas.CargaCondicionesPhilips) ReglasExternas.CargaCondicionesPhilips = nada;
    if (!ReglasExternas.CalculosPresupuesto) ReglasExternas.CalculosPresupuesto = [this] { CalculosPresupuesto(); };
    if (!ReglasExternas.CalculosReparacion) ReglasExternas.CalculosReparacion = [this] { CalculosReparacion(); };
    if (!ReglasExternas.GeneraFactura) ReglasExternas.GeneraFactura = nada;
    if (!ReglasExternas.GeneraFacturaGarantia) ReglasExternas.GeneraFacturaGarantia = nada;
    if (!ReglasExternas.BuscaRecambios) ReglasExternas.BuscaRecambios = [](const QString&, db::Dataset&) {};

    using E = db::DatasetEvent;
    db::Dataset& R = *TReparaciones;
    R.addHandler(E::AfterOpen, [this](db::Dataset& d) { TReparacionesAfterOpen(d); });
    R.addHandler(E::AfterInsert, [this](db::Dataset& d) { TReparacionesAfterInsert(d); });
    R.addHandler(E::BeforeEdit, [this](db::Dataset& d) { TReparacionesBeforeEdit(d); });
    R.addHandler(E::BeforePost, [this](db::Dataset& d) { TReparacionesBeforePost(d); });
    R.addHandler(E::AfterPost, [this](db::Dataset& d) { TReparacionesAfterPost(d); });
    R.addHandler(E::BeforeCancel, [this](db::Dataset& d) { TReparacionesBeforeCancel(d); });
    R.addHandler(E::BeforeDelete, [this](db::Dataset& d) { TReparacionesBeforeDelete(d); });
    R.addHandler(E::AfterDelete, [this](db::Dataset&) { guardado_.confirma(); });
    // The order's own write failed: what its rules wrote goes with it.
    R.addHandler(E::PostError, [this](db::Dataset&) { anulaGuardadoPendiente(); });
    R.addHandler(E::DeleteError, [this](db::Dataset&) { anulaGuardadoPendiente(); });
    R.addHandler(E::AfterScroll, [this](db::Dataset& d) { TReparacionesAfterScroll(&d); });
    R.addHandler(E::AfterClose, [this](db::Dataset& d) { TReparacionesAfterClose(d); });
    R.addHandler(E::CalcFields, [this](db::Dataset& d) { TReparacionesCalcFields(d); });
    connect(dsTReparaciones, &db::DataSource::recordChanged, this,
            [this](db::Field* f) { dsTReparacionesDataChange(f); });

    TReparacionesIncidencias->addHandler(E::AfterInsert,
                                         [this](db::Dataset& d) { TReparacionesIncidenciasAfterInsert(d); });
    TReparacionesEstados->addHandler(E::AfterInsert, [this](db::Dataset& d) { TReparacionesEstadosAfterInsert(d); });
    TReparacionesMovimientos->addHandler(E::AfterInsert,
                                         [this](db::Dataset& d) { TReparacionesMovimientosAfterInsert(d); });
    TReparacionesMovimientos->addHandler(E::AfterOpen,
                                         [this](db::Dataset& d) { TReparacionesMovimientosAfterOpen(d); });
    for (db::Dataset* q :
         {static_cast<db::Dataset*>(QRep), static_cast<db::Dataset*>(qLineasReparacion),
          static_cast<db::Dataset*>(qReparacionesIncidencias), static_cast<db::Dataset*>(qReparacionesDocumentos)})
        q->addHandler(E::AfterOpen, [this](db::Dataset& d) { QRepAfterOpen(d); });
    // The device's history lists the delivered orders of its serial number.
    qReparaciones->setParam("ENTREGADAS", int(utils::Entregadas));
    InstalaLineasReparacion();
}

// ---- the transaction of a save ----------------------------------------------

// A save or deletion of an order: its rules' writes and the order's own row
// in one change, from the before-event to the after-event or error event.
// A rollback reads again what those writes were cached in; an edit being
// typed stays as it is.
void dm::AreaReparaciones::iniciaGuardado() {
    dm::CambioDocumento& c = guardado_.inicia();
    for (db::Dataset* d : DetallesReparacion()) c.toca(*d, dm::CambioDocumento::Edicion::Conserva);
    for (db::Dataset* d :
         std::initializer_list<db::Dataset*>{TClientes, TCliDir, TAparatosClientes, TClientesDocumentos, TCliDtos,
                                             TTiposIncidencias, TAccesos, TCondicionesTipos})
        c.toca(*d, dm::CambioDocumento::Edicion::Conserva);
}

// The rules ran but the dataset's own write of the row failed (its error
// event), or the edit went: what the rules wrote goes with it.
// A serial number the rolled-back change took is not taken: the order goes
// back to having none.
void dm::AreaReparaciones::anulaGuardadoPendiente() {
    alertasDelGuardado_.reset();
    if (serieDelGuardado_ && TReparaciones->isEditing()) (*TReparaciones)["SERIE"].clear();
    serieDelGuardado_ = false;
    guardado_.anula();
}

bool dm::AreaReparaciones::sinVentanasTrasSerie(const QString& marca) const {
    const db::Dataset& R = *TReparaciones;
    if (!alertasDelGuardado_ || !ReglasExternas.CompruebaAlertas.target<AlertasPropias>()) return false;
    // The alert window shows only for a row that applies to the order.
    const int proceso = entero(R["PROCESO"]);
    const QString tipo = R["TIPO_REPARACION"].asString().trimmed();
    for (const dm::alertas::FilaAlerta& f : *alertasDelGuardado_)
        if (f.mostrar && dm::alertas::aplica(f, proceso, tipo)) return false;
    const bool philips = !Parametros.MarcaPhillips.isEmpty() && marca == Parametros.MarcaPhillips;
    const bool recalcula =
        Parametros.RecalcularSiempre && (!R["F_PRESUPUESTO"].isNull() || !R["F_REPARACION"].isNull());
    return !philips && !recalcula && !(ReparacionModificada && IndicarActualizacion);
}

// ---- events ------------------------------------------------------------------

void dm::AreaReparaciones::TReparacionesAfterOpen(db::Dataset& DataSet) {
    auto log = [this](const QString& texto) { Hooks.Loguea(QTime::currentTime().toString("hh:mm:ss:zzz ") + texto); };
    log("Antes Mascaras");
    LKCliDirRep->open();
    dm::mascara(
        DataSet,
        {"F_ENTRADA", "F_PREVISTA", "F_PRESUPUESTO", "F_REPARACION", "F_FACTURA", "F_FACTURA_GARANTIA", "F_ENTREGA",
         "FECHA_COMPRA", "F_AVISO_PRESUPUESTO", "F_AVISO_RECOGIDA", "F_AVISO", "F_COMIENZO", "F_RESPUESTA_PPTO"},
        utils::GetMascaraFecha());
    dm::mascara(DataSet, {"TIPO_FACTURACION", "TIPO_FACTURACION_GARANTIA"}, ">L;1; ");
    log("Despues Mascaras");
}

void dm::AreaReparaciones::TReparacionesAfterInsert(db::Dataset& R) {
    // A new order has no previous process or state.
    InstantaneaReparacion = TInstantaneaReparacion{};
    int numero = -1;
    std::optional<db::Row> condicion;
    if (numeroYCondicion(numero, condicion)) {
        const QDate hoy = QDate::currentDate();
        R["NUMERO"].setAsInt(numero);
        R["F_AVISO"].setAsDate(hoy);
        R["H_AVISO"].setAsTime(QTime::currentTime());
        if (Parametros.FechaEntradaAuto == 1) R["F_ENTRADA"].setAsDate(hoy);
        R["TIPO_REPARACION"].setAsString("1");
        R["SERIE_FACTURA"].setAsString(ParametrosUsuario.SerieReparacion);
        R["SERIE_FACTURA_GARANTIA"].setAsString(ParametrosUsuario.SerieGarantia);
        R["CONDICION"].setAsString(Parametros.Condicion);
        R["FORMA_PAGO"].setAsString(Parametros.FormaDePago);
        R["AGENCIA"].setAsString(Parametros.Agencia);
        for (const QString& sufijo : {QString(), QStringLiteral("_GARANTIA")}) {
            R["DESCUENTO" + sufijo].setAsDouble(Parametros.Descuento);
            R["DPP" + sufijo].setAsDouble(Parametros.DPP);
            R["TIPO_IVA" + sufijo].setAsString(Parametros.TipoIVA);
            R["TIPO_RE" + sufijo].setAsString(Parametros.TipoRE);
            R["TIPO_FACTURACION" + sufijo].setAsString(Parametros.TipoFacturacion);
        }
        R["GRUPO_DE_VENTAS"].setAsString(Parametros.Cuenta);
        R["CODIGO_CONTABLE"].setAsString(Parametros.CuentaCliente);
        R["ALMACEN"].setReadOnly(false).setAsString(ParametrosUsuario.Almacen);
        if (condicion) modulo.Clientes().ponCondicion(*condicion, 0);
        else modulo.Clientes().CargaCondicion(R["CONDICION"].asString());
        R["NOMREF1"].setAsString(Parametros.ClientesReferencia1);
        R["NOMREF2"].setAsString(Parametros.ClientesReferencia2);
        R["NOMREF3"].setAsString(Parametros.ClientesReferencia3);
        R["TIPO_MODIFICADO"].setAsBool(false);
        R["PROCESO"].setAsInt(Parametros.ProcesoPorDefecto);
    } else {
        ui::Messages::error("No puedo obtener Número de Resguardo");
    }
    R["RECOGIDA"].setAsBool(false);
    R["ENTREGA"].setAsBool(false);
    Hooks.FocoFechaPrevista();
    if (Parametros.Confidencialidad == 0) R["CONFIDENCIALIDAD"].setAsBool(false);
    else if (Parametros.Confidencialidad == 1) R["CONFIDENCIALIDAD"].setAsBool(true);
    else R["CONFIDENCIALIDAD"].clear();
}

// A new order's number from its counter, in the counter's own transaction,
// and in the same statement the default condition the order takes (what
// CargaCondicion reads), when it takes one.
bool dm::AreaReparaciones::numeroYCondicion(int& numero, std::optional<db::Row>& condicion) {
    numero = -1;
    condicion.reset();
    dm::AreaClientes& clientes = modulo.Clientes();
    if (!clientes.tomaCondicion()) return GetNumero(NombreContadorResguardo, numero);
    static const QString sql =
        "EXECUTE BLOCK (P_NOMBRE TYPE OF NOMBRE_CORTO_DMN = :NOMBRE, "
        "P_CONDICION TYPE OF COLUMN CONDICIONES.CONDICION = :CONDICION, "
        "P_TIPO TYPE OF COLUMN CONDICIONES_TIPOS.TIPO = :TIPO) "
        "RETURNS (NUMERO INTEGER, RESULTADO BOOLEAN, " +
        dm::AreaClientes::salidasCondicion() +
        ") AS DECLARE CREADO BOOLEAN; BEGIN "
        "EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO(:\"P_NOMBRE\") RETURNING_VALUES :\"NUMERO\", :\"RESULTADO\", "
        ":\"CREADO\"; " +
        dm::AreaClientes::sqlCondicion(true) + "SUSPEND; END";
    db::CachedQuery q(DatabaseMAESTROS, sql, &modulo.TRProcedures);
    q->setParamRewriting(true);
    db::Params p = clientes.parametrosCondicion(Parametros.Condicion);
    p.push_back({"NOMBRE", NombreContadorResguardo});
    q->setParams(p);
    q->executeForFirstRow();
    bool resultado = false;
    if (q->next()) {
        resultado = q->value(1).asBool();
        if (resultado) {
            numero = int(q->value(0).asInt());
            db::Row fila = q->row();
            fila.erase(fila.begin(), fila.begin() + 2);
            condicion = std::move(fila);
        }
    }
    q->close();
    return resultado;
}

void dm::AreaReparaciones::TReparacionesAfterScroll(db::Dataset*) {
    if (TReparaciones->isActive()) Hooks.ClaveReparacion(entero((*TReparaciones)["NUMERO"]));
    if (TReparaciones->isActive() && TLineasReparacion->isActive())
        (*TReparaciones)["ALMACEN"].setReadOnly(!TLineasReparacion->isEmpty());
}

// What one save of an order reads first and hands on from step to step.
struct dm::GuardadoReparacion {
    explicit GuardadoReparacion(db::Dataset& r) : R(r) {}
    db::Dataset& R;
    QDateTime ahora;
    bool nueva = false;  // the dataset inserts the row
    QString nombre, marca, tipo, modelo;
    int procesoAlta = 0;  // the process the order's save began with
    // A new order of a customer on file, or of none: the first read writes
    // its device and intake incident as well.
    bool alta = false;
    bool conAparato = false;  // the order names its device's serial number
    bool tomaSerie = false;   // the first read may take the serial number
    QDateTime fechaAlta;
    dm::guardado::Lectura leido;
    dm::guardado::Aparato aparato = dm::guardado::Aparato::Ninguno;
    bool serieConAparato = false;  // the device's write takes the serial number
    std::optional<dm::guardado::Incidencia> incidencia;
    // The state was or is empty: the database's trigger does not log its change.
    bool estadoQueLaBaseNoVe = false;
};

void dm::AreaReparaciones::TReparacionesBeforePost(db::Dataset& R) {
    anulaGuardadoPendiente();
    GuardadoReparacion g(R);
    preparaGuardado(g);
    compruebaModeloEstricto(g);
    iniciaGuardado();
    try {
        leeGuardado(g);
        fichaClienteDelGuardado(g);
        numerosDelGuardado(g);
        distritoDelGuardado(g);
        maestrosDelGuardado(g);
        incidenciasDelGuardado(g);
        alertasYCambiosDelGuardado(g);
        avisosDelGuardado(g);
        alertasDelGuardado_.reset();
    } catch (...) {
        anulaGuardadoPendiente();
        throw;
    }
}

// The order's own fields a save sets before any check.
void dm::AreaReparaciones::preparaGuardado(GuardadoReparacion& g) {
    db::Dataset& R = g.R;
    ReparacionModificada = R.isModified();
    g.ahora = QDateTime::currentDateTime();
    g.nueva = R.state() == db::DatasetState::Insert;
    R["FUA"].setAsDateTime(g.ahora);
    const int alerta = entero(R["ALERTA_APP"]);
    if (alerta == 1 || alerta == 3) R["ALERTA_APP"].setAsInt(2);
    if (R["OBSERVACIONES"].isChanged()) R["F_CAMBIO_PROCESO_ESTADO"].setAsDateTime(g.ahora);
    EstableceTipoReparacion();
    if (R["F_PREVISTA"].isNull() && !R["F_ENTRADA"].isNull())
        R["F_PREVISTA"].setAsDate(R["F_ENTRADA"].asDate().addDays(Parametros.PlazoReparacion));
    g.marca = R["MARCA"].asString();
    g.tipo = R["TIPO_APARATO"].asString();
    g.modelo = R["MODELO"].asString();
}

void dm::AreaReparaciones::compruebaModeloEstricto(GuardadoReparacion& g) {
    if (!Parametros.ModeloEstricto) return;
    db::Dataset& R = g.R;
    if (dm::vacio(R["MARCA"]) || dm::vacio(R["TIPO_APARATO"]) || dm::vacio(R["MODELO"]) ||
        !dm::hayFila(DatabaseMAESTROS,
                     "SELECT 1 FROM MODELOS WHERE MARCA = :MARCA AND TIPO = :TIPO AND MODELO = :MODELO",
                     {{"MARCA", g.marca}, {"TIPO", g.tipo}, {"MODELO", g.modelo}})) {
        ui::Messages::notice("La Marca, Tipo y Modelo introducidos no existen.");
        throw db::Abort();
    }
}

// What the save may have to add, asked in one read: the customer's card,
// its postal district, and the device's brand, type and model; for a new
// order what its intake incident names (its process, its type); and beside
// it, one row each, the shown alerts the save's alert check runs.
// A new order of a customer on file, or of none, asks nothing before the
// save's writes: the same statement writes the device (with its serial
// number from the counter when no window can wait after it: no shown alert
// applies and the program's own checks show none) and the intake incident.
void dm::AreaReparaciones::leeGuardado(GuardadoReparacion& g) {
    db::Dataset& R = g.R;
    g.nombre = R["NOMBRE"].asString();
    g.procesoAlta = entero(R["PROCESO"]);
    g.alta = InstantaneaReparacion.Proceso == -1 && !TReparacionesIncidencias->isEditing();
    g.conAparato = !dm::vacio(R["SERIE"]);
    alertasDelGuardado_ = std::make_shared<std::vector<dm::alertas::FilaAlerta>>();
    g.tomaSerie = R["SERIE"].isNull() && sinVentanasTrasSerie(g.marca);  // the alerts aside
    g.fechaAlta = QDateTime::currentDateTime();
    db::CachedQuery q(DatabaseMAESTROS, g.alta ? sqlAltaDeUnaVez() : sqlLecturaGuardado());
    db::Params p{{"NOMBRE", g.nombre},
                 {"MARCA", g.marca},
                 {"TIPO", g.tipo},
                 {"MODELO", g.modelo},
                 {"DISTRITO", R["DISTRITO"].value()},
                 {"PROCESO", g.procesoAlta}};
    if (g.alta) {
        q->setParamRewriting(true);
        q->setWritable(true);  // it writes
        p.insert(p.end(), {{"SERIE", R["SERIE"].value()},
                           {"CON_APARATO", g.conAparato},
                           {"TOMA_SERIE", g.tomaSerie},
                           {"PROCESO_TEXTO", QString::asprintf("%02d", g.procesoAlta)},
                           {"TIPO_REPARACION", R["TIPO_REPARACION"].asString().trimmed()},
                           {"I_NUMERO", entero(R["NUMERO"])},
                           {"I_FECHA", g.fechaAlta},
                           {"I_USUARIO", ParametrosUsuario.Usuario}});
    }
    q->setParams(p);
    otraVezSiElAparatoYaEsta([&] { q->execute(); });
    if (!q->next()) throw db::Error("No se pudo comprobar la ficha del cliente");
    g.leido = leeLectura(*q, g.alta);
    q->close();
    alertasDelGuardado_ = std::make_shared<std::vector<dm::alertas::FilaAlerta>>(std::move(g.leido.alertas));
    if (g.leido.serieEscrita && !g.leido.serieTomada.isNull()) {
        R["SERIE"].setAsString(QString::number(g.leido.serieTomada.asInt()));
        serieDelGuardado_ = true;
    }
}

// Customer card. An order without a customer name has none to create.
void dm::AreaReparaciones::fichaClienteDelGuardado(GuardadoReparacion& g) {
    db::Dataset& R = g.R;
    fichaCliente_ = g.leido.hayCliente ? g.nombre : QString();
    if (g.nombre.trimmed().isEmpty() || g.leido.hayCliente || !ui::Messages::askOk(kPreguntaFicha)) return;
    insertaFichaCliente();
    fichaCliente_ = g.nombre;
    // The card's own save keeps its district.
    g.leido.hayDistrito = dm::vacio(R["DISTRITO"]) ||
                          dm::hayFila(DatabaseMAESTROS, "SELECT 1 FROM DISTRITOS_POSTALES WHERE DISTRITO = :DISTRITO",
                                      {{"DISTRITO", R["DISTRITO"].value()}});
}

// Serial and warranty numbers, and who wrote the order.
void dm::AreaReparaciones::numerosDelGuardado(GuardadoReparacion& g) {
    db::Dataset& R = g.R;
    int n = -1;
    // The serial number's counter keeps its own transaction when a window
    // may wait for the user before the save commits; else the device's
    // write takes it.
    g.serieConAparato = !g.leido.serieEscrita && R["SERIE"].isNull() && sinVentanasTrasSerie(g.marca);
    if (!g.leido.serieEscrita && R["SERIE"].isNull() && !g.serieConAparato && GetNumero("SERIE", n))
        R["SERIE"].setAsString(QString::number(n));
    if (Parametros.GenerarNumerosGarantia && R["NUMERO_GARANTIA"].isNull() && GetNumero("GARANTIA", n))
        R["NUMERO_GARANTIA"].setAsString(QString::number(n));
    R[g.nueva ? "CREADAPOR" : "MODIFICADAPOR"].setAsString(ParametrosUsuario.Usuario);
}

// Postal district; a district without a code has no row to keep.
void dm::AreaReparaciones::distritoDelGuardado(GuardadoReparacion& g) {
    db::Dataset& R = g.R;
    if (dm::vacio(R["DISTRITO"]) || g.leido.hayDistrito) return;
    DatabaseMAESTROS.execute(
        "INSERT INTO DISTRITOS_POSTALES (DISTRITO, CIUDAD, PROVINCIA) VALUES (:DISTRITO, :CIUDAD, :PROVINCIA)",
        {{"DISTRITO", R["DISTRITO"].value()}, {"CIUDAD", R["CIUDAD"].value()}, {"PROVINCIA", R["PROVINCIA"].value()}});
}

// The customer's device, keyed by its serial number, is written with the
// order's incident (incidenciasDelGuardado); then brands, device types and
// models the order names and their tables lack.
void dm::AreaReparaciones::maestrosDelGuardado(GuardadoReparacion& g) {
    using dm::guardado::Aparato;
    const bool escrito = g.leido.escrito;
    g.aparato = escrito && (g.leido.serieEscrita || g.conAparato) ? Aparato::Ninguno
                : g.serieConAparato                               ? Aparato::ConContador
                : !dm::vacio(g.R["SERIE"])                        ? Aparato::ConSerie
                                                                  : Aparato::Ninguno;
    MarcaAnyadida = TipoAparatoAnyadido = ModeloAnyadido = false;
    if (Parametros.ModeloEstricto) return;
    const QString &marca = g.marca, &tipo = g.tipo, &modelo = g.modelo;
    if (!marca.trimmed().isEmpty() && !g.leido.hayMarca) {
        DatabaseMAESTROS.execute("INSERT INTO MARCAS (MARCA) VALUES (:MARCA)", {{"MARCA", marca}});
        MarcaAnyadida = true;
    }
    if (!tipo.trimmed().isEmpty() && !g.leido.hayTipo) {
        DatabaseMAESTROS.execute("INSERT INTO TIPOS_DE_APARATOS (TIPO_APARATO) VALUES (:TIPO)", {{"TIPO", tipo}});
        TipoAparatoAnyadido = true;
    }
    if (!marca.trimmed().isEmpty() && !tipo.trimmed().isEmpty() && !modelo.trimmed().isEmpty() && !g.leido.hayModelo) {
        DatabaseMAESTROS.execute("INSERT INTO MODELOS (MARCA, TIPO, MODELO) VALUES (:MARCA, :TIPO, :MODELO)",
                                 {{"MARCA", marca}, {"TIPO", tipo}, {"MODELO", modelo}});
        ModeloAnyadido = true;
    }
}

// The order's incident log, written with the customer's device.
void dm::AreaReparaciones::incidenciasDelGuardado(GuardadoReparacion& g) {
    using dm::guardado::Aparato;
    using dm::guardado::Incidencia;
    db::Dataset& R = g.R;
    const TInstantaneaReparacion& antes = InstantaneaReparacion;
    const int numero = entero(R["NUMERO"]);
    const int proceso = entero(R["PROCESO"]), estado = entero(R["ESTADO"]);
    const QString& usuario = ParametrosUsuario.Usuario;
    g.estadoQueLaBaseNoVe = antes.EstadoVacio || R["ESTADO"].isNull();
    std::optional<Incidencia>& incidencia = g.incidencia;
    if (antes.Proceso == -1) {
        R["F_CAMBIO_PROCESO_ESTADO"].setAsDateTime(g.ahora);
        if (g.leido.escrito) {
            // Shown where the grid's own post would show it.
            if (TReparacionesIncidencias->isActive())
                TReparacionesIncidencias->appendStored(
                    {{"ID", g.leido.incidencia},
                     {"NUMERO", numero},
                     {"TIPO", "AA"},
                     {"FECHA", g.fechaAlta},
                     {"USUARIO", usuario},
                     {"INCIDENCIA", QString("Entrada del Aviso. Proceso: %1").arg(g.leido.nombreProceso)}});
            if (!g.leido.hayTipoAlta && TTiposIncidencias->isActive() && !TTiposIncidencias->isEditing())
                TTiposIncidencias->refresh();
        } else {
            const QString nombreProceso =
                proceso == g.procesoAlta ? g.leido.nombreProceso : GetNombresProcesos(proceso, -1).Nombre1;
            incidencia = Incidencia{"AA", "ALTA AVISO", QString("Entrada del Aviso. Proceso: %1").arg(nombreProceso),
                                    g.leido.hayTipoAlta};
        }
    } else if (antes.Proceso != proceso || antes.Estado != estado) {
        R["F_CAMBIO_PROCESO_ESTADO"].setAsDateTime(g.ahora);
        // The database's repair-order trigger logs every change of the
        // process, and of a state that was and stays given: the rule logs
        // only the state changes it does not see, so each is listed once.
        if (antes.Estado != estado && g.estadoQueLaBaseNoVe) {
            const TNombresProcesos e = GetNombresEstados(antes.Estado, estado);
            incidencia =
                Incidencia{"P9", "CAMBIO ESTADO", QString("Cambio Estado de %1 a %2").arg(e.Nombre1, e.Nombre2)};
        }
    }
    // A row being typed into the incidents grid keeps the grid's own way:
    // the incident goes through it.
    db::Dataset& I = *TReparacionesIncidencias;
    if (incidencia && I.isEditing()) {
        GuardaIncidencia(numero, incidencia->tipo, incidencia->nombre, usuario, incidencia->texto,
                         incidencia->tipoExiste);
        incidencia.reset();
    }
    if (incidencia) AseguraTipoIncidencia(incidencia->tipo, incidencia->nombre, incidencia->tipoExiste);
    if (g.aparato == Aparato::Ninguno && !incidencia) return;
    const QDateTime fecha = QDateTime::currentDateTime();
    const Lateral hecho =
        escribeLateral(DatabaseMAESTROS, g.aparato, R, incidencia ? &*incidencia : nullptr, numero, usuario, fecha);
    if (g.aparato == Aparato::ConContador && !hecho.serie.isNull()) {
        R["SERIE"].setAsString(QString::number(hecho.serie.asInt()));
        serieDelGuardado_ = true;
    }
    // Shown where the grid's own post would show it.
    if (incidencia && I.isActive())
        I.appendStored({{"ID", hecho.incidencia},
                        {"NUMERO", numero},
                        {"TIPO", incidencia->tipo},
                        {"FECHA", fecha},
                        {"USUARIO", usuario},
                        {"INCIDENCIA", incidencia->texto}});
}

// Philips conditions, recalculations, the alert rules that may cancel the
// change of process, and the change row the trigger does not write.
void dm::AreaReparaciones::alertasYCambiosDelGuardado(GuardadoReparacion& g) {
    db::Dataset& R = g.R;
    const TInstantaneaReparacion& antes = InstantaneaReparacion;
    ReglasExternas.CargaCondicionesPhilips();
    if (Parametros.RecalcularSiempre) {
        if (!R["F_PRESUPUESTO"].isNull()) RecalculaPresupuestoReparacion();
        if (!R["F_REPARACION"].isNull()) RecalculaFacturasReparacion();
    }
    if (ReglasExternas.CompruebaAlertas()) {
        ui::Messages::error("Hay errores críticos. Cambio de Proceso Cancelado");
        // A new order has no process to go back to: it keeps the default one.
        R["PROCESO"].setAsInt(antes.Proceso == -1 ? Parametros.ProcesoPorDefecto : antes.Proceso);
    }
    // The trigger writes the change row of a new order and of every change it sees.
    if (antes.Proceso != -1 && antes.Proceso == entero(R["PROCESO"]) && g.estadoQueLaBaseNoVe)
        GuardaCambioProcesoEstado(entero(R["NUMERO"]), antes.Proceso, entero(R["PROCESO"]), antes.Estado,
                                  entero(R["ESTADO"]));
}

// What the save tells and records last: the update notice, the time of the
// change, and a change of the order's invoice or delivery note.
void dm::AreaReparaciones::avisosDelGuardado(GuardadoReparacion& g) {
    db::Dataset& R = g.R;
    const TInstantaneaReparacion& antes = InstantaneaReparacion;
    if (ReparacionModificada && IndicarActualizacion) ui::Messages::information("Reparación actualizada");
    if (ReparacionModificada) R["ULTIMA_MODIFICACION"].setAsDateTime(g.ahora);
    const QString tipoFacturacion = R["TIPO_FACTURACION"].asString();
    const int factura = entero(R["FACTURA"]);
    if (!antes.TipoFacturacion.isEmpty() && antes.Factura != 0 &&
        (tipoFacturacion != antes.TipoFacturacion || factura != antes.Factura))
        Hooks.RegistraIncidencia("RP", entero(R["NUMERO"]),
                                 QString("Reparacion: Cambio %1 %2 por %3 %4")
                                     .arg(antes.TipoFacturacion)
                                     .arg(antes.Factura)
                                     .arg(tipoFacturacion)
                                     .arg(factura),
                                 true);
}

void dm::AreaReparaciones::insertaFichaCliente() {
    dm::Abierto clientes(*TClientes);
    dm::Abierto direcciones(*TCliDir);
    TClientes->append();
    (*TReparaciones)["CODIGO_CONTABLE"].assign((*TClientes)["CODIGO_CONTABLE"]);
    CopiaDatosCliente(*TReparaciones, *TClientes);
    try {
        TClientes->post();
    } catch (...) {
        db::HandlerHook sinPregunta(*TClientes, db::DatasetEvent::BeforeCancel, {});
        if (TClientes->isEditing()) TClientes->cancel();
        throw;
    }
}

void dm::AreaReparaciones::EstableceTipoReparacion() {
    db::Dataset& R = *TReparaciones;
    if (!R.isEditing()) return;
    if (R["TIPO_MODIFICADO"].asBool() || !Parametros.TipoReparacionAutomatico) return;
    const bool compra = !R["FECHA_COMPRA"].isNull();
    int meses = 0;
    if (compra) {
        // A notice without a date counts from day zero, like an empty date: no warranty.
        const QDate aviso = R["F_AVISO"].isNull() ? QDate(1899, 12, 30) : R["F_AVISO"].asDate();
        meses = int(std::floor(std::abs(double(R["FECHA_COMPRA"].asDate().daysTo(aviso))) / 30.4375));
    }
    const int garantia = entero(R["C_MESES_GARANTIA"]), inSitu = entero(R["C_MESES_IN_SITU"]);
    const bool enGarantia = compra && meses <= garantia;
    const bool enSitu = compra && inSitu >= 1 && meses <= inSitu;
    R["TIPO_REPARACION"].setAsString(enGarantia ? "2" : "1");
    if (enSitu && ui::Messages::askYes("Garantía \"IN SITU\". ¿ Desplazamientos a cargo GARANTIA ?")) {
        R["C_TIPO_DESPLAZAMIENTOS"].setAsString("2");
        R["C_MODIFICADA"].setAsString("S");
    }
}

void dm::AreaReparaciones::TReparacionesAfterPost(db::Dataset& R) {
    guardado_.confirma();
    serieDelGuardado_ = false;
    // A save whose after-save work did not go in runs it again, changed or not.
    const int numero = entero(R["NUMERO"]);
    const bool pendiente = posteriorPendiente_ != 0 && posteriorPendiente_ == numero;
    posteriorPendiente_ = 0;
    if (!ReparacionModificada && !pendiente) return;

    const bool propia = !FDTransaction1.isActive();
    // Read before the steps' transaction: an order whose steps write nothing
    // then costs no commit.
    // A card the before-event found or made is not asked for again.
    const QString nombre = R["NOMBRE"].asString();
    const bool sinFicha =
        !nombre.trimmed().isEmpty() && nombre != fichaCliente_ &&
        !dm::hayFila(DatabaseMAESTROS, "SELECT 1 FROM CLIENTES WHERE NOMBRE = :NOMBRE", {{"NOMBRE", nombre}});
    fichaCliente_.clear();
    const QString sustituto = R["MODELO_SUSTUTUCION"].asString().trimmed();
    try {
        db::TransactionGuard guarda(FDTransaction1);
        if (sinFicha && ui::Messages::askOk(kPreguntaFicha)) {
            if (!spCreaClienteReparacion.isPrepared()) spCreaClienteReparacion.prepare();
            spCreaClienteReparacion.setParam("NREP", numero);
            spCreaClienteReparacion.execute();
        }
        // One unit of the lent substitute stays out however often the order is saved.
        const QString& prestado = InstantaneaReparacion.Sustituto;
        if (!Parametros.AlmacenSustitutos.isEmpty() && sustituto != prestado) {
            if (!prestado.isEmpty()) modulo.Stock().ActualizaStock(Parametros.AlmacenSustitutos, prestado, 1, 1);
            if (!sustituto.isEmpty()) modulo.Stock().ActualizaStock(Parametros.AlmacenSustitutos, sustituto, 1, -1);
        }
        ReglasExternas.GeneraFactura();
        ReglasExternas.GeneraFacturaGarantia();
        const int proceso = entero(R["PROCESO"]);
        if (!dm::vacio(R["SITUACION_ALMACEN"])) {
            const db::Value situacion = R["SITUACION_ALMACEN"].value();
            if (proceso < utils::Proceso::Entregadas && !dm::vacio(R["SERIE"]))
                DatabaseMAESTROS.execute("UPDATE SITUACIONES SET APARATO = :SERIE WHERE SITUACION = :SITUACION",
                                         {{"SERIE", R["SERIE"].value()}, {"SITUACION", situacion}});
            else if (proceso == utils::Proceso::Entregadas)
                DatabaseMAESTROS.execute("UPDATE SITUACIONES SET APARATO = NULL WHERE SITUACION = :SITUACION",
                                         {{"SITUACION", situacion}});
        }
        if (CambioPoliza) GuardaPolizaCliente(nombre, R["NUMERO_POLIZA"].asString());
        guarda.commit();
    } catch (const db::Error& e) {
        // The order itself is stored: the user is told so, and what its
        // after-save work left undone (rolled back together) waits for the
        // next save. Only a record another workstation holds ends it here.
        if (!propia || !e.isLockConflict()) throw;
        posteriorPendiente_ = numero;
        ui::Messages::warning(QString("La reparación %1 se ha guardado, pero otro puesto tenía bloqueado un registro "
                                      "y no se ha completado: ficha del cliente, stock del aparato de sustitución, "
                                      "facturas y albaranes, situación en almacén y póliza del cliente. "
                                      "Vuelva a guardar la reparación para completarlo.")
                                  .arg(numero));
        return;
    }
    // What the committed steps did; a rolled-back run leaves them for the next save.
    InstantaneaReparacion.Sustituto = sustituto;
    CambioPoliza = false;
    if (propia && LKSituaciones->isActive()) LKSituaciones->refresh();
}

void dm::AreaReparaciones::TReparacionesBeforeCancel(db::Dataset&) {
    if (!ui::Messages::askYes("Anular los cambios efectuados?")) throw db::Abort();
    anulaGuardadoPendiente();
    CambioPoliza = false;  // the changed policy number goes with the changes
}

void dm::AreaReparaciones::TReparacionesBeforeDelete(db::Dataset& R) {
    const int numero = entero(R["NUMERO"]);
    iniciaGuardado();
    guardado_.ejecuta([&] {
        for (db::Dataset* detalle : DetallesReparacion()) {
            dm::Abierto abierto(*detalle);
            detalle->applyMasterChange();
            detalle->first();
            while (!detalle->isEmpty()) detalle->deleteRecord();
        }
        Hooks.RegistraIncidencia("RP", numero, "BORRANDO REPARACION", true);
    });
}

QStringList dm::AreaReparaciones::ListaMaestro(ListaMaestros lista) {
    const char* sql = "";
    switch (lista) {
    case ListaMaestros::Operarios: sql = "SELECT OPERARIO FROM OPERARIOS ORDER BY OPERARIO"; break;
    case ListaMaestros::Origenes: sql = "SELECT ORIGEN FROM ORIGENES ORDER BY ORIGEN"; break;
    case ListaMaestros::Familias: sql = "SELECT FAMILA FROM FAMILIAS ORDER BY FAMILA"; break;
    case ListaMaestros::ModelosPhilips: sql = "SELECT CLAIM_MODEL FROM PHCLAIM_MODELS ORDER BY CLAIM_MODEL"; break;
    }
    QStringList filas;
    db::Query q(DatabaseMAESTROS, sql);
    q.execute();
    while (q.next()) filas << q.value(0).asString();
    return filas;
}

qint64 dm::AreaReparaciones::PonNombreDepositario() {
    return db::Query::exec(DatabaseMAESTROS,
                           "UPDATE REPARACIONES SET DEPOSITARIO = NOMBRE "
                           "WHERE (DEPOSITARIO IS NULL) OR (DEPOSITARIO = '')");
}

int dm::AreaReparaciones::BorraHistorico(int Primero, int Ultimo) {
    const db::Params p{{"PRIMERO", Primero}, {"ULTIMO", Ultimo}, {"ENTREGADAS", utils::Proceso::Entregadas}};
    const QString seleccion =
        "SELECT NUMERO FROM REPARACIONES WHERE NUMERO BETWEEN :PRIMERO AND :ULTIMO "
        "AND PROCESO = :ENTREGADAS";
    db::TransactionGuard guarda(FDTransaction1);
    // The rows that hang from an order go with it: left behind they would
    // show under a later order given the same number.
    for (const db::TableDataset* d : DetallesReparacion())
        DatabaseMAESTROS.execute(QString("DELETE FROM %1 WHERE NUMERO IN (%2)").arg(d->tableName(), seleccion), p);
    const int n = int(DatabaseMAESTROS.execute(
        "DELETE FROM REPARACIONES WHERE NUMERO BETWEEN :PRIMERO AND :ULTIMO AND PROCESO = :ENTREGADAS", p));
    guarda.commit();
    return n;
}

std::vector<db::TableDataset*> dm::AreaReparaciones::DetallesReparacion() const {
    return {TLineasReparacion,        TLineasPresupuesto,       TReparacionesDocumentos,
            TReparacionesIncidencias, TReparacionesMovimientos, TReparacionesEstados};
}

// ---- customers into documents ---------------------------------------------------

void dm::AreaReparaciones::CargaCliente(const QString& Nombre, db::Dataset& Tabla) {
    if (!Tabla.isEditing()) return;
    // A table of its own: the scratch table may be in use by the caller.
    db::TableDataset lut(&DatabaseMAESTROS, "CLIENTES");
    lut.setIndexName("PK_CLIENTES");
    lut.setReadOnly(true);
    lut.open();
    bool encontrado = lut.findKey({Nombre});
    if (!encontrado) {
        QString clave;
        if (Hooks.Localiza("CLIENTES", QString(), Nombre, clave) == 1) encontrado = lut.findKey({clave});
    }
    if (encontrado) CopiaDatosCliente(lut, Tabla);
    lut.close();
}

void dm::AreaReparaciones::CopiaDatosCliente(db::Dataset& Origen, db::Dataset& Destino) {
    for (db::Field* f : Destino.fields()) {
        if (f->kind() != db::FieldKind::Data || f->isReadOnly()) continue;
        if (f->name().toUpper() == "NOTAS") continue;
        const db::Field* o = Origen.findField(f->name());
        if (!o || o->kind() != db::FieldKind::Data) continue;
        // A card without a sales account keeps the document's default one:
        // an empty account would leave the invoice out of the accounting.
        if (f->name().toUpper() == "GRUPO_DE_VENTAS" && o->asString().trimmed().isEmpty() &&
            !f->asString().trimmed().isEmpty())
            continue;
        f->setValue(o->value());
    }
    if (&Destino == TReparaciones) {
        modulo.Clientes().CargaCondicion(Destino["CONDICION"].asString());
        if (dm::vacio(Destino["DEPOSITARIO"])) Destino["DEPOSITARIO"].assign(Destino["NOMBRE"]);
    }
}

namespace {

// The descriptions of two tags of PROCESOS or ESTADOS, the first and the second asked for.
dm::TNombresProcesos nombresDe(db::Connection& c, const QString& sql, int Tag1, int Tag2) {
    dm::TNombresProcesos n;
    // Read on every save of an order: kept prepared.
    db::CachedQuery cq(c, sql);
    db::Query& q = *cq;
    q.execute();
    while (q.next()) {
        const db::Value tag = q.value(0);
        if (tag.isNull()) continue;
        if (tag.asInt() == Tag1) n.Nombre1 = q.value(1).asString();
        else if (tag.asInt() == Tag2) n.Nombre2 = q.value(1).asString();
    }
    return n;
}

}  // namespace

dm::TNombresProcesos dm::AreaReparaciones::GetNombresProcesos(int Tag1, int Tag2) {
    return nombresDe(DatabaseMAESTROS, "SELECT TAG, DESCRIPCION FROM PROCESOS", Tag1, Tag2);
}

dm::TNombresProcesos dm::AreaReparaciones::GetNombresEstados(int Tag1, int Tag2) {
    return nombresDe(DatabaseMAESTROS, "SELECT TAG, DESCRIPCION FROM ESTADOS", Tag1, Tag2);
}

void dm::AreaReparaciones::VerificaPosiciones() {
    db::Connection& c = DatabaseMAESTROS;
    db::Transaction t(c);
    db::TransactionGuard guarda(t);
    db::Query::exec(c,
                    "UPDATE SITUACIONES S SET S.APARATO = (SELECT FIRST 1 R.SERIE FROM REPARACIONES R "
                    "WHERE R.SITUACION_ALMACEN = S.SITUACION AND R.PROCESO IS DISTINCT FROM :ENTREGADAS "
                    "ORDER BY R.NUMERO)",
                    {{"ENTREGADAS", utils::Proceso::Entregadas}}, &t);
    guarda.commit();
}

void dm::AreaClientes::TClientesAfterOpen(db::Dataset& DataSet) {
    dm::mascara(DataSet, {"F_ALTA", "F_BAJA"}, utils::GetMascaraFecha());
    if (db::Field* f = DataSet.findField("RIESGO")) f->setRequired(false);
}
