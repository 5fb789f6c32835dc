// The documents of a repair order (repair_documents.h) and the rule of the
// order's save that keeps them: after every save that changed the order,
// its customer's and its warranty company's document are rebuilt, and a
// document the order no longer names loses the order's line.

#include "datamodule/rules/repair_documents.h"

#include "datamodule/areas/repairs.h"
#include "datamodule/areas/sales.h"
#include "datamodule/rules/document_totals.h"
#include "datamodule/rules/line_families.h"

#include "common/parameters.h"
#include "platform/ui/messages.h"
#include "core/utils/tax.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"

#include <cmath>

namespace {

using dm::calc::ClaseDocumento;
using E = db::DatasetEvent;

// The header columns both documents write, after their keys.
QStringList columnasCabecera() {
    // This one list both seeds Campos with zeros in the two Crea methods and picks the columns
    // that AnadeActualiza writes. A column added here is therefore overwritten at each rebuild,
    // and it must exist in the header tables of invoices and of delivery notes.
    QStringList c{"ALMACEN",
                  "NOMBRE",
                  "RAZON_SOCIAL",
                  "CALLE",
                  "DISTRITO",
                  "CIUDAD",
                  "PROVINCIA",
                  "NIF",
                  "CODIGO_CONTABLE",
                  "TIPO_IVA",
                  "IVA",
                  "TIPO_RE",
                  "RE",
                  "FORMA_PAGO",
                  "DESCUENTO",
                  "DPP",
                  "BANCO",
                  "CUENTA",
                  "BRUTO",
                  "IMPORTE_DESCUENTO",
                  "IMPORTE_DPP",
                  "BASE_IMPONIBLE",
                  "CUOTA_IVA",
                  "CUOTA_RE",
                  "LIQUIDO",
                  "GRUPO_DE_VENTAS"};
    for (int n = 1; n <= 3; ++n) c << QString("DIA_PAGO%1").arg(n);
    // Adds PLAZO1 to PLAZO5, VENCIMIENTO1 to VENCIMIENTO5 and IMPORTE1 to IMPORTE5, the numbered
    // names that concilia also builds.
    for (const char* p : {"PLAZO", "VENCIMIENTO", "IMPORTE"})
        for (int n = 1; n <= 5; ++n) c << QString("%1%2").arg(p).arg(n);
    c << "CODIGO_ENVIO"
      << "CODIGO_IBAN"
      << "CODIGO_BIC";
    return c;
}

// The two rate lookups hold the connection by reference, so the result must not outlive it.
dm::calc::EntornoTotales entorno(db::Connection& c) {
    dm::calc::EntornoTotales e;
    e.descuentoALinea = Parametros.DescuentoALinea;
    e.porcentajeIVA = [&c](const QString& t) { return utils::GetPorcentajeIVA(c, t); };
    e.porcentajeRE = [&c](const QString& t) { return utils::GetPorcentajeRE(c, t); };
    return e;
}

// The first row of a statement by column name; empty when there is none.
QHash<QString, db::Value> primeraFila(db::Connection& c, const QString& sql, const db::Params& p) {
    // Names are put in upper case, so callers must look columns up in upper case too. An empty
    // hash is how they learn that no row matched.
    QHash<QString, db::Value> fila;
    db::CachedQuery q(c, sql);
    q->setParams(p);
    q->execute();
    if (q->next()) {
        const auto& cols = q->columns();
        for (int i = 0; i < int(cols.size()); ++i) fila.insert(cols[size_t(i)].name.toUpper(), q->value(i));
    }
    q->close();
    return fila;
}

// UPDATE of `tabla` by its key columns, or INSERT when there is no such
// row; `soloAlta` columns only go into a new row.
void escribe(db::Connection& c, const QString& tabla, const db::Params& claves, const db::Params& valores,
             const db::Params& soloAlta = {}, const QString& generador = {}) {
    // The parameters are named after their columns and serve both statements, so a column must not
    // appear in the keys and in the values at once.
    QStringList sets, donde;
    db::Params p;
    for (const auto& [nombre, valor] : valores) {
        sets << QString("%1 = :%1").arg(nombre);
        p.push_back({nombre, valor});
    }
    for (const auto& [nombre, valor] : claves) {
        donde << QString("%1 = :%1").arg(nombre);
        p.push_back({nombre, valor});
    }
    // The number of rows updated tells whether the row exists, which saves a SELECT. For a repair
    // line of a note the condition reads "ALBARAN = :ALBARAN AND REPARACION = :REPARACION".
    if (db::Query::exec(c, QString("UPDATE %1 SET %2 WHERE %3").arg(tabla, sets.join(", "), donde.join(" AND ")), p) >
        0)
        return;
    QStringList columnas, marcas;
    // The ID comes from the generator inside the INSERT itself, so it takes no parameter. Tables
    // written without a generator get no ID column here.
    if (!generador.isEmpty()) {
        columnas << "ID";
        marcas << QString("GEN_ID(%1, 1)").arg(generador);
    }
    // These join the parameters only after the UPDATE has matched nothing, so an existing row
    // keeps its own values in them.
    for (const auto& [nombre, valor] : soloAlta) p.push_back({nombre, valor});
    for (const auto& [nombre, valor] : p) {
        columnas << nombre;
        marcas << ":" + nombre;
    }
    c.execute(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(tabla, columnas.join(", "), marcas.join(", ")), p);
}

// NULL becomes 0, which the code below takes as "no document" when it reads a document number.
int entero(const db::Value& v) { return v.isNull() ? 0 : int(v.asInt()); }

// The instalment rows of an invoice and their bills, as its header says;
// a paid instalment stays as it was paid.
void concilia(TDM& dm, const QString& serie, int numero, const dm::calc::Registro& cabecera) {
    // The header counts instalments from 1 and the arrays from 0: IMPORTE1 and VENCIMIENTO1 go to
    // position 0. A NULL due date becomes an invalid QDate.
    utils::Vencimientos v;
    for (int n = 0; n < 5; ++n) {
        v.importes[size_t(n)] = cabecera.numero(QString("IMPORTE%1").arg(n + 1));
        const db::Value f = cabecera.valor(QString("VENCIMIENTO%1").arg(n + 1));
        v.fechas[size_t(n)] = f.isNull() ? QDate() : f.asDate();
    }
    // Each entry says whether the instalment has a row and whether that row is paid. Positions the
    // query does not fill stay false in both.
    std::array<dm::calc::FilaVencimiento, 5> filas{};
    {
        db::CachedQuery q(
            dm.DatabaseMAESTROS,
            "SELECT NEFECTO, FECHA_PAGO FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = :S AND NUMERO = :N");
        q->setParams({{"S", serie}, {"N", numero}});
        q->execute();
        while (q->next()) {
            const int n = entero(q->value(0));
            // A number outside 1 to 5 would index past the array, so such a row is left out of the
            // plan and is not changed here.
            if (n < 1 || n > 5) continue;
            filas[size_t(n - 1)] = {true, !q->value(1).isNull()};
        }
        q->close();
    }
    // The plan compares what the header asks for with the rows on file. An instalment marked
    // neither Borra nor Escribe keeps its row and its bill as they are.
    const auto plan = dm::calc::planVencimientos(v, filas, dm::calc::plazos(cabecera), true);
    const db::Params clave{{"SERIE", serie}, {"NUMERO", numero}};
    for (int n = 1; n <= 5; ++n) {
        const size_t i = size_t(n - 1);
        if (plan[i] == dm::calc::AccionVencimiento::Borra) {
            // The bill and the instalment row are removed together, since both stand for the same
            // instalment.
            dm.Ventas().BorraEfecto(serie, numero, n);
            dm.DatabaseMAESTROS.execute(
                "DELETE FROM FACTURAS_CLIENTES_VENCIMIENTOS WHERE SERIE = :SERIE AND NUMERO = :NUMERO AND NEFECTO = :N",
                {{"SERIE", serie}, {"NUMERO", numero}, {"N", n}});
        } else if (plan[i] == dm::calc::AccionVencimiento::Escribe) {
            // The row is found by series, number and instalment, so a repeated save updates it
            // instead of adding another. The bill is then given the same amount and date.
            db::Params k = clave;
            k.push_back({"NEFECTO", n});
            escribe(dm.DatabaseMAESTROS, "FACTURAS_CLIENTES_VENCIMIENTOS", k,
                    {{"IMPORTE", db::Value::money(v.importes[i])}, {"VENCIMIENTO", db::Value(v.fechas[i])}}, {},
                    "FACTURAS_CLI_VEN_ID_GEN");
            dm.Ventas().EfectoDeVencimiento(serie, numero, n, v.importes[i], v.fechas[i]);
        }
    }
}

db::Params columnasDe(const dm::calc::Registro& r, const QStringList& columnas) {
    db::Params p;
    for (const QString& c : columnas) p.push_back({c, r.valor(c)});
    return p;
}

}  // namespace

