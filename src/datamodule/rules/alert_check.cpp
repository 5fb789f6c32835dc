// The alert rules on the current repair order: the rows of ALERTAS, the
// order and its lines from the datasets, the rules' questions as
// parameterised statements, the findings in the alert window.

#include "datamodule/areas/repairs.h"
#include "datamodule/rules/alert_rules.h"

#include "common/parameters.h"
#include "platform/db/query.h"
#include "platform/db/statement_cache.h"
#include "platform/ui/alert_window.h"

#include <functional>

namespace {

// Supplies the rules when alertasDelGuardado_ is unset. The statement already leaves out hidden
// rows; comprueba still tests mostrar, which covers rows gathered through anadeFilaAlerta by
// another read.
std::vector<dm::alertas::FilaAlerta> filasAlertas(db::Connection& c) {
    // Read on every save of an order: kept prepared.
    db::CachedQuery cq(c,
                       "SELECT " + dm::AreaReparaciones::columnasAlertas() + " FROM ALERTAS A WHERE A.MOSTRAR = TRUE");
    db::Query& q = *cq;
    q.execute();
    std::vector<dm::alertas::FilaAlerta> filas;
    while (q.next()) dm::AreaReparaciones::anadeFilaAlerta(filas, q);
    return filas;
}

// The braces fill LineaIris by position, so this order must follow its declaration. All seven
// members are QString, so a swapped pair would compile and feed the rules the wrong code.
dm::alertas::LineaIris lineaIris(const std::function<QString(const char*)>& v) {
    return {v("IRIS_CONDICION"),  v("IRIS_SINTOMA"), v("IRIS_SECCION"),   v("IRIS_DEFECTO"),
            v("IRIS_REPARACION"), v("POSICION"),     v("CODIGO_RECAMBIO")};
}

// A null scalar is taken as "no row", so the statement must select something that is never null,
// as the constant 1 does here.
bool hay(db::Connection& c, const QString& sql, const db::Params& p) { return !db::Query::scalar(c, sql, p).isNull(); }

}  // namespace

namespace {

// The IRIS codes of the order's repair lines, from the open lines (left on
// the line they stood on) or from the table. A line being saved saves the
// order first: then the stored lines are read, since walking the open ones
// would post that line again from inside its own save.
std::vector<dm::alertas::LineaIris> lineasIris(TDM& dm) {
    std::vector<dm::alertas::LineaIris> lineas;
    db::Dataset& L = *dm.TLineasReparacion;
    if (L.isActive() && !L.isEditing()) {
        // The walk leaves the dataset at its end, so the place is kept first and restored after.
        const db::Bookmark donde = L.bookmark();
        for (L.first(); !L.eof(); L.next())
            lineas.push_back(lineaIris([&L](const char* c) { return L[c].asString(); }));
        if (donde.isValid()) L.gotoBookmark(donde);
        return lineas;
    }
    // The rules number lines by their place in this vector, so the ORDER BY keeps "Linea n" stable
    // between reads.
    db::Query q(dm.DatabaseMAESTROS,
                "SELECT IRIS_CONDICION, IRIS_SINTOMA, IRIS_SECCION, IRIS_DEFECTO, IRIS_REPARACION, POSICION, "
                "CODIGO_RECAMBIO FROM LINEAS_REPARACION WHERE NUMERO = :NUMERO ORDER BY NUMERO, ID");
    q.setParam("NUMERO", (*dm.TReparaciones)["NUMERO"].value());
    q.execute();
    while (q.next()) lineas.push_back(lineaIris([&q](const char* c) { return q.value(QString(c)).asString(); }));
    return lineas;
}

}  // namespace

// The A_ names are the ones anadeFilaAlerta looks up, so both change together. They also let a
// joined statement carry its own ID or NORMAL column; that statement must give ALERTAS the alias
// A.
QString dm::AreaReparaciones::columnasAlertas() {
    return "A.ID AS A_ID, A.MOSTRAR AS A_MOSTRAR, A.NORMAL AS A_NORMAL, A.GARANTIA AS A_GARANTIA, "
           "A.RECLAMACION AS A_RECLAMACION, A.PROCESOS AS A_PROCESOS, A.TEXTO_ALERTA AS A_TEXTO, A.NIVEL AS A_NIVEL";
}

// A row joined to another read may have none of ALERTAS beside it (a null ID).
void dm::AreaReparaciones::anadeFilaAlerta(std::vector<dm::alertas::FilaAlerta>& filas, db::Query& q) {
    auto v = [&q](const char* columna) -> const db::Value& { return q.value(QString::fromLatin1(columna)); };
    if (v("A_ID").isNull()) return;
    dm::alertas::FilaAlerta f;
    f.id = int(v("A_ID").asInt());
    f.mostrar = v("A_MOSTRAR").asBool();
    f.normal = v("A_NORMAL").asBool();
    f.garantia = v("A_GARANTIA").asBool();
    f.reclamacion = v("A_RECLAMACION").asBool();
    f.procesos = v("A_PROCESOS").asString();
    f.texto = v("A_TEXTO").asString();
    f.nivel = int(v("A_NIVEL").asInt());
    filas.push_back(f);
}

