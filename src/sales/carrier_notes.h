#pragma once
// TFAlbaranesAgencia ("Albaranes Agencias"): the parcels handed to a
// carrier, one open note per carrier with one line per customer, on the
// data module's TAlbSalida and TLinAlbSalida; the documents sent add their
// parcel with Envio, and the note prints with one label per parcel.

#include "sales/document_window.h"

namespace sales {

class TFAlbaranesAgencia : public VentanaDocumento {
    Q_OBJECT
public:
    explicit TFAlbaranesAgencia(TDM& dm, QWidget* parent = nullptr);

    // One parcel more for the customer on the carrier's open note (a new
    // note when it has none), without showing the window; 0.
    int Envio(const QString& agencia, const QString& nombre, const QString& codigoEnvio, const QString& documento);
    // Shows the note that carries `documento` ("A/", "F/" or "R/" + number).
    int Muestra(const QString& documento);

    // "Imprimir Etiquetas": the current note's labels, one per parcel, made
    // again (those of an earlier run replaced), then printed.
    void Etiquetas();
    // The label rows of the current note, made again; how many.
    int GeneraEtiquetas();

    int NumeroALbaranAgencia = 0;

protected:
    void salidaCampo(const QString& columna) override;
    void salidaColumna(const QString& campo) override;
    QString destinatario() const override { return {}; }
    void preparaSalida() override;
};

}  // namespace sales
