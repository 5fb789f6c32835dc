/*
 * Reads a user's rights from the database into globals and puts them on the widgets of a window.
 * CargaRestricciones fills a local record and assigns it to Restricciones only at the end;
 * AplicaRestricciones just reads that record, so it can run again for widgets built later.
 * EstableceRestricciones does both in that order and hands on the deletion right. Until a load has
 * succeeded, no widget is changed and OpcionPermitida allows every name.
 */
#include "core/startup/restrictions.h"

#include "common/parameter_table.h"
#include "common/password_hash.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

#include <QAction>
#include <QToolBox>
#include <QWidget>

// These six start denied, unlike the menu options and the deletion right, which are allowed until
// a load says otherwise.
bool ModificarFacturas = false;
bool ModificarPedidos = false;
bool ModificarAlbaranes = false;
bool ModificarArticulos = false;
bool ModificarClientes = false;
bool ModificarProveedores = false;
QString FiltroReparaciones;
TipoRestricciones Restricciones;

namespace {

// USUARIOS column -> controls of the main window it shows or hides.
const QList<QPair<const char*, QStringList>> kControlesPorColumna = {
    {"TABSHEETRESGUARDO", {"GroupBoxDatosDelCliente"}},
    {"TABSHEETCONDICIONES", {"gbCondiciones"}},
    {"TABSHEETPRESUPUESTO", {"gbPresupuesto1", "gbPresupuesto2", "GroupBoxRecambiosPresupuesto"}},
    {"TABSHEETRPRESUPUESTO", {"gbResumenPto"}},
    {"TABSHEETREPARACION", {"GroupBoxReparacion", "GroupBoxDescripcionReparacion", "GroupBoxRecambios"}},
    {"TABSHEETFACTURAS", {"gbFacturas"}},
    {"TABSHEETHISTORIAL", {"PanelHistorico"}},
};

// Each name serves twice: in upper case as the rights column (BbResguardo reads BBRESGUARDO) and
// as the object name of the button. A spelling changed only here would break both matches.
const QStringList kBotonesProceso = {"BbResguardo", "BbPresupuestar", "BbAceptacion", "BbReparacion", "BbMaterial",
                                     "BbFacturar",  "BbRecoger",      "BbEntragadas", "BbDomicilio",  "BbArchivar"};

// Searches at any depth and gives null when the window has no such control, which callers must
// test.
QWidget* control(QWidget* ventana, const QString& nombre) { return ventana->findChild<QWidget*>(nombre); }

// Every control of that name: one right may cover several boxes of a page.
void muestra(QWidget* ventana, const QString& nombre, bool visible) {
    for (QWidget* w : ventana->findChildren<QWidget*>(nombre)) w->setVisible(visible);
}

}  // namespace

