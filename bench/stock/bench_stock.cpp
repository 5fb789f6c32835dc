// The stock recalculation of a large database: total stock, pending and
// reserved units and the inventory of the year, run through the stock
// jobs, then the same work done straight on the Firebird OO API with
// statements of its own written for the engine, each side on figures
// spoiled first; both must end with the same figures.
//   bench_stock BASE
// BASE: a current database prepared by bench/stock/run (it is changed).

#include "../common/fb_reference.h"

#include "core/utils/processes.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "stock/stock_tools.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>

#include <array>
#include <cstdio>
#include <vector>

namespace {

const char* const kEstropea =
    "UPDATE ARTICULOS SET STOCK = -1, UNIDADES_RESERVADAS = -1, UNIDADES_EN_PEDIDO = -1, "
    "VENTAS_UNIDADES = -1, COSTE_DIV = -1";

// What both sides must leave: sums over every figure they write.
QString huella(db::Connection& c) {
    db::Query q(c,
                "SELECT SUM(STOCK), SUM(UNIDADES_RESERVADAS), SUM(UNIDADES_EN_PEDIDO), SUM(VENTAS_UNIDADES), "
                "SUM(COSTE_DIV), (SELECT COUNT(*) || '/' || SUM(STOCK_INICIAL) || '/' || SUM(UENE) || '/' || "
                "COALESCE(SUM(UDIC), 0) FROM ARTICULOS_INVENTARIO) FROM ARTICULOS");
    q.execute();
    q.next();
    QStringList r;
    for (int i = 0; i < 6; ++i) r << q.value(i).asString();
    return r.join(' ');
}

using namespace ref;

void ejecuta(Db& d, ITransaction* t, const char* sql) {
    Stmt s(d, t, sql);
    s.execute(t);
}

// The floor's own statements, written here for the engine rather than
// taken from the jobs: each article row written once, its documents
// reached through their article indices, its repair lines read once for
// both of their counts. Years and the delivered process come as values.
const char* const kTotal =
    "UPDATE ARTICULOS A SET A.STOCK = COALESCE((SELECT SUM(W.STOCK) FROM ALMACENES W "
    "WHERE W.CODIGO_ARTICULO = A.CODIGO_ARTICULO), 0)";

const char* const kRecuento =
    "EXECUTE BLOCK (ENTREGADA INTEGER = ?) AS "
    "DECLARE C TYPE OF COLUMN ARTICULOS.CODIGO_ARTICULO; "
    "DECLARE PEDIDOS NUMERIC(18,3); DECLARE RESERVA NUMERIC(18,3); DECLARE SALIDA NUMERIC(18,3); "
    "DECLARE COMPRAS NUMERIC(18,3); DECLARE VENTAS NUMERIC(18,3); "
    "BEGIN "
    "FOR SELECT CODIGO_ARTICULO FROM ARTICULOS INTO :C AS CURSOR A DO BEGIN "
    "SELECT SUM(COALESCE(UNIDADES, 0) - COALESCE(UNIDADES_SERVIDAS, 0)) FROM LINEAS_PEDIDOS "
    "WHERE CODIGO_RECAMBIO = :C AND COALESCE(UNIDADES, 0) > COALESCE(UNIDADES_SERVIDAS, 0) INTO :PEDIDOS; "
    "SELECT SUM(IIF(L.DESCONTAR = 'R', L.UNIDADES, NULL)), SUM(IIF(L.DESCONTAR = 'S', L.UNIDADES, NULL)) "
    "FROM LINEAS_REPARACION L JOIN REPARACIONES R ON R.NUMERO = L.NUMERO "
    "WHERE L.CODIGO_RECAMBIO = :C AND L.DESCONTAR IN ('R', 'S') AND R.PROCESO IS DISTINCT FROM :ENTREGADA "
    "INTO :RESERVA, :SALIDA; "
    "SELECT SUM(COALESCE(UNIDADES, 0) - COALESCE(RECIBIDAS, 0) - COALESCE(UDES_CANCELADAS, 0)) "
    "FROM LINEAS_PEDIDOS_MAT WHERE CODIGO_RECAMBIO = :C AND COALESCE(UNIDADES, 0) > COALESCE(RECIBIDAS, 0) "
    "INTO :COMPRAS; "
    "SELECT SUM(UNIDADES) FROM LINEAS_FACTURAS WHERE CODIGO_RECAMBIO = :C AND UNIDADES > 0 INTO :VENTAS; "
    "UPDATE ARTICULOS SET "
    "UNIDADES_RESERVADAS = COALESCE(:PEDIDOS, 0) + IIF(:RESERVA > 0, CAST(:RESERVA AS INTEGER), 0), "
    "UNIDADES_EN_PEDIDO = COALESCE(:COMPRAS, 0), "
    "VENTAS_UNIDADES = COALESCE(:VENTAS, 0) + IIF(:SALIDA > 0, CAST(:SALIDA AS INTEGER), 0) "
    "WHERE CURRENT OF A; "
    "END END";

// The year's receipts per article, one grouped pass; a year whose receipts
// and returns cancel out leaves the cost as it was.
const char* const kCoste =
    "MERGE INTO ARTICULOS A USING (SELECT L.CODIGO_RECAMBIO AS C, SUM(L.RECIBIDAS * L.COSTE_REAL) AS REAL_, "
    "SUM(L.RECIBIDAS * L.COSTE) AS NOMINAL, CAST(SUM(L.RECIBIDAS) AS INTEGER) AS U "
    "FROM CABECERA_PEDIDO_MATERIAL P JOIN LINEAS_PEDIDOS_MAT L ON L.NUMERO = P.NUMERO "
    "WHERE P.FECHA >= ? AND P.FECHA < ? AND L.RECIBIDAS <> 0 GROUP BY L.CODIGO_RECAMBIO) S "
    "ON A.CODIGO_ARTICULO = S.C WHEN MATCHED AND S.U <> 0 THEN UPDATE SET "
    "A.COSTE_DIV = ROUND(IIF(COALESCE(S.REAL_, 0) <> 0, S.REAL_, COALESCE(S.NOMINAL, 0)) / S.U, 2)";

// Each kind of document's units per article and month of the year.
const char* const kCompras =
    "SELECT L.CODIGO_RECAMBIO, EXTRACT(MONTH FROM P.FECHA), SUM(CAST(L.RECIBIDAS AS INTEGER)) "
    "FROM CABECERA_PEDIDO_MATERIAL P JOIN LINEAS_PEDIDOS_MAT L ON L.NUMERO = P.NUMERO "
    "WHERE P.FECHA >= ? AND P.FECHA < ? AND L.RECIBIDAS <> 0 GROUP BY 1, 2";
const char* const kAlbaranes =
    "SELECT L.CODIGO_RECAMBIO, EXTRACT(MONTH FROM C.FECHA), SUM(L.UNIDADES) "
    "FROM CABECERAS_ALBARANES C JOIN LINEAS_ALBARANES L ON L.ALBARAN = C.ALBARAN "
    "WHERE C.FECHA >= ? AND C.FECHA < ? AND C.FACTURADA IS NOT TRUE GROUP BY 1, 2";
const char* const kFacturas =
    "SELECT L.CODIGO_RECAMBIO, EXTRACT(MONTH FROM C.FECHA), SUM(L.UNIDADES) "
    "FROM CABECERAS_FACTURAS C JOIN LINEAS_FACTURAS L ON L.SERIE_FACTURA = C.SERIE_FACTURA "
    "AND L.FACTURA = C.FACTURA WHERE C.FECHA >= ? AND C.FECHA < ? GROUP BY 1, 2";

// The reference: the floor's statements, and the inventory rows computed
// and written by hand, on the OO API.
void referencia(Db& d, const QDate& hoy) {
    QElapsedTimer reloj;
    reloj.start();
    ITransaction* t = d.start(false);
    ejecuta(d, t, kTotal);
    Db::commit(t);
    const qint64 total = reloj.restart();

    t = d.start(false);
    {
        Stmt recuento(d, t, kRecuento);
        recuento.setInt(0, utils::Entregadas);
        recuento.execute(t);
    }
    Db::commit(t);
    const qint64 pendientes = reloj.restart();

    // The inventory.
    const int mes = hoy.month();
    auto delAno = [&](Stmt& s) {
        s.setDate(0, unsigned(hoy.year()), 1, 1);
        s.setDate(1, unsigned(hoy.year() + 1), 1, 1);
    };
    t = d.start(false);
    ejecuta(d, t, "DELETE FROM ARTICULOS_INVENTARIO");
    std::vector<std::pair<QString, std::array<qint64, 13>>> filas;
    QHash<QString, int> indice;
    {
        Stmt q(d, t, "SELECT CODIGO_ARTICULO, CAST(COALESCE(STOCK, 0) AS INTEGER) FROM ARTICULOS ORDER BY 1");
        q.open(t);
        while (q.fetch()) {
            std::array<qint64, 13> f{};
            for (int k = 0; k <= mes; ++k) f[size_t(k)] = q.intAt(1) * 1000;
            indice.insert(q.textAt(0), int(filas.size()));
            filas.emplace_back(q.textAt(0), f);
        }
    }
    {
        Stmt coste(d, t, kCoste);
        delAno(coste);
        coste.execute(t);
    }
    auto mueve = [&](const char* sql, int signo) {
        Stmt q(d, t, sql);
        delAno(q);
        q.open(t);
        while (q.fetch()) {
            auto i = indice.constFind(q.textAt(0));
            if (i == indice.constEnd()) continue;
            const int hastaMes = qMin(int(q.intAt(1)), mes);
            const qint64 cambio = signo * qRound64(q.doubleAt(2) * 1000);
            for (int k = 0; k <= hastaMes; ++k) filas[size_t(*i)].second[size_t(k)] += cambio;
        }
    };
    mueve(kCompras, -1);
    mueve(kAlbaranes, 1);
    mueve(kFacturas, 1);
    static const char* const cols[] = {"STOCK_INICIAL", "UENE", "UFEB", "UMAR", "UABR", "UMAY", "UJUN",
                                       "UJUL",          "UAGO", "USEP", "UOCT", "UNOV", "UDIC"};
    QByteArray sql = "INSERT INTO ARTICULOS_INVENTARIO (CODIGO_ARTICULO";
    QByteArray valores = ") VALUES (?";
    for (int k = 0; k <= mes; ++k) {
        sql += QByteArray(", ") + cols[k];
        valores += ", ?";
    }
    sql += valores + ")";
    Stmt inserta(d, t, sql.constData());
    for (const auto& f : filas) {
        inserta.setText(0, f.first);
        for (int k = 0; k <= mes; ++k) inserta.setInt(unsigned(k + 1), f.second[size_t(k)]);
        inserta.execute(t);
    }
    ejecuta(d, t,
            ("UPDATE PARAMETROS SET ULTIMOINVENTARIO = '" + hoy.toString("yyyy-MM-dd").toLatin1() + "' WHERE ID = 0")
                .constData());
    Db::commit(t);
    std::printf("OO API: stock total %.1f s, pendientes/reservadas %.1f s, inventario %.1f s\n", total / 1000.0,
                pendientes / 1000.0, reloj.elapsed() / 1000.0);
}

}  // namespace

