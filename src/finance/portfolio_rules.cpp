#include "finance/portfolio_rules.h"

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
    const QString estado = e["ESTADO"].asString();
    if (modoRemesa) {
        e.edit();
        if (!e["REMESA"].asString().trimmed().isEmpty()) {
            e["REMESA"].clear();
        } else {
            e["REMESA"].setAsString(remesa);
            if (estado == "2") e["ESTADO"].setAsString("1");
        }
        e.post();
        return;
    }
    if (estado != "1" && estado != "2") return;
    e.edit();
    e["ESTADO"].setAsString(estado == "1" ? "2" : "1");
    e.post();
}

void DevuelveEfecto(TDM& dm, const QDate& fecha, double gastos) {
    db::Dataset& e = *dm.TEfectos;
    if (!e.isActive() || e.isEmpty()) return;
    e.edit();
    e["FECHA_DEVOLUCION"].setAsDate(fecha);
    e["GASTOS_DEVOLUCION"].setAsMoney(gastos);
    e["ESTADO"].setAsString("3");
    e.post();
}

void RepresentaEfecto(TDM& dm, const QDate& vencimiento) {
    db::Dataset& e = *dm.TEfectos;
    if (!e.isActive() || e.isEmpty()) return;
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

int RemesaPorFechas(TDM& dm, const QString& remesa, const QDate& desde, const QDate& hasta) {
    db::Connection& c = dm.DatabaseMAESTROS;
    // One statement: each bill joins with its amount as it was when it
    // joined, and the total is the sum of exactly those; a bill another
    // workstation commits meanwhile either joins with its amount or not at all.
    static const QString sql =
        "EXECUTE BLOCK (P_REMESA VARCHAR(15) = :R, P_DESDE DATE = :DESDE, P_HASTA DATE = :HASTA) "
        "RETURNS (N INTEGER, SUMA MONEDA_DMN) AS "
        "DECLARE FILA INTEGER; DECLARE IMPORTE MONEDA_DMN; "
        "BEGIN "
        "N = 0; SUMA = 0; "
        "FOR SELECT ID FROM EFECTOS WHERE COALESCE(REMESA, '') = '' AND REMESAR = 'S' "
        "AND VENCIMIENTO BETWEEN :\"P_DESDE\" AND :\"P_HASTA\" INTO :\"FILA\" DO BEGIN "
        "IMPORTE = NULL; "
        "UPDATE EFECTOS SET REMESA = :\"P_REMESA\", ESTADO = '1' WHERE ID = :\"FILA\" "
        "AND COALESCE(REMESA, '') = '' AND REMESAR = 'S' RETURNING LIQUIDO INTO :\"IMPORTE\"; "
        "IF (ROW_COUNT > 0) THEN BEGIN N = N + 1; SUMA = SUMA + COALESCE(:\"IMPORTE\", 0); END "
        "END "
        "UPDATE REMESAS SET T_REMESA = COALESCE(T_REMESA, 0) + :\"SUMA\" WHERE REMESA = :\"P_REMESA\"; "
        "SUSPEND; "
        "END";
    db::Transaction t(c);
    db::TransactionGuard g(t);
    db::Query q(c, t, sql);
    q.setParamRewriting(true);
    q.setParams({{"R", remesa}, {"DESDE", desde}, {"HASTA", hasta}});
    q.executeForFirstRow();
    const int n = q.next() ? int(q.value(0).asInt()) : 0;
    q.close();
    g.commit();
    if (dm.TRemesas->isActive() && !dm.TRemesas->isEditing()) dm.TRemesas->refresh();
    if (dm.TEfectos->isActive() && !dm.TEfectos->isEditing()) dm.TEfectos->refresh();
    return n;
}

int EfectosPagadosAntes(db::Connection& c, const QDate& fecha) {
    return int(
        db::Query::scalar(c, "SELECT COUNT(*) FROM EFECTOS WHERE ESTADO = '1' AND VENCIMIENTO < :F", {{"F", fecha}})
            .asInt());
}

int BorraEfectosPagados(TDM& dm, const QDate& fecha) {
    db::Connection& c = dm.DatabaseMAESTROS;
    db::Transaction t(c);
    db::TransactionGuard g(t);
    db::Query borra(c, t, "DELETE FROM EFECTOS WHERE ESTADO = '1' AND VENCIMIENTO < :F");
    borra.setParam("F", fecha);
    borra.execute();
    const int n = int(borra.rowsAffected());
    db::Query inc(c, t,
                  "INSERT INTO INCIDENCIAS (FECHA, USUARIO, DOCUMENTO, NUMERO, INCIDENCIA) "
                  "VALUES (CURRENT_TIMESTAMP, CURRENT_USER, 'EF', :N, :TEXTO)");
    inc.setParams({{"N", n}, {"TEXTO", "BORRADOS EFECTOS PAGADOS ANTES DEL " + fecha.toString("dd/MM/yyyy")}});
    inc.execute();
    g.commit();
    if (dm.TEfectos->isActive() && !dm.TEfectos->isEditing()) dm.TEfectos->refresh();
    return n;
}

}  // namespace finance
