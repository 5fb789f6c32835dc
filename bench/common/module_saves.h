#pragma once
// The saves the benchmarks time, typed through the data module as its
// windows type them, with the settings of a plain shop: a repair order of
// three lines and a sales invoice's line. The databases hold the customer
// "CLIENTE BANCO" (condition NORMAL), the articles BENCH-A1 to BENCH-A3 in
// warehouse 01 and the payment form RECIBO.

#include "common/parameters.h"
#include "datamodule/dm.h"
#include "platform/db/query_dataset.h"

namespace bench {

// The workshop's settings: user BENCH, warehouse 01, repair series RP and RG.
inline void ajustesTaller() {
    Parametros = TipoParametrosDefecto();
    ParametrosUsuario = TipoParametrosUsuario();
    ParametrosUsuario.Usuario = "BENCH";
    ParametrosUsuario.Almacen = "01";
    ParametrosUsuario.SerieReparacion = "RP";
    ParametrosUsuario.SerieGarantia = "RG";
    Parametros.ProcesoPorDefecto = 1;
    Parametros.Condicion = "NORMAL";
    Parametros.TipoIVA = "1";
    Parametros.TipoFacturacion = "F";
}

// Sales series A paid by RECIBO; added to the workshop's.
inline void ajustesVentas() {
    ParametrosUsuario.SerieVentas = "A";
    ParametrosUsuario.Almacen = "01";
    Parametros.TipoIVAFactura = "1";
    Parametros.FormaDePagoFactura = "RECIBO";
}

// The orders' datasets as the main window leaves them, on no order.
inline void abreOrdenes(TDM& dm) {
    dm.QRep->setSql("SELECT * FROM REPARACIONES WHERE NUMERO = -1");
    dm.QRep->open();
    dm.TReparaciones->open();
}

inline void guardaOrden(TDM& dm) {
    db::Dataset& R = *dm.TReparaciones;
    db::Dataset& L = *dm.TLineasReparacion;
    R.insert();
    R["NOMBRE"].setAsString("CLIENTE BANCO");
    R["MARCA"].setAsString("PHILIPS");
    R["TIPO_APARATO"].setAsString("TELEVISOR");
    R["MODELO"].setAsString("BENCH-1");
    R.post();
    if (!L.isActive()) L.open();
    for (const char* a : {"BENCH-A1", "BENCH-A2", "BENCH-A3"}) {
        L.append();
        L["CODIGO_RECAMBIO"].setAsString(a);
        L["DESCRIPCION"].setAsString(a);
        L["UNIDADES"].setAsDouble(1);
        L["PRECIO"].setAsMoney(10.0);
        L["DESCONTAR"].setAsString("S");
        L["MOSTRAR"].setAsString("S");
        L.post();
    }
}

// A new invoice NUMBER of three instalments for "CLIENTE BANCO", stored.
inline void nuevaFactura(TDM& dm, int numero) {
    db::Dataset& F = *dm.TFacturas;
    if (!F.isActive()) F.open();
    F.append();
    F["FACTURA"].setAsInt(numero);
    F["NOMBRE"].setAsString("CLIENTE BANCO");
    for (int n = 1; n <= 3; ++n) F[QString("PLAZO%1").arg(n)].setAsInt(30 * n);
    F.post();
}

// Line I of the invoice open in TFacturas.
inline void lineaFactura(TDM& dm, int i) {
    db::Dataset& L = *dm.TLineasFactura;
    if (!L.isActive()) L.open();
    L.append();
    L["CODIGO_RECAMBIO"].setAsString(i % 2 ? "BENCH-A1" : "BENCH-A2");
    L["DESCRIPCION"].setAsString("Línea");
    L["UNIDADES"].setAsDouble(1);
    L["PRECIO"].setAsMoney(10.0 + i % 7);
    L.post();
}

}  // namespace bench
