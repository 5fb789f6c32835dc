/*
 * Asks the distance-matrix service for the driving distance between two Spanish towns and returns
 * it in kilometres. The settings come from an installed source or from the settings store;
 * CalculaDistancia builds the request from them and LeeMetrosDistancia picks the metres out of the
 * XML reply. A network error and a reply without a distance both give 0.
 */
#include "core/utils/distance.h"

#include "core/utils/money.h"

#include "platform/net/http.h"
#include "platform/os/settings_store.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace utils {

namespace {
// A static local is built on first use, so a source can be installed from other static
// initializers whatever their order.
std::function<AjustesDistancia()>& fuente() {
    static std::function<AjustesDistancia()> f;
    return f;
}
}  // namespace

void instalaAjustesDistancia(std::function<AjustesDistancia()> f) { fuente() = std::move(f); }

AjustesDistancia ajustesDistancia() {
    if (fuente()) return fuente()();
    AjustesDistancia a;
    a.servidor = os::readSetting("ServidorDistancias", a.servidor);
    a.clave = os::readSetting("ClaveDistancias");
    return a;
}

bool LeeMetrosDistancia(const QByteArray& xml, double& metros) {
    static const QStringList wanted{"row", "element", "distance", "value"};
    QXmlStreamReader r(xml);
    QStringList path;
    // Malformed XML ends the loop as well, because atEnd() turns true on a parse error.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.name().toString();
            // The root element has any name; only the four levels below it must match, so a
            // "value" under "duration" is passed over.
            if (path.size() == 5 && path.mid(1) == wanted) {
                bool ok = false;
                const double v = r.readElementText().trimmed().toDouble(&ok);
                if (!ok) return false;
                metros = v;
                return true;
            }
        } else if (r.isEndElement()) {
            path.removeLast();
        }
    }
    return false;
}

double CalculaDistancia(const AjustesDistancia& a, const QString& origen, const QString& destino, int decimales) {
    // Final slashes are cut because the path added below starts with one.
    QString base = a.servidor.trimmed();
    while (base.endsWith('/')) base.chop(1);
    const QString url = base + "/maps/api/distancematrix/xml?origins=" + net::urlEncode(origen + " Spain") +
                        "&destinations=" + net::urlEncode(destino + " Spain") +
                        "&mode=driving&sensor=false&key=" + net::urlEncode(a.clave);
    net::HttpRequest request;
    request.url = url;
    request.timeoutMs = 20000;
    double metros = 0;
    try {
        if (!LeeMetrosDistancia(net::send(request).body, metros)) return 0;
    } catch (const net::Error&) {
        return 0;
    }
    // For example, 2500 metres with 0 decimals is 2.5 and gives 2, the even neighbour.
    return RedondeaPar(metros / 1000, decimales);
}

double CalculaDistancia(const QString& origen, const QString& destino, int decimales) {
    return CalculaDistancia(ajustesDistancia(), origen, destino, decimales);
}

}  // namespace utils
