#pragma once
// The compose window of a document's mail: sender, recipients, subject and
// a body kept per document kind in a ".TMS" file of the documents folder.

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStandardItemModel;

namespace mail {

// What the window reads and keeps of the user's parameters; installed by
// the application core (`ParametrosUsuario.DE`, `ParametrosUsuario.Responder_a`,
// `Parametros.GetDirectorioDocumentos`, the help window).
struct EntornoMensaje {
    std::function<QString()> carpetaDocumentos;
    std::function<QString()> de;
    std::function<QString()> responderA;
    std::function<void(const QString& de, const QString& responderA)> guardaRemitente;
    std::function<void(const QString& tema)> muestraAyuda;
};
void instalaEntornoMensaje(EntornoMensaje entorno);

class TFMsg : public QDialog {
    Q_OBJECT
public:
    explicit TFMsg(QWidget* parent = nullptr);

    // Fills the window for a document code and a recipient list and shows it
    // modally; 1 when the user chose to send, 2 otherwise.
    int EnviaMail(const QString& TipoDocumento, const QString& Destinatario);
    // The filling alone (EnviaMail without showing the window).
    void Prepara(const QString& TipoDocumento, const QString& Destinatario);

    // The ticked recipients joined by ";".
    QString Para() const;
    void AnadeDireccion(const QString& direccion, bool marcada);

    QLineEdit* eDe;
    QComboBox* ePara;
    QLineEdit* eAsunto;
    QLineEdit* eRespuesta;
    QPlainTextEdit* mMensaje;

    static constexpr const char* kTemaAyuda = "VentanaenvioE-Mail.html";

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void acepta();
    void cancela();
    void ayuda();
    void anadir();
    void actualizaPara();
    QString ficheroPlantilla() const;

    QStandardItemModel* direcciones_;
    QString asunto_;  // the subject the window opened with names the template
};

}  // namespace mail
