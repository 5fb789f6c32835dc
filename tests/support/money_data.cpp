/*
 * Fills test tables with the rows a money document needs, building each INSERT from a list of
 * column names and values. The pon functions turn their small structs into such lists and pass
 * them to one helper, which writes the SQL and binds the values. Rows are added as given, and
 * nothing is deleted or checked for duplicates first.
 */
#include "support/money_data.h"

#include "platform/db/query.h"

namespace test {

namespace {

// INSERT INTO tabla with the columns named (the names are the tests' own).
void inserta(db::Connection& c, const QString& tabla, const db::Params& columnas) {
    QStringList nombres, marcas;
    db::Params p;
    for (const auto& [nombre, valor] : columnas) {
        nombres << nombre;
        // The size is read before the push below, so marker and parameter share a number: two
        // columns give VALUES (:P0, :P1).
        marcas << ":P" + QString::number(p.size());
        p.push_back({"P" + QString::number(p.size()), valor});
    }
    db::Query::exec(c, "INSERT INTO " + tabla + " (" + nombres.join(", ") + ") VALUES (" + marcas.join(", ") + ")", p);
}

// Joins without merging: a column present in both lists would be named twice in the INSERT.
db::Params con(db::Params primeras, const db::Params& resto) {
    primeras.insert(primeras.end(), resto.begin(), resto.end());
    return primeras;
}

}  // namespace

void ponFormasPago(db::Connection& c, std::initializer_list<FormaPagoPrueba> formas) {
    for (const FormaPagoPrueba& f : formas)
        inserta(c, "FORMAS_DE_PAGO", {{"FORMA_PAGO", f.forma}, {"EMITIR_RECIBO", f.emitir}, {"REMESAR", f.remesar}});
}

void ponClientes(db::Connection& c, const QList<ClientePrueba>& clientes) {
    for (const ClientePrueba& k : clientes) inserta(c, "CLIENTES", con({{"NOMBRE", k.nombre}}, k.columnas));
}

void ponArticulos(db::Connection& c, const QList<ArticuloPrueba>& articulos, const QString& almacen) {
    for (const ArticuloPrueba& a : articulos) {
        inserta(c, "ARTICULOS", con({{"CODIGO_ARTICULO", a.codigo}}, a.columnas));
        // A stock of 0 still writes a warehouse row; the default of -1 writes none.
        if (a.stock >= 0)
            inserta(c, "ALMACENES", {{"ALMACEN", almacen}, {"CODIGO_ARTICULO", a.codigo}, {"STOCK", a.stock}});
    }
}

db::Params articulo(const QString& descripcion, double precio, bool controlStock, double reciclaje) {
    return {{"DESCRIPCION_ARTICULO", descripcion},
            {"CONTROL_STOCK", controlStock},
            {"TIPO_IVA", "1"},
            {"PRECIO", precio},
            {"RECICLAJE", reciclaje}};
}

void ponSerie(db::Connection& c, const QString& serie, const QString& descripcion, const QStringList& documentos,
              int siguiente) {
    // Without a description the SERIES row is left out, but the counters below are still written.
    if (!descripcion.isEmpty()) inserta(c, "SERIES", {{"SERIE", serie}, {"DESCRIPCION_SERIE", descripcion}});
    for (const QString& d : documentos)
        inserta(c, "CONTADORES_SERIES", {{"DOCUMENTO", d}, {"SERIE", serie}, {"SIGUIENTE", siguiente}});
}

}  // namespace test
