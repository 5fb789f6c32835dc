// One line per name: the module's old names call their area's members.

#include "datamodule/dm.h"

#include "datamodule/areas/articles.h"
#include "datamodule/areas/customers.h"
#include "datamodule/areas/lines_stock.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/areas/sales.h"
#include "datamodule/rules/line_families.h"

void TDM::CalculosPresupuesto() { reparaciones_->CalculosPresupuesto(); }
void TDM::CalculosReparacion() { reparaciones_->CalculosReparacion(); }
int TDM::GetFactorCliente(const QString& Campo) { return reparaciones_->GetFactorCliente(Campo); }
int TDM::GetFactorGarantia(const QString& Campo) { return reparaciones_->GetFactorGarantia(Campo); }
void TDM::PortesHalcourier(const QString& ADistrito, double APeso, double APeso2) {
    reparaciones_->PortesHalcourier(ADistrito, APeso, APeso2);
}
void TDM::CargaCondicionesPhilips() { reparaciones_->CargaCondicionesPhilips(); }
void TDM::CargaDatosPresupuesto() { reparaciones_->CargaDatosPresupuesto(); }
void TDM::BuscaIRIS(const QString& Tipo, db::Dataset& TLin) { reparaciones_->BuscaIRIS(Tipo, TLin); }
bool TDM::CompruebaAlertas(const TDatosAlertas& Datos) { return reparaciones_->CompruebaAlertas(Datos); }
bool TDM::PermiteCambioProceso(int NuevoProceso, const TDatosAlertas& Datos) {
    return reparaciones_->PermiteCambioProceso(NuevoProceso, Datos);
}
bool TDM::PermiteCambioProceso(int NuevoProceso) {
    return reparaciones_->PermiteCambioProceso(NuevoProceso, TDatosAlertas());
}
void TDM::TReparacionesAfterOpen(db::Dataset& DataSet) { reparaciones_->TReparacionesAfterOpen(DataSet); }
void TDM::TReparacionesAfterInsert(db::Dataset& DataSet) { reparaciones_->TReparacionesAfterInsert(DataSet); }
void TDM::TReparacionesAfterScroll(db::Dataset* DataSet) { reparaciones_->TReparacionesAfterScroll(DataSet); }
void TDM::TReparacionesBeforePost(db::Dataset& DataSet) { reparaciones_->TReparacionesBeforePost(DataSet); }
void TDM::TReparacionesAfterPost(db::Dataset& DataSet) { reparaciones_->TReparacionesAfterPost(DataSet); }
void TDM::TReparacionesBeforeCancel(db::Dataset& DataSet) { reparaciones_->TReparacionesBeforeCancel(DataSet); }
void TDM::TReparacionesBeforeDelete(db::Dataset& DataSet) { reparaciones_->TReparacionesBeforeDelete(DataSet); }
void TDM::CargaCliente(const QString& Nombre, db::Dataset& Tabla) { reparaciones_->CargaCliente(Nombre, Tabla); }
void TDM::EstableceTipoReparacion() { reparaciones_->EstableceTipoReparacion(); }
TDM::TNombresProcesos TDM::GetNombresProcesos(int Tag1, int Tag2) {
    return reparaciones_->GetNombresProcesos(Tag1, Tag2);
}
TDM::TNombresProcesos TDM::GetNombresEstados(int Tag1, int Tag2) {
    return reparaciones_->GetNombresEstados(Tag1, Tag2);
}
void TDM::GuardaIncidencia(int Numero, const QString& Tipo, const QString& Nombre, const QString& Usuario,
                           const QString& Incidencia) {
    reparaciones_->GuardaIncidencia(Numero, Tipo, Nombre, Usuario, Incidencia);
}
void TDM::GuardaCambioProcesoEstado(int ANumero, int AProcesoAnterior, int ANuevoProceso, int AEstadoAnterior,
                                    int ANuevoEstado) {
    reparaciones_->GuardaCambioProcesoEstado(ANumero, AProcesoAnterior, ANuevoProceso, AEstadoAnterior, ANuevoEstado);
}
void TDM::TReparacionesIncidenciasAfterInsert(db::Dataset& DataSet) {
    reparaciones_->TReparacionesIncidenciasAfterInsert(DataSet);
}
void TDM::TReparacionesEstadosAfterInsert(db::Dataset& DataSet) {
    reparaciones_->TReparacionesEstadosAfterInsert(DataSet);
}
void TDM::TReparacionesBeforeEdit(db::Dataset& DataSet) { reparaciones_->TReparacionesBeforeEdit(DataSet); }
void TDM::TReparacionesAfterClose(db::Dataset& DataSet) { reparaciones_->TReparacionesAfterClose(DataSet); }
void TDM::CopiaDato() { reparaciones_->CopiaDato(); }
void TDM::CargaCondicionesEmpresaGarantia(const QString& Nombre) {
    reparaciones_->CargaCondicionesEmpresaGarantia(Nombre);
}
void TDM::GeneraReparacion(const QString& Empresa, const QString& marca, const QString& Suref, const QString& Modelo,
                           const QString& Tipo) {
    reparaciones_->GeneraReparacion(Empresa, marca, Suref, Modelo, Tipo);
}
void TDM::RefrescaTablas() { reparaciones_->RefrescaTablas(); }
bool TDM::ExisteRegistro(const QString& Tabla, const QString& Indice, const QString& Valor) {
    return reparaciones_->ExisteRegistro(Tabla, Indice, Valor);
}
void TDM::BorraSeries() { reparaciones_->BorraSeries(); }
double TDM::HayStockRecambio(const QString& Alma, const QString& Codigo) {
    return reparaciones_->HayStockRecambio(Alma, Codigo);
}
void TDM::TLineasReparacionBeforePost(db::Dataset& DataSet) { reparaciones_->TLineasReparacionBeforePost(DataSet); }
void TDM::TLineasPresupuestoBeforePost(db::Dataset& DataSet) { reparaciones_->TLineasPresupuestoBeforePost(DataSet); }
void TDM::TReparacionesMovimientosAfterInsert(db::Dataset& DataSet) {
    reparaciones_->TReparacionesMovimientosAfterInsert(DataSet);
}
void TDM::TReparacionesMovimientosAfterOpen(db::Dataset& DataSet) {
    reparaciones_->TReparacionesMovimientosAfterOpen(DataSet);
}
void TDM::TReparacionesCalcFields(db::Dataset& DataSet) { reparaciones_->TReparacionesCalcFields(DataSet); }
void TDM::RecalculaPresupuestoReparacion() { reparaciones_->RecalculaPresupuestoReparacion(); }
void TDM::RecalculaFacturasReparacion() { reparaciones_->RecalculaFacturasReparacion(); }
void TDM::dsTReparacionesDataChange(db::Field* Field) { reparaciones_->dsTReparacionesDataChange(Field); }
void TDM::GuardaPolizaCliente(const QString& Nombre, const QString& NumeroPoliza) {
    reparaciones_->GuardaPolizaCliente(Nombre, NumeroPoliza);
}
int TDM::GetPlazoTipoAparato(const QString& ATipoAparato) { return reparaciones_->GetPlazoTipoAparato(ATipoAparato); }
void TDM::QRepAfterOpen(db::Dataset& DataSet) { reparaciones_->QRepAfterOpen(DataSet); }
void TDM::EstableceObjetoIRIS() { reparaciones_->EstableceObjetoIRIS(); }
