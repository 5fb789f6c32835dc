// The save of a repair order as the main window makes it, header and three
// lines, through the data module and its rules; beside it the same rows
// written straight on the OO API in the transactions the program must use:
// the order's number when the order is begun (it is on screen while the
// order is typed, so it cannot wait for the save), the device's serial
// number from its counter, the order with what its save writes beside it
// (device register, intake incident, process change), then each line with
// its stock, sales and totals; and the fewest exchanges the same writes
// need with a commit per post (a block of PSQL per post). The sides take
// turns over several rounds; the medians are printed, and the median of the
// rounds' ratios as the row NAME: against the statement client, or with
// --floor blocks against the blocks (writes not forced, the CPU is what
// is left, and the blocks are the least of it).
//   bench_guardado BASE [--server HOST/PORT --password PW] [--saves N] [--rounds R] [--row NAME --goal G]
//                  [--floor blocks]
// BASE: a current database prepared by bench/workshop/run-guardado. Over
// TCP it also counts round trips: the data segments this process sends on
// its socket to the server (TCP_INFO), one per request or batch of
// deferred requests that the client library writes before it waits.

#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "platform/db/query_dataset.h"
#include "platform/ui/messages.h"

#include "../common/fb_reference.h"
#include "../common/module_saves.h"
#include "../common/report_error.h"
#include "../common/tcp_segments.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Opciones {
    QString base, servidor, clave;
    int guardados = 40;
    int rondas = 5;
    QString fila = "repair-save";
    double objetivo = 1.3;
    bool contraBloques = false;
};

Opciones lee(const QStringList& a) {
    Opciones o;
    o.base = a.value(1);
    for (int i = 2; i + 1 < a.size(); i += 2) {
        if (a[i] == "--server") o.servidor = a[i + 1];
        else if (a[i] == "--password") o.clave = a[i + 1];
        else if (a[i] == "--saves") o.guardados = a[i + 1].toInt();
        else if (a[i] == "--rounds") o.rondas = std::max(1, a[i + 1].toInt());
        else if (a[i] == "--row") o.fila = a[i + 1];
        else if (a[i] == "--goal") o.objetivo = a[i + 1].toDouble();
        else if (a[i] == "--floor") o.contraBloques = a[i + 1] == "blocks";
    }
    return o;
}

const char* kArticulos[] = {"BENCH-A1", "BENCH-A2", "BENCH-A3"};

}  // namespace

