// A sales invoice typed line by line through the data module and its rules
// (line amounts, stock, sales, header totals, instalments and their bills):
// embedded, the time per line of a 500-line invoice and of one
// recomputation of its totals; over TCP the round trips of an invoice of a
// header and five lines, each post its own change, and of a delivery note
// of five lines made into an invoice (the data segments this process sends
// to the server, TCP_INFO), each beside the fewest exchanges the same
// writes need on the OO API: a statement or block of PSQL per post.
//   bench_factura BASE [--server HOST/PORT --password PW] [--lines N]
// BASE: a current database prepared by bench/sales/run (over TCP with
// delivery notes 1 to 2 x NOTES of five lines each, series A).
#include "common/parameters.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "platform/db/query.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/ui/messages.h"

#include "../common/fb_reference.h"
#include "../common/module_saves.h"
#include "../common/report_error.h"
#include "../common/tcp_segments.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

int main(int argc, char** argv) {
    db::prepareEnvironment(QString());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    QString base = a.value(1), servidor, clave;
    int lineas = 0, notas = 20;
    for (int i = 2; i + 1 < a.size(); i += 2) {
        if (a[i] == "--server") servidor = a[i + 1];
        else if (a[i] == "--password") clave = a[i + 1];
        else if (a[i] == "--lines") lineas = a[i + 1].toInt();
        else if (a[i] == "--notes") notas = a[i + 1].toInt();
    }
    if (base.isEmpty()) {
        std::fprintf(stderr,
                     "uso: bench_factura BASE [--server HOST/PUERTO --password CLAVE] [--lines N] [--notes N]\n");
        return 2;
    }
    bench::Respuestas respuestas;
    ui::Messages::setResponder(&respuestas);
    db::ConnectionParams p;
    p.database = base;
    int puerto = 0;
    if (!servidor.isEmpty()) {
        p.server = servidor.section('/', 0, 0);
        puerto = servidor.section('/', 1, 1).toInt();
        p.port = puerto;
        p.password = clave;
    }
    const bool tcp = puerto > 0;
    if (lineas <= 0) lineas = 500;
    try {
        Parametros = TipoParametrosDefecto();
        ParametrosUsuario = TipoParametrosUsuario();
        bench::ajustesVentas();

        TDM dm;
        dm.DatabaseMAESTROS.open(p);
        dm.ConfiguraDM();
        db::Dataset& F = *dm.TFacturas;
        db::Dataset& L = *dm.TLineasFactura;
        F.open();
        // Numbers after those of earlier runs on the same database.
        // Numbers after those of earlier runs on the same database, below the
        // counter's (the delivery notes' invoices).
        auto ultima = [&](const char* serie) {
            return int(dm.DatabaseMAESTROS
                           .scalar("SELECT COALESCE(MAX(FACTURA), 0) FROM CABECERAS_FACTURAS "
                                   "WHERE SERIE_FACTURA = :S AND FACTURA < 500000",
                                   {{"S", QString::fromLatin1(serie)}})
                           .asInt());
        };
        int numero = ultima("A");
        auto factura = [&] {
            bench::nuevaFactura(dm, ++numero);
            if (!L.isActive()) L.open();
        };
        auto linea = [&](int i) { bench::lineaFactura(dm, i); };
        // Warm: one invoice of two lines.
        factura();
        linea(0);
        linea(1);

        if (!tcp) {
            factura();
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < lineas; ++i) linea(i);
            const double porLinea = double(t.nsecsElapsed()) / 1e6 / lineas;
            t.restart();
            const int veces = 20;
            for (int i = 0; i < veces; ++i) {
                dm.Ventas().CalculosFacturayVencimientos(F, *dm.TFacCliVen);
                F.post();
            }
            const double totales = double(t.nsecsElapsed()) / 1e6 / veces;
            std::printf("factura de %d líneas, embebida\n", lineas);
            std::printf("  %-40s %8.2f ms\n", "guardado de una línea", porLinea);
            std::printf("  %-40s %8.2f ms\n", "totales y vencimientos de la factura", totales);
            return 0;
        }

        // The fewest on the OO API, series B: the header as one statement,
        // then each line with its stock, sales, the header's totals, the
        // three instalments and their bills as one block, a commit per post.
        ref::Db rdb(p.connectionString(), p.user, p.password);
        ref::ITransaction* prep = rdb.start(false);
        ref::Stmt cabecera(rdb, prep,
                           "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FECHA, NOMBRE, ALMACEN, TIPO_IVA, "
                           "IVA, FORMA_PAGO, PLAZO1, PLAZO2, PLAZO3, BRUTO, BASE_IMPONIBLE, CUOTA_IVA, LIQUIDO) "
                           "VALUES ('B', ?, CURRENT_DATE, 'CLIENTE BANCO', '01', '1', 21, 'RECIBO', 30, 60, 90, 0, 0, "
                           "0, 0)");
        // The instalments and bills of invoice (:S, :F) for amount :L from :FE.
        const char* plazos =
            "N = 1; "
            "WHILE (N <= 3) DO BEGIN "
            "IMP = IIF(N < 3, ROUND(L / 3, 2), L - 2 * ROUND(L / 3, 2)); V = DATEADD(30 * N DAY TO FE); "
            "UPDATE FACTURAS_CLIENTES_VENCIMIENTOS SET IMPORTE = :IMP, VENCIMIENTO = :V "
            "WHERE SERIE = :S AND NUMERO = :F AND NEFECTO = :N; "
            "IF (ROW_COUNT = 0) THEN INSERT INTO FACTURAS_CLIENTES_VENCIMIENTOS (SERIE, NUMERO, NEFECTO, IMPORTE, "
            "VENCIMIENTO) VALUES (:S, :F, :N, :IMP, :V); "
            "UPDATE EFECTOS SET LIQUIDO = :IMP, VENCIMIENTO = :V WHERE SERIE_FACTURA = :S AND FACTURA = :F "
            "AND NEFECTO = :N; "
            "IF (ROW_COUNT = 0) THEN INSERT INTO EFECTOS (SERIE_FACTURA, FACTURA, NEFECTO, F_FACTURA, NOMBRE, "
            "LIQUIDO, VENCIMIENTO, ESTADO, REMESAR) VALUES (:S, :F, :N, :FE, 'Cliente Banco SL', :IMP, :V, '1', "
            "'S'); "
            "N = N + 1; "
            "END ";
        const char* variables =
            "AS DECLARE L NUMERIC(18,2); DECLARE FE DATE; DECLARE N INTEGER; DECLARE IMP NUMERIC(18,2); "
            "DECLARE V DATE; DECLARE S VARCHAR(3) = 'B'; ";
        ref::Stmt lineaEnBloque(
            rdb, prep,
            (std::string("EXECUTE BLOCK (F INTEGER = ?, A VARCHAR(18) = ?, P NUMERIC(18,2) = ?) ") + variables +
             "BEGIN " +
             "INSERT INTO LINEAS_FACTURAS (ID, SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, "
             "PRECIO, BRUTO, IMPORTE) VALUES (NEXT VALUE FOR LINEAS_FACTURAS_ID_GEN, :S, :F, :A, 'Línea', 1, :P, "
             ":P, :P); "
             "UPDATE ALMACENES SET STOCK = STOCK - 1 WHERE ALMACEN = '01' AND CODIGO_ARTICULO = :A; "
             "UPDATE ARTICULOS SET VENTAS_UNIDADES = COALESCE(VENTAS_UNIDADES, 0) + 1 WHERE CODIGO_ARTICULO = :A; "
             "UPDATE CABECERAS_FACTURAS SET BRUTO = BRUTO + :P, BASE_IMPONIBLE = BRUTO + :P, "
             "CUOTA_IVA = ROUND((BRUTO + :P) * IVA / 100, 2), "
             "LIQUIDO = BRUTO + :P + ROUND((BRUTO + :P) * IVA / 100, 2) "
             "WHERE SERIE_FACTURA = :S AND FACTURA = :F RETURNING LIQUIDO, FECHA INTO :L, :FE; " +
             plazos + "END")
                .c_str());
        // A delivery note into an invoice as one block: the note locked,
        // the invoice's number from its counter in an autonomous
        // transaction inside the server, as the program takes it, the
        // invoice's header and lines copied from the note, its totals, three
        // instalments and their bills and the note's mark.
        ref::Stmt notaEnBloque(
            rdb, prep,
            (std::string("EXECUTE BLOCK (AL INTEGER = ?) ") + variables +
             "DECLARE B NUMERIC(18,2); DECLARE F INTEGER; DECLARE HAY BOOLEAN; BEGIN "
             "SELECT SERIE_FACTURA FROM CABECERAS_ALBARANES WHERE ALBARAN = :AL AND FACTURADA IS NOT TRUE WITH LOCK "
             "INTO :S; "
             "IN AUTONOMOUS TRANSACTION DO EXECUTE PROCEDURE GET_NUMERO_SERIE_DOCUMENTO('FACTURA VENTAS', 'A') "
             "RETURNING_VALUES :F, :HAY; "
             "SELECT COALESCE(SUM(IMPORTE), 0) FROM LINEAS_ALBARANES WHERE ALBARAN = :AL INTO :B; "
             "FE = CURRENT_DATE; "
             "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FECHA, NOMBRE, RAZON_SOCIAL, ALMACEN, TIPO_IVA, "
             "IVA, FORMA_PAGO, PLAZO1, PLAZO2, PLAZO3, BRUTO, BASE_IMPONIBLE, CUOTA_IVA, LIQUIDO) "
             "SELECT :S, :F, :FE, NOMBRE, RAZON_SOCIAL, ALMACEN, TIPO_IVA, 21, FORMA_PAGO, PLAZO1, PLAZO2, PLAZO3, "
             ":B, :B, ROUND(:B * 21 / 100, 2), :B + ROUND(:B * 21 / 100, 2) FROM CABECERAS_ALBARANES "
             "WHERE ALBARAN = :AL; "
             "L = B + ROUND(B * 21 / 100, 2); "
             "INSERT INTO LINEAS_FACTURAS (ID, SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, "
             "PRECIO, BRUTO, IMPORTE, REPARACION) SELECT NEXT VALUE FOR LINEAS_FACTURAS_ID_GEN, :S, :F, "
             "CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO, BRUTO, IMPORTE, -:AL FROM LINEAS_ALBARANES "
             "WHERE ALBARAN = :AL ORDER BY ID; " +
             plazos + "UPDATE CABECERAS_ALBARANES SET FACTURADA = TRUE, FACTURA = :F WHERE ALBARAN = :AL; END")
                .c_str());
        ref::Db::commit(prep);
        int numeroRef = ultima("B");
        auto facturaMinima = [&] {
            ref::ITransaction* t = rdb.start(false);
            cabecera.setInt(0, ++numeroRef);
            cabecera.execute(t);
            ref::Db::commit(t);
            for (int i = 0; i < 5; ++i) {
                t = rdb.start(false);
                lineaEnBloque.setInt(0, numeroRef);
                lineaEnBloque.setText(1, i % 2 ? "BENCH-A1" : "BENCH-A2");
                lineaEnBloque.setInt(2, (10 + i % 7) * 100);
                lineaEnBloque.execute(t);
                ref::Db::commit(t);
            }
        };
        auto facturaNuestra = [&] {
            factura();
            for (int i = 0; i < 5; ++i) linea(i);
        };

        // Delivery notes 1..notas are ours, the next as many the reference's.
        db::Dataset& A = *dm.TAlbVentas;
        A.open();
        int notaNuestra = 0, notaRef = notas;
        auto notaNuestraAFactura = [&] {
            if (!A.locate("ALBARAN", {++notaNuestra}) || !dm.Ventas().GeneraFacturaAlbaran())
                throw db::Error(QStringLiteral("el albarán %1 no se facturó").arg(notaNuestra));
        };
        auto notaMinimaAFactura = [&] {
            ref::ITransaction* t = rdb.start(false);
            notaEnBloque.setInt(0, ++notaRef);
            notaEnBloque.execute(t);
            ref::Db::commit(t);
        };

        // One of each first, warm, then each counted on its own: the other
        // attachment is idle meanwhile.
        const int veces = notas - 1;
        // Its milliseconds too, into `ms` (over a LAN they follow the round trips).
        auto idas = [&](const std::function<void()>& trabajo, double* ms = nullptr) {
            const qint64 antes = bench::segmentsTo(puerto);
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < veces; ++i) trabajo();
            if (ms) *ms = double(t.nsecsElapsed()) / 1e6 / veces;
            return double(bench::segmentsTo(puerto) - antes) / veces;
        };
        facturaNuestra();
        facturaMinima();
        notaNuestraAFactura();
        notaMinimaAFactura();
        double msFacturaNos = 0, msFacturaRef = 0;
        const double facturaNos = idas(facturaNuestra, &msFacturaNos), facturaRef = idas(facturaMinima, &msFacturaRef);
        const double notaNos = idas(notaNuestraAFactura), notaRefIdas = idas(notaMinimaAFactura);
        std::printf("servidor (TCP), %d veces cada una\n", veces);
        std::printf(
            "  idas y vueltas, factura de cabecera y 5 líneas: módulo de datos %.1f, OO API lo mínimo (una "
            "sentencia o bloque por guardado) %.1f\n",
            facturaNos, facturaRef);
        std::printf("  tiempo por factura: módulo de datos %.2f ms, OO API lo mínimo %.2f ms\n", msFacturaNos,
                    msFacturaRef);
        std::printf(
            "  idas y vueltas, albarán de 5 líneas a factura: módulo de datos %.1f, OO API lo mínimo (un bloque) "
            "%.1f\n",
            notaNos, notaRefIdas);
        ref::printRatio("sales-invoice-round-trips", facturaNos, facturaRef, 1.5);
        ref::printRatio("note-invoice-round-trips", notaNos, notaRefIdas, 1.5);
    } catch (...) {
        return bench::informaError();
    }
    return 0;
}
