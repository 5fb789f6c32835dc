/*
 * Puts edit masks on dataset fields and inserts table rows through one statement built from a
 * column map.
 */
#include "datamodule/rules/support.h"

namespace dm {

void mascara(db::Dataset& ds, const QStringList& campos, const QString& mascara) {
    for (const QString& c : campos)
        if (db::Field* f = ds.findField(c)) f->setEditMask(mascara);
}

db::Value insertaFila(db::Connection& c, const QString& tabla, const QString& generador,
                      const QHash<QString, db::Value>& fila) {
    QStringList columnas, valores;
    db::Params p;
    // QHash order is arbitrary; filling both lists in one pass keeps each column matched to its
    // placeholder.
    for (auto it = fila.cbegin(); it != fila.cend(); ++it) {
        columnas << it.key();
        valores << ":" + it.key();
        p.push_back({it.key(), it.value()});
    }
    // `fila` needs at least one column and no ID: empty, it would leave "(ID, )".
    return db::Query::scalar(c,
                             QString("INSERT INTO %1 (ID, %2) VALUES (GEN_ID(%3, 1), %4) RETURNING ID")
                                 .arg(tabla, columnas.join(", "), generador, valores.join(", ")),
                             p);
}

}  // namespace dm
