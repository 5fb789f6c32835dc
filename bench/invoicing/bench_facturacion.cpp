// Batch invoicing of delivery notes as its window runs it (one change per
// invoice: the notes locked and read again, the invoice's header, heading
// and copied lines through the invoice line rules, totals and due dates,
// the notes' marks), on series A; beside it the same rows written straight
// on the OO API on series B, one transaction per invoice. Embedded: the
// time per invoice against a statement a row, the notes cut into rounds of
// whole invoices, each round run by both sides in alternated order, the
// median of the rounds' ratios; over TCP: round trips per invoice (the
// data segments this process sends to the server, TCP_INFO), which is one
// per statement the client library cannot defer, against the fewest: one
// block an invoice.
//   bench_facturacion BASE [--server HOST/PORT --password PW] [--rounds N [--round K]]
// With --round, only the round K of N (from 0), so that bench/invoicing/run
// takes turns at two databases.
// BASE: a current database prepared by bench/invoicing/run.

#include "common/parameters.h"
#include "datamodule/dm.h"
#include "invoicing/batch_invoicing.h"
#include "platform/db/connection.h"
#include "platform/db/environment.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include "../common/fb_reference.h"
#include "../common/module_saves.h"
#include "../common/tcp_segments.h"
#include "../common/rounds.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

struct NotaRef {
    qint64 albaran;
    QString nombre;
};

// The window's list of series A.
std::vector<invoicing::AlbaranAFacturar> notasSerieA(TDM& dm) {
    invoicing::FiltroAlbaranes filtro;
    filtro.primeraSerie = "A";
    filtro.ultimaSerie = "A";
    const invoicing::Seleccion s = invoicing::SeleccionAlbaranes(filtro);
    std::vector<invoicing::AlbaranAFacturar> filas;
    {
        db::Query q(dm.DatabaseMAESTROS, s.sql);
        q.setParams(s.params);
        q.execute();
        while (q.next())
            filas.push_back({int(q.value("ALBARAN").asInt()), q.value("SERIE_FACTURA").asString(),
                             q.value("NOMBRE").asString(), q.value("TIPO_RE").asString(),
                             q.value("CODIGO_ENVIO").asString()});
        q.close();
    }
    return filas;
}

