// The first new document of a session on a shop's years of documents: the
// data module's invoices and sales delivery notes opened as their windows
// open them (on the last one), then a new record appended and cancelled;
// and the invoices opened on their newest alone. Each on a small database
// and on a large one made by bench/sales/run-anyadir: what grows with the
// documents on file is the ratio (large over small), with the memory the
// append took.
//   bench_anyadir PEQUENA GRANDE

#include "common/parameters.h"
#include "core/startup/restrictions.h"
#include "datamodule/dm.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/ui/messages.h"

#include "../common/fb_reference.h"
#include "../common/tcp_segments.h"
#include "../common/rounds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::mediana;

// Resident memory in MB, from /proc.
double residenteMb() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.size() > 1 ? campos[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// What a side measured, each time a sample; summed up by its medians.
struct Medida {
    qint64 documentos = 0;
    std::vector<double> abrir;    // opened on the newest, ms
    std::vector<double> anyadir;  // the first append, ms
    double memoria = 0;           // MB the append took, the most
};

// Rounds that take turns at each database, so that what else the machine
// does (the counter's commit of a note's number waits for the disk) falls
// on both alike; a first append that reads nothing takes some hundredths
// of a millisecond, within what one call varies from the next: many a
// round, each on a dataset opened again, and the medians of them all.
constexpr int kRondas = 5, kVecesPorRonda = 21;

void mide(Medida& m, const QString& base, db::Dataset& (*elige)(TDM&), const char* tabla) {
    db::ConnectionParams p;
    p.database = base;
    TDM dm;
    dm.DatabaseMAESTROS.open(p);
    dm.ConfiguraDM();
    DM = &dm;
    m.documentos = dm.DatabaseMAESTROS.scalar(QString("SELECT COUNT(*) FROM %1").arg(tabla)).asInt();
    for (int vez = 0; vez < kVecesPorRonda; ++vez) {
        db::Dataset& ds = elige(dm);
        if (ds.isActive()) ds.close();
        QElapsedTimer t;
        t.start();
        ds.open();
        m.abrir.push_back(double(t.nsecsElapsed()) / 1e6);
        const double antes = residenteMb();
        t.restart();
        ds.append();
        m.anyadir.push_back(double(t.nsecsElapsed()) / 1e6);
        m.memoria = std::max(m.memoria, residenteMb() - antes);
        ds.cancel();
        ds.close();
    }
    DM = nullptr;
}

// The new record's cancel asks (in the words of each document) whether to drop it: yes; anything else as
// bench::Respuestas answers, said.
class Respuestas : public bench::Respuestas {
public:
    ui::Answer respond(const ui::Message& m) override {
        if (m.text == QStringLiteral("¿Anular Cambios Efectuados?") || m.text == "Anular los cambios efectuados?")
            return {ui::Result::Yes, {}};
        std::fprintf(stderr, "mensaje: %s\n", qPrintable(m.text));
        return bench::Respuestas::respond(m);
    }
};

db::Dataset& facturas(TDM& dm) { return *dm.TFacturas; }
db::Dataset& albaranes(TDM& dm) { return *dm.TAlbVentas; }

}  // namespace

int main(int argc, char** argv) {
    db::prepareEnvironment(QString());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().size() != 3) {
        std::fprintf(stderr, "uso: bench_anyadir PEQUENA GRANDE\n");
        return 2;
    }
    Respuestas respuestas;
    ui::Messages::setResponder(&respuestas);
    try {
        Parametros = TipoParametrosDefecto();
        ParametrosUsuario = TipoParametrosUsuario();
        ParametrosUsuario.SerieVentas = "A";
        ParametrosUsuario.Almacen = "01";
        ModificarFacturas = ModificarAlbaranes = true;
        struct Caso {
            const char* nombre;
            db::Dataset& (*elige)(TDM&);
            const char* tabla;
        };
        const Caso casos[] = {{"facturas", facturas, "CABECERAS_FACTURAS"},
                              {"albaranes de venta", albaranes, "CABECERAS_ALBARANES"}};
        double peorAnyadir = 0, abrirFacturas = 0;
        std::printf("mediana de %d veces             abrir en el último   primer alta   memoria del alta\n",
                    kRondas * kVecesPorRonda);
        for (const Caso& c : casos) {
            Medida a, b;
            for (int ronda = 0; ronda < kRondas; ++ronda) {
                mide(ronda % 2 == 0 ? a : b, app.arguments()[ronda % 2 == 0 ? 1 : 2], c.elige, c.tabla);
                mide(ronda % 2 == 0 ? b : a, app.arguments()[ronda % 2 == 0 ? 2 : 1], c.elige, c.tabla);
            }
            for (const Medida* m : {&a, &b})
                std::printf("  %-20s %8lld   %8.2f ms         %8.2f ms      %+7.1f MB\n", c.nombre,
                            static_cast<long long>(m->documentos), mediana(m->abrir), mediana(m->anyadir), m->memoria);
            peorAnyadir = std::max(peorAnyadir, mediana(b.anyadir) / std::max(mediana(a.anyadir), 1e-3));
            if (c.elige == facturas) abrirFacturas = mediana(b.abrir) / std::max(mediana(a.abrir), 1e-3);
        }
        // Against itself on few documents: flat is 1.
        ref::printRatio("document-append-growth", peorAnyadir, 1, 1.2);
        ref::printRatio("invoice-window-growth", abrirFacturas, 1, 1.2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
