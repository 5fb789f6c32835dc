#pragma once
// The main window's documents of the current order: the "Docs." page
// (picked, scanned and phone-photo files), files dropped on the window, the
// customer's signature, the webcam photo of the device (the "Filtro
// Avanzado" page's preview, the intake photo of "Condiciones" and its
// full-size view), the model's documents, and the "Historial Aparato" page.

#include "core/windows/drop_target.h"
#include "platform/devices/phone_photos.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class TDropTarget;
class TSAT;
class TWebcam;

namespace ui {
class DataGrid;
class DbImage;
}  // namespace ui

namespace workshop {

class DocumentosOrden;
class PaginaHistorial;

class AdjuntosTSAT : public QObject, public IDragDrop {
    Q_OBJECT
public:
    explicit AdjuntosTSAT(TSAT& sat);
    ~AdjuntosTSAT() override;
    static AdjuntosTSAT* de(const TSAT& sat);

    // The drop target on the window (start-up step "CreaDragDrop").
    void CreaDragDrop();
    // The webcam of the preview panel, made when its page is first shown or a button needs it.
    void CreaWebcam();

    bool DropAllowed(const QStringList& paths) override;
    void Drop(const QStringList& paths) override;

    // "Buscar Documento", the scan button, "Fotos del Móvil".
    void BuscaDocumento();
    void Escanea();
    void BuscaFotosMovil();
    QStringList AnadeFotosMovil(const QStringList& ficheros);
    // "Capturar Firma".
    void CapturaFirma();
    // "Conectar", "Tomar Foto", "Configurar" of the webcam; "Capturar Foto Webcam".
    void ConectaWebcam();
    void TomaFoto();
    void ConfiguraWebcam();
    void MuestraPaginaWebcam();
    // A click on the intake photo: the webcam photo at full size.
    void VerFotoEntrada();
    // A click on the label "Modelo".
    void DocumentosModelo();
    // The preview runs only while its page shows an order being edited.
    void CambioPagina();
    // Another order is current: the last capture is not its photo.
    void OrdenCambiada();

    DocumentosOrden documentos() const;
    // The receiver of phone photos on the local network (listening only
    // when configured); each photo goes to the current order.
    devices::PhotoReceiver* receptorFotos() const { return fotos_.get(); }
    // Starts it again with the settings of the store; false when it is off.
    bool ArrancaReceptorFotos();
    TWebcam* webcam() const { return webcam_.get(); }

    ui::DataGrid* dbgDocumentosReparaciones = nullptr;
    QToolButton* sbBuscarDocumento = nullptr;
    QToolButton* sbEscanear = nullptr;
    QToolButton* sbFotosMovil = nullptr;
    QToolButton* SpeedButton2 = nullptr;  // "Capturar Firma"
    QToolButton* sbFoto = nullptr;        // "Capturar Foto Webcam"
    QWidget* pnlPantalla = nullptr;
    QLabel* Image1 = nullptr;  // the last webcam capture
    ui::DbImage* FotoEntrada = nullptr;
    PaginaHistorial* historial = nullptr;

    // Tests: the file choosers (default: the desktop's dialogs).
    std::function<QStringList(const QString& titulo, const QString& filtro)> eligeFicheros;
    // Tests: the signature pad (default: TFFirma.GetFirma).
    std::function<int(int numero)> firma;
    // Tests: the full-size view (default: TFVerFoto.MuestraFoto).
    std::function<void(const QString& fichero, int ancho, int alto)> verFoto;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void construyeDocs();
    void construyeWebcam();
    void construyeFotoEntrada();
    void construyeBotones();
    bool editandoOrden() const;

    TSAT& sat_;
    std::unique_ptr<TDropTarget> soltar_;
    std::unique_ptr<TWebcam> webcam_;
    std::unique_ptr<devices::PhotoReceiver> fotos_;
    QPointer<QLabel> etiquetaModelo_;
};

// At the start-up, once the data module and the order's pages exist.
void ConectaAdjuntos(TSAT& sat);

}  // namespace workshop
