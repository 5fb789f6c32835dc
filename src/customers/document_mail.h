#pragma once
// The message window of a customer's document ("Mensajería de Taliora"):
// an e-mail about a repair order's estimate or invoice, a sales quote or a
// sales invoice, its text merged from a ".FE" body template ("#FIELD#"
// stands for the field's value in the document's current record), edited
// by the user and sent through the program's mail dispatcher.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TDM;

namespace db {
class Dataset;
}

namespace customers {

class TFMail : public QDialog {
    Q_OBJECT
public:
    explicit TFMail(TDM& dm, QWidget* parent = nullptr);

    // Shows the window for an e-mail to `Direccion` about a document of
    // kind `Documento` (0 "Ninguno" .. 4 "Factura Ventas"): 1 when the
    // message left, 2 when the window closed without sending it (cancelled,
    // or closed after a send that failed; the failure was reported).
    int EnviaMail(const QString& Destinatario, const QString& Direccion, int Documento);
    // The same for a fax: "Para:" is left for the user to fill in.
    int EnviaFax(const QString& Destinatario, const QString& Direccion, int Documento);

    // A click on a document kind (also run on activation for kinds above 0).
    void SeleccionaDocumento(int indice);
    // "&Enviar mensaje": closes with 1 only when the dispatcher sent it.
    void Envia();
    // "Cancelar" and the close box: 2.
    void reject() override;

    // The template with each field's placeholder replaced, in the
    // dataset's field order; a value is not searched again for its own field.
    static QString Combina(const QString& diseno, const db::Dataset& tabla);
    // The kind's template file in `carpeta`, its name matched without
    // regard to letter case; empty when there is none.
    static QString FicheroPlantilla(const QString& carpeta, const QString& nombre);
    // "Formatos Texto" (or "Formatos_Texto") under the program folder.
    static QString CarpetaPlantillas();

    QString Destinatario;  // the customer's name, kept for the caller
    QLineEdit* eDe;
    QLineEdit* ePara;
    QLineEdit* eRespuesta;
    QLineEdit* eAsunto;
    QPlainTextEdit* mResultado;
    QComboBox* cbDocumentos;
    QCheckBox* cbNotas;
    QPlainTextEdit* mDiseno;  // hidden: the template before the merge
    QPushButton* SendBtn;
    QPushButton* BitBtn1;
    QToolButton* SpeedButton10;

protected:
    void changeEvent(QEvent* e) override;

private:
    int muestra(int documento);
    db::Dataset* tablaDe(int indice) const;

    TDM& dm_;
    int cbIndice_ = 0;
    db::Dataset* tabla_ = nullptr;
    std::function<void()> activacion_;  // the set-up on first activation
};

}  // namespace customers
