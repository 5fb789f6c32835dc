#pragma once
// The settings records of the suite: `TipoParametrosDefecto` (row ID = 0 of
// PARAMETROS plus the connection settings file) and `TipoParametrosUsuario`
// (the user's row of PARAMETROS_USUARIO plus the per-user settings file),
// with their global instances.

#include "common/parameter_table.h"
#include "common/program_files.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
class Transaction;
}  // namespace db

// How a program reads and writes the connection settings file; the
// programs differ in small ways.
struct OpcionesConexion {
    QString fichero = GetServerIni();      // the till, backup and link: FicheroConexion()
    QString ficheroPorDefecto;             // FICHERO when the key is missing
    bool conservaPasswordSiFalla = false;  // the till keeps SysdbaPassword when ADMINP is unreadable
    bool guardaAdminP = true;              // the till writes no ADMINP
};

inline const QString kSeccionDatabase = QStringLiteral("DATABASE");

struct TipoParametrosDefecto {
    QString Database;
    QString Servidor;
    int Protocolo = 0;
    QString SysdbaPassword;
    QString ForCliAlbaranVentas;
    QString ForCliFacturaVentas;
    QString ForCliResguardo;
    QString ForCliResguardoAgrupado;
    QString ForCliReparacion;
    QString ForCliFacturaReparacion;
    QString EmailServer;
    QString EmailPort;
    QString SMTPuser;
    QString SMTPpassword;
    bool ConfirmarRecepcion = false;
    int SmtpAuthType = 0;
    QString CC;
    bool ModeloEstricto = false;
    bool GenerarNumerosGarantia = false;
    bool PVPEnReparacion = false;
    bool CalculoBeneficioInverso = false;
    bool CalculoBeneficio = false;
    bool EditarStock = false;
    bool CambiarPago = false;
    QString DirectorioImportacion;
    bool SituacionUnica = false;
    bool MAPIMail = false;
    QString SeriesImportadas;
    bool AyudaWeb = false;
    bool StockNegativo = false;
    QString ClienteContado;
    bool DescuentoALinea = false;
    bool MostrarNotasArticulos = false;
    bool MostrarNotasClientes = false;
    bool TipoReparacionAutomatico = false;
    bool NumeroReadOnly = false;
    bool DesactivarFiltrosEnAlta = false;
    int PlazoPresupuestosVenta = 0;
    int PlazoReparacion = 0;
    bool VerRazonSocial = false;
    bool GuardarPreferenciasImpresion = false;
    bool SeleccionImpresora = false;
    bool CangeReparacionAutomatico = false;
    bool ResguardoEnSerie = false;
    int FechaEntradaAuto = 0;
    int FechaEntradaDonde = 0;
    QString AlmacenSustitutos;
    bool DireccionEnvioAlFacturarReparaciones = false;
    bool ArchivarReparacionesSoloSiEstanFacturadas = false;
    bool RecalcularSiempre = false;
    QString EstadosCambioEnDomicilio;
    bool BuscarEnPueblos = false;
    bool EstadoPago = false;
    QString PDFResguardo;
    QString PDFPresupuestoReparacion;
    QString PDFReparacion;
    QString PDFFacturaReparacion;
    QString PDFFacturaGarantiaReparacion;
    QString PDFPresupuestoVentas;
    QString PDFPedidoVentas;
    QString PDFAlbaranVentas;
    QString PDFFacturaVentas;
    QString DirectorioCopiasPDF;
    int Confidencialidad = 0;
    QString Usuario;
    int SimboloDecimal = 0;
    bool MostrarVersionDisponible = false;
    bool Contados = false;
    QString SerieVentas;
    QString SerieReparacion;
    QString SerieGarantia;
    QString Almacen;
    QString BotonesFiltro;
    QString Operario;
    QString DistritoTaller;
    bool NotasVisibles = false;
    QString vShortDateFormat;
    QString vCurrencyString;
    QString vCurrencyFormat;
    QString vNegCurrFormat;
    QString De;
    QString Respuesta;
    QString ComandoEscanner;
    QString Estilo;
    QString DirectorioDocumentos;
    QString EmpresaPhillips;
    QString MarcaPhillips;
    QString Halcourier;
    QString IdTallerPhilips;
    int EstadoCanjeETCODomicilio = 0;
    QString Condicion;
    QString FormaDePago;
    QString Agencia;
    double Descuento = 0.0;
    double DPP = 0.0;
    QString TipoIVA;
    QString TipoRE;
    QString Cuenta;
    QString CuentaCliente;
    QString FormaDePagoFactura;
    double DescuentoFactura = 0.0;
    double DPPfactura = 0.0;
    QString TipoIVAFactura;
    QString TipoREFactura;
    QString CuentaFactura;
    QString CuentaClienteFactura;
    QString PrefijoCliente;
    QString PrefijoProveedor;
    QString TipoIVAFacturaCompra;
    QString TipoREFacturaCompra;
    QString TipoIRPFFacturaCompra;
    QString CuentaFacturaCompra;
    QString CuentaProveedorFactura;
    QString ClientesReferencia1;
    QString ClientesReferencia2;
    QString ClientesReferencia3;
    QString Resguardo;
    QString PresupuestoReparacion;
    QString Reparacion;
    QString FacturaReparacion;
    QString FacturaGarantiaReparacion;
    QString PresupuestoVentas;
    QString PedidoVentas;
    QString AlbaranVentas;
    QString FacturasVentas;
    QString TipoFacturacion;
    bool Pagada = false;
    bool PagadaCompras = false;
    bool PagadaFactura = false;
    bool Autoedicion = false;
    bool IndicarAlbaran = false;
    bool AvisoStockCero = false;
    bool ResguardoEditable = false;
    bool GenerarCuentas = false;
    bool PasoProceso = false;
    bool CambiarPagoFactura = false;
    bool AvisoActualizacion = false;
    bool CalcularNIF = false;
    int ProcesoPorDefecto = 0;
    QString MascaraPosiciones;
    QDate UltimoInventario;
    QString MagneticoNIF;
    QString MagneticoNombre;
    QString MagneticoEntidad;
    QString MagneticoOficina;
    QString MagneticoControl;
    QString MagneticoCuenta;
    QString MagneticoArchivo;
    bool CodigoACodigoBarras = false;
    QString sqlListado;
    int Max_Records = 0;
    int Max_Dias = 0;
    int Orden = 0;
    bool AgruparArticulos = false;
    bool ConfirmarSMSMAILEstados = false;
    // Row ID = 0 of PARAMETROS, inserted with the table's defaults when
    // missing; a missing folder of PDF copies becomes the program folder's
    // "Documentos PDF" (created) and is saved at once.
    void Carga(db::Connection& c);
    // One UPDATE of every column of the descriptors; in `t` when given
    // (a save of several records together), else committed on its own.
    void Guarda(db::Connection& c, db::Transaction* t = nullptr);
    // The same restricted to some columns (the converter writes its own list).
    void GuardaColumnas(db::Connection& c, const QStringList& columnas, db::Transaction* t = nullptr);

