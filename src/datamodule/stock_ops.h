#pragma once
// The line amounts and stock moves a document line needs, over one
// connection and without the data module: the till and the data module's
// line rules share them.
//
// Each accumulator is one relative update on the article (ARTICULOS), a
// stock move locks the article's row and changes its warehouse row
// (ALMACENES) relatively; a statement that waited on a row another
// workstation was changing runs again once that one is done. Everything
// runs in the connection's default transaction: inside a running change
// it joins it, else each statement commits.

#include "platform/db/value.h"

#include <QString>

#include <functional>

namespace db {
class Connection;
class Dataset;
}  // namespace db

namespace dm {

class OperacionesStock {
public:
    explicit OperacionesStock(db::Connection& conexion);

    // The zero-stock warning sounds (IndicarStockCero) through Sonido.
    bool IndicarStockCero = false;
    std::function<void(const QString& sonido)> Sonido;

    // BRUTO and IMPORTE of the current line from UNIDADES, PRECIO, DESCUENTO.
    void CalculosLinea(db::Dataset& TLin);

    void ActualizaVentas(const QString& Codigo, double Unidades, double Ptas, int Signo);
    void ActualizaCompras(const QString& Codigo, double Unidades, double Ptas, int Signo);
    void ActualizaAcumuladoEtradas(const QString& Codigo, double Unidades, int Signo);
    void ActualizaEnPedido(const QString& Codigo, double Pedidas, double Recibidas, int Signo);
    void ActualizaReservadas(const QString& Codigo, double Unidades, double Entregadas, int Signo);
    void ActualizaStockSerie(const QString& Alma, const QString& Codigo, double Unidades, int Signo,
                             const QString& serie);
    void ActualizaStocksTotal(const QString& Codigo, double Unidades, int Signo);
    // Stock of article Codigo in warehouse Alma moves by Signo x Unidades;
    // an article with a substitute or without stock control does not move.
    void ActualizaStock(const QString& Alma, const QString& Codigo, double Unidades, int Signo);
    // A sale's two moves: its units leave warehouse Alma (Signo +1; -1 brings
    // them back) as ActualizaStock moves them, and the article's sales follow
    // as ActualizaVentas counts them, in one transaction.
    void ActualizaVentaStock(const QString& Alma, const QString& Codigo, double Unidades, double Ptas, int Signo);
    // The same sale as PSQL for a block of the caller's that does more in
    // the same statement: the block's parameters (named by parametrosVenta's
    // values), its variables, and its statements, which leave the block's
    // outputs MUEVE SMALLINT (1: the stock moved) and NUEVO CANTIDAD_DMN
    // (the stock it was left with). The block's variables are quoted, so
    // the caller rewrites only its parameters (setParamRewriting).
    enum class PartesVenta { Parametros, Variables, Sentencias };
    static const QString& psqlVenta(PartesVenta parte);
    // The sale's statements when the article's row also meets `condicion`
    // (on the article as A): `siVendida` runs when it sold, `siNo` when
    // it did not.
    static QString psqlVentaSi(const QString& condicion, const QString& siVendida, const QString& siNo);
    static db::Params parametrosVenta(const QString& Alma, const QString& Codigo, double Unidades, double Ptas,
                                      int Signo);
    QString Sustituto(const QString& Codigo);
    void RecalculaStockTotal();
    // The zero-stock warning: a sound, unless a batch is generating lines.
    void AvisaStockCero();

private:
    db::Connection& DatabaseMAESTROS;
    double mueveAlmacen(const QString& Alma, const QString& Codigo, double cambio);
};

}  // namespace dm

// Set while a rule generates many document lines at once: no zero-stock beep.
extern bool GenerandoLineas;
