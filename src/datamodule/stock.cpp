// Stock of an article per warehouse (ALMACENES) and its total on the article.

#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/articles.h"
#include "datamodule/stock_ops.h"
#include "datamodule/rules/line_families.h"

#include "platform/db/query.h"
#include "platform/db/statement_cache.h"

#include <QSet>

bool GenerandoLineas = false;

dm::OperacionesStock::OperacionesStock(db::Connection& conexion) : DatabaseMAESTROS(conexion) {}

QString dm::OperacionesStock::Sustituto(const QString& Codigo) {
    return db::Query::scalar(DatabaseMAESTROS, "SELECT SUSTITUTO FROM ARTICULOS WHERE CODIGO_ARTICULO = :CODIGO",
                             {{"CODIGO", Codigo}})
        .asString()
        .trimmed();
}

void dm::OperacionesStock::AvisaStockCero() {
    if (!IndicarStockCero || GenerandoLineas || !Sonido) return;
    try {
        Sonido("EXCLAMACION");
    } catch (...) {
        // A warning sound is never worth an error.
    }
}

namespace {

// The move of a warehouse row inside a block: the article's first row in
// the warehouse (by ID) moves by P_CAMBIO, or one is made; NUEVO is the
// stock it is left with. The block's variables are quoted so that only its
// parameters are rewritten. The filtered columns lead the order: ordered by
// ID alone, Firebird walks the whole key index of the table to find them.
constexpr const char* kMueveFilaAlmacen =
    "UPDATE ALMACENES SET STOCK = COALESCE(STOCK, 0) + :\"P_CAMBIO\" WHERE ID = "
    "(SELECT FIRST 1 ID FROM ALMACENES WHERE ALMACEN = :\"P_ALMACEN\" AND CODIGO_ARTICULO = :\"P_CODIGO\" "
    "ORDER BY ALMACEN, CODIGO_ARTICULO, ID) RETURNING ID, STOCK INTO :\"FILA\", :\"NUEVO\"; "
    "IF (:\"FILA\" IS NULL) THEN INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) "
    "VALUES (:\"P_ALMACEN\", :\"P_CODIGO\", :\"P_CAMBIO\") RETURNING STOCK INTO :\"NUEVO\"; ";

constexpr const char* kParametrosMovimiento =
    "P_CODIGO CODIGO_ARTICULO_DMN = :CODIGO, P_ALMACEN ALMACEN_DMN = :ALMACEN, P_CAMBIO CANTIDAD_DMN = :CAMBIO";

}  // namespace

// The article's row is locked already: its warehouse row moves by `cambio`,
// made when the article has none there yet, in one statement. The stock it
// is left with.
double dm::OperacionesStock::mueveAlmacen(const QString& Alma, const QString& Codigo, double cambio) {
    static const QString sql = QString(
                                   "EXECUTE BLOCK (%1) RETURNS (NUEVO CANTIDAD_DMN) AS DECLARE FILA INTEGER; "
                                   "BEGIN %2SUSPEND; END")
                                   .arg(kParametrosMovimiento, kMueveFilaAlmacen);
    db::CachedQuery q(DatabaseMAESTROS, sql, &DatabaseMAESTROS.defaultTransaction());
    q->setParamRewriting(true);
    q->setParams({{"CODIGO", Codigo}, {"ALMACEN", Alma}, {"CAMBIO", cambio}});
    q->executeForFirstRow();
    const double nuevo = q->next() ? q->value(0).asDouble() : cambio;
    q->close();
    return nuevo;
}

void dm::OperacionesStock::ActualizaStock(const QString& Alma, const QString& Codigo, double Unidades, int Signo) {
    if (Alma.isEmpty()) return;
    const double cambio = Signo * Unidades;
    bool movido = false;
    double nuevo = 0;
    dm::Reintenta([&] {
        db::Transaction& t = DatabaseMAESTROS.defaultTransaction();
        db::TransactionGuard guarda(t);
        // Every move of an article locks its row first, so two workstations
        // never both create its row of a warehouse; the stock change itself
        // is relative to what is stored.
        // Run on every stored line: kept prepared.
        db::CachedQuery a(DatabaseMAESTROS,
                          "SELECT SUSTITUTO, CONTROL_STOCK FROM ARTICULOS WHERE CODIGO_ARTICULO = :CODIGO WITH LOCK",
                          &t);
        a->setParam("CODIGO", Codigo);
        a->executeForFirstRow();
        const bool existe = a->next();
        const bool mueve = existe && a->value(0).asString().trimmed().isEmpty() && a->value(1).asBool();
        a->close();
        if (!mueve) return;
        nuevo = mueveAlmacen(Alma, Codigo, cambio);
        guarda.commit();
        movido = true;
    });
    if (movido && nuevo <= 0) AvisaStockCero();
}

