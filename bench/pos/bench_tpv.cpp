// The till's two timed paths on an embedded database: a sale of 10 lines
// saved (each line its own transaction with stock, sales and totals), its
// payment row written and its ticket printed to PDF; and the article
// buttons of a family of 500 articles filled. Over TCP (--server), the
// round trips of a sale of 5 lines and its payment, against the fewest the
// same writes need with a commit per post.
//   bench_tpv BASE [--veces N] [--server HOST/PORT --password PW]
// BASE: a current database prepared by bench/pos/run.

#include "common/parameters.h"
#include "pos/data_module.h"
#include "pos/main_window.h"
#include "pos/printing.h"
#include "pos/settings.h"
#include "platform/db/environment.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/render.h"
#include "platform/ui/messages.h"

#include "../common/fb_reference.h"
#include "../common/report_error.h"
#include "../common/tcp_segments.h"
#include "../common/till_line.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

class Respuestas : public ui::Responder {
public:
    ui::Answer respond(const ui::Message& m) override {
        return {m.buttons.isEmpty() ? ui::Result::Ok : m.buttons.first(), m.value};
    }
};

void informa(const char* que, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-46s mediana %7.1f ms  mínimo %7.1f ms  máximo %7.1f ms  (%zu veces)\n", que, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
}

// The sale the statement-count test makes: five lines, the totals shown,
// the payment written, the next ticket begun.
void vendeCinco(pos::TDM& dm, const std::function<void(const char*)>& paso) {
    for (int i = 0; i < 5; ++i) {
        dm.TLin.append();
        dm.TLin["UNIDADES"].setAsDouble(1);
        dm.TLin["CODIGO_RECAMBIO"].setAsString(QString("BENCH-%1").arg(i));
        dm.TLin["DESCRIPCION"].setAsString(QString("Artículo %1").arg(i));
        dm.TLin["PRECIO"].setAsMoney(10);
        dm.TLin.post();
        paso("línea");
    }
    pos::PagoTiquet pago;
    pago.ImporteTotal = pago.ImporteRecibido = dm.qTotales().SumImporteIVA;
    paso("totales");
    dm.GuardaTiquet(pago);
    paso("pago");
    dm.NuevoTiquet();
    paso("tíquet nuevo");
}