// One side on its own copy of the database (bench/stock/run alternates them):
// prints its milliseconds and the figures it left.
int main(int argc, char** argv) {
    const QString lado = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (argc < 3 || (lado != "nuestro" && lado != "referencia")) {
        std::fprintf(stderr, "uso: bench_stock BASE nuestro|referencia\n");
        return 2;
    }
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    QCoreApplication app(argc, argv);
    const QString base = QString::fromLocal8Bit(argv[1]);
    db::ConnectionParams p;
    p.database = base;
    p.user = "SYSDBA";
    const QDate hoy = QDate::currentDate();
    try {
        db::Connection c;
        c.open(p);
        c.execute(kEstropea);
        c.close();
        QElapsedTimer reloj;
        if (lado == "nuestro") {
            c.open(p);
            reloj.start();
            stock::RecalculaStockTotal(c);
            const qint64 total = reloj.restart();
            stock::RecalculaPendientes(c);
            const qint64 pendientes = reloj.restart();
            stock::RecalculaInventario(c, hoy, 2);
            const qint64 inventario = reloj.elapsed();
            std::printf("stock total %.1f s, pendientes/reservadas %.1f s, inventario %.1f s\n", total / 1000.0,
                        pendientes / 1000.0, inventario / 1000.0);
            std::printf("ms %lld\n", static_cast<long long>(total + pendientes + inventario));
        } else {
            Db d(base, "SYSDBA", QString());
            reloj.start();
            referencia(d, hoy);
            std::printf("ms %lld\n", static_cast<long long>(reloj.elapsed()));
        }
        if (!c.isOpen()) c.open(p);
        std::printf("huella %s\n", qPrintable(huella(c)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const FbException& e) {
        std::fprintf(stderr, "%s\n", message(e).c_str());
        return 1;
    }
    return 0;
}
