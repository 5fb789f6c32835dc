#pragma once
// Runs a stock job from its window under a progress window with
// "Cancelar": each stage's text also goes to the window's own label.
// Errors are shown; a stop is reported as changing nothing.

#include "stock/progress.h"

#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace stock {

enum class FinTrabajo { Hecho, Parado, Fallo };

FinTrabajo EjecutaTrabajo(QWidget* ventana, const QString& titulo, QLabel* etiqueta,
                          const std::function<void(const Avance&)>& trabajo,
                          const std::function<void(const QString&)>& alEmpezarEtapa = {});

}  // namespace stock
