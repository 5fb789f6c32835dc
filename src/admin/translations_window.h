#pragma once
// The label translations TFTraduccion ("Traducciones"): the rows of
// TRADUCCIONES (window, control, caption as designed, caption shown) in a
// grid on the data module's dataset, with the navigator, a delete button
// and the data-window keys. The main window takes the captions again when
// it closes.

#include "cards/table_window.h"

class TDM;

namespace admin {

class TFTraduccion : public cards::VentanaTabla {
    Q_OBJECT
public:
    explicit TFTraduccion(TDM& dm, QWidget* parent = nullptr);
};

}  // namespace admin
