#include "pos/data_module.h"

#include "common/parameters.h"
#include "common/password_hash.h"
#include "common/admin_connection.h"
#include "pos/money.h"
#include "pos/settings.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/db/table_metadata.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace pos {

namespace {

// A step that waited on a row another till was changing fails with an
// update conflict once that one commits; it runs again from the start.
template <typename F>
void reintenta(F&& trabajo) {
    for (int intento = 1;; ++intento) {
        try {
            trabajo();
            return;
        } catch (const db::Error& e) {
            if (!e.isLockConflict() || intento >= 20) throw;
        }
    }
}

void engancha(db::Dataset& ds, db::DatasetEvent e, db::DatasetHandler h) { ds.addHandler(e, std::move(h)); }

// A write the till runs on every line or ticket, for its effect alone: kept
// prepared, and the count of rows it changed never asked for (each is one
// exchange more with a server).
void escribe(db::Connection& c, const char* sql, const db::Params& p) {
    db::CachedQuery q(c, QString::fromLatin1(sql));
    q->setParams(p);
    q->execute();
}

}  // namespace

TDM::TDM(QObject* parent) : QObject(parent), TLin(&DatabaseMAESTROS, "LINEAS_FACTURAS"), stock_(DatabaseMAESTROS) {
    DatabaseMAESTROS.setDefinitionName("MAESTROS");
    preparaLineas();
}

TDM::~TDM() { TLin.close(); }

void TDM::preparaLineas() {
    TLin.setName("TLin");
    // Read by its ticket: in the order of the ticket index first, which
    // the filter fixes, so that the engine does not walk every line by ID.
    TLin.setIndexName("SERIE_FACTURA;FACTURA;TICKET;ID");
    TLin.addField("ID", db::FieldType::Integer).setKey().setGenerator("LINEAS_FACTURAS_ID_GEN");
    TLin.addCalculatedField("PRECIO_IVA", db::FieldType::Money);
    TLin.addCalculatedField("BRUTO_IVA", db::FieldType::Money);
    TLin.addCalculatedField("IMPORTE_IVA", db::FieldType::Money);
    engancha(TLin, db::DatasetEvent::CalcFields, [this](db::Dataset& ds) { calculaCamposIVA(ds); });
    engancha(TLin, db::DatasetEvent::BeforePost, [this](db::Dataset& ds) { antesDeGuardarLinea(ds); });
    engancha(TLin, db::DatasetEvent::AfterPost, [this](db::Dataset& ds) { trasGuardarLinea(ds); });
    engancha(TLin, db::DatasetEvent::PostError, [this](db::Dataset& ds) { falloAlGuardarLinea(ds); });
    engancha(TLin, db::DatasetEvent::BeforeDelete, [this](db::Dataset& ds) { antesDeBorrarLinea(ds); });
    engancha(TLin, db::DatasetEvent::AfterDelete, [this](db::Dataset& ds) { trasBorrarLinea(ds); });
    engancha(TLin, db::DatasetEvent::DeleteError, [this](db::Dataset& ds) { falloAlBorrarLinea(ds); });
    TLin.setFilter("SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA AND TICKET = :TICKET",
                   {{"SERIE", QString()}, {"FACTURA", -1}, {"TICKET", -1}});
}

void TDM::Conecta(const db::ConnectionParams& p) { AbreComoAdministrador(DatabaseMAESTROS, p); }

void TDM::CargaIVA() {
    const db::Value iva = DatabaseMAESTROS.scalar("SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = :TIPO",
                                                  {{"TIPO", Parametros.TipoIVAFactura}});
    vIVA = iva.asDouble();
    vFactorIVA = 1 + vIVA / 100;
    vRE = 0;
}

void TDM::AbreDatasets() {
    if (!TLin.isActive()) TLin.open();
}

void TDM::CierraDatasets() {
    if (TLin.isActive()) {
        if (TLin.isEditing()) TLin.cancel();
        TLin.close();
    }
}

// ---- the day's invoice and its tickets --------------------------------

int TDM::buscaFacturaDelDia() {
    const db::Value f = DatabaseMAESTROS.scalar(
        "SELECT FIRST 1 FACTURA FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = :SERIE AND NOMBRE = :NOMBRE "
        "AND FECHA = :FECHA ORDER BY FACTURA",
        {{"SERIE", ParametrosTPV.SerieDeFacturas}, {"NOMBRE", ParametrosTPV.ClienteTiquet}, {"FECHA", Hoy()}});
    return f.isNull() ? -1 : int(f.asInt());
}

void TDM::SetNumeroTiquet(int N) { abreTiquet(N, false); }

void TDM::abreTiquet(int N, bool sinLineas) {
    vTicket = N;
    // A ticket that already has lines (or the service ticket) is edited as
    // it is; a new one takes its number for good with its first line.
    tiquetTomado_ = N <= 1 || (!sinLineas && tiquetConLineas(N));
    filtraLineas();
    if (TLin.isActive()) {
        if (TLin.isEditing()) TLin.post();
        TLin.refresh();
    }
    if (AlCambiarTiquet) AlCambiarTiquet(N);
}

void TDM::filtraLineas() {
    TLin.setFilter(TLin.filter(), {{"SERIE", vSerieFactura}, {"FACTURA", vFacturaTiquet}, {"TICKET", vTicket}});
    lineasDe_ = {vSerieFactura, vFacturaTiquet, vTicket};
}

bool TDM::tiquetConLineas(int N) {
    if (vFacturaTiquet < 0) return false;
    return !DatabaseMAESTROS
                .scalar(
                    "SELECT FIRST 1 1 FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA "
                    "AND TICKET = :TICKET",
                    {{"SERIE", vSerieFactura}, {"FACTURA", vFacturaTiquet}, {"TICKET", N}})
                .isNull();
}

void TDM::BuscaFacturaTiquetDelDia(bool Crear) {
    const int f = buscaFacturaDelDia();
    if (f >= 0) {
        vFacturaTiquet = f;
        vSerieFactura = ParametrosTPV.SerieDeFacturas;
        abreTiquet(GetUltimoTiquet() + 1, true);
        return;
    }
    SetNumeroTiquet(0);
    if (Crear) GeneraFacturaTiquetDelDia();
}

