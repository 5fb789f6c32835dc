/*
 * Builds the HTTP request for one text message from the gateway's configuration and parameter
 * list, sends it, stores the reply in a file and turns failures into ErrorSMS. EligeTransporte
 * picks a form POST, a GET query or a JSON POST, and PeticionSMS fills the request to match: the
 * message is percent-encoded for the first two and JSON-escaped for the third. EnviaSMS runs the
 * sequence of request, send, store and status check. PeticionSMS itself sends nothing, so a
 * request can be built and inspected alone.
 */
#include "core/sms/gateway.h"

#include "common/program_files.h"
#include "core/utils/folders.h"
#include "platform/files/text_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>

namespace sms {

namespace {

const char* kTelefono = "%TELEFONO%";
const char* kMensaje = "%MENSAJE%";
const char* kUsuario = "%USUARIO%";

// A server written without a scheme is reached over HTTPS.
QString urlDe(const ConfigSMS& c) {
    QString server = c.server.trimmed();
    if (server.isEmpty()) throw ErrorSMS("No se ha configurado el servidor de envío de SMS.");
    if (!server.contains("://")) server = "https://" + server;
    // The action is joined with no separator, so a slash between the two has to come from the
    // configuration.
    return server + c.action.trimmed();
}

// The phone goes into the form or query as it is, as the gateways read it:
// one that would add or cut a parameter is refused instead.
void compruebaTelefono(const QString& telefono) {
    for (const QChar ch : telefono)
        if (QStringLiteral("&=#?%").contains(ch) || ch.unicode() < 32)
            throw ErrorSMS(QString("El teléfono «%1» no es válido para enviar un SMS.").arg(telefono.simplified()));
}

// The value of a form or query parameter: only whole values are replaced.
QString valorParametro(const ParametroSMS& p, const QString& texto, const QString& telefono) {
    if (p.valor == kTelefono) return telefono;
    if (p.valor == kMensaje) return CodificaURL(texto);
    // Any other value goes out exactly as configured, so it must already be encoded for a form or
    // query.
    return p.valor;
}

// A JSON text as it stands inside a string literal (without its quotes).
QString escapaJson(const QString& s) {
    // The array is there because a JSON document holds an array or object, not a bare string. Two
    // bytes are cut at each end: a"b becomes ["a\"b"], 8 bytes, and the middle 4 are a\"b.
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);  // ["..."]
    return QString::fromUtf8(a.mid(2, a.size() - 4));
}

// Fills the placeholders of the body template. Inside a string literal a
// value goes in escaped; outside one it goes in as a whole string, so no
// value can change the shape of the body.
QString rellenaCuerpo(const QString& plantilla, const QList<std::pair<QString, QString>>& valores) {
    // One pass over the template: inserted values are never scanned again, so a message that
    // contains %TELEFONO% keeps it as plain text.
    QString out;
    bool enCadena = false;
    for (int i = 0; i < plantilla.size();) {
        const QChar ch = plantilla[i];
        bool sustituido = false;
        for (const auto& [marca, valor] : valores) {
            if (plantilla.mid(i, marca.size()) == marca) {
                out += enCadena ? escapaJson(valor) : '"' + escapaJson(valor) + '"';
                i += marca.size();
                sustituido = true;
                break;
            }
        }
        if (sustituido) continue;
        // An escaped pair is copied whole, otherwise the quote in \" would flip enCadena and later
        // values would be quoted wrongly.
        if (enCadena && ch == '\\' && i + 1 < plantilla.size()) {
            out += ch;
            out += plantilla[i + 1];
            i += 2;
            continue;
        }
        if (ch == '"') enCadena = !enCadena;
        out += ch;
        ++i;
    }
    return out;
}

QString textoRespuesta(const QByteArray& body) {
    QString t = QString::fromUtf8(body).simplified();
    if (t.size() > 300) t = t.left(300) + "…";
    return t;
}

}  // namespace

TransporteSMS EligeTransporte(const ConfigSMS& c) {
    // ssl wins over get when both are set.
    if (c.ssl) return TransporteSMS::Json;
    if (c.get) return TransporteSMS::Get;
    return TransporteSMS::Formulario;
}

QString CodificaURL(const QString& texto) {
    static const QString reservados = QStringLiteral("#$%&*+/<=>?@[\\]");
    QString out;
    out.reserve(texto.size() * 3);
    for (const QChar ch : texto) {
        const char16_t u = ch.unicode();
        // Codes below 16 are padded to two digits: a line feed (10) gives %0A, and ñ (241) gives
        // %F1.
        if (u == ' ') out += '+';
        else if (reservados.contains(ch) || u < 33 || u > 128)
            out += '%' + QString::number(u, 16).toUpper().rightJustified(2, '0');
        else out += ch;
    }
    return out;
}

QString TextoMemo(const QString& texto) {
    QString t = texto;
    // CRLF is folded first; the other way round it would count as two line breaks. One final break
    // is dropped because the return adds its own: "a\nb" and "a\nb\n" both give "a\r\nb\r\n", and
    // an empty text gives a single "\r\n".
    t.replace("\r\n", "\n").replace('\r', '\n');
    if (t.endsWith('\n')) t.chop(1);
    return t.split('\n').join("\r\n") + "\r\n";
}

