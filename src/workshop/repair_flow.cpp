/*
 * Applies the process, state and technician buttons to the current repair order. Each button
 * handler puts the order in edit, writes its fields, posts, and only then calls the services that
 * send notices or refresh the window. CambiaProceso also fills the dates that go with a process
 * and can run the order's line rules again. Services that are not set are skipped.
 */
#include "workshop/repair_flow.h"

#include "core/utils/processes.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/messages.h"

#include <QDate>

namespace workshop {

FlujoReparacion::FlujoReparacion(db::Dataset& reparacion, db::Dataset* lineas, ServiciosFlujo servicios,
                                 AjustesFlujo ajustes)
    : hoy([] { return QDate::currentDate(); }),
      rep_(reparacion),
      lineas_(lineas),
      s_(std::move(servicios)),
      a_(std::move(ajustes)) {}

void FlujoReparacion::editaSiHaceFalta() {
    if (!rep_.isEditing()) rep_.edit();
}

void FlujoReparacion::PulsaProceso(int tag, db::Dataset* navegador) {
    // Pending changes in another dataset are settled before the order changes; if they cannot be
    // saved they are discarded without a message. An edit open on the order itself is left for
    // CambiaProceso to post.
    if (navegador && navegador != &rep_ && navegador->isEditing()) {
        try {
            navegador->post();
        } catch (const std::exception&) {
            navegador->cancel();
        }
    }
    if (tag < utils::Proceso::Resguardo || tag > utils::Proceso::ReparacionDomicilio) return;
    if (ui::Messages::askYes(QStringLiteral("¿Cambiar Estado?"))) CambiaProceso(tag);
    // These run whatever the answer was, even when the process stayed as it was.
    if (s_.CambioNumero) s_.CambioNumero();
    if (s_.Refresca) s_.Refresca();
}

bool FlujoReparacion::CambiaProceso(int p) {
    // Read before the field is overwritten, because the line pass after the post depends on the
    // process being left.
    const int anterior = int(rep_["PROCESO"].asInt());
    editaSiHaceFalta();
    rep_["PROCESO"].setAsInt(p);
    if (p == utils::Proceso::Presupuestar) rep_["PRESUPUESTAR"].setAsString("S");
    if (p == utils::Proceso::Facturar && s_.BorraSeries) s_.BorraSeries(int(rep_["NUMERO"].asInt()));
    if (p == utils::Proceso::Entregadas) {
        rep_["F_ENTREGA"].setValue(db::Value(hoy()));
        rep_["SITUACION_ALMACEN"].setAsString("");
    }
    if ((p == utils::Proceso::Presupuestar || p == utils::Proceso::Reparar ||
         p == utils::Proceso::ReparacionDomicilio) &&
        rep_["F_ENTRADA"].isNull()) {
        // An entry date already present is kept. Setting 1 takes today, 2 copies F_AVISO, and
        // other values leave the date empty.
        if (a_.FechaEntradaDonde == 1) rep_["F_ENTRADA"].setValue(db::Value(hoy()));
        else if (a_.FechaEntradaDonde == 2) rep_["F_ENTRADA"].setValue(rep_["F_AVISO"].value());
    }
    // The pre-save rule may keep the old process (a critical alert); it says so itself.
    rep_.post();

    if (anterior == utils::Proceso::PendienteMaterial && lineas_ && lineas_->isActive()) {
        // The line rules depend on the order's process: run them again.
        lineas_->first();
        // An edit and post without changes is enough to run the rules of the lines marked "R". It
        // has to follow the order's post, so that they meet the process as saved.
        while (!lineas_->eof()) {
            if ((*lineas_)["DESCONTAR"].asString() == "R") {
                lineas_->edit();
                lineas_->post();
            }
            lineas_->next();
        }
    }
    // The field is read again because the post may have kept the old process; notices go out only
    // for a change that held.
    const bool cambiado = rep_["PROCESO"].asInt() == p;
    if (cambiado && s_.EnviaAvisosProceso) s_.EnviaAvisosProceso(p);
    return cambiado;
}

void FlujoReparacion::EfectosCambioEstado(int s) {
    try {
        if (a_.EstadosCambioEnDomicilio.contains(QString::number(s)))
            rep_["ENTREGA_EN_DOMICILIO"].setValue(db::Value(true));
        int n = 0;
        // GetNumero stands last so that a number is requested only when the state matches and NIF
        // is empty. It is padded with zeros to nine digits: 123 becomes "000000123".
        if (s == a_.EstadoCanjeETCODomicilio && rep_["NIF"].asString().isEmpty() && s_.GetNumero &&
            s_.GetNumero("NIF", n))
            rep_["NIF"].setAsString(QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')));
    } catch (const std::exception&) {
        // The state is saved all the same.
    }
}

void FlujoReparacion::PulsaEstado(int s) {
    editaSiHaceFalta();
    rep_["ESTADO"].setAsInt(s);
    // Has to run between the edit and the post, since it writes further fields of the same row.
    EfectosCambioEstado(s);
    rep_.post();
    // "<ninguno>" has no row of its own and no notices.
    if (a_.ConfirmarSMSMAILEstados && s != 0 && s_.EnviaAvisosEstado) {
        // The user is asked only when ConfirmacionEnvio is set and returns true for this state;
        // otherwise the notices go out without a question.
        const bool pregunta = a_.ConfirmacionEnvio && a_.ConfirmacionEnvio(s);
        if (!pregunta || ui::Messages::askYes(QStringLiteral("¿Enviar comunicación al cliente?")))
            s_.EnviaAvisosEstado(s);
    }
    if (s_.Refresca) s_.Refresca();
}

void FlujoReparacion::PulsaOperario(const QString& operario) {
    editaSiHaceFalta();
    // An empty name takes the technician off the order by clearing the field, not by storing an
    // empty text.
    if (operario.isEmpty()) rep_["OPERARIO"].clear();
    else rep_["OPERARIO"].setAsString(operario);
    rep_.post();
    if (s_.Refresca) s_.Refresca();
}

}  // namespace workshop
