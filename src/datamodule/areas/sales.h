#pragma once
// Sales documents (quotes, orders, delivery notes, invoices): the documents'
// totals and due dates (rules/document_totals_rules.cpp), the invoice rules
// and the guards of closed invoices and invoiced delivery notes
// (rules/sales_invoices.cpp), recycling-fee lines (rules/recycling_fees.cpp),
// bills and remittances (rules/bills.cpp), the delivery note and invoice
// of a repair order (rules/repair_documents.cpp), the rules of quotes,
// delivery notes, customer orders and carrier notes
// (rules/sales_documents.cpp) and the conversions between them
// (rules/sales_conversions.cpp).
// In the shop's words: the due dates of a document (VencimientosEnBloque),
// closing invoices (CierraFactura), bills and remittances (SumaRemesa,
// RemesaPorFechas), the invoice of a repair and its warranty invoice
// (GeneraFactura, GeneraFacturaGarantia), a quote into an order, an order
// into a delivery note, a note into an invoice (GeneraPedidoPresupuesto,
// GeneraAlbaranPedido, GeneraFacturaAlbaran), a customer's price type
// (BuscaTipoPrecio).

#include "datamodule/areas/area.h"
#include "datamodule/rules/support.h"

#include <QDate>

#include <QHash>

#include <array>
#include <functional>
#include <vector>

namespace dm {

class Linea;
struct FamiliaLineas;
struct ParteBloque;
class LineasDeAlbaran;

// Which price column applies to a customer: 1 retail (PRECIO), 2 warranty
// (PRECIO_GARANTIA), 3 distributor (PRECIO_DISTRIBUIDOR); 1 for a customer
// not on file.
int BuscaTipoPrecio(db::Connection& conexion, const QString& Cliente);

// What names one side's document of a repair order: an invoice by series
// and number, a delivery note by its number.
struct DocumentoDeOrden {
    bool factura = false;
    QString serie;
    int numero = 0;
    bool operator==(const DocumentoDeOrden&) const = default;
};

class AreaVentas : public Area {
public:
    using Area::Area;
    void instala() override;

    // The datasets the area owns (area=Ventas in datasets.def) and their data
    // sources: DM->Ventas().TFacturas.
#define DM_DATASET(clase, nombre, origen) using MiembrosDatasets::nombre, MiembrosDatasets::origen;
#include "datamodule/datasets_Ventas.inc"
#undef DM_DATASET

    // Published by the sales invoice window while open: its ticket button is
    // down, and the ticket number typed; a new invoice line takes the number.
    bool ModoTicketFacturas = false;
    int NumeroTicketFacturas = 0;

