#pragma once
// The lookups beside the ranges of the purchase windows: each opens its
// window from the focused edit's text and gives the chosen key.

#include <QString>

#include <functional>

namespace db {
class TableDataset;
}

namespace seleccion {

// True when a row was chosen; its key in `clave`.
using Busqueda = std::function<bool(const QString& valor, QString& clave)>;

// The article lookup on index `indice`, from the edit's text.
Busqueda BuscaArticulo(const QString& indice);
// The generic lookup over the table, without a start value.
Busqueda BuscaEnTabla(const QString& tabla);
Busqueda BuscaEnTabla(const db::TableDataset* tabla);
// The generic lookup over the table by its primary key, from the edit's text.
Busqueda BuscaPorClave(const QString& tabla);
// The generic lookup over the table in the order of `campos`, from the edit's text.
Busqueda BuscaOrdenado(const QString& tabla, const QString& campos);

}  // namespace seleccion