void TDM::NuevoTiquet() {
    if (vFacturaTiquet == -1) {
        BuscaFacturaTiquetDelDia(true);
        // An invoice another till made today without lines yet: sales
        // tickets start at 2 all the same.
        if (vFacturaTiquet >= 0 && vTicket < 2) abreTiquet(2, true);
        return;
    }
    const int ultimo = GetUltimoTiquet();
    abreTiquet(ultimo <= 0 ? 2 : ultimo + 1, true);
}

// The ticket customer is set in the till's own settings: the message says where.
QString TDM::ClienteTiquetNoExiste() const {
    const QString donde = QStringLiteral(
        "El cliente de los tíquets se indica en «Configurar» del TPV (campo «Cliente Tíquet») y debe tener su "
        "ficha en el programa principal (Auxiliares > Clientes).");
    if (ParametrosTPV.ClienteTiquet.trimmed().isEmpty())
        return QStringLiteral("El TPV no tiene cliente de los tíquets.\n") + donde;
    return QString("El cliente %1 no existe\n").arg(ParametrosTPV.ClienteTiquet) + donde;
}

bool TDM::GeneraFacturaTiquetDelDia() {
    const QString serie = ParametrosTPV.SerieDeFacturas;
    // An invoice for a customer without card would carry none of its data.
    if (DatabaseMAESTROS.scalar("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = :N", {{"N", ParametrosTPV.ClienteTiquet}})
            .asInt() == 0) {
        ui::Messages::error(ClienteTiquetNoExiste());
        return false;
    }
    bool hayContador = true;
    bool hayCliente = true;
    int factura = -1;
    reintenta([&] {
        dm::CambioDocumento cambio(DatabaseMAESTROS);
        int n = 0;
        // Taking the number locks the counter row: a second till creating
        // the same day's invoice waits here and then finds this one.
        hayContador = GetNumeroSerie("FACTURA VENTAS", serie, n);
        if (!hayContador) return;
        const int existente = buscaFacturaDelDia();
        if (existente >= 0) {
            factura = existente;  // the rollback gives the number back
            return;
        }
        DatabaseMAESTROS.execute(
            "INSERT INTO CABECERAS_FACTURAS (FECHA, SERIE_FACTURA, FACTURA, PAGADA, ALMACEN, NOMBRE, "
            "GRUPO_DE_VENTAS, TIPO_IVA, FORMA_PAGO, CERRADA, TIPO_RE, IVA, RE) VALUES (:FECHA, :SERIE, :FACTURA, "
            ":PAGADA, :ALMACEN, :NOMBRE, :GRUPO, :TIPO_IVA, :FORMA, :CERRADA, :TIPO_RE, :IVA, :RE)",
            {{"FECHA", Hoy()},
             {"SERIE", serie},
             {"FACTURA", n},
             {"PAGADA", ParametrosTPV.PagadaPorDefecto},
             {"ALMACEN", ParametrosTPV.Almacen},
             {"NOMBRE", ParametrosTPV.ClienteTiquet},
             {"GRUPO", ParametrosTPV.SubcuentaDeVentas},
             {"TIPO_IVA", Parametros.TipoIVA},
             {"FORMA", ParametrosTPV.FormaDePago},
             {"CERRADA", false},
             {"TIPO_RE", Parametros.TipoRE},
             {"IVA", vIVA},
             {"RE", vRE}});
        hayCliente = cargaCliente(serie, n);
        cambio.confirma();
        factura = n;
    });
    if (!hayContador) {
        ui::Messages::error(QString("El contador de la serie de facturas %1 no existe").arg(serie));
        return false;
    }
    if (!hayCliente) ui::Messages::error(ClienteTiquetNoExiste());
    vFacturaTiquet = factura;
    vSerieFactura = serie;
    // A new ticket: another till that made or found this invoice too may
    // have booked 2 meanwhile, and the first line then takes the next one.
    abreTiquet(2, true);
    return true;
}

int TDM::GetUltimoTiquet() {
    if (vFacturaTiquet < 0) return -1;
    const db::Value v = DatabaseMAESTROS.scalar(
        "SELECT MAX(TICKET) FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA",
        {{"SERIE", vSerieFactura}, {"FACTURA", vFacturaTiquet}});
    return v.isNull() ? -1 : int(v.asInt());
}

bool TDM::GetNumeroSerie(const QString& Nombre, const QString& Serie, int& N) {
    // One statement raises the counter and returns it: no other till or
    // workstation can take the same number between a read and a write.
    bool hay = false;
    reintenta([&] {
        db::Query q(DatabaseMAESTROS,
                    "UPDATE CONTADORES_SERIES SET SIGUIENTE = SIGUIENTE + 1 WHERE DOCUMENTO = :DOCUMENTO "
                    "AND SERIE = :SERIE RETURNING SIGUIENTE");
        q.setParams({{"DOCUMENTO", Nombre}, {"SERIE", Serie}});
        q.execute();
        hay = q.next() && !q.value(0).isNull();
        if (hay) N = int(q.value(0).asInt()) - 1;
        q.close();
    });
    return hay;
}