bool CargaRestricciones(db::Connection& c, const QString& usuario, const QString& contrasenya) {
    // The rights through the view without the password hash, which no
    // working role may read; the login checked the password as the
    // administrator, and an administrator's attachment checks it again.
    const bool administrador = parametros_detalle::AdjuntaComoAdministrador(c.params());
    db::Query q(c, administrador ? "SELECT D.*, U.CONTRASENYA FROM USUARIOS_DERECHOS D "
                                   "JOIN USUARIOS U ON U.USUARIO = D.USUARIO WHERE D.USUARIO = :USUARIO"
                                 : "SELECT * FROM USUARIOS_DERECHOS WHERE USUARIO = :USUARIO");
    q.setParam("USUARIO", usuario);
    q.execute();
    // A missing row and a wrong password give the same message. next() has to come first, since
    // the hash is read from the row it moves to.
    if (!q.next() || (administrador && !ContrasenyaCoincide(q.value("CONTRASENYA").asString(), contrasenya))) {
        ui::Messages::information("Clave de acceso incorrecta.");
        return false;
    }
    ModificarFacturas = q.value("MODIFICARFACTURAS").asBool();
    ModificarPedidos = q.value("MODIFICARPEDIDOS").asBool();
    ModificarAlbaranes = q.value("MODIFICARALBARANES").asBool();
    ModificarArticulos = q.value("MODIFICARARTICULOS").asBool();
    ModificarClientes = q.value("MODIFICARCLIENTES").asBool();
    ModificarProveedores = q.value("MODIFICARPROVEEDORES").asBool();
    FiltroReparaciones = q.value("FILTRO_REPARACIONES").asString();

    TipoRestricciones r;
    r.SbOperarios = q.value("SBOPERARIOS").asBool();
    // One column may yield several entries: TABSHEETPRESUPUESTO false adds its three group boxes,
    // each with false.
    for (const auto& [columna, nombres] : kControlesPorColumna) {
        const bool visible = q.value(columna).asBool();
        for (const QString& n : nombres) r.controles.append({n, visible});
    }
    for (const QString& b : kBotonesProceso) r.botonesProceso.append({b, q.value(b.toUpper()).asBool()});
    q.close();

    // The deletion right is the option "Borrar" among the denied ones, read
    // with them: compared as the engine compares it, trailing blanks aside.
    db::Query accesos(c, "SELECT OPCION FROM ACCESOS WHERE USUARIO = :USUARIO");
    accesos.setParam("USUARIO", usuario);
    accesos.execute();
    r.PuedeBorrar = true;
    while (accesos.next()) {
        const db::Value v = accesos.value(0);
        r.opcionesDenegadas << v.asString();
        QString opcion = v.asString();
        while (opcion.endsWith(' ')) opcion.chop(1);
        // Only trailing blanks are forgiven: "Borrar  " takes the right away, while "borrar" does
        // not, because this comparison minds case.
        if (!v.isNull() && opcion == QLatin1String("Borrar")) r.PuedeBorrar = false;
    }
    r.cargadas = true;
    // Assigned whole, so an exception from the ACCESOS query leaves the former record in place.
    Restricciones = r;
    return true;
}

bool OpcionPermitida(const QString& nombre) {
    // Controls without a name cannot be listed as denied, so they are allowed.
    if (!Restricciones.cargadas || nombre.isEmpty()) return true;
    for (const QString& opcion : Restricciones.opcionesDenegadas)
        if (opcion.compare(nombre, Qt::CaseInsensitive) == 0) return false;
    return true;
}

void AplicaRestricciones(QWidget* ventana) {
    const TipoRestricciones& r = Restricciones;
    if (!r.cargadas || !ventana) return;
    if (QWidget* operarios = control(ventana, "scrbOperarios")) {
        operarios->setVisible(r.SbOperarios);
        // Climbs to the nearest tool box around the panel and enables or disables the page that
        // holds it, so that the page's header follows the right as well as its contents. The break
        // leaves any outer tool box alone.
        for (QWidget* p = operarios->parentWidget(); p && p != ventana; p = p->parentWidget())
            if (auto* caja = qobject_cast<QToolBox*>(p)) {
                for (int i = 0; i < caja->count(); ++i)
                    if (caja->widget(i)->isAncestorOf(operarios) || caja->widget(i) == operarios)
                        caja->setItemEnabled(i, r.SbOperarios);
                break;
            }
    }
    if (QWidget* combo = control(ventana, "cbOperario")) combo->setEnabled(r.SbOperarios);
    for (const auto& [nombre, visible] : r.controles) muestra(ventana, nombre, visible);
    if (QWidget* procesos = control(ventana, "scrbProcesos"))
        for (QWidget* b : procesos->findChildren<QWidget*>())
            for (const auto& [nombre, activo] : r.botonesProceso)
                if (b->objectName().compare(nombre, Qt::CaseInsensitive) == 0) b->setEnabled(activo);
    // Denied actions are only ever disabled here; none is enabled again, so applying a record with
    // fewer denials does not bring an action back.
    for (QAction* a : ventana->findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !OpcionPermitida(a->objectName())) a->setEnabled(false);
}

bool EstableceRestricciones(db::Connection& c, QWidget* ventana, const QString& usuario, const QString& contrasenya,
                            const std::function<void(bool)>& fijaPuedeBorrar) {
    // On a refused load neither the window nor the callback is touched.
    if (!CargaRestricciones(c, usuario, contrasenya)) return false;
    AplicaRestricciones(ventana);
    if (fijaPuedeBorrar) fijaPuedeBorrar(Restricciones.PuedeBorrar);
    return true;
}
