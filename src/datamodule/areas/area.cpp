/*
 * Ties an area to its module by references bound at construction, dataset members copied later and
 * number requests passed on.
 */
#include "datamodule/areas/area.h"

namespace dm {

// AdvAlertWindow1 binds to the module's pointer itself, so a window assigned later is seen here.
Area::Area(TDM& m)
    : modulo(m),
      DatabaseMAESTROS(m.DatabaseMAESTROS),
      FDTransaction1(m.FDTransaction1),
      TRRead(m.TRRead),
      TRManual(m.TRManual),
      TRProcedures(m.TRProcedures),
      Hooks(m.Hooks),
      spCreaClienteReparacion(m.spCreaClienteReparacion),
      spCALC_PENDIENTE_ART(m.spCALC_PENDIENTE_ART),
      AdvAlertWindow1(m.AdvAlertWindow1) {}

// Copies the members as they stand now; one the module replaces afterwards needs another call.
void Area::enlaza() { static_cast<MiembrosDatasets&>(*this) = modulo; }

bool Area::GetNumero(const QString& Nombre, int& N) { return modulo.GetNumero(Nombre, N); }

bool Area::GetNumeroSerie(const QString& Nombre, const QString& Serie, int& N) {
    return modulo.GetNumeroSerie(Nombre, Serie, N);
}

}  // namespace dm