bool TDM::cargaCliente(const QString& serie, int factura) {
    db::Query c(DatabaseMAESTROS,
                "SELECT DESCUENTO, DPP, BANCO, CUENTA, CODIGO_CONTABLE, DIA_PAGO1, DIA_PAGO2, DIA_PAGO3, PLAZO1, "
                "PLAZO2, PLAZO3, PLAZO4, PLAZO5, CODIGO_IBAN, CODIGO_BIC FROM CLIENTES WHERE NOMBRE = :NOMBRE");
    c.setParam("NOMBRE", ParametrosTPV.ClienteTiquet);
    c.execute();
    if (!c.next()) return false;
    const db::Row fila = c.row();
    c.close();
    const db::Value agencia = DatabaseMAESTROS.scalar(
        "SELECT FIRST 1 AGENCIA FROM CLIENTES_DIRECCIONES WHERE NOMBRE = :NOMBRE AND CODIGO = '00'",
        {{"NOMBRE", ParametrosTPV.ClienteTiquet}});
    DatabaseMAESTROS.execute(
        "UPDATE CABECERAS_FACTURAS SET DESCUENTO = :DESCUENTO, DPP = :DPP, BANCO = :BANCO, CUENTA = :CUENTA, "
        "CODIGO_CONTABLE = :CODIGO_CONTABLE, DIA_PAGO1 = :DIA_PAGO1, DIA_PAGO2 = :DIA_PAGO2, DIA_PAGO3 = :DIA_PAGO3, "
        "PLAZO1 = :PLAZO1, PLAZO2 = :PLAZO2, PLAZO3 = :PLAZO3, PLAZO4 = :PLAZO4, PLAZO5 = :PLAZO5, "
        "CODIGO_IBAN = :CODIGO_IBAN, CODIGO_BIC = :CODIGO_BIC, AGENCIA = :AGENCIA "
        "WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA",
        {{"DESCUENTO", Entero(fila[0].asDouble())},
         {"DPP", Entero(fila[1].asDouble())},
         {"BANCO", fila[2]},
         {"CUENTA", fila[3]},
         {"CODIGO_CONTABLE", fila[4]},
         {"DIA_PAGO1", fila[5]},
         {"DIA_PAGO2", fila[6]},
         {"DIA_PAGO3", fila[7]},
         {"PLAZO1", fila[8]},
         {"PLAZO2", fila[9]},
         {"PLAZO3", fila[10]},
         {"PLAZO4", fila[11]},
         {"PLAZO5", fila[12]},
         {"CODIGO_IBAN", fila[13]},
         {"CODIGO_BIC", fila[14]},
         {"AGENCIA", agencia},
         {"SERIE", serie},
         {"FACTURA", factura}});
    return true;
}

bool TDM::CargaDatosClienteEnFactura() {
    if (vFacturaTiquet < 0) return false;
    return cargaCliente(vSerieFactura, vFacturaTiquet);
}

namespace {

// Amounts in ten-thousandths, as the money columns hold them: the day's sum
// moves by whole units and comes out as the database would add it.
qint64 diezMilesimas(double importe) { return std::llround(importe * 10000); }

// The highest ticket of the invoice, as a column of a statement on its header.
constexpr const char* kUltimoTiquet =
    "(SELECT MAX(TICKET) FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA)";

// A new line's whole effect but its own row, in one statement: the day's
// totals written while the header still holds what this till left (the
// write locks it), then, only then, the highest ticket read behind that
// lock when asked for, and the article's sales and stock moved as
// OperacionesStock::ActualizaVentaStock moves them (the sales update locks
// the article's row; its first row of the warehouse moves, or one is made).
// ESCRITO 0: the header was changed elsewhere and nothing moved. Given
// the line's own insert, the block writes the row too once the totals are
// written and the ticket's number still stands (INSERTADA 1), the post
// then taking that row. The block's variables are quoted so that only its
// parameters are rewritten.
QString totalesYVenta(const db::SqlDataset::InsertPart* insercion) {
    static const QString entradas = QStringLiteral(
        "P_SERIE TYPE OF COLUMN CABECERAS_FACTURAS.SERIE_FACTURA = :SERIE, "
        "P_FACTURA TYPE OF COLUMN CABECERAS_FACTURAS.FACTURA = :FACTURA, "
        "P_IVA TYPE OF COLUMN CABECERAS_FACTURAS.IVA = :IVA, P_RE TYPE OF COLUMN CABECERAS_FACTURAS.RE = :RE, "
        "P_BRUTO TYPE OF COLUMN CABECERAS_FACTURAS.BRUTO = :BRUTO, "
        "P_IMPORTE_DESCUENTO TYPE OF COLUMN CABECERAS_FACTURAS.IMPORTE_DESCUENTO = :IMPORTE_DESCUENTO, "
        "P_IMPORTE_DPP TYPE OF COLUMN CABECERAS_FACTURAS.IMPORTE_DPP = :IMPORTE_DPP, "
        "P_BASE TYPE OF COLUMN CABECERAS_FACTURAS.BASE_IMPONIBLE = :BASE_IMPONIBLE, "
        "P_CUOTA_IVA TYPE OF COLUMN CABECERAS_FACTURAS.CUOTA_IVA = :CUOTA_IVA, "
        "P_CUOTA_RE TYPE OF COLUMN CABECERAS_FACTURAS.CUOTA_RE = :CUOTA_RE, "
        "P_LIQUIDO TYPE OF COLUMN CABECERAS_FACTURAS.LIQUIDO = :LIQUIDO, "
        "P_BRUTO_ANTES TYPE OF COLUMN CABECERAS_FACTURAS.BRUTO = :BRUTO_ANTES, "
        "P_DESCUENTO_ANTES TYPE OF COLUMN CABECERAS_FACTURAS.DESCUENTO = :DESCUENTO_ANTES, "
        "P_DPP_ANTES TYPE OF COLUMN CABECERAS_FACTURAS.DPP = :DPP_ANTES, P_LEE_ULTIMO SMALLINT = :LEE_ULTIMO, "
        "P_UNIDADES CANTIDAD_DMN = :UNIDADES, P_IMPORTE MONEDA_DMN = :IMPORTE, "
        "P_CODIGO CODIGO_ARTICULO_DMN = :CODIGO, P_ALMACEN ALMACEN_DMN = :ALMACEN, P_CAMBIO CANTIDAD_DMN = :CAMBIO, "
        "P_TICKET INTEGER = :TICKET");
    static const QString salidas =
        QStringLiteral("ESCRITO SMALLINT, ULTIMO INTEGER, MUEVE SMALLINT, NUEVO CANTIDAD_DMN, INSERTADA SMALLINT");
    static const QString cuerpo = QStringLiteral(
        "DECLARE SUST CODIGO_ARTICULO_DMN; DECLARE CONTROL LOGICO_DMN; DECLARE FILA INTEGER; "
        "BEGIN "
        "ESCRITO = 0; MUEVE = 0; INSERTADA = 0; "
        "UPDATE CABECERAS_FACTURAS SET IVA = :\"P_IVA\", RE = :\"P_RE\", BRUTO = :\"P_BRUTO\", "
        "IMPORTE_DESCUENTO = :\"P_IMPORTE_DESCUENTO\", IMPORTE_DPP = :\"P_IMPORTE_DPP\", "
        "BASE_IMPONIBLE = :\"P_BASE\", CUOTA_IVA = :\"P_CUOTA_IVA\", CUOTA_RE = :\"P_CUOTA_RE\", "
        "LIQUIDO = :\"P_LIQUIDO\" WHERE SERIE_FACTURA = :\"P_SERIE\" AND FACTURA = :\"P_FACTURA\" "
        "AND COALESCE(BRUTO, 0) = :\"P_BRUTO_ANTES\" AND COALESCE(DESCUENTO, 0) = :\"P_DESCUENTO_ANTES\" "
        "AND COALESCE(DPP, 0) = :\"P_DPP_ANTES\"; "
        "IF (ROW_COUNT > 0) THEN BEGIN "
        "ESCRITO = 1; "
        "IF (:\"P_LEE_ULTIMO\" = 1) THEN SELECT MAX(TICKET) FROM LINEAS_FACTURAS "
        "WHERE SERIE_FACTURA = :\"P_SERIE\" AND FACTURA = :\"P_FACTURA\" INTO :\"ULTIMO\"; "
        "UPDATE ARTICULOS SET VENTAS_UNIDADES = COALESCE(VENTAS_UNIDADES, 0) + :\"P_UNIDADES\", "
        "VENTAS_PESETAS = COALESCE(VENTAS_PESETAS, 0) + :\"P_IMPORTE\" "
        "WHERE CODIGO_ARTICULO = :\"P_CODIGO\" RETURNING SUSTITUTO, CONTROL_STOCK INTO :\"SUST\", :\"CONTROL\"; "
        "IF (ROW_COUNT > 0 AND TRIM(COALESCE(:\"SUST\", '')) = '' AND COALESCE(:\"CONTROL\", FALSE)) "
        "THEN MUEVE = 1; "
        "IF (MUEVE = 1 AND COALESCE(:\"P_ALMACEN\", '') <> '') THEN BEGIN "
        "UPDATE ALMACENES SET STOCK = COALESCE(STOCK, 0) + :\"P_CAMBIO\" WHERE ID = "
        "(SELECT FIRST 1 ID FROM ALMACENES WHERE ALMACEN = :\"P_ALMACEN\" AND CODIGO_ARTICULO = :\"P_CODIGO\" "
        "ORDER BY ALMACEN, CODIGO_ARTICULO, ID) RETURNING ID, STOCK INTO :\"FILA\", :\"NUEVO\"; "
        "IF (:\"FILA\" IS NULL) THEN INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) "
        "VALUES (:\"P_ALMACEN\", :\"P_CODIGO\", :\"P_CAMBIO\") RETURNING STOCK INTO :\"NUEVO\"; "
        "END "
        "END ");
    static const QString sinInsercion =
        "EXECUTE BLOCK (" + entradas + ") RETURNS (" + salidas + ") AS " + cuerpo + "SUSPEND; END";
    if (!insercion) return sinInsercion;
    auto mas = [](const QString& lista) { return lista.isEmpty() ? QString() : ", " + lista; };
    return "EXECUTE BLOCK (" + entradas + mas(insercion->inputs) + ") RETURNS (" + salidas + mas(insercion->outputs) +
           ") AS " + cuerpo +
           "IF (ESCRITO = 1 AND (:\"P_LEE_ULTIMO\" = 0 OR COALESCE(:\"ULTIMO\", -1) < :\"P_TICKET\")) THEN BEGIN " +
           insercion->statement + "INSERTADA = 1; END SUSPEND; END";
}

qint64 sumaLineas(db::Connection& c, const QString& serie, int factura) {
    return diezMilesimas(c.scalar("SELECT SUM(IMPORTE) FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = :SERIE "
                                  "AND FACTURA = :FACTURA",
                                  {{"SERIE", serie}, {"FACTURA", factura}})
                             .asDouble());
}

}  // namespace

