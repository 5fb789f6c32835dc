#pragma once
// The lookups beside the ranges of the purchase windows, for
// VentanaSeleccion::botonBusqueda: each opens its window from the focused
// edit's text (or without a start value) and gives the chosen key.

#include "selection/frame.h"

namespace db {
class TableDataset;
}

namespace seleccion {

// The article lookup on index `indice`.
BuscaClave BuscaArticulo(const QString& indice);
// The generic lookup over the table, without a start value.
BuscaClave BuscaEnTabla(QWidget* ventana, const QString& tabla);
BuscaClave BuscaEnTabla(QWidget* ventana, const db::TableDataset* tabla);
// The generic lookup over the table by its primary key.
BuscaClave BuscaPorClave(QWidget* ventana, const QString& tabla);
// The generic lookup over the table in the order of `campos`.
BuscaClave BuscaOrdenado(QWidget* ventana, const QString& tabla, const QString& campos);

}  // namespace seleccion
