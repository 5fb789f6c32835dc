// Importing a supplier's price list: a sheet of N rows (code, description,
// cost, retail price, supplier reference) written into an empty list by the
// importer, in one transaction, against the same rows inserted straight on
// the OO API (one statement prepared once, executed per row, one
// transaction); then the same sheet again into the same lists, every row
// an update by code. Five rounds, each side into a new list of its own,
// the side going first taking turns, each round on the table as the first
// found it; the median of each side in rows per second, and the median of
// the rounds' ratios.
//
//   bench_price_list_import DATABASE [ROWS] [forzada|asincrona]
//
// The last word names the database's writes (forced or not) in the output;
// the ratio of the one without forced writes is "price-list-import-async".

#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "suppliers/price_list_import.h"

#include "../common/fb_reference.h"
#include "../common/rounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRondas = 5;

using bench::mediana;

files::HojaCalculo hoja(int filas) {
    files::HojaCalculo h;
    h.columnas = 5;
    h.filas.reserve(size_t(filas) + 1);
    h.filas.push_back({"Codigo", "Descripcion", "Coste", "PVP", "Ref"});
    for (int i = 0; i < filas; ++i)
        h.filas.push_back({QString("T%1").arg(i, 8, 10, QChar('0')), QString("Recambio %1").arg(i),
                           QString("%1,%2").arg(i % 900).arg(i % 100, 2, 10, QChar('0')),
                           QString::number(i % 1500 + 0.5), QString("R%1").arg(i)});
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    db::prepareEnvironment(QCoreApplication::applicationDirPath());
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "uso: bench_price_list_import DATABASE [ROWS] [forzada|asincrona]\n");
        return 2;
    }
    const int n = args.size() > 2 ? args[2].toInt() : 100000;
    const bool asincrona = args.size() > 3 && args[3] == QLatin1String("asincrona");
    db::ConnectionParams p;
    p.database = args[1];
    try {
        db::Connection c(p);
        c.open();
        ref::Db rdb(p.connectionString(), p.user, p.password);
        const files::HojaCalculo h = hoja(n);
        int nuevas = 0, actualizadas = 0;
        QElapsedTimer t;

        // The sheet into `tarifa`: all new rows the first time, all updates the second.
        auto importador = [&](const QString& tarifa) {
            suppliers::OpcionesImportacion op;
            op.tarifa = tarifa;
            op.enlaces = {{"Descripcion", "DESCRIPCION"},
                          {"Coste", "PRECIO_COSTE"},
                          {"PVP", "PRECIO_VENTA"},
                          {"Ref", "REFERENCIA_PROVEEDOR"}};
            t.start();
            db::Transaction tr(c);
            tr.start();
            suppliers::ImportadorTarifa imp(c, tr, h, op);
            const suppliers::ResultadoImportacion r = imp.importa();
            (r.nuevas ? nuevas : actualizadas) = r.nuevas + r.actualizadas;
            if (!r.errores.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(r.errores.first()));
            tr.commit();
            return double(t.nsecsElapsed()) / 1e9;
        };
        // The same rows, already converted, on the OO API: inserted, or
        // updated by code with the statement the importer uses.
        auto referencia = [&](const QString& tarifa, bool actualiza) {
            t.start();
            ref::ITransaction* tr = rdb.start(false);
            {
                ref::Stmt q(rdb, tr,
                            actualiza
                                ? "UPDATE TARIFAS_PROVEEDOR SET DESCRIPCION = ?, PRECIO_COSTE = ?, PRECIO_VENTA = ?, "
                                  "REFERENCIA_PROVEEDOR = ? WHERE TARIFA = ? AND CODIGO_ARTICULO = ? "
                                  "PLAN (TARIFAS_PROVEEDOR INDEX (IDX_TARIFAS_PROVEEDOR_CODIGO))"
                                : "INSERT INTO TARIFAS_PROVEEDOR (DESCRIPCION, PRECIO_COSTE, PRECIO_VENTA, "
                                  "REFERENCIA_PROVEEDOR, TARIFA, CODIGO_ARTICULO) VALUES (?, ?, ?, ?, ?, ?)");
                for (int i = 0; i < n; ++i) {
                    const QStringList& f = h.filas[size_t(i) + 1];
                    q.setText(0, f[1]);
                    q.setInt(1, qint64(i % 900) * 10000 + qint64(i % 100) * 100);
                    q.setInt(2, qint64(i % 1500) * 10000 + 5000);
                    q.setText(3, f[4]);
                    q.setText(4, tarifa);
                    q.setText(5, f[0]);
                    q.execute(tr);
                }
            }
            ref::Db::commit(tr);
            return double(t.nsecsElapsed()) / 1e9;
        };

        // Untimed, after each side's work: the two lists share their codes
        // and the update finds its row by code alone, so the back versions
        // one side's updates leave (and a round's deleted rows) would be
        // collected by the next side's lookups. Each attachment collects
        // the garbage it made by reading the table in a transaction of its
        // own: the data layer's held read ends when the event loop turns,
        // and while it is held nothing it could see is collected.
        auto recoge = [&] {
            QCoreApplication::processEvents();
            c.scalar("SELECT COUNT(*) FROM TARIFAS_PROVEEDOR");
            QCoreApplication::processEvents();
            ref::ITransaction* rt = rdb.start(true);
            {
                ref::Stmt q(rdb, rt, "SELECT COUNT(*) FROM TARIFAS_PROVEEDOR");
                q.open(rt);
                q.fetch();
                q.close();
            }
            ref::Db::commit(rt);
        };

        // Seconds of each side in each round: [0] a new list, [1] the same list again.
        std::vector<double> nuestro[2], otro[2], proporcion[2];
        for (int ronda = 0; ronda < kRondas; ++ronda) {
            const QString lista = QString("BENCH%1").arg(ronda), listaRef = QString("REF%1").arg(ronda);
            for (const QString& l : {lista, listaRef})
                c.execute("INSERT INTO TARIFAS_PROVEEDORES (TARIFA, DESCRIPCION) VALUES (:T, 'Bench')", {{"T", l}});
            for (int fase = 0; fase < 2; ++fase) {
                auto nuestra = [&] {
                    nuestro[fase].push_back(importador(lista));
                    recoge();
                };
                auto suya = [&] {
                    otro[fase].push_back(referencia(listaRef, fase == 1));
                    recoge();
                };
                if (ronda % 2 == 0) {
                    nuestra();
                    suya();
                } else {
                    suya();
                    nuestra();
                }
                // The two sides ran next to each other: their ratio leaves
                // out how the machine's load drifts from round to round.
                proporcion[fase].push_back(nuestro[fase].back() / otro[fase].back());
            }
            // Every round on the table as the first found it: an earlier
            // round's rows would be more entries under each code.
            c.execute("DELETE FROM TARIFAS_PROVEEDOR WHERE TARIFA IN (:A, :B)", {{"A", lista}, {"B", listaRef}});
            recoge();
        }
        const double porSegundo = n / mediana(nuestro[0]);

        std::printf("embedded, %s, %d rows (%d new, then %d updated by the importer), median of %d rounds\n",
                    asincrona ? "writes not forced" : "forced writes", n, nuevas, actualizadas, kRondas);
        std::printf("%-28s %12s %12s\n", "", "importer", "OO API");
        std::printf("%-28s %12.0f %12.0f\n", "rows per second, new list", porSegundo, n / mediana(otro[0]));
        std::printf("%-28s %12.0f %12.0f\n", "rows per second, again", n / mediana(nuestro[1]), n / mediana(otro[1]));
        // Forced writes: within 1.2 of the floor. Writes not forced: at
        // least 50,000 rows per second into a new list, the ratio beside it.
        ref::printRatio(asincrona ? "price-list-import-async" : "price-list-import", mediana(proporcion[0]), 1,
                        asincrona ? 1.5 : 1.2);
        ref::printRatio(asincrona ? "price-list-reimport-async" : "price-list-reimport", mediana(proporcion[1]), 1,
                        1.5);
        if (asincrona)
            std::printf("goal: at least 50000 rows per second embedded, writes not forced: %.0f (%s)\n", porSegundo,
                        porSegundo >= 50000 ? "met" : "not met");
    } catch (const ref::FbException& e) {
        std::fprintf(stderr, "%s\n", ref::message(e).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