void TDM::CalculosFactura() {
    if (vFacturaTiquet < 0) return;
    const qint64 S = sumaLineas(DatabaseMAESTROS, vSerieFactura, vFacturaTiquet);
    db::Query h(DatabaseMAESTROS,
                "SELECT DESCUENTO, DPP FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA");
    h.setParams({{"SERIE", vSerieFactura}, {"FACTURA", vFacturaTiquet}});
    h.execute();
    if (!h.next()) return;
    const double descuento = h.value(0).asDouble();
    const double dpp = h.value(1).asDouble();
    h.close();
    const SumaConocida escrita = escribeTotales(vSerieFactura, vFacturaTiquet, S, descuento, dpp);
    // Outside a transaction the write is already committed.
    sumaConocida_ = DatabaseMAESTROS.defaultTransaction().isActive() ? SumaConocida{} : escrita;
}

TDM::SumaConocida TDM::escribeTotales(const QString& serie, int factura, qint64 S, double descuentoCabecera,
                                      double dppCabecera, const SumaConocida* siSigue, std::optional<int>* ultimoTiquet,
                                      VentaLinea* venta) {
    const int descuento = Entero(descuentoCabecera);
    const int dpp = Entero(dppCabecera);
    const double bruto = Redondea2(S / 10000.0);
    const double importeDescuento = Redondea2(descuento * bruto / 100);
    const double importeDpp = Redondea2(dpp * bruto / 100);
    const double base = Redondea2(bruto - importeDescuento - importeDpp);
    const double cuotaIva = Redondea2(base * vIVA / 100);
    const double cuotaRe = Redondea2(base * vRE / 100);
    const double liquido = Redondea2(base + cuotaIva + cuotaRe);
    static constexpr const char* kTotales =
        "UPDATE CABECERAS_FACTURAS SET IVA = :IVA, RE = :RE, BRUTO = :BRUTO, IMPORTE_DESCUENTO = :IMPORTE_DESCUENTO, "
        "IMPORTE_DPP = :IMPORTE_DPP, BASE_IMPONIBLE = :BASE_IMPONIBLE, CUOTA_IVA = :CUOTA_IVA, CUOTA_RE = :CUOTA_RE, "
        "LIQUIDO = :LIQUIDO WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA";
    db::Params p{{"SERIE", serie},
                 {"FACTURA", factura},
                 {"IVA", vIVA},
                 {"RE", vRE},
                 {"BRUTO", db::Value::money(bruto)},
                 {"IMPORTE_DESCUENTO", db::Value::money(importeDescuento)},
                 {"IMPORTE_DPP", db::Value::money(importeDpp)},
                 {"BASE_IMPONIBLE", db::Value::money(base)},
                 {"CUOTA_IVA", db::Value::money(cuotaIva)},
                 {"CUOTA_RE", db::Value::money(cuotaRe)},
                 {"LIQUIDO", db::Value::money(liquido)}};
    if (!siSigue) {
        escribe(DatabaseMAESTROS, kTotales, p);
        return {serie, factura, S, diezMilesimas(bruto), descuentoCabecera, dppCabecera};
    }
    // Written only while the header still holds what that write left; the
    // row is locked by the same statement, and the highest ticket, when
    // asked for, is read behind that lock by it too.
    static const QString condicionada = QString::fromLatin1(kTotales) +
                                        " AND COALESCE(BRUTO, 0) = :BRUTO_ANTES AND COALESCE(DESCUENTO, 0) = "
                                        ":DESCUENTO_ANTES AND COALESCE(DPP, 0) = :DPP_ANTES RETURNING FACTURA";
    static const QString conUltimo = condicionada + ", " + QString::fromLatin1(kUltimoTiquet);
    p.insert(p.end(), {{"BRUTO_ANTES", db::Value::money(siSigue->bruto / 10000.0)},
                       {"DESCUENTO_ANTES", siSigue->descuento},
                       {"DPP_ANTES", siSigue->dpp}});
    if (venta) {
        bool escrito = false;
        p.insert(p.end(), {{"LEE_ULTIMO", ultimoTiquet ? 1 : 0},
                           {"UNIDADES", venta->unidades},
                           {"IMPORTE", db::Value::money(venta->importe)},
                           {"CODIGO", venta->codigo},
                           {"ALMACEN", ParametrosTPV.Almacen},
                           {"CAMBIO", -venta->unidades},
                           {"TICKET", venta->ticket}});
        if (venta->insercion) p.insert(p.end(), venta->insercion->values.begin(), venta->insercion->values.end());
        // A statement that waited on a row another till was changing runs
        // again (undone whole, it moved nothing).
        dm::Reintenta([&] {
            db::CachedQuery q(DatabaseMAESTROS, totalesYVenta(venta->insercion));
            q->setParamRewriting(true);
            q->setParams(p);
            // A block that returns values is a select of one row: read with its execution.
            q->executeForFirstRow();
            escrito = q->next() && q->value(0).asInt() == 1;
            if (escrito && ultimoTiquet) *ultimoTiquet = q->value(1).isNull() ? -1 : int(q->value(1).asInt());
            venta->hecha = escrito;
            venta->stockMovido = escrito && q->value(2).asInt() == 1;
            venta->stock = venta->stockMovido ? q->value(3).asDouble() : 0;
            venta->insertada = escrito && q->value(4).asInt() == 1;
            if (venta->insertada) {
                const db::Row fila = q->row();
                venta->escrita.assign(fila.begin() + std::min<qsizetype>(5, qsizetype(fila.size())), fila.end());
            }
            q->close();
        });
        if (venta->stockMovido && !ParametrosTPV.Almacen.isEmpty() && venta->stock <= 0) stock_.AvisaStockCero();
        if (!escrito) return {};
        return {serie, factura, S, diezMilesimas(bruto), descuentoCabecera, dppCabecera};
    }
    db::CachedQuery q(DatabaseMAESTROS, ultimoTiquet ? conUltimo : condicionada);
    q->setParams(p);
    q->execute();
    const bool escrito = q->next() && !q->value(0).isNull();
    if (escrito && ultimoTiquet) *ultimoTiquet = q->value(1).isNull() ? -1 : int(q->value(1).asInt());
    q->close();
    if (!escrito) return {};
    return {serie, factura, S, diezMilesimas(bruto), descuentoCabecera, dppCabecera};
}

