#pragma once
// Cash: the cash boxes' movements (MOVIMIENTOS_CAJAS, TCaja), the economic
// movements of customers and suppliers (MOVIMIENTOS, TMovimientos, shown as
// the detail of the selection record TWMovimientos) and the drawer log
// (rules/cash.cpp).

#include "datamodule/areas/area.h"

#include <QDate>

#include <functional>

namespace dm {

// The document an economic movement books.
struct ApunteDocumento {
    QString cliente;
    QString serie;
    QString documento;
    QString descripcion;
    QDate fecha;
    QString tipo;  // "V" sales, "C" purchases
    double importe = 0;
};

// Before a cash movement of a paid document (series, number not 0) is
// stored: the document's row (a delivery note's without series, else the
// sales or supplier invoice's) is locked until the transaction `t` ends
// (null: the connection's own), so two workstations paying it at once take
// turns; a movement of that document other than `Propio` (its ID, 0 for a
// new one) refuses this one with a db::Error in Spanish.
void ReservaCobroDocumento(db::Connection& c, db::Transaction* t, const QString& Serie, int Documento, qint64 Propio);

class AreaCaja : public Area {
public:
    using Area::Area;
    void instala() override;

    // The datasets the area owns (area=Caja in datasets.def) and their data
    // sources: DM->Caja().TCaja.
#define DM_DATASET(clase, nombre, origen) using MiembrosDatasets::nombre, MiembrosDatasets::origen;
#include "datamodule/datasets_Caja.inc"
#undef DM_DATASET

    // ---- cash boxes --------------------------------------------------------
    // The cash movement of a document: the ID of the row of that series and
    // number, 0 when there is none. A document number 0 has none.
    int MovimientoCajaDocumento(const QString& Serie, int Documento);
    // TCaja on the document's cash movement in edit, or on a new one, filled
    // with the user's box, the amount, series, document, concept, payment
    // form and now; the caller shows it, then posts or cancels. TCaja is
    // unlinked from the balances while it holds it (LiberaCaja links it
    // again).
    void EntradaCaja(const QString& Serie, int Documento, double Importe, const QString& Concepto,
                     const QString& FormaPago);
    // Closes TCaja and puts it back on its index and under the balances.
    void LiberaCaja();
    // The cash movements there are.
    int NumeroMovimientosCajas();
    // Deletes every cash movement in one transaction, recording each one as
    // the delete rule does; the number deleted.
    int BorraMovimientosCajas();

    // ---- economic movements ------------------------------------------------
    // Books the document's movement (type, series, document and date), or
    // sets the amount of the one there is; then fills the selection record
    // with the document and the user's box.
    void ApuntaMovimiento(const ApunteDocumento& a);
    // The selection record on a customer alone (nothing booked).
    void SeleccionaCliente(const QString& Cliente);
    // Links the movements to the selection record by customer (0), document
    // (1) or cash box (2), posting a pending selection first.
    void VistaMovimientos(int Orden);
    int Vista() const { return vista_; }
    // Closes the movements and the selection and leaves the movements as
    // the module declares them (no view).
    void LiberaMovimientos();
    // The sum of the movements shown (walking them, it leaves the last
    // current).
    double SaldoMovimientos();
    // "Cobro": the opposite of the current movement, today, in the user's box.
    void CobraMovimiento();
    // "A Cuenta": `Importe` paid on account of the current movement's document.
    void PagoACuenta(double Importe);

private:
    void InstalaReglasCaja();  // rules/cash.cpp
    void abreMovimientosSinVista();
    // A movement for the current one's document, today, in the user's box:
    // `importe` of its type and amount, its description after `prefijo`.
    void ApunteDelActual(const std::function<double(const QString& tipo, double importe)>& importe,
                         const QString& prefijo);
    int vista_ = -1;
};

}  // namespace dm
