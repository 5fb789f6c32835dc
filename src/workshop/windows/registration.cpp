/*
 * Fills the window registry with the workshop's entries, so that a window is opened by a string
 * name instead of by its class. The RegistraModal entries pair a dialog class with its name, and
 * some add a callback that brings the main window up to date; the names starting with "#" run a
 * lambda of their own. The callbacks cast the owner to TSAT and do nothing when it is null or
 * another kind of widget.
 */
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

// The list shows what the window changed.
void refrescaLista(QWidget* propietario) {
    if (auto* sat = qobject_cast<TSAT*>(propietario)) sat->SBFiltrosClick();
}

// The workflow tables: the main window's buttons follow what was changed.
void recargaBotones(QWidget* propietario) {
    if (auto* sat = qobject_cast<TSAT*>(propietario)) sat->RecargaBotonesTaller();
}
}  // namespace

void RegistraVentanas() {
    // The registry gets the address of DM, not its present value; the lambdas further down test DM
    // for null before they use it.
    registry::RegistraModal<TFPersonalizarProcesos>("TFPersonalizarProcesos", &DM, recargaBotones);
    registry::RegistraModal<TFEstados>("TFEstados", &DM, recargaBotones);
    registry::RegistraModal<TFOperarios>("TFOperarios", &DM, recargaBotones);
    registry::RegistraModal<TFBorraHistorico>("TFBorraHistorico", &DM, refrescaLista);
    registry::RegistraModal<TFGeneraModelos>("TFGeneraModelos", &DM);
    // The reminder of the start-up goes once the company has its name.
    registry::RegistraModal<TFCabecerasEmpresas>("TFCabecerasEmpresas", &DM, [](QWidget* propietario) {
        // The message stays when the owner is not the main window, when there is no data module,
        // or while SinNombre still holds.
        if (auto* sat = qobject_cast<TSAT*>(propietario); sat && DM && !TFCabecerasEmpresas::SinNombre(*DM))
            sat->statusBar()->clearMessage();
    });
    registry::RegistraModal<TFIRISTV>("TFIRISTV");
    registry::RegistraModal<TFRegeneracionAparatosClientes>("TFRegeneracionAparatosClientes", &DM);
    FabricaVentanas::Registra("#EntradaRapida", [](QWidget* propietario) {
        if (auto* sat = qobject_cast<TSAT*>(propietario); sat && sat->paginas())
            sat->paginas()->setCurrentIndex(TPaginasOrden::Resguardo);
        if (!DM) return;
        {
            // The inner block destroys the intake window before the list is refreshed. The refresh
            // runs whatever exec returned.
            TFReciclado w(*DM, propietario);
            w.exec();
        }
        refrescaLista(propietario);
    });
    FabricaVentanas::Registra("#InformeAuxiliares", [](QWidget* propietario) {
        if (auto* sat = qobject_cast<TSAT*>(propietario))
            if (DocumentosTSAT* d = DocumentosTSAT::de(*sat)) d->InformesAuxiliares();
    });
    // The menu's conditions: as the order's conditions button, the one chosen
    // goes into the order when it is being edited.
    FabricaVentanas::Registra("#CondicionesComerciales", [](QWidget* propietario) {
        auto* sat = qobject_cast<TSAT*>(propietario);
        // The page is asked for first, because findChild finds only widgets that exist already.
        if (sat && sat->paginas()) sat->paginas()->construye(TPaginasOrden::Condiciones);
        QAbstractButton* boton =
            sat && sat->paginas() ? sat->paginas()->findChild<QAbstractButton*>("sbCondiciones") : nullptr;
        // The fallback serves a missing button, as with an owner that is no TSAT, and then only if
        // the Seleccionada hook is set.
        if (boton) boton->click();
        else if (const auto& elige = registry::entradas().TFCondiciones.Seleccionada) elige(propietario);
    });
}

}  // namespace workshop
