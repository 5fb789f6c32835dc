/*
 * Loads and saves the shared settings row, each user's settings row, and the ini files with the
 * connection settings and the last user name. Carga reads a row through the column tables below,
 * inserting it first when it is missing, fills in some values that must not stay empty, and saves
 * only if it had to set one. Guarda and GuardaColumnas go back through the same tables by way of
 * guardaFila. Usuario must be set before the user record's Carga, because it picks the row.
 */
#include "common/parameters.h"

#include "common/cripta.h"
#include "common/suite_settings.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/files/ini_file.h"

#include <QDir>
#include <QFileInfo>

TipoParametrosDefecto Parametros;
TipoParametrosUsuario ParametrosUsuario;
// Carga sets this from whether EmpresaPhillips has text; editing that field alone does not change
// it.
bool EsSATPhilips = false;
bool ActualizandoFacturas = false;

namespace {

using P = TipoParametrosDefecto;
using U = TipoParametrosUsuario;

// Field order of the record; CAMBIARPAGO and NUMEROREADONLY are written
// from fields that load from other columns.
const std::vector<ColumnaParametro<P>> kColumnasParametros = {
    {.campo = "ForCliAlbaranVentas", .columna = "FORCLIALBARANVENTAS", .miembro = &P::ForCliAlbaranVentas},
    {.campo = "ForCliFacturaVentas", .columna = "FORCLIFACTURAVENTAS", .miembro = &P::ForCliFacturaVentas},
    {.campo = "ForCliResguardo", .columna = "FORCLIRESGUARDO", .miembro = &P::ForCliResguardo},
    {.campo = "ForCliResguardoAgrupado", .columna = "FORCLIRESGUARDOAGRUPADO", .miembro = &P::ForCliResguardoAgrupado},
    {.campo = "ForCliReparacion", .columna = "FORCLIREPARACION", .miembro = &P::ForCliReparacion},
    {.campo = "ForCliFacturaReparacion", .columna = "FORCLIFACTURAREPARACION", .miembro = &P::ForCliFacturaReparacion},
    {.campo = "EmailServer", .columna = "EMAILSERVER", .miembro = &P::EmailServer},
    {.campo = "EmailPort", .columna = "EMAILPORT", .miembro = &P::EmailPort},
    {.campo = "SMTPuser", .columna = "SMTPUSER", .miembro = &P::SMTPuser},
    {.campo = "SMTPpassword", .columna = "SMTPPASSWORD", .miembro = &P::SMTPpassword, .secreta = true},
    {.campo = "ConfirmarRecepcion", .columna = "CONFIRMARRECEPCION", .miembro = &P::ConfirmarRecepcion},
    {.campo = "SmtpAuthType", .columna = "SMTPAUTHTYPE", .miembro = &P::SmtpAuthType},
    {.campo = "CC", .columna = "CC", .miembro = &P::CC},
    {.campo = "ModeloEstricto", .columna = "MODELOESTRICTO", .miembro = &P::ModeloEstricto},
    {.campo = "GenerarNumerosGarantia", .columna = "GENERARNUMEROSGARANTIA", .miembro = &P::GenerarNumerosGarantia},
    {.campo = "PVPEnReparacion", .columna = "PVPENREPARACION", .miembro = &P::PVPEnReparacion},
    {.campo = "CalculoBeneficioInverso", .columna = "CALCULOBENEFICIOINVERSO", .miembro = &P::CalculoBeneficioInverso},
    {.campo = "CalculoBeneficio", .columna = "CALCULOBENEFICIO", .miembro = &P::CalculoBeneficio},
    {.campo = "EditarStock", .columna = "EDITARSTOCK", .miembro = &P::EditarStock},
    {.campo = "CambiarPago",
     .columna = "CAMBIARPAGO",
     .miembro = &P::CambiarPago,
     .columnaCarga = "CAMBIARPAGOFACTURA"},
    {.campo = "DirectorioImportacion", .columna = "DIRECTORIOIMPORTACION", .miembro = &P::DirectorioImportacion},
    {.campo = "SituacionUnica", .columna = "SITUACIONUNICA", .miembro = &P::SituacionUnica},
    {.campo = "MAPIMail", .columna = "MAPIMAIL", .miembro = &P::MAPIMail},
    {.campo = "SeriesImportadas", .columna = "SERIESIMPORTADAS", .miembro = &P::SeriesImportadas},
    {.campo = "AyudaWeb", .columna = "AYUDAWEB", .miembro = &P::AyudaWeb},
    {.campo = "StockNegativo", .columna = "STOCKNEGATIVO", .miembro = &P::StockNegativo},
    {.campo = "ClienteContado", .columna = "CLIENTECONTADO", .miembro = &P::ClienteContado},
    {.campo = "DescuentoALinea", .columna = "DESCUENTOALINEA", .miembro = &P::DescuentoALinea},
    {.campo = "MostrarNotasArticulos", .columna = "MOSTRARNOTASARTICULOS", .miembro = &P::MostrarNotasArticulos},
    {.campo = "MostrarNotasClientes", .columna = "MOSTRARNOTASCLIENTES", .miembro = &P::MostrarNotasClientes},
    {.campo = "TipoReparacionAutomatico",
     .columna = "TIPOREPARACIONAUTOMATICO",
     .miembro = &P::TipoReparacionAutomatico},
    {.campo = "NumeroReadOnly",
     .columna = "NUMEROREADONLY",
     .miembro = &P::NumeroReadOnly,
     .columnaCarga = "RESGUARDOEDITABLE",
     .negadaAlCargar = true},
    {.campo = "DesactivarFiltrosEnAlta", .columna = "DESACTIVARFILTROSENALTA", .miembro = &P::DesactivarFiltrosEnAlta},
    {.campo = "PlazoPresupuestosVenta", .columna = "PLAZOPRESUPUESTOSVENTA", .miembro = &P::PlazoPresupuestosVenta},
    {.campo = "PlazoReparacion", .columna = "PLAZOREPARACION", .miembro = &P::PlazoReparacion},
    {.campo = "VerRazonSocial", .columna = "VERRAZONSOCIAL", .miembro = &P::VerRazonSocial},
    {.campo = "GuardarPreferenciasImpresion",
     .columna = "GUARDARPREFERENCIASIMPRESION",
     .miembro = &P::GuardarPreferenciasImpresion},
    {.campo = "SeleccionImpresora", .columna = "SELECCIONIMPRESORA", .miembro = &P::SeleccionImpresora},
    {.campo = "CangeReparacionAutomatico",
     .columna = "CANGEREPARACIONAUTOMATICO",
     .miembro = &P::CangeReparacionAutomatico},
    {.campo = "ResguardoEnSerie", .columna = "RESGUARDOENSERIE", .miembro = &P::ResguardoEnSerie},
    {.campo = "FechaEntradaAuto", .columna = "FECHAENTRADAAUTO", .miembro = &P::FechaEntradaAuto},
    {.campo = "FechaEntradaDonde", .columna = "FECHAENTRADADONDE", .miembro = &P::FechaEntradaDonde},
    {.campo = "AlmacenSustitutos", .columna = "ALMACENSUSTITUTOS", .miembro = &P::AlmacenSustitutos},
    {.campo = "DireccionEnvioAlFacturarReparaciones",
     .columna = "DIRENVIOALFACTURARREPARACIONES",
     .miembro = &P::DireccionEnvioAlFacturarReparaciones},
    {.campo = "ArchivarReparacionesSoloSiEstanFacturadas",
     .columna = "ARCHIVARSOLOFACTURADAS",
     .miembro = &P::ArchivarReparacionesSoloSiEstanFacturadas},
    {.campo = "RecalcularSiempre", .columna = "RECALCULARSIEMPRE", .miembro = &P::RecalcularSiempre},
    {.campo = "EstadosCambioEnDomicilio",
     .columna = "ESTADOSCAMBIOENDOMICILIO",
     .miembro = &P::EstadosCambioEnDomicilio},
    {.campo = "BuscarEnPueblos", .columna = "BUSCARENPUEBLOS", .miembro = &P::BuscarEnPueblos},
    {.campo = "EstadoPago", .columna = "ESTADOPAGO", .miembro = &P::EstadoPago},
    {.campo = "PDFResguardo", .columna = "PDFRESGUARDO", .miembro = &P::PDFResguardo},
    {.campo = "PDFPresupuestoReparacion",
     .columna = "PDFPRESUPUESTOREPARACION",
     .miembro = &P::PDFPresupuestoReparacion},
    {.campo = "PDFReparacion", .columna = "PDFREPARACION", .miembro = &P::PDFReparacion},
    {.campo = "PDFFacturaReparacion", .columna = "PDFFACTURAREPARACION", .miembro = &P::PDFFacturaReparacion},
    {.campo = "PDFFacturaGarantiaReparacion",
     .columna = "PDFFACTURAGARANTIAREPARACION",
     .miembro = &P::PDFFacturaGarantiaReparacion},
    {.campo = "PDFPresupuestoVentas", .columna = "PDFPRESUPUESTOVENTAS", .miembro = &P::PDFPresupuestoVentas},
    {.campo = "PDFPedidoVentas", .columna = "PDFPEDIDOVENTAS", .miembro = &P::PDFPedidoVentas},
    {.campo = "PDFAlbaranVentas", .columna = "PDFALBARANVENTAS", .miembro = &P::PDFAlbaranVentas},
    {.campo = "PDFFacturaVentas", .columna = "PDFFACTURAVENTAS", .miembro = &P::PDFFacturaVentas},
    {.campo = "DirectorioCopiasPDF", .columna = "DIRECTORIOCOPIASPDF", .miembro = &P::DirectorioCopiasPDF},
    {.campo = "Confidencialidad", .columna = "CONFIDENCIALIDAD", .miembro = &P::Confidencialidad},
    {.campo = "DirectorioDocumentos", .columna = "DIRECTORIODOCUMENTOS", .miembro = &P::DirectorioDocumentos},
    {.campo = "EmpresaPhillips", .columna = "PHILIPSEMPRESA", .miembro = &P::EmpresaPhillips},
    {.campo = "MarcaPhillips", .columna = "PHILIPSMARCA", .miembro = &P::MarcaPhillips},
    {.campo = "Halcourier", .columna = "PHILIPSAGENCIA", .miembro = &P::Halcourier},
    {.campo = "IdTallerPhilips", .columna = "PHILIPSIDTALLER", .miembro = &P::IdTallerPhilips},
    {.campo = "EstadoCanjeETCODomicilio",
     .columna = "ESTADOCANJEETCODOMICILIO",
     .miembro = &P::EstadoCanjeETCODomicilio},
    {.campo = "Condicion", .columna = "CONDICION", .miembro = &P::Condicion},
    {.campo = "FormaDePago", .columna = "FORMADEPAGO", .miembro = &P::FormaDePago},
    {.campo = "Agencia", .columna = "AGENCIA", .miembro = &P::Agencia},
    {.campo = "Descuento", .columna = "DESCUENTO", .miembro = &P::Descuento},
    {.campo = "DPP", .columna = "DPP", .miembro = &P::DPP},
    {.campo = "TipoIVA", .columna = "TIPOIVA", .miembro = &P::TipoIVA},
    {.campo = "TipoRE", .columna = "TIPORE", .miembro = &P::TipoRE},
    {.campo = "Cuenta", .columna = "CUENTA", .miembro = &P::Cuenta},
    {.campo = "CuentaCliente", .columna = "CUENTACLIENTE", .miembro = &P::CuentaCliente},
    {.campo = "FormaDePagoFactura", .columna = "FORMADEPAGOFACTURA", .miembro = &P::FormaDePagoFactura},
    {.campo = "DescuentoFactura", .columna = "DESCUENTOFACTURA", .miembro = &P::DescuentoFactura},
    {.campo = "DPPfactura", .columna = "DPPFACTURA", .miembro = &P::DPPfactura},
    {.campo = "TipoIVAFactura", .columna = "TIPOIVAFACTURA", .miembro = &P::TipoIVAFactura},
    {.campo = "TipoREFactura", .columna = "TIPOREFACTURA", .miembro = &P::TipoREFactura},
    {.campo = "CuentaFactura", .columna = "CUENTAFACTURA", .miembro = &P::CuentaFactura},
    {.campo = "CuentaClienteFactura", .columna = "CUENTACLIENTEFACTURA", .miembro = &P::CuentaClienteFactura},
    {.campo = "PrefijoCliente", .columna = "PREFIJOCLIENTE", .miembro = &P::PrefijoCliente},
    {.campo = "PrefijoProveedor", .columna = "PREFIJOPROVEEDOR", .miembro = &P::PrefijoProveedor},
    {.campo = "TipoIVAFacturaCompra", .columna = "TIPOIVAFACTURACOMPRA", .miembro = &P::TipoIVAFacturaCompra},
    {.campo = "TipoREFacturaCompra", .columna = "TIPOREFACTURACOMPRA", .miembro = &P::TipoREFacturaCompra},
    {.campo = "TipoIRPFFacturaCompra", .columna = "TIPOIRPFFACTURACOMPRA", .miembro = &P::TipoIRPFFacturaCompra},
    {.campo = "CuentaFacturaCompra", .columna = "CUENTAFACTURACOMPRA", .miembro = &P::CuentaFacturaCompra},
    {.campo = "CuentaProveedorFactura", .columna = "CUENTAPROVEEDORFACTURA", .miembro = &P::CuentaProveedorFactura},
    {.campo = "ClientesReferencia1", .columna = "CLIENTESREFERENCIA1", .miembro = &P::ClientesReferencia1},
    {.campo = "ClientesReferencia2", .columna = "CLIENTESREFERENCIA2", .miembro = &P::ClientesReferencia2},
    {.campo = "ClientesReferencia3", .columna = "CLIENTESREFERENCIA3", .miembro = &P::ClientesReferencia3},
    {.campo = "TipoFacturacion", .columna = "TIPOFACTURACION", .miembro = &P::TipoFacturacion},
    {.campo = "Pagada", .columna = "PAGADA", .miembro = &P::Pagada},
    {.campo = "PagadaCompras", .columna = "PAGADACOMPRAS", .miembro = &P::PagadaCompras},
    {.campo = "PagadaFactura", .columna = "PAGADAFACTURA", .miembro = &P::PagadaFactura},
    {.campo = "Autoedicion", .columna = "AUTOEDICION", .miembro = &P::Autoedicion},
    {.campo = "IndicarAlbaran", .columna = "INDICARALBARAN", .miembro = &P::IndicarAlbaran},
    {.campo = "AvisoStockCero", .columna = "AVISOSTOCKCERO", .miembro = &P::AvisoStockCero},
    {.campo = "ResguardoEditable", .columna = "RESGUARDOEDITABLE", .miembro = &P::ResguardoEditable},
    {.campo = "GenerarCuentas", .columna = "GENERARCUENTAS", .miembro = &P::GenerarCuentas},
    {.campo = "PasoProceso", .columna = "PASOPROCESO", .miembro = &P::PasoProceso},
    {.campo = "CambiarPagoFactura", .columna = "CAMBIARPAGOFACTURA", .miembro = &P::CambiarPagoFactura},
    {.campo = "AvisoActualizacion", .columna = "AVISOACTUALIZACION", .miembro = &P::AvisoActualizacion},
    {.campo = "CalcularNIF", .columna = "CALCULARNIF", .miembro = &P::CalcularNIF},
    {.campo = "ProcesoPorDefecto", .columna = "PROCESOPORDEFECTO", .miembro = &P::ProcesoPorDefecto},
    {.campo = "MascaraPosiciones", .columna = "MASCARAPOSICIONES", .miembro = &P::MascaraPosiciones},
    {.campo = "UltimoInventario", .columna = "ULTIMOINVENTARIO", .miembro = &P::UltimoInventario},
    {.campo = "MagneticoNIF", .columna = "MAGNETICONIF", .miembro = &P::MagneticoNIF},
    {.campo = "MagneticoNombre", .columna = "MAGNETICONOMBRE", .miembro = &P::MagneticoNombre},
    {.campo = "MagneticoEntidad", .columna = "MAGNETICOENTIDAD", .miembro = &P::MagneticoEntidad},
    {.campo = "MagneticoOficina", .columna = "MAGNETICOOFICINA", .miembro = &P::MagneticoOficina},
    {.campo = "MagneticoControl", .columna = "MAGNETICOCONTROL", .miembro = &P::MagneticoControl},
    {.campo = "MagneticoCuenta", .columna = "MAGNETICOCUENTA", .miembro = &P::MagneticoCuenta},
    {.campo = "MagneticoArchivo", .columna = "MAGNETICOARCHIVO", .miembro = &P::MagneticoArchivo},
    {.campo = "CodigoACodigoBarras",
     .columna = "CODIGO_A_CODIGO_BARRAS",
     .miembro = &P::CodigoACodigoBarras,
     .defecto = "false"},
    {.campo = "sqlListado", .columna = "SQL_LISTADO", .miembro = &P::sqlListado, .defecto = kSqlListadoDefecto},
    {.campo = "Max_Records", .columna = "MAX_RECORDS", .miembro = &P::Max_Records, .defecto = "50000"},
    {.campo = "Max_Dias", .columna = "MAX_DIAS", .miembro = &P::Max_Dias, .defecto = "365"},
    {.campo = "Orden", .columna = "ORDEN", .miembro = &P::Orden, .defecto = "1"},
    {.campo = "AgruparArticulos", .columna = "AGRUPARARTICULOS", .miembro = &P::AgruparArticulos, .defecto = "true"},
    {.campo = "ConfirmarSMSMAILEstados",
     .columna = "CONFIRM_SMS_MAIL_ESTADOS",
     .miembro = &P::ConfirmarSMSMAILEstados,
     .defecto = "false"},
};

// Usuario has no entry because it is the row's key: Carga finds the row by it and Guarda puts it
// in the condition. Each field here loads from the column it is saved to. A new entry needs its
// column in PARAMETROS_USUARIO, or Carga throws through faltaColumna.
const std::vector<ColumnaParametro<U>> kColumnasUsuario = {
    {.campo = "F9Opcional", .columna = "F9OPCIONAL", .miembro = &U::F9Opcional},
    {.campo = "SimboloDecimal", .columna = "SIMBOLODECIMAL", .miembro = &U::SimboloDecimal},
    {.campo = "SeleccionImpresora", .columna = "SELECCIONIMPRESORA", .miembro = &U::SeleccionImpresora},
    {.campo = "MostrarVersionDisponible",
     .columna = "MOSTRARVERSIONDISPONIBLE",
     .miembro = &U::MostrarVersionDisponible},
    {.campo = "Contados", .columna = "CONTADOS", .miembro = &U::Contados},
    {.campo = "SerieVentas", .columna = "SERIEVENTAS", .miembro = &U::SerieVentas},
    {.campo = "SerieReparacion", .columna = "SERIEREPARACION", .miembro = &U::SerieReparacion},
    {.campo = "SerieGarantia", .columna = "SERIEGARANTIA", .miembro = &U::SerieGarantia},
    {.campo = "Almacen", .columna = "ALMACEN", .miembro = &U::Almacen},
    {.campo = "BotonesFiltro", .columna = "BOTONESFILTRO", .miembro = &U::BotonesFiltro},
    {.campo = "Operario", .columna = "OPERARIO", .miembro = &U::Operario},
    {.campo = "DistritoTaller", .columna = "DISTRITOTALLER", .miembro = &U::DistritoTaller},
    {.campo = "NotasVisibles", .columna = "NOTASVISIBLES", .miembro = &U::NotasVisibles},
    {.campo = "ShortDateFormat", .columna = "SHORTDATEFORMAT", .miembro = &U::ShortDateFormat},
    {.campo = "CurrencyString", .columna = "CURRENCYSTRING", .miembro = &U::CurrencyString},
    {.campo = "CurrencyFormat", .columna = "CURRENCYFORMAT", .miembro = &U::CurrencyFormat},
    {.campo = "NegCurrFormat", .columna = "NEGCURRFORMAT", .miembro = &U::NegCurrFormat},
    {.campo = "DE", .columna = "DE", .miembro = &U::DE},
    {.campo = "Responder_a", .columna = "RESPONDER_A", .miembro = &U::Responder_a},
    {.campo = "Caja", .columna = "CAJA", .miembro = &U::Caja},
    {.campo = "ComandoeScanner", .columna = "COMANDOESCANNER", .miembro = &U::ComandoeScanner},
    {.campo = "Impresora", .columna = "IMPRESORA", .miembro = &U::Impresora},
    {.campo = "Estilo", .columna = "ESTILO", .miembro = &U::Estilo},
};

// These names go into the UPDATE, faltaColumna's message and the table argument of
// GUARDA_PARAMETRO. The SELECT and INSERT texts in both Carga methods spell them out, so a renamed
// table must be changed there too.
const QString kTablaParametros = QStringLiteral("PARAMETROS");
const QString kTablaUsuario = QStringLiteral("PARAMETROS_USUARIO");

}  // namespace

