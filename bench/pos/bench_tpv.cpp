// The till's two timed paths on an embedded database: a sale of 10 lines
// saved (each line its own transaction with stock, sales and totals), its
// payment row written and its ticket printed to PDF; and the article
// buttons of a family of 500 articles filled.
//   bench_tpv BASE [--veces N]
// BASE: a current database prepared by bench/pos/run.

#include "common/parameters.h"
#include "pos/data_module.h"
#include "pos/main_window.h"
#include "pos/printing.h"
#include "pos/settings.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/render.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class Respuestas : public ui::Responder {
public:
    ui::Answer respond(const ui::Message& m) override {
        return {m.buttons.isEmpty() ? ui::Result::Ok : m.buttons.first(), m.value};
    }
};

void informa(const char* que, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-46s mediana %7.1f ms  mínimo %7.1f ms  máximo %7.1f ms  (%zu veces)\n", que, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_tpv BASE [--veces N]\n");
        return 2;
    }
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir programa;
    qputenv("BRENVO_HOME", programa.path().toLocal8Bit());
    QApplication app(argc, argv);
    Respuestas respuestas;
    ui::Messages::setResponder(&respuestas);
    int veces = 20;
    for (int i = 2; i + 1 < argc; ++i)
        if (QString(argv[i]) == "--veces") veces = QString(argv[i + 1]).toInt();

    db::ConnectionParams p;
    p.database = QString::fromLocal8Bit(argv[1]);
    p.user = "SYSDBA";
    Parametros.TipoIVA = "1";
    Parametros.TipoRE = "0";
    Parametros.TipoIVAFactura = "1";
    ParametrosTPV.Usuario = "BENCH";
    ParametrosTPV.SerieDeFacturas = "01";
    ParametrosTPV.Almacen = "01";
    ParametrosTPV.ClienteTiquet = "CLIENTE TPV";

    pos::TDM dm;
    dm.DatabaseMAESTROS.open(p);
    dm.CargaIVA();
    dm.AbreDatasets();
    pos::ImpresionTPV().imprime = [&](const report::PreparedReport& r) {
        report::writePdf(r, programa.filePath("tiquet.pdf"), r.title);
    };
    std::vector<double> venta;
    for (int v = 0; v < veces; ++v) {
        QElapsedTimer t;
        t.start();
        dm.NuevoTiquet();
        for (int i = 0; i < 10; ++i) {
            dm.TLin.append();
            dm.TLin["UNIDADES"].setAsDouble(1 + i % 3);
            dm.TLin["CODIGO_RECAMBIO"].setAsString(QString("BENCH-%1").arg(i));
            dm.TLin["DESCRIPCION"].setAsString(QString("Artículo %1").arg(i));
            dm.TLin["PRECIO"].setAsMoney(9.99 + i);
            dm.TLin.post();
        }
        pos::PagoTiquet pago;
        pago.ImporteTotal = dm.qTotales().SumImporteIVA;
        pago.ImporteRecibido = pago.ImporteTotal;
        dm.GuardaTiquet(pago);
        pos::ImpresionTPV().imprime(pos::PreparaDocumento(dm, "TiquetEfectivo01.fr3"));
        venta.push_back(t.nsecsElapsed() / 1e6);
    }
    informa("Venta de 10 líneas, pago y tiquet en PDF", venta);

    // A line's save as the day goes on: at the day's start, then with
    // 20,000 more lines of the day in the same invoice (another till's,
    // written behind this one's back, so its first save reads them once).
    auto lineas = [&](int n) {
        std::vector<double> ms;
        dm.NuevoTiquet();
        for (int i = 0; i < n; ++i) {
            QElapsedTimer t;
            t.start();
            dm.TLin.append();
            dm.TLin["UNIDADES"].setAsDouble(1);
            dm.TLin["CODIGO_RECAMBIO"].setAsString(QString("BENCH-%1").arg(i % 500));
            dm.TLin["DESCRIPCION"].setAsString("Artículo");
            dm.TLin["PRECIO"].setAsMoney(9.99);
            dm.TLin.post();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        return ms;
    };
    const std::vector<double> inicio = lineas(50);
    {
        db::Connection otra;
        otra.open(p);
        db::Transaction t(otra);
        t.start();
        db::Query q(otra, t,
                    "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, TICKET, CODIGO_RECAMBIO, DESCRIPCION, "
                    "UNIDADES, PRECIO, BRUTO, IMPORTE) VALUES (:SERIE, :FACTURA, :TICKET, 'BENCH-1', 'Otra caja', 1, "
                    "9.99, 9.99, 9.99)");
        for (int i = 0; i < 20000; ++i) {
            q.setParams({{"SERIE", dm.vSerieFactura}, {"FACTURA", dm.vFacturaTiquet}, {"TICKET", 100000 + i / 5}});
            q.execute();
        }
        db::Query::exec(otra,
                        "UPDATE CABECERAS_FACTURAS SET BRUTO = BRUTO + 199800 WHERE SERIE_FACTURA = :SERIE "
                        "AND FACTURA = :FACTURA",
                        {{"SERIE", dm.vSerieFactura}, {"FACTURA", dm.vFacturaTiquet}}, &t);
        t.commit();
    }
    const std::vector<double> tarde = lineas(50);
    informa("Línea al empezar el día", inicio);
    informa("Línea con 20.000 líneas más en el día", tarde);
    std::printf("ratio till-line-day-growth %.2f goal 1.2\n", tarde[tarde.size() / 2] / inicio[inicio.size() / 2]);

    pos::TMain ventana;
    ventana.dm().DatabaseMAESTROS.open(p);
    ventana.resize(1366, 768);
    ventana.show();
    std::vector<double> familia;
    for (int v = 0; v < veces; ++v) {
        QElapsedTimer t;
        t.start();
        ventana.CargaArticulosFamilia("Banco");
        QApplication::processEvents();
        familia.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("(%d botones)\n", ventana.ilbProductos->count());
    informa("Botones de una familia de 500 artículos", familia);
    ui::Messages::setResponder(nullptr);
    return 0;
}
