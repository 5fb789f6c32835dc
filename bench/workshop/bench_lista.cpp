// Times of the main window's repair list over the orders of a database:
//   bench_lista DATABASE
// Each step builds the list's statement from the filters, reopens the
// list query with the record cap and waits for the grid's first page, as
// the window does on a rebuild; five rounds, the first on a cold cache.

#include "workshop/lista_reparaciones.h"

#include "core/utils/sql_text.h"
#include "platform/db/connection.h"
#include "platform/db/data_source.h"
#include "platform/db/environment.h"
#include "platform/db/query_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace workshop;

// One connection, dataset, source, model and grid are set up once and shared by every step, so a
// step's time covers a rebuild of the list and not the creation of its objects. The samples are
// kept under the step's name and reduced to a median after the last round.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_lista BASE\n");
        return 2;
    }
    db::prepareEnvironment(QString());
    QApplication app(argc, argv);
    db::ConnectionParams p;
    p.database = QString::fromLocal8Bit(argv[1]);
    db::Connection conn(p);
    conn.setDefinitionName("MAESTROS");
    conn.open();
    // The column names are read once, outside the timed section, and handed to each statement
    // build.
    const QStringList columnas = utils::ColumnasTabla(conn, "REPARACIONES");
    const qint64 total = conn.scalar("SELECT COUNT(*) FROM REPARACIONES").asInt();

    // Each object here is built on the one before it, so the declaration order matters:
    // destruction runs backwards, from the grid to the dataset, and the connection goes last.
    db::QueryDataset lista(&conn);
    lista.setReadOnly(true);
    db::DataSource fuente(&lista);
    ui::DatasetModel modelo(&fuente);
    modelo.setRecordCap(45000);
    ui::DataGrid grid;
    grid.setDatasetModel(&modelo);
    grid.resize(1100, 420);
    grid.show();

    FiltrosLista base;
    base.selectListado = "SELECT ESTADO, PROCESO, NUMERO, NOMBRE, MARCA, MODELO, SERIE, OPERARIO, DEPOSITARIO, "
                         "RAZON_SOCIAL, F_PREVISTA FROM REPARACIONES";
    base.procesos = {1, 2, 3, 4, 5, 6, 7, 9};
    base.dias = 365;
    // Taken once, so a run that crosses midnight keeps the same date in all its rounds.
    base.hoy = QDate::currentDate();

    // A vector keeps the steps in the order they run and print. Names must be distinct, because
    // they key the maps below and a repeated one would mix two steps' times.
    const std::vector<std::pair<const char*, std::function<void(FiltrosLista&)>>> pasos = {
        {"abrir (procesos 1-7 y 9, 365 días)", [](FiltrosLista&) {}},
        {"un estado", [](FiltrosLista& f) { f.estados = {3}; }},
        {"un operario", [](FiltrosLista& f) { f.operario = Seleccion::Valor; f.nombreOperario = "OP3"; }},
        {"no asignadas", [](FiltrosLista& f) { f.operario = Seleccion::Ninguno; }},
        {"30 días", [](FiltrosLista& f) { f.dias = 30; }},
        {"sin límite de días", [](FiltrosLista& f) { f.dias = 0; }},
        {"solo entregadas", [](FiltrosLista& f) { f.procesos = {8}; }},
        {"orden descendente", [](FiltrosLista& f) { f.descendente = true; }},
        {"filtro del usuario", [](FiltrosLista& f) { f.filtroUsuario = "NOMBRE STARTING WITH 'CLIENTE 1'"; }},
    };
    std::map<std::string, std::vector<double>> tiempos;
    std::map<std::string, int> filas;
    for (int ronda = 0; ronda < 5; ++ronda) {
        for (const auto& [nombre, ajusta] : pasos) {
            // A fresh copy each time, so one step's change does not carry over into the next.
            FiltrosLista f = base;
            ajusta(f);
            QElapsedTimer t;
            t.start();
            const ConsultaLista c = ConstruyeConsultaLista(f, columnas);
            lista.close();
            lista.setSql(c.sql);
            lista.setParams(c.params);
            lista.open();
            // Pending events are handled first, then repaint() paints at once instead of queuing,
            // so both fall inside the measured time.
            QCoreApplication::processEvents();
            grid.repaint();
            tiempos[nombre].push_back(double(t.nsecsElapsed()) / 1e6);
            filas[nombre] = modelo.rowCount();
        }
    }
    std::printf("%lld reparaciones; mediana de 5 rondas (la primera en frío entre paréntesis)\n",
                static_cast<long long>(total));
    for (const auto& [nombre, ajusta] : pasos) {
        (void)ajusta;
        std::vector<double> v = tiempos[nombre];
        // The first round must be taken before sorting, which loses the order of the rounds.
        const double frio = v.front();
        std::sort(v.begin(), v.end());
        // With five samples the index is 5 / 2 = 2: times of 90, 12, 10, 11 and 13 sort to 10, 11,
        // 12, 13, 90 and give 12, with 90 in parentheses.
        std::printf("  %-40s %8.1f ms  (%7.1f ms)  %d filas en la primera página\n", nombre, v[v.size() / 2], frio,
                    filas[nombre]);
    }
    return 0;
}
