// The repair listing as a user runs it: the selection window, "Imprimir",
// the "Standard" template chosen with "Generar PDF", about 1,000 pages
// written; the time from the press to the written PDF and the peak memory.
// Beside it the Firebird OO API reading the same rows (the rebuilt
// statement with the same parameters), the floor the listing stands on.
//   bench/listings/run   (or: BRENVO_HOME=<folder with the templates> bench_listados <database>)

#include "common/parameters.h"
#include "core/output/document_output.h"
#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "datamodule/dm.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "selection/repair_listing.h"

#include "../common/fb_reference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <sys/resource.h>

#include <cstdio>

namespace {

// Picks "Standard" with only "Generar PDF" once the chooser shows.
void respondeSelector(TFSelInformeFormato* s) {
    if (!s->isVisible()) {
        QTimer::singleShot(5, s, [s] { respondeSelector(s); });
        return;
    }
    for (TSalidaImpresion o : {tsiPantalla, tsiImpresora, tsiEMAIL, tsiExportacion}) s->boton(o)->setChecked(false);
    s->boton(tsiPDF)->setChecked(true);
    for (QToolButton* b : s->botonesFormato())
        if (b->text() == "Standard") return b->click();
    std::fprintf(stderr, "no está el formato Standard\n");
    s->reject();
}

double peakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_listados <base de datos>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    db::prepareEnvironment(QString());
    QApplication app(argc, argv);
    db::ConnectionParams p;
    p.database = QString::fromLocal8Bit(argv[1]);
    p.user = "SYSDBA";
    ParametrosUsuario.Usuario = "SYSDBA";

    TDM dm;
    dm.DatabaseMAESTROS.open(p);
    output::SalidaDocumentos& salida = output::SalidaDocumentos::instancia();
    salida.servicios.conexion = &dm.DatabaseMAESTROS;
    salida.servicios.abreFichero = [](const QString&) {};
    salida.abrirPdfTrasExportar = false;

    QElapsedTimer t;
    double ours = 0;
    QString pdf;
    {
        seleccion::TFSelReparaciones v(dm);
        v.setCarpetaFormatos(output::formatosInformes() + "Reparaciones/");
        TFSelInformeFormato* sel = &v.selector();
        QTimer::singleShot(0, sel, [sel] { respondeSelector(sel); });
        t.start();
        v.botonImprimir()->click();
        ours = t.nsecsElapsed() / 1e9;
        pdf = output::carpetaAplicacion("Documentos PDF", false) + v.ultimoListado();
    }
    const double memoria = peakMb();
    if (!QFileInfo::exists(pdf)) {
        std::fprintf(stderr, "no se ha escrito el PDF %s\n", qPrintable(pdf));
        return 1;
    }
    std::printf("listado a PDF: %.2f s, %.1f MB en disco, memoria máxima %.0f MB\n", ours, QFileInfo(pdf).size() / 1e6,
                memoria);

    // The same rows on the OO API: the template's statement as the window
    // rebuilt it (the three repair types ticked at start).
    ref::Db rdb(p.connectionString(), p.user, p.password);
    Firebird::ITransaction* tr = rdb.start(true);
    t.restart();
    qint64 filas = 0;
    {
        ref::Stmt s(rdb, tr,
                    "SELECT R.NUMERO, R.F_ENTRADA, R.NOMBRE, R.TIPO_APARATO, R.MARCA, R.MODELO, R.PROCESO, "
                    "COALESCE(P.DESCRIPCION, 'Proceso ' || R.PROCESO) AS NOMBRE_PROCESO, R.OPERARIO, "
                    "R.TIPO_REPARACION, R.F_LIQUIDO, R.G_LIQUIDO FROM REPARACIONES R "
                    "LEFT JOIN PROCESOS P ON P.TAG = R.PROCESO WHERE (R.TIPO_REPARACION IN ('1','2','3')) "
                    "ORDER BY R.PROCESO, R.NUMERO");
        s.open(tr);
        double suma = 0;
        while (s.fetch()) {
            ++filas;
            suma += s.doubleAt(10);
            (void)s.textAt(2);
        }
        std::printf("OO API: %lld filas leídas (suma %.2f)\n", qlonglong(filas), suma);
    }
    ref::Db::commit(tr);
    const double reference = t.nsecsElapsed() / 1e9;
    std::printf("OO API: %.3f s\n", reference);
    // The aims are absolute (30 s, 500 MB); as ratios against this run's reference.
    ref::printRatio("listing-pdf", ours, reference, reference > 0 ? 30 / reference : 0);
    std::printf("ratio listing-memory %.2f goal 1\n", memoria / 500);
    return 0;
}
