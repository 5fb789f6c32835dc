#pragma once
// The delivery note (TipoAlbaran) and the invoice (TipoFactura) of a repair
// order, for the customer or for the warranty company: the header gathered
// from the order and the customer card, the order's line written into the
// document, the totals recomputed from all the document's lines, and the
// header written. Every write updates the document in place when it
// exists, so a rebuild after a change of the order updates the same
// document and several orders can share one, one line each.

#include "datamodule/rules/line_calcs.h"

#include <QString>

class TDM;

namespace db {
class Dataset;
}

namespace dm {

class DocumentoReparacion {
public:
    explicit DocumentoReparacion(TDM& dm) : dm_(dm) {}
    virtual ~DocumentoReparacion() = default;

    // The customer's side: number, date, customer and billing columns of the
    // order; the address of AClidir (a shipping address) when given.
    void CreaCliente(db::Dataset& ATRep, db::Dataset* AClidir);
    // The warranty company's side: its card gives the name, address and terms.
    void CreaEmpresaGarantia(db::Dataset& ATRep);
    // BRUTO from the document's lines, the totals and the instalments.
    void Recalcula();
    virtual void AnadeActualiza() = 0;

    // The header's columns by name.
    calc::RegistroMemoria Campos;

protected:
    virtual bool esFactura() const = 0;
    // The number, series and date of the side from the order.
    virtual void numeroDe(db::Dataset& R, bool garantia) = 0;
    // The lines' table and the WHERE of the document's lines with its parameters.
    virtual QString tablaLineas() const = 0;
    virtual QString dondeDocumento(db::Params& p) const = 0;
    // The order's line in the document: its description and amounts.
    void lineaReparacion(bool garantia);

    TDM& dm_;
    db::Dataset* TRep = nullptr;
};

class TipoAlbaran : public DocumentoReparacion {
public:
    using DocumentoReparacion::DocumentoReparacion;
    void AnadeActualizaLineaAlbaran() { lineaReparacion(false); }
    void AnadeActualizaLineaAlbaranGarantia() { lineaReparacion(true); }
    void AnadeActualiza() override;

protected:
    bool esFactura() const override { return false; }
    void numeroDe(db::Dataset& R, bool garantia) override;
    QString tablaLineas() const override { return "LINEAS_ALBARANES"; }
    QString dondeDocumento(db::Params& p) const override;
};

class TipoFactura : public DocumentoReparacion {
public:
    using DocumentoReparacion::DocumentoReparacion;
    void AnadeActualizaLineaFactura() { lineaReparacion(false); }
    void AnadeActualizaLineaFacturaGarantia() { lineaReparacion(true); }
    // The header (a new invoice is stored closed, with the paid setting; a
    // rebuilt one keeps its payment mark), its instalments and their bills
    // (paid instalments stay as they are).
    void AnadeActualiza() override;

protected:
    bool esFactura() const override { return true; }
    void numeroDe(db::Dataset& R, bool garantia) override;
    QString tablaLineas() const override { return "LINEAS_FACTURAS"; }
    QString dondeDocumento(db::Params& p) const override;
};

// An existing sales invoice or delivery note recomputed from its own lines
// and percentages (a repair's line taken out of it, ...); an invoice's
// instalments and bills follow. Nothing when the document does not exist.
void RecalculaDocumentoVentas(TDM& dm, bool factura, const QString& serie, int numero);

}  // namespace dm