namespace dm {

// ---- gathering ---------------------------------------------------------------

void DocumentoReparacion::CreaCliente(db::Dataset& R, db::Dataset* AClidir) {
    // The order is kept by pointer because lineaReparacion reads it later, so R must stay alive
    // and on the same record until the document is written.
    TRep = &R;
    // Campos starts afresh and is zeroed before anything is filled in, so nothing of an earlier
    // document remains and totals not yet worked out are 0. The document's keys come from
    // numeroDe, which each kind of document defines for itself.
    Campos = calc::RegistroMemoria();
    for (const QString& c : columnasCabecera()) Campos.pon(c, db::Value(0));
    numeroDe(R, false);
    for (const char* c :
         {"ALMACEN", "NOMBRE", "RAZON_SOCIAL", "NIF", "CODIGO_CONTABLE", "TIPO_IVA", "IVA", "TIPO_RE", "RE",
          "FORMA_PAGO", "DPP", "BANCO", "CUENTA", "GRUPO_DE_VENTAS", "CODIGO_ENVIO", "CODIGO_IBAN", "CODIGO_BIC"})
        Campos.pon(c, R[c].value());
    // The lines carry the order's discounts; the prompt-payment one is the
    // document's, applied to the sum of its lines.
    Campos.pon("DESCUENTO", db::Value(0.0));
    // The address is the order's own unless the setting is on and the other dataset is open with a
    // row. generaDocumento passes the order itself for an invoice and LKCliDirRep for a delivery
    // note, so only the note's address can differ.
    db::Dataset* direccion = &R;
    if (AClidir && Parametros.DireccionEnvioAlFacturarReparaciones && AClidir->isActive() && !AClidir->isEmpty())
        direccion = AClidir;
    for (const char* c : {"CALLE", "DISTRITO", "CIUDAD", "PROVINCIA"}) Campos.pon(c, (*direccion)[c].value());
    const auto cliente = primeraFila(dm_.DatabaseMAESTROS,
                                     "SELECT DIA_PAGO1, DIA_PAGO2, DIA_PAGO3, PLAZO1, PLAZO2, PLAZO3, PLAZO4, PLAZO5 "
                                     "FROM CLIENTES WHERE NOMBRE = :NOMBRE",
                                     {{"NOMBRE", R["NOMBRE"].value()}});
    // Payment days and terms are stored as numbers, with NULL as 0. If no customer has that name
    // the loop does not run and the zeros set above remain.
    for (auto it = cliente.cbegin(); it != cliente.cend(); ++it) Campos.pon(it.key(), db::Value(entero(*it)));
}

void DocumentoReparacion::CreaEmpresaGarantia(db::Dataset& R) {
    TRep = &R;
    Campos = calc::RegistroMemoria();
    for (const QString& c : columnasCabecera()) Campos.pon(c, db::Value(0));
    // These are cleared again after the zeroing: if the company has no row in CLIENTES, its
    // address and bank details stay NULL instead of showing a 0.
    for (const char* c : {"RAZON_SOCIAL", "CALLE", "DISTRITO", "CIUDAD", "PROVINCIA", "NIF", "CODIGO_CONTABLE",
                          "FORMA_PAGO", "BANCO", "CUENTA", "CODIGO_IBAN", "CODIGO_BIC"})
        Campos.pon(c, db::Value());
    // True makes numeroDe take the document's number and date from the order's warranty columns.
    numeroDe(R, true);
    Campos.pon("ALMACEN", R["ALMACEN"].value());
    Campos.pon("NOMBRE", R["EMPRESA_GARANTIA"].value());
    Campos.pon("TIPO_IVA", R["TIPO_IVA_GARANTIA"].value());
    Campos.pon("IVA", R["IVA_GARANTIA"].value());
    Campos.pon("TIPO_RE", R["TIPO_RE_GARANTIA"].value());
    Campos.pon("RE", R["RE_GARANTIA"].value());
    Campos.pon("GRUPO_DE_VENTAS", R["GRUPO_DE_VENTAS"].value());
    Campos.pon("DESCUENTO", db::Value(0.0));
    Campos.pon("DPP", R["DPP_GARANTIA"].value());
    Campos.pon("CODIGO_ENVIO", esFactura() ? db::Value("00") : R["CODIGO_ENVIO"].value());
    const auto empresa =
        primeraFila(dm_.DatabaseMAESTROS,
                    "SELECT RAZON_SOCIAL, CALLE, DISTRITO, CIUDAD, PROVINCIA, NIF, CODIGO_CONTABLE, "
                    "FORMA_PAGO, BANCO, CUENTA, CODIGO_IBAN, CODIGO_BIC, DIA_PAGO1, DIA_PAGO2, "
                    "DIA_PAGO3, PLAZO1, PLAZO2, PLAZO3, PLAZO4, PLAZO5 FROM CLIENTES WHERE NOMBRE = :NOMBRE",
                    {{"NOMBRE", R["EMPRESA_GARANTIA"].value()}});
    for (auto it = empresa.cbegin(); it != empresa.cend(); ++it) {
        // Only the payment days and terms turn NULL into 0. The other columns are copied as they
        // are, so a missing bank or tax number stays NULL.
        const bool numerico = it.key().startsWith("DIA_PAGO") || it.key().startsWith("PLAZO");
        Campos.pon(it.key(), numerico ? db::Value(entero(*it)) : *it);
    }
}

// Needs one of the Crea methods first, for TRep and for the document's keys in Campos.
void DocumentoReparacion::lineaReparacion(bool garantia) {
    db::Dataset& R = *TRep;
    const QString p = garantia ? "G_" : "F_";
    db::Params claves;
    // Only the parameters are wanted here, not the returned condition. With REPARACION added they
    // name one line per order and document, so saving the order again rewrites its line, and other
    // orders' lines in the document are left alone.
    dondeDocumento(claves);
    claves.push_back({"REPARACION", R["NUMERO"].value()});
    escribe(dm_.DatabaseMAESTROS, tablaLineas(), claves,
            // One repair at its gross price, so the printed line reads units x price = gross.
            {{"DESCRIPCION", "Reparación Nº " + R["NUMERO"].asString()},
             {"UNIDADES", db::Value(1.0)},
             {"PRECIO", db::Value::money(R[p + "BRUTO"].asDouble())},
             {"BRUTO", db::Value::money(R[p + "BRUTO"].asDouble())},
             {"IMPORTE", db::Value::money(R[p + "BASE_IMPONIBLE"].asDouble())}},
            {}, tablaLineas() + "_ID_GEN");
}

void DocumentoReparacion::Recalcula() {
    db::Params p;
    const QString donde = dondeDocumento(p);
    Campos.dinero(
        "BRUTO",
        db::Query::scalar(dm_.DatabaseMAESTROS,
                          QString("SELECT COALESCE(SUM(IMPORTE), 0) FROM %1 WHERE %2").arg(tablaLineas(), donde), p)
            .asDouble());
    // The totals are worked out in Campos and the instalments are returned apart, so they are put
    // into the header's fields as a second step.
    const utils::Vencimientos v =
        calc::totales(Campos, esFactura() ? ClaseDocumento::FacturaVentas : ClaseDocumento::AlbaranVentas,
                      entorno(dm_.DatabaseMAESTROS));
    calc::ponVencimientosCabecera(Campos, v);
}

// ---- the delivery note -----------------------------------------------------------

void TipoAlbaran::numeroDe(db::Dataset& R, bool garantia) {
    // The order keeps its document's number in FACTURA or FACTURA_GARANTIA whichever kind it is.
    // For a delivery note that number goes into ALBARAN.
    Campos.pon("ALBARAN", R[garantia ? "FACTURA_GARANTIA" : "FACTURA"].value());
    Campos.pon("SERIE_FACTURA", R["SERIE_FACTURA"].value());  // the warranty note too
    Campos.pon("FECHA", R[garantia ? "F_FACTURA_GARANTIA" : "F_FACTURA"].value());
}

// Adds its parameters to p and returns the condition that uses them, so both must go into the same
// statement.
QString TipoAlbaran::dondeDocumento(db::Params& p) const {
    p.push_back({"ALBARAN", Campos.valor("ALBARAN")});
    return "ALBARAN = :ALBARAN";
}

void TipoAlbaran::AnadeActualiza() {
    // ALBARAN is the key and is not among the columns. The series is an ordinary value of a note,
    // so a change of series updates the same header.
    QStringList columnas = columnasCabecera();
    columnas.prepend("FECHA");
    columnas.prepend("SERIE_FACTURA");
    // A note's carrier and invoiced mark are the sales side's: a rebuild keeps them.
    escribe(dm_.DatabaseMAESTROS, "CABECERAS_ALBARANES", {{"ALBARAN", Campos.valor("ALBARAN")}},
            columnasDe(Campos, columnas));
}

// ---- the invoice --------------------------------------------------------------------

void TipoFactura::numeroDe(db::Dataset& R, bool garantia) {
    // Unlike the delivery note, a warranty invoice has a series of its own, and the series is part
    // of its key.
    Campos.pon("SERIE_FACTURA", R[garantia ? "SERIE_FACTURA_GARANTIA" : "SERIE_FACTURA"].value());
    Campos.pon("FACTURA", R[garantia ? "FACTURA_GARANTIA" : "FACTURA"].value());
    Campos.pon("FECHA", R[garantia ? "F_FACTURA_GARANTIA" : "F_FACTURA"].value());
}

QString TipoFactura::dondeDocumento(db::Params& p) const {
    p.push_back({"SERIE_FACTURA", Campos.valor("SERIE_FACTURA")});
    p.push_back({"FACTURA", Campos.valor("FACTURA")});
    return "SERIE_FACTURA = :SERIE_FACTURA AND FACTURA = :FACTURA";
}

void TipoFactura::AnadeActualiza() {
    QStringList columnas = columnasCabecera();
    columnas.prepend("FECHA");
    db::Params valores = columnasDe(Campos, columnas);
    // CERRADA is among the values and not the insert-only columns, so each rebuild of the invoice
    // closes it.
    valores.push_back({"CERRADA", true});
    db::Params claves;
    dondeDocumento(claves);
    // Whether it is paid is the user's once the invoice exists.
    escribe(dm_.DatabaseMAESTROS, "CABECERAS_FACTURAS", claves, valores, {{"PAGADA", Parametros.Pagada}});
    // The instalments follow the header and are read from Campos, where Recalcula left them,
    // without reading the invoice back.
    concilia(dm_, Campos.texto("SERIE_FACTURA"), entero(Campos.valor("FACTURA")), Campos);
}

// ---- an existing document recomputed -----------------------------------------------------

void RecalculaDocumentoVentas(TDM& dm, bool factura, const QString& serie, int numero) {
    const QString tabla = factura ? "CABECERAS_FACTURAS" : "CABECERAS_ALBARANES";
    const QString lineas = factura ? "LINEAS_FACTURAS" : "LINEAS_ALBARANES";
    // A note is found by its number alone, and the series passed in is ignored for it.
    const QString donde = factura ? "SERIE_FACTURA = :S AND FACTURA = :N" : "ALBARAN = :N";
    const db::Params p = factura ? db::Params{{"S", serie}, {"N", numero}} : db::Params{{"N", numero}};
    auto fila = primeraFila(dm.DatabaseMAESTROS, QString("SELECT * FROM %1 WHERE %2").arg(tabla, donde), p);
    // A document without a header has nothing to recompute, so the call ends without writing.
    if (fila.isEmpty()) return;
    // The whole header is read because the totals depend on what the document itself stores, such
    // as its discounts and payment terms, and not on the order or on the customer's card of today.
    calc::RegistroMemoria c(fila);
    c.dinero("BRUTO",
             db::Query::scalar(dm.DatabaseMAESTROS,
                               QString("SELECT COALESCE(SUM(IMPORTE), 0) FROM %1 WHERE %2").arg(lineas, donde), p)
                 .asDouble());
    const utils::Vencimientos v = calc::totales(
        c, factura ? ClaseDocumento::FacturaVentas : ClaseDocumento::AlbaranVentas, entorno(dm.DatabaseMAESTROS));
    calc::ponVencimientosCabecera(c, v);
    // Only results are written back. Names, address, discounts and payment terms stay as stored.
    QStringList columnas{"BRUTO",     "IVA",      "RE",     "IMPORTE_DESCUENTO", "IMPORTE_DPP", "BASE_IMPONIBLE",
                         "CUOTA_IVA", "CUOTA_RE", "LIQUIDO"};
    if (!factura)
        for (const char* pre : {"IMPORTE", "VENCIMIENTO"})
            for (int n = 1; n <= 5; ++n) columnas << QString("%1%2").arg(pre).arg(n);
    db::Params valores = columnasDe(c, columnas);
    QStringList sets;
    // The new values are bound by column name and the condition by S and N, so the two sets of
    // parameters can share one list without a clash.
    for (const auto& [nombre, valor] : valores) sets << QString("%1 = :%1").arg(nombre);
    for (const auto& par : p) valores.push_back(par);
    dm.DatabaseMAESTROS.execute(QString("UPDATE %1 SET %2 WHERE %3").arg(tabla, sets.join(", "), donde), valores);
    // An invoice's instalments are carried to their rows and bills here, while a note has them
    // only in its header, through the columns added above.
    if (factura) concilia(dm, serie, numero, c);
}

}  // namespace dm