// Hands out the same descriptors that loading and saving use. The vectors are filled at program
// start, so another file's static initialiser must not rely on them.
const std::vector<ColumnaParametro<P>>& TipoParametrosDefecto::Columnas() { return kColumnasParametros; }
const std::vector<ColumnaParametro<U>>& TipoParametrosUsuario::Columnas() { return kColumnasUsuario; }

// Works on row 0 alone. The order matters: load, derive the flags, fill in what a new row or this
// computer lacks, and save last; a save before cargaFila would overwrite the row with whatever the
// record held. The descriptors' `defecto` is not applied here: a new row loads what the database
// gave it on insertion.
void TipoParametrosDefecto::Carga(db::Connection& c) {
    // The row read at once; a new database's is made first.
    db::Query q(c, "SELECT * FROM PARAMETROS WHERE ID = 0");
    q.execute();
    const bool nueva = !q.next();
    if (nueva) {
        // The same query object runs again after the INSERT, so its empty result is closed first.
        // The second read is needed because the INSERT gives only ID; the other values are set by
        // the database.
        q.close();
        db::Query::exec(c, "INSERT INTO PARAMETROS (ID) VALUES (0)");
        q.execute();
        if (!q.next()) throw db::Error("No se encuentra la fila 0 de PARAMETROS");
    }
    // Two fields load from a column other than the one they are saved to. With RESGUARDOEDITABLE
    // true, ResguardoEditable loads true and NumeroReadOnly false, and CambiarPago takes the value
    // of CAMBIARPAGOFACTURA. A full save then writes false to NUMEROREADONLY and
    // CAMBIARPAGOFACTURA's value to CAMBIARPAGO, whatever those two columns held before.
    parametros_detalle::cargaFila(*this, q, kTablaParametros, kColumnasParametros);
    q.close();
    EsSATPhilips = !EmpresaPhillips.isEmpty();
    ActualizandoFacturas = false;
    bool guarda = false;
    if (nueva) {
        // A new database's row: new orders start in the first process
        // ("Resguardo") with today's entry date, so the list's process
        // buttons and day filter show them. A row that exists keeps its values.
        ProcesoPorDefecto = 1;
        FechaEntradaAuto = 1;
        // Documents and the till sell at the general VAT rate, not at none.
        if (db::Query::scalar(c, "SELECT COUNT(*) FROM TIPOS_DE_IVA WHERE TIPO = '1'").asInt() > 0)
            TipoIVAFactura = TipoIVAFacturaCompra = "1";
        // Only noted here, because the folder step below may change the record as well and one
        // save then covers both. Without a type '1' in TIPOS_DE_IVA the two VAT fields stay as
        // loaded, and the other new-row values are still saved.
        guarda = true;
    }
    // An empty path and one that is no existing folder on this computer are treated alike. The
    // folder name is appended directly, so GetDirectorioPrograma has to end in a separator:
    // "/opt/app/" gives "/opt/app/Documentos PDF".
    if (DirectorioCopiasPDF.isEmpty() || !QFileInfo(DirectorioCopiasPDF).isDir()) {
        DirectorioCopiasPDF = GetDirectorioPrograma() + "Documentos PDF";
        // mkpath also succeeds when the folder is already there. On failure the exception leaves
        // before the save, so the stored row keeps its path although this record already holds the
        // new one.
        if (!QDir().mkpath(DirectorioCopiasPDF))
            throw files::FileError("No se puede crear la carpeta " + DirectorioCopiasPDF);
        guarda = true;
    }
    // Loading an existing row whose folder is found writes nothing. Otherwise the save covers the
    // whole table of columns, which for a working role means a GUARDA_PARAMETRO call per column.
    if (guarda) Guarda(c);
}

