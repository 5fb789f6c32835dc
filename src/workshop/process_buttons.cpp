/*
 * Builds the toggle items for the process, state and technician buttons, together with lookups by
 * tag. LeeTablasTaller runs one query per table and gathers the rows in a TablasTaller. Button
 * names and the filter list are fixed in code and matched to PROCESOS rows by tag, so a filter
 * exists even when its row does not. ItemsFiltroProcesos works on an already filled TablasTaller
 * and runs no query of its own.
 */
#include "workshop/process_buttons.h"

#include "core/utils/processes.h"
#include "platform/db/query.h"

namespace workshop {

QString NombreBotonProceso(int tag) {
    static const QHash<int, QString> nombres = {{utils::Proceso::Resguardo, "bbResguardo"},
                                                {utils::Proceso::Presupuestar, "bbPresupuestar"},
                                                {utils::Proceso::PendienteAceptacion, "bbAceptacion"},
                                                {utils::Proceso::Reparar, "bbReparacion"},
                                                {utils::Proceso::PendienteMaterial, "bbMaterial"},
                                                {utils::Proceso::Facturar, "bbFacturar"},
                                                {utils::Proceso::PendienteRecoger, "bbRecoger"},
                                                {utils::Proceso::Entregadas, "bbEntragadas"},
                                                {utils::Proceso::ReparacionDomicilio, "bbDomicilio"},
                                                {utils::Proceso::Archivar, "bbArchivar"}};
    // An unlisted tag yields a null QString, so a PROCESOS row with an unknown tag still gets its
    // button, only without a name.
    return nombres.value(tag);
}

// The list is built on the first call and the same object is returned afterwards, so the reference
// stays valid. Archivar has a button name but no filter here.
const QList<FiltroProceso>& FiltrosProceso() {
    static const QList<FiltroProceso> f = {
        {"SBFiltros", utils::Proceso::Resguardo, "Mostrar Resguardos"},
        {"SpeedButton10", utils::Proceso::Presupuestar, "Mostrar pendientes de presupuestar"},
        {"SpeedButton11", utils::Proceso::PendienteAceptacion, "Mostrar pendientes de aceptación"},
        {"SpeedButton12", utils::Proceso::Reparar, "Mostrar pendientes de reparación"},
        {"SpeedButton17", utils::Proceso::ReparacionDomicilio, "Mostrar pendientes de reparación a domicilio"},
        {"SpeedButton13", utils::Proceso::PendienteMaterial, "Mostrar pendientes de recambio"},
        {"SpeedButton14", utils::Proceso::Facturar, "Mostrar pendientes de facturar"},
        {"SpeedButton15", utils::Proceso::PendienteRecoger, "Mostrar pendientes de recoger"},
        {"sbEntregadas", utils::Proceso::Entregadas, "Mostrar entregados"},
    };
    return f;
}

TablasTaller LeeTablasTaller(db::Connection& conn) {
    TablasTaller t;

    db::Query p(conn, "SELECT TAG, DESCRIPCION, DESCRIPCION_BOTON, BMP FROM PROCESOS ORDER BY ORDEN");
    p.execute();
    while (p.next()) {
        ui::ToggleItem i;
        i.tag = int(p.value("TAG").asInt());
        i.name = NombreBotonProceso(i.tag);
        i.caption = p.value("DESCRIPCION_BOTON").asString();
        const QString descripcion = p.value("DESCRIPCION").asString();
        // Only the button's hint is replaced for tag 99; descripcionProceso below still receives
        // the row's own text.
        i.hint = i.tag == 99 ? QStringLiteral("Archivar/Desarchivar Reparaciones") : descripcion;
        i.picture = p.value("BMP").asBytes();
        t.procesos << i;
        // If two rows share a tag, the lookups keep the first one in ORDEN, whereas both rows get
        // a button.
        if (!t.imagenProceso.contains(i.tag)) t.imagenProceso.insert(i.tag, i.picture);
        if (!t.descripcionProceso.contains(i.tag)) t.descripcionProceso.insert(i.tag, descripcion);
    }

    // filtroEstados has no such entry, so a state sits one position later here than there; match
    // the two lists by tag, not by index.
    t.estados << ui::ToggleItem{0, "", "<ninguno>", "Borrar estado", {}};
    db::Query e(conn, "SELECT TAG, DESCRIPCION, IMAGEN, CONFIRMACION_ENVIO FROM ESTADOS ORDER BY ORDEN");
    e.execute();
    while (e.next()) {
        const int tag = int(e.value("TAG").asInt());
        const QString descripcion = e.value("DESCRIPCION").asString();
        const QByteArray imagen = e.value("IMAGEN").asBytes();
        t.estados << ui::ToggleItem{tag, "", descripcion, "Establecer estado " + descripcion, imagen};
        t.filtroEstados << ui::ToggleItem{tag, "", "", "Establecer Filtro Estado " + descripcion, imagen};
        if (!t.imagenEstado.contains(tag)) t.imagenEstado.insert(tag, imagen);
        if (!t.descripcionEstado.contains(tag)) t.descripcionEstado.insert(tag, descripcion);
        if (!t.confirmacionEnvio.contains(tag)) t.confirmacionEnvio.insert(tag, e.value("CONFIRMACION_ENVIO").asBool());
    }

    t.operarios << ui::ToggleItem{0, "", "<ninguno>", "", {}};
    t.nombresOperarios << QString();
    db::Query o(conn, "SELECT OPERARIO, NOMBRE FROM OPERARIOS ORDER BY OPERARIO");
    o.execute();
    while (o.next()) {
        const QString operario = o.value("OPERARIO").asString();
        // The size is read before the item is appended: with only "<ninguno>" present the first
        // technician gets tag 1, the next one 2. nombresOperarios grows in step, so its entry at
        // index tag is that technician's OPERARIO.
        t.operarios << ui::ToggleItem{int(t.operarios.size()), "", operario, o.value("NOMBRE").asString(), {}};
        t.nombresOperarios << operario;
    }
    return t;
}

QList<ui::ToggleItem> ItemsFiltroProcesos(const TablasTaller& t) {
    QList<ui::ToggleItem> r;
    for (const FiltroProceso& f : FiltrosProceso()) {
        ui::ToggleItem i{f.tag, f.nombre, "", f.hint, {}};
        // Both hashes are filled from the same rows, so finding the description means there is a
        // picture entry too, though its bytes may be empty. Without a row the filter keeps the
        // hint written in FiltrosProceso and has no picture.
        if (t.descripcionProceso.contains(f.tag)) {
            i.hint = t.descripcionProceso.value(f.tag);
            i.picture = t.imagenProceso.value(f.tag);
        }
        r << i;
    }
    return r;
}

}  // namespace workshop
