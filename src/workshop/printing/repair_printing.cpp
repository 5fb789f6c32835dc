/*
 * Prints the documents of a repair order and carries out what follows from it. ImprimeReparacion
 * reads the order once, picks folder and template by page, and lets imprimeUno run the chooser and
 * the output. On the invoice page it may do a second round for the warranty invoice. It then may
 * offer the next process and closes the invoices that went out. Dialogs, output and process
 * changes go through the callbacks in ServiciosImpresion, while invoices are closed through the
 * data module.
 */
#include "workshop/printing/repair_printing.h"

#include "common/parameters.h"
#include "datamodule/areas/sales.h"
#include "datamodule/dm.h"
#include "datamodule/areas/customers.h"
#include "platform/db/error.h"
#include "platform/db/query.h"

#include <QStringList>

#include <exception>

namespace workshop {

namespace {

// A copy of the order's fields from before any dialog opens; later steps work with these values
// and not with changes made meanwhile. Null numbers are held as 0 and null texts as empty.
struct Orden {
    QString nombre;
    QDate entrada;
    int proceso = 0;
    QString email;
    QString emailEnvio;
    qint64 facturaGarantia = 0;
    QString formatoCondicion;
    QString tipoFacturacion;
    QString tipoFacturacionGarantia;
    QString serieFactura;
    qint64 factura = 0;
    QString serieFacturaGarantia;
};

// Trimming makes a field of blanks count as empty, which the e-mail and invoice type tests rely
// on.
QString texto(const db::Value& v) { return v.isNull() ? QString() : v.asString().trimmed(); }

// Throws when the order does not exist, so callers stop before any dialog. The left join keeps an
// order that has no delivery address; its `emailEnvio` is then empty.
Orden leeOrden(db::Connection& conn, qint64 numero) {
    db::Query q(conn,
                "SELECT R.NOMBRE, R.F_ENTRADA, R.PROCESO, R.EMAIL, D.EMAIL AS EMAIL_ENVIO, R.FACTURA_GARANTIA, "
                "R.C_FORMATO_IMPRESION, R.TIPO_FACTURACION, R.TIPO_FACTURACION_GARANTIA, R.SERIE_FACTURA, R.FACTURA, "
                "R.SERIE_FACTURA_GARANTIA FROM REPARACIONES R LEFT JOIN CLIENTES_DIRECCIONES D "
                "ON D.NOMBRE = R.DEPOSITARIO AND D.CODIGO = R.CODIGO_ENVIO WHERE R.NUMERO = :N");
    q.setParam("N", numero);
    q.execute();
    Orden o;
    if (!q.next()) throw db::Error(QString("No existe la reparación %1.").arg(numero));
    o.nombre = texto(q.value("NOMBRE"));
    o.entrada = q.value("F_ENTRADA").isNull() ? QDate() : q.value("F_ENTRADA").asDate();
    o.proceso = q.value("PROCESO").isNull() ? 0 : int(q.value("PROCESO").asInt());
    o.email = texto(q.value("EMAIL"));
    o.emailEnvio = texto(q.value("EMAIL_ENVIO"));
    o.facturaGarantia = q.value("FACTURA_GARANTIA").isNull() ? 0 : q.value("FACTURA_GARANTIA").asInt();
    o.formatoCondicion = texto(q.value("C_FORMATO_IMPRESION"));
    o.tipoFacturacion = texto(q.value("TIPO_FACTURACION"));
    o.tipoFacturacionGarantia = texto(q.value("TIPO_FACTURACION_GARANTIA"));
    o.serieFactura = texto(q.value("SERIE_FACTURA"));
    o.factura = q.value("FACTURA").isNull() ? 0 : q.value("FACTURA").asInt();
    o.serieFacturaGarantia = texto(q.value("SERIE_FACTURA_GARANTIA"));
    return o;
}

// The condition that restricts a template to the order. An invoice is
// restricted by its series and number too: the output names the document's
// title and PDF after the first two values ("OT_FAC_01_7.PDF"), which would
// otherwise be the order's number with no series.
struct Restriccion {
    QString condicion;
    QList<db::Value> valores;
};

Restriccion restriccionOrden(qint64 numero) { return {QStringLiteral("WHERE (!NUMERO = :Num)"), {db::Value(numero)}}; }

// `sufijo` chooses the columns: empty gives SERIE_FACTURA and FACTURA, "_GARANTIA" gives
// SERIE_FACTURA_GARANTIA and FACTURA_GARANTIA. Without an invoice type or number, the order number
// alone restricts the template. The values must stay in the order of the parameters, series first.
Restriccion restriccionFactura(qint64 numero, bool factura, const QString& sufijo, const QString& serie,
                               qint64 numeroFactura) {
    if (!factura || numeroFactura == 0) return restriccionOrden(numero);
    return {
        QStringLiteral("WHERE (!SERIE_FACTURA%1 = :Serie) AND (!FACTURA%1 = :Fac) AND (!NUMERO = :Num)").arg(sufijo),
        {db::Value(serie), db::Value(numeroFactura), db::Value(numero)}};
}

// One chooser and output round; true when the document went out.
bool imprimeUno(const ServiciosImpresion& s, const QString& carpeta, const std::optional<QString>& preseleccion,
                const QString& condicion, const QList<db::Value>& valores, const QString& destinatario) {
    QString formato;
    TSalidasImpresion salidas;
    int formatoExportacion = -1;
    if (!s.eligeFormato(carpeta, preseleccion, formato, salidas, formatoExportacion)) return false;
    // An accepted chooser can still bring back no template, a cancel mark or no output at all;
    // each counts as not printed.
    if (formato.isEmpty() || salidas.contiene(tsiCancelar) || salidas.vacio()) return false;
    // An output failure becomes a message and a false result, so that the caller can go on with
    // its remaining steps.
    try {
        s.imprime(carpeta, formato, condicion, formatoExportacion, valores, salidas, destinatario);
        return true;
    } catch (const std::exception& e) {
        if (s.avisaError) s.avisaError(QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace

DocumentoPagina DocumentoDePagina(PaginaReparacion p, const TFormatosCliente& f, const TipoParametrosDefecto& par) {
    // The customer's own template wins; a blank one falls back to the general parameter.
    auto propio = [](const QString& cliente, const QString& general) {
        return cliente.trimmed().isEmpty() ? general : cliente.trimmed();
    };
    switch (p) {
    case PaginaReparacion::Resguardo:
    case PaginaReparacion::Condiciones: return {kCarpetaResguardos, propio(f.Resguardo, par.ForCliResguardo)};
    // No value means that nothing is preselected, which differs from passing an empty template
    // name.
    case PaginaReparacion::Presupuesto: return {kCarpetaPresupuestos, std::nullopt};
    case PaginaReparacion::Reparacion: return {kCarpetaReparaciones, propio(f.Reparacion, par.ForCliReparacion)};
    case PaginaReparacion::Facturas:
        return {kCarpetaFacturas, propio(f.FacturaReparacion, par.ForCliFacturaReparacion)};
    case PaginaReparacion::Otra: break;
    }
    return {QString(), std::nullopt};
}

std::optional<PasoOfrecido> PasoTrasImprimir(PaginaReparacion p, int procesoActual) {
    PasoOfrecido o;
    switch (p) {
    case PaginaReparacion::Resguardo:
    case PaginaReparacion::Condiciones: o = {4, "Pasar a Pendiente Reparación ?"}; break;
    case PaginaReparacion::Presupuesto: o = {3, "Pasar a Pendiente Respuesta ?"}; break;
    case PaginaReparacion::Reparacion: o = {6, "Pasar a Pendiente Facturar ?"}; break;
    case PaginaReparacion::Facturas: o = {8, "Pasar a Entregado ?"}; break;
    case PaginaReparacion::Otra: return std::nullopt;
    }
    // Only a step forward is offered. After a receipt the target is 4: an order in process 2 gets
    // the question, one in 4 or 6 does not.
    if (procesoActual >= o.proceso) return std::nullopt;
    return o;
}

ResultadoImpresion ImprimeReparacion(TDM& dm, qint64 numero, PaginaReparacion pagina, const TipoParametrosDefecto& par,
                                     const ServiciosImpresion& s) {
    db::Connection& conn = dm.DatabaseMAESTROS;
    const Orden o = leeOrden(conn, numero);
    ResultadoImpresion r;

    const DocumentoPagina doc = DocumentoDePagina(pagina, dm.Clientes().getFormatosCliente(o.nombre), par);
    QStringList para;
    // The order's own address comes first, then the delivery address. Empty ones are left out so
    // that the joined list has no stray commas.
    for (const QString& e : {o.email, o.emailEnvio})
        if (!e.isEmpty()) para << e;
    const Restriccion propia =
        pagina == PaginaReparacion::Facturas
            ? restriccionFactura(numero, o.tipoFacturacion == "F", QString(), o.serieFactura, o.factura)
            : restriccionOrden(numero);
    r.impreso = imprimeUno(s, doc.carpeta, doc.preseleccion, propia.condicion, propia.valores, para.join(','));

    // The question comes last in the test, so it is asked only on the invoice page of an order
    // with a warranty invoice. This round runs whether or not the first document went out, and
    // passes no recipient.
    if (pagina == PaginaReparacion::Facturas && o.facturaGarantia != 0 &&
        s.preguntaSiNo("Imprimir Factura de Garantía?")) {
        const Restriccion garantia = restriccionFactura(numero, o.tipoFacturacionGarantia == "F", "_GARANTIA",
                                                        o.serieFacturaGarantia, o.facturaGarantia);
        r.garantiaImpresa =
            imprimeUno(s, kCarpetaFacturasGarantia, o.formatoCondicion, garantia.condicion, garantia.valores, {});
    }

    // With this parameter off, both the process question and the closing of invoices below are
    // skipped.
    if (!par.PasoProceso) return r;

    // Compares with the process read at the start, before the printing dialogs.
    if (const auto paso = PasoTrasImprimir(pagina, o.proceso); paso && s.preguntaSiNo(paso->pregunta)) {
        r.procesoPedido = paso->proceso;
        s.cambiaProceso(paso->proceso);
    }

    // An invoice is closed only once it has gone out: after a cancelled
    // chooser or a failed output it stays open for the next attempt.
    if (pagina == PaginaReparacion::Facturas) {
        // Each invoice depends on its own output and on type "F", so one can be closed while the
        // other stays open.
        if (r.impreso && o.tipoFacturacion == "F")
            r.facturaCerrada = dm.Ventas().CierraFactura(o.serieFactura, o.factura);
        if (r.garantiaImpresa && o.tipoFacturacionGarantia == "F")
            r.facturaGarantiaCerrada = dm.Ventas().CierraFactura(o.serieFacturaGarantia, o.facturaGarantia);
    }
    return r;
}

// The order number only serves to find the customer name and entry date; the receipt then covers
// the orders that share both. An order without an entry date passes a null value for the date.
bool ImprimeResguardoAgrupado(db::Connection& conn, qint64 numero, const ServiciosImpresion& s) {
    const Orden o = leeOrden(conn, numero);
    return imprimeUno(s, kCarpetaResguardosAgrupados, QString("Standard"),
                      "WHERE (!NOMBRE = :Nom) AND (!F_ENTRADA = :Fec) ORDER BY !NOMBRE, !NUMERO",
                      {db::Value(o.nombre), o.entrada.isValid() ? db::Value(o.entrada) : db::Value()}, {});
}

}  // namespace workshop