// The empty list stands for all the described columns in update().
void TipoParametrosDefecto::Guarda(db::Connection& c, db::Transaction* t) { GuardaColumnas(c, {}, t); }

// `columnas` holds database column names, not field names, compared without regard to case, and
// they are the columns a field is saved to: "numeroreadonly" writes NumeroReadOnly, while
// "RESGUARDOEDITABLE" writes ResguardoEditable alone. A name that matches no descriptor is passed
// over without an error.
void TipoParametrosDefecto::GuardaColumnas(db::Connection& c, const QStringList& columnas, db::Transaction* t) {
    parametros_detalle::guardaFila(c, *this, kTablaParametros, kColumnasParametros, "ID = 0", {}, {}, columnas, t);
}

// The replacement is made on a copy, so the stored text keeps its {AppDir} and can name a folder
// relative to each computer's program directory. With the program in "/opt/app/", "{AppDir}Docs"
// gives "/opt/app/Docs" and an empty setting gives "/opt/app/DOCS/". Only this exact spelling is
// replaced, and a configured path gets no closing separator.
QString TipoParametrosDefecto::GetDirectorioDocumentos() const {
    if (DirectorioDocumentos.isEmpty()) return GetDirectorioPrograma() + "DOCS/";
    return QString(DirectorioDocumentos).replace("{AppDir}", GetDirectorioPrograma(), Qt::CaseSensitive);
}

