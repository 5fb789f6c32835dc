#pragma once
// The notices of a repair order: when it reaches a process or receives a
// state, each recipient named by that process or state (customer, warranty
// company, depositary, technician) gets its SMS and e-mail template filled
// with the order's fields. Every SMS sent is logged as an incident "98" of
// the order through the data module's incident log. Failures are
// collected, never hidden, and do not stop the notices to the other
// recipients.

#include "platform/db/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDM;
namespace db {
class Connection;
}

namespace notify {

enum class Destinatario { Cliente, Garantia, Depositario, Operario };
enum class Medio { SMS, Email };
enum class OrigenAviso { Proceso, Estado };

QString NombreDestinatario(Destinatario d);  // "Cliente", "Garantia", "Depositario", "Operario"
QString EtiquetaSMS(Destinatario d);         // "ENVIO SMS AL CLIENTE", ...

// One message to send.
struct Aviso {
    Medio medio = Medio::SMS;
    Destinatario destino = Destinatario::Cliente;
    QString plantilla;  // TITULO of SMS or EMAILS
    QString direccion;  // mobile number or e-mail address; empty: not sent
    QString texto;      // merged with the order
};

// The order's fields (one row of REPARACIONES) in column order; empty when
// there is no such order.
db::Params CamposReparacion(db::Connection& conn, qint64 numero);

// Addresses of the recipients; empty when the record is missing.
QString MovilCliente(db::Connection& conn, const QString& codigo);
QString EmailCliente(db::Connection& conn, const QString& codigo);
QString MovilOperario(db::Connection& conn, const QString& operario);
QString EmailOperario(db::Connection& conn, const QString& operario);
QString DireccionDestinatario(db::Connection& conn, const db::Params& orden, Destinatario d, Medio m);

// TEXTO of the template (SMS or EMAILS); empty when none has that title.
QString TextoPlantilla(db::Connection& conn, Medio m, const QString& titulo);
// SMS text: line feeds and carriage returns removed, then merged. E-mail
// text: merged, lines kept.
QString TextoAviso(Medio m, const QString& plantilla, const db::Params& orden);

// The template names of a process or state tag: {customer, warranty,
// depositary, technician}; four empty names when the tag has no row.
QStringList PlantillasAviso(db::Connection& conn, OrigenAviso o, int tag, Medio m);

// The messages a process or state gives the order, SMS first, then
// e-mails, each in recipient order; recipients without template or
// address are left out.
QList<Aviso> AvisosCambio(db::Connection& conn, const db::Params& orden, OrigenAviso o, int tag);
Aviso AvisoDestinatario(db::Connection& conn, const db::Params& orden, Medio m, const QString& plantilla,
                        Destinatario d);

struct ServiciosAviso {
    // Sends one SMS, silently; throws ErrorSMS. Default: the gateway of the settings.
    std::function<void(const QString& texto, const QString& telefono)> enviaSMS;
    // Sends one e-mail; false when it did not leave. Default: mail::EnviaCorreo.
    std::function<bool(const QString& de, const QString& para, const QString& asunto, const QString& mensaje,
                       const QString& respuesta)>
        enviaCorreo;
};

struct ResultadoAvisos {
    int enviados = 0;
    QStringList errores;  // Spanish, one a failed message
    void suma(const ResultadoAvisos& o) {
        enviados += o.enviados;
        errores += o.errores;
    }
};

// Sends the order's notices, reading on the data module's connection and
// logging through TDM::GuardaIncidencia. `usuario` signs the incidents;
// `de` and `respuesta` are the e-mails' sender and reply-to.
class AvisosReparacion {
public:
    explicit AvisosReparacion(TDM& dm, ServiciosAviso servicios = {});

    QString usuario;
    QString de;
    QString respuesta;

    ResultadoAvisos Envia(qint64 numero, const QList<Aviso>& avisos);

    ResultadoAvisos EnviaSMSProceso(qint64 numero, int tag);
    ResultadoAvisos EnviaSMSEstado(qint64 numero, int tag);
    ResultadoAvisos EnviaEmailProceso(qint64 numero, int tag);
    ResultadoAvisos EnviaEmailEstado(qint64 numero, int tag);
    // All SMS of the process or state first, then all its e-mails.
    ResultadoAvisos AvisaCambio(qint64 numero, OrigenAviso o, int tag);
    ResultadoAvisos EnviaSMSDestinatario(qint64 numero, const QString& plantilla, Destinatario d);
    ResultadoAvisos EnviaEmailDestinatario(qint64 numero, const QString& plantilla, Destinatario d);

    // A manual SMS sent by the user: logs the incident of its template.
    void RegistraSMS(qint64 numero, Destinatario d, const QString& plantilla);

private:
    ResultadoAvisos envia(qint64 numero, OrigenAviso o, int tag, Medio m);
    void anota(qint64 numero, Destinatario d, const QString& incidencia);
    TDM& dm_;
    db::Connection& conn_;
    ServiciosAviso servicios_;
};

// The manual SMS of the main window's SMS menu: one item per template.
struct PlantillaSMS {
    QString titulo;
    QString destino;  // "0" customer, otherwise technician
};
QList<PlantillaSMS> PlantillasSMS(db::Connection& conn);

// Which of the order's numbers the user clicked into before choosing.
enum class TelefonoEnfocado { Otro, Telefono1, Fax };

// The template's text merged with the order, and the number: the
// technician's mobile for a technician's template; for a customer's, the
// order's TELEFONO1 or FAX when that edit has the focus, else TELEFONO2.
Aviso PreparaSMSManual(db::Connection& conn, const db::Params& orden, const QString& titulo, TelefonoEnfocado foco);

inline const char* kTipoIncidenciaSMS = "98";
inline const char* kAsuntoAviso = "Información reparación";

}  // namespace notify