// ---- lines ------------------------------------------------------------

void TDM::CalculosLinea() {
    const int unidades = Entero(TLin["UNIDADES"].asDouble());
    const int descuento = Entero(TLin["DESCUENTO"].asDouble());
    const double bruto = Moneda(unidades * TLin["PRECIO"].asDouble());
    TLin["BRUTO"].setAsMoney(bruto);
    TLin["IMPORTE"].setAsMoney(Moneda(bruto * (100 - descuento) / 100));
}

void TDM::calculaCamposIVA(db::Dataset& ds) {
    const int unidades = Entero(ds["UNIDADES"].asDouble());
    const int descuento = Entero(ds["DESCUENTO"].asDouble());
    const double precioIva = Redondea2(ds["PRECIO"].asDouble() * vFactorIVA);
    const double brutoIva = Redondea2(precioIva * unidades);
    ds["PRECIO_IVA"].setAsMoney(precioIva);
    ds["BRUTO_IVA"].setAsMoney(brutoIva);
    ds["IMPORTE_IVA"].setAsMoney(Redondea2(brutoIva * (100 - descuento) / 100));
}

void TDM::ActualizaStock(const QString& Alma, const QString& Codigo, int Unidades, int Signo) {
    stock_.ActualizaStock(Alma, Codigo, Unidades, Signo);
}

void TDM::ActualizaVentas(const QString& Codigo, int Unidades, double Ptas, int Signo) {
    stock_.ActualizaVentas(Codigo, Unidades, Ptas, Signo);
}

QString TDM::Sustituto(const QString& Cod) { return stock_.Sustituto(Cod); }

