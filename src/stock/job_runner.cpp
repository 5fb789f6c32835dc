/*
 * Runs a stock job on the calling thread under a cancellable progress window and reduces its
 * outcome to a FinTrabajo. The job reports through two callbacks: one restarts the bar for a new
 * stage, the other moves it and answers whether to go on.
 */
#include "stock/job_runner.h"

#include "platform/ui/messages.h"
#include "platform/ui/progress_window.h"

#include <QLabel>

namespace stock {

FinTrabajo EjecutaTrabajo(QWidget* ventana, const QString& titulo, QLabel* etiqueta,
                          const std::function<void(const Avance&)>& trabajo,
                          const std::function<void(const QString&)>& alEmpezarEtapa) {
    ui::ProgressWindow progreso(titulo, ventana);
    progreso.setCancellable(true);
    progreso.start(0);
    Avance avance;
    avance.etapa = [&](const QString& texto, int unidades) {
        if (etiqueta) etiqueta->setText(texto);
        if (alEmpezarEtapa) alEmpezarEtapa(texto);
        progreso.setText(texto);
        progreso.setMaximum(unidades);
        progreso.setValue(0);
        progreso.refresh();
    };
    avance.avanza = [&](int hechas) {
        progreso.setValue(hechas);
        return !progreso.cancelled();
    };
    bool parado = false;
    const bool ok = ui::guard([&] {
        // Catching the stop inside the guard keeps it from being shown as an error; the guard then
        // sees a normal return, so parado must be tested before ok.
        try {
            trabajo(avance);
        } catch (const JobParado&) {
            parado = true;
        }
    });
    progreso.finish();
    if (parado) {
        ui::Messages::information(QStringLiteral("Proceso detenido: no se ha cambiado nada."));
        return FinTrabajo::Parado;
    }
    return ok ? FinTrabajo::Hecho : FinTrabajo::Fallo;
}

}  // namespace stock
