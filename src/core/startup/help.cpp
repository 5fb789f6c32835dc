/*
 * Holds one process-wide topic opener and calls it once one is installed.
 */
#include "core/startup/help.h"

std::function<void(const QString&)>& MuestraTemaAyuda() {
    static std::function<void(const QString&)> f;
    return f;
}

void AbreTemaAyuda(const QString& tema) {
    if (MuestraTemaAyuda()) MuestraTemaAyuda()(tema);
}
