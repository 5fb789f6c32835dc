#pragma once
// The main window's repair documents and notices: the print buttons, the
// options item and key of "Imprimir Formato Gráfico", the grouped receipt,
// the auxiliary reports, the manual SMS pop-up, and the notices a process
// or state change of the window's workflow sends.

#include "notify/notices.h"
#include "workshop/key_map.h"
#include "workshop/printing/repair_printing.h"

#include <QObject>

#include <functional>
#include <memory>

class QMenu;
class QToolButton;
class TFSelInformeFormato;
class TSAT;

namespace workshop {

struct ServiciosFlujo;

class DocumentosTSAT : public QObject {
    Q_OBJECT
public:
    // Made once by ConectaDocumentos, a child of the window.
    explicit DocumentosTSAT(TSAT& sat);
    ~DocumentosTSAT() override;
    static DocumentosTSAT* de(const TSAT& sat);

    // TSAT.ImprimeReparacion: the current order's document by the active page.
    void ImprimeReparacion();
    // "Imprimir Resguardo Agrupado".
    void ImprimeResguardoAgrupado();
    // "Imprimir Varios Documentos": the repair selection window in document
    // mode on the active page's document folder.
    void ImprimeVariosDocumentos();
    // "Albarán de Agencia": the order's parcel on its carrier's open note.
    void AlbaranAgencia();
    // "Informes de  Ficheros Auxiliares": a listing of the auxiliary
    // tables, to every output chosen.
    void InformesAuxiliares();
    // The SMS pop-up: one item per template, rebuilt each time it opens.
    void CargaMenuSMS();
    void EnviaSMSManual(const QString& titulo);

    // The page the print command works by.
    workshop::PaginaReparacion PaginaActiva() const;

    notify::AvisosReparacion& avisos() { return *avisos_; }

    QToolButton* sbImprimirGrafico = nullptr;
    QToolButton* SpeedButton19 = nullptr;  // grouped receipt
    QToolButton* sbPrintVarios = nullptr;  // "Imprimir Varios Documentos"
    QToolButton* SpeedButton8 = nullptr;   // "Generar PDF"
    QToolButton* SpeedButton23 = nullptr;  // "Enviar SMS"
    QToolButton* sbAlbaranAgencia = nullptr;
    QMenu* pmSMS = nullptr;

    // Tests: the SMS and e-mail roads of the notices (default: the program's).
    static std::function<notify::ServiciosAviso()>& serviciosAviso();

private:
    void construyeBotones();
    workshop::ServiciosImpresion serviciosImpresion();
    TFSelInformeFormato& selector();
    // Posts the order's pending rows, details first; false when there is no order.
    bool guardaPendientes();

    TSAT& sat_;
    const void* conexion_ = nullptr;  // the output's connection this window installed
    std::unique_ptr<notify::AvisosReparacion> avisos_;
    notify::TelefonoEnfocado foco_ = notify::TelefonoEnfocado::Otro;
};

// At the start-up, once the data module and the workflow buttons exist;
// fills the window's key action "Imprimir Formato Gráfico" (Ctrl+G).
void ConectaDocumentos(TSAT& sat);
// Every workflow the window builds: its process and state notices.
void ConectaAvisosVentana(TSAT& sat, ServiciosFlujo& s);

}  // namespace workshop
