#pragma once
// Purchase documents (orders, delivery notes, invoices of suppliers): their
// totals and due dates (rules/document_totals_rules.cpp); the headers'
// rules, the supplier data, the loaders between documents and the order
// generation from the order pad (rules/purchase_documents.cpp); the serial
// numbers of articles entering through warehouse notes, purchase orders and
// purchase delivery notes (rules/serial_numbers.cpp); the repair shipping
// and reception notes (rules/repair_shipping.cpp).
// In the shop's words: an order into a delivery note and a note into an
// invoice (CargaPedidoProveedorEnAlbaran, CargaAlbaranProveedorEnFactura), a
// note given back (DevuelveAlbaranProveedor), the orders made from the order
// pad (GeneraPedidos), the serial numbers that come in (GeneraSeriesDesde...).

#include "datamodule/areas/area.h"

#include <QStringList>

#include <functional>

namespace dm {

class Linea;

// What a long job tells its progress window, and asks it.
struct ProgresoLote {
    std::function<void(int maximo)> inicia;
    std::function<void(int hechos)> avanza;
    // Asked between documents: true stops the job there.
    std::function<bool()> parar;
};

// What one run of the order generation did.
struct ResultadoGeneraPedidos {
    int pedidosNuevos = 0;     // orders created
    int lineas = 0;            // order lines written
    int descartadas = 0;       // pad rows without units, removed
    QStringList sinProveedor;  // articles left on the pad: no default supplier
    bool parado = false;       // stopped by the user before the end
};

class AreaCompras : public Area {
public:
    using Area::Area;
    void instala() override;

    // The datasets the area owns (area=Compras in datasets.def) and their data
    // sources: DM->Compras().TPedidos.
#define DM_DATASET(clase, nombre, origen) using MiembrosDatasets::nombre, MiembrosDatasets::origen;
#include "datamodule/datasets_Compras.inc"
#undef DM_DATASET

    // ---- totals and due dates (rules/document_totals_rules.cpp) ---------------
    // As the sales documents' totals (areas/sales.h), with the withholding
    // tax and the expenses; the instalments go into rows of TVen.
    void CalculosAlbaranProveedor(db::Dataset& TCab, db::Dataset& TVen);
    void CalculosFacturaProveedor(db::Dataset& TCab, db::Dataset& TVen);

    // ---- supplier data (rules/purchase_documents.cpp) -------------------------
    // The supplier's card of that name into a purchase document being edited;
    // an unknown name opens the lookup window.
    void CargaProveedor(const QString& Nombre, db::Dataset& Destino);
    // The supplier columns both have, from Origen's current row to Destino's.
    void CopiaDatosProveedor(db::Dataset& Origen, db::Dataset& Destino);

    // ---- loaders between documents ---------------------------------------------
    // One line in the current purchase delivery note per pending line of
    // purchase order Numero; all of it or nothing.
    void CargaPedidoProveedorEnAlbaran(int Numero);
    // The lines of purchase delivery note Numero into the current supplier
    // invoice, the note marked invoiced by it; all of it or nothing.
    void CargaAlbaranProveedorEnFactura(int Numero);
    // Purchase delivery note Numero given back by its invoice (no longer
    // invoiced), in the caller's change.
    void DevuelveAlbaranProveedor(int Numero);

    // ---- order generation -------------------------------------------------------
    // Every row of the order pad becomes a line of its article's default
    // supplier's open order (a new one when the supplier has none). Each
    // supplier's order is written whole, in one change; the job can stop
    // between suppliers.
    ResultadoGeneraPedidos GeneraPedidos(const ProgresoLote& progreso = {});

    // ---- serial numbers (rules/serial_numbers.cpp) ------------------------------
    // The serial rows of the current line of each document, topped up to its
    // units with numbers of the counter "SERIE ARTICULO".
    void GeneraSeriesDesdeAlbaran();
    void GeneraSeriesDesdePedido();
    void GeneraSeriesDesdeAlbaranProveedor();
    // Installed by the articles window while it is open: shows the current
    // article's stock against its serial rows.
    std::function<void()> Desfase;

    // ---- repair shipping and reception (rules/repair_shipping.cpp) ----------------

private:
    // A new header's number from counter `contador` and today's date (and
    // the user's warehouse); without a number, `error` and nothing else.
    void numeraCabecera(db::Dataset& cabecera, const QString& contador, const QString& error, bool almacen);
    void InstalaReglasTotales();     // rules/document_totals_rules.cpp
    void InstalaReglasDocumentos();  // rules/purchase_documents.cpp
    void InstalaReglasSeries();      // rules/serial_numbers.cpp
    void InstalaReglasEnvios();      // rules/repair_shipping.cpp
    // Serial rows of a stored line, by kind (rules/serial_numbers.cpp).
    void seriesDeLinea(Linea& l, int clase);
    void borraSeriesDeLinea(Linea& l, int clase);
};

}  // namespace dm
