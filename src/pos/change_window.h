#pragma once
// The change window TFCambio: the amount to pay, what the customer hands
// over (typed on its keypad, with the note keys or on the keyboard, with
// the decimal comma) and the change.

#include <QDialog>

class QLabel;
class QPushButton;

namespace pos {

class TFCambio : public QDialog {
    Q_OBJECT
public:
    explicit TFCambio(QWidget* parent = nullptr);

    // Runs the window for `AImporte`: QDialog::Accepted when accepted.
    int Cambio(double AImporte);
    // Received amount and change from "Entregado"; false (with the
    // message) when it is not a number.
    bool Calcula();

    double vImporteTotal = 0;
    double vImporteRecibido = 0;
    double vImporteCambio = 0;
    bool Resultado = true;

    QLabel* LImporte;
    QLabel* LEntregado;
    QLabel* LCambio;
    QPushButton* boton(const QString& texto) const;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;

    void Tecla(const QString& tecla);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void acepta();
    void cancela();
};

// The text of an amount with the decimal comma ("7,70").
QString TextoImporte(double v);

}  // namespace pos
