#include "invoicing/batch_invoicing.h"

#include "core/utils/money.h"
#include "core/utils/regional.h"
#include "core/utils/tax.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/ui/messages.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace invoicing {

namespace {

using FilaLote = QHash<QString, db::Value>;

// The customer's columns a generated invoice takes from the card.
const char* const kDeLaFicha[] = {"NOMBRE",    "RAZON_SOCIAL", "FORMA_PAGO", "NIF",       "CODIGO_CONTABLE", "TIPO_IVA",
                                  "CALLE",     "DISTRITO",     "CIUDAD",     "PROVINCIA", "DESCUENTO",       "DPP",
                                  "DIA_PAGO1", "DIA_PAGO2",    "DIA_PAGO3",  "PLAZO1",    "PLAZO2",          "PLAZO3",
                                  "PLAZO4",    "PLAZO5",       "BANCO",      "CUENTA",    "CODIGO_IBAN"};
// The columns named, as a select list.
template <size_t N>
QString listaColumnas(const char* const (&columnas)[N]) {
    QStringList l;
    for (const char* c : columnas) l << QString::fromLatin1(c);
    return l.join(", ");
}

void ponLote(db::Dataset& ds, const QString& campo, const db::Value& v) {
    if (db::Field* f = ds.findField(campo)) f->setValue(f->convert(v));
}

// The note's lines but its recycling fees (each article line brings its
// own): the columns an invoice line takes, in their order.
std::vector<db::Row> lineasAlbaran(db::Connection& c, int albaran) {
    static const QString sql = "SELECT " + dm::ColumnasLineaDeAlbaran().join(", ") +
                               " FROM LINEAS_ALBARANES WHERE ALBARAN = :A AND "
                               "COALESCE(CODIGO_RECAMBIO, '') NOT STARTING WITH 'cnn_' ORDER BY ALBARAN, ID";
    db::CachedQuery q(c, sql);
    q->setParam("A", albaran);
    q->execute();
    std::vector<db::Row> out = q->fetchAll();
    q->close();
    return out;
}

// The line rules count the sale.
void copiaLineas(db::Dataset& L, int albaran, const std::vector<db::Row>& lineas) {
    const QStringList& columnas = dm::ColumnasLineaDeAlbaran();
    for (const db::Row& n : lineas)
        dm::PonLineaDeAlbaran(L, albaran, [&](const QString& c) { return n[size_t(columnas.indexOf(c))]; });
}

// A delivery note as read again with its lock, and its lines as the copy
// reads them when it is not invoiced yet (bloqueaGrupo).
struct NotaBloqueada {
    bool existe = false;
    bool facturada = false;
    bool conLineas = false;  // not invoiced, with a line of any kind
    db::Value fecha;
    std::vector<std::vector<db::Value>> lineas;
};

// What the reading of an invoice's notes found: the notes, the customer's
// card (none: the notes were not locked), the invoice's number when one
// was asked for and a note can go into it, and the percentages of the
// card's VAT type and of the notes' surcharge type.
struct GrupoBloqueado {
    QHash<int, NotaBloqueada> notas;
    bool conFicha = false;
    FilaLote ficha;
    int numero = -1;
    double iva = 0, re = 0;
};

// The notes of an invoice, up to kNotasPorLectura a statement: with the
// first, the customer's card; each note locked in turn, its row and, when
// it is to be invoiced, its lines; then, until it has one, the invoice's
// number from the counter of its series (taken in a transaction of its own
// as the counter procedures always are) once a note that can go into it is
// locked. A row without a note is the last; one without a line ID is a
// note's, the lines that follow are its own. The block's variables are
// quoted so that only its parameters are rewritten.
constexpr int kNotasPorLectura = 10;
constexpr int kColumnasNota = 4;  // note, date, invoiced, with lines
GrupoBloqueado bloqueaGrupo(db::Connection& c, const QString& nombre, const QString& serie, const QString& tipoRe,
                            const std::vector<int>& albaranes) {
    constexpr int n = dm::LineasDeAlbaran::ColumnasLectura, ficha = kColumnasNota + n,
                  extras = ficha + int(std::size(kDeLaFicha));
    static const QString sql = [] {
        QStringList entradas{"P_NOMBRE TYPE OF COLUMN CLIENTES.NOMBRE = :NOMBRE",
                             "P_FICHA SMALLINT = :FICHA",
                             "P_NUMERO SMALLINT = :NUMERO",
                             "P_DOCUMENTO TYPE OF NOMBRE_CORTO_DMN = :DOCUMENTO",
                             "P_SERIE TYPE OF SERIE_DOCUMENTO_DMN = :SERIE",
                             "P_TIPO_RE TYPE OF COLUMN CABECERAS_ALBARANES.TIPO_RE = :TIPO_RE"},
            cual, salidasFicha, destinosFicha;
        for (int i = 1; i <= kNotasPorLectura; ++i) {
            entradas << QString("P_A%1 INTEGER = :A%1").arg(i);
            cual << QString("%1, :\"P_A%1\"").arg(i);
        }
        QString tipoIva;
        for (size_t i = 0; i < std::size(kDeLaFicha); ++i) {
            salidasFicha << QString("BRV_C%1 TYPE OF COLUMN CLIENTES.%2").arg(i + 1).arg(QLatin1String(kDeLaFicha[i]));
            destinosFicha << QString(":\"BRV_C%1\"").arg(i + 1);
            if (std::string_view(kDeLaFicha[i]) == "TIPO_IVA") tipoIva = destinosFicha.back();
        }
        return "EXECUTE BLOCK (" + entradas.join(", ") +
               ") RETURNS (BRV_N INTEGER, BRV_FECHA TYPE OF COLUMN CABECERAS_ALBARANES.FECHA, "
               "BRV_FACTURADA TYPE OF COLUMN CABECERAS_ALBARANES.FACTURADA, BRV_HAY SMALLINT, " +
               dm::LineasDeAlbaran::SalidasLectura() + ", " + salidasFicha.join(", ") +
               ", BRV_FICHA SMALLINT, BRV_NUMERO INTEGER, BRV_IVA TYPE OF COLUMN TIPOS_DE_IVA.IVA, "
               "BRV_RE TYPE OF COLUMN TIPOS_DE_RE.RE) AS DECLARE BRV_I INTEGER = 1; DECLARE BRV_VA SMALLINT = 0; "
               "DECLARE BRV_OK BOOLEAN; BEGIN IF (P_FICHA = 1) THEN BEGIN BRV_FICHA = 0; SELECT FIRST 1 " +
               listaColumnas(kDeLaFicha) + " FROM CLIENTES WHERE NOMBRE = :\"P_NOMBRE\" INTO " +
               destinosFicha.join(", ") +
               "; IF (ROW_COUNT > 0) THEN BRV_FICHA = 1; IF (BRV_FICHA = 0) THEN BEGIN SUSPEND; EXIT; END "
               "SELECT (SELECT IVA FROM TIPOS_DE_IVA WHERE TIPO = COALESCE(" +
               tipoIva +
               ", '')), (SELECT RE FROM TIPOS_DE_RE WHERE TIPO = COALESCE(:\"P_TIPO_RE\", '')) FROM RDB$DATABASE "
               "INTO :\"BRV_IVA\", :\"BRV_RE\"; END WHILE (BRV_I <= " +
               QString::number(kNotasPorLectura) + ") DO BEGIN BRV_N = DECODE(BRV_I, " + cual.join(", ") +
               "); IF (BRV_N IS NOT NULL) THEN BEGIN BRV_L_ID = NULL; BRV_HAY = 0; "
               "SELECT FECHA, FACTURADA FROM CABECERAS_ALBARANES WHERE ALBARAN = :\"BRV_N\" WITH LOCK "
               "INTO :\"BRV_FECHA\", :\"BRV_FACTURADA\"; IF (ROW_COUNT > 0) THEN BEGIN "
               "IF (\"BRV_FACTURADA\" IS NOT TRUE AND EXISTS (SELECT 1 FROM LINEAS_ALBARANES WHERE ALBARAN = "
               ":\"BRV_N\")) THEN BEGIN BRV_HAY = 1; BRV_VA = 1; END SUSPEND; "
               "IF (\"BRV_FACTURADA\" IS NOT TRUE) THEN FOR " +
               dm::LineasDeAlbaran::LecturaLineas(":\"BRV_N\"") + " INTO " + dm::LineasDeAlbaran::DestinosLectura() +
               " DO SUSPEND; END END BRV_I = BRV_I + 1; END "
               "IF (P_NUMERO = 1 AND BRV_VA = 1) THEN BEGIN IN AUTONOMOUS TRANSACTION DO EXECUTE PROCEDURE "
               "GET_NUMERO_SERIE_DOCUMENTO(:\"P_DOCUMENTO\", :\"P_SERIE\") RETURNING_VALUES :\"BRV_NUMERO\", "
               ":\"BRV_OK\"; IF (\"BRV_OK\" IS NOT TRUE) THEN BRV_NUMERO = NULL; END "
               "BRV_N = NULL; BRV_L_ID = NULL; SUSPEND; END";
    }();
    GrupoBloqueado g;
    for (size_t desde = 0; desde == 0 || desde < albaranes.size(); desde += kNotasPorLectura) {
        const bool primera = desde == 0;
        db::Params p{{"NOMBRE", nombre},
                     {"FICHA", primera ? 1 : 0},
                     {"NUMERO", g.numero < 0 ? 1 : 0},
                     {"DOCUMENTO", QStringLiteral("FACTURA VENTAS")},
                     {"SERIE", serie},
                     {"TIPO_RE", tipoRe}};
        for (size_t k = 0; k < size_t(kNotasPorLectura); ++k)
            p.push_back({QString("A%1").arg(k + 1),
                         desde + k < albaranes.size() ? db::Value(albaranes[desde + k]) : db::Value()});
        dm::Reintenta([&] {
            db::CachedQuery q(c, sql);
            q->setParamRewriting(true);
            q->setParams(p);
            q->execute();
            for (size_t k = desde; k < albaranes.size() && k < desde + kNotasPorLectura; ++k)
                g.notas.remove(albaranes[k]);
            NotaBloqueada* nota = nullptr;
            while (q->next()) {
                if (q->value(0).isNull()) {
                    if (primera) {
                        g.conFicha = q->value(extras).asInt() == 1;
                        g.ficha.clear();
                        for (size_t i = 0; i < std::size(kDeLaFicha); ++i)
                            g.ficha.insert(kDeLaFicha[i], q->value(ficha + int(i)));
                        g.iva = q->value(extras + 2).asDouble();
                        g.re = q->value(extras + 3).asDouble();
                    }
                    if (!q->value(extras + 1).isNull()) g.numero = int(q->value(extras + 1).asInt());
                    continue;
                }
                if (q->value(kColumnasNota).isNull()) {
                    nota = &g.notas[int(q->value(0).asInt())];
                    *nota = {true, q->value(2).asBool(), q->value(3).asInt() == 1, q->value(1), {}};
                    continue;
                }
                if (!nota) continue;
                std::vector<db::Value> l(n);
                for (int i = 0; i < n; ++i) l[size_t(i)] = q->value(kColumnasNota + i);
                nota->lineas.push_back(std::move(l));
            }
            q->close();
        });
        if (!g.conFicha) break;  // nothing was locked
    }
    return g;
}

// The note locked for the running change and read again.
NotaBloqueada bloqueaAlbaran(db::Connection& c, int albaran) {
    NotaBloqueada nota;
    dm::Reintenta([&] {
        db::CachedQuery q(c, "SELECT FECHA, FACTURADA FROM CABECERAS_ALBARANES WHERE ALBARAN = :A WITH LOCK");
        q->setParam("A", albaran);
        q->executeForFirstRow();
        nota = {};
        if (q->next()) nota = {true, q->value(1).asBool(), false, q->value(0), {}};
        q->close();
    });
    return nota;
}

// The conditions of the window's fields over A (the notes) and C (their cards).
QString condiciones(const FiltroAlbaranes& f, db::Params& p) {
    QStringList w{"A.ALBARAN BETWEEN :PRIMERO AND :ULTIMO", "A.SERIE_FACTURA BETWEEN :SERIE1 AND :SERIE2",
                  "COALESCE(A.FACTURADA, FALSE) = FALSE"};
    p = {{"PRIMERO", f.primerAlbaran},
         {"ULTIMO", f.ultimoAlbaran},
         {"SERIE1", f.primeraSerie},
         {"SERIE2", f.ultimaSerie}};
    if (!f.todasFechas) {
        w << "A.FECHA BETWEEN :FECHA1 AND :FECHA2";
        p.push_back({"FECHA1", f.primeraFecha});
        p.push_back({"FECHA2", f.ultimaFecha});
    }
    if (f.excluirImporteCero) w << "A.LIQUIDO > 0";
    if (f.cliente != QLatin1String("Todas")) {
        w << "A.NOMBRE = :CLIENTE";
        p.push_back({"CLIENTE", f.cliente});
    }
    if (!f.todasCuentas) {
        w << "A.CODIGO_CONTABLE BETWEEN :CUENTA1 AND :CUENTA2";
        p.push_back({"CUENTA1", f.primeraCuenta});
        p.push_back({"CUENTA2", f.ultimaCuenta});
    }
    // Each choice keeps the customers it names.
    if (f.tipoCliente == 1) w << "COALESCE(C.DISTRIBUIDOR, FALSE) = FALSE";
    if (f.tipoCliente == 2) w << "C.DISTRIBUIDOR = TRUE";
    return " WHERE " + w.join(" AND ");
}

}  // namespace

