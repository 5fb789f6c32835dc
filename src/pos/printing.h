#pragma once
// The till's documents: the ticket ("TiquetEfectivo01.fr3",
// "TiquetTarjeta01.fr3"), the day's invoice ("Factura01.fr3"), the closing
// report ("Informe.fr3") and the drawer ("cajon.fr3"), from the template
// folder "Formatos TPV" of the program folder, with the data the templates
// name: "frxDBCabecera", "frxDBLineas", "frxDBQTotales", "frxDBTiquets",
// "DatosEmpresa" and "Informe".

#include "platform/db/value.h"
#include "platform/report/report.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pos {

class TDM;

// "<program folder>/Formatos TPV/", filled from the shipped templates the
// first time it holds none.
QString CarpetaInformes();

// What the templates read, as printing and the designer's preview give it:
// the values of their queries' parameters (SERIE, FACTURA, TICKET: the day's
// invoice and the current ticket) and the named data sources.
class DatosDocumento {
public:
    explicit DatosDocumento(TDM& dm);
    ~DatosDocumento();
    const db::Params& parametros() const { return parametros_; }
    const std::vector<std::pair<QString, report::DataSource*>>& fuentes() const { return fuentes_; }

private:
    db::Params parametros_;
    std::vector<std::unique_ptr<report::DataSource>> propias_;
    std::vector<std::pair<QString, report::DataSource*>> fuentes_;
};

// The prepared template `fichero` of that folder; report::Error when it
// cannot be read.
report::PreparedReport PreparaDocumento(TDM& dm, const QString& fichero);

// Where prepared documents go. By default the printer with its dialog,
// the printer without it (the drawer) and the preview window; tests put
// PDF files instead.
struct Impresion {
    std::function<void(const report::PreparedReport&)> imprime;
    std::function<void(const report::PreparedReport&)> imprimeSinDialogo;
    std::function<void(const report::PreparedReport&)> vistaPrevia;
};
Impresion& ImpresionTPV();

// The drawer-opening pulse of ESC/POS receipt printers, to the setting's
// device file ("/dev/usb/lp0") or printer queue ("lp:Tiquets"); an empty
// setting sends nothing. False when it cannot be sent.
bool EnviaPulsoCajon(const QString& destino);
QByteArray PulsoCajon();

}  // namespace pos
