/*
 * Moves values from old INI files into two database records, driven by tables that pair a section
 * and key with a column. FicherosParametros::Para works out the paths, Ficheros opens the files,
 * and lee puts one key's value into the matching field of a record and notes its column name.
 * PasaParametros runs this for the general settings and then for one user, and builds an UPDATE
 * from the noted names, so columns that were not noted keep what the database holds. Both parts
 * run in the caller's transaction.
 */
#include "tools/converter/settings_migration.h"

#include "common/parameter_table.h"
#include "common/parameters.h"
#include "common/program_files.h"
#include "platform/db/query.h"
#include "platform/files/file_error.h"
#include "platform/files/ini_file.h"

#include <QDir>
#include <QFileInfo>

namespace converter {

namespace {

// The conversion follows the type of the record's field, not this value: lee tests for
// LogicoNegado alone, which inverts a logical. The other three describe the key for the reader of
// the tables.
enum class Tipo { Texto, Entero, Logico, LogicoNegado };

// Which file of FicherosParametros a key is read from.
enum class Fichero { General, Orsina, Philips, Etco, Usuario };

// One key and its destination. The key and column names can differ, as with CambiarPagoFactura and
// CAMBIARPAGO, and columna must match a name in the record's Columnas() exactly, or lee drops the
// value without a message. defecto also replaces a number that cannot be parsed.
struct Clave {
    Fichero fichero;
    const char* seccion;
    const char* clave;
    const char* columna;
    Tipo tipo;
    const char* defecto;  // as text; null: empty, 0 or false
};

constexpr Fichero G = Fichero::General;
constexpr Fichero U = Fichero::Usuario;
constexpr Tipo T = Tipo::Texto;
constexpr Tipo I = Tipo::Entero;
constexpr Tipo L = Tipo::Logico;

// Rows are read independently of one another. ResguardoEditable is the inverted one: the key says
// editable and the column says read only, so 1 in the file becomes false in NUMEROREADONLY, and
// the default "0" becomes true.
const Clave kGenerales[] = {
    {G, "PARAMETROS", "ForCliAlbaranVentas", "FORCLIALBARANVENTAS", T, nullptr},
    {G, "PARAMETROS", "ForCliFacturaVentas", "FORCLIFACTURAVENTAS", T, nullptr},
    {G, "PARAMETROS", "ForCliResguardo", "FORCLIRESGUARDO", T, nullptr},
    {G, "PARAMETROS", "ForCliResguardoAgrupado", "FORCLIRESGUARDOAGRUPADO", T, nullptr},
    {G, "PARAMETROS", "ForCliReparacion", "FORCLIREPARACION", T, nullptr},
    {G, "PARAMETROS", "ForCliFacturaReparacion", "FORCLIFACTURAREPARACION", T, nullptr},
    {G, "PARAMETROS", "EmailServer", "EMAILSERVER", T, nullptr},
    {G, "PARAMETROS", "EmailPort", "EMAILPORT", T, "25"},
    {G, "PARAMETROS", "SMTPuser", "SMTPUSER", T, nullptr},
    {G, "PARAMETROS", "SMTPpassword", "SMTPPASSWORD", T, nullptr},
    {G, "PARAMETROS", "ConfirmarRecepcion", "CONFIRMARRECEPCION", L, nullptr},
    {G, "PARAMETROS", "SmtpAuthType", "SMTPAUTHTYPE", I, nullptr},
    {G, "PARAMETROS", "CC", "CC", T, nullptr},
    {G, "PARAMETROS", "ModeloEstricto", "MODELOESTRICTO", L, nullptr},
    {G, "PARAMETROS", "GenerarNumerosGarantia", "GENERARNUMEROSGARANTIA", L, nullptr},
    {G, "PARAMETROS", "PVPEnReparacion", "PVPENREPARACION", L, nullptr},
    {G, "PARAMETROS", "CalculoBeneficioInverso", "CALCULOBENEFICIOINVERSO", L, nullptr},
    {G, "PARAMETROS", "CalculoBeneficio", "CALCULOBENEFICIO", L, nullptr},
    {G, "PARAMETROS", "EditarStock", "EDITARSTOCK", L, nullptr},
    {G, "PARAMETROS", "CambiarPagoFactura", "CAMBIARPAGO", L, "1"},
    {G, "PARAMETROS", "DirectorioImportacion", "DIRECTORIOIMPORTACION", T, nullptr},
    {G, "PARAMETROS", "SituacionUnica", "SITUACIONUNICA", L, nullptr},
    {G, "PARAMETROS", "MAPIMail", "MAPIMAIL", L, nullptr},
    {G, "PARAMETROS", "SeriesImportadas", "SERIESIMPORTADAS", T, nullptr},
    {G, "PARAMETROS", "AyudaWeb", "AYUDAWEB", L, nullptr},
    {G, "PARAMETROS", "StockNegativo", "STOCKNEGATIVO", L, nullptr},
    {G, "PARAMETROS", "ClienteContado", "CLIENTECONTADO", T, nullptr},
    {G, "PARAMETROS", "DescuentoALinea", "DESCUENTOALINEA", L, nullptr},
    {G, "PARAMETROS", "MostrarNotasArticulos", "MOSTRARNOTASARTICULOS", L, nullptr},
    {G, "PARAMETROS", "MostrarNotasClientes", "MOSTRARNOTASCLIENTES", L, nullptr},
    {G, "PARAMETROS", "TipoReparacionAutomatico", "TIPOREPARACIONAUTOMATICO", L, nullptr},
    {G, "PARAMETROS", "ResguardoEditable", "NUMEROREADONLY", Tipo::LogicoNegado, "0"},
    {G, "PARAMETROS", "DesactivarFiltrosEnAlta", "DESACTIVARFILTROSENALTA", L, nullptr},
    {G, "PARAMETROS", "PlazoPresupuestosVenta", "PLAZOPRESUPUESTOSVENTA", I, "15"},
    {G, "PARAMETROS", "VerRazonSocial", "VERRAZONSOCIAL", L, nullptr},
    {G, "PARAMETROS", "GuardarPreferenciasImpresion", "GUARDARPREFERENCIASIMPRESION", L, "1"},
    {G, "PARAMETROS", "SeleccionImpresora", "SELECCIONIMPRESORA", L, "1"},
    {G, "PARAMETROS", "CangeReparacionAutomatico", "CANGEREPARACIONAUTOMATICO", L, nullptr},
    {G, "PARAMETROS", "ResguardoEnSerie", "RESGUARDOENSERIE", L, nullptr},
    {G, "PARAMETROS", "FechaEntradaAuto", "FECHAENTRADAAUTO", I, "1"},
    {G, "PARAMETROS", "FechaEntradaDonde", "FECHAENTRADADONDE", I, "1"},
    {G, "PARAMETROS", "AlmacenSustitutos", "ALMACENSUSTITUTOS", T, nullptr},
    {G, "PARAMETROS", "DireccionEnvioAlFacturarReparaciones", "DIRENVIOALFACTURARREPARACIONES", L, nullptr},
    {G, "PARAMETROS", "ArchivarReparacionesSoloSiEstanFacturadas", "ARCHIVARSOLOFACTURADAS", L, nullptr},
    {G, "PARAMETROS", "RecalcularSiempre", "RECALCULARSIEMPRE", L, nullptr},
    {G, "PARAMETROS", "EstadosCambioEnDomicilio", "ESTADOSCAMBIOENDOMICILIO", T, nullptr},
    {G, "PARAMETROS", "BuscarEnPueblos", "BUSCARENPUEBLOS", L, "1"},
    {G, "PARAMETROS", "EstadoPago", "ESTADOPAGO", L, nullptr},
    {G, "COPIAS_PDF", "Resguardo", "PDFRESGUARDO", T, "<ninguno>"},
    {G, "COPIAS_PDF", "PresupuestoReparacion", "PDFPRESUPUESTOREPARACION", T, "<ninguno>"},
    {G, "COPIAS_PDF", "Reparacion", "PDFREPARACION", T, "<ninguno>"},
    {G, "COPIAS_PDF", "FacturaReparacion", "PDFFACTURAREPARACION", T, "<ninguno>"},
    {G, "COPIAS_PDF", "FacturaGarantiaReparacion", "PDFFACTURAGARANTIAREPARACION", T, "<ninguno>"},
    {G, "COPIAS_PDF", "PresupuestoVentas", "PDFPRESUPUESTOVENTAS", T, "<ninguno>"},
    {G, "COPIAS_PDF", "PedidoVentas", "PDFPEDIDOVENTAS", T, "<ninguno>"},
    {G, "COPIAS_PDF", "AlbaranVentas", "PDFALBARANVENTAS", T, "<ninguno>"},
    {G, "COPIAS_PDF", "FacturasVentas", "PDFFACTURAVENTAS", T, "<ninguno>"},
    {G, "PARAMETROS", "Confidencialidad", "CONFIDENCIALIDAD", I, "3"},
    {Fichero::Orsina, "CONFIGURACION", "IdTaller", "PHILIPSIDTALLER", T, nullptr},
    {Fichero::Philips, "CONFIGURACION", "Empresa", "PHILIPSEMPRESA", T, nullptr},
    {Fichero::Philips, "CONFIGURACION", "Marca", "PHILIPSMARCA", T, nullptr},
    {Fichero::Philips, "CONFIGURACION", "Agencia", "PHILIPSAGENCIA", T, "ALCOURIER"},
    {Fichero::Etco, "VALORES", "EstadoCanjeETCODomicilio", "ESTADOCANJEETCODOMICILIO", I, "-1"},
};

// SERIEGARANTIA defaults to what was found for SERIEREPARACION (see below).
const Clave kUsuario[] = {
    {U, "PARAMETROS", "SimboloDecimal", "SIMBOLODECIMAL", I, "2"},
    {U, "PARAMETROS", "SeleccionImpresora", "SELECCIONIMPRESORA", L, "1"},
    {U, "PARAMETROS", "MostrarVersionDisponible", "MOSTRARVERSIONDISPONIBLE", L, "1"},
    {U, "PARAMETROS", "Contados", "CONTADOS", L, "1"},
    {U, "OPCIONES", "UltimaSerieVentas", "SERIEVENTAS", T, "00"},
    {U, "OPCIONES", "UltimaSerieReparacion", "SERIEREPARACION", T, "00"},
    {U, "OPCIONES", "UltimaSerieGarantia", "SERIEGARANTIA", T, nullptr},
    {U, "OPCIONES", "UltimoAlmacen", "ALMACEN", T, "00"},
    {U, "OPCIONES", "BotonesFiltro", "BOTONESFILTRO", T, "111111111"},
    {U, "OPCIONES", "Operario", "OPERARIO", T, "Todos los Operarios"},
    {U, "PARAMETROS", "DistritoTaller", "DISTRITOTALLER", T, "01001"},
    {U, "PARAMETROS", "NotasVisibles", "NOTASVISIBLES", L, "1"},
    {U, "PARAMETROS", "FechaCorta", "SHORTDATEFORMAT", T, nullptr},
    {U, "PARAMETROS", "SimboloMoneda", "CURRENCYSTRING", T, nullptr},
    {U, "PARAMETROS", "FormatoMoneda", "CURRENCYFORMAT", I, nullptr},
    {U, "PARAMETROS", "FormatoMonedaNegativo", "NEGCURRFORMAT", I, nullptr},
    {U, "PARAMETROS", "EMail_DE", "DE", T, nullptr},
    {U, "PARAMETROS", "EMail_RESPONDER_A", "RESPONDER_A", T, nullptr},
    {U, "PARAMETROS", "ComandoEscanner", "COMANDOESCANNER", T, nullptr},
};

// An old settings file; a missing one reads as empty.
class Ficheros {
public:
    // Opens the files once, for the life of the object; the references that de returns are valid
    // no longer than that. The ETCO path is checked first and replaced by an empty one when the
    // file does not exist.
    explicit Ficheros(const FicherosParametros& f)
        : general_(f.general),
          orsina_(f.orsina),
          philips_(f.philips),
          etco_(QFileInfo::exists(f.etco) ? f.etco : QString()),
          usuario_(f.usuario) {}
    const files::IniFile& de(Fichero f) const {
        switch (f) {
        case Fichero::General: return general_;
        case Fichero::Orsina: return orsina_;
        case Fichero::Philips: return philips_;
        case Fichero::Etco: return etco_;
        // Leaves the switch for the return below, so that the function returns a file on every
        // path. Without a default label, compilers can warn when a new Fichero has no case.
        case Fichero::Usuario: break;
        }
        return usuario_;
    }

private:
    files::IniFile general_, orsina_, philips_, etco_, usuario_;
};

// A value read into the record's field for `c.columna`; `escritas` gets the
// column when its key is present (or `todas` asks for every column).
template <class R>
void lee(R& r, const std::vector<ColumnaParametro<R>>& columnas, const files::IniFile& ini, const Clave& c, bool todas,
         QStringList& escritas, const QString& defecto) {
    const QString seccion = QString::fromLatin1(c.seccion), clave = QString::fromLatin1(c.clave);
    const bool presente = ini.hasKey(seccion, clave);
    // With todas false, a missing key leaves both the field and the list of columns untouched,
    // which is what protects the value already in the database.
    if (!presente && !todas) return;
    // The default stands in for a missing key only: a key that is present with nothing after it
    // gives empty text.
    const QString texto = presente ? ini.value(seccion, clave) : defecto;
    bool okNumero = false;
    const int numero = texto.trimmed().toInt(&okNumero);
    // Text that is not a whole number falls back to the default: PlazoPresupuestosVenta=abc gives
    // 15, and where the default is empty too the result is 0. Logicals use this number as well, so
    // 1 and -1 both count as true.
    const int entero = okNumero ? numero : defecto.toInt();
    for (const auto& col : columnas) {
        if (QLatin1String(col.columna) != QLatin1String(c.columna)) continue;
        // miembro is a variant of pointers to members; the visit finds the type of the field, and
        // if constexpr keeps the one assignment that compiles for it.
        std::visit(
            [&](auto m) {
                using V = std::remove_reference_t<decltype(r.*m)>;
                if constexpr (std::is_same_v<V, QString>) r.*m = texto;
                else if constexpr (std::is_same_v<V, int>) r.*m = entero;
                else if constexpr (std::is_same_v<V, bool>)
                    r.*m = c.tipo == Tipo::LogicoNegado ? entero == 0 : entero != 0;
            },
            col.miembro);
        // Noted after the column was found in the record, so the UPDATE is not asked for a column
        // the record does not have.
        escritas << QString::fromLatin1(c.columna);
        return;
    }
}

// Finds a file whatever the case of its name, which matters on case-sensitive file systems:
// "brenvo2011.ini" is found for "BRENVO2011.INI". With no match, or no such folder, it returns the
// path with the name as asked, so the caller always gets a path but not always an existing file.
QString buscaSinCaso(const QString& carpeta, const QString& nombre) {
    QDir dir(carpeta);
    for (const QString& e : dir.entryList(QDir::Files))
        if (e.compare(nombre, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return dir.filePath(nombre);
}

}  // namespace

FicherosParametros FicherosParametros::Para(const QString& carpetaAnterior, const QString& carpetaPrivada) {
    // The defaults chain: an empty carpetaPrivada takes the old program's folder, and if that is
    // empty too, both become the root folder.
    const QString anterior = carpetaAnterior.isEmpty() ? QDir::rootPath() : carpetaAnterior;
    const QString privada = carpetaPrivada.isEmpty() ? anterior : carpetaPrivada;
    const QString propia = GetDirectorioPrograma();
    FicherosParametros f;
    f.general = buscaSinCaso(anterior, "BRENVO2011.INI");
    f.orsina = buscaSinCaso(propia, "Orsina.INI");
    f.philips = buscaSinCaso(propia, "Philips2015.INI");
    f.etco = buscaSinCaso(propia, "ETCO.INI");
    f.usuario = buscaSinCaso(privada, NombreIni(NombrePrograma()));
    f.carpetaConversor = propia;
    return f;
}

// Can return early when no user is named; the general settings have been written by then and stay
// in the transaction for the caller to commit.
QStringList PasaParametros(db::Connection& c, db::Transaction& t, const FicherosParametros& f) {
    QStringList lineas;
    const Ficheros ini(f);

    // General settings.
    const bool filaNueva = db::Query::scalar(c, "SELECT COUNT(*) FROM PARAMETROS", {}, &t).asInt() == 0;
    // Only the ID is inserted, to give the UPDATE below a row to work on. filaNueva is then passed
    // to lee as todas, so missing keys are filled with their defaults.
    if (filaNueva) db::Query::exec(c, "INSERT INTO PARAMETROS (ID) VALUES (0)", {}, &t);
    TipoParametrosDefecto p;
    QStringList columnas;
    for (const Clave& k : kGenerales)
        lee(p, TipoParametrosDefecto::Columnas(), ini.de(k.fichero), k, filaNueva, columnas,
            QString::fromLatin1(k.defecto ? k.defecto : ""));
    const QString base = AnadeBarraFinal(f.carpetaConversor);
    p.DirectorioCopiasPDF = base + "Copias PDF Documentos";
    // mkpath also succeeds when the folder already exists. On failure the exception leaves before
    // the UPDATE, and the caller's commit is not reached.
    if (!QDir().mkpath(p.DirectorioCopiasPDF))
        throw files::FileError("No se puede crear la carpeta " + QDir::toNativeSeparators(p.DirectorioCopiasPDF));
    p.DirectorioDocumentos = base + "DOCS";
    // These two paths do not come from the old files and are written on every run, so the list is
    // never empty here and the UPDATE needs no check. They count in the log: five keys found for
    // an existing row are reported as 7.
    columnas << "DIRECTORIOCOPIASPDF"
             << "DIRECTORIODOCUMENTOS";
    {
        auto [sql, params] =
            parametros_detalle::update(p, "PARAMETROS", TipoParametrosDefecto::Columnas(), "ID = 0", columnas);
        db::Query::exec(c, sql, params, &t);
    }
    lineas << QString("Parámetros generales: %1 valores pasados").arg(columnas.size());

    // The user's settings.
    TipoParametrosUsuario u;
    u.Usuario = ini.de(Fichero::Usuario).value(QStringLiteral("DATABASE"), QStringLiteral("Usuario")).trimmed();
    // Without a name there is no row to write to, so the user part is skipped and the log says
    // which file lacked it.
    if (u.Usuario.isEmpty()) {
        lineas << QString("Opciones del usuario: %1 no indica el usuario; no se pasan")
                      .arg(QDir::toNativeSeparators(f.usuario));
        return lineas;
    }
    const db::Params clave = {{"USUARIO", u.Usuario}};
    const bool usuarioNuevo =
        db::Query::scalar(c, "SELECT COUNT(*) FROM PARAMETROS_USUARIO WHERE USUARIO = :USUARIO", clave, &t).asInt() ==
        0;
    if (usuarioNuevo) db::Query::exec(c, "INSERT INTO PARAMETROS_USUARIO (USUARIO) VALUES (:USUARIO)", clave, &t);
    const files::IniFile& iu = ini.de(Fichero::Usuario);
    // Read apart from the loop because it serves as the default of another column, SERIEGARANTIA.
    const QString serieReparacion = iu.value("OPCIONES", "UltimaSerieReparacion", "00");
    QStringList deUsuario;
    for (const Clave& k : kUsuario) {
        QString defecto = QString::fromLatin1(k.defecto ? k.defecto : "");
        bool todas = usuarioNuevo;
        // The warranty series follows the repair series when it has no key of its own. With
        // UltimaSerieReparacion=03 and no UltimaSerieGarantia, 03 is written even to an existing
        // row. With neither key, an existing row keeps its value and a new one gets "00". A key of
        // its own wins, since lee uses the default for a missing key.
        if (QLatin1String(k.columna) == QLatin1String("SERIEGARANTIA")) {
            defecto = serieReparacion;
            todas = todas || iu.hasKey("OPCIONES", "UltimaSerieReparacion");
        }
        lee(u, TipoParametrosUsuario::Columnas(), iu, k, todas, deUsuario, defecto);
    }
    // An existing user whose file has none of the keys leaves the list empty, and an UPDATE with
    // nothing to set is not valid SQL.
    if (!deUsuario.isEmpty()) {
        auto [sql, params] = parametros_detalle::update(u, "PARAMETROS_USUARIO", TipoParametrosUsuario::Columnas(),
                                                        "USUARIO = :USUARIO_CLAVE", deUsuario);
        // update returns parameters for the columns it sets; the one in the condition is added
        // here. Its name differs from the USUARIO column, so the two cannot be confused.
        params.emplace_back("USUARIO_CLAVE", u.Usuario);
        db::Query::exec(c, sql, params, &t);
    }
    lineas << QString("Opciones del usuario %1: %2 valores pasados").arg(u.Usuario).arg(deUsuario.size());
    return lineas;
}

}  // namespace converter
