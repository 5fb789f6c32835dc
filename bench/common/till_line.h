#pragma once
// A till line as the till's window saves it (line, stock, sales, the day's
// invoice totals) with the ticket's totals it then shows; its milliseconds.

#include "common/parameters.h"
#include "pos/data_module.h"
#include "pos/settings.h"

#include <QElapsedTimer>

namespace bench {

// The till of a plain shop: user BENCH, series 01, warehouse 01, its
// tickets' customer "CLIENTE TPV".
inline void ajustesTPV() {
    Parametros.TipoIVA = "1";
    Parametros.TipoRE = "0";
    Parametros.TipoIVAFactura = "1";
    ParametrosTPV.Usuario = "BENCH";
    ParametrosTPV.SerieDeFacturas = "01";
    ParametrosTPV.Almacen = "01";
    ParametrosTPV.ClienteTiquet = "CLIENTE TPV";
}

inline double lineaTiquet(pos::TDM& caja, int i) {
    QElapsedTimer t;
    t.start();
    caja.TLin.append();
    caja.TLin["UNIDADES"].setAsDouble(1);
    caja.TLin["CODIGO_RECAMBIO"].setAsString(QString("BENCH-%1").arg(i % 500));
    caja.TLin["DESCRIPCION"].setAsString("Artículo");
    caja.TLin["PRECIO"].setAsMoney(9.99);
    caja.TLin.post();
    caja.qTotales();  // the window shows them after every line
    return t.nsecsElapsed() / 1e6;
}

}  // namespace bench
