// Customer, supplier and user masters and the small master tables: defaults
// of new cards, what a deletion takes with it and records, the alert colour,
// duplicate tax numbers, the customer's own templates and the PDF export's
// starting folder.

#include "datamodule/areas/customers.h"
#include "datamodule/rules/support.h"

#include "common/parameters.h"
#include "core/utils/identifiers.h"
#include "platform/db/query.h"

#include <QFileInfo>

namespace {

// Three states come out of the parameter: 0 stores false, 1 stores true, and any other value, 2
// for instance, leaves the field null, so the card shows neither answer.
void confidencialidad(db::Field& f) {
    if (Parametros.Confidencialidad == 0) f.setAsBool(false);
    else if (Parametros.Confidencialidad == 1) f.setAsBool(true);
    else f.clear();
}

}  // namespace

void dm::AreaClientes::TClientesAfterInsert(db::Dataset& C) {
    C["CONDICION"].setAsString(Parametros.Condicion);
    C["FORMA_PAGO"].setAsString(Parametros.FormaDePago);
    C["DESCUENTO"].setAsDouble(Parametros.Descuento);
    C["DPP"].setAsDouble(Parametros.DPP);
    C["TIPO_IVA"].setAsString(Parametros.TipoIVA);
    C["TIPO_RE"].setAsString(Parametros.TipoRE);
    C["TIPO_FACTURACION"].setAsString(Parametros.TipoFacturacion);
    int n = -1;
    // The counter is asked for only when account generation is on, because && stops at the first
    // false. If GetNumero fails, the account code is left as it was and the new card goes on, so
    // the initial -1 never reaches a formatted code.
    if (Parametros.GenerarCuentas && GetNumero("CUENTA CLIENTE", n))
        C["CODIGO_CONTABLE"].setAsString(utils::FormateaNumeroSerie(Parametros.PrefijoCliente, n));
    C["FORMATO_ALBARAN"].setAsString(Parametros.ForCliAlbaranVentas);
    C["FORMATO_FACTURA"].setAsString(Parametros.ForCliFacturaVentas);
    C["FORMATO_RESGUARDO"].setAsString(Parametros.ForCliResguardo);
    C["FORMATO_REPARACION"].setAsString(Parametros.ForCliReparacion);
    C["FORMATO_FACTURA_REPARACIO"].setAsString(Parametros.ForCliFacturaReparacion);
    C["NOMREF1"].setAsString(Parametros.ClientesReferencia1);
    C["NOMREF2"].setAsString(Parametros.ClientesReferencia2);
    C["NOMREF3"].setAsString(Parametros.ClientesReferencia3);
    confidencialidad(C["CONFIDENCIALIDAD"]);
}

// The first phone becomes the key only while the key is null. A key already stored stays as it is
// when the phone changes later, and a card with neither keeps both null.
void dm::AreaClientes::TClientesBeforePost(db::Dataset& C) {
    if (C["CLAVE_WP"].isNull() && !C["TELEFONO1"].isNull()) C["CLAVE_WP"].assign(C["TELEFONO1"]);
}

// Shared path of the before-delete handlers here: it starts the pending change, registers the
// datasets and only then runs `detalles` inside it. Nothing in this function confirms the change,
// so it must not be taken as finished when the call returns.
void dm::AreaClientes::BorradoCompuesto(const std::function<void()>& detalles) {
    dm::CambioDocumento& c = borrado_.inicia();
    // What the deletions take along is read again when they are undone.
    for (db::Dataset* d :
         std::initializer_list<db::Dataset*>{TClientes, TCliDir, TAparatosClientes, TClientesDocumentos, TCliDtos,
                                             TTiposIncidencias, TAccesos, TCondicionesTipos})
        c.toca(*d, dm::CambioDocumento::Edicion::Conserva);
    borrado_.ejecuta(detalles);
}

void dm::AreaClientes::TClientesBeforeDelete(db::Dataset& C) {
    // Read up front and captured by reference, so the lambda has to run before this handler
    // returns; storing it for later would leave it with a dangling name.
    const QString nombre = C["NOMBRE"].asString();
    BorradoCompuesto([&] {
        // A table name cannot be a bound parameter, so it is pasted in from this fixed list, while
        // the customer's name is always bound. A table added here must call its key column NOMBRE.
        for (const char* tabla : {"CLIENTES_DIRECCIONES", "CLIENTES_DOCS", "DESCUENTOS_FAMILIA"})
            DatabaseMAESTROS.execute(QString("DELETE FROM %1 WHERE NOMBRE = :NOMBRE").arg(tabla), {{"NOMBRE", nombre}});
        // Kept out of the loop because this table holds the customer's name in CLIENTE.
        DatabaseMAESTROS.execute("DELETE FROM CLIENTES_APARATOS WHERE CLIENTE = :NOMBRE", {{"NOMBRE", nombre}});
        // Runs after the detail deletions and within the same change. No catch surrounds it, so an
        // exception from the hook, such as db::Abort, leaves the lambda instead of being swallowed
        // as it is when a supplier invoice is deleted.
        Hooks.RegistraIncidencia("", 0, "BORRADO CLIENTE " + nombre, true);
    });
}

