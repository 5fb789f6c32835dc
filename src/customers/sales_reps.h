#pragma once
// The sales representatives ("Ficha de Comerciales"): the card of
// COMERCIALES beside the list of their names, over the data module's
// dataset.

#include "cards/card_frame.h"
#include "platform/db/dataset.h"

class QToolButton;

namespace ui {
class DbEdit;
}

namespace customers {

class TFComerciales : public cards::MarcoFicha {
    Q_OBJECT
public:
    explicit TFComerciales(TDM& dm, QWidget* parent = nullptr);
    ~TFComerciales() override;

    // "Buscar" and F7.
    void BuscaComercial();
    // "Eliminar": asks, Yes deletes.
    void Elimina();

    ui::DbEdit* edit(const QString& columna) const;
    QToolButton* boton(const QString& nombre) const;
    db::Dataset& comerciales() const { return *ds_; }

protected:
    // Closing closes the dataset through its close rule; a pending row the
    // database refuses keeps the window open with its message.
    void done(int r) override;

private:
    db::Dataset* ds_;
    db::ScopedHandler antesInsertar_;
    bool abrio_ = false;
    bool cerrada_ = false;
};

}  // namespace customers