// The same invoices written straight on the OO API, on series B: a
// statement a row embedded, the fewest exchanges over TCP.
struct Referencia {
    Referencia(const db::ConnectionParams& p, bool porTcp)
        : tcp(porTcp),
          rdb(p.connectionString(), p.user, p.password),
          prep(rdb.start(false)),
          lista(rdb, prep,
                "SELECT ALBARAN, NOMBRE FROM CABECERAS_ALBARANES WHERE SERIE_FACTURA = 'B' AND "
                "FACTURADA = FALSE ORDER BY SERIE_FACTURA, NOMBRE, TIPO_RE, ALBARAN"),
          numero(rdb, prep, "EXECUTE PROCEDURE GET_NUMERO_SERIE_DOCUMENTO('FACTURA VENTAS', 'B')"),
          ficha(rdb, prep, "SELECT RAZON_SOCIAL, FORMA_PAGO, NIF, TIPO_IVA FROM CLIENTES WHERE NOMBRE = ?"),
          bloquea(rdb, prep, "SELECT FACTURADA, FECHA FROM CABECERAS_ALBARANES WHERE ALBARAN = ? WITH LOCK"),
          // The note's lines by its index, then sorted: walking the key's
          // index in order would pass every note's lines.
          lineas(rdb, prep,
                 "SELECT CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO, BRUTO, DESCUENTO, IMPORTE "
                 "FROM LINEAS_ALBARANES WHERE ALBARAN = ? "
                 "PLAN SORT (LINEAS_ALBARANES INDEX (IDX_LINEAS_ALBARANES)) ORDER BY ID"),
          cabecera(rdb, prep,
                   "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FECHA, NOMBRE, RAZON_SOCIAL, "
                   "FORMA_PAGO, NIF, TIPO_IVA, TIPO_RE, ALMACEN, PAGADA, BRUTO) "
                   "VALUES ('B', ?, CURRENT_DATE, ?, ?, ?, ?, ?, '0', '01', FALSE, 0)"),
          titulo(rdb, prep,
                 "INSERT INTO LINEAS_FACTURAS (ID, SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, DESCRIPCION, "
                 "REPARACION) VALUES (NEXT VALUE FOR LINEAS_FACTURAS_ID_GEN, 'B', ?, '***************', ?, ?)"),
          linea(rdb, prep,
                "INSERT INTO LINEAS_FACTURAS (ID, SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, DESCRIPCION, "
                "UNIDADES, PRECIO, BRUTO, DESCUENTO, IMPORTE, REPARACION) "
                "VALUES (NEXT VALUE FOR LINEAS_FACTURAS_ID_GEN, 'B', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          ventas(rdb, prep,
                 "UPDATE ARTICULOS SET VENTAS_UNIDADES = COALESCE(VENTAS_UNIDADES, 0) + ?, "
                 "VENTAS_PESETAS = COALESCE(VENTAS_PESETAS, 0) + ? WHERE CODIGO_ARTICULO = ?"),
          marca(rdb, prep, "UPDATE CABECERAS_ALBARANES SET FACTURADA = TRUE, FACTURA = ? WHERE ALBARAN = ?"),
          totales(rdb, prep,
                  "UPDATE CABECERAS_FACTURAS SET IVA = 21, RE = 0, BRUTO = ?, BASE_IMPONIBLE = ?, "
                  "CUOTA_IVA = ?, CUOTA_RE = 0, LIQUIDO = ? WHERE SERIE_FACTURA = 'B' AND FACTURA = ?"),
          vencimiento(rdb, prep,
                      "INSERT INTO FACTURAS_CLIENTES_VENCIMIENTOS (ID, SERIE, NUMERO, NEFECTO, VENCIMIENTO, "
                      "IMPORTE) VALUES (NEXT VALUE FOR FACTURAS_CLI_VEN_ID_GEN, 'B', ?, 1, CURRENT_DATE, ?)"),
          // The fewest exchanges: the same rows as one block an invoice (the
          // customer's notes of series B locked, read and written, the
          // number, the card, the totals and the instalment), started and
          // committed: 3 round trips.
          bloque(rdb, prep,
                 "EXECUTE BLOCK (P_NOMBRE TYPE OF COLUMN CLIENTES.NOMBRE = ?) AS "
                 "DECLARE N INTEGER; DECLARE OK BOOLEAN; DECLARE A INTEGER; DECLARE BRUTO NUMERIC(18,4) = 0; "
                 "DECLARE CUOTA NUMERIC(18,4); DECLARE RS TYPE OF COLUMN CLIENTES.RAZON_SOCIAL; "
                 "DECLARE FP TYPE OF COLUMN CLIENTES.FORMA_PAGO; DECLARE NIF TYPE OF COLUMN CLIENTES.NIF; "
                 "DECLARE TI TYPE OF COLUMN CLIENTES.TIPO_IVA; DECLARE C TYPE OF CODIGO_ARTICULO_DMN; "
                 "DECLARE D TYPE OF COLUMN LINEAS_FACTURAS.DESCRIPCION; DECLARE U TYPE OF CANTIDAD_DMN; "
                 "DECLARE PR TYPE OF MONEDA_DMN; DECLARE BR TYPE OF MONEDA_DMN; "
                 "DECLARE DS TYPE OF PORCENTAJE_DMN; DECLARE IM TYPE OF MONEDA_DMN; BEGIN "
                 "EXECUTE PROCEDURE GET_NUMERO_SERIE_DOCUMENTO('FACTURA VENTAS', 'B') RETURNING_VALUES N, OK; "
                 "SELECT RAZON_SOCIAL, FORMA_PAGO, NIF, TIPO_IVA FROM CLIENTES WHERE NOMBRE = :P_NOMBRE "
                 "INTO RS, FP, NIF, TI; "
                 "INSERT INTO CABECERAS_FACTURAS (SERIE_FACTURA, FACTURA, FECHA, NOMBRE, RAZON_SOCIAL, "
                 "FORMA_PAGO, NIF, TIPO_IVA, TIPO_RE, ALMACEN, PAGADA, BRUTO) VALUES ('B', :N, CURRENT_DATE, "
                 ":P_NOMBRE, :RS, :FP, :NIF, :TI, '0', '01', FALSE, 0); "
                 "FOR SELECT ALBARAN FROM CABECERAS_ALBARANES WHERE SERIE_FACTURA = 'B' AND NOMBRE = "
                 ":P_NOMBRE AND FACTURADA = FALSE ORDER BY ALBARAN WITH LOCK INTO A DO BEGIN "
                 "INSERT INTO LINEAS_FACTURAS (ID, SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, DESCRIPCION, "
                 "REPARACION) VALUES (NEXT VALUE FOR LINEAS_FACTURAS_ID_GEN, 'B', :N, '***************', "
                 "'Albarán Nº: ' || :A, -:A); "
                 "FOR SELECT CODIGO_RECAMBIO, DESCRIPCION, UNIDADES, PRECIO, BRUTO, DESCUENTO, IMPORTE "
                 "FROM LINEAS_ALBARANES WHERE ALBARAN = :A "
                 "PLAN SORT (LINEAS_ALBARANES INDEX (IDX_LINEAS_ALBARANES)) ORDER BY ID "
                 "INTO C, D, U, PR, BR, DS, IM DO BEGIN "
                 "INSERT INTO LINEAS_FACTURAS (ID, SERIE_FACTURA, FACTURA, CODIGO_RECAMBIO, DESCRIPCION, "
                 "UNIDADES, PRECIO, BRUTO, DESCUENTO, IMPORTE, REPARACION) VALUES (NEXT VALUE FOR "
                 "LINEAS_FACTURAS_ID_GEN, 'B', :N, :C, :D, :U, :PR, :BR, :DS, :IM, -:A); "
                 "UPDATE ARTICULOS SET VENTAS_UNIDADES = COALESCE(VENTAS_UNIDADES, 0) + :U, "
                 "VENTAS_PESETAS = COALESCE(VENTAS_PESETAS, 0) + :IM WHERE CODIGO_ARTICULO = :C; "
                 "BRUTO = BRUTO + IM; END "
                 "UPDATE CABECERAS_ALBARANES SET FACTURADA = TRUE, FACTURA = :N WHERE ALBARAN = :A; END "
                 "CUOTA = ROUND(BRUTO * 21 / 100.00, 4); "
                 "UPDATE CABECERAS_FACTURAS SET IVA = 21, RE = 0, BRUTO = :BRUTO, BASE_IMPONIBLE = :BRUTO, "
                 "CUOTA_IVA = :CUOTA, CUOTA_RE = 0, LIQUIDO = :BRUTO + :CUOTA WHERE SERIE_FACTURA = 'B' AND "
                 "FACTURA = :N; "
                 "INSERT INTO FACTURAS_CLIENTES_VENCIMIENTOS (ID, SERIE, NUMERO, NEFECTO, VENCIMIENTO, "
                 "IMPORTE) VALUES (NEXT VALUE FOR FACTURAS_CLI_VEN_ID_GEN, 'B', :N, 1, CURRENT_DATE, "
                 ":BRUTO + :CUOTA); END") {
        // Its notes, in the window's order.
        lista.open(prep);
        while (lista.fetch()) notas.push_back({lista.intAt(0), lista.textAt(1)});
        lista.close();
        ref::Db::commit(prep);
    }

