#pragma once
// The banks the remittances go to ("Cuentas Remesas"): the card of
// CUENTAS_REMESAS over the data module's dataset, with its lookup (F7) and
// the postal code and town filling each other in as on the other cards.

#include "cards/card_frame.h"
#include "platform/db/dataset.h"

class QToolButton;

namespace ui {
class DbEdit;
}

namespace finance {

class TFCuentasRemesas : public cards::MarcoFicha {
    Q_OBJECT
public:
    explicit TFCuentasRemesas(TDM& dm, QWidget* parent = nullptr);
    ~TFCuentasRemesas() override;

    // "Buscar" and F7: the lookup window on the accounts; the account
    // picked becomes the current one.
    void BuscaCuenta();
    // "Eliminar": asks, Yes deletes.
    void Elimina();

    ui::DbEdit* edit(const QString& columna) const;
    QToolButton* boton(const QString& nombre) const;

protected:
    // Closing closes the dataset through its close rule; a pending row the
    // database refuses keeps the window open with its message.
    void done(int r) override;

private:
    db::Dataset* ds_;
    db::ScopedHandler antesInsertar_;
    bool cerrada_ = false;
};

}  // namespace finance