    // ---- totals and due dates (rules/document_totals_rules.cpp) --------------
    // Each works on the current header, leaves it in edit state with its
    // totals set (the caller saves it) and writes the instalment rows in the
    // running change; the due-date dataset ends open or closed as it was.
    void CalculosFacturayVencimientos(db::Dataset& TCab, db::Dataset& TVen);
    void CalculosAlbaran(db::Dataset& TCab);
    void CalculosPresupuestoVentas();
    // The instalments of the invoice on TFacturas from the amounts and dates
    // of its totals, with their bills, as one statement in the running
    // change, the invoice's row locked first (two workstations never both
    // insert one instalment), then read again on screen. False, with
    // nothing written, when a row needs its dataset's rules: an instalment
    // paid, a bill in a remittance, a due date being typed; the caller then
    // writes them row by row.
    bool VencimientosEnBloque(const std::array<double, 5>& Importes, const std::array<QDate, 5>& Fechas);
    // The same as a part of the block a line's save of the family writes
    // the invoice's totals with (while it gathers one), written once the
    // header's guarded update wrote its row; false when it cannot go there.
    bool VencimientosAlBloque(const std::array<double, 5>& Importes, const std::array<QDate, 5>& Fechas,
                              dm::FamiliaLineas& Familia);
    // The same as a part of a block of the caller's, for the invoice on
    // TFacturas in any state: its header's row must stand when it runs.
    void ParteVencimientosDe(const std::array<double, 5>& Importes, const std::array<QDate, 5>& Fechas,
                             dm::ParteBloque& Parte);
    // The new invoice whose header is being entered on TFacturas, its
    // totals set, stored in the running change: the header first, then its
    // instalments and bills as one statement (row by row when a row needs
    // its rules); the header ends saved. `porcentajes`: its VAT and
    // surcharge percentages when the caller has just read them. With
    // `guarda`, it stores the header (given its instalments, null when it
    // has none to write) and says whether the instalments went with it.
    using GuardaConVencimientos =
        std::function<bool(const std::array<double, 5>* Importes, const std::array<QDate, 5>* Fechas)>;
    void GuardaFacturaNueva(const std::pair<double, double>* porcentajes = nullptr,
                            const GuardaConVencimientos& guarda = {});
    // The new invoice being entered on TFacturas made from the notes
    // `notas`, its gross their sum, stored in the running change with its
    // instalments and bills and the notes' lines (each note's heading
    // before them, the note marked invoiced after them) as one statement
    // while they fit in one. `porcentajes` as GuardaFacturaNueva takes
    // them; `conFicha`: its customer's card is known to be on file. Once
    // the change is confirmed, MuestraLineasFactura shows the invoice's
    // lines, when they are on screen, as stored.
    struct LineasGuardadas {
        bool leidas = false;  // `filas` are all of them
        std::vector<QHash<QString, db::Value>> filas;
    };
    LineasGuardadas GuardaFacturaDeAlbaranes(const std::vector<LineasDeAlbaran>& notas,
                                             const std::pair<double, double>* porcentajes, bool conFicha);
    void MuestraLineasFactura(const LineasGuardadas& Guardadas);

    // ---- sales invoices and guards (rules/sales_invoices.cpp) ----------------
    void TFacturasAfterInsert(db::Dataset& DataSet);
    void TFacturasBeforeEdit(db::Dataset& DataSet);
    // CERRADA read-only on a closed invoice for a user who may not modify invoices.
    void TFacturasAfterScroll(db::Dataset& DataSet);
    void TAlbVentasBeforeEdit(db::Dataset& DataSet);
    // Delivery note Albaran taken by invoice Factura of its series, in the
    // caller's change: the one place a note becomes invoiced.
    void MarcaAlbaranFacturado(const db::Value& Albaran, const db::Value& Factura);
    // Invoice (Serie, Factura) closed (printed: no longer to be modified);
    // false when there is no such invoice.
    bool CierraFactura(const QString& Serie, qint64 Factura);
    // The invoices that `condicion` selects, with the invoices as "C", closed
    // in one transaction; the listing that printed them gives the condition.
    void CierraFacturas(const QString& condicion, const db::Params& valores);
    // The customer card offered when the document names a customer not on
    // file; with `siempre` (orders) the user is told and the card is made.
    void FichaClienteDocumento(db::Dataset& Documento, bool siempre = false);
    // A customer the running save has just found on file: a document of
    // that name offers no card and does not look for it again. Set by who
    // found it, emptied once its document is stored.
    QString FichaVista;

    // ---- bills and remittances (rules/bills.cpp) -----------------------------
    // The bill of instalment Nefecto of invoice (Serie, Factura) follows the
    // instalment's amount and due date (a 0 amount removes it).
    void EfectoDeVencimiento(const QString& Serie, int Factura, int Nefecto, double Importe, const QDate& Vencimiento);
    void BorraEfecto(const QString& Serie, int Factura, int Nefecto);
    // T_REMESA and GASTOS_DEVOLUCION of the current remittance from its bills.
    void SumaRemesa();
    // The bills to remit (no remittance, REMESAR "S") due from `desde` to
    // `hasta` join remittance `remesa`, paid, and its total grows by their
    // amount, all in one transaction; the number of bills.
    int RemesaPorFechas(const QString& remesa, const QDate& desde, const QDate& hasta);
    // The paid bills due before `fecha`.
    int EfectosPagadosAntes(const QDate& fecha);
    // Deletes them in one transaction with an incident row; the number deleted.
    int BorraEfectosPagados(const QDate& fecha);