    // DirectorioDocumentos with every "{AppDir}" (case-sensitive) replaced by
    // the program folder; the program folder's "DOCS/" when the setting is empty.
    QString GetDirectorioDocumentos() const;

    // SERVIDOR, FICHERO, PROTOCOLO, ADMINP of section DATABASE. A missing
    // ADMINP means the fallback administrator password; one that cannot be
    // deciphered leaves SysdbaPassword empty (or unchanged for the till).
    void CargaDatosDatabase(const OpcionesConexion& o = {});
    // Writes them (ADMINP enciphered); other keys of the file stay as they
    // are. files::FileError when the file cannot be written.
    void GuardaDatosDatabase(const OpcionesConexion& o = {}) const;

    static const std::vector<ColumnaParametro<TipoParametrosDefecto>>& Columnas();

    // The secret columns Carga found enciphered with another key: shown
    // empty, and left as stored by Guarda while they stay empty.
    QStringList SecretosIlegibles;
};

struct TipoParametrosUsuario {
    QString Usuario;
    bool F9Opcional = false;
    int SimboloDecimal = 0;
    bool SeleccionImpresora = false;
    bool MostrarVersionDisponible = false;
    bool Contados = false;
    QString SerieVentas;
    QString SerieReparacion;
    QString SerieGarantia;
    QString Almacen;
    QString BotonesFiltro;
    QString Operario;
    QString DistritoTaller;
    bool NotasVisibles = false;
    QString ShortDateFormat;
    QString CurrencyString;
    int CurrencyFormat = 0;
    int NegCurrFormat = 0;
    QString DE;
    QString Responder_a;
    QString Caja;
    QString ComandoeScanner;
    QString Impresora;
    QString Estilo;

    // The row of Usuario (inserted with only USUARIO when missing); an
    // empty Estilo becomes "Windows" and is saved at once.
    void Carga(db::Connection& c);
    // Updates every column but USUARIO in the row of Usuario; a missing row
    // stays missing. In `t` when given.
    void Guarda(db::Connection& c, db::Transaction* t = nullptr);

    // Key Usuario of section DATABASE of the per-user settings file; the till
    // passes GetPuestoIni("BrenvoFB") to share the last user with the main program.
    QString CargaDatosDatabase(const QString& fichero = GetPuestoIni());
    void GuardaDatosDatabase(const QString& fichero = GetPuestoIni()) const;

    static const std::vector<ColumnaParametro<TipoParametrosUsuario>>& Columnas();
};

extern TipoParametrosDefecto Parametros;
extern TipoParametrosUsuario ParametrosUsuario;
extern bool EsSATPhilips;          // EmpresaPhillips is not empty; set by Carga
extern bool ActualizandoFacturas;  // false after Carga

// The default select text of the repair list (column SQL_LISTADO).
inline constexpr char kSqlListadoDefecto[] =
    "SELECT ESTADO, PROCESO, NUMERO, NOMBRE, MARCA, MODELO, SERIE, OPERARIO, DEPOSITARIO, "
    "RAZON_SOCIAL, F_PREVISTA FROM REPARACIONES ";
