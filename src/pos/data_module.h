#pragma once
// The till's data module: its one connection, the lines of the current
// ticket, and the rules that book what is sold at the counter into ONE
// sales invoice per day (series, ticket customer and date), a ticket being
// the group of its lines with the same TICKET. Ticket 1 holds the service
// lines; sales tickets start at 2.
//
// Each save of a line (the line, the stock and sales figures of its
// article, the invoice's totals) is one transaction, and so is each
// deletion: a failure leaves nothing half written. The day's invoice header
// is locked first in each of them, so two tills booking into one invoice
// take turns, number their new tickets apart and leave correct totals.

#include "datamodule/rules/line_families.h"
#include "datamodule/stock_ops.h"
#include "platform/db/connection.h"
#include "platform/db/table_dataset.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pos {

struct TotalesTiquet {
    double SumBruto = 0;
    double SumImporte = 0;
    double SumDescuento = 0;
    double SumBrutoIVA = 0;
    double SumImporteIVA = 0;  // what the till shows and charges
    double SumDescuentoIVA = 0;
};

// A payment of the current ticket (its TIQUETS row).
struct PagoTiquet {
    int TipoPago = 1;  // 1 cash, 2 card
    double ImporteTotal = 0;
    double ImporteRecibido = 0;
    double ImporteCambio = 0;
    QString Distrito;
};

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    db::Connection DatabaseMAESTROS;
    // The lines of the current ticket, in the order entered; calculated
    // PRECIO_IVA, BRUTO_IVA and IMPORTE_IVA.
    db::TableDataset TLin;

    int vFacturaTiquet = -1;
    QString vSerieFactura;  // the series of that invoice
    int vTicket = -1;
    double vIVA = 0;
    double vFactorIVA = 1;
    double vRE = 0;
    bool vAdministrarTPV = false;

    // Today, for the day's invoice (tests move it).
    std::function<QDate()> Hoy = [] { return QDate::currentDate(); };
    std::function<QDateTime()> Ahora = [] { return QDateTime::currentDateTime(); };
    // The window shows the new current ticket and its totals.
    std::function<void(int)> AlCambiarTiquet;

    // Opens the connection as the administrator with the password of the
    // settings and, failing that, with the fallback password.
    void Conecta(const db::ConnectionParams& p);
    // vIVA and vFactorIVA from the general parameter TIPOIVAFACTURA.
    void CargaIVA();
    void AbreDatasets();
    void CierraDatasets();

    // Makes ticket N current: vTicket, the lines shown, the window told.
    void SetNumeroTiquet(int N);
    void BuscaFacturaTiquetDelDia(bool Crear);
    // "Nuevo Tiquet": the day's invoice found or made, then the next ticket
    // (2 when the invoice holds no sales ticket yet).
    void NuevoTiquet();
    // False (with its message) when the series counter does not exist.
    bool GeneraFacturaTiquetDelDia();
    // "El cliente X no existe" and where the ticket customer is set.
    QString ClienteTiquetNoExiste() const;
    int GetUltimoTiquet();
    // Takes the next number of the series counter in one statement.
    bool GetNumeroSerie(const QString& Nombre, const QString& Serie, int& N);
    bool CargaDatosClienteEnFactura();
    void CalculosFactura();
    // BRUTO and IMPORTE of the current line (whole units and percentage).
    void CalculosLinea();
    void ActualizaStock(const QString& Alma, const QString& Codigo, int Unidades, int Signo);
    void ActualizaVentas(const QString& Codigo, int Unidades, double Ptas, int Signo);
    QString Sustituto(const QString& Cod);
    // Each line of the ticket through the line-delete rule (its question);
    // a Cancel stops there.
    void BorraTiquet(int ANumeroTiquet);
    bool UsuarioOK(const QString& AUsuario, const QString& APassword);
    bool GetIVAPorNombre(const QString& AClave, QString& Tipo, int& N);
    // The values of a column, comma-separated, in its order. The names are
    // the caller's own and are checked against the table's columns.
    QString GetListaTabla(const QString& ATabla, const QString& ACampo);
    QStringList ListaTabla(const QString& ATabla, const QString& ACampo);

    TotalesTiquet qTotales();
    // Writes the payment row of the current ticket (one per ticket: a
    // second save overwrites it); false after "Error guardando tiquet de venta",
    // or, silently, when the ticket has no line yet (its number is not taken).
    bool GuardaTiquet(const PagoTiquet& pago);
    void RegistraAperturaCajon(const QString& AMotivo);
    // The LOGINS row of this run (its ID), and its exit time.
    int RegistraEntrada(const QString& equipo);
    void RegistraSalida(int id);

    // Series, invoice and ticket of the current line, as the drawer log names them.
    QString ReferenciaLinea() const;

