#pragma once
// Road distance between two towns from the distance-matrix service.

#include <QString>

#include <functional>

namespace utils {

struct AjustesDistancia {
    QString servidor = "https://maps.googleapis.com";  // scheme and host of the service
    QString clave;                                     // the service key
};

// The settings come from the settings store ("ServidorDistancias",
// "ClaveDistancias") unless a source is installed.
void instalaAjustesDistancia(std::function<AjustesDistancia()> fuente);
AjustesDistancia ajustesDistancia();

// Kilometres by road, halves rounded to the even neighbour; 0 when the
// service cannot say.
double CalculaDistancia(const QString& origen, const QString& destino, int decimales);
double CalculaDistancia(const AjustesDistancia& ajustes, const QString& origen, const QString& destino, int decimales);

// The metres of the first route in a reply of the service; false when the
// reply has none.
bool LeeMetrosDistancia(const QByteArray& xml, double& metros);

}  // namespace utils
