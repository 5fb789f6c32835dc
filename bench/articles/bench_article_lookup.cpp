// The article lookup window opening on a code:
//   bench_articulos DATABASE ARTICLES
// Each round opens TVLocArt with Localiza on a code in the middle of the
// table and takes the time until the window shows, positioned, with the
// stock, equivalents and serials of that article; the first round opens
// the window's tables (later ones find them open, as the program's one
// window does). The reference reads the same on the OO API: the page of
// articles from the code on, the article's warehouse rows, its
// equivalence group and its serials.

#include "../common/fb_reference.h"

#include "articles/article_lookup.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/table_dataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double referenciaAbrir(ref::Db& rdb, const QString& codigo) {
    QElapsedTimer t;
    t.start();
    ref::ITransaction* tr = rdb.start(true);
    qint64 sink = 0;
    auto lee = [&](const char* sql, const QString& valor, int filas) {
        ref::Stmt q(rdb, tr, sql);
        q.setText(0, valor);
        q.open(tr);
        for (int n = 0; n < filas && q.fetch(); ++n)
            for (unsigned k = 0; k < q.columns(); ++k) sink += q.isNull(k) ? 0 : q.textAt(k).size();
        q.close();
    };
    lee("SELECT FIRST 200 * FROM ARTICULOS WHERE CODIGO_ARTICULO >= ? ORDER BY CODIGO_ARTICULO", codigo, 200);
    lee("SELECT * FROM ALMACENES WHERE CODIGO_ARTICULO = ?", codigo, 100);
    lee("SELECT * FROM ARTICULOS WHERE EQUIVALENCIA = (SELECT EQUIVALENCIA FROM ARTICULOS WHERE CODIGO_ARTICULO = ?)",
        codigo, 100);
    lee("SELECT * FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = ?", codigo, 100);
    ref::Db::commit(tr);
    if (sink == -1) std::printf(" ");
    return double(t.nsecsElapsed()) / 1e6;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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
    std::vector<double> abrir, referencia;
    double frio = 0;
    bool bien = true;
    for (int ronda = 0; ronda < 8; ++ronda) {
        const QString codigo = QString("A%1").arg(n / 2 + ronda * 997, 7, 10, QChar('0'));
        QElapsedTimer t;
        QTimer::singleShot(0, &w, [&] {
            const double ms = double(t.nsecsElapsed()) / 1e6;
            bien = bien && w.TArt->fieldByName("CODIGO_ARTICULO").asString() == codigo;
            if (ronda == 0) frio = ms;
            else abrir.push_back(ms);
            w.done(2);
        });
        t.start();
        w.Localiza(codigo);
        referencia.push_back(referenciaAbrir(rdb, codigo));
    }
    std::printf(
        "%d artículos; abrir en un código: %.1f ms la primera vez (abre las tablas), mediana %.1f ms "
        "después; OO API %.1f ms%s\n",
        n, frio, mediana(abrir), mediana(referencia), bien ? "" : "  (¡posición equivocada!)");
    ref::printRatio("article-lookup-open", mediana(abrir), mediana(referencia), 2);
    return bien ? 0 : 1;
}