// Fills the connection fields from the file that `o` names, with a default for each missing key.
// ADMINP has three outcomes: without the key the password comes from PasswordAdminReserva, a
// readable value is deciphered, and an unreadable one leaves either an empty password or the one
// already held.
void TipoParametrosDefecto::CargaDatosDatabase(const OpcionesConexion& o) {
    files::IniFile ini(o.fichero);
    Servidor = ini.value(kSeccionDatabase, "SERVIDOR", "127.0.0.1");
    Database = ini.value(kSeccionDatabase, "FICHERO", o.ficheroPorDefecto);
    Protocolo = ini.intValue(kSeccionDatabase, "PROTOCOLO", 0);
    // The presence of the key decides, not its content: an ADMINP that is there but empty goes on
    // to Cripta and does not bring in PasswordAdminReserva.
    if (!ini.hasKey(kSeccionDatabase, "ADMINP")) {
        SysdbaPassword = PasswordAdminReserva();
        return;
    }
    try {
        SysdbaPassword = Cripta(ini.value(kSeccionDatabase, "ADMINP"), false);
    } catch (const CriptaError&) {
        // With conservaPasswordSiFalla the password held before this call stays, as the failed
        // assignment did not touch it. Server, database and protocol have been replaced by now in
        // either case.
        if (!o.conservaPasswordSiFalla) SysdbaPassword.clear();
    }
}

