// The message timer: repair orders that outside applications flagged in
// REPARACIONES.ALERTA_APP, listed in the alert window at every tick.

#include "datamodule/dm.h"

#include "platform/db/query.h"
#include "platform/ui/alert_window.h"

#include <QStringList>

QString TDM::TextoMensajes() {
    db::Connection* conn = db::Connection::find("maestros");
    if (!conn) conn = &DatabaseMAESTROS;
    db::Query q(*conn,
                "SELECT NUMERO, OPERARIO, ALERTA_APP FROM Reparaciones WHERE (ALERTA_APP = 1) OR (ALERTA_APP = 3)");
    q.execute();
    QStringList lineas;
    int ultima = 0;
    while (q.next()) {
        const qint64 numero = q.value(0).asInt();
        ultima = int(q.value(2).asInt());
        // The technician's name comes from another program: shown as text, never as markup.
        if (ultima == 1)
            lineas << QString("<FONT color=\"#006600\">Recibida OT: %1 del Operario: %2</FONT><BR>")
                          .arg(numero)
                          .arg(q.value(1).asString().toHtmlEscaped());
        else
            lineas << QString("<FONT color=\"#006600\">Recibida notificación de philips para  OT: %1 </FONT><BR>")
                          .arg(numero);
    }
    if (lineas.isEmpty()) return {};
    const QString cabecera =
        ultima == 1 ? "<FONT  size=\"12\" face=\"Arial\"><B>Reparaciones recibidas de las APP</B></FONT><HR><BR>"
                    : "<FONT  size=\"12\" face=\"Arial\"><B>Notificaciones de reparaciones</B></FONT><HR><BR>";
    return cabecera + lineas.join(QString());
}

void TDM::TMensajesTimer() {
    const QString texto = TextoMensajes();
    if (texto.isEmpty()) return;
    AdvAlertWindow1->clear();
    AdvAlertWindow1->setText(texto);
    AdvAlertWindow1->popup();
}
