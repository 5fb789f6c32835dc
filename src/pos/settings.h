#pragma once
// The till settings of each user (PARAMETROS_TPV, one row per user).

#include <QString>

namespace db {
class Connection;
}

struct TipoParametrosTPV {
    QString Usuario;
    QString SerieDeFacturas;
    QString Almacen;
    QString ClienteTiquet;
    QString FormaDePago;
    QString SubcuentaDeVentas;
    QString AperturaCajon;
    bool PagadaPorDefecto = false;

    bool operator==(const TipoParametrosTPV&) const = default;

    // The row of `usuario`, inserted with only USUARIO when missing.
    void Carga(db::Connection& c, const QString& usuario);
    // Every column but USUARIO into the row of Usuario.
    void Guarda(db::Connection& c) const;
};

extern TipoParametrosTPV ParametrosTPV;
