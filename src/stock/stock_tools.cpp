#include "stock/stock_tools.h"

#include "common/parameters.h"
#include "core/utils/processes.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <vector>

namespace stock {

namespace {

// A job's own transaction: it waits for rows another workstation is
// changing, but not for ever (that one may be this program's own work
// left open on the connection).
db::TransactionOptions opcionesTrabajo() {
    db::TransactionOptions o;
    o.isolation = db::Isolation::ReadCommitted;
    o.lockTimeout = 60;
    return o;
}

qint64 ejecuta(db::Connection& c, db::Transaction& t, const QString& sql, const db::Params& p = {}) {
    return db::Query::exec(c, sql, p, &t);
}

}  // namespace

void RecalculaStockTotal(db::Connection& c, const Avance& avance) {
    db::Transaction t(c, opcionesTrabajo());
    db::TransactionGuard guarda(t);
    avance.empieza("Poniendo stock total a cero...");
    avance.sigue(0);
    // One statement sets every article, those without warehouse rows to 0.
    avance.empieza("Recalculando stocks desde almacenes...");
    ejecuta(c, t, sentencias::kStockTotal);
    avance.sigue(1);
    guarda.commit();
    avance.empieza("Proceso finalizado.");
}

StocksInicializados InicializaStocks(db::Connection& c, const Avance& avance) {
    db::Transaction t(c, opcionesTrabajo());
    db::TransactionGuard guarda(t);
    StocksInicializados r;
    // The warehouse rows first: their trigger takes each row's old stock
    // off its article's total, which after zeroing the articles would
    // leave those totals negative.
    avance.empieza("Nº de Artículos en Almacenes actualizados:");
    r.almacenes = ejecuta(c, t, "UPDATE ALMACENES SET STOCK = 0");
    avance.sigue(1);
    avance.empieza("Nº de Artículos en Principal actualizados:");
    r.principal = ejecuta(c, t, "UPDATE ARTICULOS SET STOCK = 0");
    avance.sigue(2);
    guarda.commit();
    return r;
}

const QStringList& EtapasPendientes() {
    static const QStringList etapas = {
        "Poniendo a cero Pendientes y Reservadas",         "Contando unidades en Presupuestos de Ventas",
        "Contando unidades en Pedidos de Ventas",          "Contando unidades en Presupuestos Reparaciones",
        "Contando unidades en pendientes en Reparaciones", "Contando unidades en Pedidos a Proveedores",
        "Contando salidas en Lineas de Facturas",          "Contando salidas en Lineas de Reparaciones",
    };
    return etapas;
}

namespace sentencias {

const char* const kStockTotal =
    "UPDATE ARTICULOS A SET A.STOCK = COALESCE("
    "(SELECT SUM(S.STOCK) FROM ALMACENES S WHERE S.CODIGO_ARTICULO = A.CODIGO_ARTICULO), 0)";

// Every count of the recount, in one pass over the articles: each article
// row is written once (a pass per count rewrote every page of ARTICULOS
// once per count), its documents read through their article indices.
const char* const kRecuentoPendientes =
    "UPDATE ARTICULOS A SET "
    // Customer orders not served, and units reserved by repairs not delivered (whole units).
    "A.UNIDADES_RESERVADAS = COALESCE((SELECT SUM(COALESCE(L.UNIDADES, 0) - COALESCE(L.UNIDADES_SERVIDAS, 0)) "
    "FROM LINEAS_PEDIDOS L WHERE L.CODIGO_RECAMBIO = A.CODIGO_ARTICULO "
    "AND COALESCE(L.UNIDADES, 0) > COALESCE(L.UNIDADES_SERVIDAS, 0)), 0) + "
    "COALESCE((SELECT IIF(SUM(L.UNIDADES) > 0, CAST(SUM(L.UNIDADES) AS INTEGER), 0) "
    "FROM LINEAS_REPARACION L JOIN REPARACIONES R ON R.NUMERO = L.NUMERO WHERE L.CODIGO_RECAMBIO = A.CODIGO_ARTICULO "
    "AND L.DESCONTAR = 'R' AND R.PROCESO IS DISTINCT FROM %1), 0), "
    // Purchase orders not received (more cancelled than pending counts negative).
    "A.UNIDADES_EN_PEDIDO = COALESCE((SELECT SUM(COALESCE(L.UNIDADES, 0) - COALESCE(L.RECIBIDAS, 0) - "
    "COALESCE(L.UDES_CANCELADAS, 0)) FROM LINEAS_PEDIDOS_MAT L WHERE L.CODIGO_RECAMBIO = A.CODIGO_ARTICULO "
    "AND COALESCE(L.UNIDADES, 0) > COALESCE(L.RECIBIDAS, 0)), 0), "
    // Sales invoice lines, and units taken out by repairs not delivered (whole units).
    "A.VENTAS_UNIDADES = COALESCE((SELECT SUM(L.UNIDADES) FROM LINEAS_FACTURAS L "
    "WHERE L.CODIGO_RECAMBIO = A.CODIGO_ARTICULO AND L.UNIDADES > 0), 0) + "
    "COALESCE((SELECT IIF(SUM(L.UNIDADES) > 0, CAST(SUM(L.UNIDADES) AS INTEGER), 0) "
    "FROM LINEAS_REPARACION L JOIN REPARACIONES R ON R.NUMERO = L.NUMERO WHERE L.CODIGO_RECAMBIO = A.CODIGO_ARTICULO "
    "AND L.DESCONTAR = 'S' AND R.PROCESO IS DISTINCT FROM %1), 0)";

const char* const kCosteMedio =
    "MERGE INTO ARTICULOS A USING ("
    "SELECT L.CODIGO_RECAMBIO AS CODIGO, SUM(L.RECIBIDAS * L.COSTE) AS IMPORTE1, "
    "SUM(L.RECIBIDAS * L.COSTE_REAL) AS IMPORTE2, CAST(SUM(L.RECIBIDAS) AS INTEGER) AS UNIDADES "
    "FROM LINEAS_PEDIDOS_MAT L JOIN CABECERA_PEDIDO_MATERIAL P ON P.NUMERO = L.NUMERO "
    "WHERE L.RECIBIDAS <> 0 AND P.FECHA >= :DESDE AND P.FECHA < :HASTA GROUP BY L.CODIGO_RECAMBIO) S "
    "ON A.CODIGO_ARTICULO = S.CODIGO "
    // Receipts and returns that cancel out give no average: the cost stays.
    "WHEN MATCHED AND S.UNIDADES <> 0 THEN UPDATE SET A.COSTE_DIV = ROUND("
    "IIF(COALESCE(S.IMPORTE2, 0) <> 0, S.IMPORTE2, COALESCE(S.IMPORTE1, 0)) / S.UNIDADES, :DECIMALES)";

const char* const kMovimientosCompras =
    "SELECT L.CODIGO_RECAMBIO, EXTRACT(MONTH FROM P.FECHA), SUM(CAST(L.RECIBIDAS AS INTEGER)) "
    "FROM LINEAS_PEDIDOS_MAT L JOIN CABECERA_PEDIDO_MATERIAL P ON P.NUMERO = L.NUMERO "
    "WHERE L.RECIBIDAS <> 0 AND P.FECHA >= :DESDE AND P.FECHA < :HASTA GROUP BY 1, 2";

const char* const kMovimientosAlbaranes =
    "SELECT L.CODIGO_RECAMBIO, EXTRACT(MONTH FROM C.FECHA), SUM(L.UNIDADES) "
    "FROM CABECERAS_ALBARANES C JOIN LINEAS_ALBARANES L ON L.ALBARAN = C.ALBARAN "
    "WHERE C.FECHA >= :DESDE AND C.FECHA < :HASTA AND NOT COALESCE(C.FACTURADA, FALSE) GROUP BY 1, 2";

const char* const kMovimientosFacturas =
    "SELECT L.CODIGO_RECAMBIO, EXTRACT(MONTH FROM C.FECHA), SUM(L.UNIDADES) "
    "FROM CABECERAS_FACTURAS C JOIN LINEAS_FACTURAS L "
    "ON L.SERIE_FACTURA = C.SERIE_FACTURA AND L.FACTURA = C.FACTURA "
    "WHERE C.FECHA >= :DESDE AND C.FECHA < :HASTA GROUP BY 1, 2";

}  // namespace sentencias

void RecalculaPendientes(db::Connection& c, const Avance& avance) {
    db::Transaction t(c, opcionesTrabajo());
    db::TransactionGuard guarda(t);
    const QStringList& e = EtapasPendientes();
    // Quotes reserve nothing here: their lines' reservations follow their own rules.
    avance.empieza(e[0]);
    ejecuta(c, t, QString::fromLatin1(sentencias::kRecuentoPendientes).arg(utils::Entregadas));
    for (int n = 1; n < e.size(); ++n) avance.empieza(e[n]);
    avance.sigue(1);
    guarda.commit();
}

namespace {

// The thirteen figure columns of ARTICULOS_INVENTARIO, by their position
// after the article code.
QStringList columnasInventario(db::Connection& c, db::Transaction& t) {
    db::Query q(c, t,
                "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'ARTICULOS_INVENTARIO' "
                "ORDER BY RDB$FIELD_POSITION");
    q.execute();
    QStringList r;
    static const QRegularExpression nombre("^[A-Z][A-Z0-9_$]*$");
    while (q.next()) {
        const QString n = q.value(0).asString();
        if (!nombre.match(n).hasMatch())
            throw db::Error(QString("Columna inesperada en ARTICULOS_INVENTARIO: %1").arg(n));
        r << n;
    }
    if (r.size() < 14 || r[0] != QLatin1String("CODIGO_ARTICULO"))
        throw db::Error("La tabla ARTICULOS_INVENTARIO no tiene el código y las trece columnas del inventario.");
    return r.mid(1, 13);
}

// Thousandths of a unit, the scale of the stock columns.
constexpr int kEscala = 3;

struct FilaInventario {
    QString codigo;
    std::array<qint64, 13> cifras{};  // positions 1 to 13, in thousandths
};

}  // namespace

void RecalculaInventario(db::Connection& c, const QDate& hoy, int decimales, const Avance& avance) {
    const int mes = hoy.month();
    const db::Params ano{{"DESDE", QDate(hoy.year(), 1, 1)}, {"HASTA", QDate(hoy.year() + 1, 1, 1)}};
    db::Transaction t(c, opcionesTrabajo());
    db::TransactionGuard guarda(t);
    const QStringList columnas = columnasInventario(c, t);

    ejecuta(c, t, "DELETE FROM ARTICULOS_INVENTARIO");

    // Every article with its current stock, as whole units, in positions 1 to m + 1.
    std::vector<FilaInventario> filas;
    QHash<QString, int> indice;
    {
        const int total = int(db::Query::scalar(c, "SELECT COUNT(*) FROM ARTICULOS", {}, &t).asInt());
        avance.empieza("Revisando Stock Actual ...", total);
        db::Query q(c, t,
                    "SELECT CODIGO_ARTICULO, CAST(COALESCE(STOCK, 0) AS INTEGER) FROM ARTICULOS "
                    "ORDER BY CODIGO_ARTICULO");
        q.execute();
        filas.reserve(size_t(total));
        while (q.next()) {
            FilaInventario f;
            f.codigo = q.value(0).asString();
            const qint64 stock = q.value(1).asInt() * 1000;
            for (int k = 0; k <= mes; ++k) f.cifras[size_t(k)] = stock;
            indice.insert(f.codigo, int(filas.size()));
            filas.push_back(std::move(f));
            if (filas.size() % 1000 == 0) avance.sigue(int(filas.size()));
        }
        avance.sigue(int(filas.size()));
    }

    // The average cost of what was received this year.
    avance.empieza("Actualizando costes medios ...");
    {
        db::Params p = ano;
        p.emplace_back("DECIMALES", decimales);
        ejecuta(c, t, sentencias::kCosteMedio, p);
        avance.sigue(1);
    }

    // Each document moves positions 1 to M + 1 of its article, M the month of its date.
    auto mueve = [&](const QString& seleccionando, const QString& descontando, const QString& sql, int signo) {
        avance.empieza(seleccionando);
        db::Query q(c, t, sql);
        q.setParams(ano);
        q.execute();
        const std::vector<db::Row> movimientos = q.fetchAll();
        q.close();
        avance.empieza(descontando, int(movimientos.size()));
        int n = 0;
        for (const db::Row& m : movimientos) {
            auto i = indice.constFind(m[0].asString());
            if (i != indice.constEnd()) {
                FilaInventario& f = filas[size_t(*i)];
                const int hasta = qMin(int(m[1].asInt()), mes);
                const qint64 cambio = signo * m[2].asDecimal(kEscala).units;
                for (int k = 0; k <= hasta; ++k) f.cifras[size_t(k)] += cambio;
            }
            if (++n % 1000 == 0) avance.sigue(n);
        }
        avance.sigue(n);
    };
    mueve("Seleccionando Pedidos de Material ...", "Descontando Pedidos de Material ...",
          sentencias::kMovimientosCompras, -1);
    mueve("Seleccionando Albaranes de Venta ...", "Descontando Albaranes de Venta ...",
          sentencias::kMovimientosAlbaranes, 1);
    mueve("Seleccionando Facturas de Venta ...", "Descontando Facturas de Venta ...", sentencias::kMovimientosFacturas,
          1);

    // The rows, positions above m + 1 left empty.
    avance.empieza("Guardando inventario ...", int(filas.size()));
    {
        QStringList nombres{"CODIGO_ARTICULO"}, valores{":CODIGO"};
        for (int k = 0; k <= mes; ++k) {
            nombres << columnas[k];
            valores << QString(":P%1").arg(k + 1);
        }
        db::Query inserta(
            c, t,
            QString("INSERT INTO ARTICULOS_INVENTARIO (%1) VALUES (%2)").arg(nombres.join(", "), valores.join(", ")));
        int n = 0;
        for (const FilaInventario& f : filas) {
            inserta.setParam("CODIGO", f.codigo);
            for (int k = 0; k <= mes; ++k)
                inserta.setParam(QString("P%1").arg(k + 1), db::Decimal{f.cifras[size_t(k)], kEscala});
            inserta.execute();
            if (++n % 1000 == 0) avance.sigue(n);
        }
        avance.sigue(n);
    }

    const QDate anterior = Parametros.UltimoInventario;
    Parametros.UltimoInventario = hoy;
    try {
        Parametros.GuardaColumnas(c, {"ULTIMOINVENTARIO"}, &t);
        guarda.commit();
    } catch (...) {
        Parametros.UltimoInventario = anterior;
        throw;
    }
}

}  // namespace stock
