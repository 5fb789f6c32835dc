// The saves of a shop whose history grows: a repair order of three lines,
// a sales invoice's line and a till line, through the data modules, on
// databases that hold a given number of each already (bench/growth/run
// makes them at 10,000, 100,000 and 1,000,000 and compares them). The
// databases take turns save by save, so that what the machine does
// meanwhile falls on all alike; prints the median milliseconds of each
// kind on each database, in the order given.
//   bench_crecimiento [--veces N] BASE...
// BASE: a database made by bench/growth/run.

#include "platform/db/environment.h"
#include "platform/ui/messages.h"

#include "../common/module_saves.h"
#include "../common/report_error.h"
#include "../common/tcp_segments.h"
#include "../common/till_line.h"
#include "../common/rounds.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using bench::mediana;

double ms(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

// One database's shop: its data module and its till.
struct Tienda {
    TDM dm;
    pos::TDM caja;
    std::vector<double> orden, linea, tiquet;
};

int main(int argc, char** argv) {
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList bases = app.arguments().mid(1);
    int veces = 30;
    if (bases.size() > 1 && bases[0] == "--veces") {
        veces = std::max(1, bases[1].toInt());
        bases = bases.mid(2);
    }
    if (bases.isEmpty()) {
        std::fprintf(stderr, "uso: bench_crecimiento [--veces N] BASE...\n");
        return 2;
    }
    bench::Respuestas respuestas;
    ui::Messages::setResponder(&respuestas);
    try {
        bench::ajustesTaller();
        bench::ajustesVentas();
        bench::ajustesTPV();
        std::vector<std::unique_ptr<Tienda>> tiendas;
        for (const QString& base : bases) {
            db::ConnectionParams p;
            p.database = base;
            p.user = "SYSDBA";
            auto t = std::make_unique<Tienda>();
            TDM& dm = t->dm;
            dm.DatabaseMAESTROS.open(p);
            dm.ConfiguraDM();
            bench::abreOrdenes(dm);
            // This run's invoice after those on file.
            const int factura = int(dm.DatabaseMAESTROS
                                        .scalar("SELECT COALESCE(MAX(FACTURA), 0) + 1 FROM CABECERAS_FACTURAS "
                                                "WHERE SERIE_FACTURA = 'A'")
                                        .asInt());
            bench::nuevaFactura(dm, factura);
            t->caja.DatabaseMAESTROS.open(p);
            t->caja.CargaIVA();
            t->caja.AbreDatasets();
            t->caja.NuevoTiquet();
            // One of each first: statements prepared, the day's sum known.
            bench::guardaOrden(dm);
            bench::lineaFactura(dm, 0);
            bench::lineaTiquet(t->caja, 0);
            tiendas.push_back(std::move(t));
        }
        const size_t n = tiendas.size();
        for (int i = 1; i <= veces; ++i) {
            // Which database goes first turns too.
            for (size_t k = 0; k < n; ++k) {
                Tienda& t = *tiendas[(k + size_t(i)) % n];
                t.orden.push_back(ms([&] { bench::guardaOrden(t.dm); }));
                t.linea.push_back(ms([&] { bench::lineaFactura(t.dm, i); }));
                t.tiquet.push_back(bench::lineaTiquet(t.caja, i));
            }
        }
        for (size_t k = 0; k < n; ++k) {
            const Tienda& t = *tiendas[k];
            std::printf("orden %zu %.3f\nlinea-factura %zu %.3f\nlinea-tpv %zu %.3f\n", k, mediana(t.orden), k,
                        mediana(t.linea), k, mediana(t.tiquet));
        }
    } catch (...) {
        return bench::informaError();
    }
    ui::Messages::setResponder(nullptr);
    return 0;
}
