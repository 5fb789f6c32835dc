// The stock recalculation of a large database: total stock, pending and
// reserved units and the inventory of the year, run through the stock
// jobs, then the same statements and the same inventory rows done straight
// on the Firebird OO API, each side on figures spoiled first; both must end
// with the same figures.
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

// The reference: the jobs' statements, and the inventory rows computed and
// written the same way, on the OO API.
void referencia(Db& d, const QDate& hoy) {
    using namespace stock::sentencias;
    ITransaction* t = d.start(false);
    ejecuta(d, t, kStockTotal);
    Db::commit(t);

    t = d.start(false);
    // The delivered orders' process reaches the statement as the program's own does.
    const QByteArray recuento = QString::fromLatin1(kRecuentoPendientes).arg(utils::Entregadas).toLatin1();
    ejecuta(d, t, recuento.constData());
    Db::commit(t);

    // The inventory.
    const int mes = hoy.month();
    const QByteArray desde = QDate(hoy.year(), 1, 1).toString("yyyy-MM-dd").toLatin1();
    const QByteArray hasta = QDate(hoy.year() + 1, 1, 1).toString("yyyy-MM-dd").toLatin1();
    auto conAno = [&](const char* sql) {
        return QByteArray(sql)
            .replace(":DESDE", "'" + desde + "'")
            .replace(":HASTA", "'" + hasta + "'")
            .replace(":DECIMALES", "2");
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
    ejecuta(d, t, conAno(kCosteMedio).constData());
    auto mueve = [&](const char* sql, int signo) {
        Stmt q(d, t, conAno(sql).constData());
        q.open(t);
        while (q.fetch()) {
            auto i = indice.constFind(q.textAt(0));
            if (i == indice.constEnd()) continue;
            const int hastaMes = qMin(int(q.intAt(1)), mes);
            const qint64 cambio = signo * qRound64(q.doubleAt(2) * 1000);
            for (int k = 0; k <= hastaMes; ++k) filas[size_t(*i)].second[size_t(k)] += cambio;
        }
    };
    mueve(kMovimientosCompras, -1);
    mueve(kMovimientosAlbaranes, 1);
    mueve(kMovimientosFacturas, 1);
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
