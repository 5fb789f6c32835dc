#pragma once
// Qt's own texts in Spanish: context menus of the edits, the standard
// buttons ("Aceptar", "Cancelar", "Cerrar") and the file and print dialogs.

namespace ui {

// Loads Qt's Spanish translation from the system's translations folder
// (package qt6-translations-l10n); false when it is not there, and the
// program goes on with Qt's English texts.
bool installSpanishTranslation();

}  // namespace ui
