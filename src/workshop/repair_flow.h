#pragma once
// Moving the current repair order through processes, states and
// technicians, as the main window's buttons do. Works on the repair
// dataset; the order's pre-save rules (history rows, the alert check that
// may refuse a process change) run in its post. What belongs to other
// areas (serial numbers, counters, notices, the editing pages) comes in
// through ServiciosFlujo.

#include <QDate>
#include <QString>

#include <functional>

namespace db {
class Dataset;
}

namespace workshop {

struct ServiciosFlujo {
    std::function<void(int numero)> BorraSeries;  // releases the order's line serials
    std::function<bool(const QString& contador, int& n)> GetNumero;
    std::function<void(int proceso)> EnviaAvisosProceso;  // SMS, then e-mail
    std::function<void(int estado)> EnviaAvisosEstado;
    std::function<void()> CambioNumero;  // the editing pages follow the order
    std::function<void()> Refresca;      // refresh of the repair dataset (list rebuild)
};

struct AjustesFlujo {
    int FechaEntradaDonde = 0;         // 1 today, 2 the notice date
    QString EstadosCambioEnDomicilio;  // states that mean delivery at home
    int EstadoCanjeETCODomicilio = 0;  // state that gives the order a tax number
    bool ConfirmarSMSMAILEstados = false;
    std::function<bool(int estado)> ConfirmacionEnvio;  // ESTADOS.CONFIRMACION_ENVIO
};

class FlujoReparacion {
public:
    // `reparacion`: the repair dataset; `lineas`: its repair lines (may be null).
    FlujoReparacion(db::Dataset& reparacion, db::Dataset* lineas, ServiciosFlujo servicios, AjustesFlujo ajustes);

    // A process button: posts the navigator's other dataset first (a failed
    // post is cancelled silently), asks "¿Cambiar Estado?" and, on Yes,
    // changes the process; the list is refreshed whatever the answer.
    void PulsaProceso(int tag, db::Dataset* navegador = nullptr);
    // The process change with its side effects; returns whether the saved
    // order ends in process `proceso`.
    bool CambiaProceso(int proceso);
    // A state button: the state, its side effects, the post, the notices.
    void PulsaEstado(int estado);
    void EfectosCambioEstado(int estado);
    // A technician button; an empty name clears the technician.
    void PulsaOperario(const QString& operario);

    // Tests: today's date.
    std::function<QDate()> hoy;

private:
    void editaSiHaceFalta();

    db::Dataset& rep_;
    db::Dataset* lineas_;
    ServiciosFlujo s_;
    AjustesFlujo a_;
};

}  // namespace workshop