    // The notes [desde, hasta), whole invoices; returns how many.
    int factura(size_t desde, size_t hasta) {
        size_t i = desde;
        int facturas = 0;
        while (i < hasta) {
            size_t fin = i + 1;
            while (fin < hasta && notas[fin].nombre == notas[i].nombre) ++fin;
            if (tcp) {
                ref::ITransaction* t = rdb.start(false);
                bloque.setText(0, notas[i].nombre);
                bloque.execute(t);
                ref::Db::commit(t);
                ++facturas;
                i = fin;
                continue;
            }
            ref::ITransaction* t = rdb.start(false);
            numero.execute(t);
            const qint64 n = numero.intAt(0);
            ficha.setText(0, notas[i].nombre);
            ficha.open(t);
            ficha.fetch();
            cabecera.setInt(0, n);
            cabecera.setText(1, notas[i].nombre);
            for (unsigned c = 0; c < 4; ++c) cabecera.setText(c + 2, ficha.textAt(c));
            ficha.close();
            cabecera.execute(t);
            qint64 bruto = 0;  // four decimals, as the engine keeps money
            for (size_t k = i; k < fin; ++k) {
                bloquea.setInt(0, notas[k].albaran);
                bloquea.open(t);
                bloquea.fetch();
                bloquea.close();
                titulo.setInt(0, n);
                titulo.setText(1, QString("Albarán Nº: %1").arg(notas[k].albaran));
                titulo.setInt(2, -notas[k].albaran);
                titulo.execute(t);
                lineas.setInt(0, notas[k].albaran);
                lineas.open(t);
                struct L {
                    QString codigo, descripcion;
                    qint64 unidades, precio, bruto, descuento, importe;
                };
                std::vector<L> ls;
                while (lineas.fetch())
                    ls.push_back({lineas.textAt(0), lineas.textAt(1), lineas.intAt(2), lineas.intAt(3), lineas.intAt(4),
                                  lineas.intAt(5), lineas.intAt(6)});
                lineas.close();
                for (const L& l : ls) {
                    linea.setInt(0, n);
                    linea.setText(1, l.codigo);
                    linea.setText(2, l.descripcion);
                    linea.setInt(3, l.unidades);
                    linea.setInt(4, l.precio);
                    linea.setInt(5, l.bruto);
                    linea.setInt(6, l.descuento);
                    linea.setInt(7, l.importe);
                    linea.setInt(8, -notas[k].albaran);
                    linea.execute(t);
                    ventas.setInt(0, l.unidades);
                    ventas.setInt(1, l.importe);
                    ventas.setText(2, l.codigo);
                    ventas.execute(t);
                    bruto += l.importe;
                }
                marca.setInt(0, n);
                marca.setInt(1, notas[k].albaran);
                marca.execute(t);
            }
            const qint64 cuota = (bruto * 21 + 50) / 100;
            totales.setInt(0, bruto);
            totales.setInt(1, bruto);
            totales.setInt(2, cuota);
            totales.setInt(3, bruto + cuota);
            totales.setInt(4, n);
            totales.execute(t);
            vencimiento.setInt(0, n);
            vencimiento.setInt(1, bruto + cuota);
            vencimiento.execute(t);
            ref::Db::commit(t);
            ++facturas;
            i = fin;
        }
        return facturas;
    }

