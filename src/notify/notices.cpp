/*
 * Builds the SMS and e-mail notices of a repair order and sends them. The order's row is read once
 * into a list of named values, which then supplies the addresses, the keys for looking up other
 * people and the values merged into the templates. Template names come from the process or state
 * row in four fixed positions, and each position stands for one recipient. Free functions prepare
 * Aviso values without sending anything; AvisosReparacion::Envia does the sending, through two
 * replaceable functions. It logs SMS attempts as incidents and gathers failures as text. Set
 * usuario, de and respuesta before sending, since they are read at that moment.
 */
#include "notify/notices.h"

#include "core/mail/dispatch.h"
#include "datamodule/areas/repairs.h"
#include "datamodule/dm.h"
#include "core/mail/templates.h"
#include "core/sms/gateway.h"
#include "platform/db/error.h"
#include "platform/db/query.h"

using namespace sms;

namespace notify {

namespace {

// Position i here must match column i of both column lists in PlantillasAviso: index 2 is
// Depositario, as SMS_DEPOSITARIO and EMAIL_DEPOSITARIO are third. Reordering one side alone would
// send templates to the wrong people.
const Destinatario kOrden[] = {Destinatario::Cliente, Destinatario::Garantia, Destinatario::Depositario,
                               Destinatario::Operario};

// Finds a field by its exact name and returns a reference into the order's list, so the result
// must not outlive that list. A missing column gives a null value instead of an error.
const db::Value& campo(const db::Params& orden, const char* nombre) {
    // Static, because the function returns a reference and a local value would be gone by then.
    static const db::Value nulo;
    for (const auto& [n, v] : orden)
        if (n == QLatin1String(nombre)) return v;
    return nulo;
}

// Runs a one-value lookup whose statement must name its parameter :K. A blank key skips the query,
// so an order without, say, a technician simply gets no address. A missing row and a null column
// both end as an empty string.
QString texto(db::Connection& conn, const char* sql, const QString& clave) {
    if (clave.trimmed().isEmpty()) return {};
    const db::Value v = db::Query::scalar(conn, sql, {{"K", clave}});
    return v.isNull() ? QString() : v.asString().trimmed();
}

}  // namespace

// Used in the error texts of Envia. The return after the switch covers a value outside the
// enumeration.
QString NombreDestinatario(Destinatario d) {
    switch (d) {
    case Destinatario::Cliente: return "Cliente";
    case Destinatario::Garantia: return "Garantia";
    case Destinatario::Depositario: return "Depositario";
    case Destinatario::Operario: return "Operario";
    }
    return {};
}

// This label is stored with the incident, so changing it makes new log entries differ from those
// already saved.
QString EtiquetaSMS(Destinatario d) {
    switch (d) {
    case Destinatario::Cliente: return "ENVIO SMS AL CLIENTE";
    case Destinatario::Garantia: return "ENVIO SMS A LA GARANTIA";
    case Destinatario::Depositario: return "ENVIO SMS AL DEPOSITARIO";
    case Destinatario::Operario: return "ENVIO SMS AL OPERARIO";
    }
    return {};
}

// An empty result means that no order has this number; the sending methods test for that and stop
// without an error.
db::Params CamposReparacion(db::Connection& conn, qint64 numero) {
    db::Query q(conn, "SELECT * FROM REPARACIONES WHERE NUMERO = :N");
    q.setParam("N", numero);
    q.execute();
    db::Params out;
    if (!q.next()) return out;
    const auto& columns = q.columns();
    for (int i = 0; i < int(columns.size()); ++i) out.emplace_back(columns[i].name, q.value(i));
    return out;
}

// Also serves the warranty company and the depositary, which are looked up in CLIENTES by name
// just like a customer. The mobile is taken from TELEFONO2.
QString MovilCliente(db::Connection& conn, const QString& codigo) {
    return texto(conn, "SELECT TELEFONO2 FROM CLIENTES WHERE NOMBRE = :K", codigo);
}

QString EmailCliente(db::Connection& conn, const QString& codigo) {
    return texto(conn, "SELECT EMAIL FROM CLIENTES WHERE NOMBRE = :K", codigo);
}

QString MovilOperario(db::Connection& conn, const QString& operario) {
    return texto(conn, "SELECT TELEFONO2 FROM OPERARIOS WHERE OPERARIO = :K", operario);
}

QString EmailOperario(db::Connection& conn, const QString& operario) {
    return texto(conn, "SELECT EMAIL FROM OPERARIOS WHERE OPERARIO = :K", operario);
}

// The customer's address is read from the order's own row, not from CLIENTES, so it is the one
// noted on that order. The other three are found through a name held in the order: for Depositario
// and Email, the DEPOSITARIO field is the key and EMAIL of the matching CLIENTES row is the
// result.
QString DireccionDestinatario(db::Connection& conn, const db::Params& orden, Destinatario d, Medio m) {
    const bool sms = m == Medio::SMS;
    switch (d) {
    case Destinatario::Cliente: return campo(orden, sms ? "TELEFONO2" : "EMAIL").asString().trimmed();
    case Destinatario::Garantia: {
        const QString c = campo(orden, "EMPRESA_GARANTIA").asString();
        return sms ? MovilCliente(conn, c) : EmailCliente(conn, c);
    }
    case Destinatario::Depositario: {
        const QString c = campo(orden, "DEPOSITARIO").asString();
        return sms ? MovilCliente(conn, c) : EmailCliente(conn, c);
    }
    case Destinatario::Operario: {
        const QString o = campo(orden, "OPERARIO").asString();
        return sms ? MovilOperario(conn, o) : EmailOperario(conn, o);
    }
    }
    return {};
}

// Unlike addresses and template names, the text is not trimmed, so blanks and line ends at its
// edges survive.
QString TextoPlantilla(db::Connection& conn, Medio m, const QString& titulo) {
    const char* sql =
        m == Medio::SMS ? "SELECT TEXTO FROM SMS WHERE TITULO = :K" : "SELECT TEXTO FROM EMAILS WHERE TITULO = :K";
    const db::Value v = db::Query::scalar(conn, sql, {{"K", titulo}});
    return v.isNull() ? QString() : v.asString();
}

// Line breaks are removed before the merge, so this affects the template only, not the values put
// into it. Nothing takes their place: "A\r\nB" becomes "AB", so an SMS template needs its own
// blank at the end of a line.
QString TextoAviso(Medio m, const QString& plantilla, const db::Params& orden) {
    QString t = plantilla;
    if (m == Medio::SMS) t.remove('\n').remove('\r');
    return mail::SustituyeCampos(t, orden);
}

// Table and column names cannot be bound as parameters, so they are picked from literals here and
// only the tag is bound.
QStringList PlantillasAviso(db::Connection& conn, OrigenAviso o, int tag, Medio m) {
    // Fixed texts: only the tag is a parameter.
    const QString columnas = m == Medio::SMS ? "SMS_CLIENTE, SMS_GARANTIA, SMS_DEPOSITARIO, SMS_OPERARIO"
                                             : "EMAIL_CLIENTE, EMAIL_GARANTIA, EMAIL_DEPOSITARIO, EMAIL_OPERARIO";
    const QString tabla = o == OrigenAviso::Proceso ? "PROCESOS" : "ESTADOS";
    db::Query q(conn, QString("SELECT %1 FROM %2 WHERE TAG = :TAG").arg(columnas, tabla));
    q.setParam("TAG", tag);
    q.execute();
    // Starts with four empty names so that callers can index 0 to 3 even when the tag has no row.
    QStringList out{{}, {}, {}, {}};
    if (q.next())
        for (int i = 0; i < 4; ++i) out[i] = q.value(i).isNull() ? QString() : q.value(i).asString().trimmed();
    return out;
}

// Does not check the address: it may come back empty, and the caller or Envia decides what to do
// then.
Aviso AvisoDestinatario(db::Connection& conn, const db::Params& orden, Medio m, const QString& plantilla,
                        Destinatario d) {
    Aviso a;
    a.medio = m;
    a.destino = d;
    a.plantilla = plantilla;
    a.direccion = DireccionDestinatario(conn, orden, d, m);
    a.texto = TextoAviso(m, TextoPlantilla(conn, m, plantilla), orden);
    return a;
}

// Prepares without sending. With only SMS_CLIENTE and EMAIL_OPERARIO filled in, the list holds at
// most two notices, the customer's SMS and then the technician's e-mail, and fewer if an address
// is empty.
QList<Aviso> AvisosCambio(db::Connection& conn, const db::Params& orden, OrigenAviso o, int tag) {
    QList<Aviso> out;
    for (Medio m : {Medio::SMS, Medio::Email}) {
        const QStringList plantillas = PlantillasAviso(conn, o, tag, m);
        for (int i = 0; i < 4; ++i) {
            if (plantillas[i].isEmpty()) continue;
            Aviso a = AvisoDestinatario(conn, orden, m, plantillas[i], kOrden[i]);
            if (!a.direccion.isEmpty()) out << a;
        }
    }
    return out;
}

QList<PlantillaSMS> PlantillasSMS(db::Connection& conn) {
    db::Query q(conn, "SELECT TITULO, DESTINO FROM SMS ORDER BY TITULO");
    q.execute();
    QList<PlantillaSMS> out;
    while (q.next())
        out << PlantillaSMS{q.value(0).asString(), q.value(1).isNull() ? QString() : q.value(1).asString()};
    return out;
}

// Only prepares the message. Its address can be empty, so the caller must check it before sending.
Aviso PreparaSMSManual(db::Connection& conn, const db::Params& orden, const QString& titulo, TelefonoEnfocado foco) {
    const db::Value destino = db::Query::scalar(conn, "SELECT DESTINO FROM SMS WHERE TITULO = :K", {{"K", titulo}});
    Aviso a;
    a.medio = Medio::SMS;
    a.plantilla = titulo;
    a.texto = TextoAviso(Medio::SMS, TextoPlantilla(conn, Medio::SMS, titulo), orden);
    // A null DESTINO counts as "0", and a blank one is also treated as the customer; a value such
    // as "1" selects the technician.
    const QString d = destino.isNull() ? QString("0") : destino.asString().trimmed();
    if (d != "0" && !d.isEmpty()) {
        a.destino = Destinatario::Operario;
        a.direccion = MovilOperario(conn, campo(orden, "OPERARIO").asString());
    } else {
        a.destino = Destinatario::Cliente;
        const char* columna = foco == TelefonoEnfocado::Telefono1 ? "TELEFONO1"
                              : foco == TelefonoEnfocado::Fax     ? "FAX"
                                                                  : "TELEFONO2";
        a.direccion = campo(orden, columna).asString().trimmed();
    }
    return a;
}

// Keeps references to the data module and its connection, so both must outlive this object. Each
// sending function is defaulted on its own: a caller may replace just the SMS one and keep the
// standard e-mail.
AvisosReparacion::AvisosReparacion(TDM& dm, ServiciosAviso servicios)
    : dm_(dm), conn_(dm.DatabaseMAESTROS), servicios_(std::move(servicios)) {
    if (!servicios_.enviaSMS)
        servicios_.enviaSMS = [](const QString& t, const QString& tel) { EnviaSMS(TextoMemo(t), tel); };
    if (!servicios_.enviaCorreo)
        servicios_.enviaCorreo = [](const QString& de, const QString& para, const QString& asunto,
                                    const QString& mensaje, const QString& respuesta) {
            return mail::EnviaCorreo(de, para, asunto, {}, mensaje, respuesta);
        };
}

// Does not catch database errors: Envia turns them into an entry of its result, while RegistraSMS
// lets them reach its caller.
void AvisosReparacion::anota(qint64 numero, Destinatario d, const QString& incidencia) {
    dm_.Reparaciones().GuardaIncidencia(int(numero), kTipoIncidenciaSMS, EtiquetaSMS(d), usuario, incidencia);
}

// Sends nothing. The wording equals that of a successful SMS in Envia, so manual and automatic
// messages read alike in the log.
void AvisosReparacion::RegistraSMS(qint64 numero, Destinatario d, const QString& plantilla) {
    anota(numero, d, QString("Envío SMS %1").arg(plantilla));
}

// Works through the list in order, and a failed message does not stop the next. One SMS sent, one
// refused by the gateway and one without address give enviados 1 and one entry in errores, as the
// last is skipped silently. E-mails are not logged as incidents.
ResultadoAvisos AvisosReparacion::Envia(qint64 numero, const QList<Aviso>& avisos) {
    ResultadoAvisos r;
    for (const Aviso& a : avisos) {
        if (a.direccion.isEmpty()) continue;
        const QString quien = NombreDestinatario(a.destino);
        if (a.medio == Medio::SMS) {
            QString fallo;
            try {
                servicios_.enviaSMS(a.texto, a.direccion);
            } catch (const ErrorSMS& e) {
                fallo = e.message();
            }
            // The log says what happened: a failed send is marked as such.
            try {
                anota(numero, a.destino,
                      fallo.isEmpty() ? QString("Envío SMS %1").arg(a.plantilla)
                                      : QString("Envío SMS %1 FALLIDO").arg(a.plantilla));
            } catch (const db::Error& e) {
                r.errores << QString("No se ha podido anotar el envío SMS «%1»: %2").arg(a.plantilla, e.what());
            }
            // Only the sending decides the count: an SMS that left but could not be logged adds 1
            // to enviados and also one line to errores.
            if (fallo.isEmpty()) ++r.enviados;
            else r.errores << QString("SMS «%1» a %2 (%3): %4").arg(a.plantilla, quien, a.direccion, fallo);
        } else {
            if (servicios_.enviaCorreo(de, a.direccion, kAsuntoAviso, a.texto, respuesta)) ++r.enviados;
            else
                r.errores
                    << QString("No se ha podido enviar el e-mail «%1» a %2 (%3).").arg(a.plantilla, quien, a.direccion);
        }
    }
    return r;
}

// Recipients without a template are dropped here; those without an address are left for Envia to
// skip.
ResultadoAvisos AvisosReparacion::envia(qint64 numero, OrigenAviso o, int tag, Medio m) {
    const db::Params orden = CamposReparacion(conn_, numero);
    if (orden.empty()) return {};
    QList<Aviso> avisos;
    const QStringList plantillas = PlantillasAviso(conn_, o, tag, m);
    for (int i = 0; i < 4; ++i)
        if (!plantillas[i].isEmpty()) avisos << AvisoDestinatario(conn_, orden, m, plantillas[i], kOrden[i]);
    return Envia(numero, avisos);
}

// This and the next three methods only fix the origin and the medium for envia.
ResultadoAvisos AvisosReparacion::EnviaSMSProceso(qint64 n, int tag) {
    return envia(n, OrigenAviso::Proceso, tag, Medio::SMS);
}
ResultadoAvisos AvisosReparacion::EnviaSMSEstado(qint64 n, int tag) {
    return envia(n, OrigenAviso::Estado, tag, Medio::SMS);
}
ResultadoAvisos AvisosReparacion::EnviaEmailProceso(qint64 n, int tag) {
    return envia(n, OrigenAviso::Proceso, tag, Medio::Email);
}
ResultadoAvisos AvisosReparacion::EnviaEmailEstado(qint64 n, int tag) {
    return envia(n, OrigenAviso::Estado, tag, Medio::Email);
}

// The e-mails are tried even when SMS failed, and both results are added together. The order is
// read again for the second round.
ResultadoAvisos AvisosReparacion::AvisaCambio(qint64 numero, OrigenAviso o, int tag) {
    ResultadoAvisos r = envia(numero, o, tag, Medio::SMS);
    r.suma(envia(numero, o, tag, Medio::Email));
    return r;
}

// Bypasses the process and state tables: the caller names the template and the recipient directly.
ResultadoAvisos AvisosReparacion::EnviaSMSDestinatario(qint64 numero, const QString& plantilla, Destinatario d) {
    const db::Params orden = CamposReparacion(conn_, numero);
    if (orden.empty()) return {};
    return Envia(numero, {AvisoDestinatario(conn_, orden, Medio::SMS, plantilla, d)});
}

ResultadoAvisos AvisosReparacion::EnviaEmailDestinatario(qint64 numero, const QString& plantilla, Destinatario d) {
    const db::Params orden = CamposReparacion(conn_, numero);
    if (orden.empty()) return {};
    return Envia(numero, {AvisoDestinatario(conn_, orden, Medio::Email, plantilla, d)});
}

}  // namespace notify