void TDM::empiezaCambio(const QString& serie, int factura, std::optional<qint64> mueve, bool leeUltimoTiquet,
                        VentaLinea* venta) {
    for (int intento = 1;; ++intento) {
        dm::CambioDocumento& cambio = cambio_.inicia();
        // A rollback puts the shown lines back as stored; a line still
        // being typed stays as the user left it.
        cambio.toca(TLin, dm::CambioDocumento::Edicion::Conserva);
        try {
            enCambio_ = FacturaEnCambio{};
            if (venta) {
                venta->hecha = venta->insertada = false;
                venta->escrita.clear();
            }
            enCambio_.principal = cambio.esPrincipal();
            const SumaConocida& k = sumaConocida_;
            if (mueve && k.factura == factura && k.serie == serie) {
                // The header as this till left it: the totals the change
                // will leave go in now, and that write locks it.
                std::optional<int> ultimo;
                const SumaConocida escrita = escribeTotales(serie, factura, k.suma + *mueve, k.descuento, k.dpp, &k,
                                                            leeUltimoTiquet ? &ultimo : nullptr, venta);
                if (escrita.factura >= 0) {
                    enCambio_.ultimoTiquet = ultimo;
                    enCambio_.serie = serie;
                    enCambio_.factura = factura;
                    enCambio_.descuento = k.descuento;
                    enCambio_.dpp = k.dpp;
                    enCambio_.conocida = true;
                    enCambio_.suma = k.suma;
                    enCambio_.escrita = escrita;
                    return;
                }
            }
            // Run on every line: kept prepared, its row back with the execution.
            static const QString bloquea = QStringLiteral(
                "SELECT BRUTO, DESCUENTO, DPP FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = :SERIE "
                "AND FACTURA = :FACTURA WITH LOCK");
            static const QString bloqueaConUltimo =
                QStringLiteral(
                    "SELECT BRUTO, DESCUENTO, DPP, %1 FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = :SERIE "
                    "AND FACTURA = :FACTURA WITH LOCK")
                    .arg(QString::fromLatin1(kUltimoTiquet));
            db::CachedQuery h(DatabaseMAESTROS, leeUltimoTiquet ? bloqueaConUltimo : bloquea);
            h->setParams({{"SERIE", serie}, {"FACTURA", factura}});
            h->executeForFirstRow();
            if (h->next()) {
                if (leeUltimoTiquet) enCambio_.ultimoTiquet = h->value(3).isNull() ? -1 : int(h->value(3).asInt());
                enCambio_.serie = serie;
                enCambio_.factura = factura;
                enCambio_.descuento = h->value(1).asDouble();
                enCambio_.dpp = h->value(2).asDouble();
                enCambio_.conocida = k.factura == factura && k.serie == serie &&
                                     k.bruto == diezMilesimas(h->value(0).asDouble()) &&
                                     k.descuento == enCambio_.descuento && k.dpp == enCambio_.dpp;
                if (enCambio_.conocida) enCambio_.suma = k.suma;
            }
            h->close();
            return;
        } catch (const db::Error& e) {
            const bool otraVez = cambio.esPrincipal() && e.isLockConflict() && intento < 20;
            cambio_.anula();
            if (!otraVez) throw;
        }
    }
}

void TDM::mueveSuma(const QString& serie, int factura, double importe, int signo) {
    if (factura == enCambio_.factura && serie == enCambio_.serie) enCambio_.suma += signo * diezMilesimas(importe);
}

void TDM::aplicaLinea(const QString& codigo, int unidades, double importe, int signo) {
    // Stock and sales in one statement.
    stock_.ActualizaVentaStock(ParametrosTPV.Almacen, codigo, unidades, importe, signo);
}

void TDM::cierraCambio() {
    cambio_.ejecuta([&] {
        SumaConocida escrita;
        if (enCambio_.factura >= 0 && enCambio_.escrita.factura >= 0 && enCambio_.escrita.suma == enCambio_.suma) {
            escrita = enCambio_.escrita;  // written with the lock
        } else if (enCambio_.factura >= 0) {
            // Unless another till or window changed the invoice since this
            // till wrote it, its lines are not read again.
            const qint64 S =
                enCambio_.conocida ? enCambio_.suma : sumaLineas(DatabaseMAESTROS, enCambio_.serie, enCambio_.factura);
            escrita = escribeTotales(enCambio_.serie, enCambio_.factura, S, enCambio_.descuento, enCambio_.dpp);
        }
        cambio_.confirma();
        // Joined to a transaction of someone else's, the write may still be undone.
        sumaConocida_ = enCambio_.principal ? escrita : SumaConocida{};
    });
}

void TDM::antesDeGuardarLinea(db::Dataset& ds) {
    CalculosLinea();
    // A line without a description is not a line: nothing is written.
    if (ds["DESCRIPCION"].asString().trimmed().isEmpty()) {
        ds.cancel();
        return;
    }
    if (ds["TICKET"].value().isNull()) ds["TICKET"].setAsInt(vTicket);
    if (ds["FACTURA"].value().isNull()) ds["FACTURA"].setAsInt(vFacturaTiquet);
    if (ds["SERIE_FACTURA"].value().isNull()) ds["SERIE_FACTURA"].setValue(vSerieFactura);
    const QString serie = ds["SERIE_FACTURA"].asString();
    const int factura = int(ds["FACTURA"].asInt());
    if (factura < 0) throw db::Error("No hay factura del día: pulse \"Nuevo Tiquet\"");
    // How the line moves the invoice's sum, when it stays on that invoice.
    std::optional<qint64> mueve = diezMilesimas(ds["IMPORTE"].asDouble());
    if (ds.state() != db::DatasetState::Insert) {
        if (ds["SERIE_FACTURA"].oldValue().asString() == serie && int(ds["FACTURA"].oldValue().asInt()) == factura)
            *mueve -= diezMilesimas(ds["IMPORTE"].oldValue().asDouble());
        else mueve.reset();
    }
    const bool nueva = ds.state() == db::DatasetState::Insert;
    // Another till may have booked this number since it was shown: with the
    // invoice locked, the highest ticket tells (read by the same statement).
    const bool primeraDelTiquet = nueva && !tiquetTomado_ && factura == vFacturaTiquet && serie == vSerieFactura;
    // A new line's sale goes with the write of the totals, when that write
    // can go first.
    VentaLinea venta{ds["CODIGO_RECAMBIO"].asString(), Entero(ds["UNIDADES"].asDouble()), ds["IMPORTE"].asDouble()};
    // With it, the new line's own row, in the same change.
    std::optional<db::SqlDataset::InsertPart> insercion;
    if (nueva && &ds == &TLin) {
        insercion = TLin.pendingInsert();
        venta.insercion = &*insercion;
        venta.ticket = int(ds["TICKET"].asInt());
    }
    empiezaCambio(serie, factura, mueve, primeraDelTiquet, nueva ? &venta : nullptr);
    if (venta.insertada) TLin.answerNextInsert(std::pair{std::move(*insercion), std::move(venta.escrita)});
    cambio_.ejecuta([&] {
        if (primeraDelTiquet) {
            const int ultimo = enCambio_.ultimoTiquet ? *enCambio_.ultimoTiquet : GetUltimoTiquet();
            if (ultimo >= vTicket) {
                vTicket = ultimo + 1;
                ds["TICKET"].setAsInt(vTicket);
            }
        }
        // The line as stored goes out of stock and sales, the line as it
        // is now goes in: one transaction, so an edit given up moves nothing.
        if (!nueva) {
            aplicaLinea(ds["CODIGO_RECAMBIO"].oldValue().asString(), Entero(ds["UNIDADES"].oldValue().asDouble()),
                        ds["IMPORTE"].oldValue().asDouble(), -1);
            mueveSuma(ds["SERIE_FACTURA"].oldValue().asString(), int(ds["FACTURA"].oldValue().asInt()),
                      ds["IMPORTE"].oldValue().asDouble(), -1);
        }
        if (!venta.hecha) aplicaLinea(venta.codigo, venta.unidades, venta.importe, +1);
        mueveSuma(serie, factura, ds["IMPORTE"].asDouble(), +1);
    });
}

