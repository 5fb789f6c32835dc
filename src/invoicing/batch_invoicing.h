#pragma once
// Batch invoicing of sales delivery notes: the selection of notes not yet
// invoiced, and the run that makes one invoice per group of notes of the
// same invoice series, customer and surcharge type (or one per note).
//
// Each invoice is one change: its header, its lines (through the invoice
// line rules), its due dates and the marks of its notes commit together or
// not at all. Every note is locked and read again before it is taken, so a
// note that another workstation invoiced meanwhile is left out, and a group
// left with no note makes no invoice and takes no number.

#include "platform/db/value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TDM;

namespace invoicing {

// What the window's fields select.
struct FiltroAlbaranes {
    QString cliente = QStringLiteral("Todas");  // "Todas": any customer
    int primerAlbaran = 0;
    int ultimoAlbaran = 999999;
    QString primeraSerie;
    QString ultimaSerie = QStringLiteral("zz");
    bool todasFechas = true;
    QDate primeraFecha = QDate(1899, 12, 31);
    QDate ultimaFecha = QDate::currentDate();
    bool todasCuentas = true;
    QString primeraCuenta = QStringLiteral("430000000");
    QString ultimaCuenta = QStringLiteral("430999999");
    bool excluirImporteCero = false;
    bool datosReparacion = false;
    // 0 "Todos", 1 "Particular" (not a distributor), 2 "Distribuidor".
    int tipoCliente = 0;
};

// The list's statement with its parameters, in the order the run needs.
struct Seleccion {
    QString sql;
    db::Params params;
};
Seleccion SeleccionAlbaranes(const FiltroAlbaranes& f);
// The same notes' LIQUIDO summed ("Importe Albaranes").
Seleccion SumaSeleccion(const FiltroAlbaranes& f);

// One row of the list to invoice.
struct AlbaranAFacturar {
    int albaran = 0;
    QString serie;
    QString nombre;
    QString tipoRe;
    QString codigoEnvio;
};

struct OpcionesFacturacion {
    QDate fecha = QDate::currentDate();
    bool pagadas = false;
    bool unaPorAlbaran = false;
};

struct ResultadoFacturacion {
    QList<QPair<QString, int>> facturas;  // series and number of each invoice made
    int albaranes = 0;                    // notes invoiced
    QStringList avisos;                   // the messages shown
    bool parada = false;                  // stopped before the end
    bool ejecutada = false;               // the run started
};

// Invoices the rows in their order. `avance` is told the rows done after
// each note; it returns false to stop, which happens between invoices.
// The messages of skipped notes go through ui::Messages.
ResultadoFacturacion FacturaAlbaranes(TDM& dm, const std::vector<AlbaranAFacturar>& filas,
                                      const OpcionesFacturacion& opciones,
                                      const std::function<bool(int hechas)>& avance = {});

// Imports delivery note `albaran` into the invoice the data module's
// invoice dataset stands on (its lines, no heading line), marking the note
// invoiced by `factura`, all in one change. False, with the error shown,
// when the note is gone; false silently when it was invoiced meanwhile.
bool ImportaAlbaran(TDM& dm, int albaran, int factura);

// The heading line written before each note's lines.
QString CabeceraAlbaran(int albaran, const QDate& fecha);

}  // namespace invoicing
