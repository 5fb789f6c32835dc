#pragma once
// The login dialog TLoginFrm of the main program and the till: user name and
// password, and on a panel rolled down behind them the connection settings
// (protocol, server, database file). "Entrar" writes the connection settings
// file and the per-user file with the last user name.

#include "common/parameters.h"

#include <QDialog>
#include <QPixmap>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Values of the login held for the run.
extern QString vUsuario;      // the user name typed in the dialog
extern QString vContrasenya;  // the password typed in the dialog
extern QString vTerminal;     // command-line value of Terminal

struct OpcionesLogin {
    OpcionesConexion conexion;               // which settings file, and its ADMINP rules
    QString ficheroPuesto = GetPuestoIni();  // the per-user file with the last user name
    // The till offers the last user name; the main program starts from vUsuario.
    bool ofreceUltimoUsuario = false;
};

// The suite's picture, drawn at any size (login dialog, splash).
QPixmap ImagenBrenvo(int ancho, int alto);

class TLoginFrm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginFrm(QWidget* parent = nullptr, OpcionesLogin opciones = {});

    // Shows the dialog modally: 1 when closed with "Entrar", 2 otherwise.
    int Entra();
    bool aceptado() const { return estado_ == Estado::Aceptado; }
    QString usuario() const;
    QString contrasenya() const;

    void LeeUltimaConfiguracion();
    // Fields into Parametros and ParametrosUsuario, then both files;
    // files::FileError when one cannot be written.
    void GuardaUltimaConfiguracion();

    // The arrows: tag 1 rolls the user panel up, tag 2 down again.
    void Rueda(int tag);
    int alturaPanelUsuario() const;

    // Controls, named as in the form.
    QComboBox* cbProtocolo;
    QLineEdit* eServidor;
    QToolButton* AdvGlassButton2;  // local IP
    QLineEdit* edATABASE;
    QToolButton* AdvGlassButton1;  // database file dialog
    QLabel* LabelTitulo;
    QToolButton* UpBtn;
    QToolButton* DownBtn;
    QWidget* PanelServidor;
    QWidget* PanelUsuario;
    QLineEdit* eUsuario;
    QLineEdit* eContrasenya;
    QPushButton* EntrarBtn;
    QPushButton* CancelarBtn;

    // This computer's first IPv4 address other than loopback ("" when none).
    static QString IPLocal();

protected:
    void showEvent(QShowEvent* e) override;

private:
    enum class Estado { Abierto, Aceptado, Cancelado };
    void entrar();
    void cancelar();
    void eligeFichero();

    OpcionesLogin opciones_;
    int alturaCompleta_ = 0;
    Estado estado_ = Estado::Abierto;
};
