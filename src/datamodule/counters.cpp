// Document numbers from the counters of the database. The procedures
// advance a counter in a transaction of their own, so a number handed out
// stays used whatever the caller does afterwards; neither call shows
// anything: each caller reports a failure in its own words.

#include "datamodule/dm.h"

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
