#pragma once
// TFSelAlbVentasEliminar ("Eliminar Albaranes de Venta Facturados"): asks
// the range of delivery notes the main window deletes in bulk (numbers,
// invoice series, whether notes not invoiced go too). It deletes nothing.

#include "core/registry/openers.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace sales {

class TFSelAlbVentasEliminar : public QDialog {
    Q_OBJECT
public:
    explicit TFSelAlbVentasEliminar(QWidget* parent = nullptr);

    // Shows the dialog: true on OK, with the range typed in `rango`.
    bool Pide(registry::Entradas::RangoEliminacion& rango);

    QLineEdit* pNum;
    QLineEdit* uNum;
    QLineEdit* pSer;
    QLineEdit* uSer;
    QCheckBox* cbBorrarNoFactuados;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

    void accept() override;  // refuses numbers that are not numbers

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace sales
