#pragma once
// One SMS through the gateway of the settings: an HTML form post, an HTTP
// GET with the parameters in the query, or a JSON post with the gateway's
// user and password in headers. Every transport verifies the server's
// certificate; a failure of any of them is an ErrorSMS.

#include "core/sms/settings.h"
#include "platform/net/http.h"

#include <QByteArray>
#include <QString>

namespace sms {

enum class TransporteSMS { Formulario, Get, Json };
TransporteSMS EligeTransporte(const ConfigSMS& c);

// How form bodies and query strings carry the message, as the gateways
// expect it: a blank as "+"; "#$%&*+/<=>?@[\]" as "%" and two hex digits;
// the rest of "!" to code 128 as it is; every other character as "%" and
// its UTF-16 code in hex (ñ "%F1", € "%20AC").
QString CodificaURL(const QString& texto);

// The text as the send window's memo gives it: its lines joined by line
// breaks (CR LF), with one after the last line.
QString TextoMemo(const QString& texto);

// The request that sends `texto` to `telefono`; ErrorSMS for settings that
// cannot make one (no server, a JSON body that is not JSON).
net::HttpRequest PeticionSMS(const ConfigSMS& c, const ParametrosSMS& p, const QString& texto, const QString& telefono);

struct ResultadoSMS {
    int estado = 0;            // the HTTP status of the reply
    QByteArray respuesta;      // the reply's body
    QString ficheroRespuesta;  // where it was saved
};

// Where the reply of that transport is saved: "SMSResult.htm" in the
// temporary folder, "_result.txt" (JSON) in the program folder.
QString FicheroRespuestaSMS(TransporteSMS t);

// Sends `texto` (already as the memo gives it) and saves the reply. An
// error status of the gateway is an ErrorSMS with the gateway's own words.
ResultadoSMS EnviaSMS(const ConfigSMS& c, const ParametrosSMS& p, const QString& texto, const QString& telefono);
// The same with the settings files of the program folder.
ResultadoSMS EnviaSMS(const QString& texto, const QString& telefono);

}  // namespace sms
