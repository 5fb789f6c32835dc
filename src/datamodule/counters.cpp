// Document numbers from the counters of the database. The procedures
// advance a counter in a transaction of their own, so a number handed out
// stays used whatever the caller does afterwards; neither call shows
// anything: each caller reports a failure in its own words. A save that
// stores its document as it takes its number takes it in its own
// transaction instead, so that a failed save uses none up.

#include "datamodule/dm.h"

#include "platform/db/error.h"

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