// ---- the order's documents -------------------------------------------------------------

namespace {

using dm::DocumentoDeOrden;

// Reads which document the order names on one side, without looking at whether it exists. Any
// billing type but "F" counts as a delivery note, and number 0 means that there is none yet.
DocumentoDeOrden documentoDe(const db::Dataset& R, bool garantia) {
    DocumentoDeOrden d;
    d.factura = R[garantia ? "TIPO_FACTURACION_GARANTIA" : "TIPO_FACTURACION"].asString() == "F";
    d.numero = entero(R[garantia ? "FACTURA_GARANTIA" : "FACTURA"].value());
    // A warranty delivery note carries the customer side's series.
    d.serie = R[garantia && d.factura ? "SERIE_FACTURA_GARANTIA" : "SERIE_FACTURA"].asString();
    // Without this, a change of series alone could make the same note look like another document
    // when the old and new names are compared.
    if (!d.factura) d.serie.clear();  // a note is named by its number alone
    return d;
}

bool albaranFacturado(db::Connection& c, int albaran) {
    return db::Query::scalar(c, "SELECT FACTURADA FROM CABECERAS_ALBARANES WHERE ALBARAN = :A", {{"A", albaran}})
        .asBool();
}

// The order's line leaves a document it no longer names, which is
// recomputed; an invoiced delivery note belongs to its invoice and stays.
void quitaReparacion(TDM& dm, const DocumentoDeOrden& d, const db::Value& reparacion) {
    // The order named no document before, so there is no line to take out.
    if (d.numero == 0) return;
    qint64 borradas = 0;
    if (d.factura) {
        borradas = db::Query::exec(dm.DatabaseMAESTROS,
                                   "DELETE FROM LINEAS_FACTURAS WHERE SERIE_FACTURA = :S AND FACTURA = :F "
                                   "AND REPARACION = :R",
                                   {{"S", d.serie}, {"F", d.numero}, {"R", reparacion}});
    } else if (!albaranFacturado(dm.DatabaseMAESTROS, d.numero)) {
        borradas =
            db::Query::exec(dm.DatabaseMAESTROS, "DELETE FROM LINEAS_ALBARANES WHERE ALBARAN = :A AND REPARACION = :R",
                            {{"A", d.numero}, {"R", reparacion}});
    }
    // Recomputed only when a line was really deleted. The header stays even if that was its last
    // line: the sum then gives 0 and the document is left with a BRUTO of 0.
    if (borradas > 0) dm::RecalculaDocumentoVentas(dm, d.factura, d.serie, d.numero);
}

}  // namespace

