/*
 * Rebuilds one user's rows of ETIART inside a single transaction: the old rows go out, blank rows
 * go in, then copies of one article's values. The columns to copy are worked out at run time from
 * the metadata of both tables, and that one list shapes the SELECT, the INSERT and the parameters,
 * so the three agree on names and order. A database error at any step ends in the catch, with a
 * message and false.
 */
#include "selection/purchase_labels.h"

#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/table_metadata.h"
#include "platform/db/transaction.h"
#include "platform/ui/messages.h"

namespace seleccion {

namespace {

QStringList columnasEtiquetaArticulo(db::Connection& c, const QString& tabla) {
    QStringList r;
    for (const db::ColumnInfo& col : db::tableInfo(c, tabla)->columns) r << col.name;
    return r;
}

}  // namespace

bool GeneraEtiquetasArticulo(db::Connection& c, const QString& usuario, const QString& codigo, int generar,
                             int saltar) {
    db::Transaction t(c);
    try {
        db::TransactionGuard guarda(t);
        db::Query::exec(c, "DELETE FROM ETIART WHERE OPERADOR = :OPERADOR", {{"OPERADOR", usuario}}, &t);

        // The columns between the key and the last one, those the article has.
        const QStringList etiqueta = columnasEtiquetaArticulo(c, "ETIART");
        const QStringList articulo = columnasEtiquetaArticulo(c, "ARTICULOS");
        QStringList copiadas;
        // For ETIART columns K, A, B, Z, mid(1, 2) leaves A and B. OPERADOR is passed over because
        // the INSERT already names it.
        for (const QString& col : etiqueta.mid(1, etiqueta.size() - 2))
            if (col != "OPERADOR" && articulo.contains(col)) copiadas << col;

        for (int i = 0; i < saltar; ++i)
            db::Query::exec(c, "INSERT INTO ETIART (OPERADOR) VALUES (:OPERADOR)", {{"OPERADOR", usuario}}, &t);

        db::Params valores{{"OPERADOR", usuario}};
        if (!copiadas.isEmpty()) {
            db::Query art(c, t,
                          QString("SELECT %1 FROM ARTICULOS WHERE CODIGO_ARTICULO = :CODIGO").arg(copiadas.join(", ")));
            art.setParam("CODIGO", codigo);
            art.execute();
            // No article: labels as blank as the skipped ones.
            if (!art.next()) copiadas.clear();
            // Column i of the SELECT is copiadas[i], so one index pairs name and value. After the
            // clear() above nothing is added and OPERADOR stays the only parameter.
            for (int i = 0; i < copiadas.size(); ++i) valores.push_back({copiadas[i], art.value(i)});
            art.close();
        }
        QString marcas;
        for (const QString& col : copiadas) marcas += ", :" + col;
        // With A and B to copy this gives INSERT INTO ETIART (OPERADOR, A, B) VALUES (:OPERADOR,
        // :A, :B); with none, the same statement as for a skipped label.
        const QString insercion = QString("INSERT INTO ETIART (OPERADOR%1) VALUES (:OPERADOR%2)")
                                      .arg(copiadas.isEmpty() ? QString() : ", " + copiadas.join(", "), marcas);
        // A saltar of 3 and a generar of 5 leave eight rows; zero or a negative count adds none.
        for (int i = 0; i < generar; ++i) db::Query::exec(c, insercion, valores, &t);
        guarda.commit();
        return true;
    } catch (const db::Error&) {
        ui::Messages::information(QStringLiteral("EL fichero de etiquetas no está disponible. Inténtelo mas tarde."));
        return false;
    }
}

}  // namespace seleccion
