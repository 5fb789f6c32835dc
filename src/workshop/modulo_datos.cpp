/*
 * Gives the module's connection its definition name and asks it for other attachments.
 */
#include "workshop/modulo_datos.h"

TModuloDatosSAT::TModuloDatosSAT(QObject* parent) : QObject(parent) {
    DatabaseMAESTROS_.setDefinitionName("MAESTROS");
}

int TModuloDatosSAT::NumeroConexiones() { return DatabaseMAESTROS_.otherAttachmentCount(); }
