// Times of the main window's repair list over the orders of a database:
//   bench_lista DATABASE
// Each step builds the list's statement from the filters, reopens the
// list query with the record cap and waits for the grid's first page, as
// the window does on a rebuild; nine rounds, the first on a cold cache,
// then the reference and the list taking turns at going first.

#include "workshop/repair_list.h"

#include "core/utils/sql_text.h"
#include "platform/db/connection.h"
#include "platform/db/data_source.h"
#include "platform/db/environment.h"
#include "platform/db/query_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"

#include "../common/fb_reference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace workshop;

namespace {

// A step's statement as one would write it for the engine by hand: the
// filters as plain conditions, its first page asked for with FIRST, "?"
// parameters bound in the engine's own types, prepared once for each text;
// the page read, decoded into a plain Qt model and painted in a plain table
// view of the grid's size: the same work on screen.
double referencia(ref::Db& rdb, std::map<std::string, std::unique_ptr<ref::Stmt>>& preparadas, const QString& sql,
                  std::vector<db::Value> valores, int filas, QStandardItemModel& modelo, QTableView& vista) {
    valores.insert(valores.begin(), db::Value(filas));
    QElapsedTimer t;
    t.start();
    ref::ITransaction* tr = rdb.start(true);
    {
        std::unique_ptr<ref::Stmt>& preparada = preparadas[sql.toStdString()];
        if (!preparada) preparada = std::make_unique<ref::Stmt>(rdb, tr, sql.toUtf8().constData());
        ref::Stmt& q = *preparada;
        for (unsigned i = 0; i < valores.size(); ++i) {
            const db::Value& v = valores[i];
            switch (v.type()) {
            case db::Type::Null: q.setNull(i); break;
            case db::Type::Integer:
            case db::Type::Boolean: q.setInt(i, v.asInt()); break;
            case db::Type::Date: {
                const QDate d = v.asDate();
                q.setDate(i, unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
                break;
            }
            default: q.setText(i, v.asString());
            }
        }
        q.open(tr);
        modelo.clear();
        modelo.setColumnCount(int(q.columns()));
        for (int n = 0; n < filas && q.fetch(); ++n) {
            QList<QStandardItem*> fila;
            for (unsigned k = 0; k < q.columns(); ++k) fila << new QStandardItem(q.isNull(k) ? QString() : q.textAt(k));
            modelo.appendRow(fila);
        }
        q.close();
    }
    ref::Db::commit(tr);
    QCoreApplication::processEvents();
    vista.repaint();
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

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
    const QStringList columnas = utils::ColumnasTabla(conn, "REPARACIONES");
    const qint64 total = conn.scalar("SELECT COUNT(*) FROM REPARACIONES").asInt();

    db::QueryDataset lista(&conn);
    lista.setReadOnly(true);
    db::DataSource fuente(&lista);
    ui::DatasetModel modelo(&fuente);
    modelo.setRecordCap(45000);
    ui::DataGrid grid;
    grid.setDatasetModel(&modelo);
    grid.resize(1100, 420);
    grid.show();
    QStandardItemModel modeloRef;
    QTableView vistaRef;
    vistaRef.setModel(&modeloRef);
    vistaRef.resize(grid.size());
    vistaRef.show();

    FiltrosLista base;
    base.selectListado =
        "SELECT ESTADO, PROCESO, NUMERO, NOMBRE, MARCA, MODELO, SERIE, OPERARIO, DEPOSITARIO, "
        "RAZON_SOCIAL, F_PREVISTA FROM REPARACIONES";
    base.procesos = {1, 2, 3, 4, 5, 6, 7, 9};
    base.dias = 365;
    base.hoy = QDate::currentDate();

    // Each step's filters, and the same rows as the reference asks for them.
    const QString columnasRef =
        "SELECT FIRST (?) ESTADO, PROCESO, NUMERO, NOMBRE, MARCA, MODELO, SERIE, OPERARIO, DEPOSITARIO, "
        "RAZON_SOCIAL, F_PREVISTA FROM REPARACIONES WHERE ";
    const QString enTaller = "PROCESO IN (1, 2, 3, 4, 5, 6, 7, 9)";
    const db::Value desde365(base.hoy.addDays(-365)), desde30(base.hoy.addDays(-30));
    struct Paso {
        const char* nombre;
        std::function<void(FiltrosLista&)> ajusta;
        QString sqlRef;
        std::vector<db::Value> valoresRef;
    };
    const std::vector<Paso> pasos = {
        {"abrir (procesos 1-7 y 9, 365 días)",
         [](FiltrosLista&) {},
         columnasRef + enTaller + " AND F_ENTRADA >= ? ORDER BY NUMERO",
         {desde365}},
        {"un estado",
         [](FiltrosLista& f) { f.estados = {3}; },
         columnasRef + enTaller + " AND ESTADO = 3 AND F_ENTRADA >= ? ORDER BY NUMERO",
         {desde365}},
        {"un operario",
         [](FiltrosLista& f) {
             f.operario = Seleccion::Valor;
             f.nombreOperario = "OP3";
         },
         columnasRef + enTaller + " AND OPERARIO = ? AND F_ENTRADA >= ? ORDER BY NUMERO",
         {db::Value("OP3"), desde365}},
        {"no asignadas",
         [](FiltrosLista& f) { f.operario = Seleccion::Ninguno; },
         columnasRef + enTaller + " AND OPERARIO IS NULL AND F_ENTRADA >= ? ORDER BY NUMERO",
         {desde365}},
        {"30 días",
         [](FiltrosLista& f) { f.dias = 30; },
         columnasRef + enTaller + " AND F_ENTRADA >= ? ORDER BY NUMERO",
         {desde30}},
        {"sin límite de días", [](FiltrosLista& f) { f.dias = 0; }, columnasRef + enTaller + " ORDER BY NUMERO", {}},
        {"solo entregadas",
         [](FiltrosLista& f) { f.procesos = {8}; },
         columnasRef + "PROCESO = 8 AND F_ENTRADA >= ? ORDER BY NUMERO",
         {desde365}},
        {"orden descendente",
         [](FiltrosLista& f) { f.descendente = true; },
         columnasRef + enTaller + " AND F_ENTRADA >= ? ORDER BY NUMERO DESC",
         {desde365}},
        {"filtro del usuario",
         [](FiltrosLista& f) { f.filtroUsuario = "NOMBRE STARTING WITH 'CLIENTE 1'"; },
         columnasRef + enTaller + " AND F_ENTRADA >= ? AND NOMBRE STARTING WITH 'CLIENTE 1' ORDER BY NUMERO",
         {desde365}},
    };
    constexpr int kRondas = 9;
    std::map<std::string, std::vector<double>> tiempos, tiemposRef;
    std::map<std::string, int> filas;
    ref::Db rdb(p.connectionString(), p.user, p.password);
    std::map<std::string, std::unique_ptr<ref::Stmt>> preparadas;
    // The side that runs a statement second finds its pages in the cache:
    // after the first round the sides take turns at going first.
    for (int ronda = 0; ronda < kRondas; ++ronda) {
        for (const Paso& paso : pasos) {
            const char* nombre = paso.nombre;
            FiltrosLista f = base;
            paso.ajusta(f);
            auto nuestra = [&] {
                QElapsedTimer t;
                t.start();
                const ConsultaLista c = ConstruyeConsultaLista(f, columnas);
                lista.close();
                lista.setSql(c.sql);
                lista.setParams(c.params);
                lista.open();
                QCoreApplication::processEvents();
                grid.repaint();
                tiempos[nombre].push_back(double(t.nsecsElapsed()) / 1e6);
                filas[nombre] = modelo.rowCount();
            };
            auto suya = [&] {
                tiemposRef[nombre].push_back(referencia(rdb, preparadas, paso.sqlRef, paso.valoresRef,
                                                        std::max(1, filas[nombre]), modeloRef, vistaRef));
            };
            if (ronda % 2 == 0) {
                nuestra();
                suya();
            } else {
                suya();
                nuestra();
            }
        }
    }
    std::printf(
        "%lld reparaciones; mediana de %d rondas alternando el lado que va primero (la primera en frío "
        "entre paréntesis)\n",
        static_cast<long long>(total), kRondas);
    auto mediana = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("  %-40s %11s %12s %10s\n", "", "lista", "(en frío)", "OO API");
    for (const Paso& paso : pasos) {
        const char* nombre = paso.nombre;
        const std::vector<double>& v = tiempos[nombre];
        std::printf("  %-40s %8.1f ms  (%7.1f ms) %7.1f ms  %d filas en la primera página\n", nombre, mediana(v),
                    v.front(), mediana(tiemposRef[nombre]), filas[nombre]);
    }
    // The descending list against the same rows read on the OO API and
    // painted by plain Qt: the list's own layers may add little to that floor.
    // The first goal was absolute (20 ms, where the descending list took
    // 311 ms); the table above gives the milliseconds.
    const char* descendente = "orden descendente";
    std::printf("\n");
    ref::printRatio("repair-list-desc", mediana(tiempos[descendente]), mediana(tiemposRef[descendente]), 1.3);
    return 0;
}