// Returns true when a finding blocks. The process comes as an argument, not from the record, so a
// change can be tried before it is written.
bool dm::AreaReparaciones::alertasReparacion(int proceso, const TDatosAlertas& datos) {
    db::Dataset& R = *TReparaciones;
    db::Connection& c = DatabaseMAESTROS;
    dm::calc::RegistroDataset orden(R);
    // Caso keeps only a reference to orden, which must therefore outlive it.
    dm::alertas::Caso caso(orden, lineasIris(modulo));
    caso.marcaPhilips = Parametros.MarcaPhillips;
    caso.empresaPhilips = Parametros.EmpresaPhillips;
    caso.esPhilipsTV = datos.PhilipsTV;
    caso.nuevaMarca = datos.MarcaNueva;
    caso.nuevoTipoAparato = datos.TipoAparatoNuevo;
    caso.nuevoModelo = datos.ModeloNuevo;
    // These lambdas capture c and R by reference; they run inside comprueba, before this function
    // returns. A statement runs only if its rule is enabled and applies.
    auto& q = caso.consultas;
    // Without the NUMERO condition a stored order would count itself as a duplicate.
    q.otrasConRMA = [&c](const QString& rma, const QString& marca, int numero) {
        return int(
            db::Query::scalar(c,
                              "SELECT COUNT(*) FROM REPARACIONES WHERE RMA <> '' AND RMA = :RMA AND MARCA = :MARCA "
                              "AND NUMERO <> :NUMERO",
                              {{"RMA", rma}, {"MARCA", marca}, {"NUMERO", numero}})
                .asInt());
    };
    q.areaNegocio = [&c, &R] {
        return db::Query::scalar(
                   c,
                   "SELECT FIRST 1 M.CODIGO_AREA_NEGOCIO FROM PHAREAS_NEGOCIO_MODELOS M "
                   "JOIN PHAREAS_NEGOCIO A ON A.CODIGO = M.CODIGO_AREA_NEGOCIO WHERE M.CLAIM_MODEL = :MODELO",
                   {{"MODELO", R["MODELO"].value()}})
            .asString();
    };
    // No row and an empty MODELO2 differ: rule 44 is silent on the first and compares with the
    // second.
    q.sustitutoPhilips = [&c](const QString& modelo) -> std::optional<QString> {
        db::Query s(c, "SELECT MODELO2 FROM PHSUSTITUTOS WHERE MODELO = :MODELO");
        s.setParam("MODELO", modelo);
        s.execute();
        if (!s.next()) return std::nullopt;
        return s.value(0).asString();
    };
    q.modeloReclamacion = [&c](const QString& modelo) {
        return hay(c, "SELECT 1 FROM PHCLAIM_MODELS WHERE CLAIM_MODEL = :MODELO", {{"MODELO", modelo}});
    };
    q.operarioConUsuario = [&c](const QString& operario) {
        return hay(c, "SELECT 1 FROM OPERARIOS WHERE OPERARIO = :OPERARIO AND TRIM(COALESCE(APP_USER, '')) <> ''",
                   {{"OPERARIO", operario}});
    };
    q.existeCondicion = [&c](const QString& condicion) {
        return hay(c, "SELECT 1 FROM CONDICIONES WHERE CONDICION = :CONDICION", {{"CONDICION", condicion}});
    };

    const auto r = dm::alertas::comprueba(alertasDelGuardado_ ? *alertasDelGuardado_ : filasAlertas(c), caso,
                                          int(R["NUMERO"].asInt()), proceso);
    // The count, not the HTML, decides whether to open the window, because the HTML holds a
    // heading even without findings. Without a window the result still blocks.
    if (r.lineas > 0 && AdvAlertWindow1) {
        AdvAlertWindow1->clear();
        AdvAlertWindow1->setText(r.html);
        AdvAlertWindow1->popup();
    }
    // Stored on every check, so findings of an earlier one do not linger.
    UltimasAlertas = r.html;
    return r.bloquea;
}

// True means blocked, the opposite sense of PermiteCambioProceso.
bool dm::AreaReparaciones::CompruebaAlertas(const TDatosAlertas& Datos) {
    return alertasReparacion(int((*TReparaciones)["PROCESO"].asInt()), Datos);
}

// Checks the order as if it already stood in NuevoProceso: moving from 4 to 7 runs the rows that
// list 07, not those that list only 04. The record's PROCESO is left alone, but the window and
// UltimasAlertas change as in any check.
bool dm::AreaReparaciones::PermiteCambioProceso(int NuevoProceso, const TDatosAlertas& Datos) {
    return !alertasReparacion(NuevoProceso, Datos);
}
