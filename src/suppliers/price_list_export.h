#pragma once
// Carrying rows of a supplier price list into the article master
// (ARTICULOS) and the article-supplier links (ARTICULOS_PROVEEDORES), all
// inside the caller's transaction, every value a parameter.

#include "platform/db/value.h"

#include <QString>

#include <map>

namespace db {
class Connection;
class Transaction;
}  // namespace db

namespace suppliers {

// The option of the export dialog.
enum class OpcionExportacion {
    ActualizarExistentes = 0,  // "Actualizar los existentes"
    ActualizarYAnadir = 1,     // "Actualizar y añadir nuevos"
    AnadirSoloNuevos = 2,      // "Añadir sólo nuevos"
};

// The check boxes of " Campos a  Importar ".
struct CamposExportacion {
    bool descripcion = true;   // "Descripción"
    bool coste = true;         // "Coste"
    bool pvp = true;           // "Precio Venta Público"
    bool pvd = true;           // "Precio Distribuidor"
    bool garantia = true;      // "Precio Garantía"
    bool sustituto = true;     // "Sustituto"
    bool referencia = true;    // "Referencia": the link's supplier reference
    bool codigoBarras = true;  // "Código de Barras"
    bool familia = true;       // "Familia"
    bool notas = true;         // "Notas": written when the row has them
};

// One row of the price list (TARIFAS_PROVEEDOR's columns by name).
using FilaTarifa = std::map<QString, db::Value>;

class ExportadorTarifa {
public:
    ExportadorTarifa(db::Connection& conexion, db::Transaction& transaccion, const QString& proveedor,
                     OpcionExportacion opcion, const CamposExportacion& campos, const QString& tipoIva);

    // Writes one row; a code missing from the master changes nothing with
    // "Actualizar los existentes", an article present nothing with "Añadir
    // sólo nuevos". Errors of the database are thrown.
    void escribe(const FilaTarifa& fila);

private:
    void escribeArticulo(const FilaTarifa& fila, bool existe);
    void escribeEnlace(const FilaTarifa& fila);

    db::Connection& conexion_;
    db::Transaction& transaccion_;
    QString proveedor_;
    OpcionExportacion opcion_;
    CamposExportacion campos_;
    QString tipoIva_;
};

}  // namespace suppliers
