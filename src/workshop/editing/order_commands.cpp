/*
 * Data commands behind the order toolbar: listing the receipt counters, deleting a record after a
 * question, and emptying a field.
 */
#include "workshop/editing/order_commands.h"

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"

namespace workshop {

QStringList ContadoresResguardo(db::Connection& conn) {
    db::Query q(conn,
                "SELECT DOCUMENTO FROM CONTADORES "
                "WHERE UPPER(SUBSTRING(DOCUMENTO FROM 1 FOR 9)) = 'RESGUARDO' ORDER BY DOCUMENTO");
    q.execute();
    QStringList nombres;
    while (q.next()) nombres.append(q.value(0).asString());
    return nombres;
}

bool EliminaRegistro(db::Dataset& ds, bool puedeBorrar) {
    if (!ui::Messages::askYes(QString::fromUtf8(kPreguntaEliminar))) return false;
    // The question comes first, so a user without the right answers it and is then told.
    if (!puedeBorrar) {
        ui::Messages::information(QString::fromUtf8(kNoAutorizado));
        return false;
    }
    if (!ds.isActive() || ds.isEmpty()) return false;
    ds.deleteRecord();
    ds.refresh();
    return true;
}

void BorraCampo(db::Dataset& ds, const QString& campo) {
    if (!ds.isActive()) return;
    // A field can only change in edit state; the record is not posted here, so the clearing can
    // still be cancelled.
    if (!ds.isEditing()) ds.edit();
    ds[campo].clear();
}

}  // namespace workshop
