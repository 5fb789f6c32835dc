// The delivery-note window over a database of many notes: the window made,
// shown and painted on the last note (it opens there), then moved to the
// first and back to the last with its navigator; six rounds, the first on
// a cold cache. The reference reads the same last note and its lines, and
// the first one, straight on the OO API.
//   bench_albaranes BASE
// BASE: a current database prepared by bench/sales/run-albaranes.

#include "common/parameters.h"
#include "core/startup/restrictions.h"
#include "datamodule/dm.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/ui/db_navigator.h"
#include "platform/ui/messages.h"
#include "sales/delivery_notes.h"

#include "../common/fb_reference.h"
#include "../common/tcp_segments.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The last note with its lines, then the first note, decoded.
double referenciaAlbaranes(ref::Db& rdb) {
    QElapsedTimer t;
    t.start();
    ref::ITransaction* tr = rdb.start(true);
    qint64 sink = 0;
    qint64 ultimo = 0;
    {
        ref::Stmt q(rdb, tr, "SELECT FIRST 1 * FROM CABECERAS_ALBARANES ORDER BY ALBARAN DESC");
        q.open(tr);
        if (q.fetch()) {
            ultimo = q.intAt(0);
            for (unsigned k = 0; k < q.columns(); ++k) sink += q.isNull(k) ? 0 : q.textAt(k).size();
        }
        q.close();
    }
    {
        ref::Stmt q(rdb, tr, "SELECT * FROM LINEAS_ALBARANES WHERE ALBARAN = ? ORDER BY ID");
        q.setInt(0, ultimo);
        q.open(tr);
        while (q.fetch())
            for (unsigned k = 0; k < q.columns(); ++k) sink += q.isNull(k) ? 0 : q.textAt(k).size();
        q.close();
    }
    {
        ref::Stmt q(rdb, tr, "SELECT FIRST 1 * FROM CABECERAS_ALBARANES ORDER BY ALBARAN");
        q.open(tr);
        if (q.fetch())
            for (unsigned k = 0; k < q.columns(); ++k) sink += q.isNull(k) ? 0 : q.textAt(k).size();
        q.close();
    }
    ref::Db::commit(tr);
    if (sink == -1) std::printf(" ");
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    db::prepareEnvironment(QString());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString base = app.arguments().value(1);
    if (base.isEmpty()) {
        std::fprintf(stderr, "uso: bench_albaranes BASE\n");
        return 2;
    }
    bench::Respuestas respuestas;
    ui::Messages::setResponder(&respuestas);
    db::ConnectionParams p;
    p.database = base;
    try {
        Parametros = TipoParametrosDefecto();
        ParametrosUsuario = TipoParametrosUsuario();
        ParametrosUsuario.Almacen = "01";
        ModificarAlbaranes = true;
        TDM dm;
        dm.DatabaseMAESTROS.open(p);
        dm.ConfiguraDM();
        DM = &dm;
        const qint64 total = dm.DatabaseMAESTROS.scalar("SELECT COUNT(*) FROM CABECERAS_ALBARANES").asInt();
        ref::Db rdb(p.connectionString(), p.user, p.password);

        std::vector<double> abrir, ida, vuelta, referencia;
        int ultimo = 0, lineas = 0;
        for (int ronda = 0; ronda < 6; ++ronda) {
            QElapsedTimer t;
            t.start();
            {
                sales::TFAlbaranesVentas v(dm);
                v.show();
                QCoreApplication::processEvents();
                v.repaint();
                abrir.push_back(double(t.nsecsElapsed()) / 1e6);
                ultimo = int(v.cabecera()["ALBARAN"].asInt());
                lineas = v.lineas().recordCount();
                t.restart();
                v.navegador()->run(ui::DbNavigator::First);
                QCoreApplication::processEvents();
                v.repaint();
                ida.push_back(double(t.nsecsElapsed()) / 1e6);
                t.restart();
                v.navegador()->run(ui::DbNavigator::Last);
                QCoreApplication::processEvents();
                v.repaint();
                vuelta.push_back(double(t.nsecsElapsed()) / 1e6);
                v.accept();
            }
            referencia.push_back(referenciaAlbaranes(rdb));
        }
        DM = nullptr;
        std::printf("%lld albaranes; el último, %d, con %d líneas; mediana de 6 rondas (la primera en frío)\n",
                    static_cast<long long>(total), ultimo, lineas);
        std::printf("  abrir la ventana en el último   %8.1f ms  (%7.1f ms)\n", mediana(abrir), abrir.front());
        std::printf("  al primero                      %8.1f ms  (%7.1f ms)\n", mediana(ida), ida.front());
        std::printf("  al último                       %8.1f ms  (%7.1f ms)\n", mediana(vuelta), vuelta.front());
        std::printf("  OO API: último con líneas y primero %6.1f ms\n\n", mediana(referencia));
        // The window with its controls and datasets against the bare reads
        // (about 13 where the goal was set: 47 + 18 ms against 5 ms).
        ref::printRatio("delivery-note-window", mediana(abrir) + mediana(vuelta), mediana(referencia), 25);
    } catch (const ref::FbException& e) {
        std::fprintf(stderr, "%s\n", ref::message(e).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
