#include "workshop/startup_module.h"

#include "core/startup/startup_log.h"
#include "datamodule/areas/repairs.h"

TModuloDatosSAT::TModuloDatosSAT(QObject* ventana) : dm_(new TDM(ventana)) {
    dm_->Hooks.Loguea = [](const QString& linea) { Loguea(linea); };
}

db::Connection& TModuloDatosSAT::DatabaseMAESTROS() { return dm_->DatabaseMAESTROS; }
void TModuloDatosSAT::ConfiguraDM() { dm_->ConfiguraDM(); }
int TModuloDatosSAT::NumeroConexiones() { return dm_->NumeroConexiones(); }
void TModuloDatosSAT::LeeTraduccionForm(QWidget* ventana) { dm_->LeeTraduccionForm(ventana); }

void TModuloDatosSAT::FijaPuedeBorrar(bool puede) {
    if (dm_->TReparaciones) dm_->TReparaciones->setProperty("Tag", puede ? 1 : 0);
}

int TModuloDatosSAT::TagReparaciones() const {
    return dm_->TReparaciones ? dm_->TReparaciones->property("Tag").toInt() : 0;
}