Seleccion SeleccionAlbaranes(const FiltroAlbaranes& f) {
    Seleccion s;
    QString columnas = "A.SERIE_FACTURA, A.NOMBRE, A.ALBARAN, A.FECHA, A.LIQUIDO, A.TIPO_RE, A.CODIGO_ENVIO";
    QString desde = " FROM CABECERAS_ALBARANES A LEFT JOIN CLIENTES C ON C.NOMBRE = A.NOMBRE";
    if (f.datosReparacion) {
        columnas += ", R.NUMERO, R.F_REPARACION, R.SU_REFERENCIA, R.NUMERO_GARANTIA";
        desde +=
            " LEFT JOIN REPARACIONES R ON (R.FACTURA = A.ALBARAN AND R.TIPO_FACTURACION = 'A')"
            " OR (R.FACTURA_GARANTIA = A.ALBARAN AND R.TIPO_FACTURACION_GARANTIA = 'A')";
    }
    s.sql = "SELECT " + columnas + desde + condiciones(f, s.params) +
            " ORDER BY A.SERIE_FACTURA, A.NOMBRE, A.TIPO_RE, A.ALBARAN";
    return s;
}

Seleccion SumaSeleccion(const FiltroAlbaranes& f) {
    Seleccion s;
    s.sql =
        "SELECT COALESCE(SUM(A.LIQUIDO), 0) FROM CABECERAS_ALBARANES A LEFT JOIN CLIENTES C ON C.NOMBRE = A.NOMBRE" +
        condiciones(f, s.params);
    return s;
}