// Round trips of a sale over TCP: ours, and the fewest the same writes
// need with a commit per post (the next ticket's number read, each line
// with its stock, sales and the day's totals as one block, the payment as
// one statement, each in its own transaction), on an invoice of its own.
int idasYVueltas(pos::TDM& dm, const db::ConnectionParams& p, int puerto, int ventas) {
    dm.NuevoTiquet();
    vendeCinco(dm, [](const char*) {});  // warm: statements prepared, the day's sum known
    std::vector<std::pair<const char*, qint64>> pasos;
    qint64 antes = bench::segmentsTo(puerto);
    vendeCinco(dm, [&](const char* que) {
        const qint64 ahora = bench::segmentsTo(puerto);
        pasos.push_back({que, ahora - antes});
        antes = ahora;
    });

    ref::Db rdb(p.connectionString(), p.user, p.password);
    ref::ITransaction* prep = rdb.start(false);
    const int factura = 900000;
    ref::Stmt cabecera(rdb, prep,
                       "UPDATE OR INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FECHA, NOMBRE) "
                       "VALUES ('01', ?, CURRENT_DATE - 1, 'CLIENTE TPV') MATCHING (SERIE_FACTURA, FACTURA)");
    cabecera.setInt(0, factura);
    cabecera.execute(prep);
    ref::Stmt siguiente(rdb, prep,
                        "SELECT COALESCE(MAX(TICKET), 1) + 1 FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = '01' "
                        "AND FACTURA = ?");
    ref::Stmt linea(
        rdb, prep,
        "EXECUTE BLOCK (F INTEGER = ?, T INTEGER = ?, A CODIGO_ARTICULO_DMN = ?) AS BEGIN "
        "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, TICKET, CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, "
        "PRECIO, BRUTO, IMPORTE) VALUES ('01', :F, :T, :A, :A, 1, 10, 10, 10); "
        "UPDATE ARTICULOS SET VENTAS_UNIDADES = COALESCE(VENTAS_UNIDADES, 0) + 1, "
        "VENTAS_PESETAS = COALESCE(VENTAS_PESETAS, 0) + 10 WHERE CODIGO_ARTICULO = :A; "
        "UPDATE ALMACENES SET STOCK = COALESCE(STOCK, 0) - 1 WHERE ALMACEN = '01' AND CODIGO_ARTICULO = :A; "
        "IF (ROW_COUNT = 0) THEN INSERT INTO ALMACENES (ALMACEN, CODIGO_ARTICULO, STOCK) VALUES ('01', :A, -1); "
        "UPDATE CABECERAS_FACTURAS SET BRUTO = COALESCE(BRUTO, 0) + 10, "
        "BASE_IMPONIBLE = COALESCE(BASE_IMPONIBLE, 0) + 10, CUOTA_IVA = COALESCE(CUOTA_IVA, 0) + 2.1, "
        "LIQUIDO = COALESCE(LIQUIDO, 0) + 12.1 WHERE SERIE_FACTURA = '01' AND FACTURA = :F; END");
    ref::Stmt pago(rdb, prep,
                   "UPDATE OR INSERT INTO TIQUETS (SERIE_FACTURA, FACTURA, TICKET, USUARIO, TIPO_PAGO, IMPORTE, "
                   "EFECTIVO, CAMBIO, FECHAHORA) VALUES ('01', ?, ?, 'BENCH', 'Efectivo', 60.5, 60.5, 0, "
                   "CURRENT_TIMESTAMP) MATCHING (SERIE_FACTURA, FACTURA, TICKET)");
    ref::Db::commit(prep);
    auto ventaMinima = [&] {
        ref::ITransaction* t = rdb.start(true);
        siguiente.setInt(0, factura);
        siguiente.execute(t);
        const qint64 ticket = siguiente.intAt(0);
        ref::Db::commit(t);
        for (int i = 0; i < 5; ++i) {
            t = rdb.start(false);
            linea.setInt(0, factura);
            linea.setInt(1, ticket);
            linea.setText(2, QString("BENCH-%1").arg(i));
            linea.execute(t);
            ref::Db::commit(t);
        }
        t = rdb.start(false);
        pago.setInt(0, factura);
        pago.setInt(1, ticket);
        pago.execute(t);
        ref::Db::commit(t);
    };
    ventaMinima();
    // The sides take turns sale by sale; each one's segments are its own,
    // the other attachment being idle meanwhile.
    qint64 segNuestro = 0, segMinimo = 0, nsNuestro = 0, nsMinimo = 0;
    auto mide = [&](const std::function<void()>& venta, qint64& segmentos, qint64& ns) {
        const qint64 antes = bench::segmentsTo(puerto);
        QElapsedTimer t;
        t.start();
        venta();
        ns += t.nsecsElapsed();
        segmentos += bench::segmentsTo(puerto) - antes;
    };
    for (int v = 0; v < ventas; ++v) {
        mide([&] { vendeCinco(dm, [](const char*) {}); }, segNuestro, nsNuestro);
        mide(ventaMinima, segMinimo, nsMinimo);
    }
    const double nuestro = double(segNuestro) / ventas, minimo = double(segMinimo) / ventas;

    std::printf("venta de 5 líneas y su pago, servidor (TCP), %d ventas\n", ventas);
    std::printf("  idas y vueltas por venta: TPV %.1f, OO API lo mínimo (un bloque por línea) %.1f\n", nuestro, minimo);
    std::printf("  tiempo por venta: TPV %.2f ms, OO API lo mínimo %.2f ms\n", nsNuestro / 1e6 / ventas,
                nsMinimo / 1e6 / ventas);
    std::printf("  una venta, paso a paso:");
    for (const auto& [que, n] : pasos) std::printf(" %s %lld,", que, static_cast<long long>(n));
    std::printf("\n");
    ref::printRatio("till-sale-round-trips", nuestro, minimo, 1.5);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_tpv BASE [--veces N] [--server HOST/PUERTO --password CLAVE]\n");
        return 2;
    }
    db::prepareEnvironment(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir programa;
    qputenv("BRENVO_HOME", programa.path().toLocal8Bit());
    QApplication app(argc, argv);
    Respuestas respuestas;
    ui::Messages::setResponder(&respuestas);
    int veces = 20;
    db::ConnectionParams p;
    p.database = QString::fromLocal8Bit(argv[1]);
    p.user = "SYSDBA";
    for (int i = 2; i + 1 < argc; i += 2) {
        const QString a = argv[i], v = QString::fromLocal8Bit(argv[i + 1]);
        if (a == "--veces") veces = v.toInt();
        else if (a == "--server") {
            p.server = v.section('/', 0, 0);
            p.port = v.section('/', 1, 1).toInt();
        } else if (a == "--password") p.password = v;
    }
    bench::ajustesTPV();

    pos::TDM dm;
    dm.DatabaseMAESTROS.open(p);
    dm.CargaIVA();
    dm.AbreDatasets();
    if (p.port > 0) {
        try {
            return idasYVueltas(dm, p, p.port, veces);
        } catch (...) {
            return bench::informaError();
        }
    }
    pos::ImpresionTPV().imprime = [&](const report::PreparedReport& r) {
        report::writePdf(r, programa.filePath("tiquet.pdf"), r.title);
    };
    std::vector<double> venta;
    for (int v = 0; v < veces; ++v) {
        QElapsedTimer t;
        t.start();
        dm.NuevoTiquet();
        for (int i = 0; i < 10; ++i) {
            dm.TLin.append();
            dm.TLin["UNIDADES"].setAsDouble(1 + i % 3);
            dm.TLin["CODIGO_RECAMBIO"].setAsString(QString("BENCH-%1").arg(i));
            dm.TLin["DESCRIPCION"].setAsString(QString("Artículo %1").arg(i));
            dm.TLin["PRECIO"].setAsMoney(9.99 + i);
            dm.TLin.post();
        }
        pos::PagoTiquet pago;
        pago.ImporteTotal = dm.qTotales().SumImporteIVA;
        pago.ImporteRecibido = pago.ImporteTotal;
        dm.GuardaTiquet(pago);
        pos::ImpresionTPV().imprime(pos::PreparaDocumento(dm, "TiquetEfectivo01.fr3"));
        venta.push_back(t.nsecsElapsed() / 1e6);
    }
    informa("Venta de 10 líneas, pago y tiquet en PDF", venta);

    // A line's save, with the ticket's totals the window then shows, as the
    // day goes on: a till on a day just begun beside
    // this one, whose day holds 20,000 more lines (another till's, written
    // behind its back, so its first save reads them once, untimed). Their
    // lines alternate, so that what the machine's disk does meanwhile falls
    // on both sides alike: with forced writes a line's time is mostly its
    // commit's synchronous writes.
    pos::TDM otroDia;
    otroDia.Hoy = [] { return QDate::currentDate().addDays(1); };
    otroDia.DatabaseMAESTROS.open(p);
    otroDia.CargaIVA();
    otroDia.AbreDatasets();
    {
        db::Connection otra;
        otra.open(p);
        db::Transaction t(otra);
        t.start();
        db::Query q(otra, t,
                    "INSERT INTO LINEAS_FACTURAS (SERIE_FACTURA, FACTURA, TICKET, CODIGO_RECAMBIO, DESCRIPCION, "
                    "UNIDADES, PRECIO, BRUTO, IMPORTE) VALUES (:SERIE, :FACTURA, :TICKET, 'BENCH-1', 'Otra caja', 1, "
                    "9.99, 9.99, 9.99)");
        for (int i = 0; i < 20000; ++i) {
            q.setParams({{"SERIE", dm.vSerieFactura}, {"FACTURA", dm.vFacturaTiquet}, {"TICKET", 100000 + i / 5}});
            q.execute();
        }
        db::Query::exec(otra,
                        "UPDATE CABECERAS_FACTURAS SET BRUTO = BRUTO + 199800 WHERE SERIE_FACTURA = :SERIE "
                        "AND FACTURA = :FACTURA",
                        {{"SERIE", dm.vSerieFactura}, {"FACTURA", dm.vFacturaTiquet}}, &t);
        t.commit();
    }
    const auto linea = bench::lineaTiquet;
    otroDia.NuevoTiquet();
    dm.NuevoTiquet();
    linea(otroDia, 0);
    const double primera = linea(dm, 0);
    std::vector<double> inicio, tarde;
    for (int i = 1; i <= 50; ++i) {
        // Which side goes first changes too.
        if (i % 2) inicio.push_back(linea(otroDia, i));
        tarde.push_back(linea(dm, i));
        if (!(i % 2)) inicio.push_back(linea(otroDia, i));
    }
    informa("Línea al empezar el día", inicio);
    informa("Línea con 20.000 líneas más en el día", tarde);
    std::printf("(la primera tras la otra caja, que lee sus líneas una vez: %.1f ms)\n", primera);
    std::sort(inicio.begin(), inicio.end());
    std::sort(tarde.begin(), tarde.end());
    std::printf("ratio till-line-day-growth %.2f goal 1.2\n", tarde[tarde.size() / 2] / inicio[inicio.size() / 2]);

    pos::TMain ventana;
    ventana.dm().DatabaseMAESTROS.open(p);
    ventana.resize(1366, 768);
    ventana.show();
    std::vector<double> familia;
    for (int v = 0; v < veces; ++v) {
        QElapsedTimer t;
        t.start();
        ventana.CargaArticulosFamilia("Banco");
        QApplication::processEvents();
        familia.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("(%d botones)\n", ventana.ilbProductos->count());
    informa("Botones de una familia de 500 artículos", familia);
    ui::Messages::setResponder(nullptr);
    return 0;
}
