#pragma once
// The repair list of the main window: its grid over the list query
// (DM.QRep), the rebuild from the filter controls, the pictures and
// colours of its rows, the sort column, the user's column widths and the
// drag of a repair number out as text. The window owns the filter
// controls and hands them over; the list reads them at each rebuild.

#include "workshop/process_buttons.h"
#include "workshop/repair_list.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMimeData;
class QWidget;
class TDM;

namespace ui {
class DataGrid;
class DatasetModel;
class ToggleButtonPanel;
}  // namespace ui

namespace workshop {

struct ControlesLista {
    QWidget* PanelFiltro = nullptr;  // the process filter toggles (property "tag")
    ui::ToggleButtonPanel* sbFiltroEstados = nullptr;
    QComboBox* cbOperarios = nullptr;     // 0 all, 1 unassigned, then technicians
    QComboBox* cbFiltroOrigen = nullptr;  // 0 all, 1 without origin, then origins
    QLineEdit* eNumeroReparaciones = nullptr;
    QLineEdit* eDiasReparaciones = nullptr;
    QCheckBox* cbAplicarFiltroAvanzado = nullptr;
    QComboBox *cbFiltroCliente = nullptr, *cbFiltroEmpresaGarantia = nullptr, *cbFiltroMarca = nullptr,
              *cbFiltroTipo = nullptr, *cbFiltroModelo = nullptr, *cbFiltroAgencia = nullptr;
    QCheckBox *cbFiltroNoGarantia = nullptr, *cbFiltroGarantia = nullptr, *cbFiltroReclamacion = nullptr;
    QWidget* ImgBloqueado = nullptr;  // shown while a search by number holds the list
};

class PanelReparaciones : public QObject {
    Q_OBJECT
public:
    PanelReparaciones(TDM& dm, ControlesLista controles, QWidget* parent);
    ~PanelReparaciones() override;

    ui::DataGrid* DBGrid1() const { return grid_; }

    // The settings of the run: the select part, the order, the user and
    // the user's own restriction.
    QString sqlListado;
    bool descendente = false;
    QString usuario;
    QString filtroUsuario;
    std::function<QDate()> hoy;

    // Pictures of the list from the process and state tables.
    void AsignaImagenes(const TablasTaller& tablas);

    // Rebuilds and reopens the list from the controls. False when a filter
    // was refused or the database failed; the user has been told and the
    // list stays closed.
    bool RefresoReparaciones();
    // The same, standing on order `numero` afterwards (a saved order);
    // false also when the filters leave that order out of the list.
    bool RefresoReparacionesEn(int numero);
    // The parts of the rebuild, for the searches and tests.
    FiltrosLista LeeFiltros() const;
    QString BotonesPulsados() const;
    QString BotonesEstadosPulsados() const;

    // The searches' extra filter (text as handed over); empty clears it.
    void setFiltroExtra(const QString& f) { filtroExtra_ = f; }
    QString filtroExtra() const { return filtroExtra_; }
    // Opens the list on a search's own condition, keeping the user's restriction.
    bool AbreBusqueda(const db::Condition& condicion);

    int columnaOrden() const { return columnaOrden_; }
    void setColumnaOrden(int c) { columnaOrden_ = c; }

    // The user's column widths (PARAMETROS_PANEL).
    void CargaConfiguracionPanel();
    void AplicaConfiguracionPanel();
    void Guardar();
    void Resetear();
    const QStringList& anchos() const { return anchos_; }

    // Tests: receives the dragged data instead of a system drag (owns it).
    std::function<void(QMimeData*)> iniciaArrastre;

    // The columns a written condition may name.
    const QStringList& columnas();
    // The filter controls read at each rebuild; those made later join here.
    ControlesLista& controles() { return c_; }

signals:
    // A title click asks for a rebuild (the window refreshes the repair dataset).
    void reconstruir();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool reconstruye(int numero);
    bool abre(const ConsultaLista& c, int cap, int numero);
    void arrastra();

    TDM& dm_;
    ControlesLista c_;
    ui::DataGrid* grid_;
    ui::DatasetModel* modelo_;
    QString filtroExtra_;
    int columnaOrden_ = 2;
    QStringList anchos_;
    QStringList columnas_;
    QHash<int, QPixmap> imagenEstado_, imagenProceso_;
    QPoint inicioArrastre_;
};

}  // namespace workshop
