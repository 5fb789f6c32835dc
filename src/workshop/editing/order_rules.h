#pragma once
// The rules the order's pages run while the user moves through their
// fields: lookups on leaving a field, counters, the model, place of purchase
// and storage position checks, the warranty company and condition, the
// claim batch numbers, distance and freight, and the recalculation
// triggers. They work on the order's dataset (TReparaciones) and reach the
// data module and other windows only through `OperacionesOrden`, so the
// window binds them and tests drive them without a screen.

#include "platform/db/value.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace db {
class Connection;
class Dataset;
}  // namespace db

namespace workshop {

// One catalogue row of MODELOS.
struct ModeloCatalogo {
    QString modelo, marca, tipo;
};

// What the rules call outside themselves. An operation left empty is a
// step the program cannot take: the rule skips it.
struct OperacionesOrden {
    std::function<void(const QString& nombre, db::Dataset& tabla)> CargaCliente;
    std::function<void()> RefrescaTablas;
    std::function<void(const QString& codigo, db::Dataset& tabla)> BuscaCiudadProvincia;
    std::function<void(const QString& pueblo, db::Dataset& tabla)> BuscaCodigoProvincia;
    std::function<bool(const QString& nombre, int& n)> GetNumero;
    std::function<void(const QString& serie)> BuscaAparatoYCliente;
    std::function<void(const QString& nombre)> BuscaAparatoCliente;
    std::function<void(const QString& poliza)> BuscaClientePoliza;
    std::function<void(const QString& condicion)> CargaCondicion;
    std::function<void(const QString& empresa)> CargaCondicionesEmpresaGarantia;
    std::function<int(const QString& tipoAparato)> GetPlazoTipoAparato;
    std::function<void()> EstableceTipoReparacion;
    std::function<void()> CalculosPresupuesto;
    std::function<void()> CalculosReparacion;
    std::function<void(const QString& distrito, double peso, double peso2)> PortesHalcourier;
    std::function<bool(const QString& tabla, const QString& indice, const QString& valor)> ExisteRegistro;
    std::function<double(const QString& origen, const QString& destino, int decimales)> CalculaDistancia;
    // The lookup window over a table: 1 with the chosen key in `clave`.
    std::function<int(const QString& tabla, const QString& texto, QString& clave)> Localiza;
    // The model choice window: the index of the row chosen with OK, or -1.
    std::function<int(const QList<ModeloCatalogo>& filas)> EscogeModelo;
    // The process change of the main window.
    std::function<void(int proceso)> CambiaProceso;
    std::function<QColor(const QString& nombre)> ColorAlertaCliente;
};

// The parameters the rules read.
struct AjustesReglas {
    bool calcularNIF = false;             // Parametros.CalcularNIF
    bool generarNumerosGarantia = false;  // Parametros.GenerarNumerosGarantia
    bool resguardoEnSerie = false;        // Parametros.ResguardoEnSerie
    bool modeloEstricto = false;          // Parametros.ModeloEstricto
    bool situacionUnica = false;          // Parametros.SituacionUnica
    bool pasoProceso = false;             // Parametros.PasoProceso
    bool mostrarNotasClientes = false;    // Parametros.MostrarNotasClientes
    QString distritoTaller;               // ParametrosUsuario.DistritoTaller
    // From the loaded parameter records.
    static AjustesReglas actuales();
};

// What the window does with a field after its rule.
struct Salida {
    std::optional<QString> texto;  // the edit shows this text
    bool recuperaFoco = false;     // the focus goes back to the field
};

inline constexpr const char* kModeloNoDefinido = "Este valor no está definido.";
inline constexpr const char* kLugarCompraNoDefinido = "El lugar de compra no está definido.";
inline constexpr const char* kPosicionOcupada = "Esta posición está ocupada.";

class ReglasOrden {
public:
    ReglasOrden(db::Dataset& orden, db::Connection& conn, OperacionesOrden ops, AjustesReglas ajustes);

    db::Dataset& orden() const { return orden_; }
    bool editando() const;
    bool insertando() const;
    AjustesReglas& ajustes() { return ajustes_; }
    // The window fills in what it offers once it is built (the process change, pickers).
    OperacionesOrden& operaciones() { return ops_; }