    bool tcp;
    ref::Db rdb;
    ref::ITransaction* prep;
    ref::Stmt lista, numero, ficha, bloquea, lineas, cabecera, titulo, linea, ventas, marca, totales, vencimiento,
        bloque;
    std::vector<NotaRef> notas;
};

// The notes [first, second) of each customer, in the list's order.
template <typename T, typename Nombre>
std::vector<std::pair<size_t, size_t>> porCliente(const std::vector<T>& notas, Nombre nombre) {
    std::vector<std::pair<size_t, size_t>> grupos;
    for (size_t i = 0; i < notas.size();) {
        size_t fin = i + 1;
        while (fin < notas.size() && nombre(notas[fin]) == nombre(notas[i])) ++fin;
        grupos.emplace_back(i, fin);
        i = fin;
    }
    return grupos;
}

// One database of the growth: its data module, with the invoices' dataset
// kept open as one batch keeps it, and the reference beside it.
struct Base {
    explicit Base(const db::ConnectionParams& p) : referencia(p, false) {
        dm.DatabaseMAESTROS.open(p);
        dm.ConfiguraDM();
        dm.TFacturas->open();
        filas = notasSerieA(dm);
        grupos = porCliente(filas, [](const invoicing::AlbaranAFacturar& f) { return f.nombre; });
        gruposRef = porCliente(referencia.notas, [](const NotaRef& n) { return n.nombre; });
    }
    // The customer's invoice I, timed.
    double nuestra(size_t i) {
        const std::vector<invoicing::AlbaranAFacturar> parte(filas.begin() + long(grupos[i].first),
                                                             filas.begin() + long(grupos[i].second));
        QElapsedTimer t;
        t.start();
        const invoicing::ResultadoFacturacion r =
            invoicing::FacturaAlbaranes(dm, parte, invoicing::OpcionesFacturacion());
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (r.facturas.size() != 1) throw std::runtime_error("no se hizo la factura");
        return ms;
    }
    double deReferencia(size_t i) {
        QElapsedTimer t;
        t.start();
        const int hechas = referencia.factura(gruposRef[i].first, gruposRef[i].second);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (hechas != 1) throw std::runtime_error("no se hizo la factura de referencia");
        return ms;
    }

