#pragma once
// The process, state and technician buttons of the main window and the
// pictures of its list, read once from PROCESOS, ESTADOS and OPERARIOS in
// their key order. Each picture stays with the row it came from, so a row
// without one never shifts the pictures of the others.

#include "platform/ui/toggle_panel.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace workshop {

struct TablasTaller {
    QList<ui::ToggleItem> procesos;       // one per PROCESOS row
    QList<ui::ToggleItem> estados;        // "<ninguno>" (tag 0), then one per ESTADOS row
    QList<ui::ToggleItem> filtroEstados;  // one per ESTADOS row, picture only
    QList<ui::ToggleItem> operarios;      // "<ninguno>" (tag 0), then one per OPERARIOS row, tag = position
    QStringList nombresOperarios;         // OPERARIO of each technician button, "" for "<ninguno>"

    QHash<int, QByteArray> imagenProceso;  // by process tag, for the list
    QHash<int, QByteArray> imagenEstado;   // by state tag
    QHash<int, QString> descripcionProceso;
    QHash<int, QString> descripcionEstado;
    QHash<int, bool> confirmacionEnvio;  // ESTADOS.CONFIRMACION_ENVIO by tag
};

TablasTaller LeeTablasTaller(db::Connection& conn);

// "bbResguardo" … "bbDomicilio", "bbArchivar" for 99; empty for other tags.
QString NombreBotonProceso(int tag);

// The nine process filters of the top bar, in order: object name, tag, hint.
struct FiltroProceso {
    const char* nombre;
    int tag;
    const char* hint;
};
const QList<FiltroProceso>& FiltrosProceso();

// The filter items of the top bar with the pictures and hints of PROCESOS
// where a row has their tag.
QList<ui::ToggleItem> ItemsFiltroProcesos(const TablasTaller& t);

}  // namespace workshop
