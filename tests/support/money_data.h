#pragma once
// The rows a money document stands on (payment forms, customers, articles
// with their stock, series and counters), laid out as tables: the fixtures of
// sales, invoicing, finance, the till and the accounting link each declare
// theirs with these instead of writing the statements again.

#include "platform/db/connection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace test {

struct FormaPagoPrueba {
    const char* forma;
    const char* emitir;   // EMITIR_RECIBO: "P" a paid bill, "G" a pending one, "N" none
    const char* remesar;  // REMESAR: "S" to remit
};
inline constexpr FormaPagoPrueba kRecibo{"RECIBO", "P", "S"};
inline constexpr FormaPagoPrueba kContado{"CONTADO", "N", "N"};
void ponFormasPago(db::Connection& c, std::initializer_list<FormaPagoPrueba> formas);

// A customer card: its name, then the columns it has, by name.
struct ClientePrueba {
    QString nombre;
    db::Params columnas;
};
void ponClientes(db::Connection& c, const QList<ClientePrueba>& clientes);

// An article, and its stock in the warehouse when `stock` is not negative.
struct ArticuloPrueba {
    QString codigo;
    db::Params columnas;
    double stock = -1;
};
void ponArticulos(db::Connection& c, const QList<ArticuloPrueba>& articulos, const QString& almacen = "01");
// The columns most articles of a money document have.
db::Params articulo(const QString& descripcion, double precio, bool controlStock = true, double reciclaje = 0);

// Series `serie` (with its description when it has one) and the counter of
// each document in it, next number `siguiente`.
void ponSerie(db::Connection& c, const QString& serie, const QString& descripcion, const QStringList& documentos,
              int siguiente = 1);

}  // namespace test