    TDM dm;
    Referencia referencia;
    std::vector<invoicing::AlbaranAFacturar> filas;
    std::vector<std::pair<size_t, size_t>> grupos, gruposRef;
};

using bench::mediana;

// The growth from the smaller database to the larger: in one process, one
// invoice at a time on each database and each side, the four taking turns
// at going first, so that what the disk and the machine do meanwhile falls
// on both sizes alike; as many invoices measured on both, the first of
// each not counted (what is read and prepared once).
int crecimiento(const QString& pequena, const QString& grande) {
    db::ConnectionParams p1, p2;
    p1.database = pequena;
    p2.database = grande;
    Base a(p1), b(p2);
    const size_t n = std::min({a.grupos.size(), b.grupos.size(), a.gruposRef.size(), b.gruposRef.size()});
    if (n < 2) {
        std::fprintf(stderr, "no hay albaranes que facturar\n");
        return 1;
    }
    a.nuestra(0);
    b.nuestra(0);
    a.deReferencia(0);
    b.deReferencia(0);
    std::vector<double> nuestro1, nuestro2, ref1, ref2;
    for (size_t i = 1; i < n; ++i) {
        for (size_t k = 0; k < 4; ++k) {
            switch ((k + i) % 4) {
            case 0: nuestro1.push_back(a.nuestra(i)); break;
            case 1: nuestro2.push_back(b.nuestra(i)); break;
            case 2: ref1.push_back(a.deReferencia(i)); break;
            default: ref2.push_back(b.deReferencia(i)); break;
            }
        }
    }
    const double n1 = mediana(nuestro1), n2 = mediana(nuestro2), r1 = mediana(ref1), r2 = mediana(ref2);
    // Each step's two invoices of ours ran next to each other: their ratio
    // leaves out how the machine's load drifts over the run.
    std::vector<double> pares;
    for (size_t i = 0; i < nuestro1.size(); ++i) pares.push_back(nuestro2[i] / nuestro1[i]);
    std::printf(
        "facturación embebida: %zu facturas de cada lado en %zu y en %zu albaranes, por turnos factura a "
        "factura\n",
        n - 1, a.filas.size(), b.filas.size());
    std::printf("  ms por factura (mediana): %zu nuestro %.2f referencia %.2f; %zu nuestro %.2f referencia %.2f\n",
                a.filas.size(), n1, r1, b.filas.size(), n2, r2);
    std::printf("  por factura de %zu a %zu albaranes: nuestro %.2fx, referencia %.2fx\n", a.filas.size(),
                b.filas.size(), n2 / n1, r2 / r1);
    std::printf("  nuestro, mediana de la proporción de cada turno: %.2fx\n", mediana(pares));
    std::printf("ratio batch-invoicing-growth %.2f goal 1.2\n", mediana(pares));
    return 0;
}

