// The article lookup window opening on a code:
//   bench_articulos DATABASE ARTICLES
// Each round opens TVLocArt with Localiza on a code in the middle of the
// table and takes the time until the window shows, positioned, with its
// article list painted and the stock, equivalents and serials of that
// article read; the first round opens the window's tables (later ones find
// them open, as the program's one window does). The reference does the
// same on the OO API and plain Qt: the page of articles from the code on
// (as many rows as the list holds once painted) read into a plain model
// and painted in a plain table view of the list's size, and the article's
// warehouse rows, its equivalence group and its serials read.

#include "../common/fb_reference.h"
#include "../common/rounds.h"

#include "articles/article_lookup.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/table_dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Whether a widget has been painted since `pintado` was last cleared.
class Pintura : public QObject {
public:
    explicit Pintura(QWidget* w) : w_(w) { w->installEventFilter(this); }
    bool pintado = false;
    // Paints it now unless the pending events already did.
    void acaba() {
        QCoreApplication::processEvents();
        if (!pintado) w_->repaint();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) pintado = true;
        return false;
    }

private:
    QWidget* w_;
};

// The statements stay prepared between rounds, as the window's do.
double referenciaAbrir(ref::Db& rdb, std::map<std::string, std::unique_ptr<ref::Stmt>>& preparadas,
                       const QString& codigo, int filas, QStandardItemModel& modelo, Pintura& pintura) {
    QElapsedTimer t;
    t.start();
    pintura.pintado = false;
    ref::ITransaction* tr = rdb.start(true);
    qint64 sink = 0;
    auto lee = [&](const char* sql, const QString& valor, int tope, QStandardItemModel* m) {
        std::unique_ptr<ref::Stmt>& preparada = preparadas[sql];
        if (!preparada) preparada = std::make_unique<ref::Stmt>(rdb, tr, sql);
        ref::Stmt& q = *preparada;
        q.setText(0, valor);
        q.open(tr);
        if (m) {
            m->clear();
            m->setColumnCount(int(q.columns()));
        }
        for (int n = 0; n < tope && q.fetch(); ++n) {
            if (!m) {
                for (unsigned k = 0; k < q.columns(); ++k) sink += q.isNull(k) ? 0 : q.textAt(k).size();
                continue;
            }
            QList<QStandardItem*> fila;
            for (unsigned k = 0; k < q.columns(); ++k) fila << new QStandardItem(q.isNull(k) ? QString() : q.textAt(k));
            m->appendRow(fila);
        }
        q.close();
    };
    lee("SELECT * FROM ARTICULOS WHERE CODIGO_ARTICULO >= ? ORDER BY CODIGO_ARTICULO", codigo, filas, &modelo);
    lee("SELECT * FROM ALMACENES WHERE CODIGO_ARTICULO = ?", codigo, 100, nullptr);
    lee("SELECT * FROM ARTICULOS WHERE EQUIVALENCIA = (SELECT EQUIVALENCIA FROM ARTICULOS WHERE CODIGO_ARTICULO = ?)",
        codigo, 100, nullptr);
    lee("SELECT * FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = ?", codigo, 100, nullptr);
    ref::Db::commit(tr);
    pintura.acaba();
    if (sink == -1) std::printf(" ");
    return double(t.nsecsElapsed()) / 1e6;
}

using bench::mediana;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_articulos BASE ARTICULOS\n");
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
    ref::Db rdb(p.connectionString(), p.user, p.password);

    articles::TVLocArt w;
    Pintura nuestra(w.gridArticulos()->viewport());
    QStandardItemModel modeloRef;
    QTableView vistaRef;
    vistaRef.setModel(&modeloRef);
    Pintura suya(vistaRef.viewport());
    std::map<std::string, std::unique_ptr<ref::Stmt>> preparadas;
    std::vector<double> abrir, referencia;
    double frio = 0;
    int filas = 0;
    bool bien = true;
    for (int ronda = 0; ronda < 9; ++ronda) {
        // Codes of articles on file whatever their number: past the last
        // one the window stands on the nearest.
        const QString codigo = QString("A%1").arg((n / 2 + ronda * 997 - 1) % n + 1, 7, 10, QChar('0'));
        QElapsedTimer t;
        QTimer::singleShot(0, &w, [&] {
            nuestra.acaba();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            bien = bien && w.TArt->fieldByName("CODIGO_ARTICULO").asString() == codigo;
            filas = w.gridArticulos()->model()->rowCount();
            if (ronda == 0) frio = ms;
            else abrir.push_back(ms);
            if (ronda == 0) {
                vistaRef.resize(w.gridArticulos()->size());
                vistaRef.show();
            }
            w.done(2);
        });
        nuestra.pintado = false;
        t.start();
        w.Localiza(codigo);
        if (ronda > 0)
            referencia.push_back(referenciaAbrir(rdb, preparadas, codigo, std::max(1, filas), modeloRef, suya));
        else referenciaAbrir(rdb, preparadas, codigo, std::max(1, filas), modeloRef, suya);
    }
    std::printf(
        "%d artículos; abrir en un código hasta la lista pintada (%d filas): %.1f ms la primera vez (abre las "
        "tablas), mediana %.1f ms después; OO API y Qt sin más %.1f ms%s\n",
        n, filas, frio, mediana(abrir), mediana(referencia), bien ? "" : "  (¡posición equivocada!)");
    ref::printRatio("article-lookup-open", mediana(abrir), mediana(referencia), 2);
    return bien ? 0 : 1;
}