// A sale's two moves in PSQL: the sales update locks the article's row, as
// the stock move wants it locked, and tells whether the article's stock
// moves; the first row of the article in the warehouse moves (or one is made).
QString dm::OperacionesStock::psqlVentaSi(const QString& condicion, const QString& siVendida, const QString& siNo) {
    static const QString movimiento =
        QString(
            "IF (TRIM(COALESCE(:\"SUST\", '')) = '' AND COALESCE(:\"CONTROL\", FALSE)) THEN MUEVE = 1; "
            "IF (MUEVE = 1 AND COALESCE(:\"P_ALMACEN\", '') <> '') THEN BEGIN %1END ")
            .arg(kMueveFilaAlmacen);
    return "MUEVE = 0; "
           "UPDATE ARTICULOS A SET VENTAS_UNIDADES = COALESCE(VENTAS_UNIDADES, 0) + :\"P_UNIDADES\", "
           "VENTAS_PESETAS = COALESCE(VENTAS_PESETAS, 0) + :\"P_IMPORTE\" "
           "WHERE A.CODIGO_ARTICULO = :\"P_CODIGO\"" +
           condicion +
           " RETURNING A.SUSTITUTO, A.CONTROL_STOCK INTO :\"SUST\", :\"CONTROL\"; "
           "IF (ROW_COUNT > 0) THEN BEGIN " +
           siVendida + movimiento + "END " + (siNo.isEmpty() ? QString() : "ELSE BEGIN " + siNo + "END ");
}

const QString& dm::OperacionesStock::psqlVenta(PartesVenta parte) {
    static const QString parametros =
        QString("P_UNIDADES CANTIDAD_DMN = :UNIDADES, P_IMPORTE MONEDA_DMN = :IMPORTE, %1").arg(kParametrosMovimiento);
    static const QString variables =
        QStringLiteral("DECLARE SUST CODIGO_ARTICULO_DMN; DECLARE CONTROL LOGICO_DMN; DECLARE FILA INTEGER; ");
    static const QString sentencias = psqlVentaSi({}, {}, {});
    switch (parte) {
    case PartesVenta::Parametros: return parametros;
    case PartesVenta::Variables: return variables;
    case PartesVenta::Sentencias: break;
    }
    return sentencias;
}

db::Params dm::OperacionesStock::parametrosVenta(const QString& Alma, const QString& Codigo, double Unidades,
                                                 double Ptas, int Signo) {
    return {{"UNIDADES", Signo * Unidades},
            {"IMPORTE", db::Value::money(Signo * Ptas)},
            {"CODIGO", Codigo},
            {"ALMACEN", Alma},
            {"CAMBIO", -Signo * Unidades}};
}

void dm::OperacionesStock::ActualizaVentaStock(const QString& Alma, const QString& Codigo, double Unidades, double Ptas,
                                               int Signo) {
    db::Transaction& t = DatabaseMAESTROS.defaultTransaction();
    db::TransactionGuard guarda(t);
    bool mueve = false;
    double nuevo = 0;
    // One statement for both moves.
    dm::Reintenta([&] {
        static const QString sql = "EXECUTE BLOCK (" + psqlVenta(PartesVenta::Parametros) +
                                   ") RETURNS (MUEVE SMALLINT, NUEVO CANTIDAD_DMN) AS " +
                                   psqlVenta(PartesVenta::Variables) + "BEGIN " + psqlVenta(PartesVenta::Sentencias) +
                                   "SUSPEND; END";
        db::CachedQuery q(DatabaseMAESTROS, sql, &t);
        q->setParamRewriting(true);
        q->setParams(parametrosVenta(Alma, Codigo, Unidades, Ptas, Signo));
        // A block that returns values is a select of one row: read with its execution.
        q->executeForFirstRow();
        mueve = q->next() && q->value(0).asInt() == 1;
        nuevo = mueve ? q->value(1).asDouble() : 0;
        q->close();
    });
    guarda.commit();
    if (mueve && !Alma.isEmpty() && nuevo <= 0) AvisaStockCero();
}

