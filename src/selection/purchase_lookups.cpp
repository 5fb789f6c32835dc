/*
 * Builds the callbacks that a search button runs: each takes the focused edit and, when a record
 * is chosen, writes its key and returns true. The generic ones differ only in which TVLoc call
 * they make, and share one wrapper that opens the window and reads the key back.
 */
#include "selection/purchase_lookups.h"

#include "core/registry/openers.h"
#include "core/windows/lookup_window.h"
#include "platform/db/table_dataset.h"

#include <QLabel>

namespace seleccion {

namespace {

// A lookup window of its own for each press: its key after a choice.
BuscaClave buscaConTVLoc(QWidget* ventana, std::function<int(TVLoc&, const QString&)> abre) {
    return [ventana, abre](ui::DbEdit& edit, QString& clave) {
        TVLoc v(ventana);
        // Only a result of 1 is a choice; on another result clave keeps what it held.
        if (abre(v, edit.text()) != 1) return false;
        clave = v.Clave->text();
        return true;
    };
}

}  // namespace

BuscaClave BuscaArticulo(const QString& indice) {
    return [indice](ui::DbEdit& edit, QString& clave) {
        const auto& localiza = registry::entradas().TVLocArt.LocalizaArticulo;
        QString codigo, serie;
        double stockSerie = 0;
        // An opener that has not been filled in counts as no choice. The series and its stock are
        // required by the call but dropped here.
        if (!localiza || !localiza(indice, edit.text(), codigo, serie, stockSerie)) return false;
        clave = codigo;
        return true;
    };
}

BuscaClave BuscaEnTabla(QWidget* ventana, const QString& tabla) {
    return buscaConTVLoc(ventana, [tabla](TVLoc& v, const QString&) { return v.Localiza("MAESTROS", tabla, {}); });
}

// The table name is read now and copied into the callback, so the dataset itself is not held. A
// null dataset gives an empty name.
BuscaClave BuscaEnTabla(QWidget* ventana, const db::TableDataset* tabla) {
    return BuscaEnTabla(ventana, tabla ? tabla->tableName() : QString());
}

BuscaClave BuscaPorClave(QWidget* ventana, const QString& tabla) {
    return buscaConTVLoc(ventana,
                         [tabla](TVLoc& v, const QString& valor) { return v.Localiza2("MAESTROS", tabla, {}, valor); });
}

BuscaClave BuscaOrdenado(QWidget* ventana, const QString& tabla, const QString& campos) {
    return buscaConTVLoc(ventana, [tabla, campos](TVLoc& v, const QString& valor) {
        return v.Localiza3("MAESTROS", tabla, campos, valor);
    });
}

}  // namespace seleccion
