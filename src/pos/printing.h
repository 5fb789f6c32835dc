#pragma once
// The till's documents: the ticket ("TiquetEfectivo01.fr3",
// "TiquetTarjeta01.fr3"), the day's invoice ("Factura01.fr3"), the closing
// report ("Informe.fr3") and the drawer ("cajon.fr3"), from the template
// folder "Formatos TPV" of the program folder, with the data the templates
// name: "frxDBCabecera", "frxDBLineas", "frxDBQTotales", "frxDBTiquets",
// "DatosEmpresa" and "Informe".

#include "platform/report/report.h"

#include <QString>

#include <functional>

namespace pos {

class TDM;

// "<program folder>/Formatos TPV/", filled from the shipped templates the
// first time it holds none.
QString CarpetaInformes();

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