// Collects the values in `ini` and writes them with one save at the end. Whether the file exists
// has to be asked before that save creates it, and ADMINP has to be enciphered with the key that
// goes into the same file.
void TipoParametrosDefecto::GuardaDatosDatabase(const OpcionesConexion& o) const {
    files::IniFile ini(o.fichero);
    ini.setOwnerOnly(true);  // ADMINP
    // A new installation's settings file gets a cipher key of its own; a
    // file without one keeps the default. Paths, not QFileInfo equality:
    // two files that do not exist yet compare equal.
    QByteArray clave;
    // A key is made only for the file FicheroConexion names, and only while that file does not
    // exist. A new key in an existing file would make what was enciphered with the former one
    // unreadable. absoluteFilePath works on the text of the path and needs no file on disk.
    if (!ini.exists() && QFileInfo(o.fichero).absoluteFilePath() == QFileInfo(FicheroConexion()).absoluteFilePath()) {
        clave = NuevaClaveCripta();
        ini.setValue(kSeccionSeguridad, "CLAVE", QString::fromLatin1(clave));
    }
    ini.setValue(kSeccionDatabase, "SERVIDOR", Servidor);
    ini.setValue(kSeccionDatabase, "FICHERO", Database);
    ini.setInt(kSeccionDatabase, "PROTOCOLO", Protocolo);
    // Without guardaAdminP this save does not set ADMINP; in a new file the key is then absent,
    // and a later CargaDatosDatabase turns to PasswordAdminReserva. A new key is passed to Cripta
    // explicitly because it has not been written to the file yet; an empty `clave` means none was
    // made.
    if (o.guardaAdminP)
        ini.setValue(kSeccionDatabase, "ADMINP",
                     clave.isEmpty() ? Cripta(SysdbaPassword, true) : Cripta(SysdbaPassword, true, clave));
    ini.save();
}

