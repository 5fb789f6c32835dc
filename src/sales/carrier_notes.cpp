/*
 * Gathers parcels from other documents on carrier notes and turns each note's lines into printable
 * label rows. The header dataset cab_ and the line dataset lin_ are the shared state: a method
 * first places cab_ on a note and then works on the lines that belong to it. Envio adds a parcel
 * and GeneraEtiquetas rebuilds the labels, each inside a CambioDocumento that is confirmed as the
 * last step. Etiquetas builds the labels first and prints only if there are some, through the
 * registered label window or, failing that, through the document printing of the base window.
 */
#include "sales/carrier_notes.h"

#include "core/output/document_output.h"
#include "core/output/output_folders.h"
#include "core/output/template_chooser.h"
#include "core/registry/openers.h"
#include "core/windows/lookup_window.h"
#include "datamodule/dm.h"
#include "datamodule/rules/line_families.h"
#include "datamodule/rules/support.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QLabel>

namespace sales {

namespace {

// Describes the note to the generic document window: its key, table, texts, header fields and line
// columns. The initialiser is positional, so an entry moved or left out would shift the ones after
// it into the wrong members.
DefinicionDocumento definicionAgencia() {
    using C = CampoCabecera;
    DefinicionDocumento d{"FAlbaranesAgencia",
                          "Albaranes Agencias",
                          "AlbaranesdeAgencia.html",
                          "NUMERO",
                          "ALBARANES_SALIDA",
                          "este Albarán?",
                          "esta Linea del Albarán?",
                          "AA",
                          "Ventas/Albaranes Agencia/",
                          {
                              {"NUMERO", "Número", C::Lectura},
                              {"FECHA", "Fecha", C::Fecha},
                              {"AGENCIA", "Agencia"},
                              {"EXPEDICION", "Expedición"},
                              {"BULTOS", "Bultos"},
                              {"KILOS", "Kilos"},
                              {"CERRADO", "Cerrado", C::Marca},
                          },
                          {"NOMBRE", "CODIGO_ENVIO", "BULTOS", "KILOS", "DOCUMENTO", "REEMBOLSO", "PORTES_PAGADOS"},
                          {},
                          false,
                          false};
    // The header names a carrier; customers appear on the lines, one for each line, so the
    // document as a whole has none.
    d.cliente = false;
    return d;
}

const char* const kCarpetaEtiquetas = "Albaranes Agencia/";

}  // namespace

TFAlbaranesAgencia::TFAlbaranesAgencia(TDM& dm, QWidget* parent)
    : VentanaDocumento(dm, *dm.TAlbSalida, *dm.TLinAlbSalida, definicionAgencia(), parent) {
    anadeBotonesDocumento("Eliminar Albarán", "Buscar Albarán", "Imprimir Albarán");
    // The notes of a range, with a template of the notes' folder.
    anadeBoton(
        "btnImprimirVarios", "Imprimir Varios", "Imprimir Etiquetas",
        [this] {
            // Edits still pending are saved before the other window opens, so that it finds the
            // current note as the user sees it.
            GuardaPendientes();
            registry::entradas().TFImpAlbaranesAgencias.SeleccionaDocumento(this);
        },
        bool(registry::entradas().TFImpAlbaranesAgencias.SeleccionaDocumento));
    anadeBoton("btnEtiquetas", "Etiquetas", "Imprimir Etiquetas", [this] { Etiquetas(); });
    anadeOpcion("Buscar", QKeyCombination(Qt::Key_F7), [this] { Busca(); });
}

// Adds one parcel without opening the window. The result is -1 for a blank carrier and 0
// otherwise, also when the guarded block ends early, so 0 tells that a carrier was given and not
// that a line was written.
int TFAlbaranesAgencia::Envio(const QString& agencia, const QString& nombre, const QString& codigoEnvio,
                              const QString& documento) {
    // A note for no carrier would be nobody's to collect.
    if (agencia.trimmed().isEmpty()) {
        ui::Messages::warning(
            QStringLiteral("El documento no tiene agencia de transporte: elíjala antes de enviar el paquete."));
        return -1;
    }
    ui::guard([&] {
        // The note, its line and the note's totals are one change.
        dm::CambioDocumento cambio(dm_);
        cambio.toca(cab_);
        cambio.toca(lin_);
        // The lowest open number wins: with notes 12 and 15 both open for the carrier, the parcel
        // goes to 12. A new note is started when there is none open, or when the one found cannot
        // be located in cab_.
        const db::Value abierto = db::Query::scalar(
            dm_.DatabaseMAESTROS,
            "SELECT FIRST 1 NUMERO FROM ALBARANES_SALIDA WHERE AGENCIA = :A AND CERRADO = 'N' ORDER BY NUMERO",
            {{"A", agencia}});
        if (abierto.isNull() || !cab_.findKey({abierto})) {
            cab_.append();
            // Lines are tied to the header by NUMERO, so nothing can go on without one. Leaving
            // here skips confirma.
            if (dm::sinNumero(cab_["NUMERO"])) return;  // the counter's error was shown
            cab_["FECHA"].setAsDate(QDate::currentDate());
            cab_["AGENCIA"].setAsString(agencia);
            cab_.post();
            // The lines must move to the note just posted before they are searched; otherwise the
            // search below could meet a customer's line on the note that was current before.
            lin_.applyMasterChange();
        }
        NumeroALbaranAgencia = int(cab_["NUMERO"].asInt());
        // A customer has one line in a note. A second parcel raises BULTOS from 1 to 2 and keeps
        // the DOCUMENTO and CODIGO_ENVIO written with the first one.
        if (lin_.locate("NOMBRE", {db::Value(nombre)})) {
            ui::Messages::information("Ya hay un paquete para este cliente.");
            lin_.edit();
            lin_["BULTOS"].setAsInt(lin_["BULTOS"].asInt() + 1);
        } else {
            lin_.append();
            lin_["NUMERO"].setAsInt(NumeroALbaranAgencia);
            lin_["NOMBRE"].setAsString(nombre);
            lin_["BULTOS"].setAsInt(1);
            lin_["DOCUMENTO"].setAsString(documento);
            lin_["CODIGO_ENVIO"].setAsString(codigoEnvio);
        }
        lin_.post();
        // The header can be in edit at this point, after the line has been posted; its changes
        // must be stored before the whole is confirmed.
        if (cab_.isEditing()) cab_.post();
        cambio.confirma();
    });
    return 0;
}

// Finds the note through its lines, since the document reference is stored there, and takes the
// lowest number if several notes carry it. The window opens in either case; when nothing is found
// the message comes first.
int TFAlbaranesAgencia::Muestra(const QString& documento) {
    ui::guard([&] {
        const db::Value numero = db::Query::scalar(
            dm_.DatabaseMAESTROS,
            "SELECT FIRST 1 NUMERO FROM LINEAS_ALBARANES_SAL WHERE DOCUMENTO = :D ORDER BY NUMERO", {{"D", documento}});
        if (numero.isNull() || !cab_.findKey({numero}))
            ui::Messages::information(QStringLiteral("No se encuentra el Albarán de Agencia."));
    });
    return exec();
}

void TFAlbaranesAgencia::salidaCampo(const QString& columna) {
    // The lookup may write to the header, so it runs only while the header is being edited, and
    // only for the carrier field.
    if (columna != QLatin1String("AGENCIA") || !cab_.isEditing()) return;
    ui::guard([this] {
        TVLoc v(this);
        // Only a result of 1 brings a choice back; with another result the field keeps what it
        // had.
        if (v.Localiza("MAESTROS", "AGENCIAS", QString()) == 1) cab_["AGENCIA"].setAsString(v.Clave->text());
    });
}

// Works as the carrier lookup does, but on customers, and passes the name already in the cell as
// the text to look for.
void TFAlbaranesAgencia::salidaColumna(const QString& campo) {
    if (campo != QLatin1String("NOMBRE")) return;
    TVLoc v(this);
    if (v.Localiza("MAESTROS", "CLIENTES", lin_["NOMBRE"].asString()) == 1) lin_["NOMBRE"].setAsString(v.Clave->text());
}

// The output names only the kinds of its table; a carrier note or its
// labels would take the archive name of the document printed before them
// and write over its PDF. They start without one (the user is asked).
void TFAlbaranesAgencia::preparaSalida() {
    output::SalidaDocumentos& s = output::SalidaDocumentos::instancia();
    s.archivoPdf.clear();
    s.titulo.clear();
    s.codigo.clear();
}

// Returns the number of label rows written. It is 0 when there is no current note or when no line
// has parcels, and Etiquetas then prints nothing.
int TFAlbaranesAgencia::GeneraEtiquetas() {
    GuardaPendientes();
    if (cab_.isEmpty()) return 0;
    db::Connection& c = dm_.DatabaseMAESTROS;
    const db::Value numero = cab_["NUMERO"].value();
    // Deleting the old labels and inserting the new ones belong to one change, so both are
    // confirmed together at the end.
    dm::CambioDocumento cambio(dm_);
    // Made again: a second run must not print every label twice.
    c.execute("DELETE FROM ETIQUETAS WHERE NUMERO = :N", {{"N", numero}});
    // The left joins keep lines whose customer or shipping address is not on file. The address is
    // chosen field by field: if the shipping address has a CALLE but a null CIUDAD, the label
    // takes that street with the city of the customer's main record.
    db::Query q(c,
                "SELECT L.NOMBRE, L.DOCUMENTO, L.BULTOS, L.KILOS, L.REEMBOLSO, L.COMENTARIO, "
                "C.RAZON_SOCIAL, C.CONTACTO, C.TELEFONO1, C.TELEFONO2, "
                "COALESCE(D.CALLE, C.CALLE), COALESCE(D.DISTRITO, C.DISTRITO), COALESCE(D.CIUDAD, C.CIUDAD), "
                "COALESCE(D.PROVINCIA, C.PROVINCIA) "
                "FROM LINEAS_ALBARANES_SAL L LEFT JOIN CLIENTES C ON C.NOMBRE = L.NOMBRE "
                "LEFT JOIN CLIENTES_DIRECCIONES D ON D.NOMBRE = L.NOMBRE AND D.CODIGO = L.CODIGO_ENVIO "
                "WHERE L.NUMERO = :N ORDER BY L.NOMBRE, L.ID");
    q.setParam("N", numero);
    q.execute();
    // The rows are copied and the query closed before inserting, so no cursor stays open on the
    // connection while ETIQUETAS is being written.
    std::vector<db::Row> lineas;
    while (q.next()) lineas.push_back(q.row());
    q.close();
    int hechas = 0;
    for (const db::Row& l : lineas) {
        // The indexes follow the order of the SELECT, so a column added in the middle shifts them.
        // A line with BULTOS 3 gives three rows, with BULTO 1, 2 and 3 and TOTALBULTOS 3; one with
        // 0 gives none. PESO repeats the KILOS of the line on each label.
        const int bultos = int(l[2].asInt());
        for (int i = 1; i <= bultos; ++i) {
            dm::insertaFila(c, "ETIQUETAS", "ETIQUETAS_ID_GEN",
                            {{"NUMERO", numero},
                             {"FECHA", cab_["FECHA"].value()},
                             {"EXPEDICION", cab_["EXPEDICION"].value()},
                             {"DOCUMENTO", l[1]},
                             {"NOMBRE", l[0]},
                             {"RAZON_SOCIAL", l[6]},
                             {"CONTACTO", l[7]},
                             {"TELEFONO1", l[8]},
                             {"TELEFONO2", l[9]},
                             {"CALLE", l[10]},
                             {"DISTRITO", l[11]},
                             {"CIUDAD", l[12]},
                             {"PROVINCIA", l[13]},
                             {"TOTALBULTOS", bultos},
                             {"BULTO", i},
                             {"PESO", l[3]},
                             {"REEMBOLSO", l[4]},
                             {"NOTAS", l[5]}});
            ++hechas;
        }
    }
    cambio.confirma();
    return hechas;
}

void TFAlbaranesAgencia::Etiquetas() {
    if (GeneraEtiquetas() == 0) return;
    // The print window of the notes, on this note's number.
    if (const auto& etiquetas = registry::entradas().TFImpAlbaranesAgencias.SeleccionaEtiqueta) {
        etiquetas(this, int(cab_["NUMERO"].asInt()));
        return;
    }
    documents::Impresion i{kCarpetaEtiquetas, "WHERE (!NUMERO = :Num)", {cab_["NUMERO"].value()}, "Standard"};
    // The output names are cleared through this hook, which is handed over with the print job,
    // rather than at once.
    i.antes = [this] { preparaSalida(); };
    imprime(i);
}

}  // namespace sales
