#pragma once
// The quick customer entry TFCliente ("Ficha de Cliente"): a new customer
// card typed at the counter, its province and town found from the postcode.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace pos {

class TDM;

class TFCliente : public QDialog {
    Q_OBJECT
public:
    explicit TFCliente(TDM& dm, QWidget* parent = nullptr);

    // Province and town from the postcode (5 characters); several towns are
    // offered in pmPoblaciones.
    void eDistritoExit();
    // Inserts the customer; false (its message shown) when refused.
    bool btnOKClick();

    QLineEdit *eNombre, *eRazonSocial, *eCalle, *eDistrito, *eCiudad, *eProvincia, *eTel1, *eTel2, *eFax, *eNIF,
        *eContacto, *eMail;
    QComboBox* cbIVA;
    QCheckBox* cbRecargo;
    QComboBox* cbFormaPago;
    QMenu* pmPoblaciones;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TDM& dm_;
};

}  // namespace pos
