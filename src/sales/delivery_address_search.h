#pragma once
// TFBuscaDirEnvio ("Selección Dirección de Envío"): picks one of a
// customer's shipping addresses (CLIENTES_DIRECCIONES). One chooser is made
// at start-up and kept for the run; its creation does no database work.

#include <QDialog>
#include <QString>

class QPushButton;
class QTableWidget;

class TFBuscaDirEnvio : public QDialog {
    Q_OBJECT
public:
    explicit TFBuscaDirEnvio(QWidget* parent = nullptr);

    // Lists the addresses of the customer named `Nombre` and shows the window
    // modally: 1 when one was chosen. Whatever the result, Codigo and
    // Agencia then hold the current address's code and carrier (empty when
    // the customer has none).
    int Busca(const QString& Nombre);

    QString Codigo;
    QString Agencia;

    QTableWidget* DBGrid1;
    QPushButton* BitBtn1;  // OK
    QPushButton* BitBtn2;  // Cancel
    QPushButton* BitBtn3;  // help

    // The rows of the last Busca, for callers and tests.
    void cargaDirecciones(const QString& nombre);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;
};

extern TFBuscaDirEnvio* FBuscaDirEnvio;
