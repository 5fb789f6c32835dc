/*
 * Does the schema work that needs code: filling in the series and payment form of cash-box
 * movements, and adding a modification timestamp to the user tables. runCodeStep picks the work by
 * the name a step script gives. The two differ in their transactions: the first opens and commits
 * its own, while the second works in the caller's and leaves the commit to it.
 */
#include "core/schema/code_steps.h"

#include "core/schema/upgrade.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QStringList>

#include <stdexcept>

namespace schema {

namespace {

enum class Documento { FacturaVentas, FacturaProveedor, Albaran };

// `texto` is matched with its trailing space and exact case, and is also what gets cut out of the
// concept.
struct Marca {
    const char* texto;
    Documento documento;
};

// In this order; the first one the concept contains decides.
const Marca kMarcas[] = {
    {"N/Fra. Ventas ", Documento::FacturaVentas},
    {"N/Fra. Reparacion ", Documento::FacturaVentas},
    {"S/Fra. ", Documento::FacturaProveedor},
    {"N/Alb. ", Documento::Albaran},
};

}  // namespace

void MigraMovimientosCaja(db::Connection& conn) {
    db::Transaction tra(conn);
    tra.start();
    try {
        db::Query rows(conn, tra, "SELECT ID, DOCUMENTO, CONCEPTO FROM MOVIMIENTOS_CAJAS");
        rows.execute();
        // All rows are read before the loop starts updating the same table, so the updates can't
        // disturb the reading.
        const auto all = rows.fetchAll();
        db::Query factura(
            conn, tra, "SELECT FORMA_PAGO FROM CABECERAS_FACTURAS WHERE SERIE_FACTURA = :SERIE AND FACTURA = :NUMERO");
        db::Query proveedor(conn, tra,
                            "SELECT FORMA_PAGO FROM FACTURAS_PROVEEDORES WHERE SERIE = :SERIE AND NUMERO = :NUMERO");
        db::Query albaran(conn, tra, "SELECT FORMA_PAGO FROM CABECERAS_ALBARANES WHERE ALBARAN = :NUMERO");
        db::Query update(conn, tra,
                         "UPDATE MOVIMIENTOS_CAJAS SET SERIE_FACTURA = :SERIE, FORMA_PAGO = :FORMA WHERE ID = :ID");
        for (const auto& row : all) {
            QString concepto = row[2].asString();
            const Marca* marca = nullptr;
            for (const Marca& m : kMarcas) {
                if (concepto.contains(QLatin1String(m.texto))) {
                    marca = &m;
                    break;
                }
            }
            // A movement without a marker, or with fewer than two characters left after it, keeps
            // its row as it was.
            if (!marca) continue;
            concepto.remove(QLatin1String(marca->texto));
            if (concepto.size() < 2) continue;
            // The series is the first two characters left: "N/Fra. Ventas A1/25" becomes "A1/25"
            // and gives "A1". The number comes from DOCUMENTO, not from the concept.
            const QString serie = concepto.left(2);
            QString forma;
            try {
                db::Query* q = marca->documento == Documento::FacturaVentas      ? &factura
                               : marca->documento == Documento::FacturaProveedor ? &proveedor
                                                                                 : &albaran;
                // The delivery note query has no SERIE parameter; the series is still written to
                // the movement below.
                if (q->hasParam("SERIE")) q->setParam("SERIE", serie);
                q->setParam("NUMERO", row[1]);
                q->execute();
                if (q->next()) forma = q->value(0).asString();
                q->close();
            } catch (const db::Error&) {
                // A failing lookup counts as a document not found: the row gets "NO DEFINIDA" and
                // the loop goes on.
                forma.clear();
            }
            if (forma.isEmpty()) forma = "NO DEFINIDA";
            update.setParams({{"SERIE", serie}, {"FORMA", forma}, {"ID", row[0]}});
            update.execute();
        }
    } catch (...) {
        // Rows already migrated stay, as if each had been committed alone.
        tra.commit();
        throw;
    }
    tra.commit();
}

void AnadeUltimaModificacion(db::Connection& conn, db::Transaction& tra, const QString& tabla) {
    // The trigger is named after the table plus "T", so CLIENTES gets CLIENTEST. It runs before
    // the write because only then can it still change NEW.
    db::Query::exec(conn, QString("ALTER TABLE %1 ADD ULTIMA_MODIFICACION TIMESTAMP").arg(tabla), {}, &tra);
    db::Query::exec(conn,
                    QString("CREATE TRIGGER %1T FOR %1 ACTIVE BEFORE INSERT OR UPDATE POSITION 2 AS\n"
                            "BEGIN\n"
                            "  NEW.ULTIMA_MODIFICACION = CURRENT_TIMESTAMP;\n"
                            "END")
                        .arg(tabla),
                    {}, &tra);
}

void AnadeUltimaModificacionTodas(db::Connection& conn, db::Transaction& tra) {
    // System tables and views are left out; TRIM takes off the blanks that pad names in the system
    // tables.
    db::Query list(conn, tra,
                   "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL "
                   "ORDER BY RDB$RELATION_NAME");
    list.execute();
    QStringList tablas;
    while (list.next()) tablas << list.value(0).asString();
    // The names are collected and the query closed before any table is altered, so no cursor is
    // open on the system tables meanwhile.
    list.close();
    for (const QString& t : tablas) {
        if (t == "VERSION" || t.startsWith("LG")) continue;
        // A table that already has the column is passed over whole: it gets no trigger here
        // either.
        if (CampoExiste(conn, t, "ULTIMA_MODIFICACION")) continue;
        AnadeUltimaModificacion(conn, tra, t);
    }
}

void runCodeStep(db::Connection& conn, db::Transaction& tra, const QString& name) {
    if (name == "cash-movements")
        // Its own transaction: rows migrated before a failure stay.
        MigraMovimientosCaja(conn);
    else if (name == "last-modification") AnadeUltimaModificacionTodas(conn, tra);
    else throw std::runtime_error(("Paso de código desconocido: " + name).toStdString());
}

}  // namespace schema
