#pragma once
// The shops window ("Ficha de Tienda"): the card of TIENDAS beside the list
// of their names. It is also the place-of-purchase picker of the repair
// order: AltaCliente opens it on a shop and hands back the shop that was
// current when it closed.

#include "listings/master_table.h"

namespace ui {
class DbEdit;
class DbMemo;
}  // namespace ui

namespace listings {

class TFTiendas : public TFTablaMaestra {
    Q_OBJECT
public:
    explicit TFTiendas(TDM& dm, QWidget* parent = nullptr);

    // Positions on the shop named `Nom` (no move when there is none), shows
    // the window and sets `Nom` to the shop current when it closed.
    int AltaCliente(QString& Nom);
    // The shop current when a shops window last closed, for the whole run.
    static QString NombreAlCerrar();

    // "Buscar Tienda" and F7.
    void BuscaTienda();

    ui::DbEdit* edit(const QString& columna) const;
    ui::DbMemo* memo(const QString& columna) const;

protected:
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saleDe(const QString& columna);
};

}  // namespace listings