    // ---- documents of a repair order (rules/repair_documents.cpp) ------------
    // The customer's and the warranty company's document of the current
    // repair order, as its numbers and types say.
    void GeneraFactura();
    void GeneraFacturaGarantia();
    // The main window's "Generar Documento Cliente" / "Generar Documento
    // Garantía": the current order's document number from its counter and
    // today's date, the order left in edit; true when it got one.
    bool NumeroDocumentoReparacion(bool garantia);
    // Whether the delivery notes of the current order (customer's and
    // warranty company's) are invoiced, for the main window's labels;
    // ActualizaAlbaranesFacturados reads them again.
    bool AlbaranFacturado = false;
    bool AlbaranGarantiaFacturado = false;
    void ActualizaAlbaranesFacturados();

    // ---- quotes, delivery notes, orders, carrier notes (rules/sales_documents.cpp)
    // A new header's number from its counter and its defaults; the error
    // when no number can be had (the header is not stored without one).
    void TPresupuestosAfterInsert(db::Dataset& DataSet);
    void TAlbVentasAfterInsert(db::Dataset& DataSet);
    void TPedClientesAfterInsert(db::Dataset& DataSet);
    void TAlbSalidaAfterInsert(db::Dataset& DataSet);
    int BuscaTipoPrecio(const QString& Cliente);

    // ---- conversions (rules/sales_conversions.cpp) ----------------------------
    // Each runs in one change: the new document, its lines with their rules
    // (stock, reservations, served units, totals, fee lines made again) and
    // the source's flags; a refusal or a failure leaves nothing. True when
    // the document was made.
    // The current delivery note of TAlbVentas into a sales invoice.
    bool GeneraFacturaAlbaran();
    // The current accepted quote of TPresupuestos into a customer order.
    bool GeneraPedidoPresupuesto();
    // The pending units of the current order of TPedClientes that the stock
    // allows into a new delivery note; false when nothing could be served.
    bool GeneraAlbaranPedido();
    // The pending units of order Pedido that the stock allows into the
    // current delivery note of TAlbVentas when it is the order's customer's,
    // else into a new one; false when nothing could be served.
    bool ImportaPedidoAlbaran(const db::Value& Pedido);

