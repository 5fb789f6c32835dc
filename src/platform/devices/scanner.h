#pragma once
// Document scanners through SANE: the local scanners by product name, and
// one page acquired from one of them as a picture. Network backends are
// not asked (only the machine's own scanners are listed). Errors are
// base::Error with a Spanish message.

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace devices {

struct FuenteEscaner {
    QString nombre;    // SANE's device name ("test:0")
    QString producto;  // vendor and model, as the list shows it
};

// What the scan asks of the device; unset values keep the device's own.
struct AjustesEscaneo {
    int resolucion = 0;  // dots per inch
    QString modo;        // "Color", "Gray", "Lineart"
};

class Escaner {
public:
    // Starts SANE; cargado() is false when the library cannot start.
    Escaner();
    ~Escaner();
    Escaner(const Escaner&) = delete;
    Escaner& operator=(const Escaner&) = delete;

    bool cargado() const { return cargado_; }
    // The scanners SANE finds on this machine (empty when not loaded).
    QList<FuenteEscaner> fuentes() const;
    // One page from the device `nombre`; `parar` is asked between reads
    // and ends the scan with an error when it says so.
    QImage adquiere(const QString& nombre, const AjustesEscaneo& ajustes = {},
                    const std::function<bool()>& parar = {}) const;

private:
    bool cargado_ = false;
};

}  // namespace devices
