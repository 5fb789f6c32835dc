#pragma once
// What the edits of a card (customers, suppliers, sales representatives) do as the
// user types and leaves them: names kept upper case, telephones and e-mail
// addresses shown red while invalid, the postal code filling town and
// province, a town filling the postal code, the tax number's check letter.

#include "platform/ui/bound_editors.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TDM;

namespace db {
class DataSource;
class Dataset;
}  // namespace db

namespace ui {
class DataGrid;
class DbEdit;
class DbNavigator;
}  // namespace ui

namespace cards {

// The read-only list of names beside a card: pale yellow, its one column
// as wide as the list.
ui::DataGrid* CreaListaNombres(QWidget* dueno, db::DataSource* origen, const QString& nombre);

// A card's label, named after its text.
QLabel* Etiqueta(const char* texto, QWidget* dueno);
// A card's edit of `columna` ("DBEdit" + prefijo + columna); telephones and
// e-mail addresses shown red while invalid.
ui::DbEdit* NuevoEdit(QWidget* dueno, db::DataSource* origen, const QString& columna, const QString& prefijo = {});
// The payment days or instalment terms: a label and `cuantos` small edits
// of prefijo1, prefijo2... in row `fila` of `l`.
void FilaDeEdits(QGridLayout* l, int fila, QWidget* dueno, db::DataSource* origen, const char* texto,
                 const char* prefijo, int cuantos);
// F3: empties the field of the focused edit of `ventana` while its record is edited.
void BorraCampoEnfocado(QWidget* ventana);

// Turns what the user types into upper case, still as the user's text.
void MantenMayusculas(ui::DbEdit* edit);
// Black while `valida` accepts the text, red otherwise; nothing is refused.
void ColoreaSegunValidez(QLineEdit* edit, bool (*valida)(const QString&));

// A combo whose list is read again each time it drops down.
class ComboRecargable : public ui::DbComboBox {
public:
    using ui::DbComboBox::DbComboBox;
    std::function<QStringList()> lista;
    bool primeroMarcado = false;  // the list opens on its first item
    void showPopup() override;
};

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

}  // namespace cards