void TDM::trasGuardarLinea(db::Dataset& ds) {
    const int ticket = int(ds["TICKET"].asInt());
    cierraCambio();
    if (ticket == vTicket && !tiquetTomado_) {
        tiquetTomado_ = true;
        filtraLineas();
        if (AlCambiarTiquet) AlCambiarTiquet(vTicket);
    }
}

void TDM::falloAlGuardarLinea(db::Dataset&) {
    TLin.answerNextInsert(std::nullopt);
    cambio_.anula();
}

void TDM::antesDeBorrarLinea(db::Dataset& ds) {
    if (ui::Messages::confirm("¿Eliminar linea?", ui::Buttons::OkCancel) != ui::Result::Ok) throw db::Abort();
    const bool editando = ds.isEditing();
    auto guardado = [&](const char* campo) { return editando ? ds[campo].oldValue() : ds[campo].value(); };
    empiezaCambio(guardado("SERIE_FACTURA").asString(), int(guardado("FACTURA").asInt()),
                  -diezMilesimas(guardado("IMPORTE").asDouble()));
    cambio_.ejecuta([&] {
        // The stored line goes: its stored values come back to stock and sales.
        aplicaLinea(guardado("CODIGO_RECAMBIO").asString(), Entero(guardado("UNIDADES").asDouble()),
                    guardado("IMPORTE").asDouble(), -1);
        mueveSuma(guardado("SERIE_FACTURA").asString(), int(guardado("FACTURA").asInt()),
                  guardado("IMPORTE").asDouble(), -1);
    });
}

void TDM::trasBorrarLinea(db::Dataset&) { cierraCambio(); }

void TDM::falloAlBorrarLinea(db::Dataset&) { cambio_.anula(); }

void TDM::BorraTiquet(int ANumeroTiquet) {
    if (!TLin.isActive()) return;
    if (TLin.isEditing()) TLin.cancel();
    TLin.first();
    while (!TLin.isEmpty() && !TLin.eof()) {
        if (TLin["TICKET"].asInt() != ANumeroTiquet) {
            TLin.next();
            continue;
        }
        const int antes = TLin.recordCount();
        try {
            TLin.deleteRecord();
        } catch (const db::Abort&) {
            return;
        }
        if (TLin.recordCount() == antes) return;
    }
}

// ---- users, lookups ---------------------------------------------------

bool TDM::UsuarioOK(const QString& AUsuario, const QString& APassword) {
    vAdministrarTPV = false;
    if (!VerificaContrasenyaUsuario(DatabaseMAESTROS, AUsuario, APassword)) return false;
    vAdministrarTPV =
        DatabaseMAESTROS.scalar("SELECT ADMIN_TPV FROM USUARIOS WHERE USUARIO = :USUARIO", {{"USUARIO", AUsuario}})
            .asBool();
    return true;
}

bool TDM::GetIVAPorNombre(const QString& AClave, QString& Tipo, int& N) {
    db::Query q(DatabaseMAESTROS, "SELECT TIPO, IVA FROM TIPOS_DE_IVA WHERE DESCRIPCION = :DESCRIPCION");
    q.setParam("DESCRIPCION", AClave);
    q.execute();
    const std::vector<db::Row> filas = q.fetchAll();
    if (filas.size() == 1) {
        Tipo = filas[0][0].asString();
        N = Entero(filas[0][1].asDouble());
        return true;
    }
    ui::Messages::error(QString("El Tipo de IVA %1 no existe").arg(AClave));
    return false;
}

QString TDM::GetListaTabla(const QString& ATabla, const QString& ACampo) {
    return ListaTabla(ATabla, ACampo).join(',');
}

QStringList TDM::ListaTabla(const QString& ATabla, const QString& ACampo) {
    const auto info = db::tableInfo(DatabaseMAESTROS, db::databaseName(ATabla));
    const db::ColumnInfo* columna = info->column(ACampo);
    if (!columna) throw db::Error(QString("La tabla %1 no tiene la columna %2").arg(ATabla, ACampo));
    const QString campo = db::quoteIdentifier(columna->name);
    db::Query q(DatabaseMAESTROS, QString("SELECT %1 FROM %2 ORDER BY %1").arg(campo, db::quoteIdentifier(info->name)));
    q.execute();
    QStringList valores;
    while (q.next()) valores << q.value(0).asString();
    return valores;
}