// Follows the same course as the shared record's Carga, with Usuario as the key. Usuario must be
// set beforehand and is used as it stands, without trimming or a change of case.
void TipoParametrosUsuario::Carga(db::Connection& c) {
    const db::Params clave = {{"USUARIO", Usuario}};
    // The row read at once; a new user's is made first.
    db::Query q(c, "SELECT * FROM PARAMETROS_USUARIO WHERE USUARIO = :USUARIO");
    // The parameters stay with `q`, so the second execute() after the INSERT looks for the same
    // user without setting them again.
    q.setParams(clave);
    q.execute();
    const bool nueva = !q.next();
    if (nueva) {
        q.close();
        db::Query::exec(c, "INSERT INTO PARAMETROS_USUARIO (USUARIO) VALUES (:USUARIO)", clave);
        q.execute();
        if (!q.next()) throw db::Error("No se encuentra la fila del usuario en PARAMETROS_USUARIO");
    }
    parametros_detalle::cargaFila(*this, q, kTablaUsuario, kColumnasUsuario);
    q.close();
    bool guarda = false;
    // A new user starts with every process filter of the list down, so the
    // orders show (an empty text would list nothing).
    if (nueva) {
        BotonesFiltro = QStringLiteral("111111111");
        guarda = true;
    }
    // This applies to existing rows as well as new ones: an empty ESTILO is filled and saved, and
    // the next load finds it set.
    if (Estilo.isEmpty()) {
        Estilo = "Windows";
        guarda = true;
    }
    if (guarda) Guarda(c);
}

void TipoParametrosUsuario::Guarda(db::Connection& c, db::Transaction* t) {
    // The key travels as :USUARIO_CLAVE because update() names its parameters after the columns
    // and guardaFila joins both sets in one list; a separate name cannot clash with a column's.
    // Only the direct UPDATE uses that condition and key. A working role's save identifies the row
    // by the next argument, Usuario.
    parametros_detalle::guardaFila(c, *this, kTablaUsuario, kColumnasUsuario, "USUARIO = :USUARIO_CLAVE",
                                   {{"USUARIO_CLAVE", Usuario}}, Usuario, {}, t);
}

// Takes only the user name from the file, and both keeps and returns it, so Carga can follow
// directly with its key set. The other described fields come from the database.
QString TipoParametrosUsuario::CargaDatosDatabase(const QString& fichero) {
    Usuario = files::IniFile(fichero).value(kSeccionDatabase, "Usuario");
    return Usuario;
}

// Writes the name alone; the user's row in the database is left to Guarda.
void TipoParametrosUsuario::GuardaDatosDatabase(const QString& fichero) const {
    files::IniFile ini(fichero);
    ini.setValue(kSeccionDatabase, "Usuario", Usuario);
    ini.save();
}
