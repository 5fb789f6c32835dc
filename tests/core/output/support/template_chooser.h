#pragma once
// The template chooser answered as a user does: PDF the only output, then
// one template's button pressed. Every window that prints opens it.

#include "core/output/template_chooser.h"

#include <QString>
#include <QStringList>

namespace test {

// Leaves PDF the only output checked.
void soloPdf(TFSelInformeFormato* sel);

// On the next chooser: PDF only and the template named `formato` (the first
// offered when empty); without it the chooser is cancelled. `ofrecidos`, when
// given, receives the templates offered; `cancela` cancels it untouched.
void eligePdf(const QString& formato = QStringLiteral("Standard"), QStringList* ofrecidos = nullptr,
              bool cancela = false, int intentos = 200);

}  // namespace test
