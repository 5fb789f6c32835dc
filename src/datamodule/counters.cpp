// Document numbers from the counters of the database. The procedures
// advance a counter in a transaction of their own, so a number handed out
// stays used whatever the caller does afterwards; neither call shows
// anything: each caller reports a failure in its own words. A save that
// stores its document as it takes its number takes it in its own
// transaction instead, so that a failed save uses none up.

#include "datamodule/dm.h"

#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

bool TDM::GetNumero(const QString& Nombre, int& N) {
    N = -1;
    if (!spGetContador.isPrepared()) spGetContador.prepare();
    spGetContador.setParam("NOMBRE_DOCUMENTO", Nombre);
    spGetContador.execute();
    const bool resultado = spGetContador.param("RESULTADO").asBool();
    if (resultado) N = int(spGetContador.param("NUMERO").asInt());
    return resultado;
}

bool TDM::GetNumeroSerie(const QString& Nombre, const QString& Serie, int& N) {
    N = -1;
    if (!spGetContadorSerie.isPrepared()) spGetContadorSerie.prepare();
    spGetContadorSerie.setParam("NOMBRE_DOCUMENTO", Nombre);
    spGetContadorSerie.setParam("NUMERO_SERIE", Serie);
    spGetContadorSerie.execute();
    const bool resultado = spGetContadorSerie.param("RESULTADO").asBool();
    if (resultado) N = int(spGetContadorSerie.param("NUMERO").asInt());
    return resultado;
}

bool TDM::GetNumeroSerieEnTransaccion(const QString& Nombre, const QString& Serie, int& N) {
    N = -1;
    for (int intento = 1;; ++intento) {
        try {
            const db::Value v = DatabaseMAESTROS.scalar(
                "UPDATE CONTADORES_SERIES SET SIGUIENTE = SIGUIENTE + 1 WHERE DOCUMENTO = :NOMBRE "
                "AND SERIE = :SERIE RETURNING OLD.SIGUIENTE",
                {{"NOMBRE", Nombre}, {"SERIE", Serie}});
            if (v.isNull()) return false;
            N = int(v.asInt());
            return true;
        } catch (const db::Error& e) {
            if (!e.isLockConflict() || intento >= 100) throw;
        }
    }
}

bool TDM::QuitaFacturaSinLineas(const QString& Serie, int Numero) {
    db::TransactionOptions o;
    o.wait = false;
    db::Transaction t(DatabaseMAESTROS, o);
    try {
        t.start();
        const db::Params clave{{"SERIE", Serie}, {"NUMERO", Numero}};
        const bool quitada =
            db::Query::exec(DatabaseMAESTROS,
                            "DELETE FROM CABECERAS_FACTURAS C WHERE C.SERIE_FACTURA = :SERIE AND C.FACTURA = :NUMERO "
                            "AND NOT EXISTS (SELECT 1 FROM LINEAS_FACTURAS L WHERE L.SERIE_FACTURA = :SERIE "
                            "AND L.FACTURA = :NUMERO)",
                            clave, &t) > 0;
        if (!quitada) return false;
        db::Query::exec(DatabaseMAESTROS,
                        "DELETE FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = :SERIE AND NUMERO = :NUMERO", clave,
                        &t);
        db::Query::exec(DatabaseMAESTROS,
                        "UPDATE CONTADORES_SERIES SET SIGUIENTE = SIGUIENTE - 1 WHERE DOCUMENTO = 'FACTURA VENTAS' "
                        "AND SERIE = :SERIE AND SIGUIENTE = :NUMERO + 1",
                        clave, &t);
        t.commit();
        return true;
    } catch (const db::Error&) {
        return false;
    }
}