// The settings the batch runs with: the notes' customers pay cash.
void ajustes() {
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    bench::ajustesVentas();
    Parametros.FormaDePagoFactura = "CONTADO";
}

}  // namespace

int main(int argc, char** argv) {
    db::prepareEnvironment(QString());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    QString base = a.value(1), servidor, clave;
    int rondas = 5, soloRonda = -1;
    for (int i = 2; i + 1 < a.size(); i += 2) {
        if (a[i] == "--server") servidor = a[i + 1];
        else if (a[i] == "--password") clave = a[i + 1];
        else if (a[i] == "--rounds") rondas = std::max(1, a[i + 1].toInt());
        else if (a[i] == "--round") soloRonda = std::max(0, a[i + 1].toInt());
    }
    if (base.isEmpty()) {
        std::fprintf(stderr,
                     "uso: bench_facturacion BASE [--server HOST/PUERTO --password CLAVE] [--rounds N [--round K]]\n"
                     "     bench_facturacion --growth BASE-PEQUEÑA BASE-GRANDE\n");
        return 2;
    }
    bench::Respuestas respuestas;
    ui::Messages::setResponder(&respuestas);
    if (base == "--growth") {
        try {
            ajustes();
            return crecimiento(a.value(2), a.value(3));
        } catch (const db::Error& e) {
            std::fprintf(stderr, "%s\n  en: %s\n", qPrintable(e.message()), qPrintable(e.statement()));
        } catch (const ref::FbException& e) {
            std::fprintf(stderr, "%s\n", ref::message(e).c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        return 1;
    }
    db::ConnectionParams p;
    p.database = base;
    int puerto = 0;
    if (!servidor.isEmpty()) {
        p.server = servidor.section('/', 0, 0);
        puerto = servidor.section('/', 1, 1).toInt();
        p.port = puerto;
        p.password = clave;
    }
    const bool tcp = puerto > 0;
    try {
        ajustes();

        TDM dm;
        dm.DatabaseMAESTROS.open(p);
        dm.ConfiguraDM();

        // Ours: the window's list of series A, invoiced.
        std::vector<invoicing::AlbaranAFacturar> filas = notasSerieA(dm);

        Referencia referencia(p, tcp);
        std::vector<NotaRef>& notas = referencia.notas;

        // Rounds of whole invoices: a round's notes end where a customer's do.
        auto corte = [&](auto& lista, int ronda, auto nombre) {
            size_t i = lista.size() * size_t(ronda) / size_t(rondas);
            while (i > 0 && i < lista.size() && nombre(lista[i]) == nombre(lista[i - 1])) ++i;
            return std::min(i, lista.size());
        };
        auto deNota = [](const invoicing::AlbaranAFacturar& f) { return f.nombre; };
        auto deNotaRef = [](const NotaRef& n) { return n.nombre; };
        const int alterna = std::max(soloRonda, 0);
        if (soloRonda >= 0) {
            const size_t desde = corte(filas, soloRonda, deNota), hasta = corte(filas, soloRonda + 1, deNota);
            const size_t desdeRef = corte(notas, soloRonda, deNotaRef),
                         hastaRef = corte(notas, soloRonda + 1, deNotaRef);
            filas = std::vector<invoicing::AlbaranAFacturar>(filas.begin() + long(desde), filas.begin() + long(hasta));
            notas = std::vector<NotaRef>(notas.begin() + long(desdeRef), notas.begin() + long(hastaRef));
        }
        if (tcp || soloRonda >= 0) {
            // One invoice of each side first, not counted: what is read and
            // prepared once per process (the tables' metadata, the
            // statements), as the reference prepared its own before.
            size_t fin = 1, finRef = 1;
            while (fin < filas.size() && filas[fin].nombre == filas[0].nombre) ++fin;
            while (finRef < notas.size() && notas[finRef].nombre == notas[0].nombre) ++finRef;
            const std::vector<invoicing::AlbaranAFacturar> primera(filas.begin(), filas.begin() + long(fin));
            invoicing::FacturaAlbaranes(dm, primera, invoicing::OpcionesFacturacion());
            referencia.factura(0, finRef);
            filas.erase(filas.begin(), filas.begin() + long(fin));
            notas.erase(notas.begin(), notas.begin() + long(finRef));
            rondas = 1;
        }
        std::vector<double> porFactura, porFacturaRef, proporciones;
        double nuestro = 0, deReferencia = 0;
        int facturas = 0, facturasRef = 0, albaranes = 0;
        qint64 segNuestro = 0, segReferencia = 0;
        for (int ronda = 0; ronda < rondas; ++ronda) {
            const std::vector<invoicing::AlbaranAFacturar> parte(filas.begin() + long(corte(filas, ronda, deNota)),
                                                                 filas.begin() + long(corte(filas, ronda + 1, deNota)));
            const size_t desde = corte(notas, ronda, deNotaRef), hasta = corte(notas, ronda + 1, deNotaRef);
            double ms = 0, msRef = 0;
            int hechas = 0, hechasRef = 0;
            auto lado = [&](bool elNuestro) {
                const qint64 antes = tcp ? bench::segmentsTo(puerto) : 0;
                QElapsedTimer t;
                t.start();
                if (elNuestro) {
                    const invoicing::ResultadoFacturacion r =
                        invoicing::FacturaAlbaranes(dm, parte, invoicing::OpcionesFacturacion());
                    ms = double(t.nsecsElapsed()) / 1e6;
                    hechas = int(r.facturas.size());
                    albaranes += r.albaranes;
                    if (tcp) segNuestro += bench::segmentsTo(puerto) - antes;
                } else {
                    hechasRef = referencia.factura(desde, hasta);
                    msRef = double(t.nsecsElapsed()) / 1e6;
                    if (tcp) segReferencia += bench::segmentsTo(puerto) - antes;
                }
            };
            // Alternated: the side that runs second pays for the first's
            // garbage, each side in turn.
            lado((alterna + ronda) % 2 == 0);
            lado((alterna + ronda) % 2 != 0);
            if (hechas == 0 || hechasRef == 0) {
                std::fprintf(stderr, "no se hizo ninguna factura\n");
                return 1;
            }
            nuestro += ms;
            deReferencia += msRef;
            facturas += hechas;
            facturasRef += hechasRef;
            porFactura.push_back(ms / hechas);
            porFacturaRef.push_back(msRef / hechasRef);
            proporciones.push_back(porFactura.back() / porFacturaRef.back());
        }
        const char* donde = tcp ? "servidor (TCP)" : "embebida";
        std::printf("facturación de %d albaranes de 5 líneas en %d facturas, %s, %d rondas alternas\n", albaranes,
                    facturas, donde, rondas);
        std::printf("  %-34s %10.1f ms  (%7.2f ms por factura, mediana)\n", "módulo de datos, lote entero", nuestro,
                    mediana(porFactura));
        std::printf("  %-34s %10.1f ms  (%7.2f ms por factura, mediana)\n", "OO API, lote entero", deReferencia,
                    mediana(porFacturaRef));
        if (tcp) {
            const double viajes = double(segNuestro) / facturas, viajesRef = double(segReferencia) / facturasRef;
            std::printf("  idas y vueltas por factura: módulo de datos %.1f, OO API %.1f\n", viajes, viajesRef);
            ref::printRatio("batch-invoicing-round-trips", viajes, viajesRef, 1.5);
        } else {
            // For bench/invoicing/run's growth from one batch size to the next.
            std::printf("  por factura: nuestro %.3f referencia %.3f\n", mediana(porFactura), mediana(porFacturaRef));
            std::printf("ratio batch-invoicing %.2f goal 3\n", mediana(proporciones));
        }
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n  en: %s\n", qPrintable(e.message()), qPrintable(e.statement()));
        return 1;
    } catch (const ref::FbException& e) {
        std::fprintf(stderr, "%s\n", ref::message(e).c_str());
        return 1;
    }
    return 0;
}
