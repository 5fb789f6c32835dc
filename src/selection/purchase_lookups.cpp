#include "selection/purchase_lookups.h"

#include "core/registry/openers.h"
#include "core/windows/lookup_window.h"
#include "platform/db/table_dataset.h"

#include <QLabel>

namespace seleccion {

namespace {

// VLoc's key after a choice (result 1).
bool claveElegidaCompras(int resultado, QString& clave) {
    if (resultado != 1 || !VLoc) return false;
    clave = VLoc->Clave->text();
    return true;
}

}  // namespace

Busqueda BuscaArticulo(const QString& indice) {
    return [indice](const QString& valor, QString& clave) {
        const auto& localiza = registry::entradas().TVLocArt.LocalizaArticulo;
        QString codigo, serie;
        double stockSerie = 0;
        if (!localiza || !localiza(indice, valor, codigo, serie, stockSerie)) return false;
        clave = codigo;
        return true;
    };
}

Busqueda BuscaEnTabla(const QString& tabla) {
    return [tabla](const QString&, QString& clave) {
        return VLoc && claveElegidaCompras(VLoc->Localiza("MAESTROS", tabla, {}), clave);
    };
}

Busqueda BuscaEnTabla(const db::TableDataset* tabla) { return BuscaEnTabla(tabla ? tabla->tableName() : QString()); }

Busqueda BuscaPorClave(const QString& tabla) {
    return [tabla](const QString& valor, QString& clave) {
        return VLoc && claveElegidaCompras(VLoc->Localiza2("MAESTROS", tabla, {}, valor), clave);
    };
}

Busqueda BuscaOrdenado(const QString& tabla, const QString& campos) {
    return [tabla, campos](const QString& valor, QString& clave) {
        return VLoc && claveElegidaCompras(VLoc->Localiza3("MAESTROS", tabla, campos, valor), clave);
    };
}

}  // namespace seleccion
