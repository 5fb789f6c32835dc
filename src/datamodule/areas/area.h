#pragma once
// What an area's rule object starts from: the module's connection,
// transactions, hooks and datasets under the names its rules use, and the
// area's install step. One object per area, owned by the module, which
// hands it out by accessor (DM->Ventas(), DM->Compras()...).

#include "datamodule/dm.h"

namespace dm {

class Area : public QObject, protected MiembrosDatasets {
public:
    explicit Area(TDM& modulo);

    // Hooks the area's rules on the datasets' events; run once by the module
    // (TDM::InstalaReglas), after every area has its datasets.
    virtual void instala() {}
    // Takes the module's dataset members once it has built them.
    void enlaza();

protected:
    TDM& modulo;
    db::Connection& DatabaseMAESTROS;
    db::Transaction& FDTransaction1;
    db::Transaction& TRRead;
    db::Transaction& TRManual;
    db::Transaction& TRProcedures;
    TDMHooks& Hooks;
    db::StoredProcedure& spCreaClienteReparacion;
    db::StoredProcedure& spCALC_PENDIENTE_ART;
    ui::AlertWindow*& AdvAlertWindow1;

    bool GetNumero(const QString& Nombre, int& N);
    bool GetNumeroSerie(const QString& Nombre, const QString& Serie, int& N);
};

}  // namespace dm
