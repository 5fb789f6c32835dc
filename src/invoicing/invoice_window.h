#pragma once
// The sales invoice window ("Facturas de Venta"): the data module's invoice
// header, its lines and its due dates, with numbering by series, the
// customer and article lookups, closing and printing, the tickets inside
// one invoice and the shortcuts into the other sales windows.
//
// A new invoice takes its number from the series counter when it is first
// saved, so leaving the series field, changing the series or cancelling
// the new invoice uses no number.

#include "documents/frame.h"
#include "platform/db/dataset.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TDM;
class TFSelInformeFormato;

namespace db {
class DataSource;
}

namespace ui {
class DataGrid;
class DataWindowKeys;
class DbComboBox;
class DbEdit;
class DbNavigator;
}  // namespace ui

namespace dm {
class CambioPendiente;
}

namespace invoicing {

class TFFacturas : public documents::MarcoDocumento {
    Q_OBJECT
public:
    explicit TFFacturas(TDM& dm, QWidget* parent = nullptr);
    ~TFFacturas() override;

    // Entry points; each returns the modal result.
    int Muestra(const QString& Ser, int Num);
    int CreaContado();
    int CreaFacturaCliente(const QString& Cliente);
    // The bill portfolio on the invoice's customer and first bill.
    void MuestraEfectos();

    // Toolbar and menu actions (errors reach the user).
    void ImprimeGrafico();
    void ImprimeTexto();  // "Imprimir Formato Texto": a range of invoices with a template of theirs
    void Recalcula();
    void NuevoCliente();
    void BuscaCliente() { CargaParte(); }
    void AlbaranAgencia();
    void MuestraCliente();
    void MuestraCaja();
    void MuestraSeguimiento();
    void RegistraIncidencia();
    void MuestraAlbaranAgencia();
    void MuestraArticulo();

    // The tickets inside the invoice.
    void ActivaTickets(bool activo);
    void NuevoTicket();
    void PrimerTicket();
    void TicketAnterior();
    void TicketSiguiente();
    void UltimoTicket();
    void BuscaTicket();
    int numeroTicket() const;
    void fijaTicket(int numero);
    bool modoTicket() const;

    // Parts of the window, for the program's tests.
    ui::DbEdit* edit(const QString& columna) const;
    ui::DbComboBox* combo(const QString& columna) const;
    QCheckBox* marca(const QString& columna) const;
    ui::DataGrid* lineas() const { return gridLineas(); }
    ui::DataGrid* vencimientos() const { return gridVencimientos(); }
    QLineEdit* edicionTicket() const { return eTicket_; }
    QLineEdit* totalTicket() const { return eTotalTicket_; }
    QWidget* panelTotales() const { return panelTotales_; }
    QLabel* etiquetaEmail() const { return lbEmail_; }
    QMenu* menuOpciones() const { return menuOpciones_; }

protected:
    void showEvent(QShowEvent* e) override;
    // The invoice's pending line, due date and header saved as leaving would save them.
    void guardaAlSalir() override { guardaPendientes(); }
    // The tickets' state given back, the window's rules off the datasets.
    void alCerrar() override;
    // The header's close rule saves what is pending; what it refuses is dropped.
    void cierraCabecera() override;
    QString preguntaElimina(const db::Dataset& d, bool teclado) const override;
    void elimina(db::Dataset& d) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void trasCargarParte() override { trasMover(); }

private:
    void construye();
    QWidget* barra();
    QWidget* cabecera();
    QWidget* grupoTicket();
    QWidget* totales();
    void abre();
    void nuevaFactura();
    void trasMover();
    void salidaCampo(ui::DbEdit* e);
    void salidaColumna(const QString& campo);
    void compruebaStock(db::Dataset& L);
    void cargaDisenoLineas();
    void filtraTicket();
    void refrescaTotalTicket();
    int ticketExtremo(bool mayor) const;
    bool posiciona(const QString& serie, int numero);
    void guardaPendientes();
    db::Dataset& F() const { return *facturas_; }

    db::Dataset* facturas_;
    db::Dataset* vencimientos_;
    db::DataSource* origen_;
    bool crear_ = false;
    QString clienteCrear_;
    db::ScopedHandler alMover_, alInsertar_, numeroAlGuardar_, stockLinea_, numeroGuardado_, numeroDevuelto_,
        cambioBruto_;
    // A new invoice's save: its number and its header in one transaction.
    std::unique_ptr<dm::CambioPendiente> guardado_;
    // The new invoice saved in this window that has no line saved yet.
    QString sinLineasSerie_;
    int sinLineasNumero_ = 0;
    db::ScopedHandler lineaGuardada_, lineaFallida_;
    QWidget* panelTotales_ = nullptr;
    QLabel* lbEmail_ = nullptr;
    QToolButton* sbImportar_ = nullptr;
    QToolButton* sbBarras_ = nullptr;
    QToolButton* sbTickets_ = nullptr;
    QLineEdit* eTicket_ = nullptr;
    QLineEdit* eTotalTicket_ = nullptr;
    QMenu* menuOpciones_ = nullptr;
};

}  // namespace invoicing