void dm::OperacionesStock::RecalculaStockTotal() {
    db::Transaction& t = DatabaseMAESTROS.defaultTransaction();
    db::TransactionGuard guarda(t);
    db::Query::exec(DatabaseMAESTROS, "UPDATE ARTICULOS SET STOCK = 0", {}, &t);
    // An article without warehouse rows has no stock: 0, not empty.
    db::Query::exec(DatabaseMAESTROS,
                    "UPDATE ARTICULOS A SET STOCK = COALESCE("
                    "(SELECT SUM(S.STOCK) FROM ALMACENES S WHERE S.CODIGO_ARTICULO = A.CODIGO_ARTICULO), 0)",
                    {}, &t);
    guarda.commit();
}

void dm::AreaLineasStock::ActualizaPreciosPedidosPresupuestosNoEmitidos(const QString& ACodigo, double APrecio) {
    // Two decimals, whatever the workstation's settings.
    const db::Value precio(db::Decimal::fromDouble(APrecio, 2));
    dm::CambioDocumento cambio(modulo);
    DatabaseMAESTROS.execute(
        "UPDATE LINEAS_PEDIDOS L SET L.PRECIO = :PRECIO WHERE L.CODIGO_RECAMBIO = :CODIGO AND EXISTS "
        "(SELECT 1 FROM CABECERAS_PEDIDOS C WHERE C.PEDIDO = L.PEDIDO AND NOT COALESCE(C.EMITIDO, FALSE))",
        {{"PRECIO", precio}, {"CODIGO", ACodigo}});
    if (TLinPedClientes->isActive() && !TLinPedClientes->isEditing()) TLinPedClientes->refresh();

    db::Query q(DatabaseMAESTROS,
                "SELECT L.ID, L.NUMERO FROM LINEAS_PRESUPUESTOS L JOIN CABECERAS_PRESUPUESTOS C ON C.NUMERO = L.NUMERO "
                "WHERE L.CODIGO_RECAMBIO = :CODIGO AND NOT COALESCE(C.FACTURADO, FALSE) "
                "AND NOT COALESCE(C.ACEPTADO, FALSE) AND NOT COALESCE(C.EMITIDO, FALSE) ORDER BY L.NUMERO, L.ID");
    q.setParam("CODIGO", ACodigo);
    q.execute();
    const std::vector<db::Row> lineas = q.fetchAll();
    q.close();
    if (lineas.empty()) {
        cambio.confirma();
        return;
    }
    QList<qint64> presupuestos;
    for (const db::Row& l : lineas) {
        DatabaseMAESTROS.execute("UPDATE LINEAS_PRESUPUESTOS SET PRECIO = :PRECIO WHERE ID = :ID",
                                 {{"PRECIO", precio}, {"ID", l[0]}});
        if (!presupuestos.contains(l[1].asInt())) presupuestos << l[1].asInt();
    }

    // Each quote's totals follow its new prices, once per quote.
    const bool abierto = TPresupuestos->isActive();
    const db::Bookmark donde = abierto ? TPresupuestos->bookmark() : db::Bookmark();
    const bool lineasAbiertas = TLineasPresupuestos->isActive();
    if (!abierto) TPresupuestos->open();
    if (!lineasAbiertas) TLineasPresupuestos->open();
    cambio.toca(*TPresupuestos);
    cambio.toca(*TLineasPresupuestos);
    for (qint64 numero : presupuestos) {
        if (!TPresupuestos->locate("NUMERO", {db::Value(numero)})) continue;
        TLineasPresupuestos->applyMasterChange();
        TLineasPresupuestos->refresh();
        modulo.Articulos().RecalculaPresupuestoVentas();
    }
    if (abierto) TPresupuestos->gotoBookmark(donde);
    else TPresupuestos->close();
    if (!lineasAbiertas) TLineasPresupuestos->close();
    cambio.confirma();
}