void dm::AreaVentas::ActualizaAlbaranesFacturados() {
    db::Dataset& R = *TReparaciones;
    // With no current order both marks become false, and the order's fields are not read.
    const bool hay = R.isActive() && !R.isEmpty();
    AlbaranFacturado = hay && albaranFacturado(DatabaseMAESTROS, entero(R["FACTURA"].value()));
    AlbaranGarantiaFacturado = hay && albaranFacturado(DatabaseMAESTROS, entero(R["FACTURA_GARANTIA"].value()));
}

// Returns true only when a new number has been put in the order. The order is then left in edit,
// and storing it is up to the caller.
bool dm::AreaVentas::NumeroDocumentoReparacion(bool garantia) {
    db::Dataset& R = *TReparaciones;
    if (!R.isActive() || R.isEmpty()) return false;
    const QString sufijo = garantia ? "_GARANTIA" : "";
    if (entero(R["FACTURA" + sufijo].value()) > 0) return false;  // numbered already
    // Nothing to charge gets no document, but a home repair on the customer's side.
    const bool aDomicilio = !garantia && R["A_DOMICILIO"].asString() == "S";
    // A customer's side at 0.00 is refused for a workshop repair and goes on for a home repair. A
    // warranty side at 0.00 is always refused.
    if (R[garantia ? "G_LIQUIDO" : "F_LIQUIDO"].asDouble() == 0 && !aDomicilio) return false;
    int numero = 0;
    if (R["TIPO_FACTURACION" + sufijo].asString() != "F") {
        if (!GetNumero("ALBARAN VENTAS", numero)) {
            ui::Messages::error(garantia ? "No puedo obtener Número de Albarán" : "No puedo obtener Número de Albaran");
            return false;
        }
    } else {
        const QString serie = R["SERIE_FACTURA" + sufijo].asString();
        const QString propia = garantia ? ParametrosUsuario.SerieGarantia : ParametrosUsuario.SerieReparacion;
        // The question comes before the number is asked for, so answering No does not use up a
        // number of the series.
        if (serie != propia &&
            ui::Messages::ask(ui::MessageKind::Warning,
                              "La serie de factura es diferente de la serie por defecto. ¿Continuar?",
                              {ui::Result::Yes, ui::Result::No}) != ui::Result::Yes)
            return false;
        if (!GetNumeroSerie("FACTURA VENTAS", serie, numero)) {
            ui::Messages::error("No puedo obtener Número de Factura");
            return false;
        }
    }
    // The order enters edit only once a number is in hand, so a failure above leaves it as it was.
    // The edit also begins before the number is set, so the BeforeEdit handler notes this side as
    // still without a document.
    if (!R.isEditing()) R.edit();
    R["FACTURA" + sufijo].setAsInt(numero);
    R["F_FACTURA" + sufijo].setAsDate(QDate::currentDate());
    return true;
}