    // ---- customer ----------------------------------------------------------
    QColor ColorNombre(const QString& nombre) const;
    // Black for a valid phone or e-mail, red otherwise.
    static QColor ColorTelefono(const QString& texto);
    static QColor ColorEmail(const QString& texto);
    // "Buscar Cliente": the customer named in NOMBRE into the order, the
    // default shipping code; true when the customer's notes ask for the
    // customer's invoices window.
    bool BuscaCliente();
    // Entering RAZON_SOCIAL: empty company name and depositary take NOMBRE.
    void EntradaRazonSocial();
    // Leaving NIF (or PIN) of `tabla`: the check letter appended.
    Salida SalidaNIF(const QString& texto, const db::Dataset& tabla) const;
    void SalidaDistrito(const QString& texto, db::Dataset& tabla);
    void SalidaCiudad(const QString& texto, db::Dataset& tabla);
    void SalidaPoliza(const QString& poliza, const QString& textoNombre);

    // ---- device ------------------------------------------------------------
    // Leaving SERIE or SERIE_SUSTITUTO: works on the text of the SERIE edit.
    Salida SalidaSerie(const QString& textoSerie, const QString& textoNombre);
    Salida SalidaNumeroGarantia(const QString& texto);
    // Change of the device type combo: true when the model combo empties.
    bool CambioTipoAparato() const { return editando(); }
    void SalidaTipoAparato(const QString& textoTipo, const QString& textoCondicion);
    // Leaving MODELO with its text and the combo's list.
    Salida SalidaModelo(const QString& texto, const QStringList& lista);
    // Brand and type from the catalogue by model name.
    bool BuscaModeloPorNombre(const QString& modelo);
    void SalidaFechaCompra();
    Salida SalidaLugarCompra(const QString& texto);
    void SalidaSituacion(const QString& texto);

    // ---- conditions ----------------------------------------------------------
    void SalidaEmpresaGarantia(const QString& texto);
    void CargaEmpresaYCondicion(const QString& textoCondicion);
    // Leaving or clicking CONDICION, and a condition chosen in its window.
    void SalidaCondicion(const QString& texto);
    // Clicking or leaving KIND_OF_CLAIM.
    void ClaseReclamacion(bool seleccionada);

    // ---- dates ---------------------------------------------------------------
    // The "<<" buttons: today into the field while the order is edited.
    void FechaHoy(const QString& campo);
    // The "<<" of F_PRESUPUESTO, which may also move the order to process 3.
    void FechaPresupuestoHoy();

    // ---- amounts -------------------------------------------------------------
    void EntradaImporte(double valor) { importeEntrada_ = valor; }
    void SalidaImporte(double valor);
    void EntradaCambioDomicilio(bool valor) { domicilioEntrada_ = valor; }
    void SalidaCambioDomicilio(bool valor);
    void SalidaResumenPresupuesto();
    // Where the labour of the quote (or of the repair) comes from by the
    // condition's way of pricing it, as the status bar says it after a
    // recalculation; empty when the condition leaves it as typed.
    QString AvisoManoObra(bool presupuesto) const;
    // Another page of the order became active.
    void CambioPagina();
    // "Obtener": `distritoEnvio` is the shipping address's postal code (null without one).
    void Distancia(const db::Value& distritoEnvio);
    void SalidaPeso(const QString& distritoEnvio);

    // ---- state of the order --------------------------------------------------
    // Another order became current: the module refreshes its tables.
    void OrdenActualCambiada();
    // Typing edits the order by itself only with F9Opcional and not in state 91.
    static bool PermiteAutoEdicion(bool f9Opcional, int estado);

private:
    void recalcula();
    QString texto(const QString& campo) const;

    db::Dataset& orden_;
    db::Connection& conn_;
    OperacionesOrden ops_;
    AjustesReglas ajustes_;
    double importeEntrada_ = 0;
    bool domicilioEntrada_ = false;
};

// Pages of the order from index 9 on, for a Philips service agent: which
// are hidden and the freight captions. `paginas` are the object names.
struct PaginasMarca {
    QList<bool> visibles;         // one per page from index 9
    bool activaAPrimera = false;  // the active page is being hidden
    QString portes = QStringLiteral("Portes");
    QString portesEntrada = QStringLiteral("Portes Entrada");
    QString portesSalida = QStringLiteral("Portes Salida");
};
PaginasMarca CalculaPaginasMarca(const QStringList& paginas, int activa, const QString& empresaGarantia,
                                 const QString& marca, const QString& tipoReparacion, const QString& empresaPhilips,
                                 const QString& marcaPhilips);

}  // namespace workshop
