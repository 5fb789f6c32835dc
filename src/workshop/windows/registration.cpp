#include "workshop/windows/registration.h"

#include "core/registry/openers.h"
#include "core/registry/window_factory.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/dm.h"
#include "workshop/editing/order_pages.h"
#include "workshop/tsat.h"
#include "workshop/iris_tv.h"
#include "workshop/tsat_documents.h"
#include "workshop/windows/history_deletion.h"
#include "workshop/windows/company_headers.h"
#include "workshop/windows/models.h"
#include "workshop/windows/quick_intake.h"
#include "workshop/windows/workflow_tables.h"

#include <QAbstractButton>
#include <QStatusBar>

namespace workshop {

namespace {
using registry::FabricaVentanas;

template <class Ventana>
FabricaVentanas::Abridor abridor(bool refrescaLista) {
    return [refrescaLista](QWidget* propietario) {
        if (!DM) return;
        {
            Ventana w(*DM, propietario);
            w.exec();
        }
        // The list shows what the window changed.
        if (auto* sat = qobject_cast<TSAT*>(propietario); sat && refrescaLista) sat->SBFiltrosClick();
    };
}
}  // namespace

// The workflow tables: the main window's buttons follow what was changed.
template <class Ventana>
FabricaVentanas::Abridor abridorFlujo() {
    return [](QWidget* propietario) {
        if (!DM) return;
        {
            Ventana w(*DM, propietario);
            w.exec();
        }
        if (auto* sat = qobject_cast<TSAT*>(propietario)) sat->RecargaBotonesTaller();
    };
}

void RegistraVentanas() {
    FabricaVentanas::Registra("TFPersonalizarProcesos", abridorFlujo<TFPersonalizarProcesos>());
    FabricaVentanas::Registra("TFEstados", abridorFlujo<TFEstados>());
    FabricaVentanas::Registra("TFOperarios", abridorFlujo<TFOperarios>());
    FabricaVentanas::Registra("TFBorraHistorico", abridor<TFBorraHistorico>(true));
    FabricaVentanas::Registra("TFGeneraModelos", abridor<TFGeneraModelos>(false));
    FabricaVentanas::Registra("TFCabecerasEmpresas", [](QWidget* propietario) {
        abridor<TFCabecerasEmpresas>(false)(propietario);
        // The reminder of the start-up goes once the company has its name.
        if (auto* sat = qobject_cast<TSAT*>(propietario); sat && DM && !TFCabecerasEmpresas::SinNombre(*DM))
            sat->statusBar()->clearMessage();
    });
    FabricaVentanas::Registra("TFIRISTV", [](QWidget* propietario) { TFIRISTV(propietario).exec(); });
    FabricaVentanas::Registra("TFRegeneracionAparatosClientes", abridor<TFRegeneracionAparatosClientes>(false));
    FabricaVentanas::Registra("#EntradaRapida", [](QWidget* propietario) {
        if (auto* sat = qobject_cast<TSAT*>(propietario); sat && sat->paginas())
            sat->paginas()->setCurrentIndex(TPaginasOrden::Resguardo);
        abridor<TFReciclado>(true)(propietario);
    });
    FabricaVentanas::Registra("#InformeAuxiliares", [](QWidget* propietario) {
        if (auto* sat = qobject_cast<TSAT*>(propietario))
            if (DocumentosTSAT* d = DocumentosTSAT::de(*sat)) d->InformesAuxiliares();
    });
    // The menu's conditions: as the order's conditions button, the one chosen
    // goes into the order when it is being edited.
    FabricaVentanas::Registra("#CondicionesComerciales", [](QWidget* propietario) {
        auto* sat = qobject_cast<TSAT*>(propietario);
        QAbstractButton* boton =
            sat && sat->paginas() ? sat->paginas()->findChild<QAbstractButton*>("sbCondiciones") : nullptr;
        if (boton) boton->click();
        else if (const auto& elige = registry::entradas().TFCondiciones.Seleccionada) elige(propietario);
    });
}

}  // namespace workshop