int main(int argc, char** argv) {
    db::prepareEnvironment(QString());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Opciones o = lee(app.arguments());
    if (o.base.isEmpty()) {
        std::fprintf(stderr,
                     "uso: bench_guardado BASE [--server HOST/PUERTO --password CLAVE] [--saves N] [--rounds R] "
                     "[--row NOMBRE --goal OBJETIVO] [--floor blocks]\n");
        return 2;
    }
    bench::Respuestas respuestas;
    ui::Messages::setResponder(&respuestas);
    db::ConnectionParams p;
    p.database = o.base;
    int puerto = 0;
    if (!o.servidor.isEmpty()) {
        p.server = o.servidor.section('/', 0, 0);
        puerto = o.servidor.section('/', 1, 1).toInt();
        p.port = puerto;
        p.password = o.clave;
    }
    const bool tcp = puerto > 0;
    try {
        bench::ajustesTaller();

        TDM dm;
        dm.DatabaseMAESTROS.open(p);
        dm.ConfiguraDM();
        bench::abreOrdenes(dm);

        auto guardaNuestro = [&] { bench::guardaOrden(dm); };

        ref::Db rdb(p.connectionString(), p.user, p.password);
        // The statements the program's save runs, prepared once.
        ref::ITransaction* prep = rdb.start(false);
        ref::Stmt numero(rdb, prep, "EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO('REPARACIONES')");
        ref::Stmt cabecera(rdb, prep,
                           "INSERT INTO REPARACIONES (NUMERO, NOMBRE, MARCA, TIPO_APARATO, MODELO, ALMACEN, "
                           "PROCESO, F_AVISO, SERIE_FACTURA, SERIE_FACTURA_GARANTIA, TIPO_IVA) "
                           "VALUES (?, ?, ?, ?, ?, '01', 1, CURRENT_DATE, 'RP', 'RG', '1')");
        ref::Stmt numeroSerie(rdb, prep, "EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO('SERIE')");
        ref::Stmt aparatoCambia(rdb, prep,
                                "UPDATE CLIENTES_APARATOS SET MARCA = ?, MODELO = ?, TIPO_APARATO = ?, CLIENTE = ? "
                                "WHERE SERIE = ?");
        ref::Stmt aparatoNuevo(rdb, prep,
                               "INSERT INTO CLIENTES_APARATOS (SERIE, MARCA, MODELO, TIPO_APARATO, CLIENTE) "
                               "VALUES (?, ?, ?, ?, ?)");
        ref::Stmt incidencia(rdb, prep,
                             "INSERT INTO REPARACIONES_INC (NUMERO, TIPO, FECHA, USUARIO, INCIDENCIA) "
                             "VALUES (?, 'AA', CURRENT_TIMESTAMP, 'BENCH', 'Entrada del Aviso. Proceso: 1')");
        ref::Stmt estado(rdb, prep,
                         "INSERT INTO REPARACIONES_EST (NUMERO, FECHA, PROCESO_INICIAL, PROCESO_FINAL, "
                         "ESTADO_INICIAL, ESTADO_FINAL) VALUES (?, CURRENT_TIMESTAMP, -1, 1, -1, 0)");
        ref::Stmt iva(rdb, prep, "SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = ?");
        ref::Stmt linea(rdb, prep,
                        "INSERT INTO LINEAS_REPARACION (ID, NUMERO, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO, "
                        "BRUTO, IMPORTE, MOSTRAR, DESCONTAR) VALUES (NEXT VALUE FOR LINEAS_REPARACION_ID_GEN, ?, ?, ?, "
                        "1, ?, ?, ?, 'S', 'S')");
        ref::Stmt stock(rdb, prep,
                        "UPDATE ALMACENES SET STOCK = STOCK - 1 WHERE ALMACEN = '01' AND CODIGO_ARTICULO = ?");
        ref::Stmt ventas(rdb, prep,
                         "UPDATE ARTICULOS SET VENTAS_UNIDADES = COALESCE(VENTAS_UNIDADES, 0) + 1 "
                         "WHERE CODIGO_ARTICULO = ?");
        ref::Stmt totales(rdb, prep,
                          "UPDATE REPARACIONES SET T_MATERIALES = COALESCE(T_MATERIALES, 0) + ?, "
                          "F_MATERIALES = COALESCE(F_MATERIALES, 0) + ? WHERE NUMERO = ?");
        ref::Db::commit(prep);
        auto guardaReferencia = [&] {
            ref::ITransaction* t = rdb.start(false);
            numero.execute(t);
            // The same counter, numbers apart from the module's own orders.
            const qint64 n = 1000000 + numero.intAt(0);
            ref::Db::commit(t);
            t = rdb.start(false);
            numeroSerie.execute(t);
            const std::string serie = std::to_string(numeroSerie.intAt(0));
            ref::Db::commit(t);
            t = rdb.start(false);
            for (ref::Stmt* a : {&aparatoCambia, &aparatoNuevo}) {
                const bool nuevo = a == &aparatoNuevo;
                const char* valores[] = {"PHILIPS", "BENCH-1", "TELEVISOR", "CLIENTE BANCO"};
                unsigned i = 0;
                if (nuevo) a->setText(i++, serie.c_str());
                for (const char* v : valores) a->setText(i++, v);
                if (!nuevo) a->setText(i, serie.c_str());
                a->execute(t);
            }
            incidencia.setInt(0, n);
            incidencia.execute(t);
            estado.setInt(0, n);
            estado.execute(t);
            cabecera.setInt(0, n);
            cabecera.setText(1, "CLIENTE BANCO");
            cabecera.setText(2, "PHILIPS");
            cabecera.setText(3, "TELEVISOR");
            cabecera.setText(4, "BENCH-1");
            cabecera.execute(t);
            ref::Db::commit(t);
            for (const char* a : kArticulos) {
                t = rdb.start(false);
                iva.setText(0, "1");
                iva.open(t);
                iva.fetch();
                iva.close();
                linea.setInt(0, n);
                linea.setText(1, a);
                linea.setText(2, a);
                for (unsigned i : {3u, 4u, 5u}) linea.setInt(i, 100000);
                linea.execute(t);
                stock.setText(0, a);
                stock.execute(t);
                ventas.setText(0, a);
                ventas.execute(t);
                totales.setInt(0, 100000);
                totales.setInt(1, 100000);
                totales.setInt(2, n);
                totales.execute(t);
                ref::Db::commit(t);
            }
        };

        // The fewest exchanges the same writes need with a commit per post:
        // the number in its own transaction, then the order with what its
        // save writes beside it as one block, then each line with its
        // stock, sales and totals as one block.
        ref::ITransaction* prep2 = rdb.start(false);
        ref::Stmt ordenEnBloque(
            rdb, prep2,
            "EXECUTE BLOCK (N INTEGER = ?) AS DECLARE S TYPE OF COLUMN CLIENTES_APARATOS.SERIE; DECLARE R BOOLEAN; DECLARE C BOOLEAN; BEGIN "
            "EXECUTE PROCEDURE GET_NUMERO_DOCUMENTO('SERIE') RETURNING_VALUES :S, :R, :C; "
            "UPDATE CLIENTES_APARATOS SET MARCA = 'PHILIPS', MODELO = 'BENCH-1', TIPO_APARATO = 'TELEVISOR', "
            "CLIENTE = 'CLIENTE BANCO' WHERE SERIE = :S; "
            "IF (ROW_COUNT = 0) THEN INSERT INTO CLIENTES_APARATOS (SERIE, MARCA, MODELO, TIPO_APARATO, CLIENTE) "
            "VALUES (:S, 'PHILIPS', 'BENCH-1', 'TELEVISOR', 'CLIENTE BANCO'); "
            "INSERT INTO REPARACIONES_INC (NUMERO, TIPO, FECHA, USUARIO, INCIDENCIA) "
            "VALUES (:N, 'AA', CURRENT_TIMESTAMP, 'BENCH', 'Entrada del Aviso. Proceso: 1'); "
            "INSERT INTO REPARACIONES_EST (NUMERO, FECHA, PROCESO_INICIAL, PROCESO_FINAL, ESTADO_INICIAL, "
            "ESTADO_FINAL) VALUES (:N, CURRENT_TIMESTAMP, -1, 1, -1, 0); "
            "INSERT INTO REPARACIONES (NUMERO, NOMBRE, MARCA, TIPO_APARATO, MODELO, ALMACEN, PROCESO, F_AVISO, "
            "SERIE_FACTURA, SERIE_FACTURA_GARANTIA, TIPO_IVA) VALUES (:N, 'CLIENTE BANCO', 'PHILIPS', 'TELEVISOR', "
            "'BENCH-1', '01', 1, CURRENT_DATE, 'RP', 'RG', '1'); END");
        ref::Stmt lineaEnBloque(
            rdb, prep2,
            "EXECUTE BLOCK (N INTEGER = ?, A VARCHAR(18) = ?) AS DECLARE I NUMERIC(18,4); BEGIN "
            "SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = '1' INTO :I; "
            "INSERT INTO LINEAS_REPARACION (ID, NUMERO, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO, BRUTO, "
            "IMPORTE, MOSTRAR, DESCONTAR) VALUES (NEXT VALUE FOR LINEAS_REPARACION_ID_GEN, :N, :A, :A, 1, 10, 10, "
            "10, 'S', 'S'); "
            "UPDATE ALMACENES SET STOCK = STOCK - 1 WHERE ALMACEN = '01' AND CODIGO_ARTICULO = :A; "
            "UPDATE ARTICULOS SET VENTAS_UNIDADES = COALESCE(VENTAS_UNIDADES, 0) + 1 WHERE CODIGO_ARTICULO = :A; "
            "UPDATE REPARACIONES SET T_MATERIALES = COALESCE(T_MATERIALES, 0) + 10, "
            "F_MATERIALES = COALESCE(F_MATERIALES, 0) + 10 WHERE NUMERO = :N; END");
        ref::Db::commit(prep2);
        auto guardaMinimo = [&] {
            ref::ITransaction* t = rdb.start(false);
            numero.execute(t);
            const qint64 n = 2000000 + numero.intAt(0);
            ref::Db::commit(t);
            t = rdb.start(false);
            ordenEnBloque.setInt(0, n);
            ordenEnBloque.execute(t);
            ref::Db::commit(t);
            for (const char* a : kArticulos) {
                t = rdb.start(false);
                lineaEnBloque.setInt(0, n);
                lineaEnBloque.setText(1, a);
                lineaEnBloque.execute(t);
                ref::Db::commit(t);
            }
        };

        // Two of each first, so that every side starts warm (the module's
        // first save reads the order's rates apart; its second is the first
        // to prepare the line's block that writes them), then the timed runs.
        for (int i = 0; i < 2; ++i) {
            guardaNuestro();
            guardaReferencia();
            guardaMinimo();
        }
        auto mide = [&](const std::function<void()>& guarda, qint64& segmentos) {
            const qint64 antes = tcp ? bench::segmentsTo(puerto) : 0;
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < o.guardados; ++i) guarda();
            const double ms = double(t.nsecsElapsed()) / 1e6 / o.guardados;
            segmentos = tcp ? bench::segmentsTo(puerto) - antes : 0;
            return ms;
        };
        qint64 segNuestro = 0, segReferencia = 0, segMinimo = 0;
        // Each side's segments: the other attachment is idle meanwhile. Ours
        // and the side the row divides by take turns, each round in the
        // other order; the third runs after them. The medians count.
        const auto guardaSuelo = o.contraBloques ? std::function<void()>(guardaMinimo) : guardaReferencia;
        const auto guardaTercero = o.contraBloques ? std::function<void()>(guardaReferencia) : guardaMinimo;
        qint64& segSuelo = o.contraBloques ? segMinimo : segReferencia;
        qint64& segTercero = o.contraBloques ? segReferencia : segMinimo;
        std::vector<double> nuestros, suelos, terceros, cocientes;
        for (int r = 0; r < o.rondas; ++r) {
            double n = 0, suelo = 0;
            if (r % 2 == 0) {
                n = mide(guardaNuestro, segNuestro);
                suelo = mide(guardaSuelo, segSuelo);
            } else {
                suelo = mide(guardaSuelo, segSuelo);
                n = mide(guardaNuestro, segNuestro);
            }
            terceros.push_back(mide(guardaTercero, segTercero));
            nuestros.push_back(n);
            suelos.push_back(suelo);
            cocientes.push_back(n / suelo);
        }
        std::vector<double>& referencias = o.contraBloques ? terceros : suelos;
        std::vector<double>& minimos = o.contraBloques ? suelos : terceros;
        auto mediana = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            const size_t m = v.size() / 2;
            return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
        };
        const double nuestro = mediana(nuestros), referencia = mediana(referencias), minimo = mediana(minimos);
        const char* donde = tcp ? "servidor (TCP)" : "embebida";
        std::printf("guardado de una orden con 3 líneas, %s, %d guardados por ronda, %d rondas alternadas (medianas)\n",
                    donde, o.guardados, o.rondas);
        std::printf("  %-28s %8.2f ms\n", "módulo de datos", nuestro);
        std::printf("  %-28s %8.2f ms\n", "OO API", referencia);
        std::printf("  %-28s %8.2f ms\n", "OO API, bloques", minimo);
        if (tcp) {
            const double viajesNuestro = double(segNuestro) / o.guardados;
            const double viajesReferencia = double(segReferencia) / o.guardados;
            const double viajesMinimo = double(segMinimo) / o.guardados;
            std::printf(
                "  idas y vueltas por guardado: módulo de datos %.1f, OO API una sentencia por escritura %.1f, "
                "OO API lo mínimo (un bloque por guardado) %.1f\n",
                viajesNuestro, viajesReferencia, viajesMinimo);
            std::printf("  tiempo: %.2fx\n", nuestro / referencia);
            // Against the fewest exchanges the same writes need, a commit per post.
            ref::printRatio("repair-save-round-trips", viajesNuestro, viajesMinimo, 1.5);
        } else {
            ref::printRatio(qPrintable(o.fila), mediana(cocientes), 1.0, o.objetivo);
        }
        dm.TReparaciones->close();
        dm.TLineasReparacion->close();
    } catch (...) {
        return bench::informaError();
    }
    return 0;
}