bool ImportaAlbaran(TDM& dm, int albaran, int factura) {
    db::Connection& c = dm.DatabaseMAESTROS;
    db::Dataset& L = *dm.TLineasFactura;
    dm::CambioDocumento cambio(dm);
    cambio.toca(*dm.TFacturas);
    cambio.toca(L);
    cambio.toca(*dm.TFacCliVen);
    const NotaBloqueada nota = bloqueaAlbaran(c, albaran);
    if (!nota.existe) {
        cambio.anula();
        ui::Messages::error(QStringLiteral("No se encuentra el Albarán %1.").arg(albaran));
        return false;
    }
    if (nota.facturada) {
        cambio.anula();
        return false;
    }
    copiaLineas(L, albaran, lineasAlbaran(c, albaran));
    dm.Ventas().MarcaAlbaranFacturado(albaran, factura);
    cambio.confirma();
    return true;
}

QString CabeceraAlbaran(int albaran, const QDate& fecha) {
    return QStringLiteral("Albarán Nº: %1  Fecha: %2")
        .arg(albaran)
        .arg(fecha.toString(utils::formatoRegional().formatoFechaCorta));
}

ResultadoFacturacion FacturaAlbaranes(TDM& dm, const std::vector<AlbaranAFacturar>& filas,
                                      const OpcionesFacturacion& opciones,
                                      const std::function<bool(int hechas)>& avance) {
    ResultadoFacturacion r;
    r.ejecutada = true;
    db::Connection& c = dm.DatabaseMAESTROS;
    db::Dataset& F = *dm.TFacturas;
    // The instalments are written with the header, not through their
    // dataset: it is read only when something shows it.
    dm::Abierto facturas(F);
    // The customers found without a card in this run: their notes are not
    // read again.
    QSet<QString> sinFicha;
    auto avisa = [&](const QString& texto, bool error) {
        r.avisos << texto;
        if (error) ui::Messages::error(texto);
        else ui::Messages::information(texto);
    };

    size_t i = 0;
    int hechas = 0;
    while (i < filas.size()) {
        // The group: the rows up to the next key change (or this row alone).
        size_t fin = i + 1;
        auto clave = [](const AlbaranAFacturar& a) { return a.serie + '\x1f' + a.nombre + '\x1f' + a.tipoRe; };
        if (!opciones.unaPorAlbaran)
            while (fin < filas.size() && clave(filas[fin]) == clave(filas[i])) ++fin;

        QStringList avisos;  // shown once the invoice is stored: no message waits with the notes locked
        int numero = -1;
        QList<int> marcadas;
        {
            dm::CambioDocumento cambio(dm);
            cambio.toca(F);
            cambio.toca(*dm.TLineasFactura);
            cambio.toca(*dm.TFacCliVen);
            // Locked and read again: another workstation may have invoiced them.
            GrupoBloqueado leido;
            if (!sinFicha.contains(filas[i].nombre)) {
                std::vector<int> aLeer;
                for (size_t k = i; k < fin; ++k) aLeer.push_back(filas[k].albaran);
                leido = bloqueaGrupo(c, filas[i].nombre, filas[i].serie.trimmed(), filas[i].tipoRe, aLeer);
                if (!leido.conFicha) sinFicha.insert(filas[i].nombre);
            }
            // The notes that go into the invoice, each with its heading line.
            std::vector<dm::LineasDeAlbaran> notas;
            const AlbaranAFacturar* primera = nullptr;
            for (size_t k = i; k < fin; ++k) {
                const AlbaranAFacturar& a = filas[k];
                if (!leido.conFicha) {
                    avisos << QStringLiteral("Albarán nº %1 no tiene ficha de cliente.").arg(a.albaran);
                    continue;
                }
                const NotaBloqueada nota = leido.notas.value(a.albaran);
                if (!nota.existe) {
                    avisos << QStringLiteral("Problema, no se encuentra el albarán %1").arg(a.albaran);
                    continue;
                }
                if (nota.facturada) continue;
                if (!nota.conLineas) {
                    avisos << QStringLiteral("Problema, no se linea del albarán %1").arg(a.albaran);
                    continue;
                }
                notas.emplace_back(a.albaran, nota.lineas, CabeceraAlbaran(a.albaran, nota.fecha.asDate()));
                if (!primera) primera = &a;
                marcadas << a.albaran;
            }
            if (!primera) {
                cambio.anula();
            } else if (leido.numero < 0) {
                cambio.anula();
                avisa(QStringLiteral("No puedo obtener Número de Factura"), true);
                return r;
            } else {
                // The invoice takes its first note's series, surcharge and
                // delivery address, its customer's card and the window's options.
                const AlbaranAFacturar& a = *primera;
                numero = leido.numero;
                F.append();
                F["ALMACEN"].setReadOnly(false);
                for (const char* campo : kDeLaFicha) ponLote(F, campo, leido.ficha.value(campo));
                F["SERIE_FACTURA"].setAsString(a.serie);
                F["FACTURA"].setAsInt(numero);
                F["PAGADA"].setAsBool(opciones.pagadas);
                F["TIPO_RE"].setAsString(a.tipoRe);
                F["RE"].setAsDouble(leido.re);
                // No shipping address stays empty, as the note has it: no
                // address is looked for.
                if (a.codigoEnvio.isEmpty()) F["CODIGO_ENVIO"].setValue(db::Value());
                else F["CODIGO_ENVIO"].setAsString(a.codigoEnvio);
                F["FECHA"].setAsDate(opciones.fecha);
                // The percentages read are those of the header's types.
                const std::pair<double, double> porcentajes{leido.iva, leido.re};
                const bool deSusTipos = F["TIPO_IVA"].asString() == leido.ficha.value("TIPO_IVA").asString() &&
                                        F["TIPO_RE"].asString() == a.tipoRe;
                const dm::AreaVentas::LineasGuardadas guardadas =
                    dm.Ventas().GuardaFacturaDeAlbaranes(notas, deSusTipos ? &porcentajes : nullptr, true);
                cambio.confirma();
                dm.Ventas().MuestraLineasFactura(guardadas);
                r.facturas.push_back({filas[i].serie, numero});
                r.albaranes += int(marcadas.size());
            }
        }
        for (const QString& t : avisos) avisa(t, false);
        hechas += int(fin - i);
        i = fin;
        if (avance && !avance(hechas) && i < filas.size()) {
            r.parada = true;
            break;
        }
    }
    return r;
}

}  // namespace invoicing
