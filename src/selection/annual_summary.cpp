/*
 * Fills RES3000 with quarterly sums of the invoices that pass a yearly threshold of 3005.06.
 * CalculaResumen3000 checks its input, builds one SQL text that suits either source, and walks the
 * sorted invoices, folding them into rows in memory. The rows are checked for repeated keys before
 * the first insert. Emptying the table, reading and inserting share one transaction, which is also
 * committed when there is no data or a key repeats, so the table then stays empty.
 */
#include "selection/annual_summary.h"

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/sql_condition.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"

#include <QDate>
#include <QHash>
#include <QPair>

#include <vector>

namespace seleccion {

namespace {

// One row of RES3000 as the walk builds it.
struct FilaResumen3000 {
    QString nombre, razonSocial, nif;
    int trimestre = 0;
    qint64 base = 0, cuota = 0, liquido = 0;  // units of 10^-4
};

// Amounts become whole numbers, so the sums are exact: 12.5 turns into 125000. A null amount adds
// nothing.
qint64 unidades3000(const db::Value& v) { return v.isNull() ? 0 : v.asDecimal(4).units; }

// The database compares the key's text without its trailing blanks.
QString claveRazon3000(const QString& razon) {
    // Only blanks at the end go: "ACME  " and "ACME" give one key, while " ACME" keeps its leading
    // blank and gives another.
    qsizetype n = razon.size();
    while (n > 0 && razon.at(n - 1) == QLatin1Char(' ')) --n;
    return razon.left(n);
}

// Row a is the one met first, and its tax number is named first. The name is trimmed for display
// only; the key comparison is done elsewhere.
QString mensajeClave3000(const FilaResumen3000& a, const FilaResumen3000& b) {
    const QString razon = a.razonSocial.trimmed().isEmpty() ? QStringLiteral("(sin razón social)")
                                                            : QStringLiteral("«%1»").arg(a.razonSocial.trimmed());
    return QStringLiteral(
               "No se puede calcular el resumen: la razón social %1 tiene dos NIF en el trimestre %2 (%3 y %4). "
               "Corrija la razón social o el NIF de sus facturas y vuelva a calcularlo.")
        .arg(razon)
        .arg(a.trimestre)
        .arg(a.nif, b.nif);
}

}  // namespace

const OrigenResumen3000& OrigenClientes3000() {
    // Built on the first call and kept for the run, so callers may hold the reference. sinNif
    // keeps its default of false here.
    static const OrigenResumen3000 o{QStringLiteral("CABECERAS_FACTURAS"), QStringLiteral("SERIE_FACTURA"),
                                     QStringLiteral("LIQUIDO")};
    return o;
}

const OrigenResumen3000& OrigenProveedores3000() {
    // The fourth value switches sinNif on, which adds the branch for invoices without tax number
    // to the query.
    static const OrigenResumen3000 o{QStringLiteral("FACTURAS_PROVEEDORES"), QStringLiteral("SERIE"),
                                     QStringLiteral("TOTAL"), true};
    return o;
}

ResultadoResumen3000 CalculaResumen3000(db::Connection& c, int anyo, const QString& primeraSerie,
                                        const QString& ultimaSerie, const QString& serieAbonos,
                                        const OrigenResumen3000& o) {
    if (primeraSerie.isEmpty() || ultimaSerie.isEmpty()) {
        ui::Messages::information(QStringLiteral("Debe indicar la serie de facturas."));
        return ResultadoResumen3000::FaltaSerie;
    }
    if (anyo < 1 || anyo > 9999) {
        ui::Messages::information(QStringLiteral("Debe indicar el año del listado con cuatro cifras."));
        return ResultadoResumen3000::AnyoNoValido;
    }

    // The invoices of the year and the series of the tax numbers above the
    // threshold. Without tax number an invoice counts only on the side that
    // keeps them, and then under its company name: one row per company
    // name, never summed into another's.
    // A series longer than the column is no error, it matches nothing.
    const QString deLasFacturas =
        QStringLiteral(
            "FROM %1 WHERE FECHA BETWEEN :DESDE AND :HASTA "
            "AND (%2 BETWEEN %3 AND %4 OR %2 = %5) ")
            .arg(o.tabla, o.serie, db::parameterSql("SERIE1", primeraSerie), db::parameterSql("SERIE2", ultimaSerie),
                 db::parameterSql("ABONOS", serieAbonos));
    // The same FROM and WHERE text serves the outer query and the subqueries, so the threshold is
    // measured on the same year and series that are listed. The sum must be above the limit:
    // exactly 3005.06 does not qualify. Once one group of name and number passes, the tax number
    // as a whole is selected.
    const QString porNif =
        QStringLiteral("NIF IN (SELECT NIF ") + deLasFacturas +
        QStringLiteral("AND NIF <> '' GROUP BY RAZON_SOCIAL, NIF HAVING SUM(%1) > 3005.06)").arg(o.total);
    // In SQL a null never matches IN, so COALESCE stands on both sides: invoices with neither tax
    // number nor company name form one group and can be found again by the outer query.
    const QString sinNif =
        QStringLiteral("COALESCE(NIF, '') = '' AND COALESCE(RAZON_SOCIAL, '') IN (SELECT COALESCE(RAZON_SOCIAL, '') ") +
        deLasFacturas + QStringLiteral("AND COALESCE(NIF, '') = '' GROUP BY 1 HAVING SUM(%1) > 3005.06)").arg(o.total);
    // The walk below compares each invoice only with the row still open, so it depends on this
    // order: tax number, company name, date. The parentheses around the OR keep the year and
    // series filter in force for both branches.
    const QString sql = QStringLiteral(
                            "SELECT NOMBRE, RAZON_SOCIAL, COALESCE(NIF, ''), FECHA, BASE_IMPONIBLE, "
                            "CUOTA_IVA, %1 ")
                            .arg(o.total) +
                        deLasFacturas + (o.sinNif ? "AND (" + porNif + " OR " + sinNif + ") " : "AND " + porNif + ' ') +
                        QStringLiteral("ORDER BY 3, COALESCE(RAZON_SOCIAL, ''), FECHA");
    const db::Params valores{{"DESDE", QDate(anyo, 1, 1)},
                             {"HASTA", QDate(anyo, 12, 31)},
                             {"SERIE1", primeraSerie},
                             {"SERIE2", ultimaSerie},
                             {"ABONOS", serieAbonos}};

    db::Transaction t(c);
    db::TransactionGuard guarda(t);
    db::Query::exec(c, QStringLiteral("DELETE FROM RES3000 WHERE TRUE"), {}, &t);

    std::vector<FilaResumen3000> filas;
    {
        // The enclosing block ends the life of the reading query before the commit or the inserts.
        db::Query q(c, t, sql);
        q.setParams(valores);
        q.execute();
        QString nif, razon;
        int trimestre = 0;
        while (q.next()) {
            const QString nifFactura = q.value(2).asString();
            const QString razonFactura = claveRazon3000(q.value(1).asString());
            // Integer division gives the quarter: May is (5 - 1) / 3 + 1 = 2, December is (12 - 1)
            // / 3 + 1 = 4.
            const int t3 = (q.value(3).asDate().month() - 1) / 3 + 1;
            // A new row opens when the tax number or the quarter changes. For one number, invoices
            // of May and June share the row of quarter 2, and one of July opens quarter 3. The
            // company name counts only where the tax number is empty; otherwise the row keeps the
            // name of its first invoice.
            if (filas.empty() || nifFactura != nif || t3 != trimestre || (nif.isEmpty() && razonFactura != razon)) {
                FilaResumen3000 f;
                f.nombre = q.value(0).asString();
                f.razonSocial = q.value(1).asString();
                f.nif = nifFactura;
                f.trimestre = t3;
                filas.push_back(f);
                nif = nifFactura;
                razon = razonFactura;
            }
            // The first invoice has already opened a row, so back() is valid. The reference is
            // taken anew on each pass because push_back may move the rows in memory.
            FilaResumen3000& f = filas.back();
            f.base += unidades3000(q.value(4));
            f.cuota += unidades3000(q.value(5));
            f.liquido += unidades3000(q.value(6));
            trimestre = t3;
        }
    }
    if (filas.empty()) {
        // Committing keeps the deletion, so an earlier summary cannot be printed as the result of
        // this run.
        guarda.commit();
        ui::Messages::information(QStringLiteral("No hay ningún dato con los criterios especificados."));
        return ResultadoResumen3000::SinDatos;
    }

    // RES3000 is keyed by company name and quarter: two tax numbers under
    // one name (or several without name) in a quarter cannot both be
    // stored. Half a summary would print as if it were whole: none is kept.
    QHash<QPair<QString, int>, size_t> vistas;
    // Names are compared without trailing blanks, as the database compares the key: "ACME" and
    // "ACME " in quarter 2 would clash on insert. vistas holds the index of the first row with
    // each key, which lets the message name both tax numbers.
    for (size_t i = 0; i < filas.size(); ++i) {
        const auto clave = qMakePair(claveRazon3000(filas[i].razonSocial), filas[i].trimestre);
        const auto visto = vistas.constFind(clave);
        if (visto != vistas.constEnd()) {
            // The commit comes before the message, so the transaction does not stay open while the
            // user reads it.
            guarda.commit();
            ui::Messages::error(mensajeClave3000(filas[*visto], filas[i]));
            return ResultadoResumen3000::ClaveRepetida;
        }
        vistas.insert(clave, i);
    }

    db::Query ins(
        c, t,
        QStringLiteral("INSERT INTO RES3000 (NOMBRE, RAZON_SOCIAL, NIF, TRIMESTRE, BASE_IMPONIBLE, CUOTA_IVA, "
                       "LIQUIDO) VALUES (:NOMBRE, :RAZON, :NIF, :TRIMESTRE, :BASE, :CUOTA, :LIQUIDO)"));
    // One statement serves all rows, and each pass sets all seven parameters again, so no value
    // carries over from the row before.
    for (const FilaResumen3000& f : filas) {
        ins.setParam("NOMBRE", f.nombre);
        // The key column takes no null: an invoice without company name is stored under an empty one.
        ins.setParam("RAZON", f.razonSocial.isNull() ? QStringLiteral("") : f.razonSocial);
        ins.setParam("NIF", f.nif);
        ins.setParam("TRIMESTRE", f.trimestre);
        // The scale has to match the 4 decimals used when reading: 1234500 units are stored as
        // 123.45.
        ins.setParam("BASE", db::Decimal{f.base, 4});
        ins.setParam("CUOTA", db::Decimal{f.cuota, 4});
        ins.setParam("LIQUIDO", db::Decimal{f.liquido, 4});
        ins.execute();
    }
    guarda.commit();
    ui::Messages::information(QStringLiteral("Seleccione el informe de 3005 € y pulse imprimir."));
    return ResultadoResumen3000::Calculado;
}

}  // namespace seleccion