TotalesTiquet TDM::qTotales() {
    TotalesTiquet t;
    if (vFacturaTiquet < 0) return t;
    const LineasDe actual{vSerieFactura, vFacturaTiquet, vTicket};
    if (TLin.isActive() && !TLin.isEditing() && lineasDe_.serie == actual.serie &&
        lineasDe_.factura == actual.factura && lineasDe_.ticket == actual.ticket) {
        // The ticket's lines are the ones on screen, as stored: added up
        // there, as the database would add them, so showing the totals
        // after each line never reads the day's lines (the lines are
        // found by invoice).
        const int b = TLin["BRUTO"].index();
        const int i = TLin["IMPORTE"].index();
        qint64 bruto = 0;
        qint64 importe = 0;
        for (int r = 0, n = TLin.recordCount(); r < n; ++r) {
            bruto += diezMilesimas(TLin.valueAt(r, b).asDouble());
            importe += diezMilesimas(TLin.valueAt(r, i).asDouble());
        }
        t.SumBruto = bruto / 10000.0;
        t.SumImporte = importe / 10000.0;
        t.SumDescuento = (bruto - importe) / 10000.0;
    } else {
        db::CachedQuery q(DatabaseMAESTROS,
                          "SELECT SUM(BRUTO), SUM(IMPORTE), SUM(BRUTO - IMPORTE) FROM LINEAS_FACTURAS "
                          "WHERE SERIE_FACTURA = :SERIE AND FACTURA = :FACTURA AND TICKET = :TICKET");
        q->setParams({{"SERIE", vSerieFactura}, {"FACTURA", vFacturaTiquet}, {"TICKET", vTicket}});
        q->executeForFirstRow();
        if (q->next()) {
            t.SumBruto = q->value(0).asDouble();
            t.SumImporte = q->value(1).asDouble();
            t.SumDescuento = q->value(2).asDouble();
        }
        q->close();
    }
    t.SumBrutoIVA = Moneda(t.SumBruto * vFactorIVA);
    t.SumImporteIVA = Moneda(t.SumImporte * vFactorIVA);
    t.SumDescuentoIVA = Moneda(t.SumBrutoIVA - t.SumImporteIVA);
    return t;
}

// ---- payment, drawer, session ------------------------------------------

bool TDM::GuardaTiquet(const PagoTiquet& pago) {
    if (vFacturaTiquet < 0 || vTicket < 0) return false;
    // A new ticket takes its number with its first line: without one, the
    // number is still free, and the next ticket of this till or another's
    // would take it and overwrite this payment. Nothing is charged (the
    // day's invoice printed on an empty ticket writes no row either).
    if (!tiquetTomado_) return false;
    try {
        reintenta([&] {
            dm::CambioDocumento cambio(DatabaseMAESTROS);
            // One payment row per ticket: the ticket's row is locked while
            // it is written, in one statement. The block's variables are
            // quoted so that only its parameters are rewritten.
            db::CachedQuery q(
                DatabaseMAESTROS,
                "EXECUTE BLOCK (P_SERIE SERIE_DOCUMENTO_DMN = :SERIE, P_FACTURA INTEGER = :FACTURA, "
                "P_TICKET INTEGER = :TICKET, P_USUARIO USUARIO_DMN = :USUARIO, P_TIPO FORMA_PAGO_DMN = :TIPO_PAGO, "
                "P_IMPORTE MONEDA_DMN = :IMPORTE, P_EFECTIVO MONEDA_DMN = :EFECTIVO, P_CAMBIO MONEDA_DMN = :CAMBIO, "
                "P_DISTRITO DISTRITO_DMN = :DISTRITO, P_FECHAHORA TIMESTAMP = :FECHAHORA) AS DECLARE FILA INTEGER; "
                "BEGIN "
                "FILA = NULL; "
                "SELECT FIRST 1 ID FROM TIQUETS WHERE SERIE_FACTURA = :\"P_SERIE\" AND FACTURA = :\"P_FACTURA\" "
                "AND TICKET = :\"P_TICKET\" ORDER BY SERIE_FACTURA, FACTURA, TICKET, ID WITH LOCK INTO :\"FILA\"; "
                "IF (:\"FILA\" IS NULL) THEN INSERT INTO TIQUETS (SERIE_FACTURA, FACTURA, TICKET, USUARIO, TIPO_PAGO, "
                "IMPORTE, EFECTIVO, CAMBIO, DISTRITO, FECHAHORA) VALUES (:\"P_SERIE\", :\"P_FACTURA\", "
                ":\"P_TICKET\", :\"P_USUARIO\", :\"P_TIPO\", :\"P_IMPORTE\", :\"P_EFECTIVO\", :\"P_CAMBIO\", "
                ":\"P_DISTRITO\", :\"P_FECHAHORA\"); "
                "ELSE UPDATE TIQUETS SET USUARIO = :\"P_USUARIO\", TIPO_PAGO = :\"P_TIPO\", IMPORTE = :\"P_IMPORTE\", "
                "EFECTIVO = :\"P_EFECTIVO\", CAMBIO = :\"P_CAMBIO\", DISTRITO = :\"P_DISTRITO\", "
                "FECHAHORA = :\"P_FECHAHORA\" WHERE ID = :\"FILA\"; "
                "END");
            q->setParamRewriting(true);
            q->setParams({{"SERIE", vSerieFactura},
                          {"FACTURA", vFacturaTiquet},
                          {"TICKET", vTicket},
                          {"USUARIO", ParametrosTPV.Usuario},
                          {"TIPO_PAGO", pago.TipoPago == 1 ? "Efectivo" : "Tarjeta"},
                          {"IMPORTE", db::Value::money(pago.ImporteTotal)},
                          {"EFECTIVO", db::Value::money(pago.ImporteRecibido)},
                          {"CAMBIO", db::Value::money(pago.ImporteCambio)},
                          {"DISTRITO", pago.Distrito},
                          {"FECHAHORA", Ahora()}});
            q->execute();
            cambio.confirma();
        });
    } catch (const db::Error&) {
        ui::Messages::error("Error guardando tiquet de venta");
        return false;
    }
    return true;
}

void TDM::RegistraAperturaCajon(const QString& AMotivo) {
    DatabaseMAESTROS.execute("INSERT INTO APERTURAS_CAJON (USUARIO, MOTIVO) VALUES (:USUARIO, :MOTIVO)",
                             {{"USUARIO", ParametrosTPV.Usuario}, {"MOTIVO", AMotivo}});
}

int TDM::RegistraEntrada(const QString& equipo) {
    return int(DatabaseMAESTROS
                   .scalar("INSERT INTO LOGINS (USUARIO, ENTRADA) VALUES (:USUARIO, :ENTRADA) RETURNING ID",
                           {{"USUARIO", equipo.left(15)}, {"ENTRADA", Ahora()}})
                   .asInt());
}

void TDM::RegistraSalida(int id) {
    DatabaseMAESTROS.execute("UPDATE LOGINS SET SALIDA = :SALIDA WHERE ID = :ID", {{"SALIDA", Ahora()}, {"ID", id}});
}

QString TDM::ReferenciaLinea() const { return QString("%1/%2-%3").arg(vSerieFactura).arg(vFacturaTiquet).arg(vTicket); }

}  // namespace pos
