/*
 * Builds the bill filter, draws remittance codes and changes the current bill of TEfectos. The
 * functions that change a bill return quietly when the dataset is closed or empty, and let
 * database errors pass to the caller. Each change is an edit or append followed by a post, so the
 * dataset's own handlers run; the remittance counter instead moves in a separate transaction.
 */
#include "finance/portfolio_rules.h"

#include "platform/db/sql_dataset.h"

#include "datamodule/dm.h"
#include "datamodule/rules/line_families.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

namespace finance {

db::Condition CondicionEfectos(const FiltroCartera& f) {
    QStringList partes;
    db::Params p;
    if (!f.cliente.trimmed().isEmpty()) {
        partes << "UPPER(NOMBRE) = UPPER(:BRV_CLIENTE)";
        p.push_back({"BRV_CLIENTE", f.cliente.trimmed()});
    }
    const std::pair<bool, const char*> estados[] = {
        {f.pagadas, "1"}, {f.pendientes, "2"}, {f.devueltas, "3"}, {f.regeneradas, "4"}};
    int n = 0;
    // Unticked states are excluded, so a bill without a state stays visible. With pagadas and
    // devueltas off, the clauses use BRV_ESTADO1 = "1" and BRV_ESTADO2 = "3": the names count the
    // clauses, not the states.
    for (const auto& [marcado, codigo] : estados) {
        if (marcado) continue;
        const QString nombre = QString("BRV_ESTADO%1").arg(++n);
        partes << QString("COALESCE(ESTADO, '') <> :%1").arg(nombre);
        p.push_back({nombre, QString(codigo)});
    }
    switch (f.remesadas) {
    case Remesadas::Si: partes << "COALESCE(REMESA, '') <> ''"; break;
    case Remesadas::No: partes << "COALESCE(REMESA, '') = ''"; break;
    case Remesadas::Seleccion:
        partes << "REMESA = :BRV_REMESA";
        p.push_back({"BRV_REMESA", f.remesa});
        break;
    case Remesadas::Todas: break;
    }
    return {partes.join(" AND "), p};
}

QString NuevoCodigoRemesa(db::Connection& c, const QString& cuenta) {
    QString codigo;
    // A workstation that waited on another's counter tries again.
    dm::Reintenta([&] {
        db::Transaction t(c);
        db::TransactionGuard g(t);
        db::Query q(c, t,
                    "UPDATE CUENTAS_REMESAS SET CONTADOR_REMESA = COALESCE(CONTADOR_REMESA, 0) + 1 "
                    "WHERE CODIGO = :C RETURNING CONTADOR_REMESA, CODIGO_REMESA");
        q.setParam("C", cuenta);
        q.execute();
        // No account: no row, or (as Firebird answers) one of nulls.
        if (!q.next() || q.value(0).isNull()) {
            codigo.clear();
            return;
        }
        // RETURNING gives the counter already advanced, so the number taken is one less: a counter
        // of 7 comes back as 8, and prefix "AB" gives "AB00007". A null counter starts at 00000.
        // The code is assigned after the commit, so a failed attempt hands out nothing.
        const qint64 numero = q.value(0).asInt() - 1;
        const QString prefijo = q.value(1).asString().trimmed();
        q.close();
        g.commit();
        codigo = (prefijo + QString("%1").arg(numero, 5, 10, QChar('0'))).left(15);
    });
    return codigo;
}

void CambiaEfecto(TDM& dm, bool modoRemesa, const QString& remesa) {
    db::Dataset& e = *dm.TEfectos;
    if (!e.isActive() || e.isEmpty()) return;
    // State and remittance are noted before edit() reads the record again; comoSeVio compares
    // against them.
    const QString estado = e["ESTADO"].asString();
    // A click is no typing to keep: when another workstation changed the
    // bill meanwhile (took it into its remittance), the bill shows as it
    // is stored now and the refusal says why.
    auto guarda = [&e] {
        try {
            e.post();
        } catch (const db::ChangedByOther&) {
            e.cancel();
            e.refreshRecord();
            throw;
        }
    };
    const QString vista = e["REMESA"].asString().trimmed();
    auto comoSeVio = [&] {
        // The edit read the bill again: clicked as it was shown, or not at all.
        if (e["REMESA"].asString().trimmed() == vista && e["ESTADO"].asString() == estado) return;
        const auto* sql = qobject_cast<const db::SqlDataset*>(&e);
        const QString ahora = e["REMESA"].asString().trimmed();
        const QString nombre = sql ? sql->currentRecordName() : QStringLiteral("el efecto");
        e.cancel();
        throw db::ChangedByOther(
            QString("Otro usuario ha cambiado %1 desde que lo leyó: ahora %2. No se ha cambiado nada.")
                .arg(nombre, ahora.isEmpty() ? QStringLiteral("no está en ninguna remesa")
                                             : QString("está en la remesa %1").arg(ahora)));
    };
    if (modoRemesa) {
        e.edit();
        comoSeVio();
        if (!e["REMESA"].asString().trimmed().isEmpty()) {
            // Leaving a remittance does not touch the state, so a bill that became paid on joining
            // stays paid.
            e["REMESA"].clear();
        } else {
            e["REMESA"].setAsString(remesa);
            if (estado == "2") e["ESTADO"].setAsString("1");
        }
        guarda();
        return;
    }
    // Returned ("3") and re-presented ("4") bills do not swap, nor does a bill without a state.
    if (estado != "1" && estado != "2") return;
    e.edit();
    comoSeVio();
    e["ESTADO"].setAsString(estado == "1" ? "2" : "1");
    guarda();
}

void DevuelveEfecto(TDM& dm, const QDate& fecha, double gastos) {
    db::Dataset& e = *dm.TEfectos;
    if (!e.isActive() || e.isEmpty()) return;
    // The state becomes "3" whatever it was before, and the bill keeps its remittance.
    e.edit();
    e["FECHA_DEVOLUCION"].setAsDate(fecha);
    e["GASTOS_DEVOLUCION"].setAsMoney(gastos);
    e["ESTADO"].setAsString("3");
    e.post();
}

void RepresentaEfecto(TDM& dm, const QDate& vencimiento) {
    db::Dataset& e = *dm.TEfectos;
    if (!e.isActive() || e.isEmpty()) return;
    // The values are read by ID before the append, because afterwards the current record is the
    // new, blank one. The old bill itself is left as it is.
    db::Query q(dm.DatabaseMAESTROS,
                "SELECT SERIE_FACTURA, FACTURA, NEFECTO, F_FACTURA, NOMBRE, GASTOS_DEVOLUCION, LIQUIDO "
                "FROM EFECTOS WHERE ID = :ID");
    q.setParam("ID", e["ID"].value());
    q.execute();
    if (!q.next()) return;
    const db::Row r = q.row();
    q.close();
    e.append();
    e["SERIE_FACTURA"].setValue(r[0]);
    e["FACTURA"].setValue(r[1]);
    e["NEFECTO"].setValue(r[2]);
    e["F_FACTURA"].setValue(r[3]);
    e["NOMBRE"].setValue(r[4]);
    // The customer bears the return charges; a bill never returned has none.
    e["LIQUIDO"].setAsMoney(r[6].asDouble() + (r[5].isNull() ? 0 : r[5].asDouble()));
    e["ESTADO"].setAsString("4");
    e["VENCIMIENTO"].setAsDate(vencimiento);
    e.post();
}

}  // namespace finance
