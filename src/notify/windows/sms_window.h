#pragma once
// The SMS send window "Envío SMS" and the gateway settings window
// "Configuración Envíos SMS".

#include "notify/notices.h"
#include "core/sms/settings.h"
#include "core/sms/gateway.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTextBrowser;

namespace notify {

class TFEvioSMS : public QDialog {
    Q_OBJECT
public:
    explicit TFEvioSMS(QWidget* parent = nullptr);

    // Shows the window with the text and the phone; 1 after a send that
    // closed it or after "Envío OK", 2 after "Cancelar".
    int EnviaSMS(const QString& Texto, const QString& Telefono);
    // Sends without showing anything; ErrorSMS when it fails.
    void EnviaSMSSilencioso(const QString& Texto, const QString& Telefono);
    // Test mode: the example text to "999999999", for the settings window.
    int PruebaSMS();

    // "Enviar": sends the memo's text to the phone. A shown window reports a
    // failure and stays open; a silent one throws it.
    void Enviar();

    // Shared by every send window.
    static bool ModoPrueba;
    static bool MostrarResultado;

    // The send itself; tests put a gateway of their own here.
    static std::function<sms::ResultadoSMS(const QString& texto, const QString& telefono)>& enviador();

    QPlainTextEdit* mTexto() const { return mTexto_; }
    QLineEdit* eTelefono() const { return eTelefono_; }
    QTextBrowser* wResultado() const { return wResultado_; }
    QPushButton* bbEnviar() const { return bbEnviar_; }
    QPushButton* bbCancelar() const { return bbCancelar_; }
    QPushButton* AdvGlassButton1() const { return bbEnvioOk_; }

private:
    void prepara(const QString& texto, const QString& telefono);
    void muestraRespuesta(const sms::ResultadoSMS& r);
    QPlainTextEdit* mTexto_;
    QLineEdit* eTelefono_;
    QTextBrowser* wResultado_;
    QPushButton* bbEnviar_;
    QPushButton* bbCancelar_;
    QPushButton* bbEnvioOk_;
    bool silencioso_ = false;
};

class TFConfigSMS : public QDialog {
    Q_OBJECT
public:
    explicit TFConfigSMS(QWidget* parent = nullptr);

    // "Guardar": both files; the window stays open. False (after telling
    // the user) when a file cannot be written.
    bool Guardar();
    // "Probar": a send window in test mode.
    void Probar();
    void InsertaFila();  // after the current one
    void BorraFila();

    QTableWidget* grid() const { return grid_; }
    QLineEdit* eServidor() const { return eServidor_; }
    QLineEdit* eAccion() const { return eAccion_; }
    QCheckBox* cbGet() const { return cbGet_; }
    QRadioButton* rbHttp(int version) const { return version == 0 ? rbHttp10_ : rbHttp11_; }
    QCheckBox* cbResultado() const { return cbResultado_; }
    QCheckBox* cbSSL() const { return cbSSL_; }
    QLineEdit* eCertificados() const { return eCA_; }

    // The grid as parameters (the header row from its column titles).
    sms::ParametrosSMS parametros() const;

private:
    void carga();
    QTableWidget* grid_;
    QLineEdit* eServidor_;
    QLineEdit* eAccion_;
    QCheckBox* cbGet_;
    QRadioButton* rbHttp10_;
    QRadioButton* rbHttp11_;
    QCheckBox* cbResultado_;
    QCheckBox* cbSSL_;
    QLineEdit* eCA_;
};

// The manual SMS of an order: the send window with the prepared text and
// number (the user may change both); sent with OK, it is logged as the
// order's incident. Returns the window's result.
int EnviaSMSManual(AvisosReparacion& avisos, qint64 numero, const Aviso& sms, TFEvioSMS& ventana);

}  // namespace notify