net::HttpRequest PeticionSMS(const ConfigSMS& c, const ParametrosSMS& p, const QString& texto,
                             const QString& telefono) {
    net::HttpRequest r;
    r.caFile = c.ficheroCA;
    // An error status must come back as a reply, so that EnviaSMS can store its body and quote it
    // in the exception.
    r.failOnHttpError = false;
    const TransporteSMS t = EligeTransporte(c);
    // JSON needs no such check, since rellenaCuerpo escapes the phone.
    if (t != TransporteSMS::Json) compruebaTelefono(telefono);
    if (t == TransporteSMS::Formulario) {
        r.method = "POST";
        r.url = urlDe(c);
        r.userAgent = "WebPost";
        r.contentType = "application/x-www-form-urlencoded";
        QStringList pares;
        for (const ParametroSMS& par : p.lineas) pares << par.nombre + '=' + valorParametro(par, texto, telefono);
        r.body = files::encodeWindows1252(pares.join('&'));
    } else if (t == TransporteSMS::Get) {
        QStringList pares;
        for (const ParametroSMS& par : p.lineas) pares << par.nombre + '=' + valorParametro(par, texto, telefono);
        r.url = urlDe(c) + '?' + pares.join('&');
        r.accept = "text/html, */*";
        // Any other protocolVersion leaves the request's default version.
        if (c.protocolVersion == 0) r.version = net::HttpVersion::Http10;
        if (c.protocolVersion == 1) r.version = net::HttpVersion::Http11;
    } else {
        const QString usuario = p.valor(kUsuarioSMS);
        const QString plantilla = p.valor(kCuerpoSMS);
        if (plantilla.trimmed().isEmpty())
            throw ErrorSMS("Falta el parámetro «body» con el cuerpo JSON del envío SMS.");
        const QString cuerpo =
            rellenaCuerpo(plantilla, {{kTelefono, telefono}, {kUsuario, usuario}, {kMensaje, texto}});
        // Parsed only to validate; the filled text is what gets sent. The check has to follow the
        // filling, because a template with a placeholder outside quotes is not valid JSON by
        // itself.
        QJsonParseError e;
        QJsonDocument::fromJson(cuerpo.toUtf8(), &e);
        if (e.error != QJsonParseError::NoError)
            throw ErrorSMS(QString("El cuerpo JSON del envío SMS no es válido: %1 (posición %2).")
                               .arg(e.errorString())
                               .arg(e.offset));
        r.method = "POST";
        r.url = urlDe(c);
        r.body = cuerpo.toUtf8();
        r.contentType = "application/json; charset=utf-8";
        r.accept = "application/json";
        r.headers = {{"DSMS-User", usuario}, {"DSMS-Pass", p.valor(kClaveSMS)}};
    }
    return r;
}

QString FicheroRespuestaSMS(TransporteSMS t) {
    if (t == TransporteSMS::Json) return AnadeBarraFinal(GetDirectorioPrograma()) + "_result.txt";
    return utils::GetDirectorioTemporal() + "SMSResult.htm";
}

ResultadoSMS EnviaSMS(const ConfigSMS& c, const ParametrosSMS& p, const QString& texto, const QString& telefono) {
    if (telefono.trimmed().isEmpty()) throw ErrorSMS("No hay teléfono al que enviar el SMS.");
    const net::HttpRequest r = PeticionSMS(c, p, texto, telefono);
    net::HttpResponse reply;
    try {
        reply = net::send(r);
    } catch (const net::Error& e) {
        throw ErrorSMS("No se ha podido enviar el SMS: " + e.message());
    }
    ResultadoSMS out{reply.status, reply.body, FicheroRespuestaSMS(EligeTransporte(c))};
    // Stored before the status check, so a refused send leaves its reply on disk too. Failing to
    // open the file does not raise an error, as the gateway has already answered by then.
    QSaveFile f(out.ficheroRespuesta);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(reply.body);
        f.commit();
    }
    if (reply.status >= 400) {
        const QString motivo = textoRespuesta(reply.body);
        throw ErrorSMS(QString("La pasarela SMS ha rechazado el envío (error %1)%2")
                           .arg(reply.status)
                           .arg(motivo.isEmpty() ? QString(".") : ": " + motivo));
    }
    return out;
}

// Takes configuration and parameters from their readers, then hands over to the overload above.
// Callers of that overload meet the same missing-server error later, in urlDe.
ResultadoSMS EnviaSMS(const QString& texto, const QString& telefono) {
    // Without a server there is no gateway: that is what the user is told,
    // not that its parameter file is missing.
    const ConfigSMS c = LeeConfigSMS();
    if (c.server.trimmed().isEmpty()) throw ErrorSMS("No se ha configurado el servidor de envío de SMS.");
    return EnviaSMS(c, LeeParametrosSMS(), texto, telefono);
}

}  // namespace sms