private:
    // The sum of the amounts of an invoice's lines (ten-thousandths) with
    // the totals written from it: while its header still holds them, no one
    // else changed the invoice, and its lines need not be read again.
    struct SumaConocida {
        QString serie;
        int factura = -1;
        qint64 suma = 0;
        qint64 bruto = 0;
        double descuento = 0;
        double dpp = 0;
    };
    SumaConocida sumaConocida_;

    void preparaLineas();
    // SetNumeroTiquet; sinLineas: N is past the last ticket just read, so
    // it has no lines to look for.
    void abreTiquet(int N, bool sinLineas);
    // TLin's filter set to the current ticket, and remembered.
    void filtraLineas();
    struct LineasDe {
        QString serie;
        int factura = -1;
        int ticket = -1;
    } lineasDe_;
    void antesDeGuardarLinea(db::Dataset& ds);
    void trasGuardarLinea(db::Dataset& ds);
    void falloAlGuardarLinea(db::Dataset& ds);
    void antesDeBorrarLinea(db::Dataset& ds);
    void trasBorrarLinea(db::Dataset& ds);
    void falloAlBorrarLinea(db::Dataset& ds);
    // A new line's sale, and what its move left.
    struct VentaLinea {
        QString codigo;
        int unidades = 0;
        double importe = 0;
        bool hecha = false;
        bool stockMovido = false;
        double stock = 0;  // the stock it left, when it moved
        // The line's own insert, written by the same statement when the
        // ticket's number stands (insertada), with what it read back.
        const db::SqlDataset::InsertPart* insercion = nullptr;
        int ticket = -1;
        bool insertada = false;
        db::Row escrita;
    };
    // Starts the change (or joins a running one) with the invoice header
    // locked and its lines' sum known; `mueve`, how the change will move
    // that sum, lets the lock be the write of the totals it leaves;
    // leeUltimoTiquet, the invoice's highest ticket read with the lock.
    // venta: a new line's sale, moved by the same statement as the totals
    // when they can be written at once (venta->hecha).
    void empiezaCambio(const QString& serie, int factura, std::optional<qint64> mueve = std::nullopt,
                       bool leeUltimoTiquet = false, VentaLinea* venta = nullptr);
    bool cargaCliente(const QString& serie, int factura);
    bool tiquetConLineas(int N);
    // The invoice's totals from its lines' sum as the change left it, then
    // the change commits; a failure rolls it back.
    void cierraCambio();
    // A line's effect: signo +1 sells it (stock out, sales in), -1 takes it back.
    void aplicaLinea(const QString& codigo, int unidades, double importe, int signo);
    // A line's amount in or out of the sum of the invoice under change.
    void mueveSuma(const QString& serie, int factura, double importe, int signo);
    // The header's totals written from S, the sum of its lines' amounts;
    // with siSigue, only while the header holds what that write left (an
    // empty result when it did not); with ultimoTiquet, that write also
    // reads the invoice's highest ticket (-1: none); with venta too, the
    // same statement moves that sale's sales and stock (venta->hecha) when
    // it writes the totals, and nothing when it does not.
    SumaConocida escribeTotales(const QString& serie, int factura, qint64 S, double descuento, double dpp,
                                const SumaConocida* siSigue = nullptr, std::optional<int>* ultimoTiquet = nullptr,
                                VentaLinea* venta = nullptr);
    void calculaCamposIVA(db::Dataset& ds);
    int buscaFacturaDelDia();

    dm::OperacionesStock stock_;
    // The current ticket has a saved line of this till: its number is taken.
    bool tiquetTomado_ = false;
    // The save or deletion of a line, from its before-event to its after-event.
    dm::CambioPendiente cambio_{DatabaseMAESTROS};
    // The invoice under the running change: its header as locked, and its
    // lines' sum, moved by the change's lines.
    struct FacturaEnCambio {
        QString serie;
        int factura = -1;  // -1: no such header
        double descuento = 0;
        double dpp = 0;
        bool conocida = false;  // the sum is sumaConocida_'s, not read
        qint64 suma = 0;
        bool principal = false;           // the change started the transaction
        SumaConocida escrita;             // the totals already written with the lock
        std::optional<int> ultimoTiquet;  // the highest ticket, when read with the lock
    } enCambio_;
};

}  // namespace pos
