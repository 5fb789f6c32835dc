// The two audit trails of a repair order: the incident log REPARACIONES_INC
// and the process and state change log REPARACIONES_EST. Every writer of
// the program goes through these two.

#include "datamodule/areas/repairs.h"
#include "datamodule/rules/support.h"

#include "common/parameters.h"

#include <QDateTime>

void dm::AreaReparaciones::AseguraTipoIncidencia(const QString& Tipo, const QString& Nombre, bool TipoExiste) {
    // The type is asked in one read; its table is opened only to add it.
    if (TipoExiste ||
        dm::hayFila(DatabaseMAESTROS, "SELECT 1 FROM TIPOS_INCIDENCIAS WHERE CODIGO = :CODIGO", {{"CODIGO", Tipo}}))
        return;
    dm::Abierto tipos(*TTiposIncidencias);
    if (!TTiposIncidencias->findKey({Tipo})) {
        TTiposIncidencias->append();
        (*TTiposIncidencias)["CODIGO"].setAsString(Tipo);
        (*TTiposIncidencias)["DESCRIPCION"].setAsString(Nombre);
        TTiposIncidencias->post();
    }
}

void dm::AreaReparaciones::GuardaIncidencia(int Numero, const QString& Tipo, const QString& Nombre,
                                            const QString& Usuario, const QString& Incidencia, bool TipoExiste) {
    AseguraTipoIncidencia(Tipo, Nombre, TipoExiste);
    dm::Abierto incidencias(*TReparacionesIncidencias);
    db::Dataset& I = *TReparacionesIncidencias;
    I.append();
    I["NUMERO"].setAsInt(Numero);
    I["FECHA"].setAsDateTime(QDateTime::currentDateTime());
    I["TIPO"].setAsString(Tipo);
    I["USUARIO"].setAsString(Usuario);
    I["INCIDENCIA"].setAsString(Incidencia);
    I.post();
}

void dm::AreaReparaciones::GuardaCambioProcesoEstado(int ANumero, int AProcesoAnterior, int ANuevoProceso,
                                                     int AEstadoAnterior, int ANuevoEstado) {
    if (AProcesoAnterior == ANuevoProceso && AEstadoAnterior == ANuevoEstado) return;
    dm::Abierto estados(*TReparacionesEstados);
    db::Dataset& E = *TReparacionesEstados;
    E.append();
    E["NUMERO"].setAsInt(ANumero);
    E["PROCESO_INICIAL"].setAsInt(AProcesoAnterior);
    E["PROCESO_FINAL"].setAsInt(ANuevoProceso);
    E["ESTADO_INICIAL"].setAsInt(AEstadoAnterior);
    E["ESTADO_FINAL"].setAsInt(ANuevoEstado);
    E.post();
}

// Rows typed into the incidents grid by hand carry the time and the user too.
void dm::AreaReparaciones::TReparacionesIncidenciasAfterInsert(db::Dataset& DataSet) {
    DataSet["FECHA"].setAsDateTime(QDateTime::currentDateTime());
    DataSet["USUARIO"].setAsString(ParametrosUsuario.Usuario);
}

void dm::AreaReparaciones::TReparacionesEstadosAfterInsert(db::Dataset& DataSet) {
    DataSet["FECHA"].setAsDateTime(QDateTime::currentDateTime());
}
