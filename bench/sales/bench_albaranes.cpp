// The delivery-note window over a database of many notes: the window made,
// shown and painted on the last note (it opens there), then moved to the
// first and back to the last with its navigator; a first round on a cold
// cache, not counted, then nine, the side going first taking turns. The
// reference does the same on a plain Qt window of the window's size with
// as many edit boxes as it has and a plain table of the lines: the last
// note and its lines read on the OO API and painted, the first, the last
// again.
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
#include "../common/rounds.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRondas = 9;

using bench::mediana;

// What the window shows: its size and its edit boxes.
struct Forma {
    QSize tamano;
    int cajas = 0;
};

Forma formaDe(QWidget& w) {
    Forma f{w.size(), 0};
    f.cajas = int(w.findChildren<QLineEdit*>().size() + w.findChildren<QComboBox*>().size() +
                  w.findChildren<QAbstractSpinBox*>().size() + w.findChildren<QCheckBox*>().size() +
                  w.findChildren<QTextEdit*>().size() + w.findChildren<QPlainTextEdit*>().size());
    return f;
}

struct Tiempos {
    double abrir = 0, ida = 0, vuelta = 0;
};

// The plain window: the note's columns in its boxes (in turn when there are
// more boxes than columns), its lines in the table; each move reads the
// note (and the lines of it) and paints.
Tiempos referenciaAlbaranes(ref::Db& rdb, const Forma& forma) {
    Tiempos r;
    QElapsedTimer t;
    t.start();
    QDialog ventana;
    ventana.resize(forma.tamano);
    auto* rejilla = new QGridLayout(&ventana);
    std::vector<QLineEdit*> cajas;
    for (int i = 0; i < forma.cajas; ++i) {
        cajas.push_back(new QLineEdit);
        rejilla->addWidget(cajas.back(), i / 6, i % 6);
    }
    auto* modelo = new QStandardItemModel(&ventana);
    auto* tabla = new QTableView;
    tabla->setModel(modelo);
    rejilla->addWidget(tabla, forma.cajas / 6 + 1, 0, 1, 6);
    ref::ITransaction* tr = rdb.start(true);
    ref::Stmt ultimo(rdb, tr, "SELECT FIRST 1 * FROM CABECERAS_ALBARANES ORDER BY ALBARAN DESC");
    ref::Stmt primero(rdb, tr, "SELECT FIRST 1 * FROM CABECERAS_ALBARANES ORDER BY ALBARAN");
    ref::Stmt lineas(rdb, tr, "SELECT * FROM LINEAS_ALBARANES WHERE ALBARAN = ? ORDER BY ID");
    auto muestra = [&](ref::Stmt& nota) {
        nota.open(tr);
        qint64 numero = 0;
        if (nota.fetch()) {
            numero = nota.intAt(0);
            for (size_t i = 0; i < cajas.size(); ++i) {
                const unsigned k = unsigned(i % nota.columns());
                cajas[i]->setText(nota.shownAt(k));
            }
        }
        nota.close();
        modelo->clear();
        lineas.setInt(0, numero);
        lineas.open(tr);
        while (lineas.fetch()) {
            QList<QStandardItem*> fila;
            for (unsigned k = 0; k < lineas.columns(); ++k) fila << new QStandardItem(lineas.shownAt(k));
            modelo->appendRow(fila);
        }
        lineas.close();
        if (!ventana.isVisible()) ventana.show();
        QCoreApplication::processEvents();
        ventana.repaint();
    };
    muestra(ultimo);
    r.abrir = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    muestra(primero);
    r.ida = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    muestra(ultimo);
    r.vuelta = double(t.nsecsElapsed()) / 1e6;
    ref::Db::commit(tr);
    return r;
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

        std::vector<double> abrir, ida, vuelta, refAbrir, refIda, refVuelta, proporcion;
        Forma forma;
        int ultimo = 0, lineas = 0;
        auto nuestra = [&] {
            Tiempos r;
            QElapsedTimer t;
            t.start();
            sales::TFAlbaranesVentas v(dm);
            v.show();
            QCoreApplication::processEvents();
            v.repaint();
            r.abrir = double(t.nsecsElapsed()) / 1e6;
            ultimo = int(v.cabecera()["ALBARAN"].asInt());
            forma = formaDe(v);
            lineas = v.lineas().recordCount();
            t.restart();
            v.navegador()->run(ui::DbNavigator::First);
            QCoreApplication::processEvents();
            v.repaint();
            r.ida = double(t.nsecsElapsed()) / 1e6;
            t.restart();
            v.navegador()->run(ui::DbNavigator::Last);
            QCoreApplication::processEvents();
            v.repaint();
            r.vuelta = double(t.nsecsElapsed()) / 1e6;
            v.accept();
            return r;
        };
        // The first round, on a cold cache, is printed and not counted; the
        // reference needs the window's form, so ours goes first there. Then
        // the side going first takes turns.
        const Tiempos frio = nuestra();
        referenciaAlbaranes(rdb, forma);
        for (int ronda = 0; ronda < kRondas; ++ronda) {
            Tiempos r, s;
            if (ronda % 2 == 0) {
                s = referenciaAlbaranes(rdb, forma);
                r = nuestra();
            } else {
                r = nuestra();
                s = referenciaAlbaranes(rdb, forma);
            }
            abrir.push_back(r.abrir);
            ida.push_back(r.ida);
            vuelta.push_back(r.vuelta);
            refAbrir.push_back(s.abrir);
            refIda.push_back(s.ida);
            refVuelta.push_back(s.vuelta);
            // The two sides ran next to each other: their ratio leaves out
            // how the machine's load drifts from round to round.
            proporcion.push_back((r.abrir + r.vuelta) / (s.abrir + s.vuelta));
        }
        DM = nullptr;
        std::printf(
            "%lld albaranes; el último, %d, con %d líneas; mediana de %d rondas (entre paréntesis la "
            "primera, en frío, no contada)\n",
            static_cast<long long>(total), ultimo, lineas, kRondas);
        std::printf("  ventana de Qt sencilla de %dx%d con %d cajas y la tabla de las líneas, OO API\n",
                    forma.tamano.width(), forma.tamano.height(), forma.cajas);
        std::printf("                                  ventana           referencia\n");
        std::printf("  abrir en el último              %8.1f ms (%6.1f)  %8.1f ms\n", mediana(abrir), frio.abrir,
                    mediana(refAbrir));
        std::printf("  al primero                      %8.1f ms (%6.1f)  %8.1f ms\n", mediana(ida), frio.ida,
                    mediana(refIda));
        std::printf("  al último                       %8.1f ms (%6.1f)  %8.1f ms\n\n", mediana(vuelta), frio.vuelta,
                    mediana(refVuelta));
        // Opening on the last note and coming back to it, against the plain
        // window that reads and paints the same: the median of the rounds' ratios.
        ref::printRatio("delivery-note-window", mediana(proporcion), 1, 1.5);
    } catch (const ref::FbException& e) {
        std::fprintf(stderr, "%s\n", ref::message(e).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
