// A sales invoice typed line by line through the data module and its rules
// (line amounts, stock, sales, header totals, instalments and their bills):
// the time per line of a 500-line invoice, the time of one recomputation of
// its totals, and over TCP the round trips each line of a 20-line invoice
// costs (the data segments this process sends to the server, TCP_INFO).
//   bench_factura BASE [--server HOST/PORT --password PW] [--lines N]
// BASE: a current database prepared by bench/sales/run.

#include "common/parameters.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/ui/messages.h"

#include "../common/tcp_segments.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    db::prepareEnvironment(QString());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    QString base = a.value(1), servidor, clave;
    int lineas = 0;
    for (int i = 2; i + 1 < a.size(); i += 2) {
        if (a[i] == "--server") servidor = a[i + 1];
        else if (a[i] == "--password") clave = a[i + 1];
        else if (a[i] == "--lines") lineas = a[i + 1].toInt();
    }
    if (base.isEmpty()) {
        std::fprintf(stderr, "uso: bench_factura BASE [--server HOST/PUERTO --password CLAVE] [--lines N]\n");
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
    if (lineas <= 0) lineas = tcp ? 20 : 500;
    try {
        Parametros = TipoParametrosDefecto();
        ParametrosUsuario = TipoParametrosUsuario();
        ParametrosUsuario.SerieVentas = "A";
        ParametrosUsuario.Almacen = "01";
        Parametros.TipoIVAFactura = "1";
        Parametros.FormaDePagoFactura = "RECIBO";

        TDM dm;
        dm.DatabaseMAESTROS.open(p);
        dm.ConfiguraDM();
        db::Dataset& F = *dm.TFacturas;
        db::Dataset& L = *dm.TLineasFactura;
        F.open();
        // Numbers after those of earlier runs on the same database.
        int numero =
            int(dm.DatabaseMAESTROS.scalar("SELECT COALESCE(MAX(FACTURA), 0) FROM CABECERAS_FACTURAS").asInt());
        auto factura = [&] {
            F.append();
            F["FACTURA"].setAsInt(++numero);
            F["NOMBRE"].setAsString("CLIENTE BANCO");
            for (int n = 1; n <= 3; ++n) F[QString("PLAZO%1").arg(n)].setAsInt(30 * n);
            F.post();
            if (!L.isActive()) L.open();
        };
        auto linea = [&](int i) {
            L.append();
            L["CODIGO_RECAMBIO"].setAsString(i % 2 ? "BENCH-A1" : "BENCH-A2");
            L["DESCRIPCION"].setAsString("Línea");
            L["UNIDADES"].setAsDouble(1);
            L["PRECIO"].setAsMoney(10.0 + i % 7);
            L.post();
        };
        // Warm: one invoice of two lines.
        factura();
        linea(0);
        linea(1);

        factura();
        const qint64 antes = tcp ? bench::segmentsTo(puerto) : 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < lineas; ++i) linea(i);
        const double porLinea = double(t.nsecsElapsed()) / 1e6 / lineas;
        const qint64 segmentos = tcp ? bench::segmentsTo(puerto) - antes : 0;

        t.restart();
        const int veces = 20;
        for (int i = 0; i < veces; ++i) {
            dm.Ventas().CalculosFacturayVencimientos(F, *dm.TFacCliVen);
            F.post();
        }
        const double totales = double(t.nsecsElapsed()) / 1e6 / veces;

        const char* donde = tcp ? "servidor (TCP)" : "embebida";
        std::printf("factura de %d líneas, %s\n", lineas, donde);
        std::printf("  %-40s %8.2f ms\n", "guardado de una línea", porLinea);
        std::printf("  %-40s %8.2f ms\n", "totales y vencimientos de la factura", totales);
        if (tcp) std::printf("  idas y vueltas por línea: %.1f\n", double(segmentos) / lineas);
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n  en: %s\n", qPrintable(e.message()), qPrintable(e.statement()));
        return 1;
    }
    return 0;
}
