#pragma once
// The data module's datasets as data: for each one its kind, table or
// statement, order, master link, row identifier, transactions and the
// columns it declares. Read once from datasets.def (a resource); the data
// module builds its datasets from it and the tests check it against the
// schema.

#include "platform/db/field.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace dm {

enum class TipoDataset { Tabla, Consulta, Memoria };

struct DefinicionColumna {
    QString nombre;
    db::FieldType tipo = db::FieldType::String;
    int tamano = 0;     // characters of a string
    int precision = 0;  // decimal(p,s)
    int escala = 0;
    db::FieldKind clase = db::FieldKind::Data;
    bool requerida = false;
    bool clave = false;
    bool autoincremento = false;
    bool soloLectura = false;
    QString mascara;
    // Lookup columns: this dataset's `campos` = `datasetBusqueda`'s `camposBusqueda`, showing `resultado`.
    QString datasetBusqueda;
    QString campos;
    QString camposBusqueda;
    QString resultado;

    // "string(2)", "decimal(9,2)", "money", ...: the type as the definitions write it.
    QString textoTipo() const;
};

struct DefinicionDataset {
    TipoDataset tipo = TipoDataset::Tabla;
    QString nombre;          // TReparaciones
    QString origen;          // its data source: dsTReparaciones, dsFacturas...
    QString tabla;           // empty: set when used
    QString fichero;         // an old-version file named as the table: never opened
    QString area;            // the area that owns it ("Ventas": TDM::Ventas()); empty: the module's own
    QString sql;             // queries; empty: set by whoever uses it
    QString indice;          // index name or field list
    QString maestro;         // the master's data source
    QString camposMaestro;   // "SERIE_FACTURA;FACTURA"
    QString camposDetalle;   // the detail's matching fields; empty: the same names
    QString campoId;         // row identifier
    QString generador;       // its generator; empty with campoId: filled by the database
    bool autoPost = false;   // the shared close rule before closing
    int retardoMaestro = 0;  // ms after the master moves
    bool soloLectura = false;
    QString transaccion;  // reading transaction ("TRRead"); empty: the connection's default
    QString transaccionEscritura;
    int maxFilas = 0;
    bool leerTodo = false;
    bool filtrado = false;
    std::vector<DefinicionColumna> columnas;

    const DefinicionColumna* columna(const QString& nombre) const;
};

// The areas a dataset may belong to (area=NAME), named as TDM's accessors.
const QStringList& AreasDatasets();

// Every dataset of the module, in the order the module declares them.
const std::vector<DefinicionDataset>& Definiciones();
const DefinicionDataset* Definicion(const QString& nombre);

// Parses definitions text; a malformed line is an error naming its number.
std::vector<DefinicionDataset> LeeDefiniciones(const QString& texto);

}  // namespace dm
