// Times of the lookup window over the articles of a database:
//   bench_lookup DATABASE ARTICLES
// Each round opens the window on a code in the middle (Localiza), finds the
// code with "Exacto", searches a word of the descriptions with "Aprox.",
// types four keys of the incremental search, pages back and goes to the
// last page; the first round runs on a cold cache.

#include "core/windows/lookup_window.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Reads the clock and starts it again, so successive calls time successive steps; whatever runs in
// between counts towards the next one.
double ms(QElapsedTimer& t) {
    const double v = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_lookup BASE ARTICULOS\n");
        return 2;
    }
    db::prepareEnvironment(QString());
    QApplication app(argc, argv);
    db::ConnectionParams p;
    p.database = QString::fromLocal8Bit(argv[1]);
    db::Connection conn(p);
    conn.setDefinitionName("MAESTROS");
    conn.open();
    const int n = QString(argv[2]).toInt();
    // The middle code, padded to seven digits: with 10000 articles, n / 2 is 5000 and the code
    // A0005000.
    const QString codigo = QString("A%1").arg(n / 2, 7, 10, QChar('0'));

    const char* pasos[] = {"abrir en el código",
                           "encontrar el código (Exacto)",
                           "abrir y encontrar",
                           "buscar 'condensador' (Aprox.)",
                           "búsqueda incremental (4 teclas)",
                           "página anterior",
                           "última página"};
    std::map<std::string, std::vector<double>> tiempos;
    // One window serves all the rounds, so the later ones find it already built.
    TVLoc w;
    for (int ronda = 0; ronda < 6; ++ronda) {
        QElapsedTimer t;
        bool bien = true;
        // Queued before Localiza, which holds the control until the window closes; the steps run
        // from its event loop, and reject() at their end lets it return. That is also why t,
        // started further down, is already running here.
        QTimer::singleShot(0, &w, [&] {
            const double abrir = ms(t);
            const int fila = w.Grid()->currentIndex().row();
            bien = bien && fila >= 0 && w.modeloVisible()->fila(fila)[0].asString() == codigo;
            w.cbCampos()->setCurrentIndex(w.cbCampos()->findText("CODIGO_ARTICULO"));
            w.eValor()->setText(codigo);
            // Leaves the filling of the fields out of the search's time.
            t.restart();
            w.BuscaExacto();
            const double exacto = ms(t);
            bien = bien && w.modeloVisible()->rowCount() == 1;
            tiempos[pasos[0]].push_back(abrir);
            tiempos[pasos[1]].push_back(exacto);
            // Not measured on its own: the sum of the two steps before it.
            tiempos[pasos[2]].push_back(abrir + exacto);

            w.cbCampos()->setCurrentIndex(w.cbCampos()->findText("DESCRIPCION_ARTICULO"));
            w.eValor()->setText("condensador");
            t.restart();
            w.BuscaAproximado();
            tiempos[pasos[3]].push_back(ms(t));
            bien = bien && w.modeloVisible()->rowCount() > 0;

            // The incremental search and the paging move the table behind the results.
            w.Grid()->setFocus();
            t.restart();
            w.Clave->clear();
            // sendEvent delivers each key at once, so its handling is over before the clock is
            // read. The keys go in lower case and the check expects them as "A005".
            for (const char* tecla : {"a", "0", "0", "5"}) {
                QKeyEvent e(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, tecla);
                QCoreApplication::sendEvent(w.Grid(), &e);
            }
            bien = bien && w.Clave->text() == "A005";
            tiempos[pasos[4]].push_back(ms(t));
            bien = bien && w.modeloTabla()->cargaAnteriores() > 0;
            tiempos[pasos[5]].push_back(ms(t));
            bien = bien && w.modeloTabla()->ultimo() >= 0;
            tiempos[pasos[6]].push_back(ms(t));
            w.reject();
        });
        t.start();
        w.Localiza("MAESTROS", "ARTICULOS", codigo);
        // bien gathers the checks of the whole round, so one wrong result ends the run before any
        // times are printed.
        if (!bien) {
            std::fprintf(stderr, "resultado inesperado en la ronda %d\n", ronda);
            return 1;
        }
    }
    std::printf("%d artículos; ms por paso: primera ronda (fría), mediana de las siguientes, máximo\n", n);
    for (const char* paso : pasos) {
        // One value per round: the first is the cold one, the other five are sorted, so index 2 is
        // their median and the last their maximum. The cold round does not enter that maximum.
        auto v = tiempos[paso];
        const double frio = v.front();
        std::vector<double> resto(v.begin() + 1, v.end());
        std::sort(resto.begin(), resto.end());
        std::printf("  %-34s %8.1f %8.1f %8.1f\n", paso, frio, resto[resto.size() / 2], resto.back());
    }
    return 0;
}
