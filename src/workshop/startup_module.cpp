/*
 * Carries the start-up's calls over to the data module, adding the log hook, the making of unseen
 * pages before a first translation, and the deletion right kept as a property.
 */
#include "workshop/startup_module.h"

#include "core/startup/startup_log.h"
#include "datamodule/areas/repairs.h"
#include "platform/db/query.h"
#include "workshop/editing/order_pages.h"

// The log hook is set at creation, so it is in place before ConfiguraDM can be called.
TModuloDatosSAT::TModuloDatosSAT(QObject* ventana) : dm_(new TDM(ventana)) {
    dm_->Hooks.Loguea = [](const QString& linea) { Loguea(linea); };
}

db::Connection& TModuloDatosSAT::DatabaseMAESTROS() { return dm_->DatabaseMAESTROS; }
void TModuloDatosSAT::ConfiguraDM() { dm_->ConfiguraDM(); }
int TModuloDatosSAT::NumeroConexiones() { return dm_->NumeroConexiones(); }
void TModuloDatosSAT::LeeTraduccionForm(QWidget* ventana) {
    // The first translation of the window writes a row for every captioned
    // label: the order's pages not shown yet are made for it.
    if (auto* paginas = ventana ? ventana->findChild<workshop::TPaginasOrden*>() : nullptr)
        if (db::Query::scalar(dm_->DatabaseMAESTROS, "SELECT COUNT(*) FROM TRADUCCIONES WHERE FORM = :FORM",
                              {{"FORM", ventana->objectName()}})
                .asInt() == 0)
            paginas->construyeTodas();
    dm_->LeeTraduccionForm(ventana);
}

// Without TReparaciones the right is not stored, and TagReparaciones then answers 0, the value for
// no deletion.
void TModuloDatosSAT::FijaPuedeBorrar(bool puede) {
    if (dm_->TReparaciones) dm_->TReparaciones->setProperty("Tag", puede ? 1 : 0);
}

int TModuloDatosSAT::TagReparaciones() const {
    return dm_->TReparaciones ? dm_->TReparaciones->property("Tag").toInt() : 0;
}
