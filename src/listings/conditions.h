#pragma once
// The commercial conditions window ("Condiciones Comerciales"): the list of
// conditions, the card of the current one and the grid of its overrides per
// device type. The navigator and the keys act on the overrides while their
// grid has the focus. "Cargar condición en Reparación" hands the condition
// back in `Seleccionada`.

#include "listings/master_table.h"

class QToolButton;

namespace ui {
class DbEdit;
}

namespace listings {

class TFCondiciones : public TFTablaMaestra {
    Q_OBJECT
public:
    explicit TFCondiciones(TDM& dm, QWidget* parent = nullptr);

    QString Seleccionada;

    // "Buscar Condición": by the focused card edit's column, else the general lookup.
    void BuscaCondicion();
    // "Cargar condición en Reparación".
    void CargaCondicion();

    ui::DataGrid* gridTipos() const { return tipos_; }
    ui::DbEdit* editCondicion() const { return eCondicion_; }
    ui::DbEdit* edit(const QString& columna) const;

protected:
    void done(int r) override;

private:
    ui::DataGrid* tipos_;
    ui::DbEdit* eCondicion_;
};

}  // namespace listings
