#pragma once
// Help topics ("SeleccionarEstilo.html") of the windows of the main program.
// The help viewer installs itself here; until it does, a topic opens nothing.

#include <QString>

#include <functional>

std::function<void(const QString& tema)>& MuestraTemaAyuda();

// Opens the topic when a viewer is installed.
void AbreTemaAyuda(const QString& tema);
