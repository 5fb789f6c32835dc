#pragma once
// The settings of the accounting link: the connection fields of the shared
// settings file and the one row of PARAMETROSECPLUS (files, special
// accounts, invoice ranges).

#include "common/parameter_table.h"

#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace accounting_link {

struct TipoParametrosEnlace {
    QString Servidor;
    QString Database;
    int Protocolo = 0;  // read, not used
    QString SysdbaPassword;
    QString FicheroDiario;
    QString FicheroCuentas;
    QString CuentaDPP;
    QString CuentaCaja;
    QString CuentaREVentas;
    QString CuentaRECompras;
    QString pSerFacturaVentas;
    int pFacturaVentas = 0;
    QString pSerFacturaCompras;
    int pFacturaCompras = 0;
    QString uSerFacturaVentas;
    int uFacturaVentas = 0;
    QString uSerFacturaCOmpras;
    int uFacturaCompras = 0;

    // SERVIDOR, FICHERO, PROTOCOLO and ADMINP of the main program's settings
    // file; an ADMINP that cannot be deciphered leaves the password empty.
    void CargaDatosDatabase();
    // The first row of PARAMETROSECPLUS; the row of defaults is inserted
    // first when the table is empty.
    void Carga(db::Connection& c);
    // Every row of PARAMETROSECPLUS takes the record's table fields.
    void Guarda(db::Connection& c) const;

    static const std::vector<ColumnaParametro<TipoParametrosEnlace>>& Columnas();
};

extern TipoParametrosEnlace ParametrosEnlace;

// A file of the settings as the link opens it: a name without folder
// (the defaults) lies in the program folder.
QString RutaFicheroEnlace(const QString& fichero);

}  // namespace accounting_link
