#pragma once
// The conditions of one listing run and the rebuild of the template's main
// query: each condition is the code's own text qualified by the alias its
// table has in "qMain"; every value the user gave enters as a parameter.

#include "platform/base/error.h"
#include "platform/db/value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace report {
class ReportQuery;
}

namespace seleccion {

// A selection the run cannot use (a number that is none); the text is for the user.
class ErrorSeleccion : public base::Error {
public:
    using base::Error::Error;
};

class Condiciones {
public:
    // `aliasTablas`: utils::GetAliasTablas of the query ("TABLA=ALIAS." or "TABLA.").
    explicit Condiciones(QStringList aliasTablas = {});

    // "ALIAS." of the table; empty when the query names it without an alias
    // or not at all.
    QString alias(const QString& tabla) const;
    bool tieneAlias(const QString& tabla) const { return !alias(tabla).isEmpty(); }
    // Whether the query names the table at all (with or without alias).
    bool nombra(const QString& tabla) const;

    // A detail table of `principal` by `columna` ("REPARACIONES_MOV" of
    // "REPARACIONES" by "NUMERO", or by pairs of detail and main columns
    // "SERIE=SERIE_FACTURA,NUMERO=FACTURA"): when the query does not name
    // it, a condition on it asks for a detail row of the main row that
    // meets it (an EXISTS), instead of naming columns the query lacks.
    void enlaza(const QString& detalle, const QString& principal, const QString& columna);
    // Whether a condition on the table can be written: it has an alias, or
    // it is a detail the query does not name.
    bool admite(const QString& tabla) const;

    // Appends "(" + alias + `texto`. `texto` closes its parenthesis and names
    // its parameters as ":NOMBRE"; `valores` gives them in their order of
    // first appearance (a count that differs is a fault of the caller). A
    // text value enters cast to its own length, so a text longer than the
    // column it meets matches nothing instead of failing.
    void agrega(const QString& tabla, const QString& texto, const QList<db::Value>& valores = {});
    // A whole condition, parenthesised by the caller, with its parameters.
    void agregaTexto(const QString& condicion, const QList<db::Value>& valores = {});

    // What the user filtered on, for the report's heading ("Marca: Philips").
    void describe(const QString& titulo, const QString& valor);

    const QStringList& lista() const { return lista_; }
    const db::Params& valores() const { return valores_; }
    const QStringList& descripcion() const { return descripcion_; }
    bool vacia() const { return lista_.isEmpty(); }
    // Whether every condition was added on `tabla` itself (agrega, no detail link).
    bool todasDe(const QString& tabla) const;

private:
    struct Enlace {
        QString detalle, principal, columna;
    };
    const Enlace* enlaceDe(const QString& tabla) const;
    QStringList alias_;
    QList<Enlace> enlaces_;
    QStringList lista_;
    QStringList tablas_;  // of each condition; empty for a whole text
    db::Params valores_;
    QStringList descripcion_;
};

// The rebuilt SQL: the GROUP/HAVING/ORDER tail and the query's own WHERE
// cut off, then "WHERE", the query's own conditions and "AND" when it had
// any, the conditions joined by " AND ", the tail. Without conditions the
// lines come back as they are.
QStringList ReconstruyeSQL(QStringList sql, const QStringList& condiciones);

// Rebuilds the query and gives its parameters the values (by name; the
// query's own parameters keep theirs).
void AplicaCondiciones(report::ReportQuery& qMain, const Condiciones& c);

}  // namespace seleccion
