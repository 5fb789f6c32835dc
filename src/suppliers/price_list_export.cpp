/*
 * Turns rows of a supplier's price list into SQL writes on the article and then on its link with
 * the supplier. For each row, escribe decides from the option whether anything is written; the two
 * private methods then build their statements from the ticked fields, keeping a column list and a
 * parameter list in step. The statements run in the transaction received, and nothing here commits
 * or rolls back, so after a thrown database error the rows already written are the caller's to
 * settle.
 */
#include "suppliers/price_list_export.h"

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QStringList>

namespace suppliers {

namespace {

// The article's column, the price list's and whether it is a price.
struct ColumnaArticulo {
    const char* articulo;
    const char* tarifa;
    // Pointer to the check box's flag, so that one loop can test the right flag for each column
    // with campos_.*c.marcada.
    bool CamposExportacion::*marcada;
    bool precio;
};

const ColumnaArticulo kColumnasArticulo[] = {
    {"DESCRIPCION_ARTICULO", "DESCRIPCION", &CamposExportacion::descripcion, false},
    {"COSTE", "PRECIO_COSTE", &CamposExportacion::coste, true},
    {"PRECIO", "PRECIO_VENTA", &CamposExportacion::pvp, true},
    {"PRECIO_DISTRIBUIDOR", "PRECIO_DISTRIBUDOR", &CamposExportacion::pvd, true},
    {"PRECIO_GARANTIA", "PRECIO_GARANTIA", &CamposExportacion::garantia, true},
    {"SUSTITUTO", "SUSTITUTO", &CamposExportacion::sustituto, false},
    {"FAMILIA", "FAMILIA", &CamposExportacion::familia, false},
    {"CODIGO_BARRAS", "CODIGO_BARRAS", &CamposExportacion::codigoBarras, false},
};

// A column the row lacks gives null instead of an error, so a key that does not match exactly ends
// up as a null in the statement.
db::Value valorDe(const FilaTarifa& fila, const char* columna) {
    auto it = fila.find(QString::fromLatin1(columna));
    return it == fila.end() ? db::Value() : it->second;
}

// Prices go in rounded to two decimals, as the statement carries them.
db::Value redondeado(const db::Value& v) {
    if (v.isNull()) return v;
    return db::Value(db::Decimal::fromDouble(v.asDouble(), 2));
}

}  // namespace

ExportadorTarifa::ExportadorTarifa(db::Connection& conexion, db::Transaction& transaccion, const QString& proveedor,
                                   OpcionExportacion opcion, const CamposExportacion& campos, const QString& tipoIva)
    : conexion_(conexion),
      transaccion_(transaccion),
      proveedor_(proveedor),
      opcion_(opcion),
      campos_(campos),
      tipoIva_(tipoIva) {}

void ExportadorTarifa::escribe(const FilaTarifa& fila) {
    const db::Value codigo = valorDe(fila, "CODIGO_ARTICULO");
    if (codigo.isNull() || codigo.asString().trimmed().isEmpty()) return;
    // Stays true for the two updating options, which need no lookup; only "Añadir sólo nuevos"
    // asks the database, and only its new codes go on, with false.
    bool existe = true;
    if (opcion_ == OpcionExportacion::AnadirSoloNuevos) {
        existe = db::Query::scalar(conexion_, "SELECT COUNT(*) FROM ARTICULOS WHERE CODIGO_ARTICULO = :CODIGO",
                                   {{"CODIGO", codigo}}, &transaccion_)
                     .asInt() > 0;
        // An article already kept is left as it is, its links too.
        if (existe) return;
    }
    escribeArticulo(fila, existe);
    escribeEnlace(fila);
}

void ExportadorTarifa::escribeArticulo(const FilaTarifa& fila, bool existe) {
    // TIPO_IVA is written with every option, updates included, so the SET list is never empty even
    // with no box ticked.
    QStringList columnas{"TIPO_IVA"};
    db::Params params{{"CODIGO_ARTICULO", valorDe(fila, "CODIGO_ARTICULO")}, {"TIPO_IVA", tipoIva_}};
    for (const ColumnaArticulo& c : kColumnasArticulo) {
        if (!(campos_.*c.marcada)) continue;
        const db::Value v = valorDe(fila, c.tarifa);
        columnas << c.articulo;
        params.push_back({c.articulo, c.precio ? redondeado(v) : v});
    }
    const db::Value notas = valorDe(fila, "NOTAS");
    // Without notes in the row an update keeps the article's own, whereas a ticked column of the
    // table above is written even when null and clears what was there.
    if (campos_.notas && !notas.isNull()) {
        columnas << "NOTAS";
        params.push_back({"NOTAS", notas});
    }
    QString sql;
    if (opcion_ == OpcionExportacion::ActualizarExistentes) {
        QStringList asignaciones;
        // With only the cost ticked the list reads "TIPO_IVA = :TIPO_IVA, COSTE = :COSTE"; the
        // code stays out of it and serves the WHERE alone.
        for (const QString& c : columnas) asignaciones << QString("%1 = :%1").arg(c);
        sql = QString("UPDATE ARTICULOS SET %1 WHERE CODIGO_ARTICULO = :CODIGO_ARTICULO").arg(asignaciones.join(", "));
    } else {
        columnas.prepend("CODIGO_ARTICULO");
        const QString lista = columnas.join(", ");
        const QString valores = ":" + columnas.join(", :");
        // Here existe is false just for a new code under "Añadir sólo nuevos", which gets the
        // plain INSERT; MATCHING lets the other option update or insert in one statement.
        sql = opcion_ == OpcionExportacion::ActualizarYAnadir || existe
                  ? QString("UPDATE OR INSERT INTO ARTICULOS (%1) VALUES (%2) MATCHING (CODIGO_ARTICULO)")
                        .arg(lista, valores)
                  : QString("INSERT INTO ARTICULOS (%1) VALUES (%2)").arg(lista, valores);
    }
    db::Query::exec(conexion_, sql, params, &transaccion_);
}

void ExportadorTarifa::escribeEnlace(const FilaTarifa& fila) {
    // DEFECTO goes in as true on each write and keeps the SET list filled when neither reference
    // nor cost is ticked.
    QStringList columnas{"DEFECTO"};
    db::Params params{{"CODIGO", valorDe(fila, "CODIGO_ARTICULO")}, {"PROVEEDOR", proveedor_}, {"DEFECTO", true}};
    if (campos_.referencia) {
        columnas << "REF_PROVEEDOR";
        params.push_back({"REF_PROVEEDOR", valorDe(fila, "REFERENCIA_PROVEEDOR")});
    }
    // The cost box rules two places: COSTE in the article and PRECIO in the link, both from
    // PRECIO_COSTE and rounded alike.
    if (campos_.coste) {
        columnas << "PRECIO";
        params.push_back({"PRECIO", redondeado(valorDe(fila, "PRECIO_COSTE"))});
    }
    QString sql;
    if (opcion_ == OpcionExportacion::ActualizarExistentes) {
        QStringList asignaciones;
        for (const QString& c : columnas) asignaciones << QString("%1 = :%1").arg(c);
        sql = QString("UPDATE ARTICULOS_PROVEEDORES SET %1 WHERE CODIGO = :CODIGO AND PROVEEDOR = :PROVEEDOR")
                  .arg(asignaciones.join(", "));
    } else {
        columnas.prepend("PROVEEDOR");
        columnas.prepend("CODIGO");
        // Matching on code and supplier together leaves the article's links with other suppliers
        // alone.
        sql = QString("UPDATE OR INSERT INTO ARTICULOS_PROVEEDORES (%1) VALUES (%2) MATCHING (CODIGO, PROVEEDOR)")
                  .arg(columnas.join(", "), ":" + columnas.join(", :"));
    }
    db::Query::exec(conexion_, sql, params, &transaccion_);
}

}  // namespace suppliers