void dm::AreaClientes::TProveedoresAfterInsert(db::Dataset& P) {
    // A new supplier sells at the purchases' own taxes, as the card shows:
    // without them its delivery notes would go without VAT.
    P["TIPO_IVA"].setAsString(Parametros.TipoIVAFacturaCompra);
    P["TIPO_RE"].setAsString(Parametros.TipoREFacturaCompra);
    P["TIPO_IRPF"].setAsString(Parametros.TipoIRPFFacturaCompra);
    int n = -1;
    // Same rule as for customers: with generation off or no number obtained, the supplier's card
    // simply has no account code proposed.
    if (Parametros.GenerarCuentas && GetNumero("CUENTA PROVEEDOR", n))
        P["CODIGO_CONTABLE"].setAsString(utils::FormateaNumeroSerie(Parametros.PrefijoProveedor, n));
}

// No detail rows are deleted for a supplier; the compound change carries only the incident.
void dm::AreaClientes::TProveedoresBeforeDelete(db::Dataset& P) {
    const QString nombre = P["NOMBRE"].asString();
    BorradoCompuesto([&] { Hooks.RegistraIncidencia("", 0, "BORRADO PROVEEDOR " + nombre, true); });
}

void dm::AreaClientes::TUsuariosBeforeDelete(db::Dataset& U) {
    // Kept as a db::Value, not turned into text, so the parameter is bound with the field's own
    // value.
    const db::Value usuario = U["USUARIO"].value();
    BorradoCompuesto([&] {
        DatabaseMAESTROS.execute("DELETE FROM ACCESOS WHERE USUARIO = :USUARIO", {{"USUARIO", usuario}});
    });
}

void dm::AreaClientes::TComercialesBeforeDelete(db::Dataset& C) {
    const QString nombre = C["NOMBRE"].asString();
    BorradoCompuesto([&] { Hooks.RegistraIncidencia("FM", 0, "BORRADO COMERCIAL " + nombre, true); });
}

void dm::AreaClientes::TCondicionesBeforeDelete(db::Dataset& C) {
    const db::Value condicion = C["CONDICION"].value();
    BorradoCompuesto([&] {
        DatabaseMAESTROS.execute("DELETE FROM CONDICIONES_TIPOS WHERE CONDICION = :CONDICION",
                                 {{"CONDICION", condicion}});
    });
}

void dm::AreaClientes::TAlmacenesAfterOpen(db::Dataset& DataSet) {
    dm::mascara(DataSet, {"FECHA_RECUENTO"}, utils::GetMascaraFecha());
}

// The alert level is read from the database on each call. Any exception in the look-up or the
// conversion ends in plain white, so a caller painting with this colour gets one even when the
// query fails.
QColor dm::AreaClientes::ColorAlertaCliente(const QString& Nombre) {
    try {
        const db::Value nivel = db::Query::scalar(
            DatabaseMAESTROS, "SELECT NIVEL_ALERTA FROM CLIENTES WHERE NOMBRE = :NOMBRE", {{"NOMBRE", Nombre}});
        return utils::ColorNivelAlerta(int(nivel.asInt()));
    } catch (...) {
        return QColor(0xFF, 0xFF, 0xFF);
    }
}

void dm::AreaClientes::frxPDFExport1BeforeExport(TExportacionPDF& Exportacion) {
    Exportacion.DefaultPath = Parametros.DirectorioCopiasPDF;
    // The dialog is asked for only when the path has no file part: "copias/" gives an empty
    // fileName() and shows it, while "copias/A12.pdf" gives "A12.pdf" and does not.
    Exportacion.ShowDialog = QFileInfo(Exportacion.FileName).fileName().isEmpty();
}

// The row is read by position, so the SELECT list and the indexes below must change together: r[0]
// is FORMATO_RESGUARDO and r[4] is FORMATO_FACTURA.
dm::TFormatosCliente dm::AreaClientes::getFormatosCliente(const QString& ANombre) {
    TFormatosCliente f;
    db::Query q(DatabaseMAESTROS,
                "SELECT FORMATO_RESGUARDO, FORMATO_REPARACION, FORMATO_FACTURA_REPARACIO, FORMATO_ALBARAN, "
                "FORMATO_FACTURA FROM CLIENTES WHERE NOMBRE = :NOMBRE");
    q.setParam("NOMBRE", ANombre);
    q.execute();
    const std::vector<db::Row> filas = q.fetchAll();
    // No row, or more than one for the name, returns the default-built structure rather than the
    // templates of an arbitrary customer.
    if (filas.size() != 1) return f;
    const db::Row& r = filas.front();
    f.Resguardo = r[0].asString();
    f.Reparacion = r[1].asString();
    f.FacturaReparacion = r[2].asString();
    f.Albaran = r[3].asString();
    f.FacturaVentas = r[4].asString();
    return f;
}

namespace {

bool nifDuplicado(db::Connection& c, const db::Dataset& ficha, const QString& tabla, const QString& nif) {
    // Only a card being inserted is checked. A stored card would find its own row in the count and
    // be reported as a duplicate of itself.
    if (ficha.state() != db::DatasetState::Insert) return false;
    return db::Query::scalar(c, QString("SELECT COUNT(*) FROM %1 WHERE NIF = :NIF").arg(tabla), {{"NIF", nif}})
               .asInt() > 0;
}

}  // namespace

// The dataset supplies only the insert state; the count runs on the table named here, so the two
// must refer to the same master.
bool dm::AreaClientes::TestNifDuplicadoCliente(const QString& Nif) {
    return nifDuplicado(DatabaseMAESTROS, *TClientes, "CLIENTES", Nif);
}

bool dm::AreaClientes::TestNifDuplicadoProveedor(const QString& Nif) {
    return nifDuplicado(DatabaseMAESTROS, *TProveedores, "PROVEEDORES", Nif);
}
