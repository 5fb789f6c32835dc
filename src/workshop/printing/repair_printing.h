#pragma once
// Printing the documents of a repair order: the receipt, quote, repair
// sheet or invoice chosen by the window's active page with the customer's
// own template preselected, the warranty invoice, the grouped receipt of a
// customer's day, and what follows the printing: the offer to move the
// order on to the next process and the closing of its invoices.

#include "core/output/print_outputs.h"
#include "datamodule/areas/customers.h"
#include "platform/db/value.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace db {
class Connection;
}
struct TipoParametrosDefecto;

namespace workshop {

enum class PaginaReparacion { Resguardo, Condiciones, Presupuesto, Reparacion, Facturas, Otra };

inline const char* kCarpetaResguardos = "Reparaciones\\Resguardos\\";
inline const char* kCarpetaResguardosAgrupados = "Reparaciones\\Resguardos Agrupados\\";
inline const char* kCarpetaPresupuestos = "Reparaciones\\Presupuestos\\";
inline const char* kCarpetaReparaciones = "Reparaciones\\Reparaciones\\";
inline const char* kCarpetaFacturas = "Reparaciones\\Facturas\\";
inline const char* kCarpetaFacturasGarantia = "Reparaciones\\Facturas Garantía\\";

// The customer's own templates, as TDM::getFormatosCliente reads them.
using TFormatosCliente = dm::TFormatosCliente;

// Folder of the page's document (relative to the document root) and the
// template to preselect (none: the chooser keeps its previous one).
struct DocumentoPagina {
    QString carpeta;
    std::optional<QString> preseleccion;
};
DocumentoPagina DocumentoDePagina(PaginaReparacion p, const TFormatosCliente& f, const TipoParametrosDefecto& par);

// The process offered after printing from the page, when the order's
// process is still below it.
struct PasoOfrecido {
    int proceso = 0;
    QString pregunta;
};
std::optional<PasoOfrecido> PasoTrasImprimir(PaginaReparacion p, int procesoActual);

// What the printing asks of the program around it; tests record the calls.
struct ServiciosImpresion {
    // The template chooser on the document root + folder with that
    // preselection: false when no template was chosen or the outputs hold
    // tsiCancelar; otherwise the template, outputs and export format.
    std::function<bool(const QString& carpeta, const std::optional<QString>& preseleccion, QString& formato,
                       TSalidasImpresion& salidas, int& formatoExportacion)>
        eligeFormato;
    // The document output (ImprimeDocumento); an error thrown is shown by
    // `avisaError` and counts as not printed.
    std::function<void(const QString& carpeta, const QString& formato, const QString& condicion, int formatoExportacion,
                       const QList<db::Value>& valores, TSalidasImpresion salidas, const QString& destinatario)>
        imprime;
    std::function<bool(const QString& pregunta)> preguntaSiNo;
    // The window's process change (it sends that process's notices).
    std::function<void(int proceso)> cambiaProceso;
    std::function<void(const QString& mensaje)> avisaError;
};

struct ResultadoImpresion {
    bool impreso = false;              // the page's document went to an output
    bool garantiaImpresa = false;      // the warranty invoice did
    std::optional<int> procesoPedido;  // the process the user accepted
    bool facturaCerrada = false;
    bool facturaGarantiaCerrada = false;
};

// The order's fields used here are read from the database: the window
// posts its pending rows first.
ResultadoImpresion ImprimeReparacion(TDM& dm, qint64 numero, PaginaReparacion pagina, const TipoParametrosDefecto& par,
                                     const ServiciosImpresion& s);

// The grouped receipt: every order of the customer entered on the order's
// entry date, by name and number. True when it went to an output.
bool ImprimeResguardoAgrupado(db::Connection& conn, qint64 numero, const ServiciosImpresion& s);

}  // namespace workshop