void dm::AreaVentas::GeneraFactura() { generaDocumento(false); }

void dm::AreaVentas::GeneraFacturaGarantia() { generaDocumento(true); }

// Brings one side of the order, the customer's or the warranty company's, in line with its
// documents. A changed document loses the order's line first, then the one named now is rebuilt.
void dm::AreaVentas::generaDocumento(bool garantia) {
    db::Dataset& R = *TReparaciones;
    const DocumentoDeOrden ahora = documentoDe(R, garantia);
    // Position 0 holds the customer's document and position 1 the warranty company's, in the order
    // in which the BeforeEdit handler fills them. It is a reference, so the assignment at the end
    // updates the stored one.
    DocumentoDeOrden& previo = documentosAntes_[garantia ? 1 : 0];
    dm::CambioDocumento cambio(modulo);
    // If the order moves from note 120 to invoice 35, its line leaves note 120, that note is
    // recomputed, and the invoice is written below. With the same document on both sides nothing
    // is removed.
    if (!(previo == ahora)) quitaReparacion(modulo, previo, R["NUMERO"].value());
    if (ahora.numero != 0) {
        // The steps build on each other: the Crea method fills the header from the order, the
        // order's line is stored, Recalcula sums the stored lines, and AnadeActualiza writes the
        // header with those totals.
        if (ahora.factura) {
            dm::TipoFactura f(modulo);
            if (garantia) {
                f.CreaEmpresaGarantia(R);
                f.AnadeActualizaLineaFacturaGarantia();
            } else {
                f.CreaCliente(R, &R);
                f.AnadeActualizaLineaFactura();
            }
            f.Recalcula();
            f.AnadeActualiza();
        } else if (!albaranFacturado(DatabaseMAESTROS, ahora.numero)) {
            // An invoiced delivery note is its invoice's: it is not rebuilt.
            dm::TipoAlbaran a(modulo);
            if (garantia) {
                a.CreaEmpresaGarantia(R);
                a.AnadeActualizaLineaAlbaranGarantia();
            } else {
                a.CreaCliente(R, LKCliDirRep);
                a.AnadeActualizaLineaAlbaran();
            }
            a.Recalcula();
            a.AnadeActualiza();
        }
    }
    // An exception in any step above leaves before this point. The remembered document is then
    // unchanged too, so a later attempt still knows which one has to lose the line.
    cambio.confirma();
    // Another run without a new edit in between now compares with the document just written, not
    // with the one named before it.
    previo = ahora;
}

void dm::AreaVentas::InstalaReglasDocumentosReparacion() {
    // The repairs area reaches these two methods through its external rules. The functions hold
    // this object's pointer, so it must live as long as they can be called.
    TReglasExternas& r = modulo.Reparaciones().ReglasExternas;
    r.GeneraFactura = [this] { GeneraFactura(); };
    r.GeneraFacturaGarantia = [this] { GeneraFacturaGarantia(); };
    // The documents the order names as its edit begins; a new order names none.
    TReparaciones->addHandler(E::BeforeEdit, [this](db::Dataset& R) {
        // Taken before the edit because afterwards the fields may already hold the new type,
        // series or number, and the old document could no longer be found.
        documentosAntes_ = {documentoDe(R, false), documentoDe(R, true)};
    });
    // Without this, a new order would be compared with the documents of whichever order was edited
    // before it.
    TReparaciones->addHandler(E::AfterInsert, [this](db::Dataset&) { documentosAntes_ = {}; });
}
