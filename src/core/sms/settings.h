#pragma once
// The SMS gateway's settings: "ConfigSMS.INI" (server, path, transport) and
// "ConfigSMS.csv" (the request's parameters as name=value pairs), both in
// the program folder.

#include "platform/base/error.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace sms {

// A failed SMS step; message() is Spanish, fit to show the user.
class ErrorSMS : public base::Error {
public:
    using base::Error::Error;
};

// Section POST of ConfigSMS.INI.
struct ConfigSMS {
    QString server;           // SERVER
    QString action;           // ACTION
    bool get = false;         // GET
    bool ssl = false;         // SSL: the JSON transport, wins over GET
    int protocolVersion = 1;  // ProtocolVersion of GET: 0 HTTP 1.0, 1 HTTP 1.1, other: the client's own
    bool resultado = false;   // RESULTADO: keep the send window open showing the reply
    QString ficheroCA;        // CAFILE: extra trusted certificates (PEM); the system store when empty
};

QString FicheroConfigSMS();      // "<programa>/ConfigSMS.INI"
QString FicheroParametrosSMS();  // "<programa>/ConfigSMS.csv"

// A missing file or key gives the defaults.
ConfigSMS LeeConfigSMS(const QString& fichero = FicheroConfigSMS());
// Writes the keys, keeping the rest of the file; ErrorSMS when it cannot.
void GuardaConfigSMS(const ConfigSMS& c, const QString& fichero = FicheroConfigSMS());

struct ParametroSMS {
    QString nombre;
    QString valor;
};

// ConfigSMS.csv: a header line ("Claves=Valores") and one parameter a line.
// The gateway password (`clave`) is kept enciphered in the file and plain here.
struct ParametrosSMS {
    QStringList cabecera{"Claves", "Valores"};
    QList<ParametroSMS> lineas;

    // The value of the first line of that name; empty when none.
    QString valor(const QString& nombre) const;
};

inline const char* kClaveSMS = "clave";
inline const char* kUsuarioSMS = "usuario";
inline const char* kCuerpoSMS = "body";

// ErrorSMS naming the file when it is missing or unreadable, or naming the
// line that has no "=".
ParametrosSMS LeeParametrosSMS(const QString& fichero = FicheroParametrosSMS());
void GuardaParametrosSMS(const ParametrosSMS& p, const QString& fichero = FicheroParametrosSMS());

// One CSV line with "=" between cells; a cell holding "=", a quote or a
// line break goes in quotes with its quotes doubled.
QString LineaCSV(const QStringList& celdas);

}  // namespace sms
