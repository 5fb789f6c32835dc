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

// The list's statement on the OO API: ":NAME" parameters become positions
// (outside quoted text), bound in the engine's own types, prepared once for
// each text; the first page of
// rows (what the grid shows first) read, decoded into a plain Qt model and
// painted in a plain table view of the grid's size: the same work on screen.
// Statements stay prepared by their text, as the list's own do.
double referencia(ref::Db& rdb, std::map<std::string, std::unique_ptr<ref::Stmt>>& preparadas, const ConsultaLista& c,
                  int filas, QStandardItemModel& modelo, QTableView& vista) {
    QString sql;
    std::vector<db::Value> valores;
    bool comilla = false;
    for (int i = 0; i < c.sql.size(); ++i) {
        const QChar ch = c.sql[i];
        if (ch == '\'') comilla = !comilla;
        if (!comilla && ch == ':' && i + 1 < c.sql.size() && (c.sql[i + 1].isLetter() || c.sql[i + 1] == '_')) {
            int j = i + 1;
            while (j < c.sql.size() && (c.sql[j].isLetterOrNumber() || c.sql[j] == '_')) ++j;
            const QString nombre = c.sql.mid(i + 1, j - i - 1).toUpper();
            db::Value v;
            for (const auto& [n, x] : c.params)
                if (n.toUpper() == nombre) v = x;
            valores.push_back(v);
            sql += '?';
            i = j - 1;
            continue;
        }
        sql += ch;
    }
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

    const std::vector<std::pair<const char*, std::function<void(FiltrosLista&)>>> pasos = {
        {"abrir (procesos 1-7 y 9, 365 días)", [](FiltrosLista&) {}},
        {"un estado", [](FiltrosLista& f) { f.estados = {3}; }},
        {"un operario",
         [](FiltrosLista& f) {
             f.operario = Seleccion::Valor;
             f.nombreOperario = "OP3";
         }},
        {"no asignadas", [](FiltrosLista& f) { f.operario = Seleccion::Ninguno; }},
        {"30 días", [](FiltrosLista& f) { f.dias = 30; }},
        {"sin límite de días", [](FiltrosLista& f) { f.dias = 0; }},
        {"solo entregadas", [](FiltrosLista& f) { f.procesos = {8}; }},
        {"orden descendente", [](FiltrosLista& f) { f.descendente = true; }},
        {"filtro del usuario", [](FiltrosLista& f) { f.filtroUsuario = "NOMBRE STARTING WITH 'CLIENTE 1'"; }},
    };
    constexpr int kRondas = 9;
    std::map<std::string, std::vector<double>> tiempos, tiemposRef;
    std::map<std::string, int> filas;
    ref::Db rdb(p.connectionString(), p.user, p.password);
    std::map<std::string, std::unique_ptr<ref::Stmt>> preparadas;
    // The side that runs a statement second finds its pages in the cache:
    // after the first round the sides take turns at going first.
    for (int ronda = 0; ronda < kRondas; ++ronda) {
        for (const auto& [nombre, ajusta] : pasos) {
            FiltrosLista f = base;
            ajusta(f);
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
                const ConsultaLista c = ConstruyeConsultaLista(f, columnas);
                tiemposRef[nombre].push_back(
                    referencia(rdb, preparadas, c, std::max(1, filas[nombre]), modeloRef, vistaRef));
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
    for (const auto& [nombre, ajusta] : pasos) {
        (void)ajusta;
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
