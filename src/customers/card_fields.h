#pragma once
// What the edits of a card (customers, sales representatives) do as the
// user types and leaves them: names kept upper case, telephones and e-mail
// addresses shown red while invalid, the postal code filling town and
// province, a town filling the postal code, the tax number's check letter.

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;
class TDM;

namespace db {
class Dataset;
}

namespace ui {
class DbEdit;
}

namespace customers {

// Turns what the user types into upper case, still as the user's text.
void MantenMayusculas(ui::DbEdit* edit);
// Black while `valida` accepts the text, red otherwise; nothing is refused.
void ColoreaSegunValidez(QLineEdit* edit, bool (*valida)(const QString&));

// The rules of leaving a card's edit, by the field it shows.
class SalidaCampos : public QObject {
    Q_OBJECT
public:
    // `nifRepetido` runs after the check letter while the card is being
    // inserted (the customer's duplicate warning); empty: none.
    SalidaCampos(TDM& dm, QObject* parent, std::function<void(const QString& nif)> nifRepetido = {});

    // Watches `edit` (DISTRITO, CIUDAD, NIF) of `tabla`.
    void vigila(ui::DbEdit* edit, db::Dataset& tabla);
    // What leaving that edit does.
    void sale(ui::DbEdit* edit, db::Dataset& tabla);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDM& dm_;
    std::function<void(const QString&)> nifRepetido_;
};

}  // namespace customers