    // The incident register's row of a deleted delivery note, as its
    // deletion writes it (rules/sales_documents.cpp); in the caller's change.
    void RegistraBorradoAlbaran(int Albaran);

private:
    void InstalaReglasTotales();
    void InstalaReglasFacturas();
    void InstalaReglasCanon();
    void InstalaReglasEfectos();
    void InstalaReglasDocumentosReparacion();
    void InstalaReglasDocumentos();
    // The reservations of quote Numero's lines move by Signo (rules/sales_conversions.cpp).
    void ReservasPresupuesto(const db::Value& Numero, int Signo);
    void generaDocumento(bool garantia);
    bool SirvePedido(const db::Value& pedido, bool enNotaActual);
    // The documents the order named when its edit began (customer's, warranty company's).
    std::array<DocumentoDeOrden, 2> documentosAntes_{};
    // How a payment form issues bills (EMITIR_RECIBO, REMESAR; absent when
    // the form is not on file), read once per transaction: the instalments
    // of one totals run share it.
    struct FormaPagoEfectos {
        bool existe = false;
        QString emitir, remesar;
    };
    DeLaTransaccion<QHash<QString, FormaPagoEfectos>> formasPago_;

public:
    // The VAT and surcharge percentages of the invoice's types, read once
    // while the invoice stays on TFacturas (each line's save is a change of
    // its own): by series, number and types, so another invoice or another
    // type reads them again (rules/document_totals_rules.cpp).
    struct PorcentajesLeidos {
        QString de;
        double iva = 0, re = 0;
        // What `de` holds for invoice F: its series, number and types.
        static QString clave(const db::Dataset& F);
    };

private:
    PorcentajesLeidos porcentajesFactura_;
    // The payment form of the invoice on screen, read once while it is
    // typed (each line's save is a transaction of its own): by series,
    // number and form, so another invoice or another form reads it again.
    QString formaEnPantallaDe_;
    FormaPagoEfectos formaEnPantalla_;
    // The bills of the invoices one transaction writes, by instalment
    // number (the first by ID), read once per invoice: the instalments of
    // one totals run share the read. A bill this transaction inserted is
    // known to be there, its ID read when it is asked for.
    struct EfectoLeido {
        bool existe = false;
        db::Value id;
        bool remesado = false;
    };
    DeLaTransaccion<QHash<QString, QHash<int, EfectoLeido>>> efectos_;
    EfectoLeido Efecto(const QString& Serie, int Factura, int Nefecto);
    // Bill Nefecto of the invoice inserted or deleted by this transaction:
    // read again when asked for.
    void EfectoCambiado(const QString& Serie, int Factura, int Nefecto);
    // The instalments and bills of the invoice on TFacturas as a part of a
    // block, with what is read again once it wrote; false when a due date
    // is being typed or the invoice is not stored yet.
    bool ParteVencimientos(const std::array<double, 5>& Importes, const std::array<QDate, 5>& Fechas,
                           dm::ParteBloque& Parte);
};

// The columns an invoice line takes from a delivery-note line, in this
// order; the fee lines ("cnn_") are not taken, each article line brings its own.
const QStringList& ColumnasLineaDeAlbaran();
// Appends and posts into the invoice lines `L` the line of delivery note
// `albaran` whose values `valor` gives by column: taken from a note, it
// moves no stock again (the note's number, negative, as repair reference).
void PonLineaDeAlbaran(db::Dataset& L, const db::Value& albaran, const std::function<db::Value(const QString&)>& valor);

// The lines of a delivery note (but its fee lines) as an invoice's line
// rules store them, for an invoice made from notes: the amounts worked out
// again, each article's fee line after it, the sale counted, no stock
// moved again (the note moved it). Read in one statement; written with the
// invoice (AreaVentas::GuardaFacturaDeAlbaranes).
class LineasDeAlbaran {
public:
    // `encabezado`: the text of a heading line before them (none when empty).
    LineasDeAlbaran(TDM& dm, int albaran, const QString& encabezado = {});
    // From the rows a statement of the caller read as the copy reads them
    // (code, text, units, price, discount, gross, amount, repair reference,
    // the article's fee; ID first).
    LineasDeAlbaran(int albaran, const std::vector<std::vector<db::Value>>& leidas, const QString& encabezado = {});
    // That reading of the lines of the note `albaran` names (a parameter
    // or a block's variable), its ColumnasLectura columns.
    static QString LecturaLineas(const QString& albaran);
    // A block's outputs that reading goes into ("BRV_L_..." typed as their
    // columns), and the same as the targets of its INTO.
    static QString SalidasLectura();
    static QString DestinosLectura();
    static constexpr int ColumnasLectura = 10;
    bool vacio() const { return lineas_.empty(); }
    // What they add to the invoice's gross, summed as the line rules sum it.
    double bruto() const { return bruto_; }

private:
    friend class LineasDeFactura;
    struct Copia {
        db::Value id, bruto, importe;
        int reparacion = 0;
        QString venta;  // the article whose sale it counts; empty: none
        double unidades = 0;
        QString canon;  // its fee line's article; empty: none
        QString textoCanon;
        double precioCanon = 0, brutoCanon = 0, importeCanon = 0;
    };
    void anade(const db::Value* leida);
    int albaran_;
    QString encabezado_;
    std::vector<Copia> lineas_;
    double bruto_ = 0;
};

}  // namespace dm
